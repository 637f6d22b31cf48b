/*
 * Answers as a sound system without devices: both lists come back empty, and creating an output or
 * capture object fails with the same no-driver code whatever the identifier.
 */
#include "audio_io/audio/platform/DirectSoundPlatform.h"

namespace {

// No sound system of this kind exists here: nothing is listed and nothing opens.
class TNoDirectSoundPlatform : public TDirectSoundPlatform {
public:
  std::vector<TDirectSoundDeviceInfo> EnumerateOutputDevices() override { return {}; }
  std::vector<TDirectSoundDeviceInfo> EnumerateCaptureDevices() override { return {}; }
  int CreateObject(const TString&, std::unique_ptr<TDirectSoundObject>& object) override {
    // Releases whatever the caller's pointer still held, so it is null after the failure.
    object.reset();
    return kDirectSoundErrorNoDriver;
  }
  int CreateCaptureObject(const TString&, std::unique_ptr<TDirectSoundCaptureObject>& object) override {
    object.reset();
    return kDirectSoundErrorNoDriver;
  }
};

}  // namespace

std::unique_ptr<TDirectSoundPlatform> MakeSystemDirectSoundPlatform() {
  return std::make_unique<TNoDirectSoundPlatform>();
}
