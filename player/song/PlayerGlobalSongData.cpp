/*
 * Mirrors the document's song-wide values into members that playback reads. Construction binds
 * each audio value to its counterpart in the document, then copies the shuffle amounts and
 * subscribes to later changes of them. EntryFollowsPlayback combines two of these copies with the
 * engine's state.
 */
#include "player/song/PlayerGlobalSongData.h"

#include "document/Observable.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/GlobalSongData.h"
#include "player/PlayerSongEngine.h"

#include <algorithm>

TPlayerGlobalSongData::TPlayerGlobalSongData(TPlayerSongEngine* engine, TGlobalSongData* data)
    : mPlaying(this, &data->mPlaying),
      mPlayMode(this, &data->mPlayMode),
      mBlockLoopEnabled(this, &data->mBlockLoopEnabled),
      mBlockLoopFraction(this, &data->mBlockLoopFraction),
      mEditMode(this, &data->GetEditMode()),
      mOctave(this, &data->GetOctave()),
      mBeatsPerMin(this, &data->mBeatsPerMin),
      mLinesPerBeat(this, &data->mLinesPerBeat),
      mTicksPerLine(this, &data->mTicksPerLine),
      mSignatureNumerator(this, &data->mSignatureNumerator),
      mSignatureDenominator(this, &data->mSignatureDenominator),
      mShuffleIsActive(this, &data->mShuffleIsActive),
      mGlobalTrackHeadroom(this, &data->mGlobalTrackHeadroom),
      mPlaybackEngineVersion(this, &data->mPlaybackEngineVersion),
      mFollowAutomations(this, &data->mFollowAutomations),
      mSampleOffsetCompatibilityMode(this, &data->mSampleOffsetCompatibilityMode),
      mPitchEffectsCompatibilityMode(this, &data->mPitchEffectsCompatibilityMode),
      mAdjustVstTempoWithTPL(this, &data->mAdjustVstTempoWithTPL),
      mFollowPlayer(this, TPlayerPrefs::Instance() ? &TPlayerPrefs::Instance()->mFollowPlayer : &mNoFollowPlayer),
      mpData(data),
      mpEngine(engine) {
  // The notifiers below report only later changes, so the amounts present at construction are
  // copied here.
  CopyShuffleAmounts();
  data->mShuffleAmounts.ElementChangedObservable()
      .AddDidChangeNotifier<&TPlayerGlobalSongData::CopyShuffleAmounts>(this);
  data->mShuffleAmounts.GetListChangedObservable()
      .AddDidChangeNotifier<&TPlayerGlobalSongData::CopyShuffleAmounts>(this);
}

void TPlayerGlobalSongData::CopyShuffleAmounts() {
  // The smaller count bounds both sides: a list of six fills indices 0 to 3, a list of two fills 0
  // and 1 and leaves 2 and 3 at their previous values, zero at the start.
  const int count = std::min(mpData->mShuffleAmounts.Count(), kShuffleAmountCount);
  for (int index = 0; index < count; ++index) {
    mShuffleAmounts[index] = mpData->mShuffleAmounts.At(index)->Value();
  }
}

bool TPlayerGlobalSongData::EntryFollowsPlayback() const {
  if (!mFollowPlayer) {
    return false;
  }
  if (!mEditMode) {
    return true;
  }
  // Reached only with both the preference and edit mode on.
  return mpEngine->IsPlaying();
}
