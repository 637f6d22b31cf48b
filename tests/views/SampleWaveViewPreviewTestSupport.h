#pragma once

// The preview tests' fixture: a fake engine whose playing song has three sequencer tracks, the
// master and a send, and whose instrument 0 has one sample of the timing the test sets (notes,
// stops and scheduled commands are recorded), and a wave view following a song of one stereo
// second at 44.1 kHz.

#include "base/threads/Command.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/prefs/PlayerPrefs.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleWaveView.h"
#include "views/sample_editor/SampleWaveViewPreview.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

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
    mView = new TSampleWaveView(mSong.Get(), RegisteredEditorDoors());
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
