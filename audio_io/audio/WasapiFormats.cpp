#include "audio_io/audio/WasapiFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

constexpr int kWasapiFixedShift = 12;
constexpr float kWasapiFixedOne = 4096.0f;
constexpr int kWasapiSpeakerPositions = 18;

// Each client format's sample width and name, indexed by its code.
struct TWasapiFormatFacts {
  int mBytes;
  const char16_t* mName;
};
constexpr TWasapiFormatFacts kWasapiFormats[] = {
    {0, u"Unknown"},
    {1, u"8-bit Unsigned Int"},
    {2, u"16-bit Signed Int"},
    {3, u"24-bit Signed Int"},
    {4, u"24-bit Signed Int (32-bit aligned)"},
    {4, u"32-bit Signed Int"},
    {4, u"32-bit IEEE Float"},
};
static_assert(std::size(kWasapiFormats) == kWasapiFormatFloat32 + 1, "a row for every format code");

bool IsWasapiFormatCode(int format) { return format >= kWasapiFormatUnknown && format <= kWasapiFormatFloat32; }

// Rows in position order: left, right, front, back, bottom, top.
constexpr float kWasapiPlaneRatioTable[kWasapiChannelPositions][kWasapiPlanes] = {
    {0, 0, 0, 0, 0, 0},              // none
    {0, 0, 0, 0, 0, 0},              // mono
    {0.5f, 0, 0.5f, 0, 0, 0},        // front left
    {0, 0.5f, 0.5f, 0, 0, 0},        // front right
    {0, 0, 1.0f, 0, 0, 0},           // front center
    {0, 0, 0, 0, 0, 0},              // low frequency
    {0.5f, 0, 0, 0.5f, 0, 0},        // back left
    {0, 0.5f, 0, 0.5f, 0, 0},        // back right
    {0.25f, 0, 0.75f, 0, 0, 0},      // front left of center
    {0, 0.25f, 0.75f, 0, 0, 0},      // front right of center
    {0, 0, 0, 1.0f, 0, 0},           // back center
    {1.0f, 0, 0, 0, 0, 0},           // side left
    {0, 1.0f, 0, 0, 0, 0},           // side right
    {0, 0, 0, 0, 0, 1.0f},           // top center
    {0.33f, 0, 0.33f, 0, 0, 0.34f},  // top front left
    {0, 0, 0.5f, 0, 0, 0.5f},        // top front center
    {0, 0.33f, 0.33f, 0, 0, 0.34f},  // top front right
    {0.33f, 0, 0, 0.33f, 0, 0.34f},  // top back left
    {0, 0, 0, 0.5f, 0, 0.5f},        // top back center
    {0, 0.33f, 0, 0.33f, 0, 0.34f},  // top back right
    // The auxiliary channels have no place.
};

bool IsWasapiPlainChannel(int position) {
  return position != kWasapiChannelNone && position != kWasapiChannelMono && position != kWasapiChannelLowFrequency;
}

bool WasapiMapHolds(const uint8_t* map, int channels, int position) {
  return std::find(map, map + channels, static_cast<uint8_t>(position)) != map + channels;
}

bool WasapiMapHoldsOnlyNone(const uint8_t* map, int channels) {
  return std::all_of(map, map + channels, [](uint8_t position) { return position == kWasapiChannelNone; });
}

// The map as given, or the default one when it is unset.
void ResolveWasapiChannelMap(const uint8_t* map, int channels, uint8_t* resolved) {
  if (map && map[0] != kWasapiChannelNone) {
    std::copy(map, map + channels, resolved);
  } else {
    WasapiDefaultChannelMap(channels, resolved);
  }
}

float WasapiPlaneDot(int a, int b) {
  const float* ra = WasapiPlaneRatios(a);
  const float* rb = WasapiPlaneRatios(b);
  float dot = 0.0f;
  for (int plane = 0; plane < kWasapiPlanes; ++plane) {
    dot += ra[plane] * rb[plane];
  }
  return dot;
}

// Sample access per format: integers widened (unsigned 8-bit centred on 0), stored clipped.
struct TWasapiUnsigned8Codec {
  static constexpr int kBytes = 1;
  static int64_t Load(const uint8_t* p) { return static_cast<int64_t>(p[0]) - 128; }
  static void Store(uint8_t* p, int64_t v) { p[0] = static_cast<uint8_t>(std::clamp<int64_t>(v, -128, 127) + 128); }
};
// The formats whose samples are whole native words (16 and 32 bits).
template <class TSample>
struct TWasapiWordCodec {
  static constexpr int kBytes = sizeof(TSample);
  static int64_t Load(const uint8_t* p) {
    TSample v;
    std::memcpy(&v, p, sizeof(v));
    return v;
  }
  static void Store(uint8_t* p, int64_t v) {
    const TSample clipped = static_cast<TSample>(
        std::clamp<int64_t>(v, std::numeric_limits<TSample>::min(), std::numeric_limits<TSample>::max()));
    std::memcpy(p, &clipped, sizeof(clipped));
  }
};
using TWasapiInt16Codec = TWasapiWordCodec<int16_t>;
struct TWasapiInt24Codec {
  static constexpr int kBytes = 3;
  static int64_t Load(const uint8_t* p) {
    const uint32_t raw = (static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                         (static_cast<uint32_t>(p[2]) << 24);
    return static_cast<int32_t>(raw) >> 8;
  }
  static void Store(uint8_t* p, int64_t v) {
    const uint32_t clipped = static_cast<uint32_t>(std::clamp<int64_t>(v, -8388608, 8388607));
    p[0] = static_cast<uint8_t>(clipped);
    p[1] = static_cast<uint8_t>(clipped >> 8);
    p[2] = static_cast<uint8_t>(clipped >> 16);
  }
};
using TWasapiInt32Codec = TWasapiWordCodec<int32_t>;

template <class TCodec>
void WasapiStereoToMono(const uint8_t* input, uint8_t* output, int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    const uint8_t* in = input + frame * 2 * TCodec::kBytes;
    TCodec::Store(output + frame * TCodec::kBytes, (TCodec::Load(in) + TCodec::Load(in + TCodec::kBytes)) / 2);
  }
}

template <class TCodec>
void WasapiWeighted(const uint8_t* input, uint8_t* output, int frames, int inputs, int outputs,
                    const int32_t (*weights)[kWasapiMaxChannels]) {
  for (int frame = 0; frame < frames; ++frame) {
    const uint8_t* in = input + frame * inputs * TCodec::kBytes;
    uint8_t* out = output + frame * outputs * TCodec::kBytes;
    for (int o = 0; o < outputs; ++o) {
      int64_t sum = 0;
      for (int i = 0; i < inputs; ++i) {
        sum += (TCodec::Load(in + i * TCodec::kBytes) * weights[i][o]) >> kWasapiFixedShift;
      }
      TCodec::Store(out + o * TCodec::kBytes, sum);
    }
  }
}

template <class TCodec>
void WasapiProcessCodec(TWasapiChannelConverter::EMethod method, const uint8_t* input, uint8_t* output, int frames,
                        int inputs, int outputs, const int32_t (*weights)[kWasapiMaxChannels]) {
  if (method == TWasapiChannelConverter::kStereoToMono) {
    WasapiStereoToMono<TCodec>(input, output, frames);
  } else {
    WasapiWeighted<TCodec>(input, output, frames, inputs, outputs, weights);
  }
}

}  // namespace

int WasapiBytesPerSample(int format) { return IsWasapiFormatCode(format) ? kWasapiFormats[format].mBytes : 0; }

const char16_t* WasapiFormatName(int format) {
  return IsWasapiFormatCode(format) ? kWasapiFormats[format].mName : u"Invalid";
}

int WasapiFormatOfWave(const TWasapiWaveFormat& format) {
  if (format.mTag == kWasapiWaveFormatPcm) {
    switch (format.mBitsPerSample) {
      case 8:
        return kWasapiFormatUnsigned8;
      case 16:
        return kWasapiFormatInt16;
      case 24:
        return kWasapiFormatInt24;
      case 32:
        return kWasapiFormatInt32;
      default:
        return kWasapiFormatUnknown;
    }
  }
  if (format.mTag == kWasapiWaveFormatFloat) {
    return format.mBitsPerSample == 32 ? kWasapiFormatFloat32 : kWasapiFormatUnknown;
  }
  if (format.mTag != kWasapiWaveFormatExtensible) {
    return kWasapiFormatUnknown;
  }
  const int valid = format.mValidBitsPerSample != 0 ? format.mValidBitsPerSample : format.mBitsPerSample;
  if (format.mSubFormat == kWasapiWaveFormatFloat) {
    return valid == 32 ? kWasapiFormatFloat32 : kWasapiFormatUnknown;
  }
  if (format.mSubFormat != kWasapiWaveFormatPcm) {
    return kWasapiFormatUnknown;
  }
  switch (valid) {
    case 8:
      return kWasapiFormatUnsigned8;
    case 16:
      return kWasapiFormatInt16;
    case 24:
      return format.mBitsPerSample == 32 ? kWasapiFormatInt24In32
                                         : (format.mBitsPerSample == 24 ? kWasapiFormatInt24 : kWasapiFormatUnknown);
    case 32:
      return kWasapiFormatInt32;
    default:
      return kWasapiFormatUnknown;
  }
}

TWasapiWaveFormat WasapiWaveOfFormat(int format, int channels, int sampleRate) {
  TWasapiWaveFormat wave;
  wave.mTag = kWasapiWaveFormatExtensible;
  wave.mChannels = channels;
  wave.mSamplesPerSecond = sampleRate;
  wave.mBitsPerSample = 8 * WasapiBytesPerSample(format);
  wave.mValidBitsPerSample = format == kWasapiFormatInt24In32 ? 24 : wave.mBitsPerSample;
  wave.mSubFormat = format == kWasapiFormatFloat32 ? kWasapiWaveFormatFloat : kWasapiWaveFormatPcm;
  uint8_t map[kWasapiMaxChannels];
  const int mapped = std::clamp(channels, 0, kWasapiMaxChannels);
  WasapiDefaultChannelMap(mapped, map);
  wave.mChannelMask = WasapiMaskOfChannelMap(map, mapped);
  return wave;
}

void WasapiDefaultChannelMap(int channels, uint8_t* map) {
  static constexpr uint8_t kLayouts[8][8] = {
      {kWasapiChannelMono},
      {kWasapiChannelFrontLeft, kWasapiChannelFrontRight},
      {kWasapiChannelFrontLeft, kWasapiChannelFrontRight, kWasapiChannelFrontCenter},
      {kWasapiChannelFrontLeft, kWasapiChannelFrontRight, kWasapiChannelFrontCenter, kWasapiChannelBackCenter},
      {kWasapiChannelFrontLeft, kWasapiChannelFrontRight, kWasapiChannelFrontCenter, kWasapiChannelBackLeft,
       kWasapiChannelBackRight},
      {kWasapiChannelFrontLeft, kWasapiChannelFrontRight, kWasapiChannelFrontCenter, kWasapiChannelLowFrequency,
       kWasapiChannelSideLeft, kWasapiChannelSideRight},
      {kWasapiChannelFrontLeft, kWasapiChannelFrontRight, kWasapiChannelFrontCenter, kWasapiChannelLowFrequency,
       kWasapiChannelBackCenter, kWasapiChannelSideLeft, kWasapiChannelSideRight},
      {kWasapiChannelFrontLeft, kWasapiChannelFrontRight, kWasapiChannelFrontCenter, kWasapiChannelLowFrequency,
       kWasapiChannelBackLeft, kWasapiChannelBackRight, kWasapiChannelSideLeft, kWasapiChannelSideRight},
  };
  channels = std::clamp(channels, 0, kWasapiMaxChannels);
  if (channels == 0) {
    return;
  }
  const int layout = std::min(channels, 8) - 1;
  for (int channel = 0; channel < channels; ++channel) {
    map[channel] = channel < 8 ? kLayouts[layout][channel]
                               : static_cast<uint8_t>(std::min<int>(kWasapiChannelAux0 + channel - 8, kWasapiChannelAux31));
  }
}

void WasapiChannelMapFromMask(uint32_t mask, int channels, uint8_t* map) {
  channels = std::clamp(channels, 0, kWasapiMaxChannels);
  if (channels == 1 && (mask == 0 || (mask & (1u << (kWasapiChannelFrontCenter - kWasapiChannelFrontLeft))) != 0)) {
    map[0] = kWasapiChannelMono;
    return;
  }
  if (channels == 2 && mask == 0) {
    map[0] = kWasapiChannelFrontLeft;
    map[1] = kWasapiChannelFrontRight;
    return;
  }
  int bit = 0;
  for (int channel = 0; channel < channels; ++channel) {
    while (bit < kWasapiSpeakerPositions && (mask & (1u << bit)) == 0) {
      ++bit;
    }
    map[channel] = bit < kWasapiSpeakerPositions ? static_cast<uint8_t>(kWasapiChannelFrontLeft + bit)
                                                 : static_cast<uint8_t>(kWasapiChannelNone);
    ++bit;
  }
}

uint32_t WasapiMaskOfChannelMap(const uint8_t* map, int channels) {
  uint32_t mask = 0;
  for (int channel = 0; channel < channels; ++channel) {
    if (map[channel] >= kWasapiChannelFrontLeft && map[channel] <= kWasapiChannelTopBackRight) {
      mask |= 1u << (map[channel] - kWasapiChannelFrontLeft);
    }
  }
  return mask;
}

bool IsValidWasapiChannelMap(const uint8_t* map, int channels) {
  if (channels < 1 || channels > kWasapiMaxChannels) {
    return false;
  }
  if (map[0] == kWasapiChannelNone) {
    return true;
  }
  for (int channel = 0; channel < channels; ++channel) {
    if (channels > 1 && map[channel] == kWasapiChannelMono) {
      return false;
    }
    if (map[channel] >= kWasapiChannelPositions || std::find(map, map + channel, map[channel]) != map + channel) {
      return false;
    }
  }
  return true;
}

const float* WasapiPlaneRatios(int position) {
  static constexpr float kNoPlace[kWasapiPlanes] = {};
  return position >= 0 && position < kWasapiChannelPositions ? kWasapiPlaneRatioTable[position] : kNoPlace;
}

bool IsWasapiSpatialChannel(int position) {
  if (!IsWasapiPlainChannel(position) || position >= kWasapiChannelAux0) {
    return false;
  }
  const float* ratios = WasapiPlaneRatios(position);
  return std::any_of(ratios, ratios + kWasapiPlanes, [](float ratio) { return ratio != 0.0f; });
}

void TWasapiChannelConverter::Setup(int format, int inputChannels, const uint8_t* inputMap, int outputChannels,
                                    const uint8_t* outputMap, int mixingMode) {
  mFormat = format;
  mInputChannels = std::clamp(inputChannels, 0, kWasapiMaxChannels);
  mOutputChannels = std::clamp(outputChannels, 0, kWasapiMaxChannels);
  std::memset(mFloatWeights, 0, sizeof(mFloatWeights));
  std::memset(mFixedWeights, 0, sizeof(mFixedWeights));
  uint8_t in[kWasapiMaxChannels] = {};
  uint8_t out[kWasapiMaxChannels] = {};
  ResolveWasapiChannelMap(inputMap, mInputChannels, in);
  ResolveWasapiChannelMap(outputMap, mOutputChannels, out);

  const bool sameCount = mInputChannels == mOutputChannels;
  const bool onlyNone = (inputMap && WasapiMapHoldsOnlyNone(inputMap, mInputChannels)) ||
                        (outputMap && WasapiMapHoldsOnlyNone(outputMap, mOutputChannels));
  if (sameCount && (std::equal(in, in + mInputChannels, out) || onlyNone)) {
    mMethod = kPassthrough;
    return;
  }
  if (mInputChannels == 1 && in[0] == kWasapiChannelMono &&
      !WasapiMapHolds(out, mOutputChannels, kWasapiChannelLowFrequency)) {
    mMethod = kMonoExpansion;
    return;
  }
  if (mOutputChannels == 1 && out[0] == kWasapiChannelMono && mInputChannels == 2 &&
      !WasapiMapHolds(in, mInputChannels, kWasapiChannelLowFrequency)) {
    mMethod = kStereoToMono;
    return;
  }
  if (sameCount && std::all_of(in, in + mInputChannels, [&](uint8_t p) { return WasapiMapHolds(out, mOutputChannels, p); })) {
    mMethod = kShuffle;
    for (int channel = 0; channel < mInputChannels; ++channel) {
      mShuffle[channel] = static_cast<int>(std::find(out, out + mOutputChannels, in[channel]) - out);
    }
    return;
  }
  mMethod = kWeighted;
  SetupWeights(in, out, mixingMode);
}

void TWasapiChannelConverter::SetupWeights(const uint8_t* in, const uint8_t* out, int mixingMode) {
  for (int i = 0; i < mInputChannels; ++i) {
    for (int o = 0; o < mOutputChannels; ++o) {
      if (in[i] == out[o]) {
        mFloatWeights[i][o] = 1.0f;
      }
    }
  }
  // Mono inputs feed every plain output; a mono output takes an equal share of every plain input.
  int plainInputs = 0;
  for (int i = 0; i < mInputChannels; ++i) {
    plainInputs += IsWasapiPlainChannel(in[i]) ? 1 : 0;
  }
  for (int i = 0; i < mInputChannels; ++i) {
    for (int o = 0; o < mOutputChannels; ++o) {
      if (in[i] == kWasapiChannelMono && IsWasapiPlainChannel(out[o])) {
        mFloatWeights[i][o] = 1.0f;
      }
      if (out[o] == kWasapiChannelMono && IsWasapiPlainChannel(in[i]) && plainInputs > 0) {
        mFloatWeights[i][o] = 1.0f / static_cast<float>(plainInputs);
      }
    }
  }
  if (mixingMode == 0) {
    for (int i = 0; i < mInputChannels; ++i) {
      if (!IsWasapiSpatialChannel(in[i]) || WasapiMapHolds(out, mOutputChannels, in[i])) {
        continue;
      }
      for (int o = 0; o < mOutputChannels; ++o) {
        if (IsWasapiSpatialChannel(out[o]) && mFloatWeights[i][o] == 0.0f) {
          mFloatWeights[i][o] = WasapiPlaneDot(in[i], out[o]);
        }
      }
    }
    for (int o = 0; o < mOutputChannels; ++o) {
      if (!IsWasapiSpatialChannel(out[o]) || WasapiMapHolds(in, mInputChannels, out[o])) {
        continue;
      }
      for (int i = 0; i < mInputChannels; ++i) {
        if (IsWasapiSpatialChannel(in[i]) && mFloatWeights[i][o] == 0.0f) {
          mFloatWeights[i][o] = WasapiPlaneDot(in[i], out[o]);
        }
      }
    }
  } else {
    for (int channel = 0; channel < std::min(mInputChannels, mOutputChannels); ++channel) {
      if (mFloatWeights[channel][channel] == 0.0f) {
        mFloatWeights[channel][channel] = 1.0f;
      }
    }
  }
  for (int i = 0; i < mInputChannels; ++i) {
    for (int o = 0; o < mOutputChannels; ++o) {
      mFixedWeights[i][o] = static_cast<int32_t>(std::lround(mFloatWeights[i][o] * kWasapiFixedOne));
    }
  }
}

float TWasapiChannelConverter::Weight(int input, int output) const {
  if (mFormat == kWasapiFormatFloat32) {
    return mFloatWeights[input][output];
  }
  return static_cast<float>(mFixedWeights[input][output]) / kWasapiFixedOne;
}

void TWasapiChannelConverter::Process(const void* input, void* output, int frames) const {
  const int bytes = WasapiBytesPerSample(mFormat);
  if (frames <= 0 || bytes == 0) {
    return;
  }
  const auto* in = static_cast<const uint8_t*>(input);
  auto* out = static_cast<uint8_t*>(output);
  const std::size_t outputFrameBytes = static_cast<std::size_t>(mOutputChannels * bytes);
  switch (mMethod) {
    case kPassthrough:
      std::memcpy(out, in, static_cast<std::size_t>(frames) * outputFrameBytes);
      return;
    case kShuffle:
      for (int frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < mInputChannels; ++channel) {
          std::memcpy(out + (frame * mOutputChannels + mShuffle[channel]) * bytes,
                      in + (frame * mInputChannels + channel) * bytes, static_cast<std::size_t>(bytes));
        }
      }
      return;
    case kMonoExpansion:
      for (int frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < mOutputChannels; ++channel) {
          std::memcpy(out + (frame * mOutputChannels + channel) * bytes, in + frame * bytes,
                      static_cast<std::size_t>(bytes));
        }
      }
      return;
    case kStereoToMono:
    case kWeighted:
      break;
  }
  if (mFormat == kWasapiFormatFloat32) {
    for (int frame = 0; frame < frames; ++frame) {
      float samples[kWasapiMaxChannels];
      std::memcpy(samples, in + frame * mInputChannels * 4, static_cast<std::size_t>(mInputChannels) * 4);
      for (int o = 0; o < mOutputChannels; ++o) {
        float sum = 0.0f;
        if (mMethod == kStereoToMono) {
          sum = (samples[0] + samples[1]) * 0.5f;
        } else {
          for (int i = 0; i < mInputChannels; ++i) {
            sum += samples[i] * mFloatWeights[i][o];
          }
        }
        std::memcpy(out + (frame * mOutputChannels + o) * 4, &sum, sizeof(sum));
      }
    }
    return;
  }
  switch (mFormat) {
    case kWasapiFormatUnsigned8:
      WasapiProcessCodec<TWasapiUnsigned8Codec>(mMethod, in, out, frames, mInputChannels, mOutputChannels, mFixedWeights);
      break;
    case kWasapiFormatInt16:
      WasapiProcessCodec<TWasapiInt16Codec>(mMethod, in, out, frames, mInputChannels, mOutputChannels, mFixedWeights);
      break;
    case kWasapiFormatInt24:
      WasapiProcessCodec<TWasapiInt24Codec>(mMethod, in, out, frames, mInputChannels, mOutputChannels, mFixedWeights);
      break;
    default:
      WasapiProcessCodec<TWasapiInt32Codec>(mMethod, in, out, frames, mInputChannels, mOutputChannels, mFixedWeights);
      break;
  }
}
