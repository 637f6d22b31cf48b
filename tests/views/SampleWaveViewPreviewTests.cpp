// The wave view's preview through a fake engine: what range, panning and place a preview
// plays, when its scheduled kill comes, a newer preview cancelling the older one's kill, and
// the commands running on an audio thread of their own while the view goes away.

#include "views/sample_editor/SampleWaveViewPreview.h"

#include "base/core/GlobalStorage.h"
#include "base/threads/ThreadManager.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/prefs/PlayerPrefs.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleWaveView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A playing song of three sequencer tracks, the master and a send, whose instrument 0 has one
// sample of the given timing; notes, stops and scheduled commands are recorded.
class TPreviewTestEngine : public TFakePlayerEngine {
public:
  struct TPreview {
    int mTrack;
    int mColumn;
    float mPanning;
    int mStartFrame;
    bool mRange;
  };
  bool PlayingSampleInfo(int instrument, int sample, TPlayingSampleInfo& info) const override {
    if (instrument != 0 || sample != 0) {
      return false;
    }
    info = mSample;
    return true;
  }
  double PlayingSamplesPerLine() const override { return 5512.5; }
  int PatternEditCursorColumn(int track) const override { return track + 4; }
  int PlayingSequencerTrackCount() const override { return 3; }
  int PlayingTrackCount() const override { return 5; }
  int PlayingSelectedTrackIndex() const override { return mSelectedTrack; }
  bool IsNotePlaying(int, int) const override { return mSounding; }
  void TriggerSamplePreview(int instrument, int sample, int track, int column, int note, float volume, float panning,
                            int startFrame, bool noLoop, bool raw) override {
    EXPECT_EQ(note, 48);
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(noLoop, raw);
    mPreviews.push_back({track, column, panning, startFrame, noLoop});
    mSounding = true;
  }
  void CutNotes(int track, int column) override { mCuts.emplace_back(track, column); }
  void KillNotes(int track, int column) override { mKills.emplace_back(track, column); }
  void SubmitCommandAtOffset(TCommand* command, int64_t offset) override {
    mScheduled.push_back({TPtr<TCommand>(command), offset});
  }

  TPlayingSampleInfo mSample{44100, false, false, 0, 0, 0, 44100.0};
  int mSelectedTrack = 1;
  bool mSounding = false;
  std::vector<TPreview> mPreviews;
  std::vector<std::pair<int, int>> mCuts;
  std::vector<std::pair<int, int>> mKills;
  std::vector<std::pair<TPtr<TCommand>, int64_t>> mScheduled;
};

class SampleWaveViewPreviewTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    mEngine = std::make_unique<TPreviewTestEngine>();
    TPlayerPrefs::CreateInstance()->OnCreated();
    TSampleEditorPrefs::CreateInstance()->OnCreated();
    mSong = NewSong();
    AppendInstrument(*mSong, u"one");
    mSong->SelectSample(0);
    ASSERT_TRUE(Sample().CreateSampleBuffer(44100, 2, 16, 44100));
    Sample().SetDisplayRange(0, 44100);
    mView = new TSampleWaveView(mSong.Get());
    mView->SetSize(1012, 200);
  }
  void TearDown() override {
    mView.Reset();
    mSong.Reset();
    TSampleEditorPrefs::DestroyInstance();
    TPlayerPrefs::DestroyInstance();
    mEngine.reset();
    SongTest::TearDown();
  }

  TSample& Sample() const { return *mSong->GetSelectedSample(); }
  // Posts, as the page's commands do, and runs the Audio role.
  void PlayRange() {
    mView->PreviewSelection();
    PumpRole(kThreadRoleAudio);
  }
  void PlayWhole() {
    mView->PostPreviewTrigger(false);
    PumpRole(kThreadRoleAudio);
  }

  // Made after the fixture's instance storage, gone before it.
  std::unique_ptr<TPreviewTestEngine> mEngine;
  TPtr<TKorvaneSong> mSong;
  TPtr<TSampleWaveView> mView;
};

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

  mEngine->mSample.mLooped = true;
  PlayWhole();
  EXPECT_NEAR(double(mEngine->mScheduled.back().second), 88200, 1.0) << "two seconds at 44.1 kHz";
  mEngine->mSample.mFrames = 100000;
  PlayWhole();
  EXPECT_NEAR(double(mEngine->mScheduled.back().second), 100000, 1.0) << "a longer loop plays once";

  // Transposed up an octave it lasts half as long; on the selected sequencer track.
  mEngine->mSample = {44100, false, false, 0, 0, 12, 44100.0};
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

  mEngine->mScheduled[0].first->Execute();
  EXPECT_TRUE(mEngine->mKills.empty());
  EXPECT_TRUE(mView->IsPreviewPlaying()) << "the second preview plays on";
  mEngine->mScheduled[1].first->Execute();
  EXPECT_EQ(mEngine->mKills, (std::vector<std::pair<int, int>>{{3, 10}}));
  EXPECT_FALSE(mView->IsPreviewPlaying());
  EXPECT_FALSE(mView->PreviewState()->HasPendingStop());

  // An explicit stop supersedes the scheduled kill and cuts instead.
  PlayRange();
  mView->PostPreviewStop(TSampleWaveViewStopSampleCommand::kCut);
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(mEngine->mCuts.size(), 2u) << "the first preview's cut and this one";
  EXPECT_FALSE(mView->IsPreviewPlaying());
  EXPECT_TRUE(static_cast<TSampleWaveViewStopSampleCommand*>(mEngine->mScheduled.back().first.Get())->IsCancelled());
}

TEST_F(SampleWaveViewPreviewTest, CommandsRunOnAnAudioThreadWhileTheViewGoes) {
  constexpr int kRounds = 200;
  std::vector<TPtr<TCommand>> commands;
  const TSampleWaveViewTriggerSampleCommand::TSnapshot snapshot =
      TSampleWaveViewTriggerSampleCommand::TakeSnapshot(&Sample());
  for (int round = 0; round < kRounds; ++round) {
    commands.emplace_back(new TSampleWaveViewTriggerSampleCommand(mView->PreviewState(), 0, 0, true, snapshot));
    commands.emplace_back(new TSampleWaveViewStopSampleCommand(mView->PreviewState(), round % 2));
  }
  const int32_t instance = CurrentGlobalStorageIndex();
  std::thread audio([&] {
    const TGlobalStorageScope scope(instance);
    const TScopedThreadRole role(kThreadRoleAudio);
    for (const TPtr<TCommand>& command : commands) {
      command->Execute();
    }
    // The engine lets go of what it scheduled on the audio thread.
    for (auto& [scheduled, offset] : mEngine->mScheduled) {
      scheduled->Execute();
    }
    mEngine->mScheduled.clear();
  });
  // The GUI reads the state and drops the view meanwhile.
  for (int i = 0; i < 1000 && mView; ++i) {
    (void)mView->IsPreviewPlaying();
    if (i == 500) {
      mView.Reset();
    }
  }
  audio.join();
  EXPECT_EQ(mEngine->mPreviews.size(), size_t(kRounds));
  commands.clear();
}

}  // namespace
