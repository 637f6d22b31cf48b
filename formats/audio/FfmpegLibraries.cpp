#include "formats/audio/FfmpegLibraries.h"

#include <dlfcn.h>

#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/version.h>
#include <libswresample/version_major.h>

TFfmpegLibraries::TNames TFfmpegLibraries::InstalledNames() {
  return TNames{
      "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
      "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
      "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
      "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
  };
}

const TFfmpegLibraries& TFfmpegLibraries::Process() {
  static const TFfmpegLibraries libraries(InstalledNames());
  return libraries;
}

TFfmpegLibraries::TFfmpegLibraries(const TNames& names) {
  void* util = OpenLibrary(names.mUtil);
  void* resample = util ? OpenLibrary(names.mResample) : nullptr;
  void* codec = resample ? OpenLibrary(names.mCodec) : nullptr;
  void* format = codec ? OpenLibrary(names.mFormat) : nullptr;
  if (!format) {
    CloseAll();
    return;
  }
  bool complete = true;
  // Looked up against the library that exports the function, so that a same-named symbol of
  // another loaded library (a host's own FFmpeg of another version) is never taken.
#define LUMBO_FFMPEG_LOOK_UP(library, name) \
  name = reinterpret_cast<decltype(name)>(EntryPoint(library, #name));   \
  complete = complete && name != nullptr;
#define LUMBO_FFMPEG_LOOK_UP_UTIL(name) LUMBO_FFMPEG_LOOK_UP(util, name)
#define LUMBO_FFMPEG_LOOK_UP_RESAMPLE(name) LUMBO_FFMPEG_LOOK_UP(resample, name)
#define LUMBO_FFMPEG_LOOK_UP_CODEC(name) LUMBO_FFMPEG_LOOK_UP(codec, name)
#define LUMBO_FFMPEG_LOOK_UP_FORMAT(name) LUMBO_FFMPEG_LOOK_UP(format, name)
  LUMBO_FFMPEG_UTIL_FUNCTIONS(LUMBO_FFMPEG_LOOK_UP_UTIL)
  LUMBO_FFMPEG_RESAMPLE_FUNCTIONS(LUMBO_FFMPEG_LOOK_UP_RESAMPLE)
  LUMBO_FFMPEG_CODEC_FUNCTIONS(LUMBO_FFMPEG_LOOK_UP_CODEC)
  LUMBO_FFMPEG_FORMAT_FUNCTIONS(LUMBO_FFMPEG_LOOK_UP_FORMAT)
#undef LUMBO_FFMPEG_LOOK_UP_FORMAT
#undef LUMBO_FFMPEG_LOOK_UP_CODEC
#undef LUMBO_FFMPEG_LOOK_UP_RESAMPLE
#undef LUMBO_FFMPEG_LOOK_UP_UTIL
#undef LUMBO_FFMPEG_LOOK_UP
  if (!complete) {
    CloseAll();
    return;
  }
  mLoaded = true;
}

TFfmpegLibraries::~TFfmpegLibraries() { CloseAll(); }

void* TFfmpegLibraries::OpenLibrary(const std::string& soname) {
  // Local: the plug-in's copy of FFmpeg never serves a host's lookups, nor the other way round.
  // Never unmapped once opened: FFmpeg fills tables and allocates once per process, held only
  // by its own statics, and is not made to start over in a later load of the plug-in.
  void* library = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) {
    const char* error = ::dlerror();
    mFailure = TString(error ? error : soname.c_str(), TString::kEncodingUtf8);
    return nullptr;
  }
  for (void*& slot : mLibraries) {
    if (!slot) {
      slot = library;
      break;
    }
  }
  return library;
}

void* TFfmpegLibraries::EntryPoint(void* library, const char* name) {
  ::dlerror();
  void* entry = ::dlsym(library, name);
  if (!entry && mFailure.IsEmpty()) {
    const char* error = ::dlerror();
    mFailure = TString(error ? error : name, TString::kEncodingUtf8);
  }
  return entry;
}

void TFfmpegLibraries::CloseAll() {
  mLoaded = false;
  // In the reverse order of opening: each library needs the ones opened before it.
  for (int i = kLibraryCount - 1; i >= 0; --i) {
    if (mLibraries[i]) {
      ::dlclose(mLibraries[i]);
      mLibraries[i] = nullptr;
    }
  }
}
