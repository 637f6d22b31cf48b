// The zip reader on any bytes: the central directory, every entry read to its end (up to a
// bound that follows the input's size) and small entries extracted, which must stay inside
// their folder.

#include "base/text/ReadableException.h"
#include "formats/zip/ZipArchive.h"
#include "fuzz/support/FuzzSupport.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TString ZipPathText(const std::string& path) { return TString(path.c_str(), TString::kEncodingUtf8); }

void WriteZipSeeds(const std::string& folder) {
  const std::string text = "Lumbo zip seed: a few words, a few words, a few words again.\n";
  for (const int level : {0, 6}) {
    const std::string path = fuzz::WorkPath("seed" + std::to_string(level) + ".zip");
    TZipArchive archive(ZipPathText(path));
    archive.Open(TZipArchive::kModeCreate);
    for (const char* name : {"Instrument.xml", "SampleData/Sample00 (one).flac", "folder/"}) {
      TZipEntryRecord record;
      record.SetName(TString(name, TString::kEncodingUtf8));
      archive.BeginEntry(record, level, TString());
      // A name that ends in a slash stands for a folder: its entry is begun and ended without
      // data.
      if (std::string(name).back() != '/') {
        archive.WriteEntryData(text.data(), text.size());
      }
      archive.EndEntry();
    }
    archive.Close();
    // Read back only after Close, as a zip's central directory follows its entries.
    fuzz::WriteSeed(folder, "seed" + std::to_string(level) + ".zip", fuzz::ReadWholeFile(path));
  }
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteZipSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteWorkFile("input.zip", data, size);
  // Two levels deep, so that an escape can be seen: an entry "../x" would land in "extracted" and
  // "../../x" in the work folder, and the two loops at the end look at exactly these places.
  const std::string target = fuzz::WorkPath("extracted/inner/");
  const fuzz::TAllocationBound bound(size);
  try {
    TZipArchive archive(ZipPathText(path));
    if (!archive.Open(TZipArchive::kModeRead)) {
      return 0;
    }
    // Keeps a small, highly compressed input from running for long. An input of 1,000 bytes may
    // unpack to 1,048,576 + 64,000 = 1,112,576 bytes per entry.
    const std::size_t budget = (std::size_t(1) << 20) + 64 * size;
    std::vector<uint8_t> buffer(16384);
    for (int index = 0; index < std::min(archive.EntryCount(), 64); ++index) {
      // Caught per entry, so one damaged entry does not keep the later ones from being read.
      try {
        archive.EntryInfo(index);
        if (archive.OpenEntry(index)) {
          std::size_t total = 0;
          while (total < budget) {
            const std::size_t got = archive.ReadEntry(buffer.data(), buffer.size());
            if (got == 0) {
              break;
            }
            fuzz::Require(got <= buffer.size(), "an entry read stays inside the buffer");
            total += got;
          }
          // The last read may carry the total past the budget by less than one buffer. CloseEntry
          // is reached only when a read has returned 0; an entry cut short is aborted instead.
          if (total >= budget) {
            archive.AbortEntryRead();
          } else {
            archive.CloseEntry(TString());
          }
        }
        TZipEntryRecord record;
        // The sizes the record declares are checked before anything is written to disk. Of the
        // first four entries, 0 and 2 pass false as the last argument and 1 and 3 pass true, so
        // both cases are run.
        if (index < 4 && archive.GetEntryRecord(record, index) && record.mUncompressedSize <= budget &&
            record.mCompressedSize <= size) {
          archive.ExtractEntry(index, ZipPathText(target), (index & 1) != 0);
        }
      } catch (const TReadableException&) {
        // The refusal may have come in the middle of an entry, so its read is ended before the
        // next index is opened.
        archive.AbortEntryRead();
      }
    }
    archive.Close(true);
  } catch (const TReadableException&) {
  }
  // Whatever was extracted lies below the target folder.
  std::error_code error;
  // The names allowed here are those that PrepareProcess, the log, the input and the seeds create
  // in the work folder; a new file there has to be added to the list.
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::WorkFolder(), error)) {
    const std::string name = entry.path().filename().string();
    fuzz::Require(name == "config" || name == "data" || name == "extracted" || name == "Log.txt" || name.rfind("input", 0) == 0 ||
                      name.rfind("seed", 0) == 0,
                  "an extracted entry stays inside its folder");
  }
  // With the error code, a missing folder gives an empty loop and no exception, which is the
  // normal case when nothing was extracted.
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::WorkPath("extracted"), error)) {
    fuzz::Require(entry.path().filename() == "inner", "an extracted entry stays inside its folder");
  }
  // Removed after the checks, so the next input does not meet files of this one.
  std::filesystem::remove_all(fuzz::WorkPath("extracted"), error);
  return 0;
}
