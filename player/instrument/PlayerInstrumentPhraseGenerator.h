#pragma once

// TPlayerInstrumentPhraseGenerator: the audio side of an instrument's phrases: the phrase
// mirrors in document order, the key map, the playback mode and the selected phrase; it answers
// which phrase a note starts.
//
// Built and destroyed on the GUI role (by the audio-side instrument), like its phrase mirrors;
// phrase list edits reach the Audio role as commands, value changes as notifications there
// (it observes as an audio object), where the phrase triggers read it.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"
#include "player/phrases/PlayerPhraseOwner.h"

#include <atomic>
#include <functional>
#include <vector>

class TInstrumentPhraseGenerator;
class TObservable;
class TPlayerInstrumentParts;
class TPlayerInstrumentPhrase;
class TPlayerInstrumentPhraseMap;
class TPlayerInstrumentSongContext;

class TPlayerInstrumentPhraseGenerator : public TAudioObject, public TPlayerPhraseOwner {
public:
  // Song and instrument may be null (a generator mirrored outside a playing song).
  TPlayerInstrumentPhraseGenerator(TPlayerInstrumentSongContext* song, TPlayerInstrumentParts* instrument,
                                   TInstrumentPhraseGenerator* generator);
  ~TPlayerInstrumentPhraseGenerator() override;

  // The phrase a note starts, or null. The phrase value is -1 (none given: by the playback
  // mode), 0 (none), 1..126 (a phrase number, clamped to the last phrase) or 127 and above (the
  // key map). Allocates nothing.
  TPlayerInstrumentPhrase* PhraseFor(int note, int phraseValue) const;
  bool PlaysPhraseForNote(int note, int phraseValue) const { return PhraseFor(note, phraseValue) != nullptr; }
  // The phrase at the selected index, or null.
  TPlayerInstrumentPhrase* SelectedPhrase() const;

  // TInstrumentTypes::TPhrasePlaybackMode: 0 off, 1 selective, 2 keymap.
  int PlaybackMode() const { return mPlaybackMode; }
  bool PlaybackSync() const { return mPlaybackSync; }
  int SelectedPhraseIndex() const { return mSelectedPhraseIndex; }
  int PhraseCount() const { return static_cast<int>(mPhrases.size()); }
  TPlayerInstrumentPhrase* Phrase(int index) const { return mPhrases[static_cast<std::size_t>(index)].Get(); }
  const TPlayerInstrumentPhraseMap& PhraseMap() const { return *mpPhraseMap; }
  TInstrumentPhraseGenerator* Document() const { return mpDocument.Get(); }
  TPlayerInstrumentParts* Instrument() const { return mpInstrument; }
  // The phrases that a phrase script plays.
  int ScriptPhraseCount() const;

  // A phrase program from any thread: 0 switches phrases off, 127 to the key map (the
  // selection stays), any other value selects phrase min(value, count) - 1. On the Audio role
  // the audio side takes it at once and the document follows through a GUI role command;
  // elsewhere it is handed to the Audio role first. Allocates only the command.
  void SetActivePhraseProgram(int program);
  // Takes this generator out of the document's program entry (installed at construction):
  // the owning instrument calls it before it lets the generator go, while it still holds a
  // reference, so that a call in progress on another thread finishes first. The destructor
  // does it too, for generators made without an instrument.
  void ReleaseDocumentProgramEntry();

  // GUI role: the command that brings the document to the audio side's latest program takes
  // the pending mark and answers the mode and selection to write.
  void TakeDocumentProgramUpdate(int& mode, int& selectedIndex);

  // Has the engine's phrase playback sync follow the selection: unconditionally, or only
  // while phrases play (mode not off) and playback sync is on. Nothing outside a playing song.
  void ApplyPhrasePlaybackSync(bool unconditionally);

  // ---- the phrases' and the phrase map's view (TPlayerPhraseOwner)
  TPlayerInstrumentPhrase* OwnedPhrase(int index) const override {
    return index >= 0 && index < PhraseCount() ? Phrase(index) : nullptr;
  }
  int IndexOfPhrase(const TPlayerInstrumentPhrase& phrase) const override;
  int OwnerInstrumentIndex() const override;
  void ResyncPhrasePlayback() override { ApplyPhrasePlaybackSync(false); }

private:
  static constexpr int kReservedPhrases = 128;

  void InsertPhrase(int position);
  // The document's program entry.
  static void ReceiveProgram(void* receiver, int program);
  // The song whose note column players play this instrument's phrases; null outside a playing
  // song.
  TPlayerInstrumentSongContext* PhrasePlayersSong() const { return mpInstrument ? mpSong : nullptr; }
  // Runs the edit of the phrase list on the Audio role (at once without a communicator).
  void PostListEdit(std::function<void()> edit);
  void OnPhraseAdded(TObservable* sender, int code);
  void OnPhraseRemoved(TObservable* sender, int code);
  void OnPhrasesSwapped(TObservable* sender, int code);
  void CopySelectedPhraseIndex();
  void FollowSelectedPhrase();
  void CopyPlaybackMode();
  void FollowPlaybackSync();

  int mSelectedPhraseIndex = -1;
  int mPlaybackMode = 1;
  TAudioValue<bool> mPlaybackSync;
  std::vector<TPtr<TPlayerInstrumentPhrase>> mPhrases;
  TPtr<TPlayerInstrumentPhraseMap> mpPhraseMap;
  TPlayerInstrumentSongContext* mpSong;
  TPlayerInstrumentParts* mpInstrument;
  TPtr<TInstrumentPhraseGenerator> mpDocument;
  // The document follows the audio side's programs through at most one queued GUI command:
  // a burst of programs while the GUI thread is busy ends in the document as its last one.
  std::atomic<bool> mDocumentUpdatePending{false};
  std::atomic<int> mDocumentMode{0};
  std::atomic<int> mDocumentSelectedIndex{-1};
};
