// The MIDI import on any bytes, into a fresh song each time (one entry playing an empty
// pattern 0, the native MIDI control device registered): the import either fails with a
// reported reason or leaves the pool within its 1000 patterns and the song within its 255
// instruments, and its undo step takes every track and pattern back. The seeds are the
// import tests' fixtures, written by csvmidi from their CSV texts.
//
// Files that would make more than a few song tracks or patterns are left out: the song's own
// operations then cost time in the square of the count, which the unit tests cover at size.

#include "base/core/WeakPtr.h"
#include "base/desktop/StatusMessages.h"
#include "base/globals/GlobalStorage.h"
#include "base/instance/SystemGlobals.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentTypeRegistry.h"
#include "formats/documents/MidiImportPrefs.h"
#include "formats/documents/import/MidiImporter.h"
#include "fuzz/support/FuzzSupport.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/meta/MidiControlDevice.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kMostSongTracks = 16;
constexpr uint64_t kMostPatterns = 32;
constexpr int kImportLinesPerPattern = 64;

// csvmidi writes the file from the text; false when it did not.
bool RunCsvMidi(const std::string& csv, const std::string& midi) {
  std::vector<std::string> arguments = {"csvmidi", csv, midi};
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WriteMidiImportSeeds(const std::string& folder) {
  const std::filesystem::path fixtures = std::filesystem::path(LUMBO_SOURCE_DIR) / "tests/data/formats/midi";
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(fixtures)) {
    if (entry.path().extension() == ".csv" &&
        !RunCsvMidi(entry.path().string(), folder + entry.path().stem().string() + ".mid")) {
      fuzz::Fail("csvmidi wrote no seed");
    }
  }
}

void IgnoreStatus(void*, const TString&, int) {}

// Once per process, the parts of an instance that the import reaches, as the start-up makes
// them; this thread is the GUI thread.
void PrepareImportProcess() {
  static const bool prepared = [] {
    SetThreadSystemRunning(true);
    TThreadManager::CreateInstance()->OnCreated();
    TThreadCommunicator::CreateInstance()->OnCreated();
    // Flushes to roles that nobody serves run at once.
    TThreadCommunicator::Instance()->SetWaitTimes(0.0f, TCommandQueue::kIdleWaitTimeoutMilliseconds);
    TCommandPoolGlobals::CreateInstance()->OnCreated();
    if (!WeakReferenceRegistryExists()) {
      CreateWeakReferenceRegistry();
    }
    TSystemGlobals::CreateInstance()->OnCreated();
    TSystemGlobals::Instance()->mTemporaryFolderPath =
        TString(fuzz::WorkFolder().c_str(), TString::kEncodingUtf8);
    SetStatusHandler(&IgnoreStatus, nullptr);
    InitDocumentFramework();
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    RegisterDocumentClass<TEnvelope>(TString(u"TEnvelope"));
    RegisterDocumentClass<TMidiControlDevice>(TString(u"TMidiControlDevice"));
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TDeviceDescription kind;
    kind.mDevicePath = TString(u"Audio/Effects/Native");
    kind.mDeviceName = TMidiControlDevice::DisplayName();
    kind.mTypeName = TString(u"TMidiControlDevice");
    kind.mCreator = [] { return TPtr<TFilterDevice>(new TMidiControlDevice()); };
    TFilterDeviceFactory::Instance()->RegisterDevices({kind}, kind.mDevicePath);
    return true;
  }();
  (void)prepared;
}

// Runs what the import posted to the other roles, so that nothing piles up between inputs.
void DrainCommands() {
  for (const EThreadRole role : kThreadRoles) {
    const TScopedThreadRole as(role);
    TThreadCommunicator::Instance()->ProcessCommands();
  }
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteMidiImportSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  PrepareImportProcess();
  const fuzz::TAllocationBound bound(size);
  const std::string path = fuzz::WriteWorkFile("import.mid", data, size);
  TMidiImportPrefs preferences;
  preferences.mLinesPerPattern = kImportLinesPerPattern;
  {
    const TPtr<TKorvaneSong> song(new TKorvaneSong(4));
    song->PatternPool().SetNumberOfPatterns(1);
    song->PatternSequence().SetSongLength(1);
    TMidiImporter measure(*song, preferences);
    try {
      measure.Load(TString(path.c_str(), TString::kEncodingUtf8));
      if (measure.SongTracksNeeded() > kMostSongTracks ||
          measure.PatternsNeeded(song->GlobalSongData().mLinesPerBeat.Value(), kImportLinesPerPattern) >
              kMostPatterns) {
        return 0;
      }
    } catch (const TReadableException&) {
      // The import meets the same failure and reports it.
    }
    const TString folder(fuzz::WorkFolder().c_str(), TString::kEncodingUtf8);
    if (ImportMidiFile(TDirectory(folder), TString(u"import.mid"), preferences)) {
      fuzz::Require(song->PatternPool().NumberOfPatterns() <= TMidiImporter::kMaximumPatternCount,
                    "the pool holds at most 1000 patterns");
      fuzz::Require(song->Instruments().Count() <= TKorvaneSong::kMaxInstrumentCount,
                    "the song holds at most 255 instruments");
      song->Undo();
      fuzz::Require(song->GetSequencerTrackCount() == 0 && song->PatternPool().NumberOfPatterns() == 1 &&
                        song->PatternSequence().EntryCount() == 1 && song->Instruments().Count() == 0,
                    "undo takes the import back");
    }
  }
  DrainCommands();
  return 0;
}
