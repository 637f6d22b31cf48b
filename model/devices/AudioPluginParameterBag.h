#pragma once

// The parameter bag: the saved state of a hosted plug-in that keeps no state block of its own,
// the names and parameter values of all its programs. Little-endian as written: int32 marker
// (1), int32 program count P, int32 parameter count N, then P records of int32 name length L,
// L UTF-16 code units (no terminator) and N float32 values. A bag whose marker reads
// byte-swapped as 1 (16777216 as stored) has every field swapped.
//
// Reading never goes past the bag's end: the counts are checked against the bytes left before
// anything is made, the records complete before a cut are kept and the rest dropped (the
// result says so).

#include "base/text/String.h"

#include <cstdint>
#include <vector>

struct TAudioPluginProgramState {
  TString mName;
  std::vector<float> mValues;
};

// The bag of the programs; every record carries as many values as the first one (N).
std::vector<uint8_t> EncodeAudioPluginParameterBag(const std::vector<TAudioPluginProgramState>& programs);

struct TAudioPluginParameterBagReading {
  std::vector<TAudioPluginProgramState> mPrograms;
  // The bag ended before its header's counts said.
  bool mTruncated = false;
};
TAudioPluginParameterBagReading DecodeAudioPluginParameterBag(const std::vector<uint8_t>& bytes);
