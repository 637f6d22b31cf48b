#pragma once

// TPatternFontSettings: which font file, pixel size and anti-alias flag each of the four
// pattern font sizes ("Small", "Normal", "Big", "Huge", the values of the pattern editor's
// `mPatternFont`) uses. Read once at construction from "Fonts/PatternConfig.xml" of the user
// settings folder when that exists, else from the skin's "Skin/Fonts/PatternConfig.xml":
//
//   <PatternFontSettings doc_version="0">
//     <Normal><FileName>Fonts/DejaVuSansMono.ttf</FileName><Size>0,12</Size>
//             <AntiAlias>false</AntiAlias></Normal> ...
//
// File names are relative to the skin folder (the font engine resolves them); a size is handed
// to the font engine as it stands, (-1, -1) included. The file is outside input: one that does
// not load posts an error status naming it and the defaults stay; a missing one is silent.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TPatternFontSettings : public TDocumentNode {
public:
  static constexpr int kSizeCount = 4;

  class TFontSettings : public TDocumentNode {
  public:
    TFontSettings();
    ~TFontSettings() override;

    TObservableBaseType<TString> mFileName;
    TObservableBaseType<TPointT<int>> mSize;
    TObservableBaseType<bool> mAntiAlias;
  };

  TPatternFontSettings();

  // The settings of a size (0 "Small" .. 3 "Huge"); sizes outside clamp to the nearest.
  TFontSettings& Size(int index) const;

  // The user's "Fonts/PatternConfig.xml" when it exists, else the skin's (existing or not).
  static TString ConfigFilePath();

  TPtr<TFontSettings> mpSmall;
  TPtr<TFontSettings> mpNormal;
  TPtr<TFontSettings> mpBig;
  TPtr<TFontSettings> mpHuge;

private:
  void LoadConfigFile();
};
