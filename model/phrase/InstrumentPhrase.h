#pragma once

// TInstrumentPhrase: one phrase of an instrument: a short sequence of pattern lines (note and
// effect columns as in a pattern track) that a note of the instrument can trigger, or, in
// script mode, a phrase script that the outside pattern library turns into notes at play time.
// The lines and their column protocol are the line container's; the phrase adds its members
// (its XML form), its column layout and cursor, names, mute and solo of note columns, reset and
// copy, the conversion of the instrument column and its preset slots (phrase files).
//
// Up to 512 lines, 1 to 12 visible note columns, 0 to 8 visible effect columns; in both kinds
// of column the standard commands of the volume, panning, pitch and sample groups except "0L",
// "0P" and "0W". The two lists of 12 (column names and states) match the largest number of
// note columns; counts read from a file are used clamped wherever they index those lists.
//
// Cursor positions count sub-columns across the visible columns: each visible note column has
// S = 1 (note) + 2 per visible instrument, volume, panning and delay part + 4 for the visible
// sample effect; each visible effect column has 4 (2 number, 2 amount).
//
// Everything here runs on the GUI thread; the audio side never writes a phrase.

#include "base/core/Ptr.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "model/SequencerTrackTypes.h"
#include "model/pattern/PatternLineContainer.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "model/phrase/MotivixTypes.h"

#include <vector>

class TInstrumentPhraseGenerator;
class TPhraseGeneratorParts;
class TPhraseInstrumentContext;

class TInstrumentPhrase : public TPatternLineContainer, public TPhraseScriptHolder {
public:
  // How the phrase plays: its lines, or the phrase script's pattern.
  enum TPlaybackMode : int { kPlaybackModePattern = 0, kPlaybackModeScript = 1 };

  static constexpr int kMaxLines = 512;
  static constexpr int kMaxNoteColumns = 12;
  static constexpr int kMaxEffectColumns = 8;
  static constexpr int kShuffleAmountCount = 4;
  static constexpr int kDefaultNote = 48;  // C-4

  TInstrumentPhrase();
  ~TInstrumentPhrase() override;

  // ---- document node: names missing in a file come out empty
  void OnBeforeLoading() override;

  // ---- line container
  int NumberOfLines() const override { return mNumberOfLines.Value(); }
  // Nothing when unchanged; a loop that ended with the phrase still does, and the loops of the
  // phrase's own trigger options and of its mappings are clamped to the new count.
  void SetNumberOfLines(int count) override;
  int MinNoteColumns() const override { return 1; }
  int MaxNoteColumns() const override { return kMaxNoteColumns; }
  int VisibleNoteColumns() const override { return mVisibleNoteColumns.Value(); }
  // Moves the MIDI commands of the old last visible note column into the new one.
  void SetVisibleNoteColumns(int count) override;
  int MinEffectColumns() const override { return 0; }
  int MaxEffectColumns() const override { return kMaxEffectColumns; }
  int VisibleEffectColumns() const override { return mVisibleEffectColumns.Value(); }
  void SetVisibleEffectColumns(int count) override { mVisibleEffectColumns = count; }
  // Each flag setter does nothing when unchanged, else keeps the cursor on its column and on
  // the nearest part at or before the one it was on that is still shown.
  bool InstrumentColumnIsVisible() const override { return mInstrumentColumnIsVisible.Value(); }
  void SetInstrumentColumnIsVisible(bool visible) override;
  bool VolumeColumnIsVisible() const override { return mVolumeColumnIsVisible.Value(); }
  void SetVolumeColumnIsVisible(bool visible) override;
  bool PanningColumnIsVisible() const override { return mPanningColumnIsVisible.Value(); }
  void SetPanningColumnIsVisible(bool visible) override;
  bool DelayColumnIsVisible() const override { return mDelayColumnIsVisible.Value(); }
  void SetDelayColumnIsVisible(bool visible) override;
  bool SampleEffectsColumnIsVisible() const override { return mSampleEffectsColumnIsVisible.Value(); }
  void SetSampleEffectsColumnIsVisible(bool visible) override;
  bool IsValidEffectColumnCommand(TCharacterPair number) const override { return IsAllowedEffectNumber(number); }
  bool IsValidSampleEffectCommand(TCharacterPair number) const override { return IsAllowedEffectNumber(number); }
  // Exactly 0A 0B 0C 0D 0E 0G 0I 0M 0N 0O 0Q 0R 0S 0T 0U 0V 0Y.
  bool IsAllowedEffectNumber(TCharacterPair number) const;
  // Swap the columns in every line, with the cursor, and for note columns their states,
  // names and the solo column.
  void SwapNoteColumns(int first, int second) override;
  void SwapEffectColumns(int first, int second) override;

  // ---- presets: phrase files, loaded and written by the file handler
  TPresetKind PresetKind() const override;
  // ResetPhrase, then C-4 in the first note column of line 0.
  void ResetToDefaults() override;
  // Both false outside a song; the phrase and its instrument are selected for the call.
  bool LoadPreset(const TString& path) override;
  bool SavePreset(const TString& path) override;
  // The phrase keeps following the file's name when it was named after it.
  bool MovePresetFile(const TString& oldPath, const TString& newPath) override;

  // ---- place and names
  // The index in the generator's phrase list; -1 outside a generator.
  int GetIndex() const;
  // Built beside the generator (InstrumentPhraseGenerator.cpp), for the layers above; the
  // phrase's own code reaches it only as TPhraseGeneratorParts.
  TInstrumentPhraseGenerator* OwningGenerator() const;
  // What its script device asks of it (InstrumentPhraseScriptDevice.h).
  int ScriptPhraseIndex() const override { return GetIndex(); }
  bool ScriptPhraseHasGenerator() const override { return GeneratorParts() != nullptr; }
  TObservableBaseType<TString>& ScriptPhraseName() override { return mName; }
  // "NN", "NN - name", or a default name ("Phrase 0A") as it is; NN = index + 1 as "%.2X".
  TString GetDisplayName() const;
  // The same, but a default name gives NN alone.
  TString GetShortDisplayName() const;
  // Whether the name is a default name: "Phrase" followed only by white space and hex digits.
  static bool IsDefaultPhraseName(const TString& name);
  // Whether the name is "Phrase " followed only by hex digits (the names renumbering follows).
  static bool IsNumberedPhraseName(const TString& name);

  // ---- playback mode: switching to "Script" without script text first initialises it
  void SetPlaybackMode(int mode);

  // ---- instrument column: shows or hides it and rewrites every line's notes and instruments
  // through the instrument's keyzones (no undo name of its own).
  void SetInstrumentColumnWithConversion(bool show);

  // ---- mute and solo of note columns
  // Undo step "Mute Note Column" ("Off") or "Unmute Note Column" ("Active"); ends a solo.
  void ToggleNoteColumnMute(int column);
  // The column alone "Active", or all 12 "Active" again when it was the solo column.
  void ToggleNoteColumnSolo(int column);
  int SoloNoteColumn() const { return mSoloNoteColumn; }
  TSequencerTrackTypes::TTrackState NoteColumnState(int column) const;
  TString NoteColumnName(int column) const;

  // ---- the cursor
  // Sub-columns of one visible note column, and cursor positions in all visible columns; the
  // column counts are clamped to their ranges.
  int NoteColumnSubColumns() const;
  int CursorPositionCount() const;
  bool IsCursorInNoteColumn() const;
  bool IsCursorOnNote() const;
  // -1 when the cursor is not in a note column.
  int CursorNoteColumn() const;
  int CursorNoteSubColumn() const;
  void SetCursorInNoteColumn(int column, int subColumn);
  bool IsCursorInEffectColumn() const;
  // -1 when the cursor is not in an effect column.
  int CursorEffectColumn() const;
  int CursorEffectSubColumn() const;
  void SetCursorInEffectColumn(int column, int subColumn);

  // ---- script rendering
  // Undo step "Render Script to Pattern": the rendered events become the phrase's lines (at most
  // 512, at most 12 columns, note-offs before each next note of a position), the columns the
  // events use are shown and the phrase plays its lines. The number of notes that found no
  // place.
  int RenderScriptToPattern(const std::vector<TMotivixRenderedEvent>& events, double samplesPerLine,
                            int linesPerBeat);

  // ---- reset and copy
  // Back to a new phrase's settings (lines per beat from the song, name from the place), the
  // script re-initialised in script mode; the playback mode, autoseek, solo and the script's
  // input parameters stay.
  void ResetPhrase();
  // Everything but the playback mode, lines included.
  void CopyFrom(const TInstrumentPhrase& other);

  TInstrumentPhraseTriggerOptions& TriggerOptions() const { return *mpTriggerOptions; }
  TInstrumentPhraseScriptDevice& ScriptDevice() const { return *mpScriptDevice; }

  TObservableBaseType<TString> mName;
  TObservableBaseType<bool> mAutoseek{true};
  TObservableBaseType<int> mLinesPerBeat{4};
  TObservableBaseType<bool> mShuffleIsActive{false};
  TObservableList<TObservableBaseType<int>> mShuffleAmounts;
  TObservableEnum<TPlaybackMode> mPlaybackMode;
  TObservableBaseType<int> mNumberOfLines{32};
  TObservableBaseType<int> mVisibleNoteColumns{4};
  TObservableBaseType<int> mVisibleEffectColumns{1};
  TObservableList<TObservableBaseType<TString>> mNoteColumnNames;
  TObservableList<TObservableEnum<TSequencerTrackTypes::TTrackState>> mNoteColumnStates;
  TObservableBaseType<bool> mInstrumentColumnIsVisible{false};
  TObservableBaseType<bool> mVolumeColumnIsVisible{true};
  TObservableBaseType<bool> mPanningColumnIsVisible{false};
  TObservableBaseType<bool> mDelayColumnIsVisible{false};
  TObservableBaseType<bool> mSampleEffectsColumnIsVisible{true};
  // Run-time: the editor's cursor line and sub-column.
  TObservableBaseType<int> mCurrentLine{0};
  TObservableBaseType<int> mCursorPosition{0};

private:
  TPhraseGeneratorParts* GeneratorParts() const;
  // Where the cursor stood before a column flag changed.
  struct TCursorPlace {
    bool mInNoteColumn = false;
    bool mInEffectColumn = false;
    int mColumn = -1;
    int mPart = -1;  // note column part, or 0 number / 1 amount in an effect column
  };
  TCursorPlace RememberCursor() const;
  void RestoreCursor(const TCursorPlace& place);
  void SetColumnFlag(TObservableBaseType<bool>& flag, bool visible);
  int ClampedVisibleNoteColumns() const;
  int ClampedVisibleEffectColumns() const;
  void OnNumberOfLinesChanged(TObservable* sender, int code);
  void OnColumnLayoutChanged(TObservable* sender, int code);
  TPhraseInstrumentContext* OwningInstrument() const;

  TPtr<TInstrumentPhraseTriggerOptions> mpTriggerOptions{new TInstrumentPhraseTriggerOptions()};
  TPtr<TInstrumentPhraseScriptDevice> mpScriptDevice{new TInstrumentPhraseScriptDevice()};
  int mSoloNoteColumn = -1;
};

template <>
struct TEnumValueNames<TInstrumentPhrase::TPlaybackMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Pattern", "Script"};
    return kNames;
  }
};
