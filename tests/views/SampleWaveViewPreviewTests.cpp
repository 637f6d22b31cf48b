// The wave view's preview through a fake engine: what range, panning and place a preview
// plays, when its scheduled kill comes, and a newer preview cancelling the older one's kill.

#include "tests/views/SampleWaveViewPreviewTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test posts a preview through the wave view, runs the Audio role and then reads what the
// fake engine wrote down: the trigger with its track, column, panning and start frame, and the
// commands scheduled for later with their offset in samples. Scheduled commands don't run on their
// own here; a test that wants a kill to happen executes it by hand. A range comes from the shown
// sample's selection and display, while a whole preview takes its length, loop and transposition
// from the engine's sample info.
TEST_F(SampleWaveViewPreviewTest, RangeAndPanningFollowTheSelectionTheCursorOrTheDisplay) {
  struct TRangeCase {
    const char* mName;
    int mSelectionStart;
    int mSelectionEnd;
    int mChannel;
    int mStart;
    int mFrames;
    float mPanning;
  };
  for (const TRangeCase& test : {
           TRangeCase{"selection, both channels", 1000, 3000, 2, 1000, 2000, 0.5f},
           TRangeCase{"cursor to the display end, left", 5000, 5000, 0, 5000, 15000, 0.0f},
           TRangeCase{"no selection: the display, right", -1, -1, 1, 4000, 16000, 1.0f},
       }) {
    SCOPED_TRACE(test.mName);
    // The two cases without a selected range run to the display end: 20000 - 5000 = 15000 and
    // 20000 - 4000 = 16000.
    Sample().SetDisplayRange(4000, 20000);
    Sample().SetSelectionRange(test.mSelectionStart, test.mSelectionEnd);
    Sample().SetSelectedChannel(test.mChannel);
    mEngine->mPreviews.clear();
    mEngine->mScheduled.clear();
    PlayRange();
    ASSERT_EQ(mEngine->mPreviews.size(), 1u);
    EXPECT_EQ(mEngine->mPreviews[0].mStartFrame, test.mStart);
    EXPECT_EQ(mEngine->mPreviews[0].mPanning, test.mPanning);
    EXPECT_TRUE(mEngine->mPreviews[0].mRange);
    ASSERT_EQ(mEngine->mScheduled.size(), 1u);
    // The sample plays at the engine's rate: its frames are engine samples, give or take the
    // fixed-point step.
    EXPECT_NEAR(double(mEngine->mScheduled[0].second), test.mFrames, 1.0);
    EXPECT_TRUE(mView->IsPreviewPlaying());
  }
}

TEST_F(SampleWaveViewPreviewTest, AWholePreviewPlaysOnTheMasterOrTheSelectedTrackAndALoopLastsTwoSeconds) {
  // A selection and the left channel are set so that the whole preview has something to ignore.
  Sample().SetSelectionRange(100, 200);
  Sample().SetSelectedChannel(0);
  mEngine->mSample.mFrames = 22050;
  PlayWhole();
  ASSERT_EQ(mEngine->mPreviews.size(), 1u);
  EXPECT_EQ(mEngine->mPreviews[0].mStartFrame, 0);
  EXPECT_EQ(mEngine->mPreviews[0].mPanning, 0.5f) << "a whole preview is centred";
  EXPECT_FALSE(mEngine->mPreviews[0].mRange);
  EXPECT_EQ(mEngine->mPreviews[0].mTrack, 3) << "the master";
  EXPECT_EQ(mEngine->mPreviews[0].mColumn, 10);
  EXPECT_NEAR(double(mEngine->mScheduled.back().second), 22050, 1.0);

  // Played once, this loop would end after 22050 samples, so it is stretched to 2 × 44100 = 88200;
  // at 100000 frames the sample is longer than that and its own length counts.
  mEngine->mSample.mLooped = true;
  PlayWhole();
  EXPECT_NEAR(double(mEngine->mScheduled.back().second), 88200, 1.0) << "two seconds at 44.1 kHz";
  mEngine->mSample.mFrames = 100000;
  PlayWhole();
  EXPECT_NEAR(double(mEngine->mScheduled.back().second), 100000, 1.0) << "a longer loop plays once";

  // Transposed up an octave it lasts half as long; on the selected sequencer track.
  mEngine->mSample = {44100, false, false, 0, 0, 12, 44100.0};
  // With the master turned off, the fake's selected track 1 is used, whose cursor column is 1 + 4
  // = 5.
  TPlayerPrefs::Instance()->mSampleEditorPrehearSampleFilesOnMaster = false;
  PlayWhole();
  EXPECT_EQ(mEngine->mPreviews.back().mTrack, 1);
  EXPECT_EQ(mEngine->mPreviews.back().mColumn, 5) << "the pattern cursor's column";
  EXPECT_NEAR(double(mEngine->mScheduled.back().second), 22050, 1.0);

  // A missing sample plays nothing.
  mEngine->mSample.mFrames = 0;
  const size_t previews = mEngine->mPreviews.size();
  PlayWhole();
  EXPECT_EQ(mEngine->mPreviews.size(), previews);
}

TEST_F(SampleWaveViewPreviewTest, ASecondPreviewCancelsTheFirstOnesKillAndCutsItsNote) {
  PlayRange();
  PlayRange();
  ASSERT_EQ(mEngine->mScheduled.size(), 2u);
  EXPECT_EQ(mEngine->mCuts, (std::vector<std::pair<int, int>>{{3, 10}})) << "the first note is cut at once";
  const auto* first = static_cast<TSampleWaveViewStopSampleCommand*>(mEngine->mScheduled[0].first.Get());
  const auto* second = static_cast<TSampleWaveViewStopSampleCommand*>(mEngine->mScheduled[1].first.Get());
  EXPECT_TRUE(first->IsCancelled());
  EXPECT_FALSE(second->IsCancelled());
  EXPECT_EQ(second->Mode(), TSampleWaveViewStopSampleCommand::kKill);

  // The cancelled kill can still come due, and running it must leave the second preview's note
  // alone, as both use track 3, column 10.
  mEngine->mScheduled[0].first->Execute();
  EXPECT_TRUE(mEngine->mKills.empty());
  EXPECT_TRUE(mView->IsPreviewPlaying()) << "the second preview plays on";
  mEngine->mScheduled[1].first->Execute();
  EXPECT_EQ(mEngine->mKills, (std::vector<std::pair<int, int>>{{3, 10}}));
  // The fake's kill doesn't reset its sounding flag, so this false comes from the view's own
  // state.
  EXPECT_FALSE(mView->IsPreviewPlaying());
  EXPECT_FALSE(mView->PreviewState()->HasPendingStop());

  // An explicit stop supersedes the scheduled kill and cuts instead.
  PlayRange();
  mView->PostPreviewStop(TSampleWaveViewStopSampleCommand::kCut);
  PumpRole(kThreadRoleAudio);
  // The third preview adds no cut, because the second had already been killed and left nothing to
  // cut.
  EXPECT_EQ(mEngine->mCuts.size(), 2u) << "the first preview's cut and this one";
  EXPECT_FALSE(mView->IsPreviewPlaying());
  EXPECT_TRUE(static_cast<TSampleWaveViewStopSampleCommand*>(mEngine->mScheduled.back().first.Get())->IsCancelled());
}

}  // namespace
