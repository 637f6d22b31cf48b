#include "player/devices/CurrentAudioSettings.h"

#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "player/engine/PlayerEngine.h"

namespace {

constexpr int kFallbackSampleRate = 44100;
constexpr int kFallbackBlockSize = 256;

}  // namespace

int CurrentSampleRate() {
  if (const TPlayerEngine* engine = TPlayerEngine::Instance(); engine && !engine->IsSettingUp()) {
    return engine->mSampleRate;
  }
  if (const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
      devices && devices->IsAudioDeviceRunning()) {
    return devices->AudioDeviceSampleRate();
  }
  return kFallbackSampleRate;
}

int CurrentBlockSize() {
  if (const TPlayerEngine* engine = TPlayerEngine::Instance(); engine && !engine->IsSettingUp()) {
    return engine->mBlockSize;
  }
  if (const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
      devices && devices->IsAudioDeviceRunning()) {
    return devices->AudioDeviceBlockSize();
  }
  return kFallbackBlockSize;
}
