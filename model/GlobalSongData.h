#pragma once

// TGlobalSongData: the song-wide settings, a child node of the song. Transport state, tempo
// and speed, time signature, metronome, groove, the octave of note entry, the block-loop
// coefficient, the song's name, artist and comments, view settings that travel with the song,
// compatibility flags of older songs, the playback engine version and three naming counters.
//
// Every setting is an observable member; views, the player engine and song time observe them.
// The node validates nothing: whoever sets a value keeps it in its range (the key bindings keep
// mOctave within 0..8), and readers that rely on a range guard themselves. Loaded values are
// stored as they come.
//
// Registration flags (they decide what XML and undo see), in registration order:
//   run-time          mPlaying, mPlayMode, mBlockLoopEnabled, mBlockLoopFraction
//   saved and undone  mBeatsPerMin ... mShuffleAmounts, mSongName, mArtist, mSongComments,
//                     mFollowAutomations, the two compatibility modes, mGlobalTrackHeadroom,
//                     mPlaybackEngineVersion and the three counters
//   saved only        mOctave, mLoopCoeff, mShowSongCommentsAfterLoading,
//                     mShowUsedAutomationsOnly (editing them is no undo step)
//   read only         mAdjustVstTempoWithTPL: read from older songs, never written
//
// The edit-mode flag is no member: never saved, never undone. Switching it off while the
// editor follows a stopped player moves the player to the pattern pool's current line.
//
// The header sits below the song's folder, for the song's parts that read its settings; the
// node is built with the song, whose pattern pool and engine its edit mode reaches.
//
// Everything here runs on the GUI thread.

#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "model/AudioTypes.h"

#include <atomic>

class TGlobalSongData : public TDocumentNode {
public:
  // The first default octave, and the tempo range new songs draw their tempo from.
  static constexpr int kDefaultOctave = 3;
  static constexpr int kLowestDefaultTempo = 80;
  static constexpr int kDefaultTempoSpan = 80;
  static constexpr int kDefaultTempoStep = 5;

  // Draws the default tempo from the calling thread's C-library generator.
  TGlobalSongData();
  ~TGlobalSongData() override;

  // The data of the song this instance plays (none while it has no song), and of the song a
  // node belongs to (none for a node outside a song). The parts of a song below it in the model
  // reach its settings through these; they are built with the song (song/GlobalSongData.cpp).
  static TGlobalSongData* OfCurrentSong();
  static TGlobalSongData* OfSongOf(const TDocumentNode& node);
  static TGlobalSongData* OfRoot(TDocumentRoot* root);

  // The engine's block-loop coefficient becomes mLoopCoeff, so that the saved value is the
  // one in effect.
  void OnBeforeSaving() override;

  TObservableBaseType<bool>& GetEditMode() { return mEditMode; }
  TObservableBaseType<int>& GetOctave() { return mOctave; }

  // The player preference mFollowPlayer is on, and the edit mode is off or the engine plays.
  bool IsFollowingPlayer() const;

  // Whether mBeatsPerMin is the tempo the song really plays at, so that instruments saved from
  // the song record it. A new song's drawn tempo is, in the application. A plug-in's song
  // plays at its host's tempo and knows it only once the host has told it: the plug-in clears
  // the flag when it makes the song, the engine sets it with the host's first tempo. Any
  // thread (the engine sets it on the audio thread).
  bool IsTempoKnown() const { return mTempoKnown.load(std::memory_order_acquire); }
  void SetTempoKnown(bool known) { mTempoKnown.store(known, std::memory_order_release); }

  TObservableBaseType<bool> mPlaying{false};
  TObservableEnum<TAudioTypes::TPlayMode> mPlayMode{TAudioTypes::kPlayModeSong};
  TObservableBaseType<bool> mBlockLoopEnabled{false};
  TObservableBaseType<int> mBlockLoopFraction{4};
  TObservableBaseType<float> mBeatsPerMin;
  TObservableBaseType<int> mLinesPerBeat{4};
  TObservableBaseType<int> mTicksPerLine{12};
  TObservableBaseType<int> mSignatureNumerator{4};
  TObservableBaseType<int> mSignatureDenominator{4};
  TObservableBaseType<int> mMetronomeBeatsPerBar{0};
  TObservableBaseType<int> mMetronomeLinesPerBeat{0};
  // A linear gain, -3 dB.
  TObservableBaseType<float> mMetronomeVolume;
  TObservableBaseType<bool> mShuffleIsActive{false};
  // Four groove amounts.
  TObservableList<TObservableBaseType<int>> mShuffleAmounts;
  TObservableBaseType<int> mOctave{kDefaultOctave};
  // The looped block spans the pattern's lines divided by this.
  TObservableBaseType<int> mLoopCoeff{4};
  TObservableBaseType<TString> mSongName;
  TObservableBaseType<TString> mArtist;
  // One entry per line.
  TObservableList<TObservableBaseType<TString>> mSongComments;
  TObservableBaseType<bool> mShowSongCommentsAfterLoading{false};
  TObservableBaseType<bool> mShowUsedAutomationsOnly{false};
  TObservableBaseType<bool> mFollowAutomations{true};
  TObservableBaseType<bool> mSampleOffsetCompatibilityMode{false};
  TObservableBaseType<bool> mPitchEffectsCompatibilityMode{false};
  // Older songs derive lines per beat from ticks per line.
  TObservableBaseType<bool> mAdjustVstTempoWithTPL{true};
  // A linear gain, -6 dB.
  TObservableBaseType<float> mGlobalTrackHeadroom;
  // Below 3 timing is tick based.
  TObservableBaseType<int> mPlaybackEngineVersion{6};
  TObservableBaseType<int> mRenderSelectionNameCounter{0};
  TObservableBaseType<int> mRecordSampleNameCounter{0};
  TObservableBaseType<int> mNewSampleNameCounter{0};

private:
  void OnEditModeChanged(TObservable* sender, int code);

  TObservableBaseType<bool> mEditMode{false};
  std::atomic<bool> mTempoKnown{true};
};

// Whether the pattern sequence moves the player to a newly selected sequence position: the
// player preference mFollowPlayer is on or mDetachSequencerWithPatternFollow is off. False
// without player preferences.
bool PlayerFollowsSequenceSelection();
