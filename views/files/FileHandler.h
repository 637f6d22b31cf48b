#pragma once

// TFileHandler: the instance's service through which every view opens files. It tells the
// kinds of file apart (the patterns of each kind and the detectors of FileHandlerKinds.cpp),
// loads and saves instruments for the state chunk, reads sample files on threads of their own
// with cancellation, drives the periodic song backups from the application events, and is the
// model's file handler hook while it lives.
//
//   TFileHandler* files = TFileHandler::Instance();
//   files->LoadSample(folder, TString(u"Kick.wav"), sample, true);   // a "File Preload" thread
//   files->AbortSampleLoading();                                     // waits up to about 6 s
//
// Sample reads: at most one read into ordinary samples (role FILE) and one into the prehear
// sample (role FILE Preload) run at a time; a new read first aborts the running one of its
// kind. An abort raises its request, which the read sees at its next progress step, and waits
// (serving the caller's command queue, 5 ms polls) for the read to end; after three periods
// of 2000 ms without an end it gives up with an error status. Every read counts into a shared
// counters record (SampleLoadJob.h), so a read that outlives the handler touches nothing the
// handler freed.
//
// The read itself is a replaceable function: the reading of audio files, archives and raw
// data installs itself there; tests install reads that block or throw. Waits run on the
// stopwatch clock and the sleep function given here.
//
// The engine and the MIDI ports are reached only through the editor's doors the handler is
// given (SetDoors; the creator the API start-up makes every instance's handler with does):
// the reads take the timing, the prehear note's door and the file handler's own door with
// them, the notes' commands the door to the engine's preview notes, the MIDI import options
// the MIDI output ports'.
//
// Everything runs on the GUI thread, except the reads and the commands posted to the Audio
// role.

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "document/Observable.h"
#include "formats/documents/SongFiles.h"
#include "formats/zip/ZipEntryTimes.h"
#include "model/hooks/FileHandlerHook.h"
#include "views/files/SampleLoadJob.h"
#include "views/prefs/EditorDoors.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class TApplicationEvent;
class TApplicationEventListener;
class TDeviceChainImportPrefs;
class TMidiImportPrefs;
class TRawSampleImportPrefs;
class TSample;
class TWavImportPrefs;

// While one lives, the calling thread loads a file; when the outermost one of the thread ends,
// the heap's free memory goes back to the system: a load's large temporary buffers (the bytes
// read, decoded and converted) would otherwise stay in the heap once they are freed
// (ReturnFreeHeapMemory, base/core/Memory.h).
class TLoadMemoryHandBack {
public:
  TLoadMemoryHandBack();
  ~TLoadMemoryHandBack();
  TLoadMemoryHandBack(const TLoadMemoryHandBack&) = delete;
  TLoadMemoryHandBack& operator=(const TLoadMemoryHandBack&) = delete;
};

class TFileHandler : public TSingleton<TFileHandler>, public TFileHandlerHook {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotFileHandler;
  // The instance's file handler (the singleton's slot, not the model's hook).
  using TSingleton<TFileHandler>::Instance;

  // A sample read: reads the job's file into its sample; false (after reporting why) when it
  // could not. Its progress steps call the job's ThrowIfAbortRequested.
  using TSampleRead = bool (*)(TSampleLoadJob& job);
  // Null brings back the read of audio files, archives and raw data (SampleReading.h).
  static void SetSampleRead(TSampleRead read);
  static TSampleRead SampleRead();
  // The pause of the waits and of the reads' pacing, in milliseconds; null brings back the
  // system's sleep (SampleLoadSleep, SampleLoadJob.h).
  using TSleep = TSampleLoadSleep;
  static void SetSleep(TSleep sleep);
  static void Sleep(int milliseconds);

  // Plug-in mode: songs and MIDI files are neither offered nor detected. The API start-up
  // raises it; in this product it is always raised.
  static void SetPluginMode(bool pluginMode);
  static bool IsPluginMode();

  // The import hook of a scripting tool: its category (a kind's display name, compared without
  // case), its extensions (without "*.") and what imports a file.
  struct TImportHook {
    TString mCategory;
    TStringDeque mExtensions;
    std::function<bool(const TString& path)> mImport;
  };

  TFileHandler();
  ~TFileHandler() override;
  TFileHandler(const TFileHandler&) = delete;
  TFileHandler& operator=(const TFileHandler&) = delete;

  // ---- instruments of the state chunk
  // Writes the current song's selected instrument as an instrument file, the document with
  // every sample's data; false when there is none or writing failed (the saver tells why).
  // A state chunk dates the file's members at the fixed time (equal states, equal bytes).
  bool SaveInstrument(const TDirectory& folder, const TString& fileName,
                      EZipEntryTimes entryTimes = EZipEntryTimes::kNow);
  // Loads the bytes of an instrument file (a state chunk) into the current song, read from
  // memory: the instrument, with its samples' data, replaces the song's selected instrument.
  // `name` names the bytes in messages; the bytes are read, never changed. Bytes that do not
  // read throw TReadableException with the reason; the song is left as it was then.
  void LoadInstrumentState(std::span<const uint8_t> bytes, const TString& name);

  // ---- loading files by kind (FileHandlerLoading.cpp)
  // How the import options are found: reset from the saved defaults, used as an import
  // dialog set them, or asked for in a dialog (samples, effect chains and MIDI files).
  enum TImportOptionsMode : int {
    kDefaultOptions = 0,
    kChosenOptions = 1,
    kAskForOptions = 2,
  };
  // The readers of the older and foreign formats, filled by their own modules; an empty one
  // ends like a file of an unsupported type.
  enum TFormatReader : int {
    kReaderModuleSong = 0,  // MOD, XM, IT (the type given: 0, 1, 2)
    kReaderOldSong,
    kReaderMidiFile,
    kReaderXiInstrument,
    kReaderOldInstrument,
    kReaderMultiSample,
    kReaderOldDeviceChain,
    kFormatReaderCount,
  };
  using TFormatReaderFunction = bool (*)(const TDirectory& folder, const TString& fileName, int type,
                                         bool intoTrackChain);
  static void SetFormatReader(TFormatReader reader, TFormatReaderFunction function);
  // The import option dialogs of the GUI: opens the dialog for the file and answers true; without
  // them a load that asks for options runs with the defaults.
  enum TImportDialog : int {
    kMidiImportDialog = 0,
    kDeviceChainImportDialog,
    kWavImportDialog,
    kRawImportDialog,
  };
  // The opener gets the handler's doors for what the dialog lists (the MIDI output ports).
  using TImportDialogOpener = bool (*)(TImportDialog dialog, const TDirectory& folder,
                                       const TString& fileName, bool intoTrackChain,
                                       const TEditorDoors& doors);
  static void SetImportDialogOpener(TImportDialogOpener opener);
  // The skin of the GUI that themes import into: the document type name of its colours, their
  // load from a file (throws TReadableException) and the refresh of the skin.
  struct TSkinImport {
    TString (*mColorsTypeName)() = nullptr;
    void (*mLoadColors)(const TString& path) = nullptr;
    void (*mRefreshSkin)() = nullptr;
  };
  static void SetSkinImport(const TSkinImport& skin);
  // The instance's skin as the theme pane imports into it (the API start-up installs it, so
  // that a theme dropped on the editor or opened imports; the finalisation removes it).
  static void InstallSkinImport();

  // Loads the file into the current song by its kind (-1 detects it); true when it was loaded,
  // imported or a dialog opened. A missing file answers false without a message.
  bool LoadFile(const TDirectory& folder, const TString& fileName, int kind, int optionsMode, bool asynchronous,
                bool intoTrackChain) override;
  bool LoadSong(const TDirectory& folder, const TString& fileName, int songFileType);
  bool LoadInstrument(const TDirectory& folder, const TString& fileName, int instrumentFileType);
  bool ImportTheme(const TDirectory& folder, const TString& fileName);
  // The first import hook of the kind that takes the name imports the file. A song import
  // activates the current song afterwards, whatever the hook answered.
  bool ImportThroughHook(int kind, const TDirectory& folder, const TString& fileName);

  // ---- the model's hook
  TStringDeque FileExtensions(int kind) const override;
  void TriggerInstrumentPreview(int instrumentIndex, bool stopNeeded, int phraseMode) override;
  bool LoadSampleSynchronously(const TDirectory& folder, const TString& fileName, TSample& sample) override;
  bool AbortSampleLoading() override;
  bool AbortSamplePrehearing() override;
  bool IsPathInsideDocumentArchive(const TString& path) const override;
  TString DocumentArchiveOfPath(const TString& path) const override;
  TString ArchiveEntryOfPath(const TString& path) const override;

  // ---- sample reads
  bool IsLoadingSample() const;
  bool IsPrehearingSample() const;
  // Starts a read of the file into the sample: on a thread of its own (asynchronous) or on the
  // calling thread. False when the running read of the same kind did not stop, or the thread
  // did not start; a synchronous read answers the read's result.
  bool LoadSample(const TDirectory& folder, const TString& fileName, TSample& sample, bool asynchronous);
  const TPtr<TSampleLoadCounters>& Counters() const { return mpCounters; }
  // The doors the reads, the notes and the import dialogs reach the instance through; closed
  // until set (every instance has a file handler of its own: the creator the API start-up makes
  // it with sets them). A read takes its doors when it starts.
  void SetDoors(const TEditorDoors& doors) { mDoors = doors; }
  const TEditorDoors& Doors() const { return mDoors; }
  // Reads the file into the prehear sample (named after the file's base name) on a thread of
  // its own.
  bool PrehearSampleFile(const TDirectory& folder, const TString& fileName);
  // Code 3 in the GUI role after a read into an ordinary sample on its own thread succeeded
  // (a started read may still fail: only this tells that it loaded).
  TObservableBang& SampleLoadSucceeded() { return mSampleLoadSucceeded; }
  // Reads the file into the metronome sample on the calling thread, without message boxes;
  // false for a name that is no sample file.
  bool LoadMetronomeSample(const TDirectory& folder, const TString& fileName) override;

  // ---- file kinds (FileHandlerKinds.cpp)
  // The kind's patterns: the built-in ones, then those of the import hooks of the kind. A kind
  // above 9 throws "Invalid enum value".
  TStringDeque FileExtensionsOfKind(int kind) const;
  // The lists of kinds 0 to 9, one after the other.
  TStringDeque AllFileExtensions() const;
  // Type codes of the file at folder + file name: -1 not of the kind, -2 named like the kind
  // but unreadable or broken, else the kind's code.
  // Modules (names ending in ".xm", ".it", ".mod" or starting with "mod.") are told by their
  // magic whatever their name says.
  int DetectSongFileType(const TDirectory& folder, const TString& fileName) const;
  // The refusal of a song file the detector answered -1 for: what a module's name promised and
  // the file is not, else "Unknown or unsupported song filetype!".
  TString UnknownSongFileText(const TString& fileName) const;
  int DetectMidiFileType(const TDirectory& folder, const TString& fileName) const;
  int DetectInstrumentFileType(const TDirectory& folder, const TString& fileName) const;
  int DetectDeviceChainFileType(const TDirectory& folder, const TString& fileName) const;
  int DetectDevicePresetFileType(const TDirectory& folder, const TString& fileName) const;
  int DetectModulationSetFileType(const TDirectory& folder, const TString& fileName) const;
  int DetectPhraseFileType(const TDirectory& folder, const TString& fileName) const;
  int DetectThemeFileType(const TDirectory& folder, const TString& fileName) const;
  int DetectSampleFileType(const TString& fileName) const;
  bool IsPlainSampleFile(const TString& fileName) const;

  // ---- import hooks of scripting tools, in registration order
  // The hooks that the scripting tool application collects (read at each call, so a tool's
  // change shows at once), followed by those added here.
  void AddImportHook(TImportHook hook);
  std::vector<TImportHook> ImportHooks() const;

  // ---- working import options and the backup record
  TWavImportPrefs& WavImportPrefs() const { return *mpWavImportPrefs; }
  TRawSampleImportPrefs& RawImportPrefs() const { return *mpRawImportPrefs; }
  TDeviceChainImportPrefs& DeviceChainImportPrefs() const { return *mpDeviceChainImportPrefs; }
  TMidiImportPrefs& MidiImportPrefs() const { return *mpMidiImportPrefs; }
  TSongBackupState& BackupState() { return mBackupState; }

  // The application events: a begin-of-frame or GUI-idle event runs the song backup check.
  // Always 1 (the event goes on to the other listeners).
  int32_t HandleApplicationEvent(TApplicationEvent* event);

private:
  // One running kind's abort: raise its request, wait for the read to end, give up after three
  // periods of 2000 ms.
  bool AbortReads(std::atomic<int32_t>& running, std::atomic<int32_t>& requests, const char* timeoutText,
                  const char* fatalText, const char16_t* failureText);
  // The registered patterns of the kind's import hooks.
  TStringDeque ImportHookPatterns(int kind) const;
  // The sample steps of LoadFile.
  bool LoadSampleFileByKind(const TDirectory& folder, const TString& fileName, int optionsMode, bool asynchronous);
  // The working options take the saved defaults of the song views preferences.
  void ResetWorkingOptionsFromDefaults(bool samples, bool deviceChain, bool midi);
  bool MatchesImportHook(int kind, const TString& fileName) const;
  // The import of the first hook of the kind whose patterns match the name; empty when none.
  std::function<bool(const TString& path)> ImportHookFor(int kind, const TString& fileName) const;

  TSongBackupState mBackupState;
  TPtr<TWavImportPrefs> mpWavImportPrefs;
  TPtr<TRawSampleImportPrefs> mpRawImportPrefs;
  TPtr<TDeviceChainImportPrefs> mpDeviceChainImportPrefs;
  TPtr<TMidiImportPrefs> mpMidiImportPrefs;
  TPtr<TSampleLoadCounters> mpCounters;
  TEditorDoors mDoors;
  std::vector<TImportHook> mImportHooks;
  TPtr<TApplicationEventListener> mpEventListener;
  TObservableBang mSampleLoadSucceeded;
};

// True when the path runs through a song or instrument file: a ".xkvs" or ".xkvi" part
// (ignoring case) followed by '/' that names an existing file.
bool IsPathInsideDocumentFile(const TString& path);
