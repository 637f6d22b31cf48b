// Sending a MIDI message through the MIDI server's queue from the audio thread, against its
// baseline in the same run: posting an empty command to the MIDI Server role from the Audio
// role, drained by a thread that serves that role. Both go through the same lock-free queue and
// the Audio role's command pool; the send adds the manager's checks, the second command that
// wraps the message, the server's wake-up and, on the server's thread, scheduling and sending.
// An iteration posts a batch and ends when the consumer has run all of it, so neither queue
// grows without bound. The thread system and the document framework come up as for the model
// benchmarks.

#include "audio_io/midi/MidiIOPlatformImpl.h"
#include "audio_io/midi/MidiOutDevice.h"
#include "audio_io/midi/MidiRunMode.h"
#include "audio_io/midi/MidiServer.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "bench/model/ModelBenchFramework.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>
#include <atomic>
#include <thread>

namespace {

// An output port that only counts what it gets.
class TCountingMidiOutPort : public TMidiOutDevice {
public:
  TCountingMidiOutPort() : TMidiOutDevice(TString(u"Bench Out")) {}
  TString KindName() const override { return TString(u"MME"); }
  bool IsOpen() const override { return mOpen.load(std::memory_order_relaxed); }
  bool Open() override {
    mOpen = true;
    return true;
  }
  void Close() override { mOpen = false; }
  bool SchedulesByTime() const override { return false; }
  bool SendsWhileRenderingOffline() const override { return false; }
  void SendSysex(const TMidiSysexMessage&, void*, float) override {}
  void SendMessage(const TMidiMessage&, void*, float) override { mSent.fetch_add(1, std::memory_order_release); }

  std::atomic<bool> mOpen{false};
  std::atomic<int64_t> mSent{0};
};

class TCountingBenchCommand : public TCommand {
public:
  explicit TCountingBenchCommand(std::atomic<int64_t>* count) : mCount(count) {}
  void Execute() override { mCount->fetch_add(1, std::memory_order_release); }

private:
  std::atomic<int64_t>* mCount;
};

void WaitForMidiBenchCount(const std::atomic<int64_t>& count, int64_t target) {
  while (count.load(std::memory_order_acquire) < target) {
    _mm_pause();
  }
}

void BM_SendMessageThroughTheMidiServer(benchmark::State& state) {
  StartModelBenchFramework();
  SetMidiRunMode(kMidiRunModeInternalPorts);
  TMidiIO* midi = TSingleton<TMidiIO>::CreateInstanceOf<TMidiIOPlatformImpl>();
  midi->OnCreated();
  const TPtr<TCountingMidiOutPort> port(new TCountingMidiOutPort());
  midi->Start(nullptr);
  midi->EnableProcessing();
  midi->SetInternalOutputDevices(0, {TPtr<TMidiOutDevice>(port.Get())});
  midi->AcquireOutputDevice(port->Name());
  TThreadCommunicator::Instance()->ProcessCommands();
  const int64_t batch = state.range(0);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TMidiMessage message{0x90, 60, 100, 0.0f};
    int64_t sent = 0;
    for (auto _ : state) {
      for (int64_t index = 0; index < batch; ++index) {
        midi->SendMessage(0, message, nullptr, 1, 0.0f, false);
      }
      sent += batch;
      WaitForMidiBenchCount(port->mSent, sent);
    }
  }
  state.SetItemsProcessed(state.iterations() * batch);
  midi->Shutdown();
  TMidiIO::DestroyInstance();
  TThreadCommunicator::Instance()->ProcessAllCommands();
}

void BM_PostEmptyCommandToTheMidiServerRole(benchmark::State& state) {
  StartModelBenchFramework();
  std::atomic<bool> stop{false};
  std::atomic<bool> serving{false};
  std::thread server([&] {
    const TScopedThreadRole role(kThreadRoleMidiServer);
    serving = true;
    while (!stop.load(std::memory_order_relaxed)) {
      TThreadCommunicator::Instance()->ProcessCommands();
      _mm_pause();
    }
  });
  while (!serving.load()) {
    std::this_thread::yield();
  }
  const int64_t batch = state.range(0);
  std::atomic<int64_t> ran{0};
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TThreadCommunicator* communicator = TThreadCommunicator::Instance();
    int64_t posted = 0;
    for (auto _ : state) {
      for (int64_t index = 0; index < batch; ++index) {
        communicator->PostCommand(kThreadRoleMidiServer, new TCountingBenchCommand(&ran));
      }
      posted += batch;
      WaitForMidiBenchCount(ran, posted);
    }
  }
  state.SetItemsProcessed(state.iterations() * batch);
  stop = true;
  server.join();
  TThreadCommunicator::Instance()->ProcessAllCommands();
}

}  // namespace

BENCHMARK(BM_PostEmptyCommandToTheMidiServerRole)->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK(BM_SendMessageThroughTheMidiServer)->Arg(1)->Arg(64)->UseRealTime();
