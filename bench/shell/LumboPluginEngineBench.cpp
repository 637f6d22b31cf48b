// The plug-in engine's block (the player engine under the denormal guard, then the MIDI
// output queue) against the player engine's own Process over the same instance and buffers:
// what the shell's engine part adds to a block.

#include "audio_io/AudioAndMidiDevices.h"
#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/AudioRunMode.h"
#include "audio_io/midi/MidiIO.h"
#include "audio_io/midi/MidiIOPlatformImpl.h"
#include "audio_io/midi/MidiRunMode.h"
#include "base/core/WeakPtr.h"
#include "base/instance/SystemGlobals.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentTypeRegistry.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/song/SongModelClasses.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerModule.h"
#include "shell/engine/LumboPluginEngine.h"
#include "shell/instance/LumboPluginDocument.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Two benchmarks time blocks through one shared, lazily built instance: one calls the engine's
// Process, the other calls Process on the player which that engine hands out. Whichever runs first
// pays for the set-up, before its timed loop starts, and the instance's state carries over into
// the next. Each run brings its own zeroed buffers and holds the Audio role until it returns.
constexpr int kPluginBenchFrames = 256;
constexpr int kPluginBenchOutputPairs = 12;

// One instance, made once; the benchmark thread is its GUI thread and plays the Audio role for
// blocks.
TLumboPluginEngine& PluginBenchEngine() {
  // The static's initialiser runs on the first call only; later calls return the same engine. Call
  // this before taking the Audio role, as both benchmarks do, because the set-up takes the GUI
  // role itself.
  static TLumboPluginEngine* engine = [] {
    SetThreadSystemRunning(true);
    TThreadManager::CreateInstance()->OnCreated();
    TThreadCommunicator::CreateInstance()->OnCreated();
    TCommandPoolGlobals::CreateInstance()->OnCreated();
    if (!WeakReferenceRegistryExists()) {
      CreateWeakReferenceRegistry();
    }
    TSystemGlobals::CreateInstance()->OnCreated();
    InitDocumentFramework();
    // Held until the lambda returns, so the registrations, the devices and the construction of
    // document and engine all run in the GUI role.
    const TScopedThreadRole gui(kThreadRoleGui);
    RegisterSongModelClasses();
    RegisterDocumentClass<TInstrumentParameterMapping>(TString(u"TInstrumentParameterMapping"));
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    CreatePlayerPrefs();
    SetAudioRunMode(2);
    SetMidiRunMode(kMidiRunModeInternalPorts);
    CreateAudioDeviceManager()->OnCreated();
    TSingleton<TMidiIO>::CreateInstanceOf<TMidiIOPlatformImpl>()->OnCreated();
    CreatePlayerDspDeviceFactory();
    CreateNoteOnOffInputHandler();
    CreateMidiSyncAgent();
    CreateJackTransport();
    // Kept to the process's end on purpose: the instance's singletons are gone before the
    // statics' destructors would run.
    auto* document = new TPtr<TLumboPluginDocument>(new TLumboPluginDocument());
    // The engine is built on a bare pointer from the document's holder, so the document must be
    // made first and its holder is never deleted either.
    auto* made = new TPtr<TLumboPluginEngine>(new TLumboPluginEngine(document->Get()));
    return made->Get();
  }();
  return *engine;
}

// Pair 0 is the input and pairs 1 to 12 are the outputs, 26 buffers in all. The pointer lists
// refer into mStorage, so its buffers must not be resized, and a copy would still point at the
// original's samples.
struct TPluginBenchChannels {
  TPluginBenchChannels()
      : mStorage(2 * (kPluginBenchOutputPairs + 1), std::vector<float>(kPluginBenchFrames, 0.0f)) {
    // The bound is inclusive to cover the input pair: pair 3, the third output, takes buffers 6
    // and 7.
    for (int pair = 0; pair <= kPluginBenchOutputPairs; ++pair) {
      mLeft.push_back(mStorage[2 * pair].data());
      mRight.push_back(mStorage[2 * pair + 1].data());
    }
  }
  TBufferList InLeft() { return {mLeft.data(), 1}; }
  TBufferList InRight() { return {mRight.data(), 1}; }
  // Skips the input at entry 0. The list points into mLeft, so it is valid only while this object
  // lives.
  TBufferList OutLeft() { return {mLeft.data() + 1, kPluginBenchOutputPairs}; }
  TBufferList OutRight() { return {mRight.data() + 1, kPluginBenchOutputPairs}; }
  std::vector<std::vector<float>> mStorage;
  std::vector<float*> mLeft;
  std::vector<float*> mRight;
};

void BM_PluginEngineProcess(benchmark::State& state) {
  TLumboPluginEngine& engine = PluginBenchEngine();
  TPluginBenchChannels channels;
  const TScopedThreadRole audio(kThreadRoleAudio);
  for (auto _ : state) {
    engine.Process(channels.InLeft(), channels.InRight(), channels.OutLeft(), channels.OutRight(),
                   kPluginBenchFrames, nullptr);
    benchmark::DoNotOptimize(channels.mLeft[1][kPluginBenchFrames - 1]);
  }
  // Items are frames: 1000 iterations count as 256000.
  state.SetItemsProcessed(state.iterations() * kPluginBenchFrames);
}
BENCHMARK(BM_PluginEngineProcess);

void BM_PlayerEngineProcessBaseline(benchmark::State& state) {
  TPlayerEngine& player = *PluginBenchEngine().PlayerEngine();
  TPluginBenchChannels channels;
  const TScopedThreadRole audio(kThreadRoleAudio);
  for (auto _ : state) {
    // Buffers, frame count and last argument must match the other benchmark's call, or the
    // difference between the two no longer shows the engine's share alone.
    player.Process(channels.InLeft(), channels.InRight(), channels.OutLeft(), channels.OutRight(),
                   kPluginBenchFrames, nullptr);
    benchmark::DoNotOptimize(channels.mLeft[1][kPluginBenchFrames - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kPluginBenchFrames);
}
BENCHMARK(BM_PlayerEngineProcessBaseline);

}  // namespace
