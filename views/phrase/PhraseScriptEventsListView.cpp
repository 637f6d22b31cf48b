/*
 * Shows the notes a phrase script emitted as rows of text and marks the rows the engine is
 * currently at. The timing has to be set before rows are added, because a row's time text is
 * formatted once, on adding. Adding rows also sets shared column flags and tracks the longest row
 * text, from which the content size and the drawing derive. Each update pass polls the engine's
 * play positions and asks for a redraw when they differ from the last ones.
 */
#include "views/phrase/PhraseScriptEventsListView.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/values/Range.h"
#include "dsp/converters/NoteValueConverter.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/GlobalSongData.h"
#include "model/hooks/EditorEngine.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/song/KorvaneSong.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kEventsListBackgroundStyle = 2;
constexpr int kEventsListInset = 4;
constexpr int kEventsListEmptySide = 100;

TString EventsListText(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return TString(buffer);
}

TPtr<TFont> EventsListFont() {
  TGraphPort* port = TGraphPort::Instance();
  return port ? port->Font(TPhraseScriptEventsListView::kFontRole) : TPtr<TFont>();
}

bool EventsListHexLineNumbers() {
  const TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance();
  return prefs && prefs->mPatternNrFormatIsHex.Value();
}

double EventsListSampleRate(const TDoor<TEngineTiming>& timing) {
  const TEngineTiming* engine = timing.Open();
  return engine ? engine->SampleRate() : 44100.0;
}

}  // namespace

TPhraseScriptEventsListView::TPhraseScriptEventsListView(TKorvaneSong* song, TInstrumentPhrase* phrase,
                                                         const TDoor<TEngineTiming>& timing,
                                                         const TDoor<TEnginePlayPositions>& playPositions)
    : mSong(song), mPhrase(phrase), mTiming(timing), mEnginePlayPositions(playPositions) {
  // Runs in the body because SetTiming reads mTiming, which the initialiser list has to set first.
  // Without a song or phrase the list starts at 120 beats per minute and 4 lines per beat.
  SetTiming(song ? song->GlobalSongData().mBeatsPerMin.Value() : 120.0f,
            phrase ? phrase->mLinesPerBeat.Value() : 4);
}

// ---- filling it

void TPhraseScriptEventsListView::SetTiming(float tempo, int linesPerBeat) {
  // Zero or negative input falls back to 120 and 4. At 44100 Hz, tempo 120 and 4 lines per beat
  // the result is 44100 * 60 / 120 / 4 = 5512.5 samples per line. Rows already listed keep their
  // old time text.
  const double beats = tempo > 0.0f ? static_cast<double>(tempo) : 120.0;
  const double lines = linesPerBeat > 0 ? static_cast<double>(linesPerBeat) : 4.0;
  mSamplesPerLine = EventsListSampleRate(mTiming) * 60.0 / beats / lines;
}

TString TPhraseScriptEventsListView::TimeText(int64_t time, double samplesPerLine, bool hexLineNumbers) {
  const double perLine = samplesPerLine > 0.0 ? samplesPerLine : 1.0;
  int64_t line = static_cast<int64_t>(std::trunc(static_cast<double>(time) / perLine));
  const double fraction = (static_cast<double>(time) - static_cast<double>(line) * perLine) / perLine;
  int delay = 0;
  if (fraction >= 0.98) {
    ++line;
  } else {
    delay = std::min(static_cast<int>(std::trunc(fraction * 256.0)), 255);
  }
  char digits[32];
  std::snprintf(digits, sizeof digits, hexLineNumbers ? "%.3llX" : "%.3lld", static_cast<long long>(line));
  std::string text(digits);
  if (text.size() < 4) {
    text.insert(0, 4 - text.size(), ' ');
  }
  char delayText[8];
  std::snprintf(delayText, sizeof delayText, ":%02X", delay);
  text += delayText;
  return TString(text.c_str());
}

TPhraseScriptEventsListView::TCell TPhraseScriptEventsListView::CellOf(const TMotivixNoteEvent& event) {
  TCell cell;
  if (event.mNote == kMotivixEmptyNote) {
    cell.mNote = TString(u"---");
  } else {
    const TRange<int> notes(0, 127);
    cell.mNote = TNoteValueConverter<int>(notes, kMotivixNoteOff).ValueToString(event.mNote, notes);
  }
  // A value counts as unset when it is exactly the default, so a volume of 0.99 still prints as
  // "1.0" and not as dots.
  cell.mVolume = event.mVolume != 1.0f ? EventsListText("%.01f", event.mVolume) : TString(u"...");
  if (event.mPanning > 0.0f) {
    cell.mPanning = EventsListText("%.01fR", event.mPanning);
  } else if (event.mPanning < 0.0f) {
    cell.mPanning = EventsListText("%.01fL", -event.mPanning);
  } else {
    cell.mPanning = TString(u"... ");
  }
  cell.mDelay = event.mDelay > 0.0f ? EventsListText("%.01f", event.mDelay) : TString(u"...");
  return cell;
}

void TPhraseScriptEventsListView::AddRow(int64_t time, const TMotivixNoteEvent* events, int count) {
  TRow row;
  row.mTime = time;
  row.mTimeText = TimeText(time, mSamplesPerLine, EventsListHexLineNumbers());
  const int notes = std::clamp(count, 0, static_cast<int>(kMotivixMaxNotesPerEvent));
  for (int i = 0; i < notes; ++i) {
    const TMotivixNoteEvent& event = events[i];
    // An event without a note switches no column on. A volume of 0.5 on it is still stored in its
    // cell and appears once another event turns the volume column on.
    if (event.mNote != kMotivixEmptyNote) {
      mVolumeColumn = mVolumeColumn || event.mVolume != 1.0f;
      mPanningColumn = mPanningColumn || event.mPanning != 0.0f;
      mDelayColumn = mDelayColumn || event.mDelay != 0.0f;
    }
    row.mCells.push_back(CellOf(event));
  }
  // Built after the flags are updated, so the row is measured with the columns it has just
  // switched on.
  const TString text = BuildRowText(row);
  mRows.push_back(std::move(row));
  // Compares character counts, not pixels. A row that is no longer than the widest neither resizes
  // nor redraws the view, so whoever fills the list has to call TakePreferredContentSize and
  // Invalidate after the last row.
  if (text.Length() > mWidestRowText.Length()) {
    mWidestRowText = text;
    TakePreferredContentSize();
    Invalidate();
  }
}

void TPhraseScriptEventsListView::ClearRows() {
  mRows.clear();
  mVolumeColumn = false;
  mPanningColumn = false;
  mDelayColumn = false;
  mWidestRowText = TString();
  Invalidate();
}

void TPhraseScriptEventsListView::SetHighlightPeriod(int period) {
  const int clamped = std::max(period, 1);
  if (AssignIfChanged(mHighlightPeriod, clamped)) {
    Invalidate();
  }
}

// ---- what it shows

TString TPhraseScriptEventsListView::BuildRowText(const TRow& row) const {
  TString text = row.mTimeText;
  text += u" |";
  bool first = true;
  // Reads the flags as they are now, so a row added before a flag was set gains that column too.
  // With the volume column on, two empty events at default volume read " 001:80 |--- ... |---
  // ...".
  for (const TCell& cell : row.mCells) {
    if (!first) {
      text += u" |";
    }
    first = false;
    text += cell.mNote;
    if (mVolumeColumn) {
      text += u" ";
      text += cell.mVolume;
    }
    if (mPanningColumn) {
      text += u" ";
      text += cell.mPanning;
    }
    if (mDelayColumn) {
      text += u" ";
      text += cell.mDelay;
    }
  }
  return text;
}

TString TPhraseScriptEventsListView::RowText(int row) const {
  return row >= 0 && row < static_cast<int>(mRows.size()) ? BuildRowText(mRows[static_cast<size_t>(row)]) : TString();
}

bool TPhraseScriptEventsListView::IsRowPlaying(int row) const {
  if (row < 0 || row >= static_cast<int>(mRows.size())) {
    return false;
  }
  const int64_t time = mRows[static_cast<size_t>(row)].mTime;
  return std::any_of(mPlayPositions.begin(), mPlayPositions.end(),
                     [time](int64_t position) { return std::llabs(position - time) <= 1; });
}

// Period 4 marks rows 0, 4 and 8. Period 1 would mark every row, so it is treated as 2 and marks
// every other one.
bool TPhraseScriptEventsListView::IsRowHighlighted(int row) const { return row % std::max(mHighlightPeriod, 2) == 0; }

int TPhraseScriptEventsListView::RowHeight() const {
  const TPtr<TFont> font = EventsListFont();
  // Has to match the row height computed in Draw, or the scroll range and the drawn rows drift
  // apart.
  return (font ? font->LineHeight() : 12) + 2;
}

TPointT<int> TPhraseScriptEventsListView::PreferredContentSize() const {
  TPointT<int> size{kEventsListEmptySide, kEventsListEmptySide};
  if (!mRows.empty()) {
    const TPtr<TFont> font = EventsListFont();
    size.mX = (font ? font->TextWidth(mWidestRowText) : 0) + kEventsListInset;
    size.mY = RowHeight() * static_cast<int>(mRows.size()) + kEventsListInset;
  }
  if (Scroller()) {
    const TRectT<int> viewport = GetViewportRect();
    size.mX = std::max(size.mX, viewport.mWidth);
    size.mY = std::max(size.mY, viewport.mHeight);
  }
  return size;
}

void TPhraseScriptEventsListView::TakePreferredContentSize() {
  const TPointT<int> size = PreferredContentSize();
  if (size.mX != Width() || size.mY != Height()) {
    SetSize(size.mX, size.mY);
  }
}

// ---- drawing

void TPhraseScriptEventsListView::Draw(TSurface& port) {
  const TRectT<int> bounds = AbsoluteRect();
  if (TSkin* skin = TSkin::Current()) {
    DrawBackgroundStyle(*skin, port, bounds, kEventsListBackgroundStyle, TString(), {});
  }
  const TPtr<TFont> font = EventsListFont();
  const TSkinColors* colours = TSkinColors::Instance();
  if (mRows.empty() || !font || !colours) {
    return;
  }
  const TColor normalBack = colours->mPattern_Default_Back.Value();
  const TColor normalFont = colours->mPattern_Default_Font.Value();
  const TColor highlightedBack = colours->mPattern_Highlighted_Back.Value();
  const TColor highlightedFont = colours->mPattern_Highlighted_Font.Value();
  const TColor playBack = colours->mPattern_PlayPosition_Back.Value();
  const TColor playFont = colours->mPattern_PlayPosition_Font.Value();
  const TColor volumeFont = colours->mPattern_Default_Font_Volume.Value();
  const TColor panningFont = colours->mPattern_Default_Font_Panning.Value();
  const TColor delayFont = colours->mPattern_Default_Font_Delay.Value();
  TColor separator = normalFont;
  separator.Blend(normalBack, 0.25f);

  const int h = font->LineHeight(port) + 2;
  const int d = font->TextWidth(port, TString(u"0"));
  const int count = static_cast<int>(mRows.size());
  const int scrollY = Scroller() ? GetScrollPosition().mY : 0;
  const int viewportHeight = Scroller() ? GetViewportRect().mHeight : Height();
  // Limits drawing to the visible rows. With 14-pixel rows, scrolled by 30 in a viewport of 100,
  // first is 2 and last is 2 + 7 + 1 = 10; the extra row is the one cut off at the bottom. The
  // early return above keeps count at 1 or more, which the clamp needs.
  const int first = std::clamp(scrollY / std::max(h, 1), 0, count - 1);
  const int last = std::min(first + viewportHeight / std::max(h, 1) + 1, count - 1);
  // When the last visible line number still has its padding space, all rows move left by one
  // character to hide it. One decision for the whole pass keeps the columns aligned.
  const int indent = mRows[static_cast<size_t>(last)].mTimeText.StartsWith(TString(u" ")) ? d : 0;
  const int backWidth = std::max(font->TextWidth(port, mWidestRowText), d * mWidestRowText.Length());

  std::vector<int> separators;
  for (int i = first; i <= last; ++i) {
    const TRow& row = mRows[static_cast<size_t>(i)];
    const int y = bounds.mY + h * i + 2;
    int x = bounds.mX + kEventsListInset - indent;
    const bool playing = IsRowPlaying(i);
    const bool highlighted = IsRowHighlighted(i);
    const TRectT<int> back{x, y, backWidth, h};
    port.FillRect(back, playing ? playBack : (highlighted ? highlightedBack : normalBack), 1.0f);
    const TColor textColour = playing ? playFont : (highlighted ? highlightedFont : normalFont);
    std::vector<int> rowSeparators;
    font->DrawText(port, {x, y + 1}, row.mTimeText, textColour);
    x += font->TextWidth(port, row.mTimeText) + 2 * d;
    rowSeparators.push_back(x - d);
    bool firstCell = true;
    for (const TCell& cell : row.mCells) {
      if (!firstCell) {
        x += 2 * d;
        rowSeparators.push_back(x - d);
      }
      firstCell = false;
      font->DrawText(port, {x, y + 1}, cell.mNote, textColour);
      x += font->TextWidth(port, cell.mNote);
      const struct {
        bool mShown;
        const TString* mText;
        TColor mColour;
      } columns[] = {{mVolumeColumn, &cell.mVolume, volumeFont},
                     {mPanningColumn, &cell.mPanning, panningFont},
                     {mDelayColumn, &cell.mDelay, delayFont}};
      for (const auto& column : columns) {
        if (column.mShown) {
          x += d;
          // A playing row uses one colour throughout; on other rows, highlighted or not, these
          // columns keep their own.
          font->DrawText(port, {x, y + 1}, *column.mText, playing ? playFont : column.mColour);
          x += font->TextWidth(port, *column.mText);
        }
      }
    }
    // The row with the most cells supplies the separators for the full height. They are drawn
    // after the loop because the row backgrounds would cover them.
    if (rowSeparators.size() > separators.size()) {
      separators = std::move(rowSeparators);
    }
  }
  for (const int x : separators) {
    port.DrawVerticalLine({x, bounds.mY}, bounds.mHeight, separator, 1.0f);
  }
}

void TPhraseScriptEventsListView::OnSkinChanged() { Invalidate(); }

// ---- play positions

void TPhraseScriptEventsListView::OnUpdate() {
  const TEnginePlayPositions* engine = mEnginePlayPositions.Open();
  const int visibleWidth = Scroller() ? GetViewportRect().mWidth : Width();
  // A hidden or zero-width list skips the engine query and keeps its last positions.
  if (!engine || !IsVisibleInTree() || visibleWidth < 1 || !mSong || !mPhrase) {
    return;
  }
  engine->PhraseScriptPlayPositions(mSong->mSelectedInstrumentIndex.Value(), mPhrase->GetIndex(), mPlayScratch);
  if (mPlayScratch != mPlayPositions) {
    mPlayPositions.swap(mPlayScratch);
    Invalidate();
  }
}
