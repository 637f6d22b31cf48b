/*
 * Holds a song's global settings as observable members, registered in the constructor with flags
 * that decide whether a member is saved and whether its changes can be undone. The static lookups
 * lead from the current song, a node or a document root to the data of that song. Edit mode ties
 * the data to the player: while it is on, following is reported only during playback, and
 * switching it off can move a stopped player to the pattern pool's line. Preferences and player
 * engine are looked up at each use and may be absent.
 */
#include "model/GlobalSongData.h"

#include "base/system/RuntimeRandom.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Decibels.h"
#include "document/NamingRules.h"
#include "model/hooks/PlayerEngineHook.h"
#include "model/pattern/PatternPool.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"

namespace {

constexpr int kShuffleAmountCount = 4;

// One of 80, 85, ..., 155, from the C-library generator as new songs always drew it.
float DrawDefaultTempo() {
  const int drawn =
      TGlobalSongData::kLowestDefaultTempo + RuntimeRandom() % TGlobalSongData::kDefaultTempoSpan;
  // The integer division drops the remainder: with steps of 5, a draw of 83 becomes 16 and then a
  // tempo of 80. The parentheses matter, since multiplying first would give the draw back
  // unrounded.
  return static_cast<float>(TGlobalSongData::kDefaultTempoStep *
                            (drawn / TGlobalSongData::kDefaultTempoStep));
}

TString GlobalSongDataElement(const char16_t* memberName) {
  return MemberNameToElementName(TString(memberName));
}

// The line the pattern editor's cursor is on, from the pattern pool of the song that holds
// the node; false when the node belongs to no song.
bool FindPatternPoolLine(const TGlobalSongData& data, int& line) {
  // The cast also fails on a null parent; `line` is then left as the caller set it.
  const auto* song = dynamic_cast<const TKorvaneSong*>(data.GetParentNode());
  if (!song) {
    return false;
  }
  line = song->PatternPool().CurrentLine().Value();
  return true;
}

}  // namespace

TGlobalSongData::TGlobalSongData()
    : mBeatsPerMin(DrawDefaultTempo()),
      mMetronomeVolume(DbToLinear(-3.0f)),
      mSongName(TString(u"Untitled")),
      mArtist(TString(u"Somebody")),
      mGlobalTrackHeadroom(DbToLinear(-6.0f)) {
  // No flag at all: such a member can be observed, but is neither written to the song file nor
  // recorded for undo.
  constexpr int kRunTime = 0;
  constexpr int kSaved = kXmlReadWrite;
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mPlaying, GlobalSongDataElement(u"mPlaying"), kRunTime);
  AddObservableMember(mPlayMode, GlobalSongDataElement(u"mPlayMode"), kRunTime);
  AddObservableMember(mBlockLoopEnabled, GlobalSongDataElement(u"mBlockLoopEnabled"), kRunTime);
  AddObservableMember(mBlockLoopFraction, GlobalSongDataElement(u"mBlockLoopFraction"), kRunTime);
  AddObservableMember(mBeatsPerMin, GlobalSongDataElement(u"mBeatsPerMin"), kSavedAndUndone);
  AddObservableMember(mLinesPerBeat, GlobalSongDataElement(u"mLinesPerBeat"), kSavedAndUndone);
  AddObservableMember(mTicksPerLine, GlobalSongDataElement(u"mTicksPerLine"), kSavedAndUndone);
  AddObservableMember(mSignatureNumerator, GlobalSongDataElement(u"mSignatureNumerator"), kSavedAndUndone);
  AddObservableMember(mSignatureDenominator, GlobalSongDataElement(u"mSignatureDenominator"),
                      kSavedAndUndone);
  AddObservableMember(mMetronomeBeatsPerBar, GlobalSongDataElement(u"mMetronomeBeatsPerBar"),
                      kSavedAndUndone);
  AddObservableMember(mMetronomeLinesPerBeat, GlobalSongDataElement(u"mMetronomeLinesPerBeat"),
                      kSavedAndUndone);
  AddObservableMember(mMetronomeVolume, GlobalSongDataElement(u"mMetronomeVolume"), kSavedAndUndone);
  AddObservableMember(mShuffleIsActive, GlobalSongDataElement(u"mShuffleIsActive"), kSavedAndUndone);
  AddObservableListMember(mShuffleAmounts, GlobalSongDataElement(u"mShuffleAmounts"), kSavedAndUndone);
  AddObservableMember(mOctave, GlobalSongDataElement(u"mOctave"), kSaved);
  AddObservableMember(mLoopCoeff, GlobalSongDataElement(u"mLoopCoeff"), kSaved);
  AddObservableMember(mSongName, GlobalSongDataElement(u"mSongName"), kSavedAndUndone);
  AddObservableMember(mArtist, GlobalSongDataElement(u"mArtist"), kSavedAndUndone);
  AddObservableListMember(mSongComments, GlobalSongDataElement(u"mSongComments"), kSavedAndUndone);
  AddObservableMember(mShowSongCommentsAfterLoading, GlobalSongDataElement(u"mShowSongCommentsAfterLoading"),
                      kSaved);
  AddObservableMember(mShowUsedAutomationsOnly, GlobalSongDataElement(u"mShowUsedAutomationsOnly"), kSaved);
  AddObservableMember(mFollowAutomations, GlobalSongDataElement(u"mFollowAutomations"), kSavedAndUndone);
  AddObservableMember(mSampleOffsetCompatibilityMode,
                      GlobalSongDataElement(u"mSampleOffsetCompatibilityMode"), kSavedAndUndone);
  AddObservableMember(mPitchEffectsCompatibilityMode,
                      GlobalSongDataElement(u"mPitchEffectsCompatibilityMode"), kSavedAndUndone);
  // The one member that is read from a song file but not written back.
  AddObservableMember(mAdjustVstTempoWithTPL, GlobalSongDataElement(u"mAdjustVstTempoWithTPL"), kXmlRead);
  AddObservableMember(mGlobalTrackHeadroom, GlobalSongDataElement(u"mGlobalTrackHeadroom"), kSavedAndUndone);
  AddObservableMember(mPlaybackEngineVersion, GlobalSongDataElement(u"mPlaybackEngineVersion"),
                      kSavedAndUndone);
  AddObservableMember(mRenderSelectionNameCounter, GlobalSongDataElement(u"mRenderSelectionNameCounter"),
                      kSavedAndUndone);
  AddObservableMember(mRecordSampleNameCounter, GlobalSongDataElement(u"mRecordSampleNameCounter"),
                      kSavedAndUndone);
  AddObservableMember(mNewSampleNameCounter, GlobalSongDataElement(u"mNewSampleNameCounter"),
                      kSavedAndUndone);
  InitTypeName();

  for (int i = 0; i < kShuffleAmountCount; ++i) {
    // A new song thus starts with four amounts of 0 in the list.
    mShuffleAmounts.Append(0);
  }
  // Edit mode is observed here but not registered above, so it is no part of the saved song. The
  // destructor takes this notifier off again.
  mEditMode.AddNotifier(this, &TGlobalSongData::OnEditModeChanged);
}

TGlobalSongData* TGlobalSongData::OfCurrentSong() {
  TKorvaneSong* song = TKorvaneSong::Instance();
  return song ? &song->GlobalSongData() : nullptr;
}

TGlobalSongData* TGlobalSongData::OfSongOf(const TDocumentNode& node) { return OfRoot(node.GetDocumentRoot()); }

TGlobalSongData* TGlobalSongData::OfRoot(TDocumentRoot* root) {
  // Null for a null root as well as for a document that is not a song, so callers have one case to
  // test.
  auto* song = dynamic_cast<TKorvaneSong*>(root);
  return song ? &song->GlobalSongData() : nullptr;
}

TGlobalSongData::~TGlobalSongData() { mEditMode.RemoveNotifier(this, &TGlobalSongData::OnEditModeChanged); }

void TGlobalSongData::OnBeforeSaving() {
  // The engine owns the running value; it is copied into the saved member just before writing.
  // Without an engine the member keeps what it had, for example from loading.
  if (const TPlayerEngineHook* engine = TPlayerEngineHook::Instance()) {
    mLoopCoeff = engine->BlockLoopCoefficient();
  }
}

bool TGlobalSongData::IsFollowingPlayer() const {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  if (!prefs || !prefs->mFollowPlayer.Value()) {
    return false;
  }
  // With the follow preference on, the edit mode decides: when it is off the answer is true even
  // for a stopped player, when it is on the player has to be playing.
  if (!mEditMode.Value()) {
    return true;
  }
  const TPlayerEngineHook* engine = TPlayerEngineHook::Instance();
  return engine && engine->IsPlaying();
}

void TGlobalSongData::OnEditModeChanged(TObservable* sender, int code) {
  // Goes on only after the change, and only when edit mode was switched off. Switching it on moves
  // nothing.
  if (code != TObservable::kDidChange || mEditMode.Value()) {
    return;
  }
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  TPlayerEngineHook* engine = TPlayerEngineHook::Instance();
  // A player that is playing or about to start is not pulled to the cursor, and without the follow
  // preference the two positions stay independent.
  if (!prefs || !prefs->mFollowPlayer.Value() || !engine || engine->IsPlaying() || engine->IsStartPending()) {
    return;
  }
  int poolLine = 0;
  if (!FindPatternPoolLine(*this, poolLine)) {
    return;
  }
  // The player already stands on the line, so relocating is skipped and just the automation state
  // is requested anew.
  if (engine->CurrentLine() == poolLine) {
    engine->RequestAutomationStateUpdate();
    return;
  }
  engine->RelocateToLine(poolLine, false);
  // Comes after the relocation, so that whatever it queued for the audio role is part of this
  // flush.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->FlushCommands(kThreadRoleAudio);
  }
}

bool PlayerFollowsSequenceSelection() {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  // False in two cases: without preferences, or when following is off and the detach preference is
  // on. With following on, the detach preference has no effect.
  return prefs && (prefs->mFollowPlayer.Value() || !prefs->mDetachSequencerWithPatternFollow.Value());
}
