// The role-bound entries of the hosted plug-ins: processing only on the Audio role or the
// engine's mixing threads (its audio slaves), the editor's calls only on the GUI role. A call
// from another role ends the process in a debug build.

#include "base/core/Ptr.h"
#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadManager.h"
#include "hosting/remote/RemoteAudioPlugin.h"
#include "hosting/vst2/VstPlug.h"
#include "hosting/vst2/VstPlugEditor.h"
#include "hosting/vst3/Vst3Plug.h"
#include "hosting/vst3/Vst3PlugFrame.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/support/RoleAssertionChecks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The processing entry as the plug-in's block call reaches it.
class TReachableVst3Plug : public TVst3Plug {
public:
  using TVst3Plug::Process;
};
class TReachableRemoteAudioPlugin : public TRemoteAudioPlugin {
public:
  TReachableRemoteAudioPlugin() : TRemoteAudioPlugin(kVST) {}
  using TRemoteAudioPlugin::Process;
};

class HostingRoleAssertionDeathTest : public ThreadSystemTest {
protected:
  std::vector<float> mLeft = std::vector<float>(32, 1.0f);
  std::vector<float> mRight = std::vector<float>(32, 1.0f);
  float* mOutputs[2] = {mLeft.data(), mRight.data()};
};

TEST_F(HostingRoleAssertionDeathTest, ProcessingRunsOnlyOnTheAudioRoleOrItsSlaves) {
  if (!kThreadRoleAssertionsActive) {
    GTEST_SKIP() << "role assertions are compiled out of this build";
  }
  const TPtr<TVstPlug> vst(new TVstPlug());
  const TPtr<TReachableVst3Plug> vst3(new TReachableVst3Plug());
  const TPtr<TReachableRemoteAudioPlugin> remote(new TReachableRemoteAudioPlugin());
  // In the Audio role and on a mixing thread they run (unopened, they leave the block alone).
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    vst->Process(nullptr, mOutputs, 32);
    vst3->Process(nullptr, mOutputs, 32);
    remote->Process(nullptr, mOutputs, 32);
  }
  {
    const TScopedThreadRole none(kThreadRoleNone);
    const TScopedAudioSlave slave;
    ASSERT_GE(slave.SlaveIndex(), 0);
    vst->Process(nullptr, mOutputs, 32);
    vst3->Process(nullptr, mOutputs, 32);
    remote->Process(nullptr, mOutputs, 32);
  }
  EXPECT_EQ(mLeft[0], 1.0f);

  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* const message = "must run in the Audio role or on an audio slave, runs in GUI";
  EXPECT_DEATH(vst->Process(nullptr, mOutputs, 32), message);
  EXPECT_DEATH(vst3->Process(nullptr, mOutputs, 32), message);
  EXPECT_DEATH(remote->Process(nullptr, mOutputs, 32), message);
}

TEST_F(HostingRoleAssertionDeathTest, TheEditorsCallsRunOnlyOnTheGuiRole) {
  const TPtr<TVstPlug> vst(new TVstPlug());
  const TPtr<TVst3Plug> vst3(new TVst3Plug());
  const TPtr<TRemoteAudioPlugin> remote(new TRemoteAudioPlugin(TAudioPlugin::kVST));
  TVstPlugEditor vstEditor(*vst);
  TVst3PlugFrame* frame = new TVst3PlugFrame(*vst3, CurrentGlobalStorageIndex());
  // On the GUI role they run: nothing is open and no server is connected, so nothing is sent.
  vstEditor.RunIdleStep();
  frame->RunLoopOnce();
  EXPECT_FALSE(vst3->OpenEditorView(0));
  remote->SendOpenEditor(0, 0, 0);
  remote->SendMoveEditor(1, 2);
  remote->SendEditorKeyboardAccess(true);
  EXPECT_EQ(remote->AskEditorPosition(), TPointT<int>(0, 0));
  remote->SendCloseEditor();

  ExpectEachStopsOutsideItsRole(
      {{"TVstPlugEditor::RunIdleStep", [&vstEditor] { vstEditor.RunIdleStep(); }},
       {"TVst3PlugFrame::RunLoopOnce", [frame] { frame->RunLoopOnce(); }},
       {"TVst3Plug::OpenEditorView", [&vst3] { vst3->OpenEditorView(0); }},
       {"TRemoteAudioPlugin::SendOpenEditor", [&remote] { remote->SendOpenEditor(0, 0, 0); }},
       {"TRemoteAudioPlugin::SendMoveEditor", [&remote] { remote->SendMoveEditor(1, 2); }},
       {"TRemoteAudioPlugin::SendEditorKeyboardAccess", [&remote] { remote->SendEditorKeyboardAccess(false); }},
       {"TRemoteAudioPlugin::AskEditorPosition", [&remote] { remote->AskEditorPosition(); }},
       {"TRemoteAudioPlugin::SendCloseEditor", [&remote] { remote->SendCloseEditor(); }}},
      kThreadRoleGui, kThreadRoleFile);
  frame->ReleaseFrame();
}

}  // namespace
