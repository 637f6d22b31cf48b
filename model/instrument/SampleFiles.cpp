// A sample's audio files: reading a file into a new buffer and writing the buffer, and the
// state of its file reference.

#include "base/core/ReadableException.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/FlacFile.h"
#include "formats/audio/WaveFile.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kSampleFileErrorSeverity = 2;

// The sample format written for a buffer depth: WAV keeps 8 bits unsigned and 32 bits as
// floats, FLAC takes signed integers. Depths between the standard ones (a 12-bit recording) are
// written in the next wider format, so that they still save.
ESampleFormat SampleFileFormatOfBits(int bits, bool asFlac) {
  if (bits <= 8) {
    return asFlac ? kSampleFormatSigned8 : kSampleFormatUnsigned8;
  }
  if (bits <= 16) {
    return kSampleFormatInt16;
  }
  if (bits <= 24) {
    return kSampleFormatInt24;
  }
  return asFlac ? kSampleFormatInt32 : kSampleFormatFloat32;
}

// Moves every frame between the buffer's channels and the stream in blocks of the stream's
// size.
void TransferSampleFileBlocks(TSample::TBuffer& buffer, TAudioStream& stream,
                              void (TAudioStream::*transfer)(const TChannelBufferSet&, int)) {
  const int64_t frames = buffer.NumberOfFrames();
  const int block = std::max(1, stream.PreferredBlockSize());
  std::vector<float*> pointers(buffer.NumberOfChannels());
  for (int64_t done = 0; done < frames;) {
    const int count = static_cast<int>(std::min<int64_t>(block, frames - done));
    for (std::size_t c = 0; c < pointers.size(); ++c) {
      pointers[c] = buffer.ChannelData(static_cast<unsigned>(c)) + done;
    }
    (stream.*transfer)(TChannelBufferSet{pointers.data(), static_cast<int>(pointers.size())}, count);
    done += count;
  }
}

const char16_t kSampleFileReferencePrefix[] = u"//File:";

}  // namespace

int64_t TSample::FrameCount() const { return mpBuffer->NumberOfFrames(); }

int TSample::ChannelCount() const { return static_cast<int>(mpBuffer->NumberOfChannels()); }

int TSample::BitsPerSample() const { return mpBuffer->BitsPerSample(); }

int TSample::SampleRate() const { return mpBuffer->SampleRate(); }

float* TSample::ChannelData(int channel) {
  return channel >= 0 ? mpBuffer->ChannelData(static_cast<unsigned>(channel)) : nullptr;
}

const float* TSample::ChannelData(int channel) const {
  return channel >= 0 ? static_cast<const TBuffer&>(*mpBuffer).ChannelData(static_cast<unsigned>(channel)) : nullptr;
}

bool TSample::IsFileReferenceUnchanged() const {
  const TString prefix(kSampleFileReferencePrefix);
  const TString& reference = mFileName.Value();
  if (!reference.StartsWith(prefix) || reference.EndsWithChar(u'*')) {
    return false;
  }
  return TFile(reference.SubString(prefix.Length())).Exists();
}

void TSample::LoadFromFile(const TString& path, bool importLoop) {
  TPtr<TAudioFile> file;
  TString errorText;
  if (!OpenAudioFileForReading(path, file, errorText)) {
    throw TReadableException(errorText);
  }
  if (file->Channels() > 2) {
    throw TReadableException(TString(u"Unsupported sample file. Maximum supported channel count is 2."));
  }
  const int bits = file->BitsPerSample();
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    throw TReadableException(TString(u"Unsupported sample file. Only 8, 16, 24 and 32 bit samples are supported."));
  }
  if (file->FrameCount() < 0 || file->FrameCount() > kMaximumFrameCount ||
      !CreateSampleBuffer(static_cast<unsigned>(file->FrameCount()), static_cast<unsigned>(file->Channels()), bits,
                          file->SampleRate())) {
    throw TOutOfMemoryException();
  }
  TransferSampleFileBlocks(*mpBuffer, *file->Stream(), &TAudioStream::ReadFloatFrames);
  file->Close();
  RebuildOverview();
  (void)importLoop;
}

void TSample::SaveToFile(const TString& path, bool asFlac, bool writeLoopAndMarkers) {
  TPtr<TAudioFile> file;
  if (asFlac) {
    file = new TFlacFile();
  } else {
    file = new TWaveFile();
  }
  file->Create(path, mpBuffer->SampleRate(), SampleFileFormatOfBits(mpBuffer->BitsPerSample(), asFlac),
               ChannelCount());
  TransferSampleFileBlocks(*mpBuffer, *file->Stream(), &TAudioStream::WriteFloatFrames);
  file->Close();
  (void)writeLoopAndMarkers;
}

// ---- FLAC eligibility and backing files

bool TSample::IsFlacEligible() const {
  // The rates and depths libFLAC's encoder accepts.
  constexpr int kMaximumFlacRate = 655350;
  const int rate = mpBuffer->SampleRate();
  const int bits = mpBuffer->BitsPerSample();
  return rate >= 1 && rate <= kMaximumFlacRate && (bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

TStringDeque TSample::SampleFilePatterns(bool allowFlacAbove24Bits) const {
  TStringDeque patterns{TString(u"*.wav")};
  if (IsFlacEligible() && (allowFlacAbove24Bits || mpBuffer->BitsPerSample() <= 24)) {
    patterns.push_back(TString(u"*.flac"));
  }
  return patterns;
}

void TSample::EnsureBackedByFile(bool withoutUndo) {
  if (FrameCount() == 0) {
    return;
  }
  const TString path = GetFileReferencePath();
  if (!path.IsEmpty() && !mpBuffer->FormatChanged() && !IsFileReferenceModified() && TFile(path).Exists()) {
    return;
  }
  auto* song = dynamic_cast<TKorvaneSong*>(GetDocumentRoot());
  if (!song) {
    return;
  }
  const bool asFlac = IsFlacEligible();
  const TString target = song->NewTempSampleRefPath(TString(asFlac ? u".flac" : u".wav"));
  const auto write = [&] {
    try {
      SaveToFile(target, asFlac, false);
      mpBuffer->ClearFormatChanged();
      SetFileReference(target, true);
    } catch (const TReadableException& exception) {
      ClearFileReference();
      ShowStatusMessage(exception.Message(), kSampleFileErrorSeverity);
    }
  };
  if (withoutUndo) {
    const TInternalChangeScope unrecorded(song);
    write();
  } else {
    write();
  }
}
