#pragma once

// What the WASAPI device layer knows of sample data: the sample format codes and how wave
// formats map to them, channel positions and channel maps, the plane ratios of weighted mixing,
// and the channel converter that turns frames of one channel layout into another (same sample
// format on both sides).
//
// Format codes: 0 unknown, 1 unsigned 8-bit, 2 signed 16-bit, 3 packed signed 24-bit, 4 signed
// 24-bit in 32-bit containers, 5 signed 32-bit, 6 32-bit float.
//
// Channel positions: 0 none, 1 mono, 2 ... 19 the speaker positions in the order of the channel
// mask bits (front left, front right, front center, low frequency, back left, back right, front
// left and right of center, back center, side left and right, top center, top front left,
// center and right, top back left, center and right), 20 ... 51 auxiliary channels 0 ... 31. A
// channel map holds up to 32 positions; one whose first entry is none stands for the default
// map of its channel count.
//
// The converter allocates nothing and may run on the audio thread once it is set up.

#include "audio_io/audio/platform/WasapiPlatform.h"

#include <cstdint>

enum EWasapiFormat : int {
  kWasapiFormatUnknown = 0,
  kWasapiFormatUnsigned8 = 1,
  kWasapiFormatInt16 = 2,
  kWasapiFormatInt24 = 3,
  kWasapiFormatInt24In32 = 4,
  kWasapiFormatInt32 = 5,
  kWasapiFormatFloat32 = 6,
};

enum EWasapiChannel : uint8_t {
  kWasapiChannelNone = 0,
  kWasapiChannelMono = 1,
  kWasapiChannelFrontLeft = 2,
  kWasapiChannelFrontRight = 3,
  kWasapiChannelFrontCenter = 4,
  kWasapiChannelLowFrequency = 5,
  kWasapiChannelBackLeft = 6,
  kWasapiChannelBackRight = 7,
  kWasapiChannelFrontLeftOfCenter = 8,
  kWasapiChannelFrontRightOfCenter = 9,
  kWasapiChannelBackCenter = 10,
  kWasapiChannelSideLeft = 11,
  kWasapiChannelSideRight = 12,
  kWasapiChannelTopCenter = 13,
  kWasapiChannelTopFrontLeft = 14,
  kWasapiChannelTopFrontCenter = 15,
  kWasapiChannelTopFrontRight = 16,
  kWasapiChannelTopBackLeft = 17,
  kWasapiChannelTopBackCenter = 18,
  kWasapiChannelTopBackRight = 19,
  kWasapiChannelAux0 = 20,
  kWasapiChannelAux31 = 51,
};

inline constexpr int kWasapiMaxChannels = 32;
inline constexpr int kWasapiChannelPositions = 52;
// The six planes of a position's ratios: left, right, front, back, bottom, top.
inline constexpr int kWasapiPlanes = 6;

// 0 for unknown or other codes.
int WasapiBytesPerSample(int format);
// "Invalid" for codes outside 0 ... 6.
const char16_t* WasapiFormatName(int format);
// The code of a wave format, 0 for one the layer does not handle.
int WasapiFormatOfWave(const TWasapiWaveFormat& format);
// The extensible wave format of a code, channel count and rate, with the default map's mask.
TWasapiWaveFormat WasapiWaveOfFormat(int format, int channels, int sampleRate);

void WasapiDefaultChannelMap(int channels, uint8_t* map);
void WasapiChannelMapFromMask(uint32_t mask, int channels, uint8_t* map);
uint32_t WasapiMaskOfChannelMap(const uint8_t* map, int channels);
bool IsValidWasapiChannelMap(const uint8_t* map, int channels);
// The six ratios of a position (all zero outside 0 ... 51).
const float* WasapiPlaneRatios(int position);
bool IsWasapiSpatialChannel(int position);

class TWasapiChannelConverter {
public:
  enum EMethod : int {
    kPassthrough,
    kShuffle,
    kMonoExpansion,
    kStereoToMono,
    kWeighted,
  };

  // A map whose first entry is none stands for the default map. Mixing mode 0 spreads spatial
  // channels missing on one side by their plane ratios; mode 1 only joins equal positions and
  // the diagonal.
  void Setup(int format, int inputChannels, const uint8_t* inputMap, int outputChannels, const uint8_t* outputMap,
             int mixingMode);

  EMethod Method() const { return mMethod; }
  int InputChannels() const { return mInputChannels; }
  int OutputChannels() const { return mOutputChannels; }
  // The weight of an input channel in an output channel (weighted method), as a ratio.
  float Weight(int input, int output) const;
  // The output channel each input channel goes to (shuffle method).
  int ShuffleTarget(int input) const { return mShuffle[input]; }

  void Process(const void* input, void* output, int frames) const;

private:
  void SetupWeights(const uint8_t* inputMap, const uint8_t* outputMap, int mixingMode);

  int mFormat = kWasapiFormatUnknown;
  int mInputChannels = 0;
  int mOutputChannels = 0;
  EMethod mMethod = kPassthrough;
  int mShuffle[kWasapiMaxChannels] = {};
  // Float format: ratios; otherwise fixed point with 4096 = 1.0.
  float mFloatWeights[kWasapiMaxChannels][kWasapiMaxChannels] = {};
  int32_t mFixedWeights[kWasapiMaxChannels][kWasapiMaxChannels] = {};
};
