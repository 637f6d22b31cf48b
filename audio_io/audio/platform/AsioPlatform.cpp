/*
 * Answers as a driver system with an empty list: the count is zero, and calls meant for a loaded
 * driver report that none is present. It keeps no state, so the order of calls does not matter.
 */
#include "audio_io/audio/platform/AsioPlatform.h"

namespace {

// No driver of this kind is installed here, and none is ever loaded.
class TNoAsioPlatform : public TAsioPlatform {
public:
  int NumDrivers() override { return 0; }
  int DriverName(int, TString& name) override {
    name.Clear();
    return kAsioErrorNotPresent;
  }
  int CanSampleRate(double) override { return kAsioErrorNotPresent; }
  int GetSampleRate(double&) override { return kAsioErrorNotPresent; }
  int Stop() override { return kAsioErrorNotPresent; }
  int DisposeBuffers() override { return kAsioErrorNotPresent; }
  // Succeeds with nothing loaded, so unloading needs no check beforehand.
  int Exit() override { return kAsioOk; }
  int ControlPanel() override { return kAsioErrorNotPresent; }
};

}  // namespace

std::unique_ptr<TAsioPlatform> MakeSystemAsioPlatform() { return std::make_unique<TNoAsioPlatform>(); }
