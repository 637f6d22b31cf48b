#pragma once

// TSample: one sample of an instrument's sample generator. This form holds the sample's name,
// volume, file reference, alias flag and its set and chain indices, with a plain sample
// buffer (one float vector per channel at the full scale of +-32768) and the audio-file
// reading and writing that instrument files need; the sample buffers with guard values and
// the overview replace the buffer.
//
// The file reference (mFileName) is empty, "//File:" + path (the data equals that file) or
// "//Temp:" + path (the program wrote the data to a temporary file of the song).

#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

#include <cstdint>
#include <vector>

class TSample : public TDocumentNode {
public:
  TSample();
  ~TSample() override;

  // Stores "//Temp:" + path, or "//File:" + path; an empty path clears the reference.
  void SetFileReference(const TString& path, bool isTemporary);
  void ClearFileReference() { SetFileReference(TString(), false); }
  // For a "//Temp:" reference: clears it without recording undo and returns the path; else the
  // empty text.
  TString TakeTempFileReference();
  // A "//File:" reference without a trailing "*" whose file exists.
  bool IsFileReferenceUnchanged() const;
  // An alias shows a stretch of the generator's first sample and owns no data of its own.
  bool IsAlias() const { return mIsAlias.Value(); }
  // Writes the data to a temporary file of the song unless an unchanged file holds it already;
  // nothing to write in this form.
  void EnsureBackedByFile(bool recordUndo) {}

  // ---- sample data
  // Replaces the data by zeroed frames of the format; 0 frames or channels give no data (rate
  // and bits 0). False, the old data kept, when the buffer cannot be made.
  bool CreateSampleBuffer(int64_t frames, int channels, int bitsPerSample, int sampleRate);
  bool HasSampleData() const { return mFrameCount > 0; }
  int64_t FrameCount() const { return mFrameCount; }
  int ChannelCount() const { return static_cast<int>(mChannels.size()); }
  int BitsPerSample() const { return mBitsPerSample; }
  int SampleRate() const { return mSampleRate; }
  float* ChannelData(int channel) { return mChannels[static_cast<std::size_t>(channel)].data(); }
  const float* ChannelData(int channel) const { return mChannels[static_cast<std::size_t>(channel)].data(); }
  // Reads an audio file into a new buffer; throws TReadableException with the reader's text,
  // for more than two channels and for depths other than 8, 16, 24 and 32 bits. Loops are not
  // taken over in this form.
  void LoadFromFile(const TString& path, bool importLoop);
  // Writes every frame of every channel as FLAC or WAV in the format of the buffer's bits;
  // the writers' exceptions pass through.
  void SaveToFile(const TString& path, bool asFlac, bool writeLoopAndMarkers);

  TObservableBaseType<TString> mName;
  TObservableBaseType<TString> mFileName;
  // A linear gain.
  TObservableBaseType<float> mVolume{1.0f};
  // The sample is a slice of the generator's first sample: its data is the master's.
  TObservableBaseType<bool> mIsAlias{false};
  // Indices into the generator's modulation sets and sample effect chains; -1 for none.
  TObservableBaseType<int> mModulationSetIndex{-1};
  TObservableBaseType<int> mDeviceChainIndex{-1};

private:
  std::vector<std::vector<float>> mChannels;
  int64_t mFrameCount = 0;
  int mBitsPerSample = 0;
  int mSampleRate = 0;
};
