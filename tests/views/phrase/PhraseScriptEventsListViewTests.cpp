#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/platform/headless/HeadlessSurface.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/phrase/PhraseScriptPreviewTestSupport.h"
#include "views/phrase/PhraseScriptEventsListView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 120 BPM, 4 lines per beat at 48 kHz.
constexpr double kListSamplesPerLine = 6000.0;

TMotivixNoteEvent ListNote(uint8_t note, float volume = 1.0f, float panning = 0.0f, float delay = 0.0f) {
  return TMotivixNoteEvent{note, {0, 0, 0}, -1, volume, panning, delay};
}

int64_t ListTime(double lines) { return static_cast<int64_t>(lines * kListSamplesPerLine); }

class PhraseScriptEventsListViewTest : public PhraseScriptPreviewTest {
protected:
  void SetUp() override {
    PhraseScriptPreviewTest::SetUp();
    mList = PlaceView(new TPhraseScriptEventsListView(mSong.Get(), mPhrase, RegisteredEditorDoors().mTiming,
                                                      RegisteredEditorDoors().mPlayPositions),
                      {0, 0, 240, 160});
  }
  void TearDown() override {
    mList = nullptr;
    PhraseScriptPreviewTest::TearDown();
  }
  void Add(double lines, std::vector<TMotivixNoteEvent> notes) {
    mList->AddRow(ListTime(lines), notes.data(), static_cast<int>(notes.size()));
  }
  std::string Row(int row) const { return Utf8(mList->RowText(row)); }

  TPtr<TPhraseScriptEventsListView> mList;
};

TEST_F(PhraseScriptEventsListViewTest, TheTimingFollowsTheEngineRateTempoAndLinesPerBeat) {
  mList->SetTiming(120.0f, 4);
  EXPECT_DOUBLE_EQ(mList->SamplesPerLine(), kListSamplesPerLine);
  mList->SetTiming(60.0f, 8);
  EXPECT_DOUBLE_EQ(mList->SamplesPerLine(), 6000.0);
  mList->SetTiming(150.0f, 2);
  EXPECT_DOUBLE_EQ(mList->SamplesPerLine(), 9600.0);
}

TEST_F(PhraseScriptEventsListViewTest, TimesReadAsLineAndDelay) {
  struct TTimeCase {
    double mLines;
    bool mHex;
    const char* mExpected;
  };
  const TTimeCase cases[] = {
      {0.0, false, " 000:00"},     {5.99, false, " 006:00"},     {3.5, false, " 003:80"},
      {2.97, false, " 002:F8"},    {1024.0, false, "1024:00"},   {255.0, true, " 0FF:00"},
      {4096.25, true, "1000:40"},  {0.979, false, " 000:FA"},
  };
  for (const TTimeCase& time : cases) {
    SCOPED_TRACE(time.mExpected);
    EXPECT_EQ(Utf8(TPhraseScriptEventsListView::TimeText(ListTime(time.mLines), kListSamplesPerLine, time.mHex)),
              time.mExpected);
  }
}

TEST_F(PhraseScriptEventsListViewTest, EventsReadAsNoteVolumePanningAndDelay) {
  struct TCellCase {
    TMotivixNoteEvent mEvent;
    const char* mNote;
    const char* mVolume;
    const char* mPanning;
    const char* mDelay;
  };
  const TCellCase cases[] = {
      {ListNote(48), "C-4", "...", "... ", "..."},
      {ListNote(61, 0.5f, -0.5f, 0.5f), "C#5", "0.5", "0.5L", "0.5"},
      {ListNote(60, 1.0f, 0.5f), "C-5", "...", "0.5R", "..."},
      {ListNote(kMotivixNoteOff), "OFF", "...", "... ", "..."},
      {ListNote(kMotivixEmptyNote), "---", "...", "... ", "..."},
  };
  for (const TCellCase& cell : cases) {
    SCOPED_TRACE(cell.mNote);
    const TPhraseScriptEventsListView::TCell texts = TPhraseScriptEventsListView::CellOf(cell.mEvent);
    EXPECT_EQ(Utf8(texts.mNote), cell.mNote);
    EXPECT_EQ(Utf8(texts.mVolume), cell.mVolume);
    EXPECT_EQ(Utf8(texts.mPanning), cell.mPanning);
    EXPECT_EQ(Utf8(texts.mDelay), cell.mDelay);
  }
}

TEST_F(PhraseScriptEventsListViewTest, AColumnAppearsInEveryRowOnceOneEventUsesIt) {
  mList->SetTiming(120.0f, 4);
  Add(0, {ListNote(48), ListNote(55)});
  EXPECT_EQ(Row(0), " 000:00 |C-4 |G-4");
  const std::string widthBefore = Utf8(mList->WidestRowText());
  // An empty note does not switch columns on.
  Add(1, {ListNote(kMotivixEmptyNote, 0.5f, 0.5f, 0.5f)});
  EXPECT_FALSE(mList->HasVolumeColumn() || mList->HasPanningColumn() || mList->HasDelayColumn());
  Add(2, {ListNote(50, 0.5f)});
  EXPECT_TRUE(mList->HasVolumeColumn());
  EXPECT_FALSE(mList->HasPanningColumn());
  EXPECT_EQ(Row(0), " 000:00 |C-4 ... |G-4 ...");
  EXPECT_EQ(Row(2), " 002:00 |D-4 0.5");
  // The first row was measured without the volume column.
  EXPECT_EQ(widthBefore, " 000:00 |C-4 |G-4");
  EXPECT_EQ(Utf8(mList->WidestRowText()), widthBefore);
  Add(3, {ListNote(52, 1.0f, -0.5f), ListNote(53)});
  EXPECT_EQ(Row(3), " 003:00 |E-4 ... 0.5L |F-4 ... ... ");
  EXPECT_EQ(Utf8(mList->WidestRowText()), " 003:00 |E-4 ... 0.5L |F-4 ... ... ");

  mList->ClearRows();
  EXPECT_TRUE(mList->Rows().empty());
  EXPECT_FALSE(mList->HasVolumeColumn() || mList->HasPanningColumn());
  EXPECT_TRUE(mList->WidestRowText().IsEmpty());
}

TEST_F(PhraseScriptEventsListViewTest, HighlightedRowsFollowThePeriodAtLeastEverySecondRow) {
  struct THighlightCase {
    int mPeriod;
    std::vector<bool> mExpected;
  };
  const THighlightCase cases[] = {
      {4, {true, false, false, false, true, false, false, false, true}},
      {0, {true, false, true, false, true, false, true, false, true}},
      {1, {true, false, true, false, true, false, true, false, true}},
  };
  for (const THighlightCase& highlight : cases) {
    SCOPED_TRACE(highlight.mPeriod);
    mList->SetHighlightPeriod(highlight.mPeriod);
    std::vector<bool> rows;
    for (int row = 0; row < 9; ++row) {
      rows.push_back(mList->IsRowHighlighted(row));
    }
    EXPECT_EQ(rows, highlight.mExpected);
  }
  EXPECT_EQ(mList->HighlightPeriod(), 1) << "kept at least 1";
}

TEST_F(PhraseScriptEventsListViewTest, TheRowAVoiceIsAtPlaysWithinOneSample) {
  mList->SetTiming(120.0f, 4);
  for (int line = 0; line < 4; ++line) {
    Add(line, {ListNote(static_cast<uint8_t>(48 + line))});
  }
  mEngine->mPlayingPhrase = mPhrase->GetIndex();
  mEngine->mScriptPositions = {ListTime(2) + 1};
  ClearDirty();
  mList->OnUpdate();
  EXPECT_EQ(mList->PlayPositions(), (std::vector<int64_t>{ListTime(2) + 1}));
  EXPECT_TRUE(Dirty(*mList)) << "new positions redraw";
  EXPECT_FALSE(mList->IsRowPlaying(1));
  EXPECT_TRUE(mList->IsRowPlaying(2));
  EXPECT_FALSE(mList->IsRowPlaying(3));
  mEngine->mScriptPositions = {ListTime(3) - 2};
  mList->OnUpdate();
  EXPECT_FALSE(mList->IsRowPlaying(3)) << "two samples away";
  // Another phrase playing shows nothing here.
  mEngine->mPlayingPhrase = mPhrase->GetIndex() + 1;
  mList->OnUpdate();
  EXPECT_TRUE(mList->PlayPositions().empty());
}

TEST_F(PhraseScriptEventsListViewTest, PreferredSizeFollowsTheWidestRowAndTheRowCount) {
  EXPECT_EQ(mList->PreferredContentSize(), (TPointT<int>{100, 100}));
  mList->SetTiming(120.0f, 4);
  Add(0, {ListNote(48)});
  Add(1, {ListNote(48), ListNote(50), ListNote(52)});
  const TPtr<TFont> font = TGraphPort::Instance()->Font(TPhraseScriptEventsListView::kFontRole);
  ASSERT_TRUE(font);
  EXPECT_EQ(mList->PreferredContentSize(),
            (TPointT<int>{font->TextWidth(mList->WidestRowText()) + 4, (font->LineHeight() + 2) * 2 + 4}));
  EXPECT_EQ(mList->Width(), mList->PreferredContentSize().mX) << "a wider row resizes the list";
}

TEST_F(PhraseScriptEventsListViewTest, TheListMatchesItsGoldenImage) {
  mList->SetTiming(120.0f, 4);
  mList->SetHighlightPeriod(4);
  Add(0, {ListNote(48), ListNote(55)});
  Add(1.5, {ListNote(50, 0.5f)});
  Add(2, {ListNote(kMotivixNoteOff), ListNote(52, 1.0f, -0.5f)});
  Add(3.99, {ListNote(53, 1.0f, 0.5f, 0.5f)});
  Add(4, {ListNote(kMotivixEmptyNote)});
  Add(6, {ListNote(60)});
  mEngine->mPlayingPhrase = mPhrase->GetIndex();
  mEngine->mScriptPositions = {ListTime(2)};
  mList->OnUpdate();
  mList->SetSize(240, 160);
  const TRectT<int> rect = mList->AbsoluteRect();
  const TPtr<TSurface> full = THeadlessSurface::Make(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*full);
  const TPtr<TSurface> surface = THeadlessSurface::Make(rect.mWidth, rect.mHeight);
  surface->DrawSurface({0, 0}, *full, rect, 1.0f, false);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/PhraseScriptEventsList",
                                  "six event groups with the volume, panning and delay columns; rows 0 and 4 "
                                  "highlighted, row 2 (an OFF and E-4 panned left) playing");
}

}  // namespace
