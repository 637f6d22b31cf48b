#pragma once

// TMidiFile: a Standard MIDI File read into memory: the timing division and, per track, the
// events sorted into sixteen channel lists and one list of system and meta events, each event
// with its absolute time in ticks. Formats 0, 1 and 2 read alike; SMPTE-timed files are
// refused. It only reads: the importer turns the lists into patterns.
//
// Every length the file gives (of a chunk, a meta or system-exclusive event, a variable-length
// quantity) is bounded by the bytes the file really holds: a track chunk longer than the rest
// of the file fails before anything is allocated, a meta event's payload holds at most the
// bytes left in its track, and a variable-length quantity has at most four bytes. Damage
// inside a track's data is not detected: the parser never reads beyond the track, and what it
// reads is stored as events.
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
  // end of file!", "This is not a MIDI file! Wrong headerchunk description.", "This is not a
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

// The events of one track chunk's data.
TPtr<TMidiFile::TMidiFileTrack> ParseMidiTrack(const uint8_t* bytes, std::size_t count);
inline TPtr<TMidiFile::TMidiFileTrack> ParseMidiTrack(const std::vector<uint8_t>& bytes) {
  return ParseMidiTrack(bytes.data(), bytes.size());
}
