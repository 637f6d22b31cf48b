#include "base/values/Color.h"

#include "base/text/NumberFormatting.h"
#include "base/text/String.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// NaN counts as 0, so that no later step turns it into an integer.
float Clamp01(float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; }

// log2 from the bits of a positive float: the exponent and mantissa bits read as one number,
// corrected by a rational fit over the mantissa m (the mantissa bits with the exponent of 0.5).
float FastLog2(float x) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const float mantissa = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F000000u);
  return static_cast<float>(bits) * 1.1920928955078125e-7f - 124.22552f - 1.4980303f * mantissa -
         1.72588f / (0.35208872f + mantissa);
}

// 2^p built straight into the bits of a float, with a rational fit over the fraction z of p.
// p is held to -126..128 so that the bits stay a float (at worst infinity); NaN counts as -126.
float FastPow2(float p) {
  if (!(p >= -126.0f)) {
    p = -126.0f;
  }
  if (p > 128.0f) {
    p = 128.0f;
  }
  const float z = p - std::trunc(p) + (p < 0.0f ? 1.0f : 0.0f);
  const float bits = (p + 121.274055f + 27.728024f / (4.8425255f - z) - 1.4901291f * z) * 8388608.0f;
  return std::bit_cast<float>(static_cast<uint32_t>(bits));
}

float FastPow(float x, float y) { return FastPow2(y * FastLog2(x)); }

}  // namespace

THsvColor RgbToHsv(const TColor& colour) {
  return RgbToHsvCore({static_cast<float>(colour.mRed) / 255.0f, static_cast<float>(colour.mGreen) / 255.0f,
                       static_cast<float>(colour.mBlue) / 255.0f});
}

THsvColor RgbToHsvCore(const TFloatRgb& rgb) {
  const float red = rgb.mRed;
  const float green = rgb.mGreen;
  const float blue = rgb.mBlue;
  const float maximum = std::max({red, green, blue});
  const float minimum = std::min({red, green, blue});
  const float delta = maximum - minimum;

  THsvColor hsv;
  hsv.mValue = maximum;
  hsv.mSaturation = maximum > 0.0f ? delta / maximum : 0.0f;
  if (delta > 0.0f) {
    float sector;
    if (maximum == red) {
      sector = (green - blue) / delta;
    } else if (maximum == green) {
      sector = 2.0f + (blue - red) / delta;
    } else {
      sector = 4.0f + (red - green) / delta;
    }
    hsv.mHue = sector / 6.0f;
    if (hsv.mHue < 0.0f) {
      hsv.mHue += 1.0f;
    }
  }
  return hsv;
}

TFloatRgb HsvToRgb(const THsvColor& hsv) {
  const float s = Clamp01(hsv.mSaturation);
  const float v = Clamp01(hsv.mValue);
  if (s < 1e-8f) {
    return {v, v, v};
  }
  const float h = Clamp01(hsv.mHue) * 6.0f;
  const int sector = static_cast<int>(h);
  const float f = h - static_cast<float>(sector);
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - f * s);
  const float t = v * (1.0f - (1.0f - f) * s);
  switch (sector) {
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    case 5:
      return {v, p, q};
    default:  // 0, and 6 for a hue of exactly 1
      return {v, t, p};
  }
}

TColor ColorFromFloatRgb(const TFloatRgb& rgb) {
  return TColor(static_cast<int32_t>(std::lround(rgb.mRed * 255.0f)),
                static_cast<int32_t>(std::lround(rgb.mGreen * 255.0f)),
                static_cast<int32_t>(std::lround(rgb.mBlue * 255.0f)));
}

TColor ColorFromHsv(float hue, float saturation, float value) {
  return ColorFromFloatRgb(HsvToRgb({hue, saturation, value}));
}

void AdjustHsv(THsvColor& hsv, float hueDegrees, float saturationStep, float valueStep) {
  float hue = hsv.mHue + hueDegrees / 360.0f;
  // Wrapping by whole turns at once gives the same float as stepping by 1 (each step is
  // exact), and ends for any input: an infinite hue has no fraction left and becomes 0.
  if (std::isinf(hue)) {
    hue = 0.0f;
  } else {
    hue -= std::floor(hue);
  }
  hsv.mHue = hue;
  hsv.mSaturation = Clamp01(hsv.mSaturation + saturationStep);
  hsv.mValue = Clamp01(hsv.mValue + valueStep);
}

void AdjustColorBrightness(TColor& colour, float factor, float exponent) {
  THsvColor hsv = RgbToHsv(colour);
  if (hsv.mValue > 1e-4f) {
    const float curved = FastPow(factor * FastPow(hsv.mValue, 1.0f / exponent), exponent) / factor;
    hsv.mValue = Clamp01(curved);
  }
  colour = ColorFromFloatRgb(HsvToRgb(hsv));
}

TString ColorToString(const TColor& colour) {
  return IntToString(colour.mRed) + u"," + IntToString(colour.mGreen) + u"," + IntToString(colour.mBlue);
}

namespace {

// Spaces, an optional sign, digits, spaces: a part of a colour text that is an integer (so
// "1.5" or "2x" is none, where a scan would read their start).
bool ColorPartIsInteger(const TString& part) {
  const char16_t* units = part.Chars();
  int i = 0;
  while (units[i] == u' ' || units[i] == u'\t') {
    ++i;
  }
  if (units[i] == u'-' || units[i] == u'+') {
    ++i;
  }
  const int firstDigit = i;
  while (units[i] >= u'0' && units[i] <= u'9') {
    ++i;
  }
  if (i == firstDigit) {
    return false;
  }
  while (units[i] == u' ' || units[i] == u'\t') {
    ++i;
  }
  return units[i] == 0;
}

}  // namespace

bool ColorFromString(TColor& colour, const TString& text) {
  const TStringDeque parts = text.SplitAtChar(u',');
  if (parts.size() != 3) {
    return false;
  }
  int channels[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (!ColorPartIsInteger(parts[i]) || !StringToInt(channels[i], parts[i], DefaultIntFormat())) {
      return false;
    }
    channels[i] = std::clamp(channels[i], 0, 255);
  }
  colour = TColor(channels[0], channels[1], channels[2]);
  return true;
}

namespace {

int32_t ClampChannel(int32_t value) { return std::clamp(value, int32_t(0), int32_t(255)); }

TColor ScaledColor(const TColor& colour, int32_t k) {
  return TColor(ClampChannel((colour.mRed * k) >> 8), ClampChannel((colour.mGreen * k) >> 8),
                ClampChannel((colour.mBlue * k) >> 8));
}

}  // namespace

void TColor::Blend(const TColor& other, float amount) {
  const auto a = static_cast<int32_t>(amount * 256.0f);
  mRed = ClampChannel((a * mRed + (256 - a) * other.mRed) >> 8);
  mGreen = ClampChannel((a * mGreen + (256 - a) * other.mGreen) >> 8);
  mBlue = ClampChannel((a * mBlue + (256 - a) * other.mBlue) >> 8);
}

TColor& TColor::operator*=(float factor) {
  *this = *this * factor;
  return *this;
}

TColor operator*(const TColor& colour, float factor) {
  return ScaledColor(colour, static_cast<int32_t>(factor * 255.0f));
}

TColor operator/(const TColor& colour, float factor) {
  if (factor == 0.0f) {
    return TColor(255, 255, 255);
  }
  return ScaledColor(colour, static_cast<int32_t>((1.0f / factor) * 255.0f));
}
