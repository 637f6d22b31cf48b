/*
 * Fills a table of note periods, then tries the candidate paths until one library opens. The
 * handle and the library's own table are held in atomics, and releasing the client clears both.
 * Setting up again refills the periods but keeps a library that is already open.
 */
#include "player/MtsEspClient.h"

#include "base/folders/KnownFolders.h"
#include "base/platform/NativePath.h"

#include <dlfcn.h>
#include <atomic>
#include <cmath>

namespace {

constexpr const char* kMtsEspLibraryFileName = "libMTS.so";

double gPeriods[kMtsEspNoteCount];
std::atomic<void*> gMtsEspLibrary{nullptr};
std::atomic<const double*> gLibraryTable{nullptr};

void FillEqualTemperamentPeriods() {
  for (int note = 0; note < kMtsEspNoteCount; ++note) {
    // Note 69 gives 1 / 440, about 0.00227 s; note 81, an octave up, gives half that.
    gPeriods[note] = 1.0 / (440.0 * std::pow(2.0, (note - 69) / 12.0));
  }
}

}  // namespace

std::vector<std::string> MtsEspLibraryCandidates() {
  return {NativePath(ModuleDirectory().Path()) + kMtsEspLibraryFileName, std::string("/usr/local/lib/") + kMtsEspLibraryFileName,
          std::string("/usr/lib/") + kMtsEspLibraryFileName, kMtsEspLibraryFileName};
}

void SetUpMtsEspClient() { SetUpMtsEspClient(MtsEspLibraryCandidates()); }

void SetUpMtsEspClient(const std::vector<std::string>& candidates) {
  FillEqualTemperamentPeriods();
  if (gMtsEspLibrary.load(std::memory_order_acquire)) {
    return;
  }
  for (const std::string& candidate : candidates) {
    if (void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      using TGetTuningTable = const double* (*)();
      // The first library that opens ends the search, even without this export; the table then
      // stays null.
      if (auto getTable = reinterpret_cast<TGetTuningTable>(dlsym(library, "MTS_GetTuningTable"))) {
        gLibraryTable.store(getTable(), std::memory_order_release);
      }
      // Stored after the table, so a reader that sees the handle sees the table too.
      gMtsEspLibrary.store(library, std::memory_order_release);
      return;
    }
  }
}

void ReleaseMtsEspClient() {
  // The table came from the library, so its pointer goes before dlclose; the exchange leaves a
  // repeated release nothing to close.
  gLibraryTable.store(nullptr, std::memory_order_release);
  if (void* library = gMtsEspLibrary.exchange(nullptr, std::memory_order_acq_rel)) {
    dlclose(library);
  }
}

const double* MtsEspEqualTemperamentPeriods() { return gPeriods; }
void* MtsEspLibrary() { return gMtsEspLibrary.load(std::memory_order_acquire); }
const double* MtsEspLibraryTuningTable() { return gLibraryTable.load(std::memory_order_acquire); }
