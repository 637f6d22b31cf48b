#pragma once

// An installed-driver list made up by the test, with the answers of the calling interface;
// every call is counted, and a call can be made to fail inside (the platform's hardware
// exception).

#include "audio_io/audio/platform/AsioPlatform.h"

#include <stdexcept>
#include <string>
#include <vector>

struct TFakeAsioWorld {
  std::vector<TString> mDrivers;
  // Indices whose name cannot be read.
  std::vector<int> mUnreadable;
  int mCanSampleRateAnswer = kAsioErrorNotPresent;
  int mGetSampleRateAnswer = kAsioErrorNotPresent;
  double mCurrentRate = 0.0;
  bool mThrowInCanSampleRate = false;
  std::vector<std::string> mCalls;
};

class TFakeAsioPlatform : public TAsioPlatform {
public:
  explicit TFakeAsioPlatform(TFakeAsioWorld& world) : mWorld(world) {}

  int NumDrivers() override { return static_cast<int>(mWorld.mDrivers.size()); }
  int DriverName(int index, TString& name) override {
    for (const int unreadable : mWorld.mUnreadable) {
      if (unreadable == index) {
        return kAsioErrorNotPresent;
      }
    }
    name = mWorld.mDrivers[static_cast<std::size_t>(index)];
    return kAsioOk;
  }
  int CanSampleRate(double sampleRate) override {
    mWorld.mCalls.push_back("CanSampleRate " + std::to_string(static_cast<int>(sampleRate)));
    if (mWorld.mThrowInCanSampleRate) {
      throw std::runtime_error("hardware exception");
    }
    return mWorld.mCanSampleRateAnswer;
  }
  int GetSampleRate(double& sampleRate) override {
    mWorld.mCalls.push_back("GetSampleRate");
    sampleRate = mWorld.mCurrentRate;
    return mWorld.mGetSampleRateAnswer;
  }
  int Stop() override { return Called("Stop", kAsioErrorNotPresent); }
  int DisposeBuffers() override { return Called("DisposeBuffers", kAsioErrorNotPresent); }
  int Exit() override { return Called("Exit", kAsioOk); }
  int ControlPanel() override { return Called("ControlPanel", kAsioErrorNotPresent); }

private:
  int Called(const char* name, int answer) {
    mWorld.mCalls.emplace_back(name);
    return answer;
  }

  TFakeAsioWorld& mWorld;
};
