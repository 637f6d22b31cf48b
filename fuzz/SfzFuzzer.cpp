// The SFZ reader on any bytes; its seeds come from the SFZ writer.

#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "formats/sfz/SfzMultiSampleFile.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>

namespace {

// Saves the input as a work file, reads it with TSfzMultiSampleFile, resolves the paths and
// requires that no sample record is null. A readable exception is an accepted refusal. One seed
// comes from filling the same class with three samples and writing it out, the other is typed
// text.
TString SfzPathText(const std::string& path) { return TString(path.c_str(), TString::kEncodingUtf8); }

void WriteSfzSeeds(const std::string& folder) {
  const std::string path = fuzz::WorkPath("seed.sfz");
  TSfzMultiSampleFile file(SfzPathText(path));
  TMultiSampleFile::TSampleFiles samples;
  for (int i = 0; i < 3; ++i) {
    TPtr<TMultiSampleFile::TSampleFile> sample(new TMultiSampleFile::TSampleFile());
    sample->mName = TString(("Sample " + std::to_string(i)).c_str(), TString::kEncodingUtf8);
    sample->mPath = TString(("samples/sample" + std::to_string(i) + ".wav").c_str(), TString::kEncodingUtf8);
    sample->mLoopMode = i == 0 ? TMultiSampleFile::kLoopContinuous : TMultiSampleFile::kLoopOff;
    sample->mLoopStart = 100;
    sample->mLoopEnd = 2000;
    sample->mVolume = -3.0f;
    sample->mPanning = -20.0f;
    sample->mTranspose = i;
    sample->mFineTune = 7;
    sample->mReleaseTrigger = i == 2;
    // Key ranges of one octave each that meet without overlapping: 36 to 47, 48 to 59, 60 to 71.
    // The base note lies just above its range, at 48, 60 and 72.
    sample->mBaseNote = 48 + 12 * i;
    sample->mLowKey = 36 + 12 * i;
    sample->mHighKey = 47 + 12 * i;
    samples.push_back(sample);
  }
  file.SetOverlappingMode(TMultiSampleFile::kOverlapCycle);
  // The mode and samples must be set before Write, whose file is then read back from the work path
  // as the seed.
  file.SetSampleFiles(samples);
  file.Write();
  fuzz::WriteSeed(folder, "seed.sfz", fuzz::ReadWholeFile(path));
  // Adds forms the filled-in samples do not ask for, such as a default path, note names and a
  // space in a file name.
  fuzz::WriteSeedText(folder, "hand.sfz",
                      "// by hand\n<control> default_path=samples/\n<group> lokey=c3 hikey=b3 amp_veltrack=50\n"
                      "<region> sample=a.wav pitch_keycenter=c#3 loop_mode=loop_continuous\n"
                      "<region> sample=b c.wav trigger=release lovel=64 offset=12 end=9000\n");
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteSfzSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzz::TAllocationBound bound(size);
  const std::string path = fuzz::WriteWorkFile("input.sfz", data, size);
  TPtr<TSfzMultiSampleFile> file(new TSfzMultiSampleFile(SfzPathText(path)));
  try {
    file->Read();
    file->ResolvePaths();
    for (const auto& sample : file->SampleFiles()) {
      fuzz::Require(sample != nullptr, "every record read is there");
    }
  } catch (const TReadableException&) {
  }
  return 0;
}
