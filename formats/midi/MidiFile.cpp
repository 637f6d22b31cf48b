#include "formats/midi/MidiFile.h"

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

// Reads track data without ever passing its end: bytes beyond it read as 0.
class TTrackReader {
public:
  TTrackReader(const uint8_t* bytes, std::size_t count) : mBytes(bytes), mCount(count) {}

  bool AtEnd() const { return mPosition >= mCount; }
  std::size_t Remaining() const { return AtEnd() ? 0 : mCount - mPosition; }
  uint8_t Peek() const { return AtEnd() ? 0 : mBytes[mPosition]; }
  uint8_t Byte() {
    const uint8_t byte = Peek();
    ++mPosition;
    return byte;
  }
  // 7 bits per byte, most significant group first, every byte but the last with its top bit.
  uint32_t Quantity() {
    uint32_t value = 0;
    for (int i = 0; i < kMaximumQuantityBytes && !AtEnd(); ++i) {
      const uint8_t byte = Byte();
      value = (value << 7) | (byte & 0x7Fu);
      if (!(byte & 0x80)) {
        break;
      }
    }
    return value;
  }
  void Skip(std::size_t count) { mPosition += std::min(count, Remaining()); }
  // Up to `count` bytes, fewer when the data ends first.
  std::vector<uint8_t> Take(std::size_t count) {
    const std::size_t available = std::min(count, Remaining());
    std::vector<uint8_t> bytes(mBytes + mPosition, mBytes + mPosition + available);
    mPosition += available;
    return bytes;
  }

private:
  const uint8_t* mBytes;
  std::size_t mCount;
  std::size_t mPosition = 0;
};

// The data bytes that follow a status.
void ReadEventData(TTrackReader& reader, TMidiFileEvent& event) {
  const uint8_t status = event.mStatus;
  if ((status >= 0x80 && status <= 0xBF) || (status >= 0xE0 && status <= 0xEF)) {
    event.mData1 = reader.Byte();
    event.mData2 = reader.Byte();
  } else if (status >= 0xC0 && status <= 0xDF) {
    event.mData1 = reader.Byte();
  } else if (status == 0xF2) {
    reader.Skip(2);
  } else if (status == 0xF3) {
    reader.Skip(1);
  } else if (status == 0xF0 || status == 0xF7) {
    reader.Skip(reader.Quantity());
  } else if (status == 0xFF) {
    event.mData1 = reader.Byte();
    event.mData = reader.Take(reader.Quantity());
  }
}

[[noreturn]] void ThrowMidiError(const char16_t* text) {
  throw TReadableException(ExpandProductPlaceholders(TString(text)));
}

}  // namespace

TPtr<TMidiFileTrack> ParseMidiTrack(const uint8_t* bytes, std::size_t count) {
  TPtr<TMidiFileTrack> track(new TMidiFileTrack());
  TTrackReader reader(bytes, count);
  // Absolute times saturate instead of wrapping: a damaged file cannot send events back in time.
  int64_t time = 0;
  uint8_t status = 0;
  while (!reader.AtEnd()) {
    TPtr<TMidiFileEvent> event(new TMidiFileEvent());
    time = std::min<int64_t>(time + reader.Quantity(), std::numeric_limits<int32_t>::max());
    event->mTime = static_cast<int32_t>(time);
    // A data byte where a status belongs repeats the previous status (running status).
    if (!reader.AtEnd() && (reader.Peek() & 0x80)) {
      status = reader.Byte();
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
  const uint64_t fileSize = file.Size();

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
      const uint64_t position = static_cast<uint64_t>(file.Position());
      if (header.mSize > fileSize - std::min(position, fileSize)) {
        throw TReadableException(UnexpectedEndOfFileText());
      }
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
