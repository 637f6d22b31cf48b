// The Scala scale reader on any bytes: a scale it reads has as many ratios as the file counts.

#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "formats/tuning/ScalaScale.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>

namespace {

// Saves the input as a work file and reads it as a Scala scale, where a readable exception is an
// accepted refusal and a returned scale must have a plausible number of ratios.
void WriteScalaSeeds(const std::string& folder) {
  fuzz::WriteSeedText(folder, "just.scl",
                      "! just.scl\n!\nA just major scale\n 7\n!\n 9/8\n 5/4\n 4/3\n 3/2\n 5/3\n 15/8\n 2/1\n");
  fuzz::WriteSeedText(folder, "cents.scl",
                      "!\nQuarter tones\n4\n50.0 cents\n100.\n150.0\n2 ! octave\n");
  std::string equal = "! equal\n12 tone equal temperament\n12\n";
  for (int degree = 1; degree <= 12; ++degree) {
    // The decimal point marks a value as cents; a bare "100" would be the ratio 100/1.
    equal += std::to_string(degree * 100) + ".0\n";
  }
  fuzz::WriteSeedText(folder, "equal.scl", equal);
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteScalaSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzz::TAllocationBound bound(size);
  const std::string path = fuzz::WriteWorkFile("input.scl", data, size);
  try {
    const TScaleRatios ratios = ReadScaleFile(TString(path.c_str(), TString::kEncodingUtf8));
    fuzz::Require(!ratios.empty(), "a scale that was read has ratios");
    // Each pitch takes a line of its own, so at least one byte; a larger count cannot have come
    // from the pitches present.
    fuzz::Require(ratios.size() <= size, "a scale has no more ratios than its file has lines");
  } catch (const TReadableException&) {
  }
  return 0;
}
