#pragma once

// The buffers of a sample's data (TSample::TBuffer): a master buffer owns one float array per
// channel; an alias buffer shows the stretch of a master buffer between two slice markers,
// reading the markers' positions whenever asked, so that a moved marker moves the alias.
//
// Each channel array is one zero-filled block of frames + 3 floats from the framework
// allocator; the channel pointer points at the block's second float, so one guard value 0
// precedes the data and two follow it, and interpolating readers need no bounds checks.
//
// Buffers are shared by the documents (GUI thread) and the voices (audio thread) through their
// atomic reference counts. The data is written only before the buffer is announced or by the
// sample editor's edits. The last release on another thread posts the deletion to the GUI
// thread.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"

class TSample::TBuffer : public TReferenceCountable {
public:
  ~TBuffer() override = default;

  virtual bool IsAlias() const = 0;
  // Null for a channel the buffer does not have.
  virtual float* ChannelData(unsigned channel) = 0;
  virtual const float* ChannelData(unsigned channel) const = 0;
  float* LeftChannelData() { return ChannelData(0); }
  float* RightChannelData() { return ChannelData(1); }
  virtual unsigned NumberOfFrames() const = 0;
  virtual unsigned NumberOfChannels() const = 0;
  virtual int BitsPerSample() const = 0;
  virtual int SampleRate() const = 0;
  // The rate relative to 44100 Hz.
  float RateFactor() const { return static_cast<float>(SampleRate()) / 44100.0f; }
  // Bits or rate changed since the data was last written to a file.
  virtual bool FormatChanged() const = 0;
  virtual void SetFormat(int bits, int rate) = 0;
  virtual void ClearFormatChanged() = 0;
};

class TSample::TMasterBuffer : public TSample::TBuffer {
public:
  // Empty: no frames, no channels, no format.
  TMasterBuffer();
  // Allocates the channels when frames and channels are both non-zero, at most two; throws
  // TOutOfMemoryException, with nothing left allocated, when a channel cannot be had.
  TMasterBuffer(unsigned frames, unsigned channels, int bits, int rate);
  // The same without zeros in the frames (the guard values are cleared): for a reader that
  // writes every frame itself.
  struct TUncleared {};
  TMasterBuffer(unsigned frames, unsigned channels, int bits, int rate, TUncleared);
  ~TMasterBuffer() override;

  bool IsAlias() const override { return false; }
  float* ChannelData(unsigned channel) override { return channel < 2 ? mChannels[channel] : nullptr; }
  const float* ChannelData(unsigned channel) const override { return channel < 2 ? mChannels[channel] : nullptr; }
  unsigned NumberOfFrames() const override { return mFrames; }
  unsigned NumberOfChannels() const override { return mChannelCount; }
  int BitsPerSample() const override { return mBits; }
  int SampleRate() const override { return mRate; }
  bool FormatChanged() const override { return mFormatChanged; }
  void SetFormat(int bits, int rate) override;
  void ClearFormatChanged() override { mFormatChanged = false; }
  // Gives a buffer with frames a new, non-zero frame count, keeping the frames both counts
  // hold (new frames are not cleared) and the guard values: only before the buffer is shared.
  // Throws TOutOfMemoryException when a channel cannot grow; the buffer then holds its old
  // frames.
  void Resize(unsigned frames);

private:
  void FreeChannels();

  float* mChannels[2] = {nullptr, nullptr};
  unsigned mFrames = 0;
  unsigned mChannelCount = 0;
  int mBits = 0;
  int mRate = 0;
  bool mFormatChanged = false;
};

class TSample::TAliasBuffer : public TSample::TBuffer {
public:
  TAliasBuffer(const TPtr<TBuffer>& master, const TPtr<TSampleSliceMarker>& start,
               const TPtr<TSampleSliceMarker>& end);
  ~TAliasBuffer() override;

  bool IsAlias() const override { return true; }
  float* ChannelData(unsigned channel) override;
  const float* ChannelData(unsigned channel) const override;
  // 0 when the master has no frames or the end marker lies before the start marker.
  unsigned NumberOfFrames() const override;
  unsigned NumberOfChannels() const override { return mpMaster->NumberOfChannels(); }
  int BitsPerSample() const override { return mpMaster->BitsPerSample(); }
  int SampleRate() const override { return mpMaster->SampleRate(); }
  bool FormatChanged() const override { return false; }
  void SetFormat(int bits, int rate) override {}
  void ClearFormatChanged() override {}

  // The first frame of the stretch inside the master, kept within the master's frames.
  unsigned StartPosition() const;
  TBuffer& Master() const { return *mpMaster; }
  void SetMaster(const TPtr<TBuffer>& master) { mpMaster = master; }
  void SetEndMarker(const TPtr<TSampleSliceMarker>& end) { mpEnd = end; }

private:
  TPtr<TBuffer> mpMaster;
  TPtr<TSampleSliceMarker> mpStart;
  TPtr<TSampleSliceMarker> mpEnd;
};
