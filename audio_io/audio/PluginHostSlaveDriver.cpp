/*
 * Holds the audio settings a host dictates and controls whether the host's calls may enter.
 * Settings go through ChangeSetting, which notifies around the write, and wait there until Open
 * passes them to the player. Independently of that, a hold flag and a count of calls inside let
 * another thread shut host calls out and wait for the running ones to finish.
 */
#include "audio_io/audio/PluginHostSlaveDriver.h"

#include "document/Observable.h"
#include "base/text/NumberFormatting.h"
#include "dsp/audio/AudioPlayer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// "Input (L/R)" for one pair, else "In 01 (L/R)" for pair 0.
TString HostPairName(int pairCount, int pair, const char16_t* single, const char16_t* prefix) {
  if (pairCount == 1) {
    return TString(single);
  }
  TString name(prefix);
  name += IntToString(pair + 1, TString(u"%.2d"));
  name += u" (L/R)";
  return name;
}

}  // namespace

TPluginHostSlaveDriver::TPluginHostSlaveDriver() {
  mInputDeviceNames.push_back(TString(u"Host Input"));
  mOutputDeviceNames.push_back(TString(u"Host Output"));
}

TPluginHostSlaveDriver::~TPluginHostSlaveDriver() { CloseDevices(); }

TString TPluginHostSlaveDriver::InputChannelName(int pair) const {
  return HostPairName(mNumInputPairs, pair, u"Input (L/R)", u"In ");
}

TString TPluginHostSlaveDriver::OutputChannelName(int pair) const {
  return HostPairName(mNumOutputPairs, pair, u"Output (L/R)", u"Out ");
}

TString TPluginHostSlaveDriver::Name() const { return TString(u"PluginHost Slave"); }

int TPluginHostSlaveDriver::Open(int sampleRate) {
  ExchangeInitialised(true);
  mSampleRate = sampleRate;
  if (TAudioPlayer* player = CurrentPlayer()) {
    player->ApplySampleRate(sampleRate);
    // Block size and pair counts are passed on only when they differ from what the player has, so
    // reopening with the same settings doesn't set them again. The rate above is applied at every
    // Open.
    if (player->mBlockSize != mBlockSize) {
      player->mBlockSize = mBlockSize;
      player->SetBlockSize(mBlockSize);
    }
    if (player->mNumInputs != mNumInputPairs) {
      player->mNumInputs = mNumInputPairs;
      player->SetNumInputs(mNumInputPairs);
    }
    if (player->mNumOutputs != mNumOutputPairs) {
      player->mNumOutputs = mNumOutputPairs;
      player->SetNumOutputs(mNumOutputPairs);
    }
  }
  ExchangeRunning(true);
  return 0;
}

bool TPluginHostSlaveDriver::Close() {
  const bool wasRunning = ExchangeRunning(false);
  ExchangeInitialised(false);
  return wasRunning;
}

// Takes the member by reference, because the write itself has to fall between the two
// notifications.
void TPluginHostSlaveDriver::ChangeSetting(int& setting, int value) {
  if (setting == value) {
    return;
  }
  NotifyDeviceState(TObservable::kWillChange);
  setting = value;
  NotifyDeviceState(TObservable::kDidChange);
}

void TPluginHostSlaveDriver::SetSampleRate(int sampleRate) { ChangeSetting(mSampleRate, sampleRate); }

void TPluginHostSlaveDriver::SetBlockSize(int frames) { ChangeSetting(mBlockSize, frames); }

void TPluginHostSlaveDriver::SetNumInputChannelPairs(int count) { ChangeSetting(mNumInputPairs, count); }

void TPluginHostSlaveDriver::SetNumOutputChannelPairs(int count) { ChangeSetting(mNumOutputPairs, count); }

bool TPluginHostSlaveDriver::EnterHostCall() {
  // Counted before the flag is read. The other way round, a hold could be raised and find a count
  // of 0 between the two steps, and return while this call goes on into the engine.
  mHostCallsInside.fetch_add(1);
  if (mHostCallsHeld.load()) {
    // A refused call takes its own count back, so its caller must not call LeaveHostCall as well.
    mHostCallsInside.fetch_sub(1);
    return false;
  }
  return true;
}

void TPluginHostSlaveDriver::LeaveHostCall() { mHostCallsInside.fetch_sub(1); }

bool TPluginHostSlaveDriver::HoldHostCalls(float milliseconds) {
  mHostCallsHeld.store(true);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<float, std::milli>(std::max(milliseconds, 0.0f));
  // The count is looked at before the deadline, so a wait of 0 or less still succeeds when no call
  // is inside.
  while (mHostCallsInside.load() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

// The hold is a flag, not a count: one release ends it, however often it was raised.
void TPluginHostSlaveDriver::ReleaseHostCalls() { mHostCallsHeld.store(false); }
