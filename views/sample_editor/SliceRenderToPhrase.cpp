/*
 * Turns the slice markers of an instrument's first sample into phrase notes and offers the menu
 * entries for its options. RenderSlicesToPhrase finds or creates the target phrase within one undo
 * step, then hands it to RenderSlicesIntoPhrase, which walks the markers and adds up slice lengths
 * as a running time in lines. SliceLineAndDelay splits that time into a line and a delay. The menu
 * entries only write preferences, which SliceRenderOptionsFromPrefs reads back into the options a
 * render is given.
 */
#include "views/sample_editor/SliceRenderToPhrase.h"

#include "base/desktop/MessageBoxes.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/song/KorvaneSong.h"
#include "views/prefs/SampleEditorPrefs.h"

#include <algorithm>
#include <cmath>

namespace {

// Delays run from 0 to 255, so they fit the byte stored in a note column.
constexpr int kDelaySteps = 256;
constexpr int kSampleColumnNote = 48;

// The note delay of a slice at t lines: its line and delay, quantised to the step.
void SliceLineAndDelay(double t, int quantum, int& line, int& delay) {
  line = static_cast<int>(t);
  delay = static_cast<int>((t - line) * kDelaySteps);
  if (quantum >= 2 && delay > 0) {
    delay = (delay + quantum / 2) / quantum * quantum;
    if (delay >= kDelaySteps) {
      line += delay / kDelaySteps;
      delay %= kDelaySteps;
    }
  }
}

// Entries made for the same member behave as a radio group without knowing each other: choosing
// one writes its value, and each compares the current preference with its own. A stored value that
// no entry offers leaves them all unchecked.
TPtr<TMenuEntry> RadioEntry(const TString& name, int value, TObservableBaseType<int> TSampleEditorPrefs::*member) {
  TPtr<TMenuEntry> entry = TMenuEntry::Named(name.Chars(), [value, member] {
    if (TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance()) {
      prefs->*member = value;
    }
  });
  entry->SetCheckedQuery([value, member] {
    const TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
    return prefs && (prefs->*member).Value() == value;
  });
  return entry;
}

TPtr<TMenuEntry> SubMenuEntry(const char16_t* name, const TMenuEntry::TEntries& entries) {
  TPtr<TMenuEntry> menu(new TMenuEntry(entries));
  menu->mName = TString(name);
  return menu;
}

}  // namespace

// The values are passed on as stored. Rendering itself raises a line count below 1 and treats a
// quantum below 2 as none.
TSliceRenderOptions SliceRenderOptionsFromPrefs() {
  TSliceRenderOptions options;
  if (const TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance()) {
    options.mUseSampleColumn = prefs->mRenderSlicesUseInstrumentColumn.Value();
    options.mLinesPerBeat = prefs->mRenderSlicesLinesPerBeat.Value();
    options.mDelayQuantum = prefs->mRenderSlicesDelayValueQuantum.Value();
  }
  return options;
}

void RenderSlicesIntoPhrase(TInstrumentPhrase& phrase, TInstrumentSampleGenerator& generator,
                            const TSliceRenderOptions& options) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSample* master = generator.GetSampleCount() > 0 ? generator.GetSample(0) : nullptr;
  if (!master) {
    return;
  }
  // Preferences come from files: a count of lines per beat below 1 would give no lines.
  const int linesPerBeat = std::max(options.mLinesPerBeat, 1);
  const int64_t frames = master->FrameCount();
  // At least one beat long, which also keeps the divisor below from being zero.
  const int total = std::max(linesPerBeat, master->SuggestedBeatSyncLines(linesPerBeat));
  // Uses the uncapped total, so a phrase shortened to kMaxLines keeps the timing and loses its
  // tail instead of being squeezed. For example, 88200 frames over 16 lines make 5512.5 frames per
  // line, and a slice of 22050 frames advances t by 4 lines.
  const double framesPerLine = static_cast<double>(frames) / total;

  phrase.ClearLines();
  phrase.mLinesPerBeat = linesPerBeat;
  phrase.SetNumberOfLines(std::min(total, TInstrumentPhrase::kMaxLines));
  phrase.SetVisibleNoteColumns(1);
  phrase.SetVisibleEffectColumns(1);
  phrase.SetDelayColumnIsVisible(true);
  phrase.SetInstrumentColumnIsVisible(options.mUseSampleColumn);

  const TSampleSliceMarkerList& markers = master->SliceMarkers();
  const int count = markers.Count();
  double t = 0.0;
  // Sample 0 is the sliced sample itself, so slice i is sample i of the generator but marker i - 1
  // of the list.
  for (int i = 1; i <= count; ++i) {
    int line = 0;
    int delay = 0;
    SliceLineAndDelay(t, options.mDelayQuantum, line, delay);
    // Ends the whole loop, so the slices after this one are left out as well. Rounding in
    // SliceLineAndDelay can also push a slice past the end.
    if (line >= phrase.NumberOfLines()) {
      break;
    }
    TPatternLine stored = phrase.GetLine(line);
    // Short slices can share a line and then take the next free column. When all columns are
    // taken, the last one is kept as the choice and its note is replaced.
    int column = TInstrumentPhrase::kMaxNoteColumns - 1;
    for (int c = 0; c < TInstrumentPhrase::kMaxNoteColumns; ++c) {
      if (stored.NoteColumn(c).mNote == TPatternLineNoteColumn::kEmptyNote) {
        column = c;
        break;
      }
    }
    if (phrase.VisibleNoteColumns() < column + 1) {
      phrase.SetVisibleNoteColumns(column + 1);
    }
    TPatternLineNoteColumn note;
    if (options.mUseSampleColumn) {
      note.mNote = kSampleColumnNote;
      note.mInstrument = static_cast<uint8_t>(i);
    } else {
      const TSample* slice = generator.GetSample(i);
      note.mNote = static_cast<uint8_t>(slice ? slice->Mapping().mBaseNote.Value() : kSampleColumnNote);
    }
    note.mDelay = static_cast<uint8_t>(delay);
    stored.SetNoteColumn(column, note, false);
    phrase.SetLine(line, stored, true);

    const int64_t position = markers.At(i - 1)->mSamplePosition.Value();
    // The last slice has no following marker and runs to the end of the sample.
    const int64_t next = i < count ? int64_t(markers.At(i)->mSamplePosition.Value()) : frames;
    t += static_cast<double>(next - position) / framesPerLine;
  }
}

void RenderSlicesToPhrase(TKorvaneSong& song, const TSliceRenderOptions& options) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = song.SelectedInstrument();
  if (!instrument) {
    return;
  }
  // The generators used below belong to the instrument, so it is kept alive until the function
  // returns.
  const TPtr<TKorvaneInstrument> keep(instrument);
  // Every change from here on, the deletion of a phrase to make room included, is this one
  // step, so that one undo gives back the phrases as they were.
  const TManeuverScope step(&song);
  song.SetManeuverName(ExpandProductPlaceholders(TString(u"Render Slices to Phrase")), false, 0.0f);
  TInstrumentSampleGenerator& samples = instrument->SampleGenerator();
  if (!samples.IsSliced()) {
    return;
  }
  TInstrumentPhraseGenerator& phrases = instrument->PhraseGenerator();
  bool overwrite = false;
  if (phrases.Phrases().Count() > 0 && phrases.GetSelectedPhrase()) {
    const int answer =
        AskYesNoCancel(TString(u"Overwrite currently selected phrase?"), TString(u"Confirm overwriting"));
    // Answer 1 overwrites, 0 renders into a new phrase, and anything else leaves before the
    // phrases or their playback mode are touched.
    if (answer != 0 && answer != 1) {
      return;
    }
    overwrite = answer == 1;
  }
  phrases.mPlaybackMode.SetEnumValue(TInstrumentTypes::kPhrasePlaybackSelective);
  TInstrumentPhrase* target = overwrite ? phrases.GetSelectedPhrase() : nullptr;
  if (!target) {
    // Makes room from the end, so phrases at lower indices keep their place. It is skipped when
    // overwriting, so the selected phrase can't be deleted here.
    while (phrases.Phrases().Count() >= TInstrumentPhraseGenerator::kMaxPhrases) {
      phrases.DeletePhrase(phrases.Phrases().Count() - 1);
    }
    target = phrases.InsertPhrase(phrases.Phrases().Count());
  }
  if (!target) {
    return;
  }
  // With the sample column each note is 48 and the slice is picked by number, which leaves the
  // pitch free to follow the played key. Otherwise the notes are the slices' own base notes and
  // stay untransposed.
  target->TriggerOptions().mKeyTracking.SetEnumValue(options.mUseSampleColumn
                                                         ? TInstrumentTypes::kPhraseKeyTrackingTranspose
                                                         : TInstrumentTypes::kPhraseKeyTrackingNone);
  phrases.SelectPhrase(target->GetIndex());
  RenderSlicesIntoPhrase(*target, samples, options);
  instrument->mPhraseEditorVisible = true;
}

void AddSliceRenderOptionEntries(TMenuEntry::TEntries& entries) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Both lambdas look the preferences up when they are called, so the entry toggles and shows the
  // value of that moment. Without preferences it does nothing and appears unchecked.
  TPtr<TMenuEntry> sampleColumn = TMenuEntry::Named(u"Use Sample Column", [] {
    if (TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance()) {
      prefs->mRenderSlicesUseInstrumentColumn = !prefs->mRenderSlicesUseInstrumentColumn.Value();
    }
  });
  sampleColumn->SetCheckedQuery([] {
    const TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
    return prefs && prefs->mRenderSlicesUseInstrumentColumn.Value();
  });
  entries.push_back(sampleColumn);

  TMenuEntry::TEntries lines;
  for (const int value : {4, 6, 8, 12, 16, 24, 32}) {
    lines.push_back(RadioEntry(IntToString(value, TString(u"%d")), value, &TSampleEditorPrefs::mRenderSlicesLinesPerBeat));
  }
  entries.push_back(SubMenuEntry(u"Lines Per Beat", lines));

  struct TQuantum {
    const char16_t* mName;
    int mValue;
  };
  // Each value is the step in 1/256 line, so 1/32 line is 256 / 32 = 8. "None" is 1, which
  // SliceLineAndDelay doesn't quantise, and "Lines" is 256, which rounds delays from 128 upwards
  // to the next line.
  static constexpr TQuantum kQuanta[] = {{u"None", 1},       {u"1/32 Line", 8}, {u"1/16 Line", 16}, {u"1/8 Line", 32},
                                         {u"1/4 Line", 64},  {u"1/2 Line", 128}, {u"Lines", 256}};
  TMenuEntry::TEntries quantize;
  for (const TQuantum& quantum : kQuanta) {
    quantize.push_back(RadioEntry(TString(quantum.mName), quantum.mValue, &TSampleEditorPrefs::mRenderSlicesDelayValueQuantum));
  }
  entries.push_back(SubMenuEntry(u"Quantize", quantize));
}
