#include "hosting/vst2/VstPlug.h"

#include <cstring>

namespace {

VstTimeInfo VstPlugInitialTimeInfo() {
  VstTimeInfo info;
  std::memset(&info, 0, sizeof(info));
  info.sampleRate = 44100.0;
  info.tempo = 120.0;
  info.timeSigNumerator = 4;
  info.timeSigDenominator = 4;
  info.cycleEndPos = 1.0;
  info.smpteFrameRate = 1;
  return info;
}

}  // namespace

TVstPlug::TVstPlug() : mPreparedTimeInfo(VstPlugInitialTimeInfo()), mHandedTimeInfo(VstPlugInitialTimeInfo()) {}

TVstPlug::~TVstPlug() = default;

void TVstPlug::Process(float* const*, float* const*, int) {}

int TVstPlug::VstVersionLevelFor(VstIntPtr version) {
  switch (version) {
    case 0:
      return 0;
    case 2:
      return 1;
    case 2100:
      return 2;
    case 2200:
      return 3;
    case 2300:
      return 4;
    default:
      return version >= 2400 ? 5 : 0;
  }
}
