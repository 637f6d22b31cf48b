/*
 * Builds MIDI files and bare track data byte by byte and checks which events the parser makes of
 * them, or which text it refuses them with. Small builders assemble headers and chunks, and
 * Describe turns each event into a line of decimal numbers, so that a whole list is compared at
 * once. Tests of single tracks call ParseMidiTrack directly; tests of headers and chunks write a
 * file through the fixture and load it. Event times are absolute ticks, summed from the delta
 * times in the data.
 */
#include "formats/midi/MidiFile.h"

#include "base/text/String.h"

#include "tests/formats/FormatsTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

using TMidiFileEvent = TMidiFile::TMidiFileEvent;
using TMidiFileTrack = TMidiFile::TMidiFileTrack;

// The index of the last event list. Channel events go to the list of their channel, the low four
// bits of the status, and statuses from 0xF0 up go here.
constexpr int kSystem = TMidiFileTrack::kSystemList;
constexpr const char* kEndOfFileText = "Unexpected end of file!";

// Takes ints so that callers can mix characters, shifts and hex values in one list; only the low 8
// bits of each are kept.
void Append(TBytes& bytes, std::initializer_list<int> values) {
  for (int value : values) {
    bytes.push_back(static_cast<uint8_t>(value));
  }
}
// MIDI files store numbers with the high byte first: 6 becomes 0, 0, 0, 6. The casts are needed
// because a braced list refuses to narrow uint32_t to int.
void AppendMidiBig32(TBytes& bytes, uint32_t value) {
  Append(bytes, {int(value >> 24), int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)});
}

// Always writes six bytes of fields, whatever length announces, so a length of 7 makes a header
// that contradicts itself.
TBytes Header(int format, int trackCount, int division, uint32_t length = 6) {
  TBytes bytes = {'M', 'T', 'h', 'd'};
  AppendMidiBig32(bytes, length);
  Append(bytes, {format >> 8, format & 0xFF, trackCount >> 8, trackCount & 0xFF, (division >> 8) & 0xFF,
                 division & 0xFF});
  return bytes;
}

// The length always matches the data, so tests of cut or oversized chunks shorten the result or
// write the chunk by hand. The id must have at least four characters.
TBytes MidiChunk(const char* id, const TBytes& data) {
  TBytes bytes(id, id + 4);
  AppendMidiBig32(bytes, static_cast<uint32_t>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

TBytes Joined(std::initializer_list<TBytes> parts) {
  TBytes bytes;
  for (const TBytes& part : parts) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  return bytes;
}

// An event as "time status data1 data2 [payload bytes]" for comparisons.
std::string Describe(const TMidiFileEvent& event) {
  // std::to_string prints the bytes as numbers, not as characters. A marker with the text "x" at
  // time 0 reads "0 255 6 0 120": status 0xFF, type 6, unused second byte, payload.
  std::string text = std::to_string(event.mTime) + " " + std::to_string(event.mStatus) + " " +
                     std::to_string(event.mData1) + " " + std::to_string(event.mData2);
  for (uint8_t byte : event.mData) {
    text += " " + std::to_string(byte);
  }
  return text;
}

std::vector<std::string> Describe(const TMidiFile::TEventList& list) {
  std::vector<std::string> texts;
  for (const TPtr<TMidiFileEvent>& event : list) {
    texts.push_back(Describe(*event));
  }
  return texts;
}

std::vector<std::string> Events(const TPtr<TMidiFileTrack>& track, int list) {
  return Describe(track->mEventLists[static_cast<std::size_t>(list)]);
}

// Every list but the ones named is empty.
void ExpectOnlyLists(const TPtr<TMidiFileTrack>& track, std::initializer_list<int> lists) {
  // Runs up to and including kSystem. The named lists are passed over without a check; the tests
  // compare those with Events.
  for (int list = 0; list <= kSystem; ++list) {
    if (std::find(lists.begin(), lists.end(), list) == lists.end()) {
      EXPECT_TRUE(track->mEventLists[static_cast<std::size_t>(list)].empty()) << "list " << list;
    }
  }
}

// One TMidiFile serves all loads of a test, so a second load also shows that it replaces what the
// first one left.
class MidiFileTest : public ::testing::Test {
protected:
  // Writes over the same song.mid each time, so earlier bytes do not remain.
  void Load(const TBytes& bytes) {
    mFolder.WriteBytes("song.mid", bytes);
    mFile.Load(mFolder.Path("song.mid"));
  }
  // Gives "(nothing thrown)" when the load succeeds, so a file that should be refused shows up as
  // a wrong text.
  std::string LoadError(const TBytes& bytes) {
    return ExceptionText([&] { Load(bytes); });
  }

  TTempFolder mFolder;
  TMidiFile mFile;
};

TEST_F(MidiFileTest, FormatZeroWithOneTrack) {
  // Delta 0x60 puts the note's end at 96 ticks, and the end-of-track event follows with delta 0,
  // also at 96. It is kept as an event of its own, with the meta type 47 as first data byte.
  Load(Joined({Header(0, 1, 96), MidiChunk("MTrk", {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00})}));
  EXPECT_EQ(mFile.TicksPerQuarterNote(), 96);
  ASSERT_EQ(mFile.Tracks().size(), 1u);
  const TPtr<TMidiFileTrack>& track = mFile.Tracks()[0];
  EXPECT_EQ(Events(track, 0), (std::vector<std::string>{"0 144 60 100", "96 128 60 0"}));
  EXPECT_EQ(Events(track, kSystem), (std::vector<std::string>{"96 255 47 0"}));
  ExpectOnlyLists(track, {0, kSystem});
}

TEST(MidiFile, RunningStatusRepeatsTheLastStatus) {
  // After delta 0x10 comes 0x3E, which is below 0x80 and so no status: it is the first data byte
  // of another 0x90 event.
  const TPtr<TMidiFileTrack> track = ParseMidiTrack({0x00, 0x90, 0x3C, 0x64, 0x10, 0x3E, 0x64});
  EXPECT_EQ(Events(track, 0), (std::vector<std::string>{"0 144 60 100", "16 144 62 100"}));
  ExpectOnlyLists(track, {0});
}

// Only channel statuses become the running status. Meta and system exclusive events leave it
// alone, so 0xC5 (197) still holds after both.
TEST(MidiFile, RunningStatusAfterMetaAndOneByteStatuses) {
  const TPtr<TMidiFileTrack> track = ParseMidiTrack({
      0x00, 0xC5, 0x07,              // program change, channel 5
      0x00, 0x09,                    // again, running status
      0x00, 0xFF, 0x06, 0x01, 'x',   // marker
      0x00, 0x05,                    // the channel's running status again, not the marker's
      0x01, 0xF0, 0x01, 0xF7,        // system exclusive
      0x00, 0x0B,                    // and after it too
  });
  EXPECT_EQ(Events(track, 5), (std::vector<std::string>{"0 197 7 0", "0 197 9 0", "0 197 5 0", "1 197 11 0"}));
  // The marker keeps its payload, while the system exclusive event leaves only its status and
  // time.
  EXPECT_EQ(Events(track, kSystem), (std::vector<std::string>{"0 255 6 0 120", "1 240 0 0"}));
}

// A text event between two notes of running status, as sequencers write lyrics: the second
// note is no second text event that swallows the rest of the track.
TEST(MidiFile, ANoteAfterATextEventKeepsTheRunningStatus) {
  // If 0xFF became the running status, 0x3E after the text would be taken as a meta type and 0x7F
  // as a length of 127 bytes, more than the track has left.
  const TPtr<TMidiFileTrack> track = ParseMidiTrack({0x00, 0x90, 0x3C, 0x7F, 0x60, 0x3C, 0x00,  //
                                                     0x00, 0xFF, 0x01, 0x01, 0x41,              //
                                                     0x00, 0x3E, 0x7F, 0x60, 0x3E, 0x00,        //
                                                     0x00, 0xFF, 0x2F, 0x00});
  EXPECT_EQ(Events(track, 0), (std::vector<std::string>{"0 144 60 127", "96 144 60 0", "96 144 62 127",
                                                         "192 144 62 0"}));
  EXPECT_EQ(Events(track, kSystem), (std::vector<std::string>{"96 255 1 0 65", "192 255 47 0"}));
}

// A time code quarter frame holds one data byte, which is no delta time of the next event.
TEST(MidiFile, AQuarterFrameSkipsItsDataByte) {
  // If 0x7F were not skipped, it would be read as a delta time of 127 and the note would start
  // late.
  const TPtr<TMidiFileTrack> track = ParseMidiTrack({0x00, 0xF1, 0x7F, 0x00, 0x90, 0x3C, 0x64, 0x10, 0x3C, 0x00});
  EXPECT_EQ(Events(track, 0), (std::vector<std::string>{"0 144 60 100", "16 144 60 0"}));
  EXPECT_EQ(Events(track, kSystem), (std::vector<std::string>{"0 241 0 0"}));
}

TEST(MidiFile, DataBytesOfEveryStatus) {
  // The low four bits choose the list: 0xA1 goes to list 1 and 0xE4 to list 4. A wrong number of
  // data bytes for one status would shift every event after it, and the deltas of 1 near the end
  // make such a shift visible in the times.
  const TPtr<TMidiFileTrack> track = ParseMidiTrack({
      0x00, 0xA1, 0x40, 0x20,  // polyphonic pressure: two bytes
      0x00, 0xB2, 0x07, 0x64,  // control change: two bytes
      0x00, 0xD3, 0x50,        // channel pressure: one byte
      0x00, 0xE4, 0x00, 0x40,  // pitch bend: two bytes
      0x00, 0xF1, 0x23,        // time code quarter frame: one byte skipped
      0x00, 0xF2, 0x10, 0x20,  // song position: two bytes skipped
      0x01, 0xF3, 0x05,        // song select: one byte skipped
      0x01, 0xF6,              // tune request: nothing
      0x01, 0xF8,              // clock: nothing
      0x01, 0xF7, 0x02, 0x01, 0x02,  // escape: a length and its bytes skipped
      0x01, 0xFE,              // active sensing
  });
  EXPECT_EQ(Events(track, 1), (std::vector<std::string>{"0 161 64 32"}));
  EXPECT_EQ(Events(track, 2), (std::vector<std::string>{"0 178 7 100"}));
  EXPECT_EQ(Events(track, 3), (std::vector<std::string>{"0 211 80 0"}));
  EXPECT_EQ(Events(track, 4), (std::vector<std::string>{"0 228 0 64"}));
  // Skipped bytes are not stored: the data fields of these events stay 0.
  EXPECT_EQ(Events(track, kSystem), (std::vector<std::string>{"0 241 0 0", "0 242 0 0", "1 243 0 0", "2 246 0 0",
                                                               "3 248 0 0", "4 247 0 0", "5 254 0 0"}));
}

TEST(MidiFile, SystemExclusiveSkipsItsBytes) {
  const TPtr<TMidiFileTrack> track =
      ParseMidiTrack({0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x20, 0x91, 0x40, 0x50});
  EXPECT_EQ(Events(track, kSystem), (std::vector<std::string>{"0 240 0 0"}));
  EXPECT_EQ(Events(track, 1), (std::vector<std::string>{"32 145 64 80"}));
}

TEST(MidiFile, VariableLengthDeltaTimes) {
  // Each byte adds seven bits and its high bit says that another follows: 0x81 0x00 is 1 * 128 +
  // 0. Four full bytes give 28 bits, 268435455, and the second event keeps the running status
  // 0x90.
  const TPtr<TMidiFileTrack> track = ParseMidiTrack({
      0x81, 0x00, 0x90, 0x3C, 0x64,        // 128
      0xFF, 0xFF, 0xFF, 0x7F, 0x3C, 0x00,  // the largest quantity, 0x0FFFFFFF
  });
  const std::vector<std::string> channel = Events(track, 0);
  ASSERT_EQ(channel.size(), 2u);
  EXPECT_EQ(channel[0], "128 144 60 100");
  EXPECT_EQ(channel[1], std::to_string(128 + 0x0FFFFFFF) + " 144 60 0");
  // A text whose length takes two bytes (128): read whole, and a track that ends inside it is
  // cut.
  EXPECT_EQ(ExceptionText([] {
              TBytes bytes = {0x00, 0xFF, 0x01, 0x81, 0x00};
              // One byte short of the 128 announced, so the track ends inside the text.
              bytes.resize(bytes.size() + 127, 'a');
              ParseMidiTrack(bytes);
            }),
            kEndOfFileText);
  TBytes text = {0x00, 0xFF, 0x01, 0x81, 0x00};
  // Exactly the 128 bytes announced, with nothing after them: a track may end there without an
  // end-of-track event.
  text.resize(text.size() + 128, 'a');
  const TPtr<TMidiFileTrack> textTrack = ParseMidiTrack(text);
  const auto& system = textTrack->mEventLists[kSystem];
  ASSERT_EQ(system.size(), 1u);
  EXPECT_EQ(system[0]->mData.size(), 128u);

  // A quantity ends after four bytes even when the fourth claims a fifth: 0x7F is the next
  // event's delta time.
  EXPECT_EQ(Events(ParseMidiTrack({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xF8}), kSystem),
            (std::vector<std::string>{std::to_string(0x0FFFFFFF + 0x7F) + " 248 0 0"}));
}

TEST(MidiFile, TimesSaturateInsteadOfWrapping) {
  TBytes bytes;
  for (int i = 0; i < 9; ++i) {
    // One clock event after the largest delta time, five bytes in all.
    Append(bytes, {0xFF, 0xFF, 0xFF, 0x7F, 0xF8});
  }
  const TPtr<TMidiFileTrack> track = ParseMidiTrack(bytes);
  const auto& system = track->mEventLists[kSystem];
  ASSERT_EQ(system.size(), 9u);
  // Eight deltas of 268435455 make 2147483640, only 7 below the int32_t maximum. The ninth would
  // pass it, so its time stays at the maximum.
  EXPECT_EQ(system[7]->mTime, 8 * 0x0FFFFFFF);
  EXPECT_EQ(system[8]->mTime, std::numeric_limits<int32_t>::max());
}

// Track data that ends inside an event is a cut file: nothing past its end is read as zeros.
TEST(MidiFile, TrackDataEndingInsideAnEventIsRefused) {
  const struct {
    const char* mName;
    TBytes mBytes;
  } cases[] = {
      {"a text announcing 10 bytes with 2 left", {0x00, 0xFF, 0x01, 0x0A, 'a', 'b'}},
      {"a note without its velocity", {0x00, 0x92, 0x3C}},
      {"a system-exclusive length cut", {0x00, 0xF0, 0x81}},
      {"a system-exclusive event shorter than its length", {0x00, 0xF0, 0x03, 0x01}},
      {"a delta time without its event", {0x00, 0x93, 0x3C, 0x40, 0x05}},
      {"a delta time cut", {0x83}},
      {"a meta event without its length", {0x00, 0xFF, 0x2F}},
      {"a quarter frame without its byte", {0x00, 0xF1}},
  };
  for (const auto& c : cases) {
    // A complete event before the cut does not help: the fourth last case holds a whole note and
    // then a lone delta time, and it is refused as well.
    EXPECT_EQ(ExceptionText([&] { ParseMidiTrack(c.mBytes); }), kEndOfFileText) << c.mName;
  }
  // No data at all is no cut event, so it gives a track with empty lists.
  const TPtr<TMidiFileTrack> empty = ParseMidiTrack(TBytes{});
  ExpectOnlyLists(empty, {});
}

TEST(MidiFile, MissingFirstStatusIsZero) {
  // The running status starts at 0, which takes no data bytes, so a byte that is no status is left
  // for the next delta time. 0x3C first triggers an event at 0 and is then read as delta 60; 0x64
  // triggers one at 60 and is then delta 100, which puts the clock at 160.
  const TPtr<TMidiFileTrack> track = ParseMidiTrack({0x00, 0x3C, 0x64, 0xF8});
  EXPECT_EQ(Events(track, 0), (std::vector<std::string>{"0 0 0 0", "60 0 0 0"}));
  EXPECT_EQ(Events(track, kSystem), (std::vector<std::string>{"160 248 0 0"}));
}

TEST_F(MidiFileTest, SeveralTracksWithTempoChanges) {
  // 0x83 0x60 is 3 * 128 + 96, or 480 ticks: one quarter note at this division.
  const TBytes conductor = {
      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 500000 us per quarter: 120 BPM
      0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,
      0x83, 0x60, 0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80,  // at 480: 400000 us, 150 BPM
      0x00, 0xFF, 0x2F, 0x00,
  };
  const TBytes melody = {
      0x00, 0xFF, 0x03, 0x06, 'M', 'e', 'l', 'o', 'd', 'y',
      0x00, 0xC1, 0x28,
      0x00, 0x91, 0x45, 0x50,
      0x83, 0x60, 0x45, 0x00,  // running status: note off by velocity 0
      0x00, 0x47, 0x50,
      0x83, 0x60, 0x81, 0x47, 0x40,
      0x00, 0xFF, 0x2F, 0x00,
  };
  // 0x81 0x70 is 128 + 112, so the drum note ends at 240. Status 0x99 puts it in list 9.
  const TBytes drums = {0x00, 0x99, 0x24, 0x7F, 0x81, 0x70, 0x89, 0x24, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  Load(Joined({Header(1, 3, 480), MidiChunk("MTrk", conductor), MidiChunk("MTrk", melody), MidiChunk("MTrk", drums)}));

  EXPECT_EQ(mFile.TicksPerQuarterNote(), 480);
  ASSERT_EQ(mFile.Tracks().size(), 3u);
  const auto& tracks = mFile.Tracks();
  // Tempo events keep their three raw bytes; 7 161 32 is 0x07A120, and nothing is converted to a
  // tempo here.
  EXPECT_EQ(Events(tracks[0], kSystem),
            (std::vector<std::string>{"0 255 81 0 7 161 32", "0 255 88 0 4 2 24 8", "480 255 81 0 6 26 128",
                                      "480 255 47 0"}));
  ExpectOnlyLists(tracks[0], {kSystem});
  // A note-on with velocity 0 stays a note-on (145) and is not turned into 129. Each track counts
  // its time from 0 again.
  EXPECT_EQ(Events(tracks[1], 1), (std::vector<std::string>{"0 193 40 0", "0 145 69 80", "480 145 69 0",
                                                             "480 145 71 80", "960 129 71 64"}));
  EXPECT_EQ(Events(tracks[1], kSystem),
            (std::vector<std::string>{"0 255 3 0 77 101 108 111 100 121", "960 255 47 0"}));
  ExpectOnlyLists(tracks[1], {1, kSystem});
  EXPECT_EQ(Events(tracks[2], 9), (std::vector<std::string>{"0 153 36 127", "240 137 36 0"}));
  ExpectOnlyLists(tracks[2], {9, kSystem});
}

TEST_F(MidiFileTest, UnknownChunksAreSkippedAndDoNotCount) {
  // The header announces one track. The XFIH chunk does not use up that count, and its odd length
  // of 3 is followed by no padding byte. Loading stops after the first MTrk chunk, so the second
  // one does not appear.
  Load(Joined({Header(1, 1, 96), MidiChunk("XFIH", {1, 2, 3}), MidiChunk("MTrk", {0x00, 0x90, 0x3C, 0x64}),
               MidiChunk("MTrk", {0x00, 0x91, 0x3C, 0x64})}));
  ASSERT_EQ(mFile.Tracks().size(), 1u);
  EXPECT_EQ(Events(mFile.Tracks()[0], 0), (std::vector<std::string>{"0 144 60 100"}));
  ExpectOnlyLists(mFile.Tracks()[0], {0});
}

TEST_F(MidiFileTest, ZeroTracksAndEmptyTracks) {
  // Divisions 1 and 0x7FFF are the ends of the accepted range: 0 and values with the high bit set
  // are refused. Format 2 and a count of 0 tracks load too.
  Load(Header(2, 0, 1));
  EXPECT_TRUE(mFile.Tracks().empty());
  EXPECT_EQ(mFile.TicksPerQuarterNote(), 1);
  Load(Joined({Header(0, 1, 0x7FFF), MidiChunk("MTrk", {})}));
  ASSERT_EQ(mFile.Tracks().size(), 1u);
  EXPECT_EQ(mFile.TicksPerQuarterNote(), 0x7FFF);
  ExpectOnlyLists(mFile.Tracks()[0], {});
}

TEST_F(MidiFileTest, RefusedFilesGiveTheirTexts) {
  TBytes truncatedChunk = Joined({Header(0, 1, 96), MidiChunk("MTrk", {0x00, 0x90, 0x3C, 0x64})});
  // Leaves two of the four bytes the chunk announces.
  truncatedChunk.resize(truncatedChunk.size() - 2);
  TBytes hugeChunk = Header(0, 1, 96);
  // Announces 0xFFFFFFF0 bytes, almost 4 GB, and holds one. The length must be checked against
  // what the file has left, not trusted.
  Append(hugeChunk, {'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xF0, 0x00});
  TBytes hugeSkippedChunk = Header(0, 1, 96);
  // The same length on a chunk that is skipped rather than parsed, which takes another way through
  // the loader.
  Append(hugeSkippedChunk, {'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0xF0, 0x00});
  struct TCase {
    const char* mName;
    TBytes mBytes;
    const char* mError;
  };
  const TCase cases[] = {
      {"empty", {}, kEndOfFileText},
      {"three bytes", {'M', 'T', 'h'}, kEndOfFileText},
      {"not a header", Joined({{'R', 'I', 'F', 'F'}, Header(0, 1, 96)}), "This is not a MIDI file! Wrong headerchunk description."},
      {"header size 7", Header(0, 1, 96, 7), "This is not a MIDI file! Wrong header size."},
      {"header cut in its fields", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0}, kEndOfFileText},
      {"SMPTE division", Header(0, 1, 0xE728), "Sorry, SMPTE timecode is not supported!"},
      {"division 0", Header(0, 1, 0), "Sorry, SMPTE timecode is not supported!"},
      {"fewer tracks than announced", Joined({Header(1, 2, 96), MidiChunk("MTrk", {0x00, 0x90, 0x3C, 0x64})}),
       kEndOfFileText},
      {"track chunk cut", truncatedChunk, kEndOfFileText},
      {"track data ending inside a note", Joined({Header(0, 1, 96), MidiChunk("MTrk", {0x00, 0x90, 0x3C})}),
       kEndOfFileText},
      {"track chunk longer than the file", hugeChunk, kEndOfFileText},
      {"unknown chunk longer than the file", hugeSkippedChunk, kEndOfFileText},
      {"chunk id cut", Joined({Header(0, 1, 96), {'M', 'T'}}), kEndOfFileText},
  };
  for (const TCase& c : cases) {
    // Every case loads into the same mFile, so each one also starts from the state a refused file
    // left.
    EXPECT_EQ(LoadError(c.mBytes), c.mError) << c.mName;
  }
  EXPECT_EQ(ExceptionText([&] { mFile.Load(mFolder.Path("missing.mid")); }), "Could not open the file!");
  // Without a name, Path gives the folder itself, which must be refused like a missing file.
  EXPECT_EQ(ExceptionText([&] { mFile.Load(mFolder.Path()); }), "Could not open the file!");
}

// The division and the track list are set as loading goes on, and a failure does not undo them.
TEST_F(MidiFileTest, FailedLoadKeepsWhatItRead) {
  EXPECT_EQ(LoadError(Joined({Header(1, 2, 240), MidiChunk("MTrk", {0x00, 0x90, 0x3C, 0x64})})), kEndOfFileText);
  EXPECT_EQ(mFile.TicksPerQuarterNote(), 240);
  // The list already has the announced size of 2 although one chunk was read. The place of the
  // track that is missing holds a null pointer, so code that uses the tracks after a failed load
  // must check each one.
  ASSERT_EQ(mFile.Tracks().size(), 2u);
  ASSERT_TRUE(mFile.Tracks()[0]);
  EXPECT_EQ(Events(mFile.Tracks()[0], 0), (std::vector<std::string>{"0 144 60 100"}));
  EXPECT_FALSE(mFile.Tracks()[1]);
}

}  // namespace
