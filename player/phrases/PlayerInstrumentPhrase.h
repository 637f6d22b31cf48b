#pragma once

// TPlayerInstrumentPhrase: the audio side's copy of one instrument phrase: every non-empty line
// and the phrase properties the phrase player reads while rendering, so that the audio thread
// never touches the document. Its column visibility answers the shared line processing.
//
// Built and destroyed on the GUI role (by the phrase generator); read and edited on the Audio
// role, where the mirrored values follow the document.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioValue.h"
#include "player/common/PlayerPatternLineContainer.h"

#include <array>
#include <cstdint>

class TInstrumentPhrase;
class TPatternLine;
class TPatternLineContainer;
class TObservable;
class TPlayerInstrumentPhraseScriptDevice;
class TPlayerInstrumentPhraseTriggerOptions;
class TPlayerPhraseOwner;
class TPlayerPhraseSongContext;

class TPlayerInstrumentPhrase : public TPlayerPatternLineContainer {
public:
  static constexpr int kNoteColumns = 12;
  static constexpr int kShuffleAmounts = 4;

  // The owner is the instrument's phrase generator; either may be null (a phrase outside a song).
  TPlayerInstrumentPhrase(TPlayerPhraseSongContext* song, TPlayerPhraseOwner* owner, TInstrumentPhrase* phrase);
  ~TPlayerInstrumentPhrase() override;

  // ---- line container
  int NumberOfVisibleNoteColumns() const override { return mVisibleNoteColumns; }
  int NumberOfVisibleEffectColumns() const override { return mVisibleEffectColumns; }
  bool InstrumentColumnIsVisible() const override { return mInstrumentColumnIsVisible; }
  bool VolumeColumnIsVisible() const override { return mVolumeColumnIsVisible; }
  bool PanningColumnIsVisible() const override { return mPanningColumnIsVisible; }
  bool DelayColumnIsVisible() const override { return mDelayColumnIsVisible; }
  bool SampleEffectColumnIsVisible() const override { return mSampleEffectsColumnIsVisible; }
  int NumberOfLines() const override { return mNumberOfLines; }
  // Whether the last visible note column's panning holds M0..M3 (a MIDI command in the first
  // effect column); only for flag (effect column) 0 and shown note and panning columns.
  bool IsMidiCommandLine(const TPlayerPatternLine& line, int flag) const override;

  // ---- mirrored values
  // TInstrumentPhrase::TPlaybackMode: 0 pattern, 1 script.
  int PlaybackMode() const { return mPlaybackMode; }
  bool Autoseek() const { return mAutoseek; }
  int LinesPerBeat() const { return mLinesPerBeat; }
  bool ShuffleIsActive() const { return mShuffleIsActive; }
  int ShuffleAmount(int index) const { return mShuffleAmounts[static_cast<std::size_t>(index)]; }
  // The shuffle inputs a tick counter running at the phrase's timing reads.
  const TAudioValue<bool>& ShuffleIsActiveValue() const { return mShuffleIsActive; }
  const int32_t* ShuffleAmountValues() const { return mShuffleAmounts.data(); }
  // TSequencerTrackTypes::TTrackState: 0 active, 1 off, 2 mute.
  int NoteColumnState(int column) const { return mNoteColumnStates[static_cast<std::size_t>(column)]; }
  const TPlayerInstrumentPhraseTriggerOptions& TriggerOptions() const { return *mpTriggerOptions; }
  TPlayerInstrumentPhraseScriptDevice& ScriptDevice() const { return *mpScriptDevice; }
  TPlayerPhraseOwner* Owner() const { return mpOwner; }
  TInstrumentPhrase* Document() const { return mpDocument.Get(); }

  // The position in the generator's phrase list, or -1 when it is not (or no longer) there.
  int IndexInGenerator() const;

private:
  static void OnDocumentLineChanged(void* receiver, TPatternLineContainer* container, int row,
                                    const TPatternLine& oldLine, const TPatternLine& newLine);
  void OnLinesPerBeatChanged(TObservable* sender, int code);
  void OnNoteColumnStateChanged(TObservable* sender, int code);
  // The index of the instrument that holds the phrase; -1 outside a playing song.
  int InstrumentIndex() const;
  void CopyShuffleAmounts();

  TPlayerPhraseSongContext* mpSong;
  TAudioValue<int> mPlaybackMode;
  TAudioValue<bool> mAutoseek;
  TAudioValue<int> mLinesPerBeat;
  TAudioValue<bool> mShuffleIsActive;
  TAudioValue<int> mNumberOfLines;
  TAudioValue<int> mVisibleNoteColumns;
  TAudioValue<int> mVisibleEffectColumns;
  TAudioValue<bool> mInstrumentColumnIsVisible;
  TAudioValue<bool> mVolumeColumnIsVisible;
  TAudioValue<bool> mPanningColumnIsVisible;
  TAudioValue<bool> mDelayColumnIsVisible;
  TAudioValue<bool> mSampleEffectsColumnIsVisible;
  std::array<int32_t, kShuffleAmounts> mShuffleAmounts{};
  std::array<int, kNoteColumns> mNoteColumnStates{};
  TPtr<TPlayerInstrumentPhraseTriggerOptions> mpTriggerOptions;
  TPtr<TPlayerInstrumentPhraseScriptDevice> mpScriptDevice;
  TPlayerPhraseOwner* mpOwner;
  TPtr<TInstrumentPhrase> mpDocument;
};
