// The MIDI file reader on any bytes, and the track parser on the bytes alone.

#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "formats/midi/MidiFile.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>

namespace {

// A header chunk and tracks: notes with running status, a tempo, a text and the track's end.
fuzz::TBytes MidiFileBytes(int format, int tracks) {
  fuzz::TBytes bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<uint8_t>(format), 0,
                        static_cast<uint8_t>(tracks), 0x01, 0xE0};
  const fuzz::TBytes track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x01, 0x04, 'n', 'o', 't',
                              'e', 0x00, 0x90, 0x3C, 0x64, 0x60, 0x3C, 0x00, 0x00, 0x40, 0x50, 0x83, 0x60,
                              0x80, 0x40, 0x00, 0x00, 0xB0, 0x07, 0x64, 0x00, 0xE1, 0x00, 0x40, 0x00, 0xF0,
                              0x03, 0x7E, 0x7F, 0xF7, 0x00, 0xFF, 0x2F, 0x00};
  for (int i = 0; i < tracks; ++i) {
    const auto size = static_cast<uint32_t>(track.size());
    bytes.insert(bytes.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                               static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
    bytes.insert(bytes.end(), track.begin(), track.end());
  }
  return bytes;
}

void WriteMidiSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "single.mid", MidiFileBytes(0, 1));
  fuzz::WriteSeed(folder, "tracks.mid", MidiFileBytes(1, 3));
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteMidiSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzz::TAllocationBound bound(size);
  // Track data that ends inside an event is refused with a readable text, nothing else.
  try {
    ParseMidiTrack(data, size);
  } catch (const TReadableException&) {
  }
  const std::string path = fuzz::WriteWorkFile("input.mid", data, size);
  TMidiFile file;
  try {
    file.Load(TString(path.c_str(), TString::kEncodingUtf8));
  } catch (const TReadableException&) {
  }
  return 0;
}
