#pragma once

// Four-character codes and the 8-byte chunk header of the chunked binary formats (RIFF and
// WAV, AIFF, FLAC metadata, standard MIDI files, VST preset files): four identifier bytes,
// kept exactly as stored, then a 32-bit size in the file's byte order.

#include <cstdint>

class TFile;
class TString;

// The first four UTF-16 units of the text, each cut to its low byte, in bytes 0 to 3 of the
// value (lowest byte first: the order in which they appear in a file); a shorter text is
// padded with blanks, so "fmt" is the code of "fmt ".
uint32_t FourCharCode(const TString& text);

struct TChunkHeader {
  uint32_t mId = 0;  // a four-character code
  uint32_t mSize = 0;
};

// The identifier bytes as they are, then the size in the file's byte order. Fewer than four
// identifier bytes, or a short size, throw "Unexpected end of file!".
void ReadChunkHeader(TChunkHeader& header, TFile& file);
// A short write throws "File I/O error: Please make sure that there is enough space
// available on the device!".
void WriteChunkHeader(const TChunkHeader& header, TFile& file);
