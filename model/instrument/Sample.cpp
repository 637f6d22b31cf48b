#include "model/instrument/Sample.h"

#include "base/core/ReadableException.h"
#include "base/files/File.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/FlacFile.h"
#include "formats/audio/WaveFile.h"

#include <algorithm>
#include <new>

namespace {

const char16_t kTemporaryReferencePrefix[] = u"//Temp:";
const char16_t kFileReferencePrefix[] = u"//File:";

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

// Moves every frame between the channels and the stream in blocks of the stream's size.
void TransferSampleBlocks(std::vector<std::vector<float>>& channels, int64_t frames, TAudioStream& stream,
                          void (TAudioStream::*transfer)(const TChannelBufferSet&, int)) {
  const int block = std::max(1, stream.PreferredBlockSize());
  std::vector<float*> pointers(channels.size());
  for (int64_t done = 0; done < frames;) {
    const int count = static_cast<int>(std::min<int64_t>(block, frames - done));
    for (std::size_t c = 0; c < channels.size(); ++c) {
      pointers[c] = channels[c].data() + done;
    }
    (stream.*transfer)(TChannelBufferSet{pointers.data(), static_cast<int>(pointers.size())}, count);
    done += count;
  }
}

}  // namespace

TSample::TSample() {
  AddObservableMember(mName, MemberNameToElementName(TString(u"mName")), kXmlReadWrite | kUndoable);
  AddObservableMember(mFileName, MemberNameToElementName(TString(u"mFileName")), kXmlReadWrite | kUndoable);
  AddObservableMember(mVolume, MemberNameToElementName(TString(u"mVolume")), kXmlReadWrite | kUndoable);
  AddObservableMember(mIsAlias, MemberNameToElementName(TString(u"mIsAlias")), kXmlReadWrite | kUndoable);
  AddObservableMember(mModulationSetIndex, MemberNameToElementName(TString(u"mModulationSetIndex")),
                      kXmlReadWrite | kUndoable);
  AddObservableMember(mDeviceChainIndex, MemberNameToElementName(TString(u"mDeviceChainIndex")),
                      kXmlReadWrite | kUndoable);
  InitTypeName();
}

TSample::~TSample() = default;

void TSample::SetFileReference(const TString& path, bool isTemporary) {
  if (path.IsEmpty()) {
    mFileName = TString();
    return;
  }
  TString reference(isTemporary ? kTemporaryReferencePrefix : kFileReferencePrefix);
  reference += path;
  mFileName = reference;
}

TString TSample::TakeTempFileReference() {
  const TString prefix(kTemporaryReferencePrefix);
  if (!mFileName.Value().StartsWith(prefix)) {
    return TString();
  }
  const TString path = mFileName.Value().SubString(prefix.Length());
  const TInternalChangeScope unrecorded(GetDocumentRoot());
  mFileName = TString();
  return path;
}

bool TSample::IsFileReferenceUnchanged() const {
  const TString prefix(kFileReferencePrefix);
  const TString& reference = mFileName.Value();
  if (!reference.StartsWith(prefix) || reference.EndsWithChar(u'*')) {
    return false;
  }
  return TFile(reference.SubString(prefix.Length())).Exists();
}

bool TSample::CreateSampleBuffer(int64_t frames, int channels, int bitsPerSample, int sampleRate) {
  if (frames <= 0 || channels <= 0) {
    mChannels.clear();
    mFrameCount = 0;
    mBitsPerSample = 0;
    mSampleRate = 0;
    return true;
  }
  std::vector<std::vector<float>> data;
  try {
    data.resize(static_cast<std::size_t>(channels));
    for (std::vector<float>& channel : data) {
      channel.assign(static_cast<std::size_t>(frames), 0.0f);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  mChannels.swap(data);
  mFrameCount = frames;
  mBitsPerSample = bitsPerSample;
  mSampleRate = sampleRate;
  return true;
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
  if (!CreateSampleBuffer(file->FrameCount(), file->Channels(), bits, file->SampleRate())) {
    throw TOutOfMemoryException();
  }
  TransferSampleBlocks(mChannels, mFrameCount, *file->Stream(), &TAudioStream::ReadFloatFrames);
  file->Close();
  (void)importLoop;
}

void TSample::SaveToFile(const TString& path, bool asFlac, bool writeLoopAndMarkers) {
  TPtr<TAudioFile> file;
  if (asFlac) {
    file = new TFlacFile();
  } else {
    file = new TWaveFile();
  }
  file->Create(path, mSampleRate, SampleFileFormatOfBits(mBitsPerSample, asFlac), ChannelCount());
  TransferSampleBlocks(mChannels, mFrameCount, *file->Stream(), &TAudioStream::WriteFloatFrames);
  file->Close();
  (void)writeLoopAndMarkers;
}
