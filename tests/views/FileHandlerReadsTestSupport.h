#pragma once

// What the tests of the file handler's reads share: a log written to the test folder, a fake
// stopwatch clock that only the fake sleep moves on (so that the abort's 6 s pass at once), and
// reads that block until they are let go or until an abort asks them to stop.

#include "base/log/Log.h"
#include "base/system/Clock.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/WaveFile.h"
#include "tests/views/FileHandlerTestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The fake time, moved on only by the fake sleep.
inline std::atomic<int64_t> gFileHandlerTestClockMs{0};
// Let go of the blocking reads; the reads count how often they ran.
inline std::atomic<bool> gFileHandlerTestReleaseRead{false};
inline std::atomic<int> gFileHandlerTestReads{0};

inline const TStopwatchClock kFileHandlerTestClock = {
    [](int64_t* frequency) {
      *frequency = 1000;
      return true;
    },
    [] { return gFileHandlerTestClockMs.load(); },
    [] { return static_cast<uint32_t>(gFileHandlerTestClockMs.load()); },
};

// Waits that pass at once: the fake time moves on by the pause, the thread yields.
inline void FileHandlerTestSleep(int milliseconds) {
  gFileHandlerTestClockMs += milliseconds;
  std::this_thread::yield();
}

// A read that never reaches a progress step until it is let go.
inline bool FileHandlerStuckRead(TSampleLoadJob&) {
  ++gFileHandlerTestReads;
  while (!gFileHandlerTestReleaseRead.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A read whose progress steps stop it once an abort asks.
inline bool FileHandlerAbortableRead(TSampleLoadJob& job) {
  ++gFileHandlerTestReads;
  try {
    while (!gFileHandlerTestReleaseRead.load()) {
      job.ThrowIfAbortRequested();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } catch (const TAbortSampleReadingException&) {
    return false;
  }
  return true;
}

class FileHandlerReadsTest : public FileHandlerTest {
protected:
  void SetUp() override {
    FileHandlerTest::SetUp();
    gFileHandlerTestClockMs = 0;
    gFileHandlerTestReleaseRead = false;
    gFileHandlerTestReads = 0;
    TLog::TOptions options;
    options.mOverwrite = true;
    options.mConsoleEcho = false;
    options.mWriteHeader = false;
    TLog::SetInstance(new TLog(Folder(), TString(u"Log.txt"), options));
    mSong = NewSong();
    mSample = AppendInstrument(*mSong, u"Target")->SampleGenerator().Samples().At(0);
  }
  void TearDown() override {
    LetReadsEnd();
    TFileHandler::DestroyInstance();
    TLog::SetInstance(nullptr);
    SetStopwatchClock(nullptr);
    mSample = nullptr;
    mSong = nullptr;
    FileHandlerTest::TearDown();
  }

  // Waits on the fake time, moved on only by the handler's pauses: for tests of the time-outs,
  // the pacing and the backup interval. Other tests wait in real time, so that a busy machine
  // cannot make a read look stuck.
  // The handler is made again: its stopwatches take their clock when they are made.
  static void UseFakeTime() {
    SetStopwatchClock(&kFileHandlerTestClock);
    TFileHandler::SetSleep(&FileHandlerTestSleep);
    TFileHandler::DestroyInstance();
    TFileHandler::CreateInstance()->OnCreated();
    Handler().SetDoors(RegisteredEditorDoors());
  }
  // Lets the reads go and waits until none runs.
  void LetReadsEnd() {
    gFileHandlerTestReleaseRead = true;
    if (TFileHandler* handler = TFileHandler::Instance()) {
      WaitUntil([handler] { return !handler->IsLoadingSample() && !handler->IsPrehearingSample(); });
    }
  }
  // Waits (in real time, at most a minute however loaded the machine) until the condition holds.
  static void WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the condition did not come within a minute";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The log's lines of the category.
  std::vector<std::string> LogLines(const std::string& category) {
    std::ifstream file(PathOf("Log.txt"));
    std::vector<std::string> lines;
    const std::string prefix = category + ": ";
    for (std::string line; std::getline(file, line);) {
      // The log ends its lines with CR LF.
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      if (line.rfind(prefix, 0) == 0) {
        lines.push_back(line.substr(prefix.size()));
      }
    }
    return lines;
  }
  // A 500-frame 16-bit mono WAV file with a forward loop over frames 10 to 99.
  void WriteLoopedWave(const std::string& name) const {
    const TPtr<TWaveFile> file(new TWaveFile());
    file->SetLoop(kAudioLoopForward, 10, 99);
    file->Create(TString(PathOf(name).c_str()), 44100, kSampleFormatInt16, 1);
    std::vector<float> frames(500, 1000.0f);
    float* channels[] = {frames.data()};
    file->Stream()->WriteFloatFrames({channels, 1}, 500);
    file->Close();
  }
  TSample& PrehearSample() const { return *mSong->GetInstrument(-1)->SampleGenerator().Samples().At(0); }

  TPtr<TKorvaneSong> mSong;
  TSample* mSample = nullptr;
};
