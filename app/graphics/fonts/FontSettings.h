#pragma once

// The two document nodes that describe a font: TFontFileSettings (a font file at a pixel size,
// the form of the font configuration "Fonts/Config.xml") and TFontSettings (a family,
// PostScript name and style, the form of the system default fonts). Every member is bound to
// the XML and never recorded for undo.
//
// GUI thread only.

#include "base/text/String.h"
#include "base/values/Point.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TFontSettings : public TDocumentNode {
public:
  TFontSettings();

  TObservableBaseType<TString> mFamilyName;
  TObservableBaseType<TString> mPostScriptName;
  TObservableBaseType<float> mWidth;
  TObservableBaseType<float> mHeight;
  TObservableBaseType<float> mExtraHorizontalSpacing;
  TObservableBaseType<float> mExtraVerticalSpacing;
  TObservableBaseType<float> mExtraBaselineOffset;
  TObservableBaseType<bool> mAntiAlias;
  TObservableBaseType<bool> mAutoHint;
  TObservableBaseType<bool> mBold;
  TObservableBaseType<bool> mItalic;
};

class TFontFileSettings : public TDocumentNode {
public:
  TFontFileSettings();

  // Relative paths are below the skin folder.
  TObservableBaseType<TString> mFileName;
  TObservableBaseType<TPointT<int>> mSize;
  TObservableBaseType<bool> mAntiAlias;
  TObservableBaseType<bool> mAutoHint;
  TObservableBaseType<int> mBaselineOffset;
};

// Registers both classes with the document class registry (the windowing start-up's step), so
// that a document holding one can be read, cloned and brought back by undo.
void RegisterFontDocumentClasses();
