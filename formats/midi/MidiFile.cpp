#include "formats/midi/MidiFile.h"

#include "base/files/BoundedReading.h"
#include "base/files/File.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "formats/chunks/ChunkHeader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

using TMidiFileEvent = TMidiFile::TMidiFileEvent;
using TMidiFileTrack = TMidiFile::TMidiFileTrack;

// A variable-length quantity holds at most four bytes (28 bits) in a standard file.
constexpr int kMaximumQuantityBytes = 4;

// 7 bits per byte, most significant group first, every byte but the last with its top bit; a
// quantity that the data ends inside is a cut file.
uint32_t ReadQuantity(TBoundedByteReader& reader) {
  uint32_t value = 0;
  for (int i = 0; i < kMaximumQuantityBytes; ++i) {
    const uint8_t byte = reader.Byte();
    value = (value << 7) | (byte & 0x7Fu);
    if (!(byte & 0x80)) {
      break;
    }
  }
  return value;
}

// The data bytes that follow a status.
void ReadEventData(TBoundedByteReader& reader, TMidiFileEvent& event) {
  const uint8_t status = event.mStatus;
  if ((status >= 0x80 && status <= 0xBF) || (status >= 0xE0 && status <= 0xEF)) {
    event.mData1 = reader.Byte();
    event.mData2 = reader.Byte();
  } else if (status >= 0xC0 && status <= 0xDF) {
    event.mData1 = reader.Byte();
  } else if (status == 0xF2) {
    reader.Skip(2);
  } else if (status == 0xF1 || status == 0xF3) {
    // A time code quarter frame holds one data byte, as a song select does.
    reader.Skip(1);
  } else if (status == 0xF0 || status == 0xF7) {
    reader.Skip(ReadQuantity(reader));
  } else if (status == 0xFF) {
    event.mData1 = reader.Byte();
    const uint32_t length = ReadQuantity(reader);
    const uint8_t* payload = reader.Take(length);
    event.mData.assign(payload, payload + length);
  }
}

[[noreturn]] void ThrowMidiError(const char16_t* text) {
  throw TReadableException(ExpandProductPlaceholders(TString(text)));
}

}  // namespace

TPtr<TMidiFileTrack> ParseMidiTrack(const uint8_t* bytes, std::size_t count) {
  TPtr<TMidiFileTrack> track(new TMidiFileTrack());
  TBoundedByteReader reader(bytes, count);
  // Absolute times saturate instead of wrapping: a damaged file cannot send events back in time.
  int64_t time = 0;
  uint8_t runningStatus = 0;
  while (!reader.AtEnd()) {
    TPtr<TMidiFileEvent> event(new TMidiFileEvent());
    time = std::min<int64_t>(time + ReadQuantity(reader), std::numeric_limits<int32_t>::max());
    event->mTime = static_cast<int32_t>(time);
    // A data byte where a status belongs repeats the last channel status (running status).
    // Meta, system-exclusive and the other system events have no running status and leave the
    // channel's as it was: the data bytes after a text event belong to the next note.
    uint8_t status = runningStatus;
    if (reader.PeekByte() & 0x80) {
      status = reader.Byte();
      if (status < 0xF0) {
        runningStatus = status;
      }
    }
    event->mStatus = status;
    ReadEventData(reader, *event);
    const int list = status < 0xF0 ? (status & 0x0F) : TMidiFileTrack::kSystemList;
    track->mEventLists[static_cast<std::size_t>(list)].push_back(event);
  }
  return track;
}

TMidiFile::TMidiFile() = default;

TMidiFile::~TMidiFile() = default;

void TMidiFile::Load(const TString& path) {
  TFile file(path);
  if (!FileExists(path) || !file.Open(TFile::kModeRead)) {
    ThrowMidiError(u"Could not open the file!");
  }
  file.SetByteOrder(TFile::kBigEndianByteOrder);

  uint8_t id[4];
  file.ReadExactly(id, sizeof id);
  if (std::memcmp(id, "MThd", sizeof id) != 0) {
    ThrowMidiError(u"This is not a MIDI file! Wrong headerchunk description.");
  }
  uint32_t headerSize = 0;
  file.ReadUInt32(headerSize);
  if (headerSize != 6) {
    ThrowMidiError(u"This is not a MIDI file! Wrong header size.");
  }
  int16_t format = 0;
  int16_t trackCount = 0;
  int16_t division = 0;
  file.ReadInt16(format);
  file.ReadInt16(trackCount);
  file.ReadInt16(division);
  // A negative division counts SMPTE frames instead of ticks per quarter note.
  if (division < 1) {
    ThrowMidiError(u"Sorry, SMPTE timecode is not supported!");
  }
  mTicksPerQuarterNote = division;
  mTracks.clear();
  mTracks.resize(static_cast<uint16_t>(trackCount));

  const uint32_t trackId = FourCharCode(TString(u"MTrk"));
  for (TPtr<TMidiFileTrack>& track : mTracks) {
    for (;;) {
      TChunkHeader header;
      ReadChunkHeader(header, file);
      if (header.mId != trackId) {
        file.Skip(header.mSize);
        continue;
      }
      RequireFileBytes(file, header.mSize, 1);
      std::vector<uint8_t> data(header.mSize);
      if (!data.empty()) {
        file.ReadExactly(data.data(), data.size());
      }
      track = ParseMidiTrack(data);
      break;
    }
  }
  file.Close();
}
