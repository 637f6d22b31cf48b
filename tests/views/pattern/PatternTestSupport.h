#pragma once

// The pattern drawing tests' fixture: the skin fixture's headless port, counting the fonts
// made from files (and the sizes asked for), the pattern editor preferences, the status
// messages and message boxes recorded; a phrase with every part shown and the test renderer.

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "model/phrase/InstrumentPhrase.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/views/pattern/TestPatternLineRenderer.h"
#include "views/pattern/PatternFont.h"
#include "views/pattern/PatternMasterFont.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <string>
#include <vector>

class TFontCountingGraphPort : public TSkinTestGraphPort {
public:
  TPtr<TFont> CreateFontFromFile(const TString& path, const TPointT<int>& size, bool antiAlias,
                                 bool scalesWithUI) override {
    ++mFontCreations;
    mRequestedSizes.push_back(size);
    mRequestedScaling.push_back(scalesWithUI);
    return TSkinTestGraphPort::CreateFontFromFile(path, size, antiAlias, scalesWithUI);
  }

  int mFontCreations = 0;
  std::vector<TPointT<int>> mRequestedSizes;
  std::vector<bool> mRequestedScaling;
};

// A phrase that also accepts every effect number in its effect columns, so that device
// parameter commands can be coloured.
class TAnyEffectPhrase : public TInstrumentPhrase {
public:
  bool IsValidEffectColumnCommand(TCharacterPair) const override { return true; }
};

class PatternDrawingTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    TGraphPort::DestroyInstance();
    TGraphPort::CreateInstanceOf<TFontCountingGraphPort>()->OnCreated();
    TPatternEditorPrefs::CreateInstance()->OnCreated();
    SetStatusHandler(&RecordStatus, this);
    SetMessageBoxHandler([this](TString&, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.push_back(Utf8(caption) + ": " + Utf8(text));
    });
  }
  void TearDown() override {
    mRenderer = nullptr;
    mFont = nullptr;
    mMaster = nullptr;
    mPhrase = nullptr;
    SetMessageBoxHandler(nullptr);
    SetStatusHandler(nullptr, nullptr);
    TPatternEditorPrefs::DestroyInstance();
    SkinTest::TearDown();
  }

  static std::string Utf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<PatternDrawingTest*>(context)->mStatus.push_back(std::to_string(severity) + " " + Utf8(text));
  }

  TFontCountingGraphPort& CountingPort() { return static_cast<TFontCountingGraphPort&>(*TGraphPort::Instance()); }
  TPatternEditorPrefs& Prefs() { return *TPatternEditorPrefs::Instance(); }

  void MakeFonts() {
    mMaster = new TPatternMasterFont();
    mFont = new TPatternFont(mMaster);
  }
  int A() const { return mMaster->CellAdvance(); }
  int H() const { return mMaster->CellHeight(); }

  // Two note columns and two effect columns, every part shown.
  void MakePhrase(bool anyEffect = false) {
    mPhrase = anyEffect ? new TAnyEffectPhrase() : new TInstrumentPhrase();
    mPhrase->SetNumberOfLines(64);
    mPhrase->SetVisibleNoteColumns(2);
    mPhrase->SetVisibleEffectColumns(2);
    mPhrase->SetInstrumentColumnIsVisible(true);
    mPhrase->SetVolumeColumnIsVisible(true);
    mPhrase->SetPanningColumnIsVisible(true);
    mPhrase->SetDelayColumnIsVisible(true);
    mPhrase->SetSampleEffectsColumnIsVisible(true);
  }
  void MakeRenderer() {
    mRenderer = new TTestPatternLineRenderer(mFont);
    mRenderer->SetContainer(mPhrase.Get());
  }
  void Edit(int row, const std::function<void(TPatternLine&)>& change) {
    TPatternLine line = mPhrase->GetLine(row);
    change(line);
    mPhrase->SetLine(row, line, true);
  }

  // The pixels of a rectangle of a surface, row by row.
  static std::vector<uint32_t> Pixels(const TSurface& surface, const TRectT<int>& rect) {
    std::vector<uint32_t> pixels;
    for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y) {
      for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x) {
        const TColor colour = surface.GetPixel({x, y});
        pixels.push_back(uint32_t(colour.mRed) << 16 | uint32_t(colour.mGreen) << 8 | uint32_t(colour.mBlue));
      }
    }
    return pixels;
  }
  // The atlas cell of the glyph in the set.
  std::vector<uint32_t> AtlasCell(int glyph, int set) {
    return Pixels(mFont->Atlas(), {glyph * A(), set * H(), A(), H()});
  }
  std::vector<uint32_t> Cell(const TSurface& surface, int x, int y) { return Pixels(surface, {x, y, A(), H()}); }

  std::vector<std::string> mStatus;
  std::vector<std::string> mBoxes;
  TPtr<TPatternMasterFont> mMaster;
  TPtr<TPatternFont> mFont;
  TPtr<TInstrumentPhrase> mPhrase;
  TPtr<TTestPatternLineRenderer> mRenderer;
};
