/*
 * Calls the VST2 back end's audio-master callback the way a plug-in does and checks the answers by
 * opcode. The instance behind the calls loads no library, and a test sets by two flags whether it
 * looks like a synth or has an auxiliary input. Time, tempo and offline mode come from the
 * fixture's transport record, which the plug keeps a pointer to once a block has been processed,
 * so tests change it in place. Some answers depend on the calling thread's role, which those tests
 * enter first. The frame step handler, dialogs, preferences and shell id are shared by the
 * process, so each test that sets one takes it back.
 */
#include "hosting/vst2/VstHost.h"

#include "base/desktop/FileDialogs.h"
#include "base/instance/SystemCallbacks.h"
#include "base/threads/ThreadManager.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "hosting/vst2/VstEffectRouting.h"
#include "hosting/vst2/VstPlug.h"
#include "player/HostTimeInfo.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Instantiate succeeds without touching the path, so Open works even for a file that does not
// exist.
class TTestVstPlug : public TVstPlug {
public:
  bool Instantiate(const TString&, const TString&, int) override { return true; }
  bool IsSynth() const override { return mSynth; }
  int InputBusCount() const override { return mAuxiliary ? 2 : 1; }
  // Bus 1 is there only while mAuxiliary is set; otherwise the bus count is 1 and the host has no
  // reason to ask for it.
  int InputBusType(int bus) const override { return bus == 1 ? kAuxiliaryBus : kMainBus; }
  bool mSynth = false;
  bool mAuxiliary = false;
};

// Answers every dialog with the paths it holds.
class TChosenPaths : public TSystemDialogs {
public:
  bool Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) override {
    // Kept even when the dialog counts as cancelled, so that a test can look at the filter the
    // host built.
    mFilters.push_back(request.mFilter);
    paths = mPaths;
    filterIndex = 0;
    // Holding no paths stands for a dialog that the user cancelled.
    return !mPaths.empty();
  }
  int AskYesNoCancel(const TString&, const TString&, TNativeWindowHandle) override { return 1; }
  void ShowWarning(const TString&, const TString&, TNativeWindowHandle) override {}
  TStringDeque mPaths;
  std::vector<std::u16string> mFilters;
};

class VstHostTest : public ModelTest {
protected:
  // The instance goes in as the first argument; the second stays null in all calls of these tests.
  VstIntPtr Call(int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
    return mHost->AudioMaster(mPlug.Get(), nullptr, opcode, index, value, ptr, opt);
  }
  // Runs one block of four frames on the Audio role, which gives the plug the address of
  // mTransport, not a copy. Both output channels share one buffer, as the sound is not looked at.
  void GiveTransport() {
    float left[4] = {};
    float* outputs[] = {left, left};
    const TScopedThreadRole audio(kThreadRoleAudio);
    mPlug->ProcessBlock(nullptr, outputs, &mTransport, 4);
  }

  TPtr<TVstHost> mHost{new TVstHost()};
  TPtr<TTestVstPlug> mPlug{new TTestVstPlug()};
  THostTimeInfo mTransport;
};

TEST_F(VstHostTest, CanDoComparesIgnoringCaseAndSupplyIdleFollowsTheVersion) {
  struct TCanDoCase {
    const char* mText;
    int mVersion;
    VstIntPtr mAnswer;
  };
  // The whole text must match apart from case: "sendVstEvent" lacks only the last letter and gets
  // 0. supplyIdle is answered with 1 for version 2300, but with 0 for 2400 and for the unknown
  // 9999.
  const TCanDoCase cases[] = {{"SIZEWINDOW", 2400, 1},     {"sendVstEvent", 2400, 0}, {"sendVstEvents", 2400, 1},
                              {"supplyIdle", 2400, 0},     {"supplyIdle", 2300, 1},   {"supplyIdle", 9999, 0},
                              {"closeFileSelector", 0, 1}, {"", 2400, 0},             {"offline", 2400, 0}};
  for (const TCanDoCase& canDo : cases) {
    mPlug->SetVstVersionLevel(TVstPlug::VstVersionLevelFor(canDo.mVersion));
    EXPECT_EQ(Call(audioMasterCanDo, 0, 0, const_cast<char*>(canDo.mText)), canDo.mAnswer) << canDo.mText;
  }
  EXPECT_EQ(Call(audioMasterCanDo), 0) << "a null text";
  // The levels rise from 1 for version 2 to 5 for version 2400; a version that is not among the
  // known ones, such as 1000, gets 0.
  const std::pair<VstIntPtr, int> levels[] = {{0, 0}, {2, 1}, {2100, 2}, {2200, 3}, {2300, 4}, {2400, 5}, {1000, 0}};
  for (const auto& [version, level] : levels) {
    EXPECT_EQ(TVstPlug::VstVersionLevelFor(version), level) << version;
  }
}

TEST_F(VstHostTest, FixedAnswersAndTextsWithinTheirBuffers) {
  EXPECT_EQ(Call(audioMasterVersion), 2400);
  EXPECT_EQ(Call(audioMasterGetVendorVersion), 1440);
  EXPECT_EQ(Call(audioMasterGetNumAutomatableParameters), 32767);
  EXPECT_EQ(Call(audioMasterGetAutomationState), 2);
  EXPECT_EQ(Call(audioMasterGetLanguage), 1);
  // Opcodes the host has no answer for give 0, be it a low number or one far too high.
  EXPECT_EQ(Call(5), 0);
  EXPECT_EQ(Call(9999), 0);
  EXPECT_EQ(Call(audioMasterGetVendorString), 0) << "no buffer";
  char vendor[64];
  // Filled with a letter, so that the comparison holds only if the host also wrote the ending
  // null.
  std::memset(vendor, 'x', sizeof(vendor));
  EXPECT_EQ(Call(audioMasterGetProductString, 0, 0, vendor), 1);
  EXPECT_STREQ(vendor, "Korvane Lumbo");
  TVstEffectRouting::SetCurrentShellId(1234);
  EXPECT_EQ(Call(audioMasterCurrentId), 1234);
  // The id belongs to the class, not to an instance, so it would otherwise stay set for later
  // tests in this process.
  TVstEffectRouting::SetCurrentShellId(0);
  EXPECT_EQ(mHost->AudioMaster(nullptr, nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), 0) << "no instance";
  EXPECT_EQ(Call(audioMasterNeedIdle), 1);
  EXPECT_TRUE(mPlug->mNeedsIdle.load()) << "the flag; NeedsIdle answers it once an effect exists";
  Call(audioMasterWantMidi);
  EXPECT_TRUE(mPlug->mReceivesMidi.load());
}

// audioMasterIdle runs one step of the application's frame loop through the handler the
// application registers, on the GUI role, throttled, and never inside another step.
TEST_F(VstHostTest, IdleRequestsStepTheRegisteredFrameLoopOnTheGuiRole) {
  struct TSteps {
    TVstHost* mHost = nullptr;
    TVstPlug* mPlug = nullptr;
    // Negative means that no time has to pass between two steps.
    float mInterval = -1.0f;
    int mCount = 0;
  } steps{mHost.Get(), mPlug.Get()};
  const TScopedThreadRole gui(kThreadRoleGui);
  EXPECT_EQ(Call(audioMasterIdle), 0) << "no application running: nothing to step";
  SetFrameStepHandler(
      TFrameStepHandler{[](void* context) {
                          auto& self = *static_cast<TSteps*>(context);
                          ++self.mCount;
                          // A plug-in idled from inside the frame asks again.
                          self.mHost->AudioMaster(self.mPlug, nullptr, audioMasterIdle, 0, 0, nullptr, 0.0f);
                        },
                        [](void* context) { return static_cast<TSteps*>(context)->mInterval; }, &steps});
  EXPECT_EQ(Call(audioMasterIdle), 0);
  EXPECT_EQ(Call(audioMasterIdle), 0);
  EXPECT_EQ(steps.mCount, 2) << "one step per request, none nested";
  std::thread([&] {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Call(audioMasterIdle);
  }).join();
  // This thread enters no role at all; like the one on the Audio role, it must not step the loop.
  std::thread([&] { Call(audioMasterIdle); }).join();
  EXPECT_EQ(steps.mCount, 2) << "only on the GUI role";
  // A huge interval, so the time since the last step is surely shorter and the request is dropped.
  steps.mInterval = 1.0e9f;
  Call(audioMasterIdle);
  EXPECT_EQ(steps.mCount, 2) << "not again within the interval";
  // The handler holds the address of steps, a local, so it must be gone before the test returns.
  // The interval is then made negative again, so that only the missing handler can keep the count
  // at 2.
  SetFrameStepHandler(TFrameStepHandler());
  steps.mInterval = -1.0f;
  Call(audioMasterIdle);
  EXPECT_EQ(steps.mCount, 2);
}

// The tempo is answered in ten-thousandths of a beat per minute: 128.5 becomes 1285000, and
// without a valid tempo the answer is 130, or 1300000.
TEST_F(VstHostTest, TempoSampleRateAndBlockSizeComeFromTheTransportOrTheInstance) {
  EXPECT_EQ(Call(audioMasterTempoAt), 1300000) << "no transport";
  mTransport.mFlags = THostTimeInfo::kSampleRateValid;
  mTransport.mSampleRate = 96000;
  mTransport.mTempo = 128.5f;
  GiveTransport();
  EXPECT_EQ(Call(audioMasterTempoAt), 1300000) << "tempo not valid";
  EXPECT_EQ(Call(audioMasterGetSampleRate), 96000);
  // No new block follows: the plug reads the record where it lies, so the new flag takes effect at
  // once.
  mTransport.mFlags = THostTimeInfo::kTempoValid;
  EXPECT_EQ(Call(audioMasterTempoAt), 1285000);

  // A second plug that never gets a transport, so its sample rate can only come from what Open was
  // given.
  const TPtr<TTestVstPlug> fresh(new TTestVstPlug());
  fresh->SetNeedsStaticProcessingBuffer(true);
  EXPECT_EQ(mHost->AudioMaster(fresh.Get(), nullptr, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 256);
  ASSERT_TRUE(fresh->Open(TString(u"/p/Gain.so"), TString(), nullptr, 1, 48000, 512));
  EXPECT_EQ(mHost->AudioMaster(fresh.Get(), nullptr, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 48000);
  const auto* folder = reinterpret_cast<const char*>(
      mHost->AudioMaster(fresh.Get(), nullptr, audioMasterGetDirectory, 0, 0, nullptr, 0.0f));
  ASSERT_NE(folder, nullptr);
  // The answer is the address of a text, cast to an integer. It names the folder of the opened
  // path, without a slash at its end.
  EXPECT_STREQ(folder, "/p");
}

// The answers are 1 on the GUI role, 2 on the Audio role, and 4 on the Audio role while the
// transport says that it runs offline.
TEST_F(VstHostTest, ProcessLevelFollowsTheCallingThreadsRole) {
  {
    const TScopedThreadRole gui(kThreadRoleGui);
    EXPECT_EQ(Call(audioMasterGetCurrentProcessLevel), 1);
  }
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    EXPECT_EQ(Call(audioMasterGetCurrentProcessLevel), 2);
    mTransport.mFlags = THostTimeInfo::kProcessModeValid;
    mTransport.mProcessMode = THostTimeInfo::kProcessModeOffline;
    // Enters the Audio role a second time on this thread. The question below is asked after that
    // inner scope has ended, with the outer one still open.
    GiveTransport();
    EXPECT_EQ(Call(audioMasterGetCurrentProcessLevel), 4);
  }
}

TEST_F(VstHostTest, ASecondTimeRequestInOneBlockReportsNoChange) {
  mTransport.mFlags = THostTimeInfo::kAllValid;
  mTransport.mBeatPosition = 9.0;
  mTransport.mBarStart = 10.0;
  mTransport.mSignatureNumerator = 4;
  mTransport.mSignatureDenominator = 4;
  mTransport.mTempo = 140.0f;
  mTransport.mPlaying = true;
  GiveTransport();
  const auto* first = reinterpret_cast<const VstTimeInfo*>(Call(audioMasterGetTime));
  ASSERT_NE(first, nullptr);
  // Looked at before the second request, because both get the same record and the second clears
  // the changed flag in it.
  EXPECT_EQ(first->flags, 0x3F80 | kVstTransportPlaying | kVstTransportChanged);
  EXPECT_EQ(first->tempo, 140.0);
  EXPECT_EQ(first->barStartPos, 6.0);
  const auto* second = reinterpret_cast<const VstTimeInfo*>(Call(audioMasterGetTime));
  EXPECT_EQ(second, first) << "the handed-out record";
  EXPECT_EQ(second->flags & kVstTransportChanged, 0);
  EXPECT_TRUE(mPlug->mUsesTransport.load());

  struct TBarCase {
    double mPosition;
    double mBarStart;
    int mNumerator;
    int mDenominator;
    double mExpected;
  };
  // A bar start at or after the position is moved back by one bar. For 9.0 and 10.0 in 4/4 that is
  // 10 - 4 = 6; for 7.0 and 9.0 in 6/8 a bar has 6 * 4 / 8 = 3 beats, so 9 - 3 = 6. With 8.0
  // before 9.0 nothing moves.
  const TBarCase bars[] = {{8.0, 8.0, 4, 4, 4.0}, {9.0, 10.0, 4, 4, 6.0}, {9.0, 8.0, 4, 4, 8.0}, {7.0, 9.0, 6, 8, 6.0}};
  for (const TBarCase& bar : bars) {
    mTransport.mBeatPosition = bar.mPosition;
    mTransport.mBarStart = bar.mBarStart;
    mTransport.mSignatureNumerator = bar.mNumerator;
    mTransport.mSignatureDenominator = bar.mDenominator;
    // Fills the plug's record straight from mTransport, without a request from the plug-in.
    TVstHost::BuildTimeInfo(*mPlug);
    EXPECT_EQ(mPlug->mPreparedTimeInfo.barStartPos, bar.mExpected) << bar.mPosition << " " << bar.mBarStart;
  }
  // Only a moved cycle or other flags count as a change.
  TVstHost::BuildTimeInfo(*mPlug);
  EXPECT_EQ(mPlug->mPreparedTimeInfo.flags & kVstTransportChanged, 0);
  mTransport.mCycleEnd = 16.0;
  TVstHost::BuildTimeInfo(*mPlug);
  EXPECT_EQ(mPlug->mPreparedTimeInfo.flags & kVstTransportChanged, kVstTransportChanged);
  // With no part of the transport marked valid, the build leaves the record alone, so the cycle
  // end set next is not taken over.
  mTransport.mFlags = 0;
  const double before = mPlug->mPreparedTimeInfo.cycleEndPos;
  mTransport.mCycleEnd = 32.0;
  TVstHost::BuildTimeInfo(*mPlug);
  EXPECT_EQ(mPlug->mPreparedTimeInfo.cycleEndPos, before) << "no transport: the record stays";
}

TEST_F(VstHostTest, PinsAreConnectedByKindAndAuxiliaryBus) {
  struct TPinCase {
    bool mSynth;
    bool mAuxiliary;
    int mIndex;
    bool mOutput;
    VstIntPtr mAnswer;
  };
  // An answer of 0 means connected, 1 not connected. The main input has pins 0 and 1, so pin 2 is
  // connected only with the auxiliary bus, and pin 4 not even then. A synth has no connected
  // input, but an output as high as 5 is connected.
  const TPinCase pins[] = {{false, false, 2, false, 1}, {false, true, 2, false, 0}, {false, true, 4, false, 1},
                           {false, false, 1, true, 0},  {false, false, 2, true, 1}, {true, false, 0, false, 1},
                           {true, false, 5, true, 0}};
  for (const TPinCase& pin : pins) {
    mPlug->mSynth = pin.mSynth;
    mPlug->mAuxiliary = pin.mAuxiliary;
    EXPECT_EQ(Call(audioMasterPinConnected, pin.mIndex, pin.mOutput ? 1 : 0), pin.mAnswer)
        << pin.mSynth << pin.mAuxiliary << pin.mIndex << pin.mOutput;
  }
}

TEST_F(VstHostTest, FileSelectorsOwnWhatTheyMadeAndFreeItOnce) {
  TChosenPaths dialogs;
  SetSystemDialogs(&dialogs);
  VstFileType types[2] = {};
  std::strcpy(types[0].dosType, "fxp");
  VstFileSelect select = {};
  select.command = kVstFileLoad;
  select.type = kVstFileType;
  select.fileTypes = types;
  select.nbFileTypes = 2;
  EXPECT_EQ(TVstHost::OpenFileSelector(&select), 0) << "cancelled";
  EXPECT_EQ(select.returnPath, nullptr);
  ASSERT_EQ(dialogs.mFilters.size(), 1u);
  // The pattern is made from dosType: "fxp" becomes "*.fxp".
  EXPECT_EQ(DialogFilterPatterns(dialogs.mFilters[0]).front(), u"*.fxp");

  dialogs.mPaths = {TString(u"/a/b.fxp")};
  ASSERT_EQ(Call(audioMasterOpenFileSelector, 0, 0, &select), 1);
  ASSERT_NE(select.returnPath, nullptr);
  EXPECT_STREQ(select.returnPath, "/a/b.fxp");
  // The eight characters of the path and the ending null.
  EXPECT_EQ(select.sizeReturnPath, 9);
  // Records who owns the result, which decides what closing does: 1 for a single path the host
  // allocated, 2 for a list it allocated, 0 for the plug-in's own buffer.
  EXPECT_EQ(select.reserved, 1);
  EXPECT_EQ(select.nbReturnPath, 1);
  EXPECT_EQ(Call(audioMasterCloseFileSelector, 0, 0, &select), 1);
  EXPECT_EQ(select.returnPath, nullptr);
  // The first close has emptied the record, so a second one finds nothing and answers 0 instead of
  // freeing twice.
  EXPECT_EQ(Call(audioMasterCloseFileSelector, 0, 0, &select), 0) << "nothing left to free";

  // The plug-in's own buffer is cut to its size and never freed.
  char own[5] = "zzzz";
  select.returnPath = own;
  select.sizeReturnPath = 5;
  ASSERT_EQ(TVstHost::OpenFileSelector(&select), 1);
  // Five bytes hold four characters and the ending null, so "/a/b.fxp" becomes "/a/b".
  EXPECT_STREQ(own, "/a/b");
  EXPECT_EQ(select.reserved, 0);
  EXPECT_EQ(TVstHost::CloseFileSelector(&select), 0);
  EXPECT_EQ(select.returnPath, own);

  // Emptied so that the pointer to the plug-in's buffer does not carry over into the next
  // selection.
  select = {};
  select.command = kVstMultipleFilesLoad;
  dialogs.mPaths = {TString(u"/a/one"), TString(u"/a/two")};
  ASSERT_EQ(TVstHost::OpenFileSelector(&select), 1);
  ASSERT_EQ(select.nbReturnPath, 2);
  EXPECT_STREQ(select.returnMultiplePaths[1], "/a/two");
  EXPECT_EQ(select.sizeReturnPath, 16);
  EXPECT_EQ(select.reserved, 2);
  EXPECT_EQ(TVstHost::CloseFileSelector(&select), 1);
  EXPECT_EQ(select.returnMultiplePaths, nullptr);

  // The command is still valid and the dialog still holds paths, so only the type can be the
  // reason for the refusal.
  select.type = 1;
  EXPECT_EQ(TVstHost::OpenFileSelector(&select), 0) << "not a file type";
  EXPECT_EQ(TVstHost::OpenFileSelector(nullptr), 0);
  EXPECT_EQ(TVstHost::CloseFileSelector(nullptr), 0);
  // The dialogs object is a local of this test, so the host must let go of it before it is
  // destroyed.
  SetSystemDialogs(nullptr);
}

TEST_F(VstHostTest, TheScanSearchesEachEnabledFolderOnce) {
  TAudioPluginHostPrefs::CreateInstance()->OnCreated();
  TAudioPluginHostPrefs& prefs = *TAudioPluginHostPrefs::Instance();
  EXPECT_TRUE(TVstHost::PluginFolders().empty()) << "both folder settings off";
  EXPECT_FALSE(mHost->IsEnabled());
  prefs.mVstDirPath64Bit.SetValue(TDirectory(TString(u"/opt/VST")));
  prefs.mVstDirPathIsEnabled64Bit.SetValue(true);
  prefs.mSecondaryVstDirPaths64Bit.Insert(TDirectory(TString(u"/opt/vst")), 0);
  // Four folders go in and two come out: "/opt/vst" differs from the main folder only in case and
  // counts as the same, with the first spelling kept, and the empty one is skipped.
  prefs.mSecondaryVstDirPaths64Bit.Insert(TDirectory(TString(u"/usr/lib/lxvst")), 1);
  prefs.mSecondaryVstDirPaths64Bit.Insert(TDirectory(), 2);
  prefs.mSecondaryVstDirPathsAreEnabled64Bit.SetValue(true);
  const std::vector<TDirectory> folders = TVstHost::PluginFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0].Path(), u"/opt/VST/");
  EXPECT_EQ(folders[1].Path(), u"/usr/lib/lxvst/");
  EXPECT_TRUE(mHost->IsEnabled());
  EXPECT_EQ(mHost->PluginNameFromPath(TString(u"/opt/vst/Kars-vst.so"), nullptr), u"Kars-vst.so");
  TAudioPluginHostPrefs::DestroyInstance();

  const std::string folder = TemporaryFolder();
  // Mode 2 leaves the decision to the path: 1 for this folder, which exists, and 0 for one that
  // does not. Mode 0 stays 0 even though the folder is there.
  EXPECT_EQ(ResolveScanMode(2, TString(folder.c_str(), TString::kEncodingUtf8)), 1);
  EXPECT_EQ(ResolveScanMode(2, TString(u"/no/such/file.vst3")), 0);
  EXPECT_EQ(ResolveScanMode(0, TString(folder.c_str(), TString::kEncodingUtf8)), 0);
}

}  // namespace
