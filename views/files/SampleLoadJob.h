#pragma once

// What a sample read shares with the file handler and the player, and what one read gets.
//
// The counters record is shared by the handler, every read it started and the commands it
// posted: a read that outlives its handler (an abort that gave up, a handler destroyed while a
// thread still reads) keeps counting into a record that stays alive until its last holder
// lets go. Every field is an atomic: the GUI, the reading threads and the Audio role meet
// here without a lock.
//
// A job is what one read gets: where the file is, which role reads it (FILE for ordinary
// samples, FILE Preload for the prehear sample), counted references to the sample and its
// buffer, the counters, and the handler's doors to the engine's timing and preview notes and to
// the file handler (which opens to nothing for a read that outlives its handler). The read asks
// the job whether an abort waits for it.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/files/Directory.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "base/threads/ThreadRole.h"
#include "model/hooks/Door.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>

class TEnginePreviewNotes;
class TEngineTiming;
class TFileHandlerHook;
class TFileHandlerStopInstrumentPreviewCommand;
class TRawSampleImportPrefs;
class TWavImportPrefs;

class TSampleLoadCounters : public TReferenceCountable {
public:
  // Any thread may let go of the record last.
  bool DeleteInGuiThread() const override { return false; }

  // Reads into ordinary samples that run, and whether the running one created its buffer.
  std::atomic<int32_t> mRunningLoads{0};
  std::atomic<int32_t> mReadingStarted{0};
  // Reads into the prehear sample that run.
  std::atomic<int32_t> mRunningPrehears{0};
  // Non-zero while an abort operation waits for its kind of read to stop.
  std::atomic<int32_t> mAbortLoadRequests{0};
  std::atomic<int32_t> mAbortPrehearRequests{0};
  // The track and note column of the last prehear note: written on the Audio role, read by
  // the prehear thread.
  std::atomic<int32_t> mPrehearTrack{0};
  std::atomic<int32_t> mPrehearColumn{0};
  // The queued stop of an instrument preview, cleared by that command when it runs or dies
  // (only if it is still the pending one) and cancelled through its flag by a newer preview.
  std::atomic<TFileHandlerStopInstrumentPreviewCommand*> mPendingPreviewStop{nullptr};
};

// The pause of the reads' pacing and of the file handler's waits, in milliseconds: the
// system's sleep, or the function set here (null brings the system's back; tests set one
// through TFileHandler::SetSleep). Any thread.
using TSampleLoadSleep = void (*)(int milliseconds);
void SetSampleLoadSleep(TSampleLoadSleep sleep);
void SampleLoadSleep(int milliseconds);

// Thrown by a read's progress step when an abort waits for the read: the read stops there.
class TAbortSampleReadingException : public std::runtime_error {
public:
  TAbortSampleReadingException() : std::runtime_error("sample reading aborted") {}
};

struct TSampleLoadJob {
  TDirectory mFolder;
  TString mFileName;
  EThreadRole mRole = kThreadRoleFile;
  TPtr<TSample> mSample;
  TPtr<TSample::TBuffer> mBuffer;
  TPtr<TSampleLoadCounters> mCounters;
  TDoor<TEngineTiming> mTiming;
  TDoor<TEnginePreviewNotes> mPreviewNotes;
  TDoor<TFileHandlerHook> mFiles;
  // What the handler knew when it started the read: the sample detector's answer for the
  // name, the import hook that takes it (answer 2), and its working import options.
  int mSampleFileType = -1;
  std::function<bool(const TString& path)> mImportHook;
  TPtr<TWavImportPrefs> mWavImportPrefs;
  TPtr<TRawSampleImportPrefs> mRawImportPrefs;
  // The read's own pacing: the last percent shown (-1 none), the time since its last pause,
  // and the time since its prehear note started.
  int mLastPercent = -1;
  TStopwatch mThrottleClock;
  TStopwatch mPrehearClock;

  bool IsPrehear() const { return mRole == kThreadRoleFilePreload; }
  // Whether an abort operation waits for this kind of read.
  bool IsAbortRequested() const {
    return (IsPrehear() ? mCounters->mAbortPrehearRequests : mCounters->mAbortLoadRequests)
               .load(std::memory_order_acquire) != 0;
  }
  // The progress step's test: throws TAbortSampleReadingException while an abort waits.
  void ThrowIfAbortRequested() const {
    if (IsAbortRequested()) {
      throw TAbortSampleReadingException();
    }
  }
};
