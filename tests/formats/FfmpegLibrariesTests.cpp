#include "formats/audio/FfmpegLibraries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The installed libraries, opened by name as the decoder opens them.
TEST(FfmpegLibraries, TheInstalledLibrariesOpenWithEveryEntryPoint) {
  const TFfmpegLibraries& libraries = TFfmpegLibraries::Process();
  ASSERT_TRUE(libraries.IsLoaded()) << libraries.Failure().ToStdString(TString::kEncodingUtf8);
  EXPECT_TRUE(libraries.Failure().IsEmpty());
  EXPECT_EQ(&libraries, &TFfmpegLibraries::Process());
  // A call through the entry points reaches the library itself.
  EXPECT_EQ(libraries.av_get_packed_sample_fmt(AV_SAMPLE_FMT_FLTP), AV_SAMPLE_FMT_FLT);
  EXPECT_NE(libraries.avcodec_find_decoder(AV_CODEC_ID_MP3), nullptr);
}

// A missing library, or one without the entry points, leaves nothing loaded and says why.
TEST(FfmpegLibraries, AMissingLibraryOrEntryPointLeavesNothingLoaded) {
  const TFfmpegLibraries::TNames installed = TFfmpegLibraries::InstalledNames();
  struct TCase {
    const char* mLabel;
    TFfmpegLibraries::TNames mNames;
    std::string mNamedInFailure;
  };
  TFfmpegLibraries::TNames missingCodec = installed;
  missingCodec.mCodec = "liblumbo-no-such-codec.so.1";
  // The C library exports none of the decoder's functions.
  TFfmpegLibraries::TNames withoutEntryPoints = installed;
  withoutEntryPoints.mFormat = "libc.so.6";
  const TCase cases[] = {
      {"a library is missing", missingCodec, "liblumbo-no-such-codec.so.1"},
      {"an entry point is missing", withoutEntryPoints, "av_read_frame"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mLabel);
    const TFfmpegLibraries libraries(test.mNames);
    EXPECT_FALSE(libraries.IsLoaded());
    EXPECT_NE(libraries.Failure().ToStdString(TString::kEncodingUtf8).find(test.mNamedInFailure), std::string::npos)
        << libraries.Failure().ToStdString(TString::kEncodingUtf8);
  }
}

}  // namespace
