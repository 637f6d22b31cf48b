#pragma once

// TPlayerGlobalSongData: the audio side's copies of the song-wide values of the document's
// TGlobalSongData, which playback reads instead of the document. The document's notifications
// keep them current on the audio thread; the four shuffle amounts are plain values refreshed
// from the amounts list. The tick time counter reads the shuffle flag and the amounts through
// pointers. The playing song builds one.
//
// Audio thread, except construction and destruction (GUI thread).

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "document/ObservableValue.h"
#include "dsp/audio/AudioValue.h"

#include <cstdint>

class TGlobalSongData;
class TObservable;
class TPlayerSongEngine;

class TPlayerGlobalSongData : public TAudioObject {
public:
  static constexpr int kShuffleAmountCount = 4;

  TPlayerGlobalSongData(TPlayerSongEngine* engine, TGlobalSongData* data);

  // The changed code copies the list's first four values (fewer when the list is shorter).

  // Whether note entry follows playback: not without the player preference mFollowPlayer;
  // always outside edit mode; in edit mode while the engine plays.
  bool EntryFollowsPlayback() const;

  const int32_t* ShuffleAmounts() const { return mShuffleAmounts; }

  TAudioValue<bool> mPlaying;
  TAudioValue<int> mPlayMode;
  TAudioValue<bool> mBlockLoopEnabled;
  TAudioValue<int> mBlockLoopFraction;
  TAudioValue<bool> mEditMode;
  TAudioValue<int> mOctave;
  TAudioValue<float> mBeatsPerMin;
  TAudioValue<int> mLinesPerBeat;
  TAudioValue<int> mTicksPerLine;
  TAudioValue<int> mSignatureNumerator;
  TAudioValue<int> mSignatureDenominator;
  TAudioValue<bool> mShuffleIsActive;
  TAudioValue<float> mGlobalTrackHeadroom;
  TAudioValue<int> mPlaybackEngineVersion;
  TAudioValue<bool> mFollowAutomations;
  TAudioValue<bool> mSampleOffsetCompatibilityMode;
  TAudioValue<bool> mPitchEffectsCompatibilityMode;
  TAudioValue<bool> mAdjustVstTempoWithTPL;

private:
  void CopyShuffleAmounts();

  int32_t mShuffleAmounts[kShuffleAmountCount] = {};
  // The player preference, copied so that the audio thread never reads the preference
  // document while the GUI changes it; false without player preferences.
  TObservableBaseType<bool> mNoFollowPlayer{false};
  TAudioValue<bool> mFollowPlayer;
  TPtr<TGlobalSongData> mpData;
  TPlayerSongEngine* mpEngine;
};
