#pragma once

// TColor, the program's RGB colour, and the conversions around it: to and from HSV, from float
// RGB, HSV adjustments by steps, the skin's brightness transform and the "r,g,b" text form.
// All are plain functions of their arguments, usable on any thread.

#include <cstdint>

class TString;

// Red, green and blue, each 0..255 in a valid colour (the type itself does not clamp).
struct TColor {
  int32_t mRed = 0;
  int32_t mGreen = 0;
  int32_t mBlue = 0;

  constexpr TColor() = default;
  constexpr TColor(int32_t red, int32_t green, int32_t blue) : mRed(red), mGreen(green), mBlue(blue) {}

  constexpr bool operator==(const TColor& other) const {
    return mRed == other.mRed && mGreen == other.mGreen && mBlue == other.mBlue;
  }

  // In place, 8-bit fixed point: a = trunc(amount · 256), each channel becomes
  // (a · this + (256 − a) · other) >> 8, clamped to 0..255. Amount 1 keeps this colour, 0 gives
  // the other; amounts outside 0..1 extrapolate.
  void Blend(const TColor& other, float amount);
  // This colour times the factor, as operator* below.
  TColor& operator*=(float factor);
};

// k = trunc(factor · 255), each channel (channel · k) >> 8, clamped to 0..255: the factor is
// scaled by 255, so 1.0 maps 255 to 254 (identical results everywhere matter more than exactness).
TColor operator*(const TColor& colour, float factor);
// A factor of exactly 0 gives white; otherwise the colour times 1 / factor as operator* does.
TColor operator/(const TColor& colour, float factor);

// Hue, saturation and value, each 0..1; a hue of 1 is 360 degrees, the same as 0.
struct THsvColor {
  float mHue = 0.0f;
  float mSaturation = 0.0f;
  float mValue = 0.0f;
};

// Red, green and blue as floats 0..1.
struct TFloatRgb {
  float mRed = 0.0f;
  float mGreen = 0.0f;
  float mBlue = 0.0f;
};

// Each channel divided by 255, then the maximum/minimum method; greys have hue and saturation 0.
THsvColor RgbToHsv(const TColor& colour);
// The same from channels 0..1.
THsvColor RgbToHsvCore(const TFloatRgb& rgb);

// Saturation and value are clamped to 0..1, the hue too; a saturation below 1e-8 gives grey.
TFloatRgb HsvToRgb(const THsvColor& hsv);

// Each channel × 255, rounded to the nearest integer with halves away from zero (0.5 gives 128).
// Not clamped: channels outside 0..1 give channels outside 0..255.
TColor ColorFromFloatRgb(const TFloatRgb& rgb);

// HsvToRgb, then ColorFromFloatRgb.
TColor ColorFromHsv(float hue, float saturation, float value);

// Turns the hue by hueDegrees, wrapping it into 0 <= hue < 1, and adds the steps to saturation
// and value, each clamped to 0..1.
void AdjustHsv(THsvColor& hsv, float hueDegrees, float saturationStep, float valueStep);

// The skin's brightness curve: the HSV value v (when above 1e-4) becomes (factor · v^(1/exponent))
// ^exponent / factor, clamped to 0..1, computed with fast approximations of log2 and 2^x; hue and
// saturation stay. An exponent of 1 leaves the colour as it is (within the approximation).
void AdjustColorBrightness(TColor& colour, float factor, float exponent);

// The stored text: red, green and blue with "%d", joined by "," (such as "255,128,0").
TString ColorToString(const TColor& colour);
// Reads exactly three ","-separated integers ("%d", each part nothing but an integer between
// spaces), each clamped to 0..255. Any other text returns false and leaves the colour as it was.
bool ColorFromString(TColor& colour, const TString& text);
