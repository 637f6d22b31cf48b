#pragma once

// TSfzMultiSampleFile: multi-sample files in the SFZ format, text of headers ("<region>",
// "<group>", "<global>", "<control>") and "name=value" opcodes. Besides the standard opcodes
// the files carry a few of the program's own (interpolation, oversampling, autofade,
// autoseek, beatsync), which only this program reads back.
//
// Reading takes the text apart into entries: "//" starts a comment up to the end of its
// line, tokens split at spaces (tabs are no separators), and every token that holds no '='
// and is no header belongs to the entry before it, so that a sample name with spaces stays
// one value. Windows-made files name sample folders with '\'; both the sample and the default
// path read with '/' in their place.
//
// Writing gives one line per header and opcode, UTF-8 without a byte-order mark, each ended
// by a line feed, and only the opcodes whose values differ from their defaults.

#include "formats/sfz/MultiSampleFile.h"

class TSfzMultiSampleFile : public TMultiSampleFile {
public:
  explicit TSfzMultiSampleFile(const TString& path) : TMultiSampleFile(path) {}

  // Throws "Could not open the file for reading!" and "No sample regions found. Maybe the
  // file is broken or not a SFZ instrument file.".
  void Read() override;
  // Throws "Could not open the file for writing!" and the file stream's write failures.
  void Write() override;
};
