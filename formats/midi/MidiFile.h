#pragma once

// TMidiFile: a Standard MIDI File read into memory: the timing division and, per track, the
// events sorted into sixteen channel lists and one list of system and meta events, each event
// with its absolute time in ticks. Formats 0, 1 and 2 read alike; SMPTE-timed files are
// refused. It only reads: the importer turns the lists into patterns.
//
// The file is read through the bounded readers of base/files/BoundedReading.h: every length it
// gives (of a chunk, a meta or system-exclusive event, a variable-length quantity) is checked
// against the bytes it really holds before it is used, and an event that its track's data ends
// inside (a chunk cut short, a length that runs past it) refuses the file with "Unexpected end
// of file!" instead of reading zeros. A variable-length quantity has at most four bytes.
//
// Running status repeats the last channel status (0x80 to 0xEF) only: meta, system-exclusive
// and the other system events leave it as it was, so the data bytes after a text event belong
// to the note before it.
//
// A file object and its tracks belong to one thread at a time.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class TString;

class TMidiFile {
public:
  class TMidiFileEvent : public TReferenceCountable {
  public:
    int32_t mTime = 0;    // ticks from the start of the track
    uint8_t mStatus = 0;  // the channel of a channel event in the low 4 bits
    uint8_t mData1 = 0;   // the first data byte; the type of a meta event
    uint8_t mData2 = 0;   // the second data byte
    std::vector<uint8_t> mData;  // the payload of a meta event
  };

  using TEventList = std::deque<TPtr<TMidiFileEvent>>;

  class TMidiFileTrack : public TReferenceCountable {
  public:
    static constexpr int kChannelCount = 16;
    // The list of the events with a status of 0xF0 and above.
    static constexpr int kSystemList = 16;

    // Lists 0 to 15 hold the events of MIDI channels 0 to 15, list 16 the system and meta
    // events; file order inside each list.
    std::array<TEventList, kChannelCount + 1> mEventLists;
  };

  TMidiFile();
  virtual ~TMidiFile();
  TMidiFile(const TMidiFile&) = delete;
  TMidiFile& operator=(const TMidiFile&) = delete;

  // Reads the whole file. Throws TReadableException: "Could not open the file!", "Unexpected
  // end of file!" (also for a track whose data ends inside an event), "This is not a MIDI file! Wrong headerchunk description.", "This is not a
  // MIDI file! Wrong header size." and "Sorry, SMPTE timecode is not supported!". After a
  // failure the object keeps the division and the tracks read before it.
  void Load(const TString& path);

  // One entry per track the header announces (null for those a failed load did not reach).
  const std::vector<TPtr<TMidiFileTrack>>& Tracks() const { return mTracks; }
  int TicksPerQuarterNote() const { return mTicksPerQuarterNote; }

private:
  std::vector<TPtr<TMidiFileTrack>> mTracks;
  int32_t mTicksPerQuarterNote = 0;
};

// The events of one track chunk's data; throws "Unexpected end of file!" when the data ends
// inside an event.
TPtr<TMidiFile::TMidiFileTrack> ParseMidiTrack(const uint8_t* bytes, std::size_t count);
inline TPtr<TMidiFile::TMidiFileTrack> ParseMidiTrack(const std::vector<uint8_t>& bytes) {
  return ParseMidiTrack(bytes.data(), bytes.size());
}
