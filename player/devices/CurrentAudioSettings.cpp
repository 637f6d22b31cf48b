/*
 * Answers what sample rate and block length to build for by walking the same three sources in both
 * functions, so the two values come from the same source as long as nothing changes between the
 * calls.
 */
#include "player/devices/CurrentAudioSettings.h"

#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "player/PlayerSongEngine.h"

namespace {

constexpr int kFallbackSampleRate = 44100;
constexpr int kFallbackBlockSize = 256;

}  // namespace

int CurrentSampleRate() {
  // The engine sits in its instance slot while it is still being built, so Instance() alone does
  // not mean that its rate is settled.
  if (const TPlayerSongEngine* engine = TPlayerSongEngine::Instance(); engine && !engine->IsSettingUp()) {
    return engine->mSampleRate;
  }
  if (const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
      devices && devices->IsAudioDeviceRunning()) {
    return devices->AudioDeviceSampleRate();
  }
  return kFallbackSampleRate;
}

int CurrentBlockSize() {
  if (const TPlayerSongEngine* engine = TPlayerSongEngine::Instance(); engine && !engine->IsSettingUp()) {
    return engine->mBlockSize;
  }
  if (const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
      devices && devices->IsAudioDeviceRunning()) {
    return devices->AudioDeviceBlockSize();
  }
  return kFallbackBlockSize;
}
