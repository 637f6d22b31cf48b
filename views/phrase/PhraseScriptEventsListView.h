#pragma once

// TPhraseScriptEventsListView: the events a phrase script produced in the preview's last
// computation, one row per event group (a time at which the script emitted notes): the
// position as pattern line and delay ("  12:80"), then per event its note and, once any listed
// event uses them, its volume, panning and delay. Rows that a voice playing the previewed
// phrase is at (within one sample) are drawn in the play-position colours. It is the scrolled
// content of the script preview's scroller (TPhraseScriptPreviewView), which fills it:
//
//   list->SetTiming(content.Tempo(), content.LinesPerBeat());
//   list->SetHighlightPeriod(stepCount);
//   list->ClearRows();
//   list->AddRow(event.mTime, event.mNotes, noteCount);   // per event group
//
// The column flags only grow while rows are added, so the content width of rows added before
// a flag was set was measured without that column (the row texts drawn always show every
// column whose flag is set). The play positions are read once per update pass through the door
// to the engine's play positions, the sample rate of the line timing through the timing door.
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "model/hooks/Door.h"
#include "model/phrase/MotivixTypes.h"

#include <cstdint>
#include <deque>
#include <vector>

class TEnginePlayPositions;
class TEngineTiming;
class TInstrumentPhrase;
class TKorvaneSong;
class TSurface;

class TPhraseScriptEventsListView : public TScrollableContentView {
public:
  // The texts of one event.
  struct TCell {
    TString mNote;
    TString mVolume;
    TString mPanning;
    TString mDelay;
  };
  struct TRow {
    int64_t mTime = 0;
    TString mTimeText;
    std::deque<TCell> mCells;
  };

  static constexpr int kFontRole = 5;

  TPhraseScriptEventsListView(TKorvaneSong* song, TInstrumentPhrase* phrase,
                              const TDoor<TEngineTiming>& timing = {},
                              const TDoor<TEnginePlayPositions>& playPositions = {});

  void Draw(TSurface& port) override;
  // Collects the play positions of the previewed phrase; redraws when they changed.
  void OnUpdate() override;
  void OnSkinChanged() override;
  // With rows: the widest row text in the list's font + 4 by (line height + 2) per row + 4;
  // without rows 100 by 100; either at least the viewport.
  TPointT<int> PreferredContentSize() const;
  // The view takes its preferred content size.
  void TakePreferredContentSize();

  // ---- filling it
  // Samples per line = the engine's sample rate * 60 / tempo / lines per beat.
  void SetTiming(float tempo, int linesPerBeat);
  // Appends a row for the group's time and its first `count` events (at most 12).
  void AddRow(int64_t time, const TMotivixNoteEvent* events, int count);
  // Rows, column flags and the widest row text cleared; redrawn.
  void ClearRows();
  // Rows between highlighted rows (at least 1); redrawn when it changed.
  void SetHighlightPeriod(int period);

  // ---- what it shows
  const std::deque<TRow>& Rows() const { return mRows; }
  // The row's text as drawn: its time, then every cell with the columns whose flag is set.
  TString RowText(int row) const;
  const TString& WidestRowText() const { return mWidestRowText; }
  bool HasVolumeColumn() const { return mVolumeColumn; }
  bool HasPanningColumn() const { return mPanningColumn; }
  bool HasDelayColumn() const { return mDelayColumn; }
  double SamplesPerLine() const { return mSamplesPerLine; }
  int HighlightPeriod() const { return mHighlightPeriod; }
  const std::vector<int64_t>& PlayPositions() const { return mPlayPositions; }
  // A play position lies within one sample of the row's time.
  bool IsRowPlaying(int row) const;
  // The row gets the highlighted background (period below 2 counts as 2).
  bool IsRowHighlighted(int row) const;
  // The time of a sample position at the samples per line, as a line and delay ("%.3X" or
  // "%.3d" lines, at least four characters, ":" and the delay "%02X").
  static TString TimeText(int64_t time, double samplesPerLine, bool hexLineNumbers);
  // The texts of one event.
  static TCell CellOf(const TMotivixNoteEvent& event);

private:
  TString BuildRowText(const TRow& row) const;
  int RowHeight() const;

  std::deque<TRow> mRows;
  TString mWidestRowText;
  bool mVolumeColumn = false;
  bool mPanningColumn = false;
  bool mDelayColumn = false;
  double mSamplesPerLine = 1.0;
  int mHighlightPeriod = 1;
  std::vector<int64_t> mPlayPositions;
  std::vector<int64_t> mPlayScratch;
  TPtr<TKorvaneSong> mSong;
  TPtr<TInstrumentPhrase> mPhrase;
  TDoor<TEngineTiming> mTiming;
  TDoor<TEnginePlayPositions> mEnginePlayPositions;
};
