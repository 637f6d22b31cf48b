// The song-wide settings: defaults, the drawn tempo, what is saved, read and undone, the
// engine's loop coefficient on saving, and whether the editor follows the player.

#include "base/system/RuntimeRandom.h"
#include "document/ObservableEnum.h"
#include "model/GlobalSongData.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using TSongDataRoot = TModelTestRoot<TGlobalSongData>;

// Tests of saving, loading and undo put the data inside a TSongDataRoot and reach it through
// Node(); the others create a bare TGlobalSongData, as they need no document around it.
class GlobalSongDataTest : public ModelTest {
protected:
  static std::vector<int> ShuffleAmounts(const TGlobalSongData& data) {
    std::vector<int> amounts;
    for (int i = 0; i < data.mShuffleAmounts.Count(); ++i) {
      amounts.push_back(data.mShuffleAmounts.At(i)->Value());
    }
    return amounts;
  }
};

// The expected children of the saved node, in the order they must appear. The vector is compared
// as a whole, so adding, dropping or moving a saved member in the model needs the same change
// here. Run-time members such as Playing are left out because they must not be written.
const std::vector<std::string> kSavedSongDataElements = {"BeatsPerMin",
                                                         "LinesPerBeat",
                                                         "TicksPerLine",
                                                         "SignatureNumerator",
                                                         "SignatureDenominator",
                                                         "MetronomeBeatsPerBar",
                                                         "MetronomeLinesPerBeat",
                                                         "MetronomeVolume",
                                                         "ShuffleIsActive",
                                                         "ShuffleAmounts",
                                                         "Octave",
                                                         "LoopCoeff",
                                                         "SongName",
                                                         "Artist",
                                                         "SongComments",
                                                         "ShowSongCommentsAfterLoading",
                                                         "ShowUsedAutomationsOnly",
                                                         "FollowAutomations",
                                                         "SampleOffsetCompatibilityMode",
                                                         "PitchEffectsCompatibilityMode",
                                                         "GlobalTrackHeadroom",
                                                         "PlaybackEngineVersion",
                                                         "RenderSelectionNameCounter",
                                                         "RecordSampleNameCounter",
                                                         "NewSampleNameCounter"};

}  // namespace

TEST_F(GlobalSongDataTest, NewDataHoldsTheDefaults) {
  // The constructor draws the tempo from the run-time random source, so the seed has to be set
  // before the object exists. Seed 1 gives the 120 checked below; another seed could give another
  // tempo.
  SeedRuntimeRandom(1);
  const TPtr<TGlobalSongData> data(new TGlobalSongData());
  EXPECT_EQ(data->mBeatsPerMin.Value(), 120.0f);
  EXPECT_FALSE(data->mPlaying.Value());
  EXPECT_EQ(data->mPlayMode.EnumValue(), TAudioTypes::kPlayModeSong);
  EXPECT_FALSE(data->mBlockLoopEnabled.Value());
  EXPECT_EQ(data->mBlockLoopFraction.Value(), 4);
  EXPECT_EQ(data->mLinesPerBeat.Value(), 4);
  EXPECT_EQ(data->mTicksPerLine.Value(), 12);
  EXPECT_EQ(data->mSignatureNumerator.Value(), 4);
  EXPECT_EQ(data->mSignatureDenominator.Value(), 4);
  EXPECT_EQ(data->mMetronomeBeatsPerBar.Value(), 0);
  EXPECT_EQ(data->mMetronomeLinesPerBeat.Value(), 0);
  // exp(ln(10)/20 * dB) in double, then rounded to float: -3 dB and -6 dB.
  EXPECT_EQ(data->mMetronomeVolume.Value(), 0.707945764f);
  // For -6 dB the gain is 10^(-6/20) = 10^-0.3, about 0.5012; the -3 dB value above is 10^-0.15,
  // about 0.7079. The comparison is exact, so a change in rounding can break it.
  EXPECT_EQ(data->mGlobalTrackHeadroom.Value(), 0.501187205f);
  EXPECT_FALSE(data->mShuffleIsActive.Value());
  EXPECT_EQ(ShuffleAmounts(*data), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(data->mOctave.Value(), 3);
  EXPECT_EQ(&data->GetOctave(), &data->mOctave);
  EXPECT_EQ(data->mLoopCoeff.Value(), 4);
  EXPECT_EQ(Utf8(data->mSongName.Value()), "Untitled");
  EXPECT_EQ(Utf8(data->mArtist.Value()), "Somebody");
  EXPECT_EQ(data->mSongComments.Count(), 0);
  EXPECT_FALSE(data->mShowSongCommentsAfterLoading.Value());
  EXPECT_FALSE(data->mShowUsedAutomationsOnly.Value());
  EXPECT_TRUE(data->mFollowAutomations.Value());
  EXPECT_FALSE(data->mSampleOffsetCompatibilityMode.Value());
  EXPECT_FALSE(data->mPitchEffectsCompatibilityMode.Value());
  EXPECT_TRUE(data->mAdjustVstTempoWithTPL.Value());
  EXPECT_EQ(data->mPlaybackEngineVersion.Value(), 6);
  EXPECT_EQ(data->mRenderSelectionNameCounter.Value(), 0);
  EXPECT_EQ(data->mRecordSampleNameCounter.Value(), 0);
  EXPECT_EQ(data->mNewSampleNameCounter.Value(), 0);
  EXPECT_FALSE(data->GetEditMode().Value());
  EXPECT_EQ(Utf8(data->DocumentTypeName()), "GlobalSongData");
}

TEST_F(GlobalSongDataTest, PlayModeNamesAreSongAndPattern) {
  const TPtr<TGlobalSongData> data(new TGlobalSongData());
  std::vector<std::string> names;
  for (const TString& name : data->mPlayMode.GetValueNames()) {
    names.push_back(Utf8(name));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Song", "Pattern"}));
  // The word is lower case while the listed name is "Pattern", so parsing has to ignore case. Song
  // is the default, which means a word that was not recognised would leave the mode at Song and
  // fail the check.
  data->mPlayMode.FromString(TString(u"pattern"));
  EXPECT_EQ(data->mPlayMode.EnumValue(), TAudioTypes::kPlayModePattern);
}

// Every seed gives one of the sixteen tempi 80, 85, ..., 155, and all of them occur.
TEST_F(GlobalSongDataTest, TheDrawnTempoIsAMultipleOfFiveFrom80To155) {
  std::set<int> seen;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    SeedRuntimeRandom(seed);
    const TPtr<TGlobalSongData> data(new TGlobalSongData());
    const float tempo = data->mBeatsPerMin.Value();
    // Checks for a whole number before the cast drops any fraction. Without this, 80.5 would
    // become 80 and pass all the integer checks below.
    ASSERT_EQ(tempo, static_cast<float>(static_cast<int>(tempo))) << "seed " << seed;
    const int whole = static_cast<int>(tempo);
    ASSERT_EQ(whole % 5, 0) << "seed " << seed;
    ASSERT_GE(whole, 80) << "seed " << seed;
    ASSERT_LE(whole, 155) << "seed " << seed;
    seen.insert(whole);
  }
  // From 80 to 155 in steps of 5 there are (155 - 80) / 5 + 1 = 16 values. The loop has already
  // limited the entries to these, so a size of 16 means none is missing.
  EXPECT_EQ(seen.size(), 16u);
}

// Inside a document root, the saved members and only they reach the file, in registration
// order; the read-only compatibility flag is never written, with or without omissions.
TEST_F(GlobalSongDataTest, SavingWritesTheTwentyFiveSavedMembersInOrder) {
  const TPtr<TSongDataRoot> root(new TSongDataRoot());
  const std::string all = WrittenFile("all.xml", SavedText(*root, TDocumentNode::kSaveAllMembers));
  ExpectXmllintAccepts(all);
  // The path accepts whatever the root element is called and takes only direct children of Node,
  // so elements nested inside ShuffleAmounts do not enter the comparison.
  EXPECT_EQ(XmllintElementNames(all, "/*/Node/*"), kSavedSongDataElements);

  // The flag is moved off its default of true first, so its absence from the text below cannot be
  // due to a default value being left out.
  root->Node().mAdjustVstTempoWithTPL = false;
  const std::string omitting = SavedText(*root, 0);
  EXPECT_EQ(omitting.find("AdjustVstTempoWithTPL"), std::string::npos);
  EXPECT_EQ(omitting.find("Playing"), std::string::npos);
  EXPECT_NE(omitting.find("<BeatsPerMin>"), std::string::npos);
}

// The read-only flag is read when its element is there; the run-time members and the edit
// flag keep their values whatever the document holds.
TEST_F(GlobalSongDataTest, LoadingReadsTheSavedMembersAndTheCompatibilityFlagOnly) {
  // The source values differ from the defaults and, for the tempo, from what the constructor can
  // draw: 133 is not a multiple of five. What is found after loading must therefore have come from
  // the text.
  const TPtr<TSongDataRoot> source(new TSongDataRoot());
  source->Node().mBeatsPerMin = 133.0f;
  source->Node().mOctave = 7;
  source->Node().mSongName = TString(u"Night");
  std::string text = SavedText(*source, TDocumentNode::kSaveAllMembers);
  const std::string withoutFlag = text;
  const std::size_t node = text.find("<Node>");
  // Without this stop a missing tag would make the insertion position wrap around: npos + 6 is 5,
  // which would put the new elements near the start of the text.
  ASSERT_NE(node, std::string::npos);
  // Six is the length of the opening Node tag, so the new elements become its first children. Each
  // inserted value differs from the member's default, so a run-time member that was read after all
  // would show up in the checks below.
  text.insert(node + 6,
              "<AdjustVstTempoWithTPL>false</AdjustVstTempoWithTPL><Playing>true</Playing>"
              "<PlayMode>Pattern</PlayMode><BlockLoopEnabled>true</BlockLoopEnabled>"
              "<BlockLoopFraction>9</BlockLoopFraction><EditMode>true</EditMode>");

  const TPtr<TSongDataRoot> loaded(new TSongDataRoot());
  LoadText(*loaded, text);
  const TGlobalSongData& data = loaded->Node();
  EXPECT_FALSE(data.mAdjustVstTempoWithTPL.Value());
  EXPECT_EQ(data.mBeatsPerMin.Value(), 133.0f);
  EXPECT_EQ(data.mOctave.Value(), 7);
  EXPECT_EQ(Utf8(data.mSongName.Value()), "Night");
  EXPECT_FALSE(data.mPlaying.Value());
  EXPECT_EQ(data.mPlayMode.EnumValue(), TAudioTypes::kPlayModeSong);
  EXPECT_FALSE(data.mBlockLoopEnabled.Value());
  EXPECT_EQ(data.mBlockLoopFraction.Value(), 4);
  EXPECT_FALSE(loaded->Node().GetEditMode().Value());
  // The new object already holds four amounts and the document supplies four more; the list must
  // end up with four, not eight.
  EXPECT_EQ(ShuffleAmounts(data), (std::vector<int>{0, 0, 0, 0}));

  const TPtr<TSongDataRoot> older(new TSongDataRoot());
  LoadText(*older, withoutFlag);
  EXPECT_TRUE(older->Node().mAdjustVstTempoWithTPL.Value());
}

// Values out of any sensible range are stored as they come.
TEST_F(GlobalSongDataTest, LoadedValuesAreNotValidated) {
  const TPtr<TSongDataRoot> source(new TSongDataRoot());
  // None of these equals its default, so a loaded default cannot pass for the stored value. Even a
  // denominator of 0 survives loading, so code that divides by it cannot count on the loader to
  // exclude zero.
  source->Node().mOctave = 42;
  source->Node().mLinesPerBeat = -3;
  source->Node().mSignatureDenominator = 0;
  const TPtr<TSongDataRoot> loaded(new TSongDataRoot());
  LoadText(*loaded, SavedText(*source, 0));
  EXPECT_EQ(loaded->Node().mOctave.Value(), 42);
  EXPECT_EQ(loaded->Node().mLinesPerBeat.Value(), -3);
  EXPECT_EQ(loaded->Node().mSignatureDenominator.Value(), 0);
}

TEST_F(GlobalSongDataTest, OnlyUndoableMembersLeaveAnUndoStep) {
  struct TUndoCase {
    const char* mMember;
    std::function<void(TGlobalSongData&)> mChange;
    int mSteps;
  };
  // Every change sets something different from the initial value, since an unchanged value could
  // explain a count of 0. The tempo 171 cannot equal the drawn one, which is a multiple of five.
  // Two rows change a list, one through an element and one by appending, and each must count as
  // one step.
  const std::vector<TUndoCase> cases = {
      {"Octave", [](TGlobalSongData& data) { data.mOctave = 5; }, 0},
      {"LoopCoeff", [](TGlobalSongData& data) { data.mLoopCoeff = 8; }, 0},
      {"ShowSongCommentsAfterLoading",
       [](TGlobalSongData& data) { data.mShowSongCommentsAfterLoading = true; }, 0},
      {"ShowUsedAutomationsOnly", [](TGlobalSongData& data) { data.mShowUsedAutomationsOnly = true; }, 0},
      {"Playing", [](TGlobalSongData& data) { data.mPlaying = true; }, 0},
      {"edit mode", [](TGlobalSongData& data) { data.GetEditMode() = true; }, 0},
      {"BeatsPerMin", [](TGlobalSongData& data) { data.mBeatsPerMin = 171.0f; }, 1},
      {"ShuffleAmounts", [](TGlobalSongData& data) { data.mShuffleAmounts.At(2)->SetValue(40); }, 1},
      {"SongComments", [](TGlobalSongData& data) { data.mSongComments.Append(TString(u"line")); }, 1},
      {"NewSampleNameCounter", [](TGlobalSongData& data) { data.mNewSampleNameCounter = 3; }, 1},
  };
  for (const TUndoCase& undoCase : cases) {
    SCOPED_TRACE(undoCase.mMember);
    const TPtr<TSongDataRoot> root(new TSongDataRoot());
    {
      // The inner braces end the scope, and with it the maneuver, before the steps are counted. A
      // fresh root for each row keeps earlier steps out of the count.
      const TManeuverScope step(root.Get());
      undoCase.mChange(root->Node());
    }
    EXPECT_EQ(UndoStepCount(*root), undoCase.mSteps);
  }
}

TEST_F(GlobalSongDataTest, UndoingTheTempoRestoresIt) {
  const TPtr<TSongDataRoot> root(new TSongDataRoot());
  // No seed is set here, so the drawn tempo is not known in advance and has to be remembered
  // before the change.
  const float tempo = root->Node().mBeatsPerMin.Value();
  {
    const TManeuverScope step(root.Get());
    root->Node().mBeatsPerMin = 171.0f;
  }
  root->Undo();
  EXPECT_EQ(root->Node().mBeatsPerMin.Value(), tempo);
}

// With an engine behind the hook the saved coefficient is the engine's; without one, or
// while it is set up, the value stays.
TEST_F(GlobalSongDataTest, SavingStoresTheEnginesLoopCoefficient) {
  struct TLoopCase {
    const char* mName;
    bool mEngine;
    bool mSettingUp;
    int mExpected;
  };
  for (const TLoopCase& loopCase :
       {TLoopCase{"engine", true, false, 16}, TLoopCase{"no engine", false, false, 7},
        TLoopCase{"engine setting up", true, true, 7}}) {
    SCOPED_TRACE(loopCase.mName);
    // An empty optional stands for having no engine. It is declared before the root, so the fake
    // is destroyed after the document.
    std::optional<TFakePlayerEngine> engine;
    if (loopCase.mEngine) {
      engine.emplace();
      engine->mBlockLoopCoefficient = 16;
      engine->mSettingUp = loopCase.mSettingUp;
    }
    const TPtr<TSongDataRoot> root(new TSongDataRoot());
    // Seven differs from both the default 4 and the engine's 16, so the result shows which source
    // was used.
    root->Node().mLoopCoeff = 7;
    const std::string path = WrittenFile("loop.xml", SavedText(*root, 0));
    // Saving also changes the live object: with a ready engine, 7 becomes 16 in memory as well as
    // in the file.
    EXPECT_EQ(root->Node().mLoopCoeff.Value(), loopCase.mExpected);
    EXPECT_EQ(XmllintValue(path, "string(/*/Node/LoopCoeff)"), std::to_string(loopCase.mExpected));
  }
}

// The expected column follows one rule: the preference must be on, and then either edit mode is
// off or the engine is playing. With the preference and edit mode both on, a stopped engine gives
// false and a playing one true; with the preference off, even playback gives false.
TEST_F(GlobalSongDataTest, FollowingThePlayerNeedsThePreferenceAndNoEditingOrPlayback) {
  enum class EEngine { kNone, kStopped, kPlaying };
  struct TFollowCase {
    bool mFollowPlayer;
    bool mEditMode;
    EEngine mEngine;
    bool mFollowing;
  };
  const std::vector<TFollowCase> cases = {
      {true, false, EEngine::kNone, true},      {true, false, EEngine::kStopped, true},
      {true, false, EEngine::kPlaying, true},   {true, true, EEngine::kNone, false},
      {true, true, EEngine::kStopped, false},   {true, true, EEngine::kPlaying, true},
      {false, false, EEngine::kPlaying, false}, {false, true, EEngine::kPlaying, false},
      {false, false, EEngine::kNone, false},
  };
  for (const TFollowCase& followCase : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "follow " << followCase.mFollowPlayer << " edit " << followCase.mEditMode << " engine "
                 << static_cast<int>(followCase.mEngine));
    std::optional<TFakePlayerEngine> engine;
    if (followCase.mEngine != EEngine::kNone) {
      engine.emplace();
      engine->mPlaying = followCase.mEngine == EEngine::kPlaying;
    }
    Prefs().mFollowPlayer = followCase.mFollowPlayer;
    const TPtr<TGlobalSongData> data(new TGlobalSongData());
    data->GetEditMode() = followCase.mEditMode;
    EXPECT_EQ(data->IsFollowingPlayer(), followCase.mFollowing);
  }
}

// The rule in the table is: follow the player, or do not detach. Of the four combinations, only
// the preference off with detach on gives false.
TEST_F(GlobalSongDataTest, SequenceSelectionMovesThePlayerUnlessDetachedWithoutFollowing) {
  struct TSequenceFollowCase {
    bool mFollowPlayer;
    bool mDetach;
    bool mFollows;
  };
  for (const TSequenceFollowCase& followCase :
       {TSequenceFollowCase{true, true, true}, TSequenceFollowCase{true, false, true},
        TSequenceFollowCase{false, false, true}, TSequenceFollowCase{false, true, false}}) {
    Prefs().mFollowPlayer = followCase.mFollowPlayer;
    Prefs().mDetachSequencerWithPatternFollow = followCase.mDetach;
    EXPECT_EQ(PlayerFollowsSequenceSelection(), followCase.mFollows)
        << "follow " << followCase.mFollowPlayer << " detach " << followCase.mDetach;
  }
  // With no preferences instance at all, both questions must still be answered, and with false.
  TPlayerPrefs::DestroyInstance();
  EXPECT_FALSE(PlayerFollowsSequenceSelection());
  const TPtr<TGlobalSongData> data(new TGlobalSongData());
  EXPECT_FALSE(data->IsFollowingPlayer());
  // Puts an instance back for whatever runs next. The checks above are EXPECTs, which carry on
  // after a failure, so this line is still reached; a failing ASSERT would return before it.
  TPlayerPrefs::CreateInstance()->OnCreated();
}

// Switching edit mode on, or off while the engine plays or starts, or while the editor does not
// follow the player, sends nothing to the engine.
TEST_F(GlobalSongDataTest, EditModeChangesThatDoNotReachTheEngine) {
  struct TEditModeCase {
    const char* mName;
    bool mFollowPlayer;
    bool mPlaying;
    bool mStartPending;
    bool mSwitchOn;
  };
  // The first row switches edit mode on. Each of the others switches it off with a single
  // condition spoiled, so a condition the model forgets shows up in its own row.
  for (const TEditModeCase& editCase : {TEditModeCase{"switched on", true, false, false, true},
                                        TEditModeCase{"playing", true, true, false, false},
                                        TEditModeCase{"starting", true, false, true, false},
                                        TEditModeCase{"not following", false, false, false, false}}) {
    SCOPED_TRACE(editCase.mName);
    TFakePlayerEngine engine;
    engine.mPlaying = editCase.mPlaying;
    engine.mStartPending = editCase.mStartPending;
    engine.mCurrentLine = 12;
    Prefs().mFollowPlayer = editCase.mFollowPlayer;
    const TPtr<TGlobalSongData> data(new TGlobalSongData());
    if (editCase.mSwitchOn) {
      data->GetEditMode() = true;
    } else {
      // Edit mode starts off, so assigning false straight away would change nothing. The silent
      // set turns it on without notifying, which leaves the assignment below as the one observed
      // change.
      data->GetEditMode().SetValueSilently(true);
      data->GetEditMode() = false;
    }
    // Lets queued work run first; otherwise a call that was merely postponed would be missed by
    // the checks below.
    PumpUntilIdle();
    EXPECT_TRUE(engine.mRelocations.empty());
    EXPECT_TRUE(engine.mLinesReachedOnAudio.empty());
    EXPECT_EQ(engine.mAutomationUpdates, 0);
  }
}
