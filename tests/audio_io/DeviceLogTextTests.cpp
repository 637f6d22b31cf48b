#include "audio_io/common/DeviceLogText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string DeviceText(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

TEST(DeviceLogText, MarkersTakeTheArgumentsFromLeftToRight) {
  struct TTextCase {
    const char16_t* mPattern;
    std::initializer_list<TDeviceLogArgument> mArguments;
    const char* mExpected;
  };
  const TTextCase cases[] = {
      {u"failed with the error:%d", {-2147023170}, "failed with the error:-2147023170"},
      {u"COM FAILED to initialize (error: %x)!", {static_cast<int>(0x80010106u)}, "COM FAILED to initialize (error: 80010106)!"},
      {u"Successfully opened capture device: '%s' (%s)", {u"Mic", u"Shared"}, "Successfully opened capture device: 'Mic' (Shared)"},
      {u"  Channels:    %d -> %d", {6, 2}, "  Channels:    6 -> 2"},
      // A surplus marker stays, a surplus argument is dropped, other markers are text.
      {u"%d of %d", {1}, "1 of %d"},
      {u"%s", {u"a", u"b"}, "a"},
      {u"100%% at %s", {u"once"}, "100%% at once"},
      // A number in a text marker is written in decimal.
      {u"Sample Rate: %s", {48000}, "Sample Rate: 48000"},
      {u"ends in %", {5}, "ends in %"},
  };
  for (const TTextCase& c : cases) {
    EXPECT_EQ(DeviceText(DeviceLogText(c.mPattern, c.mArguments)), c.mExpected);
  }
}

}  // namespace
