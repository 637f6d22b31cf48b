#pragma once

// The mixer strip views' fixture: the device views' song (one track with its mixer, the
// master), the song views preferences and the instance's meter scale, views shown on the
// frame and taken down after the test, and the levels as the player writes them.

#include "base/values/Decibels.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/devices/MeterBlock.h"
#include "model/tracks/TrackMixerDevice.h"
#include "tests/views/DeviceViewTestSupport.h"
#include "views/common/MixerMeters.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <cmath>
#include <vector>

// The read-out value of a level of `db` dB over the read-outs' full scale.
inline float ReadoutValue(float db) { return 32767.0f * std::pow(10.0f, db / 20.0f); }

class MixerMetersTest : public DeviceViewTest {
protected:
  void SetUp() override {
    DeviceViewTest::SetUp();
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
  }
  void TearDown() override {
    for (TView* view : mShown) {
      mFrame->RemoveChild(view);
    }
    mShown.clear();
    TKorvaneSongViewsPrefs::DestroyInstance();
    TMixerMeterScaleChoice::DestroyInstance();
    DeviceViewTest::TearDown();
  }
  TTrackMixerDevice& Mixer() const { return *dynamic_cast<TTrackMixerDevice*>(Chain().GetDevice(0)); }
  TMasterTrackMixerDevice& MasterMixer() const {
    return *dynamic_cast<TMasterTrackMixerDevice*>(
        mSong->Tracks().At(mSong->GetSequencerTrackCount())->FilterDevices().GetDevice(0));
  }
  template <class TViewClass>
  TViewClass& Show(TViewClass* view, int x, int y, int width, int height) {
    view->SetPosition(x, y);
    view->SetSize(width, height);
    mFrame->InsertChild(view, mFrame->ChildCount());
    mShown.push_back(view);
    return *view;
  }
  static void Accumulate(TTrackMixerDevice& mixer, float peak, float rms) {
    // As the mixer's processor writes them, on the audio side.
    const TScopedThreadRole audio(kThreadRoleAudio);
    mixer.AccumulateLevels(peak, peak * 0.5f, rms, rms * 0.5f, 44100, 64);
  }
  void Update() { mFrame->RefreshLinkedValues(); }
  static void SetMeterMode(int mode) { TKorvaneSongViewsPrefs::Instance()->mMixerMeterMode.SetValue(mode); }

  // Every track's meter block, as the player fills it.
  TMeterBlock& Block(int track) const { return mSong->Tracks().At(track)->MeterBlock(); }
  static void Fill(TMeterBlock& block, float level, float rms, float peak) {
    block.mLevelLeft = level;
    block.mLevelRight = level;
    block.mRmsLeft = rms;
    block.mRmsRight = rms;
    block.mPeakLeft = peak;
    block.mPeakRight = peak;
  }

  std::vector<TView*> mShown;
};
