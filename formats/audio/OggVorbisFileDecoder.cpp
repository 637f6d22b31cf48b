#include "formats/audio/OggVorbisFileDecoder.h"

#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

[[noreturn]] void RefuseOggVorbisFile(const char16_t* text) { throw TReadableException(ExpandProductPlaceholders(TString(text))); }

}  // namespace

TOggVorbisFileDecoder::TOggVorbisFileDecoder(TFile& file) : mSource(file), mVorbis(new OggVorbis_File()) {}

TOggVorbisFileDecoder::~TOggVorbisFileDecoder() {
  Detach();
  delete mVorbis;
}

void TOggVorbisFileDecoder::Open() {
  const ov_callbacks callbacks = {&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
  if (ov_open_callbacks(this, mVorbis, nullptr, 0, callbacks) < 0) {
    RefuseOggVorbisFile(u"File does not appear to be an OGG bitstream.");
  }
  mOpened = true;
  const vorbis_info* info = ov_info(mVorbis, -1);
  const ogg_int64_t total = ov_pcm_total(mVorbis, -1);
  // A length the stream cannot tell is as unknown as missing stream information.
  if (!info || total < 0) {
    RefuseOggVorbisFile(u"There was an unknown error while opening the OGG file.");
  }
  mFrameCount = total;
  mSampleRate = static_cast<int>(info->rate);
  mChannels = info->channels;
  mPosition = 0;
}

void TOggVorbisFileDecoder::Detach() {
  if (mOpened) {
    ov_clear(mVorbis);
    mOpened = false;
  }
  mSource.Detach();
}

bool TOggVorbisFileDecoder::PcmSeek(int64_t frame) {
  ++mPcmSeekCount;
  return ov_pcm_seek(mVorbis, frame) == 0;
}

bool TOggVorbisFileDecoder::Seek(int64_t frame) {
  if (frame == mPosition) {
    return true;
  }
  if (!mOpened || !PcmSeek(frame)) {
    return false;
  }
  mPosition = frame;
  return true;
}

void TOggVorbisFileDecoder::Read(void* buffer, int frames) {
  if (frames <= 0 || mChannels <= 0) {
    return;
  }
  const std::size_t frameBytes = static_cast<std::size_t>(mChannels) * 2;
  const std::size_t wanted = static_cast<std::size_t>(frames);
  char* out = static_cast<char*>(buffer);
  std::size_t filled = 0;
  // Reading on from elsewhere than asked would give the wrong samples: a failed seek reads as
  // silence.
  const bool positioned = mOpened && (ov_pcm_tell(mVorbis) == mPosition || PcmSeek(mPosition));
  while (positioned && filled < wanted) {
    const std::size_t missing = (wanted - filled) * frameBytes;
    const int length = static_cast<int>(std::min<std::size_t>(missing, INT_MAX));
    int stream = 0;
    const long got = ov_read(mVorbis, out + filled * frameBytes, length, 0, 2, 1, &stream);
    if (got <= 0) {
      break;  // the end, or a hole or error in the stream
    }
    filled += static_cast<std::size_t>(got) / frameBytes;
  }
  std::memset(out + filled * frameBytes, 0, (wanted - filled) * frameBytes);
  mPosition += frames;
}

// ---- vorbisfile callbacks: nothing may be thrown through the library

std::size_t TOggVorbisFileDecoder::ReadCallback(void* buffer, std::size_t size, std::size_t count, void* source) {
  if (size == 0) {
    return 0;
  }
  TCodecFileSource& file = static_cast<TOggVorbisFileDecoder*>(source)->mSource;
  return file.Read(buffer, size * count) / size;
}

int TOggVorbisFileDecoder::SeekCallback(void* source, int64_t offset, int origin) {
  TCodecFileSource& file = static_cast<TOggVorbisFileDecoder*>(source)->mSource;
  int64_t base = 0;
  if (origin == SEEK_CUR) {
    base = file.Position();
  } else if (origin == SEEK_END) {
    base = file.Size();
  } else if (origin != SEEK_SET) {
    return -1;
  }
  return base >= 0 && file.Seek(base + offset) ? 0 : -1;
}

// The file belongs to the audio file.
int TOggVorbisFileDecoder::CloseCallback(void*) { return 0; }

long TOggVorbisFileDecoder::TellCallback(void* source) {
  return static_cast<long>(static_cast<TOggVorbisFileDecoder*>(source)->mSource.Position());
}
