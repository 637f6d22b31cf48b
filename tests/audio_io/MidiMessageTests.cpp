/*
 * Checks how raw bytes turn into message types, channels, packed words and SysEx chunk classes,
 * and how the factory functions build messages from numbers. The classification tests are plain
 * tables over values made in place. The factories take their time stamp from the MIDI manager, so
 * they are tested once without a manager, where the time is 0, and then in a fixture that has one.
 * The last test runs factories inside an allocation trap, as audio code would call them.
 */
#include "audio_io/midi/MidiMessage.h"

#include "audio_io/midi/MidiMessageFactories.h"
#include "audio_io/midi/MidiSysexMessage.h"
#include "tests/audio_io/MidiIOTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The system common and real-time types have channel -1; the other rows give the low four bits of
// the status, even where the type is invalid: 0x45 has channel 5 and 0xF0 has channel 0. The pair
// 0x93 with velocity 0 and 1 marks the step from note off to note on, and 119 and 120 the step
// from controller to channel mode.
TEST(MidiMessageTest, EveryStatusByteHasATypeAndAChannel) {
  struct TMidiTypeCase {
    uint8_t mStatus;
    uint8_t mData1;
    uint8_t mData2;
    TMidiMessageType mType;
    int mChannel;
  };
  const TMidiTypeCase cases[] = {
      {0x83, 60, 64, kMidiNoteOff, 3},
      {0x93, 60, 0, kMidiNoteOff, 3},
      {0x93, 60, 1, kMidiNoteOn, 3},
      {0x9F, 0, 127, kMidiNoteOn, 15},
      {0xA1, 60, 10, kMidiPolyAftertouch, 1},
      {0xB0, 119, 0, kMidiControlChange, 0},
      {0xB0, 120, 0, kMidiChannelMode, 0},
      {0xB5, 127, 0, kMidiChannelMode, 5},
      {0xC2, 5, 0, kMidiProgramChange, 2},
      {0xD4, 50, 0, kMidiChannelPressure, 4},
      {0xEF, 0, 64, kMidiPitchBend, 15},
      {0xF0, 0, 0, kMidiInvalid, 0},
      {0xF1, 0, 0, kMidiSystemCommon, -1},
      {0xF2, 0, 0, kMidiSystemCommon, -1},
      {0xF7, 0, 0, kMidiSystemCommon, -1},
      {0xF8, 0, 0, kMidiSystemRealTime, -1},
      {0xFE, 0, 0, kMidiSystemRealTime, -1},
      {0xFF, 0, 0, kMidiSystemRealTime, -1},
      {0x45, 0, 0, kMidiInvalid, 5},
      {0x00, 0, 0, kMidiInvalid, 0},
      {0x7F, 0, 0, kMidiInvalid, 15},
  };
  for (const TMidiTypeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<int>(c.mStatus) << " " << std::dec
                                    << static_cast<int>(c.mData1) << " " << static_cast<int>(c.mData2));
    const TMidiMessage message{c.mStatus, c.mData1, c.mData2, 0.0f};
    EXPECT_EQ(message.Type(), c.mType);
    EXPECT_EQ(message.Channel(), c.mChannel);
  }
  // Every one of the 256 status bytes classifies.
  for (int status = 0; status < 256; ++status) {
    // With both data bytes 0 this checks only the range of the result. It relies on kMidiNoteOff
    // being the lowest type and kMidiInvalid the highest, so a type added outside them would break
    // it.
    const TMidiMessage message{static_cast<uint8_t>(status), 0, 0, 0.0f};
    EXPECT_GE(message.Type(), kMidiNoteOff);
    EXPECT_LE(message.Type(), kMidiInvalid);
  }
}

// The names are listed by the numeric value of the type, so this also pins the order of the
// enumeration: inserting or moving a type shifts the names after it.
TEST(MidiMessageTest, TheMonitorNamesEveryType) {
  const std::vector<std::string> names{"Note Off",      "Note On",          "Poly Aftertouch", "Control Change",
                                       "Channel Mode",  "Program Change",   "Channel Aftertouch",
                                       "Pitch Bend",    "Sys Ex",           "Sys Ex Universal", "Sys Common",
                                       "Sys Realtime",  "Invalid"};
  for (int type = 0; type < 13; ++type) {
    // The right side is a std::string, so the characters are compared and not the pointers.
    EXPECT_EQ(MidiMessageTypeName(static_cast<TMidiMessageType>(type)),
              names[static_cast<std::size_t>(type)]);
  }
  // A number beyond the last type has to fall back to "Invalid", so the lookup may not index a
  // table by the type unchecked.
  EXPECT_STREQ(MidiMessageTypeName(static_cast<TMidiMessageType>(40)), "Invalid");
}

TEST(MidiMessageTest, APortPacksTheMessageIntoOneWord) {
  const TMidiMessage message{0x93, 0x3C, 0x7F, 12.5f};
  // The status is the low byte, then data1, then data2: 0x93 + (0x3C << 8) + (0x7F << 16) =
  // 0x7F3C93. The time is not part of the word.
  EXPECT_EQ(message.PackedWord(), 0x7F3C93u);
}

// The chunk class depends on whether 0xF0 and 0xF7 occur in the bytes, not on their order: 01 F7
// 02 F0 03 counts as complete. The type is universal when 0xF0 is followed by 0x7E or 0x7F, so a
// 0x7F at index 1 of a middle or end chunk does not count. Fewer than two bytes are invalid
// whatever the class says.
TEST(MidiSysexMessageTest, ChunkClassesAndTypesFollowTheBytes) {
  struct TSysexCase {
    const char* mName;
    std::vector<uint8_t> mBytes;
    EMidiSysexChunkClass mChunkClass;
    TMidiMessageType mType;
  };
  const TSysexCase cases[] = {
      {"complete universal", {0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7}, kMidiSysexComplete, kMidiUniversalSystemExclusive},
      {"complete real-time universal", {0xF0, 0x7F, 0x7F, 0x04, 0xF7}, kMidiSysexComplete,
       kMidiUniversalSystemExclusive},
      {"complete maker's", {0xF0, 0x43, 0x10, 0x4C, 0xF7}, kMidiSysexComplete, kMidiSystemExclusive},
      {"start", {0xF0, 0x7E, 0x00, 0x01}, kMidiSysexStart, kMidiUniversalSystemExclusive},
      {"end", {0x01, 0x7F, 0x02, 0xF7}, kMidiSysexEnd, kMidiSystemExclusive},
      {"middle with 0x7F", {0x05, 0x7F, 0x06}, kMidiSysexMiddle, kMidiSystemExclusive},
      {"an end and later a start", {0x01, 0xF7, 0x02, 0xF0, 0x03}, kMidiSysexComplete, kMidiSystemExclusive},
      {"one byte", {0xF0}, kMidiSysexStart, kMidiInvalid},
      {"two bytes", {0xF0, 0xF7}, kMidiSysexComplete, kMidiSystemExclusive},
      {"empty", {}, kMidiSysexMiddle, kMidiInvalid},
  };
  for (const TSysexCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // SysexChunkClass takes a signed length, unlike the message, which is built from the vector's
    // own size.
    const int length = static_cast<int>(c.mBytes.size());
    EXPECT_EQ(SysexChunkClass(c.mBytes.data(), length), c.mChunkClass);
    const TMidiSysexMessage sysex{c.mBytes.data(), c.mBytes.size(), c.mChunkClass, 0.0f};
    EXPECT_EQ(sysex.Type(), c.mType);
  }
}

TEST(MidiSysexMessageTest, ShortRecordsAreNotReadBeyondTheirLength) {
  // No byte behind the pointer: a record of length 0 or 1 must not look at a second byte.
  const uint8_t single = 0xF0;
  EXPECT_EQ((TMidiSysexMessage{&single, 1, kMidiSysexStart, 0.0f}).Type(), kMidiInvalid);
  EXPECT_EQ((TMidiSysexMessage{nullptr, 0, kMidiSysexMiddle, 0.0f}).Type(), kMidiInvalid);
  EXPECT_EQ(SysexChunkClass(nullptr, 0), kMidiSysexMiddle);
  // A negative length counts as empty, so the null pointer must not be followed.
  EXPECT_EQ(SysexChunkClass(nullptr, -4), kMidiSysexMiddle);
}

TEST(MidiMessageFactoryTest, FactoriesWithoutAManagerStampTimeZero) {
  // The rest holds only while no manager exists. One left over from an earlier test would supply
  // its own time, so the test stops here in that case.
  ASSERT_EQ(TMidiIO::Instance(), nullptr);
  EXPECT_EQ(MakeTimedNoteOnMessage(0, 60, 100).mTime, 0.0f);
}

using MidiMessageFactoryManagerTest = MidiIOTest;

// Data bytes keep their low seven bits: 200 becomes 72, 130 becomes 2 and 129 becomes 1. A bank
// number is split over controllers 0 and 32: 300 = 2 * 128 + 44 sends 2 and 44. Bank 0x7FFF has 15
// bits; shifted down by 7 it is 255, which the mask cuts to 0x7F.
TEST_F(MidiMessageFactoryManagerTest, FactoriesMaskTheirDataAndStampTheManagersTime) {
  struct TFactoryCase {
    const char* mName;
    TMidiMessage mMessage;
    uint8_t mStatus;
    uint8_t mData1;
    uint8_t mData2;
  };
  // The messages are made while the table below is initialized, so the time must be read before
  // the table and again after it. Moving either reading would break the bracket that the stamps
  // are tested against.
  const float before = Midi().Time();
  const TFactoryCase cases[] = {
      {"note off", MakeTimedMidiMessage(2, 60), 0x82, 60, 0},
      {"note on", MakeTimedNoteOnMessage(1, 60, 100), 0x91, 60, 100},
      {"note on masked", MakeTimedNoteOnMessage(0, 200, 255), 0x90, 72, 127},
      {"poly aftertouch", MakeTimedPolyAftertouchMessage(3, 64, 130), 0xA3, 64, 2},
      {"control change", MakeTimedControlChangeMessage(15, 7, 100), 0xBF, 7, 100},
      {"channel pressure", MakeTimedChannelPressureMessage(4, 129), 0xD4, 1, 0},
      {"pitch bend", MakeTimedPitchBendMessage(0, 0, 64), 0xE0, 0, 64},
      {"all sound off", MakeTimedAllSoundOffMessage(5), 0xB5, 120, 0},
      {"all notes off", MakeTimedAllNotesOffMessage(5), 0xB5, 123, 0},
      {"bank select msb", MakeTimedBankSelectMsbMessage(0, 300), 0xB0, 0, 2},
      {"bank select lsb", MakeTimedBankSelectLsbMessage(0, 300), 0xB0, 32, 44},
      {"bank beyond 14 bits", MakeTimedBankSelectMsbMessage(0, 0x7FFF), 0xB0, 0, 0x7F},
  };
  const float after = Midi().Time();
  for (const TFactoryCase& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(c.mMessage.mStatus, c.mStatus);
    EXPECT_EQ(c.mMessage.mData1, c.mData1);
    EXPECT_EQ(c.mMessage.mData2, c.mData2);
    EXPECT_GE(c.mMessage.mTime, before);
    EXPECT_LE(c.mMessage.mTime, after);
  }
}

TEST_F(MidiMessageFactoryManagerTest, FactoriesAllocateNothingOnTheAudioThread) {
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The count is compared with this earlier reading, so allocations counted before this point do
  // not matter.
  const int64_t before = AllocationTrap::RealtimeAllocationCount();
  int sum = 0;
  {
    // The trap covers just the loop. It has to end before the expectations, whose own work may
    // allocate.
    const AllocationTrap::TScopedRealtimeThread realtime;
    for (int note = 0; note < 128; ++note) {
      sum += MakeTimedNoteOnMessage(note % 16, note, note).mData1;
      sum += MakeTimedBankSelectLsbMessage(0, note).mData2;
    }
  }
  EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  // For notes 0 to 127 both calls return the note number, since a bank below 128 is its own low
  // part. The sum is therefore 2 * 8128 = 16256, which shows that the calls did their work inside
  // the trap.
  EXPECT_EQ(sum, 2 * 127 * 128 / 2);
}

}  // namespace
