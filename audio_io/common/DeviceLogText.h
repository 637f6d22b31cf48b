#pragma once

// The log and message texts of the device drivers keep the markers of their C-style templates:
// "%s" takes a text, "%d" an int in decimal and "%x" an int in hexadecimal (its 32 bits,
// lower-case digits). The arguments fill the markers from left to right; a surplus marker stays
// as it is, a surplus argument is dropped, and a marker whose argument is of the other kind
// takes it as that kind would be written ("%s" of a number: its decimal digits).
//
//   LogText(u"DirectSoundCreate failed with the error:%d", {result})

#include "base/text/String.h"

#include <initializer_list>

class TDeviceLogArgument {
public:
  TDeviceLogArgument(int value) : mIsNumber(true), mNumber(value) {}
  TDeviceLogArgument(const TString& text) : mText(text) {}
  TDeviceLogArgument(const char16_t* text) : mText(text) {}

  bool IsNumber() const { return mIsNumber; }
  int Number() const { return mNumber; }
  const TString& Text() const { return mText; }

private:
  bool mIsNumber = false;
  int mNumber = 0;
  TString mText;
};

TString DeviceLogText(const char16_t* pattern, std::initializer_list<TDeviceLogArgument> arguments);
