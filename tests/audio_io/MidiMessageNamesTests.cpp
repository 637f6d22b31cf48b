/*
 * Checks the texts and classes given to MIDI messages, first against fixed expectations and then
 * against an outside parser. One table of three-byte messages serves two tests: the first compares
 * the type, subtype and value texts, while the last filters the table down to what the Python
 * library mido can parse and compares types and channels with its answers. A second table, local
 * to its test, holds SysEx chunks and the name read from their id bytes. The mido comparison needs
 * /usr/bin/python3 with mido installed, because it asserts one answer line per message sent.
 */
#include "audio_io/midi/MidiMessageNames.h"

#include "base/text/String.h"

#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One row holds three raw bytes and the exact texts they must give. An empty string expects an
// empty text; it does not skip the check.
struct TShortNameCase {
  uint8_t mStatus;
  uint8_t mData1;
  uint8_t mData2;
  const char* mType;
  const char* mSubtype;
  const char* mValue;
};

// Rows sit on the boundaries of the rules. Controller 119 is still a Control Change and 120 is a
// Channel Mode; a note-on with velocity 0 counts as Note Off. Note 60 is "C-5" because 60 / 12 = 5
// with no octave offset, and 127 is 10 * 12 + 7, "G-10". Pitch bend is data2 * 128 + data1 - 8192,
// so 0x01, 0x40 gives 1 + 8192 - 8192 = "+1", while the song position uses the same sum without
// the offset. The last row shows that the top bits are masked off there.
const TShortNameCase kShortNameCases[] = {
    {0x90, 60, 100, "Note On", "C-5", "100"},
    {0x93, 60, 0, "Note Off", "C-5", "0"},
    {0x80, 0, 64, "Note Off", "C-0", "64"},
    {0xA2, 127, 5, "Poly Aftertouch", "G-10", "5"},
    {0xB0, 7, 100, "Control Change", "CC 7 [Channel Volume MSB]", "100"},
    {0xB0, 39, 1, "Control Change", "CC 39 [Channel Volume LSB]", "1"},
    {0xB0, 3, 9, "Control Change", "CC 3", "9"},
    {0xB0, 64, 127, "Control Change", "CC 64 [Sustain Toggle]", "127"},
    {0xB0, 79, 0, "Control Change", "CC 79 [Sound Control 10]", "0"},
    {0xB0, 101, 0, "Control Change", "CC 101 [RPN Select MSB]", "0"},
    {0xB0, 119, 0, "Control Change", "CC 119", "0"},
    {0xB1, 120, 0, "Channel Mode", "All Sound Off", "0"},
    {0xB1, 123, 0, "Channel Mode", "All Notes Off", "0"},
    {0xBF, 127, 0, "Channel Mode", "Poly Mode", "0"},
    {0xC4, 12, 0, "Program Change", "", "12"},
    {0xD0, 77, 0, "Channel Aftertouch", "", "77"},
    {0xE0, 0x00, 0x00, "Pitch Bend", "", "-8192"},
    {0xE0, 0x00, 0x40, "Pitch Bend", "", "0"},
    {0xE0, 0x01, 0x40, "Pitch Bend", "", "+1"},
    {0xE0, 0x7F, 0x7F, "Pitch Bend", "", "+8191"},
    {0xF1, 0x35, 0, "Sys Common", "MIDI Time Code Quarter Frame", "53"},
    {0xF2, 0x7F, 0x7F, "Sys Common", "Song Position Pointer", "16383"},
    {0xF3, 4, 0, "Sys Common", "Song Select", "4"},
    {0xF4, 0, 0, "Sys Common", "Undefined", ""},
    {0xF6, 0, 0, "Sys Common", "Tune Request", ""},
    {0xF7, 0, 0, "Sys Common", "", ""},
    {0xF8, 0, 0, "Sys Realtime", "MIDI Clock Tick", ""},
    {0xFA, 0, 0, "Sys Realtime", "MIDI Clock Start", ""},
    {0xFE, 0, 0, "Sys Realtime", "Active Sensing", ""},
    {0xFF, 0, 0, "Sys Realtime", "System Reset", ""},
    // Untrusted bytes: a status read as a short message, a data byte as status, data bytes with
    // the top bit set.
    {0xF0, 0x43, 0x10, "Invalid", "", ""},
    {0x40, 0x00, 0x00, "Invalid", "", ""},
    {0x90, 200, 255, "Note On", "???", "255"},
    {0xB0, 250, 0, "Channel Mode", "", "0"},
    {0xE0, 0xFF, 0xFF, "Pitch Bend", "", "+8191"},
};

TEST(MidiMessageNamesTest, ShortMessagesAreNamedByTypeSubtypeAndValue) {
  for (const TShortNameCase& c : kShortNameCases) {
    const TMidiMessage message{c.mStatus, c.mData1, c.mData2, 0.0f};
    // The casts to int matter: a uint8_t would be streamed as a character, not as a hex number.
    SCOPED_TRACE(testing::Message() << std::hex << int(c.mStatus) << " " << int(c.mData1) << " " << int(c.mData2));
    // Both sides are C strings, so the contents have to be compared with STREQ; EXPECT_EQ would
    // compare the two pointers.
    EXPECT_STREQ(MidiMessageTypeName(message.Type()), c.mType);
    EXPECT_EQ(Utf8(MidiMessageSubtypeText(message)), c.mSubtype);
    EXPECT_EQ(Utf8(MidiMessageValueText(message)), c.mValue);
  }
}

struct TSysexNameCase {
  std::vector<uint8_t> mBytes;
  // Given by hand and not worked out from mBytes, so a row may pair bytes that end in 0xF7 with
  // kMidiSysexStart, as the one with id 00 40 03 does.
  EMidiSysexChunkClass mChunkClass;
  const char* mType;
  const char* mName;
};

// The id is the byte after 0xF0, or three bytes when that byte is 0, as in 00 20 33; a chunk cut
// off after 00 20 is "Unknown". Ids 0x7E and 0x7F mean universal messages, whose name comes from
// the bytes at index 3 and, for some, index 4: F0 7F 7F 06 02 gives "MMC Play", and an unlisted
// command 30 falls back to "MMC". Index 2 has no influence on the names here. A universal chunk
// that ends before index 4 gets an empty name.
TEST(MidiMessageNamesTest, SystemExclusiveMessagesAreNamedByManufacturerOrUniversalId) {
  const TSysexNameCase cases[] = {
      {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0xF7}, kMidiSysexComplete, "Sys Ex", "Yamaha"},
      {{0xF0, 0x01, 0xF7}, kMidiSysexComplete, "Sys Ex", "Sequential Circuits"},
      {{0xF0, 0x5F, 0xF7}, kMidiSysexComplete, "Sys Ex", "SD Card Association"},
      {{0xF0, 0x00, 0x20, 0x33, 0x01, 0xF7}, kMidiSysexComplete, "Sys Ex", "Access"},
      {{0xF0, 0x00, 0x00, 0x0E, 0xF7}, kMidiSysexComplete, "Sys Ex", "Alesis"},
      {{0xF0, 0x00, 0x01, 0x05, 0xF7}, kMidiSysexComplete, "Sys Ex", "M-Audio (Midiman)"},
      {{0xF0, 0x00, 0x21, 0x09, 0xF7}, kMidiSysexComplete, "Sys Ex", "Native Instruments"},
      {{0xF0, 0x00, 0x40, 0x03, 0xF7}, kMidiSysexStart, "Sys Ex", "D&M"},
      {{0xF0, 0x00, 0x00, 0x02, 0x01, 0xF7}, kMidiSysexComplete, "Sys Ex", "Unknown"},
      {{0xF0, 0x00, 0x20}, kMidiSysexStart, "Sys Ex", "Unknown"},
      {{0xF0, 0x2E, 0xF7}, kMidiSysexComplete, "Sys Ex", "Unknown"},
      {{0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7}, kMidiSysexComplete, "Sys Ex Universal", "MMC Play"},
      {{0xF0, 0x7F, 0x7F, 0x06, 0x44, 0xF7}, kMidiSysexComplete, "Sys Ex Universal", "MMC Locate"},
      {{0xF0, 0x7F, 0x7F, 0x06, 0x30, 0xF7}, kMidiSysexComplete, "Sys Ex Universal", "MMC"},
      {{0xF0, 0x7F, 0x00, 0x01, 0x01, 0xF7}, kMidiSysexComplete, "Sys Ex Universal", "MIDI Time Code"},
      {{0xF0, 0x7F, 0x00, 0x02, 0x01, 0xF7}, kMidiSysexComplete, "Sys Ex Universal", ""},
      {{0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7}, kMidiSysexComplete, "Sys Ex Universal", "General System Info"},
      {{0xF0, 0x7E, 0x00, 0x7F, 0x00, 0xF7}, kMidiSysexComplete, "Sys Ex Universal", "ACK"},
      {{0xF0, 0x7E, 0x00, 0x0B, 0x00, 0xF7}, kMidiSysexComplete, "Sys Ex Universal", ""},
      {{0xF0, 0x7E, 0x00, 0x06}, kMidiSysexComplete, "Sys Ex Universal", ""},
      // Fragments after the first are logged but not named; a middle fragment reads as "Sys Ex".
      {{0x43, 0x10, 0x4C}, kMidiSysexMiddle, "Sys Ex", ""},
      {{0x7E, 0x00, 0xF7}, kMidiSysexEnd, "Sys Ex", ""},
      {{0xF0}, kMidiSysexStart, "Invalid", ""},
  };
  for (const TSysexNameCase& c : cases) {
    // The message holds a pointer and a length, so the row's vector has to stay alive and
    // unchanged while it is used.
    const TMidiSysexMessage sysex{c.mBytes.data(), c.mBytes.size(), c.mChunkClass, 0.0f};
    SCOPED_TRACE(testing::Message() << "bytes " << c.mBytes.size() << " name " << c.mName);
    EXPECT_STREQ(MidiMessageTypeName(sysex.Type()), c.mType);
    EXPECT_EQ(Utf8(MidiSysexName(sysex)), c.mName);
  }
}

// Runs the Debian interpreter with python3-mido over the messages (one hex line each) and returns its type and channel
// per message ("note_on 3", "clock -").
std::vector<std::string> MidoTypesAndChannels(const std::vector<TMidiMessage>& messages) {
  // The script is a single double-quoted shell argument, so its Python strings use single quotes.
  // The hex words appended later become sys.argv[1:]. Messages without a channel attribute print
  // "-" in its place.
  std::string command =
      "/usr/bin/python3 -c \"import sys, mido\n"
      "for h in sys.argv[1:]:\n"
      "  m = mido.Message.from_bytes(list(bytes.fromhex(h)))\n"
      "  print(m.type, getattr(m, 'channel', '-'))\n\"";
  for (const TMidiMessage& message : messages) {
    // The longest piece is a space, six hex digits and the terminator, 8 bytes.
    char hex[16];
    // mido refuses a message with too many or too few data bytes, so the length must be exact. The
    // mask 0xE0 catches both two-byte channel kinds: 0xC4 and 0xD0 both give 0xC0, while 0xE0
    // stays 0xE0 and takes three bytes.
    const int length = message.mStatus >= 0xF4 || message.mStatus == 0xF6 ? 1
                       : (message.mStatus & 0xE0) == 0xC0 || message.mStatus == 0xF1 || message.mStatus == 0xF3
                           ? 2
                           : 3;
    // The leading space separates the shell arguments. The shorter formats leave the surplus
    // arguments unread, which printf allows; 0x90, 60, 100 becomes " 903C64".
    std::snprintf(hex, sizeof hex, length == 1 ? " %02X" : length == 2 ? " %02X%02X" : " %02X%02X%02X",
                  message.mStatus, message.mData1, message.mData2);
    command += hex;
  }
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  // Null means that the pipe or the shell's process could not be made. A missing interpreter does
  // not show here: the shell starts all the same and the pipe just delivers no lines.
  if (pipe == nullptr) {
    return lines;
  }
  char line[128];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    // fgets keeps the line end, which would spoil the comparison with the expected text.
    while (!text.empty() && text.back() == '\n') {
      text.pop_back();
    }
    lines.push_back(text);
  }
  ::pclose(pipe);
  // A Python exception ends the script at that message, so the list can be short. The caller has
  // to compare its size with the number of messages before pairing them by index.
  return lines;
}

const char* MidoTypeOf(const TMidiMessage& message) {
  switch (message.Type()) {
    // mido goes by the status byte alone and leaves a note-on with velocity 0 as "note_on",
    // whereas Type() calls it a note off. For 0x93, 60, 0 the status therefore decides again and
    // gives "note_on".
    case kMidiNoteOff: return (message.mStatus & 0xF0) == 0x90 ? "note_on" : "note_off";
    case kMidiNoteOn: return "note_on";
    case kMidiPolyAftertouch: return "polytouch";
    case kMidiControlChange:
    // mido has no separate type for the mode messages, controllers 120 to 127.
    case kMidiChannelMode: return "control_change";
    case kMidiProgramChange: return "program_change";
    case kMidiChannelPressure: return "aftertouch";
    case kMidiPitchBend: return "pitchwheel";
    default: break;
  }
  switch (message.mStatus) {
    case 0xF1: return "quarter_frame";
    case 0xF2: return "songpos";
    case 0xF3: return "song_select";
    case 0xF6: return "tune_request";
    case 0xF8: return "clock";
    case 0xFA: return "start";
    case 0xFB: return "continue";
    case 0xFC: return "stop";
    case 0xFE: return "active_sensing";
    case 0xFF: return "reset";
    // No mido type is called "?", so a status without a mapping fails the comparison instead of
    // passing unnoticed.
    default: return "?";
  }
}

TEST(MidiMessageNamesTest, TypesAndChannelsAgreeWithAnIndependentMidiParser) {
  std::vector<TMidiMessage> messages;
  for (const TShortNameCase& c : kShortNameCases) {
    const TMidiMessage message{c.mStatus, c.mData1, c.mData2, 0.0f};
    // Rows that mido cannot parse must stay out: one of them would raise in the script and cost
    // the answers of all messages after it. The data byte check below drops rows such as 0x90,
    // 200, 255 for the same reason.
    const bool undefinedOrInvalid = message.Type() == kMidiInvalid || c.mStatus == 0xF4 || c.mStatus == 0xF5 ||
                                    c.mStatus == 0xF7 || c.mStatus == 0xF9 || c.mStatus == 0xFD;
    if (!undefinedOrInvalid && c.mData1 < 0x80 && c.mData2 < 0x80) {
      messages.push_back(message);
    }
  }
  const std::vector<std::string> mido = MidoTypesAndChannels(messages);
  // This has to be an ASSERT, because the loop below indexes mido by the position of the message.
  ASSERT_EQ(mido.size(), messages.size()) << "python3-mido did not answer for every message";
  for (size_t i = 0; i < messages.size(); ++i) {
    // A negative channel marks a system message and corresponds to mido's "-"; 0x93 gives "note_on
    // 3" and 0xF8 gives "clock -".
    const int channel = messages[i].Channel();
    const std::string expected =
        std::string(MidoTypeOf(messages[i])) + " " + (channel < 0 ? std::string("-") : std::to_string(channel));
    EXPECT_EQ(mido[i], expected) << std::hex << int(messages[i].mStatus);
  }
}

}  // namespace
