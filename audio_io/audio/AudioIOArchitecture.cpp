/*
 * Runs the steps around a driver's own Open, Close, EnumerateDevices and SetBufferLength, so that
 * the manager's bangs fire in before/after pairs and the player learns the stream settings. The
 * manager is looked up at each use, and without one the notifications and player updates simply
 * drop out. Switching devices goes through CloseDevices and OpenDevices, while a rescan calls
 * Close and Open directly inside its own pair of notifications. The selection is kept as indices
 * into the name lists, so a rescan has to translate it through the names.
 */
#include "audio_io/audio/AudioIOArchitecture.h"

#include "audio_io/audio/AudioDriverHost.h"
#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"
#include "base/system/Clock.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "dsp/audio/AudioPlayer.h"

#include <thread>

namespace {

const char16_t kNotInitializedText[] = u"Not Initialized";
const char16_t kNoSuchPairText[] = u"N/A";

// The member pointer picks which of the manager's bangs gets the code, so one null check serves
// them all.
void NotifyAudioIO(TObservableBang& (TAudioDriverHost::*notifier)(), int code) {
  if (TAudioDriverHost* manager = CurrentAudioDriverHost()) {
    (manager->*notifier)().Notify(code);
  }
}

// The first position of a name in a list, or -1.
int IndexOfDeviceName(const TStringDeque& names, const TString& name) {
  // With duplicate names the first one wins, so a rescan can move the selection from a later
  // device to an earlier one of the same name.
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (names[index] == name) {
      return static_cast<int>(index);
    }
  }
  return -1;
}

TString DeviceNameAt(const TStringDeque& names, int index) {
  // The negative test has to come first: -1, the "none" selection, would turn into a huge value in
  // the cast.
  if (index < 0 || static_cast<std::size_t>(index) >= names.size()) {
    return TString();
  }
  return names[static_cast<std::size_t>(index)];
}

// "Speakers" for a one-pair device, else "Speakers 3 + 4" for pair 1.
TString PairNameOfDevice(const TString& deviceName, int pairCount, int pair) {
  // Only a count of exactly 1 drops the channel numbers; pair 0 of a two-pair device ends in "1 +
  // 2".
  if (pairCount == 1) {
    return deviceName;
  }
  TString name = deviceName;
  name += u" ";
  name += IntToString(2 * pair + 1);
  name += u" + ";
  name += IntToString(2 * pair + 2);
  return name;
}

}  // namespace

TAudioIOArchitecture::TAudioIOArchitecture() = default;

TAudioIOArchitecture::~TAudioIOArchitecture() = default;

TString TAudioIOArchitecture::InputChannelName(int pair) const {
  return PairNameOfDevice(SelectedInputDeviceName(), NumInputChannelPairs(), pair);
}

TString TAudioIOArchitecture::OutputChannelName(int pair) const {
  return PairNameOfDevice(SelectedOutputDeviceName(), NumOutputChannelPairs(), pair);
}

int TAudioIOArchitecture::SwitchDevices(int inputIndex, int outputIndex) {
  const bool wasRunning = IsRunning();
  TAudioChannelSetup inputSetup;
  TAudioChannelSetup outputSetup;
  // Read before CloseDevices, while the driver still runs with the old devices; the set-ups are
  // put back only after a switch that returned 0.
  if (wasRunning) {
    inputSetup = InputChannelSetup();
    outputSetup = OutputChannelSetup();
  }
  // Closes before the indices change, so that Close still sees the selection it was opened with.
  CloseDevices();
  mInputDeviceIndex = inputIndex;
  mOutputDeviceIndex = outputIndex;
  int result = 0;
  if (inputIndex != -1 || outputIndex != -1) {
    result = OpenDevices(mSampleRate);
  }
  if (result == 0 && wasRunning) {
    SetInputChannelSetup(inputSetup);
    SetOutputChannelSetup(outputSetup);
  }
  return result;
}

TString TAudioIOArchitecture::InputDeviceName(int index) const { return DeviceNameAt(mInputDeviceNames, index); }

TString TAudioIOArchitecture::OutputDeviceName(int index) const { return DeviceNameAt(mOutputDeviceNames, index); }

int TAudioIOArchitecture::OpenDevices(int sampleRate) {
  NotifyDeviceState(TObservable::kWillChange);
  if (IsInitialised()) {
    Close();
  }
  int result = 0;
  // Without outputs the result is 0 although nothing was opened, so a caller that needs an open
  // driver must also ask IsInitialised. The stored rate serves a later open.
  if (mOutputDeviceNames.empty()) {
    mSampleRate = sampleRate;
  } else {
    result = Open(sampleRate);
  }
  // Sent after a failed Open too, so that each "will change" gets its "did change".
  NotifyDeviceState(TObservable::kDidChange);
  return result;
}

void TAudioIOArchitecture::CloseDevices() {
  if (!IsInitialised()) {
    return;
  }
  NotifyDeviceState(TObservable::kWillChange);
  Close();
  // Waits after Close, which stops the delivery of blocks, and before the last notification, so
  // listeners normally hear of the change once the final block is done.
  WaitUntilTheAudioRoleIsFree();
  NotifyDeviceState(TObservable::kDidChange);
}

void TAudioIOArchitecture::WaitUntilTheAudioRoleIsFree() const {
  TThreadManager* manager = TThreadManager::Instance();
  // A caller that plays the Audio role itself would only wait for itself.
  if (!manager || manager->CurrentRole() == kThreadRoleAudio) {
    return;
  }
  const TStopwatch stopwatch;
  // On a timeout the loop just ends, and the caller is not told that the role is still served.
  while (manager->IsRoleServed(kThreadRoleAudio) && stopwatch.ElapsedMilliseconds() <= mAudioRoleWaitMilliseconds) {
    std::this_thread::yield();
  }
}

bool TAudioIOArchitecture::IsCurrentArchitecture() const {
  TAudioDriverHost* manager = CurrentAudioDriverHost();
  return manager && manager->CurrentArchitecture() == this;
}

void TAudioIOArchitecture::RescanDevices() {
  const TString rescanning(u"Rescanning Audio devices...");
  WriteLogEntry(TString(u"Audio"), rescanning);
  ShowStatusMessage(ExpandProductPlaceholders(rescanning), 0);

  const auto enumerate = [this] {
    NotifyAudioIO(&TAudioDriverHost::DeviceListNotifier, TObservable::kWillChange);
    EnumerateDevices();
    NotifyAudioIO(&TAudioDriverHost::DeviceListNotifier, TObservable::kDidChange);
  };
  if (IsCurrentArchitecture()) {
    // The names are saved first because enumerating refills the lists and the old indices may then
    // mean other devices. If output 1 of "A", "B" is selected and "A" disappears, "B" is found
    // again at index 0.
    const TString inputName = SelectedInputDeviceName();
    const TString outputName = SelectedOutputDeviceName();
    NotifyDeviceState(TObservable::kWillChange);
    const bool wasRunning = IsRunning();
    if (wasRunning) {
      Close();
    }
    enumerate();
    // No input stays no input, without a lookup; outputs differ, as any miss there selects device
    // 0 if the list has one.
    mInputDeviceIndex = mInputDeviceIndex == -1 ? -1 : IndexOfDeviceName(mInputDeviceNames, inputName);
    mOutputDeviceIndex = IndexOfDeviceName(mOutputDeviceNames, outputName);
    if (mOutputDeviceIndex == -1) {
      mOutputDeviceIndex = mOutputDeviceNames.empty() ? -1 : 0;
    }
    if (wasRunning && !mOutputDeviceNames.empty()) {
      Open(mSampleRate);
    }
    NotifyDeviceState(TObservable::kDidChange);
  } else {
    enumerate();
  }

  ShowStatusMessage(FormatWithStrings2(TString(u"Found %s audio input and %s audio output devices..."),
                                       UInt64ToString(mInputDeviceNames.size()),
                                       UInt64ToString(mOutputDeviceNames.size())),
                    0);
}

void TAudioIOArchitecture::ChangeBufferLength(float milliseconds) {
  NotifyAudioIO(&TAudioDriverHost::BufferLengthNotifier, TObservable::kWillChange);
  SetBufferLength(milliseconds);
  NotifyAudioIO(&TAudioDriverHost::BufferLengthNotifier, TObservable::kDidChange);
}

TString TAudioIOArchitecture::ChannelDisplayName(int pair, int pairCount, TString (TAudioIOArchitecture::*name)(int) const) const {
  // Tested before the pair, as the pair counts describe an open device.
  if (!IsInitialised()) {
    return ExpandProductPlaceholders(TString(kNotInitializedText));
  }
  if (pair < 0 || pair >= pairCount) {
    return ExpandProductPlaceholders(TString(kNoSuchPairText));
  }
  // A call through a member pointer is still virtual, so a driver's own override of the channel
  // name is used.
  return ExpandProductPlaceholders((this->*name)(pair));
}

TString TAudioIOArchitecture::InputChannelDisplayName(int pair) const {
  return ChannelDisplayName(pair, NumInputChannelPairs(), &TAudioIOArchitecture::InputChannelName);
}

TString TAudioIOArchitecture::OutputChannelDisplayName(int pair) const {
  return ChannelDisplayName(pair, NumOutputChannelPairs(), &TAudioIOArchitecture::OutputChannelName);
}

void TAudioIOArchitecture::NotifyDeviceState(int code) {
  NotifyAudioIO(&TAudioDriverHost::DeviceStateNotifier, code);
}

TAudioPlayer* TAudioIOArchitecture::CurrentPlayer() {
  TAudioDriverHost* manager = CurrentAudioDriverHost();
  return manager ? manager->Player() : nullptr;
}

void TAudioIOArchitecture::PassConfigurationToPlayer() {
  TAudioPlayer* player = CurrentPlayer();
  if (!player) {
    return;
  }
  const int inputs = NumInputChannelPairs();
  if (player->mNumInputs != inputs) {
    // The player's field is both the value compared and the new setting; it is written before the
    // setter runs, so the setter already finds the new count there.
    player->mNumInputs = inputs;
    player->SetNumInputs(inputs);
  }
  const int outputs = NumOutputChannelPairs();
  if (player->mNumOutputs != outputs) {
    player->mNumOutputs = outputs;
    player->SetNumOutputs(outputs);
  }
  PassSampleRateToPlayer();
  PassBlockSizeToPlayer();
}

void TAudioIOArchitecture::PassSampleRateToPlayer() {
  if (TAudioPlayer* player = CurrentPlayer()) {
    // Handed over on each call, with no comparison here, unlike the pair counts and the block
    // size.
    player->ApplySampleRate(mSampleRate);
  }
}

void TAudioIOArchitecture::PassBlockSizeToPlayer() {
  TAudioPlayer* player = CurrentPlayer();
  if (player && player->mBlockSize != mBlockSize) {
    player->mBlockSize = mBlockSize;
    player->SetBlockSize(mBlockSize);
  }
}

void TAudioIOArchitecture::TakeBlockSize(int frames, const TString& logCategory) {
  // An unchanged size ends here without looking at the player; a player with another value gets it
  // through PassConfigurationToPlayer.
  if (frames == mBlockSize) {
    return;
  }
  WriteLogEntry(logCategory, TString(u"Using MaxProcessingBlockSize: ") + IntToString(frames));
  // Stored before the call below, which reads the member. Going from 256 to 512 logs 512, stores
  // it and tells the player, unless the player already has 512.
  mBlockSize = frames;
  PassBlockSizeToPlayer();
}
