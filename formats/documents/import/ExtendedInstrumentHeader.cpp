/*
 * Reads FastTracker 2 instrument and sample headers into plain structs, then carries those structs
 * onto an instrument and its samples in separate apply steps. The readers go by the file position
 * alone, so calls must follow the order of the fields in the file. For a sample,
 * ApplyExtendedSampleHeader has to run before ReadExtendedSampleData, because the data step halves
 * the loop points the header step stored for 16-bit data. Counts and indexes from the file are
 * clamped before they reach a table, and sample data is limited to the bytes left.
 */
#include "formats/documents/import/ExtendedInstrumentHeader.h"

#include "base/files/File.h"
#include "formats/legacy/LegacyReading.h"
#include "model/devices/Envelope.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleModulationSet.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kExtendedEnvelopePoints = 12;
// Positions run from 0 to 324; a point at 325 no longer fits.
constexpr int kExtendedEnvelopeLength = 325;
constexpr float kExtendedEnvelopeTop = 64.0f;
constexpr int kExtendedMaxDecay = 4095;
constexpr int kExtendedKeyMapSamples = 15;
constexpr int kExtendedSampleRate = 44100;
// The base note for a relative note of 0; ExtendedSampleTuning subtracts from it.
constexpr int kExtendedBaseNote = 77;
constexpr int kHighestNote = 119;

// A view of one of the header's two envelopes, so volume and panning share one function. It holds
// a reference to the points, so it must not outlive the header. The five bytes are filled by
// position, and swapping two of them would still compile.
struct TExtendedEnvelope {
  const std::array<uint16_t, 24>& mPoints;
  uint8_t mCount;
  uint8_t mSustain;
  uint8_t mLoopStart;
  uint8_t mLoopEnd;
  uint8_t mType;
};

// The x position of the named point (a name beyond the table names its last point), at most
// the envelope's last position.
int ExtendedPointPosition(const std::array<uint16_t, 24>& points, int index) {
  // A sustain byte of 200 names point 11, whose x is element 22 of the 24. The point may lie past
  // the envelope's own count; its x is used all the same.
  const int point = std::clamp(index, 0, kExtendedEnvelopePoints - 1);
  return std::min<int>(points[static_cast<std::size_t>(2 * point)], kExtendedEnvelopeLength - 1);
}

void ApplyExtendedEnvelope(TSampleCompatibilityModulationDevice& device, const TExtendedEnvelope& envelope) {
  TEnvelope& nodes = device.Envelope();
  nodes.mLength = kExtendedEnvelopeLength;
  nodes.mPlayMode.SetEnumValue(TEnvelopeEnums::kLines);
  // The device may have been found rather than made, so points it already has must go first.
  nodes.DeleteAllPoints();
  const int count = std::clamp<int>(envelope.mCount, 0, kExtendedEnvelopePoints);
  for (int i = 0; i < count; ++i) {
    const int x = envelope.mPoints[static_cast<std::size_t>(2 * i)];
    const int y = envelope.mPoints[static_cast<std::size_t>(2 * i + 1)];
    // A point outside the range is dropped, not moved to the edge. A y of 32 becomes 0.5 and 64
    // becomes 1.0.
    if (x < kExtendedEnvelopeLength && y <= 64) {
      nodes.AddPoint(x, static_cast<float>(y) / kExtendedEnvelopeTop);
    }
  }
  // The file names points by index, while the device takes x positions, hence the lookup.
  device.mEnvelopeSustainPos = ExtendedPointPosition(envelope.mPoints, envelope.mSustain);
  device.mEnvelopeLoopStart = ExtendedPointPosition(envelope.mPoints, envelope.mLoopStart);
  device.mEnvelopeLoopEnd = ExtendedPointPosition(envelope.mPoints, envelope.mLoopEnd);
  // A type of 5, for example, turns the envelope and its loop on and leaves sustain off.
  device.mEnvelopeIsActive = (envelope.mType & 1) != 0;
  device.mEnvelopeLoopMode.SetEnumValue((envelope.mType & 4) != 0 ? TAudioTypes::kLoopModeForward
                                                                  : TAudioTypes::kLoopModeOff);
  device.mEnvelopeSustainIsActive = (envelope.mType & 2) != 0;
}

void SetParameterValue(TSampleModulationDeviceParameter& parameter, float value) { parameter.mValue = value; }

}  // namespace

TSampleCompatibilityModulationDevice* InstrumentCompatibilityDevice(TKorvaneInstrument& instrument, int target) {
  TInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  if (generator.GetModulationSetCount() == 0) {
    generator.InsertModulationSet(0);
  }
  TSampleModulationSet& set = *generator.ModulationSets().At(0);
  // An existing device for the target is reused, so asking twice does not add a second one.
  for (int i = 0; i < set.DeviceCount(); ++i) {
    auto* device = dynamic_cast<TSampleCompatibilityModulationDevice*>(set.GetDevice(i));
    if (device && device->mTarget.Value() == target) {
      return device;
    }
  }
  // The cast gives null when no device of this type was made, which is why callers test the
  // result.
  return dynamic_cast<TSampleCompatibilityModulationDevice*>(set.CreateAndInsertDevice(TString(u"Modulation"), target));
}

TExtendedInstrumentHeader ReadExtendedInstrumentHeader(TFile& file) {
  const TFileByteOrderScope native(file, TFile::kNativeByteOrder);
  TExtendedInstrumentHeader header;
  ReadByteArray(file, header.mKeyMap.data(), header.mKeyMap.size());
  ReadUInt16Array(file, header.mVolumeEnvelope.data(), header.mVolumeEnvelope.size());
  ReadUInt16Array(file, header.mPanningEnvelope.data(), header.mPanningEnvelope.size());
  // The order of this list is the order of the bytes in the file: both point counts, the volume
  // positions, the panning positions, then types and vibrato. Moving an entry would put values
  // into the wrong fields without any error.
  for (uint8_t* field : {&header.mVolumePoints, &header.mPanningPoints, &header.mVolumeSustain, &header.mVolumeLoopStart,
                         &header.mVolumeLoopEnd, &header.mPanningSustain, &header.mPanningLoopStart,
                         &header.mPanningLoopEnd, &header.mVolumeType, &header.mPanningType, &header.mVibratoType,
                         &header.mVibratoSweep, &header.mVibratoDepth, &header.mVibratoRate}) {
    file.ReadByte(*field);
  }
  file.ReadUInt16(header.mFadeOut);
  return header;
}

void ApplyExtendedInstrumentHeader(TKorvaneInstrument& instrument, const TExtendedInstrumentHeader& header,
                                   TExtendedFadeOut fadeOut, bool vibrato) {
  // Entries past the 96 keys of the file stay 0. The loop below writes 96 entries, so the table
  // must not be smaller than that.
  int table[TKorvaneInstrument::kLegacySplitMapSize] = {};
  for (std::size_t key = 0; key < header.mKeyMap.size(); ++key) {
    table[key] = std::clamp<int>(header.mKeyMap[key], 0, kExtendedKeyMapSamples);
  }
  instrument.SetLegacySplitMap(table);

  TSampleCompatibilityModulationDevice* volume =
      InstrumentCompatibilityDevice(instrument, TInstrumentTypes::kModulationTargetVolume);
  TSampleCompatibilityModulationDevice* panning =
      InstrumentCompatibilityDevice(instrument, TInstrumentTypes::kModulationTargetPanning);
  TSampleCompatibilityModulationDevice* pitch =
      InstrumentCompatibilityDevice(instrument, TInstrumentTypes::kModulationTargetPitch);
  if (volume) {
    ApplyExtendedEnvelope(*volume, {header.mVolumeEnvelope, header.mVolumePoints, header.mVolumeSustain,
                                    header.mVolumeLoopStart, header.mVolumeLoopEnd, header.mVolumeType});
    // A fade-out of 95 gives 95 for a module and 4000 for an instrument file. One of 5000 gives
    // 4095 and 0, since the clamp follows the subtraction.
    const int decay = fadeOut == TExtendedFadeOut::kModule ? header.mFadeOut : kExtendedMaxDecay - header.mFadeOut;
    SetParameterValue(volume->EnvelopeDecay(), static_cast<float>(std::clamp(decay, 0, kExtendedMaxDecay)));
  }
  if (panning) {
    ApplyExtendedEnvelope(*panning, {header.mPanningEnvelope, header.mPanningPoints, header.mPanningSustain,
                                     header.mPanningLoopStart, header.mPanningLoopEnd, header.mPanningType});
  }
  if (pitch && vibrato) {
    // With a depth of 0 the LFO keeps the mode it had; only amplitude and frequency are written.
    if (header.mVibratoDepth != 0) {
      pitch->mLfo1Mode = header.mVibratoType == 1 ? 1 : 0;
    }
    SetParameterValue(pitch->Lfo1Amplitude(), static_cast<float>(std::min<int>(header.mVibratoDepth, 127)));
    // A rate of 40 gives 60; from 85 up the result stays at 127.
    SetParameterValue(pitch->Lfo1Frequency(), std::min(static_cast<float>(header.mVibratoRate) * 1.5f, 127.0f));
  }
}

TExtendedSampleHeader ReadExtendedSampleHeader(TFile& file) {
  const TFileByteOrderScope native(file, TFile::kNativeByteOrder);
  TExtendedSampleHeader header;
  file.ReadUInt32(header.mLength);
  file.ReadUInt32(header.mLoopStart);
  file.ReadUInt32(header.mLoopLength);
  file.ReadByte(header.mVolume);
  uint8_t byte = 0;
  file.ReadByte(byte);
  // The byte is read unsigned and reinterpreted, so 0xF0 becomes -16.
  header.mFinetune = static_cast<int8_t>(byte);
  file.ReadByte(header.mType);
  file.ReadByte(header.mPanning);
  file.ReadByte(byte);
  header.mRelativeNote = static_cast<int8_t>(byte);
  // This byte is dropped, but it must be read for the name to start at the right place and the
  // header to total 40 bytes.
  file.ReadByte(byte);
  header.mName = ReadLegacyText(file, 22);
  return header;
}

TExtendedTuning ExtendedSampleTuning(int finetune, int relativeNote) {
  TExtendedTuning tuning{finetune, kExtendedBaseNote - relativeNote};
  // Finetune 0 gives 38 and 89 gives 127, the top of a signed byte. From 90 on the value continues
  // at -127 with the base note 2 lower, so the result fits the char it is later stored in.
  if (finetune <= 89) {
    tuning.mFinetune = finetune + 38;
  } else {
    tuning.mFinetune = finetune + 39 - 256;
    tuning.mBaseNote -= 2;
  }
  return tuning;
}

void ApplyExtendedSampleHeader(TSample& sample, const TExtendedSampleHeader& header, bool clampLevels) {
  sample.mNewNoteAction.SetEnumValue(TInstrumentTypes::kSampleNewNoteActionCut);
  // The loop points are stored as the file has them, in bytes; ReadExtendedSampleData turns them
  // into frames for 16-bit data.
  sample.mLoopStart = header.mLoopStart;
  sample.mLoopEnd = header.mLoopStart + header.mLoopLength;
  const float volume = static_cast<float>(header.mVolume) / 64.0f;
  const float panning = static_cast<float>(header.mPanning) / 256.0f;
  // A volume of 80 is 1.25 and is cut to 1 only with clampLevels. Panning reaches at most 255/256,
  // so the clamp never changes it.
  sample.mVolume = clampLevels ? std::clamp(volume, 0.0f, 1.0f) : volume;
  sample.mPanning = clampLevels ? std::clamp(panning, 0.0f, 1.0f) : panning;
  const TExtendedTuning tuning = ExtendedSampleTuning(header.mFinetune, header.mRelativeNote);
  sample.mFinetune = static_cast<char>(tuning.mFinetune);
  // A relative note far outside the keyboard keeps the base note on it.
  // The keyzones that the note-to-sample table becomes take the legacy base note.
  const int baseNote = std::clamp(tuning.mBaseNote, 0, kHighestNote);
  sample.mLegacyBaseNote = static_cast<char>(baseNote);
  sample.Mapping().mBaseNote = baseNote;
  // Ping-pong is 2 in the files and 3 in the engine; the other values are the engine's.
  const int loop = header.mType & 3;
  sample.mLoopMode.SetValue(loop == 2 ? TAudioTypes::kLoopModePingPong : loop);
  sample.mName = header.mName;
}

bool ReadExtendedSampleData(TFile& file, TSample& sample, const TExtendedSampleHeader& header, bool allowStereo,
                            bool requireAll) {
  const TFileByteOrderScope native(file, TFile::kNativeByteOrder);
  const bool wide = header.Is16Bit();
  const bool stereo = allowStereo && header.IsStereo();
  const int64_t valueSize = wide ? 2 : 1;
  const int64_t claimed = static_cast<int64_t>(header.mLength) / valueSize;
  if (requireAll) {
    // This throws before any buffer is made or any data is read.
    RequireLegacyBytes(file, claimed, valueSize);
  }
  // Only the values the file holds are read; the rest count as 0.
  const int64_t available = std::min(claimed, std::max<int64_t>(LegacyBytesLeft(file), 0) / valueSize);
  // A stereo sample of 1000 values has its left channel at 0..499 and its right at 500..999. If
  // the file holds only 300, both channels get 300 frames.
  const int64_t half = stereo ? claimed / 2 : claimed;
  const int64_t frames = std::min(half, available);
  // Bytes become frames here, so this must happen just once per applied header.
  if (wide) {
    sample.mLoopStart = sample.mLoopStart.Value() / 2;
    sample.mLoopEnd = sample.mLoopEnd.Value() / 2;
  }
  if (frames > static_cast<int64_t>(TSample::kMaximumFrameCount) ||
      !sample.CreateSampleBuffer(static_cast<unsigned>(frames), stereo ? 2 : 1, wide ? 16 : 8, kExtendedSampleRate)) {
    // The data is passed over so that the next sample's data can still be read from its own start.
    file.Skip(available * valueSize);
    return false;
  }
  std::vector<int16_t> values(static_cast<std::size_t>(available));
  if (wide) {
    ReadUInt16Array(file, reinterpret_cast<uint16_t*>(values.data()), values.size());
  } else {
    std::vector<uint8_t> bytes(values.size());
    ReadByteArray(file, bytes.data(), bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Scaling by 256 makes the 16-bit sum wrap exactly where an 8-bit sum would: deltas 127 and
      // 1 give 32512, then -32768.
      values[i] = static_cast<int16_t>(static_cast<int8_t>(bytes[i]) * 256);
    }
  }
  // One running sum over all values, left channel's first.
  int16_t sum = 0;
  // The sum carries over from call to call, so each index must be asked for once and in rising
  // order. A missing value adds nothing, so the level holds instead of falling to 0.
  const auto next = [&](int64_t index) {
    if (index < available) {
      // Wrapping is intended: deltas 30000 and 10000 end at -25536. The floats keep this 16-bit
      // scale.
      sum = static_cast<int16_t>(sum + values[static_cast<std::size_t>(index)]);
    }
    return static_cast<float>(sum);
  };
  float* left = sample.ChannelData(0);
  for (int64_t i = 0; i < frames; ++i) {
    left[i] = next(i);
  }
  if (stereo) {
    // The left half was read whole when the file holds any right value; else every right
    // value is missing and the sum stays.
    float* right = sample.ChannelData(1);
    for (int64_t i = 0; i < frames; ++i) {
      right[i] = next(half + i);
    }
  }
  // The header's loop can reach past the frames really read, so the clamp has to wait for the
  // buffer.
  sample.ClampLoopRange();
  return true;
}
