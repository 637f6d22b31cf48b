// A host with Ardour's layout of threads, in both formats: the editor opened and idled on one
// thread (the VST 2.4 editor's idle calls, a VST3 frame's run loop) with the pointer moving
// through its window, preset steps between user presets of many device chains and a multi-sample
// import made there, as the editor's events make them; the state asked for and given back, a
// parameter's and a program's name asked for, from a second thread every 50 to 300 ms, as a
// host's periodic backup and its session save do; an audio thread playing blocks meanwhile. The
// host's callback waits, on the editor's thread, for the state thread's next call when the
// plug-in tells it of a display change or a restart, or asks it to resize the editor (as a host
// that hands the request to its other thread does), bounded. Nothing crashes or races, no call hangs (a run without progress
// ends the process), the callback never waits in vain, and every state the second thread got is
// a whole instrument that loads back and gives the same bytes again. A host that refuses the
// editor's resizes is asked after its calls and still has its window forced to the editor's size.
//
// The run is short here; LUMBO_HOST_THREADS_CHAINS (device chains per preset, 40 by default)
// and LUMBO_HOST_THREADS_SECONDS (3 by default) make the long one, e.g. 1000 chains for 120 s.
// LUMBO_HOST_THREADS_PRESETS_TO=<folder> copies the run's two user presets there.

#include "tests/shell/EditorTestSupport.h"

#include "base/globals/GlobalStorage.h"
#include "base/threads/HostCallGate.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/DocumentRoot.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/WaveFile.h"
#include "formats/documents/InstrumentFiles.h"
#include "formats/documents/MultiSampleFiles.h"
#include "model/devices/LibraryFolders.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "shell/instance/LumboPluginDocument.h"
#include "shell/vst2/VstEditor.h"
#include "shell/vst2/VstEntry.h"
#include "views/files/FileHandler.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

int EnvironmentNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int value = text ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

// What the threads did, for the callback's waits, the progress watch and the verdict.
struct THostThreadsRecord {
  std::thread::id mEditorThread;
  std::atomic<int> mStateCalls{0};
  std::atomic<int> mIdles{0};
  std::atomic<int> mSteps{0};
  std::atomic<int> mBlocks{0};
  std::atomic<int> mNoticeWaits{0};
  std::atomic<int> mNoticeWaitsInVain{0};
  std::atomic<int> mResizes{0};
  // From the start of the host threads to their end.
  std::atomic<bool> mRunning{false};
  std::atomic<bool> mStopping{false};
};
THostThreadsRecord gRecord;

// On the editor's thread: waits for the state thread's next call, as a host whose handler hands
// the notice to its other thread and waits for it; counted in vain after the bound.
void WaitForTheOtherHostThread() {
  // LUMBO_HOST_THREADS_NO_HANDLER_WAITS=1: a host that waits for nothing.
  static const bool waits = std::getenv("LUMBO_HOST_THREADS_NO_HANDLER_WAITS") == nullptr;
  if (!waits || std::this_thread::get_id() != gRecord.mEditorThread || !gRecord.mRunning.load() ||
      gRecord.mStopping.load()) {
    return;
  }
  gRecord.mNoticeWaits.fetch_add(1);
  const int seen = gRecord.mStateCalls.load();
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (gRecord.mStateCalls.load() == seen && !gRecord.mStopping.load()) {
    if (std::chrono::steady_clock::now() > deadline) {
      gRecord.mNoticeWaitsInVain.fetch_add(1);
      return;
    }
    std::this_thread::sleep_for(1ms);
  }
}

// A host that refuses every resize the editor asks for (the refusal case below), and whether it
// was asked inside a host call of its (the gate owned).
std::atomic<bool> gRefuseResizes{false};
std::atomic<int> gResizesAskedInsideACall{0};

// A resize asked of the host: counted; refused, or granted after the wait above.
bool AnswerResize() {
  gRecord.mResizes.fetch_add(1);
  if (gRefuseResizes.load()) {
    gResizesAskedInsideACall.fetch_add(THostCallGate::IsOwnedByCallingThread() ? 1 : 0);
    return false;
  }
  WaitForTheOtherHostThread();
  return true;
}

VstIntPtr HostThreadsVst2Host(AEffect*, int32_t opcode, int32_t, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterCanDo:
      return ptr && std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0 ? 1 : 0;
    case audioMasterSizeWindow:
      return AnswerResize() ? 1 : 0;
    case audioMasterUpdateDisplay:
      WaitForTheOtherHostThread();
      return 1;
    default:
      return 0;
  }
}

// The VST3 host's component handler: a restart waits as above.
class THostThreadsComponentHandler final : public Steinberg::Vst::IComponentHandler {
public:
  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override {
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override {
    WaitForTheOtherHostThread();
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override {
    QUERY_INTERFACE(iid, object, Steinberg::FUnknown::iid, Steinberg::Vst::IComponentHandler)
    QUERY_INTERFACE(iid, object, Steinberg::Vst::IComponentHandler::iid, Steinberg::Vst::IComponentHandler)
    *object = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// Ends the process when neither host thread made progress for the bound: a dead-lock fails
// the program instead of hanging it.
class TProgressWatch {
public:
  TProgressWatch() {
    mThread = std::thread([this] {
      int last = -1;
      auto since = std::chrono::steady_clock::now();
      while (!mEnd.load()) {
        const int progress = gRecord.mStateCalls.load() + gRecord.mIdles.load();
        if (progress != last) {
          last = progress;
          since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since > kBound) {
          std::fprintf(stderr, "neither host thread returned from its call for %d s: dead-locked\n",
                       static_cast<int>(kBound.count()));
          std::fflush(stderr);
          std::_Exit(3);
        }
        std::this_thread::sleep_for(50ms);
      }
    });
  }
  ~TProgressWatch() {
    mEnd = true;
    mThread.join();
  }

private:
  static constexpr std::chrono::seconds kBound{120};
  std::atomic<bool> mEnd{false};
  std::thread mThread;
};

void WriteWave(const std::string& path, int frames) {
  const TPtr<TWaveFile> wave(new TWaveFile());
  wave->Create(TString(path.c_str()), 44100, kSampleFormatInt16, 1);
  std::vector<float> data(static_cast<std::size_t>(frames));
  for (int frame = 0; frame < frames; ++frame) {
    data[static_cast<std::size_t>(frame)] = static_cast<float>((frame % 150) * 160 - 12000);
  }
  float* channels[1] = {data.data()};
  wave->Stream()->WriteFloatFrames({channels, 1}, frames);
  wave->Close();
}

class HostThreadsDeathTest : public TwoFormatEditorTest {
protected:
  void SetUp() override {
    TwoFormatEditorTest::SetUp();
    mChains = EnvironmentNumber("LUMBO_HOST_THREADS_CHAINS", 40);
    mSeconds = EnvironmentNumber("LUMBO_HOST_THREADS_SECONDS", 3);
    mLibrary = mSandbox + "User Library/";
    mFiles = mSandbox + "Files/";
    std::filesystem::create_directories(mLibrary + "Instruments");
    std::filesystem::create_directories(mFiles);
    SetConfiguredUserLibraryPath(TDirectory(TString(mLibrary.c_str())));
    TFileHandler::SetFormatReader(TFileHandler::kReaderMultiSample,
                                  [](const TDirectory& folder, const TString& fileName, int, bool) {
                                    return ImportMultiSampleFile(folder, fileName);
                                  });
    WriteWave(mFiles + "Hit.wav", 2000);
    std::ofstream kit(mFiles + "Kit.sfz");
    for (int region = 0; region < 32; ++region) {
      kit << "<region> sample=Hit.wav lokey=" << region * 3 << " hikey=" << region * 3 + 2 << "\n";
    }
    gRecord.mEditorThread = std::this_thread::get_id();
  }
  void TearDown() override {
    gRefuseResizes = false;
    TFileHandler::SetFormatReader(TFileHandler::kReaderMultiSample, nullptr);
    TwoFormatEditorTest::TearDown();
  }

  // Two user presets of the run's chains each, as the editor adds a chain (a mixer device,
  // routed to the default), saved into the user library's instruments; in the instance's GUI role.
  void SaveHeavyPresets(TLumboPluginDocument& document) {
    TKorvaneSong& song = document.Song();
    for (const char16_t* name : {u"Heavy A", u"Heavy B"}) {
      const TPtr<TKorvaneInstrument> heavy(new TKorvaneInstrument());
      TInstrumentSampleGenerator& generator = heavy->SampleGenerator();
      generator.InsertModulationSet(0);
      for (int chain = 0; chain < mChains; ++chain) {
        generator.InsertDeviceChain(chain);
      }
      TSample* sample = generator.InsertSample(0);
      ASSERT_TRUE(sample->CreateSampleBuffer(800, 1, 16, 44100));
      sample->RebuildOverview();
      heavy->mName = TString(name);
      const int selected = song.mSelectedInstrumentIndex.Value();
      song.Instruments().AppendNode(heavy.Get());
      song.SetSelectedInstrumentIndex(song.Instruments().Count() - 1);
      ASSERT_TRUE(SaveInstrumentFile(song, TDirectory(TString((mLibrary + "Instruments/").c_str())), TString(name)));
      song.SetSelectedInstrumentIndex(selected);
      song.Instruments().RemoveAt(song.Instruments().Count() - 1);
    }
    // The Ardour check's user presets (ArdourEditorEdit.sh) are these.
    if (const char* copyTo = std::getenv("LUMBO_HOST_THREADS_PRESETS_TO")) {
      std::filesystem::create_directories(copyTo);
      std::filesystem::copy(mLibrary + "Instruments", copyTo,
                            std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    }
  }

  // Posts the editor's next edit to the instance's GUI role, where the editor thread's next idle
  // runs it: a preset step, every fifth (from the second on) a multi-sample import, every fifth
  // (from the third on) a switch between the full and the compact editor, which asks the host
  // for the other size.
  void PostEdit(int32_t storage, TLumboPluginDocument* document, TLumboPluginGui* gui, int edit) {
    const TGlobalStorageScope instance(storage);
    const std::string files = mFiles;
    TThreadCommunicator::Instance()->PostFunction(kThreadRoleGui, [document, gui, edit, files] {
      const TManeuverScope step(&document->Song());
      if (edit % 5 == 2) {
        gui->SetEditorVisible(!gui->IsFullEditorShown());
      } else if (edit % 5 == 1) {
        TFileHandler::Instance()->LoadFile(TDirectory(TString(files.c_str())), TString(u"Kit.sfz"),
                                           TFileHandlerHook::kFileKindMultiSample, TFileHandler::kDefaultOptions,
                                           false, false);
      } else {
        const TPtr<TKorvaneInstrument> stepped(document->Instrument());
        stepped->SelectNextPreset();
      }
      gRecord.mSteps.fetch_add(1);
    });
  }

  // The pointer through the host window, as a musician's hand over the editor.
  void MovePointer(int round) {
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(mHost.mDisplay, mHost.mWindow, DefaultRootWindow(mHost.mDisplay), 40 + (round * 37) % 900,
                          30 + (round * 23) % 600, &rootX, &rootY, &child);
    XTestFakeMotionEvent(mHost.mDisplay, -1, rootX, rootY, 0);
  }

  // The editor's thread (the test's) until the run's end: idles, the pointer moving, an edit
  // posted whenever the one before ran.
  void RunEditorThread(int32_t storage, TLumboPluginDocument* document, TLumboPluginGui* gui) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(mSeconds);
    int posted = 0;
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
      if (gRecord.mSteps.load() == posted) {
        PostEdit(storage, document, gui, posted++);
      }
      MovePointer(round);
      mIdle();
      gRecord.mIdles.fetch_add(1);
      std::this_thread::sleep_for(2ms);
    }
    // The last edit runs, so that every edit ends inside the run.
    for (int idle = 0; idle < 2000 && gRecord.mSteps.load() < posted; ++idle) {
      mIdle();
      gRecord.mIdles.fetch_add(1);
      std::this_thread::sleep_for(2ms);
    }
  }

  // A state the second thread got: whole (a zip archive, in VST3 behind its length), kept when
  // its size is new.
  void KeepState(std::vector<uint8_t> state) {
    const std::size_t start = IsVst3() ? 4 : 0;
    ASSERT_GT(state.size(), start + 4);
    ASSERT_EQ(state[start], 'P');
    ASSERT_EQ(state[start + 1], 'K');
    const std::lock_guard<std::mutex> lock(mStatesLock);
    for (const std::vector<uint8_t>& kept : mStates) {
      if (kept.size() == state.size()) {
        return;
      }
    }
    if (mStates.size() < 6) {
      mStates.push_back(std::move(state));
    }
  }

  // Every 50 to 300 ms until stopped: the state, every third round given back, a parameter's and
  // the program's name, each through the format's host calls.
  template <typename TGetState, typename TSetState, typename TNames>
  void RunStateThread(TGetState getState, TSetState setState, TNames names) {
    std::vector<uint8_t> last;
    for (int round = 0; !gRecord.mStopping.load(); ++round) {
      std::vector<uint8_t> state = getState();
      gRecord.mStateCalls.fetch_add(1);
      if (round % 3 == 2 && !last.empty()) {
        setState(last);
        gRecord.mStateCalls.fetch_add(1);
      }
      names();
      gRecord.mStateCalls.fetch_add(1);
      last = state;
      KeepState(std::move(state));
      std::this_thread::sleep_for(std::chrono::milliseconds(50 + (round * 97) % 251));
    }
  }

  // The whole run, its verdict included.
  void Run();

  void CheckVerdict() {
    EXPECT_GT(gRecord.mSteps.load(), 0);
    EXPECT_GT(gRecord.mStateCalls.load(), 3);
    EXPECT_GT(gRecord.mResizes.load(), 0);
    EXPECT_EQ(gRecord.mNoticeWaitsInVain.load(), 0)
        << "of " << gRecord.mNoticeWaits.load() << " notices the host's handler waited for its other thread in vain";
    for (const auto& [text, severity] : mStatus) {
      EXPECT_EQ(text.find("ailed"), std::string::npos) << text;
    }
    std::printf("host threads run: %d chains, %d s: %d edits, %d state thread calls, %d idles, %d audio blocks, "
                "%d notices waited for, %d resizes, %zu states loaded back\n",
                mChains, mSeconds, gRecord.mSteps.load(), gRecord.mStateCalls.load(), gRecord.mIdles.load(),
                gRecord.mBlocks.load(), gRecord.mNoticeWaits.load(), gRecord.mResizes.load(), mStates.size());
  }

  int mChains = 0;
  int mSeconds = 0;
  std::string mLibrary;
  std::string mFiles;
  std::mutex mStatesLock;
  std::vector<std::vector<uint8_t>> mStates;
};

INSTANTIATE_TEST_SUITE_P(BothFormats, HostThreadsDeathTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Vst3" : "Vst2"; });

// In the case's own process, whose record starts from nothing.
void HostThreadsDeathTest::Run() {
  const TProgressWatch watch;
  if (!IsVst3()) {
    ASSERT_TRUE(mHost.Start(1500, 900));
    // As the host makes the instance and calls it: through the effect's dispatcher entry.
    LeaveGuiRole();
    AEffect* effect = Vst2PluginMain(&HostThreadsVst2Host);
    ASSERT_NE(effect, nullptr);
    auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effect));
    const auto call = [effect](int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                               float opt = 0.0f) { return effect->dispatcher(effect, opcode, index, value, ptr, opt); };
    call(effOpen);
    call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    call(effSetBlockSize, 0, 128);
    call(effMainsChanged, 0, 1);
    auto* document = dynamic_cast<TLumboPluginDocument*>(shell->Document());
    ASSERT_NE(document, nullptr);
    {
      const TGlobalStorageScope instance(shell->GlobalStorageIndex());
      const TScopedThreadRole gui(kThreadRoleGui);
      SaveHeavyPresets(*document);
    }
    ASSERT_EQ(call(effEditOpen, 0, 0, mHost.WindowPointer()), 1);
    mIdle = [this, call] {
      XSync(mHost.mDisplay, False);
      call(effEditIdle);
    };
    gRecord.mRunning = true;
    std::thread audio([effect] {
      // Room for every input and output the effect names.
      std::vector<std::vector<float>> buffers(128, std::vector<float>(128, 0.0f));
      std::vector<float*> inputs, outputs;
      for (int channel = 0; channel < 64; ++channel) {
        inputs.push_back(buffers[static_cast<std::size_t>(channel)].data());
        outputs.push_back(buffers[static_cast<std::size_t>(64 + channel)].data());
      }
      while (!gRecord.mStopping.load()) {
        effect->processReplacing(effect, inputs.data(), outputs.data(), 128);
        gRecord.mBlocks.fetch_add(1);
        std::this_thread::sleep_for(2ms);
      }
    });
    std::thread state([&] {
      RunStateThread(
          [&] {
            void* data = nullptr;
            const VstIntPtr size = call(effGetChunk, 0, 0, &data);
            return std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
          },
          [&](std::vector<uint8_t>& bytes) {
            call(effSetChunk, 0, static_cast<VstIntPtr>(bytes.size()), bytes.data());
          },
          [&] {
            char text[256] = {};
            call(effGetParamDisplay, 0, 0, text);
            call(effGetProgramName, 0, 0, text);
          });
    });
    auto* gui = dynamic_cast<TLumboPluginGui*>(shell->Gui());
    ASSERT_NE(gui, nullptr);
    RunEditorThread(shell->GlobalStorageIndex(), document, gui);
    gRecord.mStopping = true;
    state.join();
    audio.join();
    gRecord.mRunning = false;
    // Quiet now: every state kept loads back and gives its bytes again.
    for (std::vector<uint8_t>& bytes : mStates) {
      call(effSetChunk, 0, static_cast<VstIntPtr>(bytes.size()), bytes.data());
      void* data = nullptr;
      const VstIntPtr size = call(effGetChunk, 0, 0, &data);
      EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size),
                bytes);
    }
    call(effEditClose);
    call(effMainsChanged, 0, 0);
    call(effClose);
    TakeGuiRole();
  } else {
    ASSERT_TRUE(MakeEditor());
    // The host's frame: its resizeView waits for the state thread's next call, as above.
    mFrame = std::make_unique<test_host::TVst3TestHostFrame>(
        [this](int width, int height) {
          AnswerResize();
          XResizeWindow(mHost.mDisplay, mHost.mWindow, unsigned(width), unsigned(height));
          XSync(mHost.mDisplay, False);
        },
        mHostRunLoop);
    mView->setFrame(mFrame.get());
    ASSERT_TRUE(mOpen());
    TVst3PluginShell& shell = *mVst3;
    THostThreadsComponentHandler handler;
    Controller(shell)->setComponentHandler(&handler);
    SetUp48k(shell, 128);
    auto* document = dynamic_cast<TLumboPluginDocument*>(shell.Document());
    ASSERT_NE(document, nullptr);
    {
      const TGlobalStorageScope instance(shell.GlobalStorageIndex());
      SaveHeavyPresets(*document);
    }
    ActAsHost();
    Processor(shell)->setProcessing(true);
    gRecord.mRunning = true;
    std::thread audio([&shell] {
      TVst3TestBuffers buffers(128);
      while (!gRecord.mStopping.load()) {
        Processor(shell)->process(buffers.mData);
        gRecord.mBlocks.fetch_add(1);
        std::this_thread::sleep_for(2ms);
      }
    });
    std::thread state([&] {
      RunStateThread(
          [&] {
            Steinberg::MemoryStream stream;
            Component(shell)->getState(&stream);
            const auto* bytes = reinterpret_cast<const uint8_t*>(stream.getData());
            return std::vector<uint8_t>(bytes, bytes + stream.getSize());
          },
          [&](std::vector<uint8_t>& bytes) {
            Steinberg::MemoryStream stream(bytes.data(), static_cast<Steinberg::TSize>(bytes.size()));
            Component(shell)->setState(&stream);
          },
          [&] {
            Steinberg::Vst::String128 text{};
            Controller(shell)->getParamStringByValue(0, Controller(shell)->getParamNormalized(0), text);
            Units(shell)->getProgramName(TVst3PluginShell::kProgramListId, 0, text);
          });
    });
    auto* gui = dynamic_cast<TLumboPluginGui*>(shell.Gui());
    ASSERT_NE(gui, nullptr);
    RunEditorThread(shell.GlobalStorageIndex(), document, gui);
    gRecord.mStopping = true;
    state.join();
    audio.join();
    gRecord.mRunning = false;
    Processor(shell)->setProcessing(false);
    for (std::vector<uint8_t>& bytes : mStates) {
      Steinberg::MemoryStream in(bytes.data(), static_cast<Steinberg::TSize>(bytes.size()));
      Component(shell)->setState(&in);
      Steinberg::MemoryStream out;
      Component(shell)->getState(&out);
      const auto* data = reinterpret_cast<const uint8_t*>(out.getData());
      EXPECT_EQ(std::vector<uint8_t>(data, data + out.getSize()), bytes);
    }
    mClose();
    Controller(shell)->setComponentHandler(&mHandler);
  }
  CheckVerdict();
}

// In a process of its own: a crash or a dead-lock (the progress watch) fails the case, not the
// program, and what the instance's import leaves for the test process's own instance stays there.
TEST_P(HostThreadsDeathTest, EditsOnTheEditorsThreadAndStateCallsFromAnotherNeverActBesideEachOther) {
  TXvfbServer probe;
  if (!probe.Start()) {
    GTEST_SKIP() << probe.Failure();
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Run();
        std::fflush(stdout);
        std::_Exit(HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

class TRefusingVst3Frame final : public test_host::TVst3TestHostFrame {
public:
  TRefusingVst3Frame() : TVst3TestHostFrame(nullptr, true) {}
  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView*, Steinberg::ViewRect*) override {
    return AnswerResize() ? Steinberg::kResultOk : Steinberg::kResultFalse;
  }
};

TAudioPluginShell::TEditorSize HostWindowSize(const TShellTestHostWindow& host) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XSync(host.mDisplay, False);
  XGetGeometry(host.mDisplay, host.mWindow, &root, &x, &y, &width, &height, &border, &depth);
  return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

// Idles the editor until the host's window has the editor's size, for 5 s at most.
void IdleUntilFitted(const TShellTestHostWindow& host, const TPluginEditorWindow& window,
                     const std::function<void()>& idle) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < end) {
    idle();
    const TAudioPluginShell::TEditorSize own = window.HostSize();
    if (gRecord.mResizes.load() > 0 && HostWindowSize(host) == own) {
      return;
    }
    std::this_thread::sleep_for(5ms);
  }
}

}  // namespace

// The editor fits the host's window to its size as it opens, inside the host's calls: the host
// is asked once its call released the gate (its handler may wait for its other thread), and
// its refusal, which comes after the call, still has the editor force the window to its size,
// in the GUI role, as a refusal inside the call does.
TEST_P(HostThreadsDeathTest, AResizeTheHostRefusesAfterItsCallStillForcesTheEditorsSize) {
  gRefuseResizes = true;
  gResizesAskedInsideACall = 0;
  gRecord.mResizes = 0;
  // The format's editor window, its host's idle and close.
  TPluginEditorWindow* window = nullptr;
  std::function<void()> idle;
  std::function<void()> close;
  if (!IsVst3()) {
    if (!mHost.Start(1500, 900)) {
      GTEST_SKIP() << "no display";
    }
    LeaveGuiRole();
    AEffect* effect = Vst2PluginMain(&HostThreadsVst2Host);
    ASSERT_NE(effect, nullptr);
    const auto call = [effect](int32_t opcode, VstIntPtr value = 0, void* ptr = nullptr) {
      return effect->dispatcher(effect, opcode, 0, value, ptr, 0.0f);
    };
    call(effOpen);
    ASSERT_EQ(call(effEditOpen, 0, mHost.WindowPointer()), 1);
    window = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effect))->Editor();
    idle = [this, call] {
      XSync(mHost.mDisplay, False);
      call(effEditIdle);
    };
    close = [this, call] {
      call(effEditClose);
      call(effClose);
      TakeGuiRole();
    };
  } else {
    if (!MakeEditor()) {
      GTEST_SKIP() << "no display";
    }
    auto frame = std::make_unique<TRefusingVst3Frame>();
    mView->setFrame(frame.get());
    mFrame = std::move(frame);
    ASSERT_TRUE(mOpen());
    ActAsHost();
    window = &static_cast<TVst3PluginShell::TPluginEditor*>(mView)->EditorWindow();
    idle = mIdle;
    close = mClose;
  }
  IdleUntilFitted(mHost, *window, idle);
  EXPECT_GT(gRecord.mResizes.load(), 0);
  EXPECT_EQ(gResizesAskedInsideACall.load(), 0);
  const TAudioPluginShell::TEditorSize own = window->HostSize();
  const TAudioPluginShell::TEditorSize host = HostWindowSize(mHost);
  EXPECT_EQ(host.mX, own.mX);
  EXPECT_EQ(host.mY, own.mY);
  close();
}
