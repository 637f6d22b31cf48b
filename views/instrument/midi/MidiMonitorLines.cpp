/*
 * Formats MIDI messages as column-aligned text and decides which of them the filter switches let
 * through. A short message becomes one line; a system-exclusive message becomes a header line,
 * with its hex dump attached or split over further lines. Both share the same time text, field gap
 * and padding helper, so their columns line up. The filter functions pick a switch by message
 * type, and the clock test also serves the feed, which drops hidden messages early.
 */
#include "views/instrument/midi/MidiMonitorLines.h"

#include "audio_io/midi/MidiMessageNames.h"
#include "views/prefs/MidiMonitorPrefs.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMonitorDeviceWidth = 20;
constexpr int kMonitorTypeWidth = 18;
constexpr int kMonitorSubtypeWidth = 30;
// 32 bytes at three characters each, so a break falls between bytes and does not split one.
constexpr int kMonitorDumpPiece = 96;
constexpr const char16_t* kMonitorFieldGap = u"   ";
// 14 blanks match an 11-character time such as "0:00:00.000" plus the three-blank gap. The
// monitor's drawing also recognises a dump line by its leading blank.
constexpr const char16_t* kMonitorDumpIndent = u"              ";
constexpr uint8_t kMonitorMmcSubId = 0x06;

// Appends the text cut or padded with blanks to the width.
void AppendFitted(TString& line, const TString& text, int width) {
  const int kept = std::min(text.Length(), width);
  line.Append(kept == text.Length() ? text : text.SubString(0, kept));
  for (int i = kept; i < width; ++i) {
    line.AppendChar(u' ');
  }
}

// Expects zero-terminated plain ASCII, as each byte becomes one character.
void AppendAscii(TString& line, const char* text) {
  for (; *text != 0; ++text) {
    line.AppendChar(static_cast<char16_t>(*text));
  }
}

TString SysexDump(const TMidiSysexMessage& sysex) {
  TString dump;
  // Three characters per byte: two digits and a blank, so F0 7E gives "F0 7E " including the
  // trailing blank.
  dump.ClearAndReserve(static_cast<int>(sysex.mLength * 3));
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (uint64_t i = 0; i < sysex.mLength; ++i) {
    dump.AppendChar(static_cast<char16_t>(kHex[sysex.mData[i] >> 4]));
    dump.AppendChar(static_cast<char16_t>(kHex[sysex.mData[i] & 15]));
    dump.AppendChar(u' ');
  }
  return dump;
}

bool IsMachineControl(const TMidiSysexMessage& sysex) {
  // The length test must come first, as it guards the read of the fourth byte.
  return sysex.mLength >= 4 && sysex.mData[3] == kMonitorMmcSubId;
}

}  // namespace

// 3723004 ms gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4 ms. The largest 32-bit
// value is 1193 hours, which fits the buffer easily.
TString MidiMonitorTimeText(uint32_t milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u:%02u.%03u", milliseconds / 3600000u, milliseconds / 60000u % 60u,
                milliseconds / 1000u % 60u, milliseconds % 1000u);
  return TString(text);
}

TString MidiMonitorMessageLine(uint32_t milliseconds, const TString& deviceName, const TMidiMessage& message) {
  const TMidiMessageType type = message.Type();
  TString line = MidiMonitorTimeText(milliseconds);
  char bytes[16];
  std::snprintf(bytes, sizeof bytes, "%02X %02X %02X", message.mStatus, message.mData1, message.mData2);
  line += kMonitorFieldGap;
  AppendAscii(line, bytes);
  line += kMonitorFieldGap;
  AppendFitted(line, deviceName, kMonitorDeviceWidth);
  line += kMonitorFieldGap;
  const int channel = message.Channel();
  // A negative channel marks a message without one; two blanks keep the column.
  if (channel < 0) {
    line += u"  ";
  } else {
    // A channel is a status nibble, so two digits always suffice.
    const int shown = (channel & 15) + 1;
    // Channels count from 0 inside the message and from 1 on screen: 0 prints as "01", 9 as "10".
    line.AppendChar(static_cast<char16_t>(u'0' + shown / 10));
    line.AppendChar(static_cast<char16_t>(u'0' + shown % 10));
  }
  line += kMonitorFieldGap;
  AppendFitted(line, TString(MidiMessageTypeName(type)), kMonitorTypeWidth);
  line += kMonitorFieldGap;
  AppendFitted(line, MidiMessageSubtypeText(message), kMonitorSubtypeWidth);
  line += kMonitorFieldGap;
  line.Append(MidiMessageValueText(message));
  return line;
}

std::vector<TMidiMonitorLine> MidiMonitorSysexLines(uint32_t milliseconds, const TString& deviceName,
                                                    const TMidiSysexMessage& sysex, uint64_t fullLength) {
  std::vector<TMidiMonitorLine> lines;
  if (sysex.mLength <= 3) {
    return lines;
  }
  const TMidiMessageType type = sysex.Type();
  TString header = MidiMonitorTimeText(milliseconds);
  header += kMonitorFieldGap;
  // Stands in for the three hex bytes of a short message, which take eight characters; the two
  // blanks further down stand in for the channel.
  header += u"        ";
  header += kMonitorFieldGap;
  AppendFitted(header, deviceName, kMonitorDeviceWidth);
  header += kMonitorFieldGap;
  header += u"  ";
  header += kMonitorFieldGap;
  AppendFitted(header, TString(MidiMessageTypeName(type)), kMonitorTypeWidth);
  header += kMonitorFieldGap;
  AppendFitted(header, MidiSysexName(sysex), kMonitorSubtypeWidth);
  header += kMonitorFieldGap;
  if (fullLength > sysex.mLength) {
    // Two 20-digit numbers and the fixed text need 59 characters plus the terminator, so 64 is
    // enough.
    char note[64];
    std::snprintf(note, sizeof note, "(first %llu of %llu bytes) ", static_cast<unsigned long long>(sysex.mLength),
                  static_cast<unsigned long long>(fullLength));
    AppendAscii(header, note);
  }
  const TString dump = SysexDump(sysex);
  if (type == kMidiUniversalSystemExclusive) {
    header.Append(dump);
    lines.push_back({type, header});
    return lines;
  }
  lines.push_back({type, header});
  // A 40-byte message dumps to 120 characters: one piece from 0 to 96 with 32 bytes, then one from
  // 96 to 120 with 8.
  for (int start = 0; start < dump.Length() - 1; start += kMonitorDumpPiece) {
    TString piece(kMonitorDumpIndent);
    piece.Append(dump.SubString(start, std::min(start + kMonitorDumpPiece, dump.Length())));
    lines.push_back({type, piece});
  }
  return lines;
}

bool IsMidiMonitorClockStatus(uint8_t status) {
  // 0xFE is included, so callers that treat active sensing separately must test for it before
  // calling.
  return status == 0xF8 || status == 0xFA || status == 0xFB || status == 0xFC || status == 0xFE;
}

bool MidiMonitorShowsMessage(const TMidiMonitorPrefs& filters, const TMidiMessage& message) {
  switch (message.Type()) {
    case kMidiNoteOff:
    case kMidiNoteOn:
      return filters.mNoteFilterEnabled.Value();
    case kMidiPolyAftertouch:
    case kMidiControlChange:
    case kMidiChannelMode:
    case kMidiProgramChange:
    case kMidiChannelPressure:
    case kMidiPitchBend:
      return filters.mControllerFilterEnabled.Value();
    case kMidiSystemCommon:
      return filters.mSystemFilterEnabled.Value();
    case kMidiSystemRealTime:
      // Checked ahead of the clock test, which would also match 0xFE. Other realtime statuses
      // outside that test, such as 0xFF, fall to the system switch.
      if (message.mStatus == 0xFE) {
        return filters.mActiveSensingFilterEnabled.Value();
      }
      return IsMidiMonitorClockStatus(message.mStatus) ? filters.mClockFilterEnabled.Value()
                                                       : filters.mSystemFilterEnabled.Value();
    default:
      return true;
  }
}

bool MidiMonitorShowsSysex(const TMidiMonitorPrefs& filters, const TMidiSysexMessage& sysex) {
  switch (sysex.Type()) {
    case kMidiSystemExclusive:
      return filters.mSystemFilterEnabled.Value();
    case kMidiUniversalSystemExclusive:
      // Universal messages split in two: machine control has its own switch, the rest share the
      // system switch with ordinary system-exclusive messages.
      return IsMachineControl(sysex) ? filters.mMmcFilterEnabled.Value() : filters.mSystemFilterEnabled.Value();
    default:
      return true;
  }
}
