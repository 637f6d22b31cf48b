/*
 * Drives one shell at a time through the VST3 interfaces a host would use and checks its answers,
 * its log lines, its document and engine, and what it reports to the component handler. The tests
 * cover start-up and bus layout, the editor view's removal, bus arrangements, and saving and
 * loading state, including damaged streams and a document that throws. A shell has to be
 * initialised before its buses, state or view are used, and the fixture terminates at the end of
 * the test whatever stands in mInitialized. The local helpers stand in for the host's stream, for
 * the document and for the view.
 */
#include "hosting/vst3/Vst3Conversions.h"
#include "shell/vst3/Vst3PluginEditor.h"
#include "shell/vst3/Vst3PluginShell.h"
#include "gui/core/windows/ViewWindow.h"
#include "shell/editor/PluginEditorWindow.h"
#include "tests/shell/Vst3ShellTestSupport.h"

#include <gtest/gtest.h>

#include "tests/shell/ShellTestHostWindow.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A refused index becomes the text "(none)", so a test can check a name and the end of the bus
// list with the same comparison.
std::string Vst3BusName(IComponent* component, MediaType type, BusDirection dir, int32 index) {
  BusInfo info{};
  if (component->getBusInfo(type, dir, index, info) != kResultTrue) {
    return "(none)";
  }
  return String128ToString(info.name).ToStdString(TString::kEncodingUtf8);
}

// A stream over fixed bytes that records the largest read it was asked for.
class TVst3TestReadStream final : public IBStream {
public:
  explicit TVst3TestReadStream(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}
  // Answers kResultOk even when fewer bytes, or none, are left, so a caller learns of the end only
  // from the count in read.
  tresult PLUGIN_API read(void* buffer, int32 count, int32* read) override {
    // Records the size asked for, before it is cut to what is left; otherwise a huge request over
    // a few bytes would go unnoticed.
    mLargestRead = std::max(mLargestRead, count);
    ++mReads;
    const int32 left = static_cast<int32>(mBytes.size()) - mAt;
    // The outer max turns a negative count into an empty read, so mAt never moves backwards.
    const int32 taken = std::max(0, std::min(count, left));
    if (taken > 0) {
      std::memcpy(buffer, mBytes.data() + mAt, static_cast<std::size_t>(taken));
    }
    mAt += taken;
    if (read) {
      *read = taken;
    }
    return kResultOk;
  }
  tresult PLUGIN_API write(void*, int32, int32* written) override {
    if (written) {
      *written = 0;
    }
    return kResultFalse;
  }
  // Refusing to seek or tell means a reader can't learn the stream's length beforehand; it has to
  // cope while reading forward.
  tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
  tresult PLUGIN_API tell(int64*) override { return kResultFalse; }
  LUMBO_VST3_TEST_UNKNOWN(IBStream)

  int32 mLargestRead = 0;
  int mReads = 0;

private:
  tresult QueryMore(const TUID, void** object) {
    *object = nullptr;
    return kNoInterface;
  }
  std::vector<uint8_t> mBytes;
  int32 mAt = 0;
};

// Builds a state stream whose 32-bit little-endian count need not match the bytes after it. A
// count of 1000 (0x3E8) with 10 bytes gives E8 03 00 00 and then ten filler bytes, 14 in all.
std::vector<uint8_t> Vst3CountThenBytes(uint32_t count, int bytes) {
  std::vector<uint8_t> stream = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                                 static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
  stream.resize(stream.size() + static_cast<std::size_t>(bytes), 0x50);
  return stream;
}

// A document whose saving and loading fail with an exception of no kind they handle themselves.
class TVst3ThrowingStateDocument : public TLumboPluginDocument {
public:
  std::vector<uint8_t> SaveState() override { throw std::runtime_error("saving failed"); }
  void LoadState(std::span<const uint8_t>) override { throw std::runtime_error("loading failed"); }
  static TLumboPluginDocument* Make() { return new TVst3ThrowingStateDocument(); }
};

}  // namespace

TEST_F(Vst3ShellTest, InitialiseNamesTheHostAndLaysOutTheProductsBuses) {
  // The recorder has to exist before the shell is initialised, since the line looked for below is
  // logged during that call.
  const TLogRecorder log;
  TVst3PluginShell& shell = NewInitializedShell();
  EXPECT_EQ(shell.HostName().ToStdString(TString::kEncodingUtf8), "LumboTestHost");
  const std::vector<std::string> logged = LoggedUnder(log, u"VST3 Shell");
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Running in host: 'LumboTestHost'..."), logged.end());
  IComponent* component = Component(shell);
  ASSERT_EQ(component->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(Vst3BusName(component, kAudio, kInput, 0), "Main Input");
  ASSERT_EQ(component->getBusCount(kAudio, kOutput), 12);
  for (int32 bus = 0; bus < 12; ++bus) {
    char expected[16];
    // Names count from one with two digits: bus 0 is "Out 01" and bus 11 is "Out 12".
    std::snprintf(expected, sizeof(expected), "Out %02d", bus + 1);
    EXPECT_EQ(Vst3BusName(component, kAudio, kOutput, bus), expected);
    BusInfo info{};
    component->getBusInfo(kAudio, kOutput, bus, info);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.busType, kMain);
    EXPECT_EQ(info.flags & BusInfo::kDefaultActive, BusInfo::kDefaultActive);
  }
  // Index 12 is one past the last bus and has to be refused.
  EXPECT_EQ(Vst3BusName(component, kAudio, kOutput, 12), "(none)");
  ASSERT_EQ(component->getBusCount(kEvent, kInput), 1);
  EXPECT_EQ(Vst3BusName(component, kEvent, kInput, 0), "MIDI Input");
  ASSERT_EQ(component->getBusCount(kEvent, kOutput), 1);
  EXPECT_EQ(Vst3BusName(component, kEvent, kOutput, 0), "MIDI Output");
  // The component is its own controller.
  TUID controller{};
  EXPECT_EQ(component->getControllerClassId(controller), kNotImplemented);
  EXPECT_EQ(component->setIoMode(kAdvanced), kNotImplemented);
  EXPECT_EQ(Processor(shell)->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(Processor(shell)->canProcessSampleSize(kSample64), kResultFalse);
  ProcessSetup wide{kRealtime, kSample64, 256, 48000.0};
  EXPECT_EQ(Processor(shell)->setupProcessing(wide), kInvalidArgument);
  EXPECT_EQ(Processor(shell)->getTailSamples(), 0u);
  // The editor view for its name only; it keeps the shell until the host releases it.
  EXPECT_EQ(Controller(shell)->createView("other"), nullptr);
  IPlugView* view = Controller(shell)->createView(ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(shell.EditorView(), static_cast<TVst3PluginShell::TPluginEditor*>(view));
  // This was the only reference held here, so the shell must have forgotten the view once it is
  // gone.
  view->release();
  EXPECT_EQ(shell.EditorView(), nullptr);
  // Every interface the host asks for, IMidiMapping from the shell itself.
  void* object = nullptr;
  ASSERT_EQ(component->queryInterface(IMidiMapping::iid, &object), kResultOk);
  // The cast matters: with several interface bases, the address of the IMidiMapping part may
  // differ from that of the shell. A successful query adds a reference, which the next line gives
  // back.
  EXPECT_EQ(object, static_cast<IMidiMapping*>(&shell));
  static_cast<IMidiMapping*>(object)->release();
  ASSERT_EQ(component->queryInterface(IUnitInfo::iid, &object), kResultOk);
  static_cast<IUnitInfo*>(object)->release();
}

// The view as the host sees it, noting what was left of our window when its SDK base heard of
// the removal.
class TRemovalRecordingView final : public TVst3PluginShell::TPluginEditor {
public:
  using TPluginEditor::TPluginEditor;
  // Runs in the middle of removed(), so it notes the state of the window and its glue at that
  // moment; looking after removed() returns would be too late.
  void removedFromParent() override {
    ++mRemovals;
    mWindowLeft = EditorWindow().ViewWindow() != nullptr && EditorWindow().Glue() != nullptr;
  }
  int mRemovals = 0;
  bool mWindowLeft = false;
};

// The host's window on an Xvfb of the test's own, which outlives the shells.
class Vst3ShellEditorTest : public Vst3ShellTest {
protected:
  // The shells go first, while the display their windows live on is still running; only then is
  // the host window stopped.
  void TearDown() override {
    Vst3ShellTest::TearDown();
    mHost.Stop();
  }

  TShellTestHostWindow mHost;
};

TEST_F(Vst3ShellEditorTest, TheViewsBaseHearsOfTheRemovalBeforeTheEditorWindowGoes) {
  // Without a usable display the test is skipped rather than failed.
  if (!mHost.Start(1100, 700)) {
    GTEST_SKIP() << mHost.Failure();
  }
  TVst3PluginShell& shell = NewInitializedShell();
  // Made directly instead of through createView, so that the recording subclass is the view under
  // test. The test owns the reference and releases it at the end.
  auto* view = new TRemovalRecordingView(&shell);
  ASSERT_EQ(view->attached(mHost.WindowPointer(), kPlatformTypeX11EmbedWindowID), kResultOk);
  ASSERT_TRUE(view->IsOpen());
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(view->mRemovals, 1);
  EXPECT_TRUE(view->mWindowLeft) << "told while the window and its glue were still there";
  EXPECT_FALSE(view->IsOpen());
  EXPECT_EQ(view->EditorWindow().ViewWindow(), nullptr) << "and gone after";
  view->release();
}

TEST_F(Vst3ShellTest, AHostWithoutApplicationInterfaceIsUnknown) {
  const TLogRecorder log;
  TVst3PluginShell& shell = NewVst3Shell();
  ASSERT_EQ(Component(shell)->initialize(nullptr), kResultOk);
  // Registered by hand because NewInitializedShell always passes a host application; without this
  // line TearDown would not terminate the shell.
  mInitialized.push_back(&shell);
  const std::vector<std::string> logged = LoggedUnder(log, u"VST3 Shell");
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Running in unknown host..."), logged.end());
  EXPECT_TRUE(shell.HostName().IsEmpty());
}

TEST_F(Vst3ShellTest, BusArrangementsOfAnInstrument) {
  TVst3PluginShell& shell = NewInitializedShell();
  struct TCase {
    std::vector<SpeakerArrangement> mInputs;
    std::vector<SpeakerArrangement> mOutputs;
    tresult mResult;
    const char* mLogged;
    int32 mInputBuses;
    int32 mOutputBuses;
  };
  const std::vector<SpeakerArrangement> twelve(12, SpeakerArr::kStereo);
  std::vector<SpeakerArrangement> monoSecond(12, SpeakerArr::kStereo);
  // The mono bus is at index 1 here but at index 0 in the mono input case, and both log lines end
  // in "#1". The number therefore isn't the bus position; it agrees with a mono bus's single
  // channel.
  monoSecond[1] = SpeakerArr::kMono;
  // In this order: each accepted arrangement keeps only the buses it names.
  const TCase cases[] = {
      {{SpeakerArr::kStereo}, twelve, kResultOk, "Accepted instrument bus arrangement with bus count (1/12)", 1, 12},
      {{SpeakerArr::kStereo}, {}, kResultFalse, "Neglecting instrument bus arrangement with bus count (1/0)", 1, 12},
      {{SpeakerArr::kStereo}, monoSecond, kResultFalse,
       "Neglecting instrument bus arrangement with bus count (1/12) and output channels #1", 1, 12},
      {{SpeakerArr::kMono}, twelve, kResultFalse,
       "Neglecting instrument bus arrangement with bus count (1/12) and input channels #1", 1, 12},
      {{SpeakerArr::kStereo, SpeakerArr::kStereo}, twelve, kResultFalse,
       "Neglecting instrument bus arrangement with bus count (2/12)", 1, 12},
      {{}, twelve, kResultOk, "Accepted instrument bus arrangement with bus count (0/12)", 0, 12},
      {{}, {SpeakerArr::kStereo, SpeakerArr::kStereo}, kResultOk,
       "Accepted instrument bus arrangement with bus count (0/2)", 0, 2},
  };
  // One shell goes through all cases, so their order counts. Refused arrangements leave the 1/12
  // layout standing, then the accepted ones take it to 0/12 and finally 0/2.
  for (const TCase& test : cases) {
    const TLogRecorder log;
    // Copied because setBusArrangements takes pointers to non-const data and the cases are const.
    std::vector<SpeakerArrangement> inputs = test.mInputs;
    std::vector<SpeakerArrangement> outputs = test.mOutputs;
    EXPECT_EQ(Processor(shell)->setBusArrangements(inputs.data(), static_cast<int32>(inputs.size()), outputs.data(),
                                                   static_cast<int32>(outputs.size())),
              test.mResult)
        << test.mLogged;
    // Compares the whole list, so a second line logged by the same call would fail the case too.
    EXPECT_EQ(LoggedUnder(log, u"VST3 Shell"), std::vector<std::string>{test.mLogged});
    EXPECT_EQ(Component(shell)->getBusCount(kAudio, kInput), test.mInputBuses) << test.mLogged;
    EXPECT_EQ(Component(shell)->getBusCount(kAudio, kOutput), test.mOutputBuses) << test.mLogged;
  }
  // After the last case the engine follows the shell, and it counts stereo buses: two buses give
  // 2, not 4 channels.
  EXPECT_EQ(shell.Engine()->mNumInputs, 0);
  EXPECT_EQ(shell.Engine()->mNumOutputs, 2);
}

TEST_F(Vst3ShellTest, StateIsACountThenAnInstrumentFileThatRestoresTheMacros) {
  TVst3PluginShell& first = NewInitializedShell();
  first.Document()->SetParameterValue(2, 0.25f);
  MemoryStream stream;
  ASSERT_EQ(Component(first)->getState(&stream), kResultOk);
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.getData());
  const auto size = static_cast<std::size_t>(stream.getSize());
  // Stops the test here when the state is too short, since the code below reads four count bytes
  // and subtracts 4 from the size.
  ASSERT_GT(size, 4u);
  // The top byte is cast to unsigned before the shift, so a value of 0x80 or more can't run into
  // the sign bit of an int.
  const uint32_t count = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  EXPECT_EQ(count, size - 4);
  const std::string path = mSandbox + "state.xkvi";
  WriteFile(path, std::string(reinterpret_cast<const char*>(bytes + 4), size - 4));
  // Has unzip test the archive, which shows that the bytes after the count are a whole zip file.
  // The command must be installed where the tests run.
  EXPECT_EQ(std::system(("unzip -tq '" + path + "' > /dev/null").c_str()), 0);
  // The controller's own state calls carry nothing.
  MemoryStream controllerState;
  EXPECT_EQ(Controller(first)->getState(&controllerState), kResultOk);
  EXPECT_EQ(controllerState.getSize(), 0);
  EXPECT_EQ(Controller(first)->setState(&stream), kResultOk);

  // One instance per test (each needs a storage of its own): the state restores this one, the
  // test host sets it into a fresh one.
  first.Document()->SetParameterValue(2, 0.9f);
  int64 at = 0;
  // Saving left the stream's position at its end, so it has to go back to the count before
  // loading.
  stream.seek(0, IBStream::kIBSeekSet, &at);
  EXPECT_EQ(Component(first)->setState(&stream), kResultOk);
  // The macro stood at 0.9 just before, so 0.25 can only have come from the state.
  EXPECT_FLOAT_EQ(first.Document()->ParameterValue(2), 0.25f);
}

TEST_F(Vst3ShellTest, UnreadableStatesLoadNothingAndReadInBoundedPieces) {
  TVst3PluginShell& shell = NewInitializedShell();
  const float before = shell.Document()->ParameterValue(2);
  struct TCase {
    const char* mName;
    std::vector<uint8_t> mStream;
  };
  const TCase cases[] = {
      {"count above the bytes", Vst3CountThenBytes(1000, 10)},
      {"largest count over a few bytes", Vst3CountThenBytes(0x7FFFFFFF, 10)},
      {"negative count", Vst3CountThenBytes(0xFFFFFFF0u, 10)},
      {"zero count", Vst3CountThenBytes(0, 10)},
      {"no count", {0x10, 0x00}},
      {"empty stream", {}},
  };
  for (const TCase& test : cases) {
    // A fresh stream for each case starts the position and both read records at zero.
    TVst3TestReadStream stream(test.mStream);
    EXPECT_EQ(Component(shell)->setState(&stream), kResultFalse) << test.mName;
    // With a count of 0x7FFFFFFF over 10 bytes, a read sized by the count alone would ask for
    // almost 2 GiB; one request may be 1 MiB at most.
    EXPECT_LE(stream.mLargestRead, 1 << 20) << test.mName;
    // Two reads are enough for the count and one piece of the body, so a short piece has to end
    // the loading instead of being retried.
    EXPECT_LE(stream.mReads, 2) << test.mName;
  }
  EXPECT_EQ(Component(shell)->setState(nullptr), kResultFalse);
  // An exact comparison is right here, because a refused state must not have touched the value at
  // all.
  EXPECT_EQ(shell.Document()->ParameterValue(2), before);
}

// Nothing of a failing save or load leaves into the host: the call answers kResultFalse,
// and the instance's own changes are reported again afterwards (the loading guard went down).
TEST_F(Vst3ShellTest, StatesWhoseSavingOrLoadingThrowsAreRefused) {
  // The maker has to be in place before the shell is created, and it is reset straight afterwards
  // so that later documents are ordinary ones.
  SetPluginDocumentMakerForTesting(&TVst3ThrowingStateDocument::Make);
  TVst3PluginShell& shell = NewInitializedShell();
  SetPluginDocumentMakerForTesting(nullptr);
  MemoryStream saved;
  // Starts as kResultOk, so the check for kResultFalse can't pass unless the call really returned
  // it.
  tresult result = kResultOk;
  EXPECT_NO_THROW(result = Component(shell)->getState(&saved));
  EXPECT_EQ(result, kResultFalse);
  // Here the count matches the 10 bytes, so the stream itself gives no reason for refusal and the
  // bytes can reach the throwing LoadState.
  TVst3TestReadStream stream(Vst3CountThenBytes(10, 10));
  result = kResultOk;
  EXPECT_NO_THROW(result = Component(shell)->setState(&stream));
  EXPECT_EQ(result, kResultFalse);
  // Lets waiting GUI work run and then clears the record, so the list compared at the end holds
  // only the edit made below.
  PumpRole(kThreadRoleGui);
  mHandler.mCalls.clear();
  const TScopedThreadRole gui(kThreadRoleGui);
  shell.Document()->BeginParameterChanges();
  shell.Document()->SetParameterValue(2, 0.25f);
  shell.Document()->EndParameterChanges();
  EXPECT_EQ(mHandler.mCalls, (std::vector<std::string>{"begin 2", "perform 2 0.25", "end 2"}));
}
