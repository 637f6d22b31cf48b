/*
 * Starts and stops sample reads, on the calling thread or on a thread of their own, and serves the
 * model's requests for previews and instrument files. LoadSample packs what a read needs into a
 * job and raises a running count, which goes down again when the read ends. The abort methods
 * raise a request count and wait for the running count to reach zero. Loads and prehearings have
 * separate counts, so one kind can be stopped without the other. A read thread reports back to the
 * GUI through posted commands and does not call the handler itself.
 */
#include "views/files/FileHandler.h"

#include "app/events/ApplicationEventListener.h"
#include "app/events/ApplicationEvents.h"
#include "base/core/Memory.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/log/Log.h"
#include "base/system/Clock.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "formats/documents/DeviceChainImportPrefs.h"
#include "formats/documents/InstrumentFiles.h"
#include "formats/documents/MidiImportPrefs.h"
#include "formats/documents/RawSampleImportPrefs.h"
#include "formats/documents/WavImportPrefs.h"
#include "formats/zip/ZipArchive.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "views/files/FileHandlerCommands.h"
#include "views/files/SampleReading.h"
#include "views/files/SavePaths.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Null selects the default, ReadSampleByType. The value is atomic because read threads fetch it
// while another thread may be setting it.
std::atomic<TFileHandler::TSampleRead> gFileHandlerSampleRead{nullptr};

// An abort waits this long per period, and gives up after three periods.
constexpr float kAbortPeriodMilliseconds = 2000.0f;
// With 2000 ms per period, an abort gives up after roughly six seconds.
constexpr int kAbortPeriods = 3;
constexpr int kAbortPollMilliseconds = 5;

constexpr char16_t kAbortLoadingFailureText[] =
    u"Failed to stop loading the currently loaded sample. This can occasionally happen under high work "
    u"load.\n\nIf this happens over and over again, then please restart $MProductString to reload hanging third "
    u"party decoder components like Quicktime.";
constexpr char16_t kAbortPrehearingFailureText[] =
    u"Failed to stop loading the currently preheard sample. This can occasionally happen under high work "
    u"load.\n\nIf this happens over and over again, then please restart $MProductString to reload hanging third "
    u"party decoder components like Quicktime.";

// Hears the instance's application events for the handler: the listener is a counted object
// of its own, the handler a singleton.
class TFileHandlerEventListener : public TApplicationEventListener {
public:
  // The handler is held by plain pointer. Its destructor calls Forget, after which a listener that
  // is still referenced answers 1 and does nothing else.
  explicit TFileHandlerEventListener(TFileHandler* handler) : mHandler(handler) {}
  int32_t EventMask() const override { return TApplicationEvent::kApplicationEvents; }
  int32_t HandleEvent(TApplicationEvent* event) override {
    return mHandler ? mHandler->HandleApplicationEvent(event) : 1;
  }
  void Forget() { mHandler = nullptr; }

private:
  TFileHandler* mHandler;
};

void FileHandlerLog(const char* category, const char* text) {
  if (const TPtr<TLog> log = TLog::Instance()) {
    log->PrintText(category, text);
  }
}

// The loads that the calling thread is inside of.
thread_local int tLoadDepth = 0;

// Owns the job it is given and deletes it at the end. Exceptions are caught here because one that
// leaves a thread's main function would end the process.
uint32_t SampleLoadingThreadMain(void* argument) {
  TSampleLoadJob* job = static_cast<TSampleLoadJob*>(argument);
  bool succeeded = false;
  // Declared outside the try block so that it is destroyed last: the heap is trimmed after the job
  // has been deleted.
  const TLoadMemoryHandBack handBack;
  try {
    if (const TFileHandler::TSampleRead read = TFileHandler::SampleRead()) {
      succeeded = read(*job);
    }
  } catch (...) {
    FileHandlerLog("FileThread", "Caught an exception in the file thread!");
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->PostCommand(kThreadRoleGui, new TFileHandlerShowSeriousErrorCommand());
    }
  }
  // Lowered after a failed read as well, or every later abort would wait for a read that has
  // already ended. The release order makes the read's writes visible to a thread that then sees
  // the lower count.
  TSampleLoadCounters& counters = *job->mCounters;
  (job->IsPrehear() ? counters.mRunningPrehears : counters.mRunningLoads).fetch_sub(1, std::memory_order_acq_rel);
  // Told after the count went down, so that the GUI sees no read running when it hears of it.
  if (succeeded && !job->IsPrehear()) {
    // A finished prehearing posts no command, so listeners of SampleLoadSucceeded hear of ordinary
    // loads only.
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->PostCommand(kThreadRoleGui, new TFileHandlerSampleLoadedCommand());
    }
  }
  delete job;
  return 0;
}

const char16_t kInstrumentDocumentEntryName[] = u"Instrument.xml";

}  // namespace

// Loads can nest on one thread. An outer load brings the depth to 1 and an inner one to 2; the
// inner end returns it to 1 and frees nothing, and the outer end reaches 0 and trims the heap
// once.
TLoadMemoryHandBack::TLoadMemoryHandBack() { ++tLoadDepth; }

TLoadMemoryHandBack::~TLoadMemoryHandBack() {
  if (--tLoadDepth == 0) {
    ReturnFreeHeapMemory();
  }
}

void TFileHandler::SetSampleRead(TSampleRead read) { gFileHandlerSampleRead.store(read, std::memory_order_release); }

// Falls back to the default reader, so the result is not null.
TFileHandler::TSampleRead TFileHandler::SampleRead() {
  const TSampleRead read = gFileHandlerSampleRead.load(std::memory_order_acquire);
  return read ? read : &ReadSampleByType;
}

void TFileHandler::SetSleep(TSleep sleep) { SetSampleLoadSleep(sleep); }

void TFileHandler::Sleep(int milliseconds) { SampleLoadSleep(milliseconds); }

void TFileHandlerSampleLoadedCommand::Execute() {
  // The command runs some time after it was posted, and the handler may be gone by then.
  if (TFileHandler* handler = TFileHandler::Instance()) {
    handler->SampleLoadSucceeded().Notify(3);
  }
}

TFileHandler::TFileHandler()
    : mpWavImportPrefs(new TWavImportPrefs()),
      mpRawImportPrefs(new TRawSampleImportPrefs()),
      mpDeviceChainImportPrefs(new TDeviceChainImportPrefs()),
      mpMidiImportPrefs(new TMidiImportPrefs()),
      mpCounters(new TSampleLoadCounters()),
      mpEventListener(new TFileHandlerEventListener(this)) {
  mBackupState.mStopwatch.Restart();
  // Registered last, when the members and the event listener are already built.
  Register(this);
}

TFileHandler::~TFileHandler() {
  // Unregistering comes first because the aborts below process pending commands, and those look
  // the handler up through Instance(). The listener is cut off last, as it may outlive the
  // handler.
  Unregister(this);
  AbortSamplePrehearing();
  AbortSampleLoading();
  static_cast<TFileHandlerEventListener*>(mpEventListener.Get())->Forget();
}

int32_t TFileHandler::HandleApplicationEvent(TApplicationEvent* event) {
  // New frames and idle events both drive the backup check; other events are ignored.
  if (dynamic_cast<TBeginOfNewFrameEvent*>(event) || dynamic_cast<TGuiIdleEvent*>(event)) {
    CheckSongBackup(mBackupState);
  }
  return 1;
}

// ---- sample reads

bool TFileHandler::IsLoadingSample() const { return mpCounters->mRunningLoads.load(std::memory_order_acquire) != 0; }

bool TFileHandler::IsPrehearingSample() const {
  return mpCounters->mRunningPrehears.load(std::memory_order_acquire) != 0;
}

// Returns whether the sample was read when synchronous, but only whether the thread was started
// when asynchronous. A running read of the same kind is stopped first, and if it doesn't stop, the
// new one is not begun.
bool TFileHandler::LoadSample(const TDirectory& folder, const TString& fileName, TSample& sample, bool asynchronous) {
  const bool prehear = sample.IsInPrehearInstrument();
  auto job = std::make_unique<TSampleLoadJob>();
  job->mFolder = folder;
  job->mFileName = fileName;
  // The counted reference keeps the sample alive for as long as the job exists.
  job->mSample = TPtr<TSample>(&sample);
  job->mBuffer = sample.BufferReference();
  job->mCounters = mpCounters;
  job->mTiming = mDoors.mTiming;
  job->mPreviewNotes = mDoors.mPreviewNotes;
  job->mFiles = mDoors.mFiles;
  job->mSampleFileType = DetectSampleFileType(fileName);
  job->mImportHook = ImportHookFor(kFileKindSample, fileName);
  job->mWavImportPrefs = mpWavImportPrefs;
  job->mRawImportPrefs = mpRawImportPrefs;
  if (!asynchronous) {
    // The synchronous path counts as a load even for a prehear sample, so it stops loads and
    // leaves prehearings running.
    if (!AbortSampleLoading()) {
      return false;
    }
    const TLoadMemoryHandBack handBack;
    mpCounters->mRunningLoads.fetch_add(1, std::memory_order_acq_rel);
    bool result = false;
    try {
      const TSampleRead read = SampleRead();
      result = read && read(*job);
    } catch (...) {
      // The exception goes on to the caller, but the count has to come down first, or
      // IsLoadingSample would stay true for good.
      mpCounters->mRunningLoads.fetch_sub(1, std::memory_order_acq_rel);
      throw;
    }
    mpCounters->mRunningLoads.fetch_sub(1, std::memory_order_acq_rel);
    return result;
  }
  if (!(prehear ? AbortSamplePrehearing() : AbortSampleLoading())) {
    return false;
  }
  std::atomic<int32_t>& running = prehear ? mpCounters->mRunningPrehears : mpCounters->mRunningLoads;
  // Raised before the thread starts, since a quick read could otherwise lower the count before it
  // was raised. It also means that IsLoadingSample or IsPrehearingSample is already true when this
  // method returns.
  running.fetch_add(1, std::memory_order_acq_rel);
  job->mRole = prehear ? kThreadRoleFilePreload : kThreadRoleFile;
  const EThreadRole role = job->mRole;
  // From here the thread owns the job and may delete it at any moment, which is why the role was
  // copied beforehand.
  TSampleLoadJob* started = job.release();
  if (StartThread(&SampleLoadingThreadMain, started, role, kThreadPriorityNormal, TString(u"File Preload")) == 0) {
    // No thread took the job over, so both the job and the raised count are undone here.
    delete started;
    running.fetch_sub(1, std::memory_order_acq_rel);
    return false;
  }
  return true;
}

// Waits until no read of the given kind is running and returns true, or gives up and returns false
// with the read still going.
bool TFileHandler::AbortReads(std::atomic<int32_t>& running, std::atomic<int32_t>& requests, const char* timeoutText,
                              const char* fatalText, const char16_t* failureText) {
  // A request count above zero means an abort is already waiting further up, for example when a
  // command processed in the loop below aborts again. Such a call reports the present state at
  // once and doesn't start a second wait.
  if (running.load(std::memory_order_acquire) == 0 || requests.load(std::memory_order_acquire) != 0) {
    return running.load(std::memory_order_acquire) == 0;
  }
  // Stays raised for the whole wait and is lowered on both ways out. If it were left raised, the
  // next abort would take the early return above and not wait at all.
  requests.fetch_add(1, std::memory_order_acq_rel);
  TStopwatch stopwatch;
  stopwatch.Restart();
  int timeouts = 0;
  while (running.load(std::memory_order_acquire) != 0) {
    if (stopwatch.ElapsedMilliseconds() > kAbortPeriodMilliseconds) {
      // The first two timeouts are logged and restart the stopwatch; the third logs the fatal
      // text, shows the status message and gives up.
      if (++timeouts == kAbortPeriods) {
        FileHandlerLog("File Im/Export", fatalText);
        ShowStatusMessage(ExpandProductPlaceholders(TString(failureText)), 2);
        requests.fetch_sub(1, std::memory_order_acq_rel);
        return false;
      }
      FileHandlerLog("File Im/Export", timeoutText);
      stopwatch.Restart();
    }
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      // Commands keep flowing during the wait, so they can run in the middle of an abort.
      communicator->ProcessCommands();
    }
    Sleep(kAbortPollMilliseconds);
  }
  requests.fetch_sub(1, std::memory_order_acq_rel);
  return running.load(std::memory_order_acquire) == 0;
}

bool TFileHandler::AbortSampleLoading() {
  return AbortReads(mpCounters->mRunningLoads, mpCounters->mAbortLoadRequests, "Timeout in 'AbortSampleLoading'",
                    "Fatal Timeout in 'AbortSampleLoading' (skipping)", kAbortLoadingFailureText);
}

bool TFileHandler::AbortSamplePrehearing() {
  // Remembered up front, because after a successful abort nothing is running any more. A
  // prehearing that had already finished is thereby left alone, and its sample is not cleared.
  const bool wasRunning = IsPrehearingSample();
  const bool stopped =
      AbortReads(mpCounters->mRunningPrehears, mpCounters->mAbortPrehearRequests, "Timeout in 'AbortSamplePrehearing'",
                 "Fatal Timeout in 'AbortSamplePrehearing' (skipping)", kAbortPrehearingFailureText);
  // After a timeout the thread may still be writing to the sample, so it is cleared only when the
  // read has really stopped.
  if (wasRunning && stopped) {
    // The player lets go of the preheard data before the sample is cleared.
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->ProcessCommands();
      communicator->FlushCommands(kThreadRoleAudio);
    }
    TKorvaneSong* song = TKorvaneSong::Instance();
    // Index -1 is the instrument used for prehearing; LoadMetronomeSample uses -2.
    TKorvaneInstrument* prehear = song ? song->GetInstrument(-1) : nullptr;
    if (TSample* sample = prehear ? prehear->SampleGenerator().Samples().At(0) : nullptr) {
      sample->Clear();
    }
  }
  return stopped;
}

// ---- the model's hook

TStringDeque TFileHandler::FileExtensions(int kind) const { return FileExtensionsOfKind(kind); }

void TFileHandler::TriggerInstrumentPreview(int instrumentIndex, bool stopNeeded, int phraseMode) {
  // The preview is triggered by a command on the audio thread; without a communicator the request
  // is dropped.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleAudio,
                              new TFileHandlerTriggerInstrumentPreviewCommand(
                                  mpCounters, mDoors.mPreviewNotes, instrumentIndex, stopNeeded, phraseMode));
  }
}

// True means that the read has started, not that the file could be read. A missing song,
// instrument or sample slot gives false.
bool TFileHandler::PrehearSampleFile(const TDirectory& folder, const TString& fileName) {
  TKorvaneSong* song = TKorvaneSong::Instance();
  TKorvaneInstrument* prehear = song ? song->GetInstrument(-1) : nullptr;
  TSample* sample = prehear ? prehear->SampleGenerator().Samples().At(0) : nullptr;
  if (!sample) {
    return false;
  }
  sample->mName = ExtractFileBaseName(fileName);
  return LoadSample(folder, fileName, *sample, true);
}

bool TFileHandler::LoadMetronomeSample(const TDirectory& folder, const TString& fileName) {
  TKorvaneSong* song = TKorvaneSong::Instance();
  TKorvaneInstrument* metronome = song ? song->GetInstrument(-2) : nullptr;
  TSample* sample = metronome ? metronome->SampleGenerator().Samples().At(0) : nullptr;
  if (!sample) {
    return false;
  }
  // Message boxes stay suppressed until this method returns, which covers the whole read because
  // it is synchronous.
  const TScopedMessageBoxSuppression quiet;
  // An unknown file type is turned away here, before LoadSample would stop a load that is still
  // running.
  if (DetectSampleFileType(fileName) == -1) {
    return false;
  }
  return LoadSample(folder, fileName, *sample, false);
}

bool TFileHandler::LoadSampleSynchronously(const TDirectory& folder, const TString& fileName, TSample& sample) {
  return LoadSample(folder, fileName, sample, false);
}

// Saves the selected instrument, and returns false when there is none or the folder is refused.
bool TFileHandler::SaveInstrument(const TDirectory& folder, const TString& fileName, EZipEntryTimes entryTimes) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneSong* song = TKorvaneSong::Instance();
  if (!song || !song->SelectedInstrument()) {
    return false;
  }
  // An update of the product would overwrite what is saved beside it.
  if (!CheckSaveDirectory(folder)) {
    return false;
  }
  // The instrument file's own saver: the document and every sample's data.
  return SaveInstrumentFile(*song, folder, fileName, entryTimes);
}

// Failures are reported by exception, unlike the load methods above, which return false.
void TFileHandler::LoadInstrumentState(std::span<const uint8_t> bytes, const TString& name) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneSong* song = TKorvaneSong::Instance();
  if (!song) {
    throw TReadableException(TString(u"No song to load the instrument into."));
  }
  {
    // What cannot be an instrument file is told here with its reason.
    TZipArchive archive(name);
    archive.SetReadOnlyMemory(bytes);
    if (!archive.Open(TZipArchive::kModeRead)) {
      throw TReadableException(TString(u"Failed to open the file '") + name + TString(u"'."));
    }
    const bool hasDocument = archive.FindEntry(TString(kInstrumentDocumentEntryName)) >= 0;
    // Closed before the check, so the archive is closed on both paths. The enclosing block also
    // ends its life before the loader below goes through the same bytes.
    archive.Close(true);
    if (!hasDocument) {
      throw TReadableException(TString(u"The specified file does not contain a Korvane document!"));
    }
  }
  // The instrument file's own loader reads the document and the samples' data and puts the
  // instrument in place of the selected one.
  const TLoadMemoryHandBack handBack;
  // Reached only after the checks above, so bytes that are no archive or lack the document leave
  // the selected instrument untouched. Loads nested in this call do not trim the heap one by one;
  // that happens once on the way out, also when the loader throws.
  LoadInstrumentFromMemory(*song, bytes, name);
}
