/*
 * Checks which automation requests reach the host when parameters change through the document, the
 * host's own calls, a chunk or a program change. The shared host logs, gVstShellHostOpcodes and
 * gVstShellAutomatedValues, collect what the shell asks. Each test clears them once its shell
 * exists, acts, then compares the filtered opcodes in order.
 */
#include "tests/shell/VstShellTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The automation-related requests among what the effect asked the host.
std::vector<int32_t> VstAutomationRequests() {
  std::vector<int32_t> requests;
  for (const int32_t opcode : gVstShellHostOpcodes) {
    if (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit ||
        opcode == audioMasterUpdateDisplay) {
      requests.push_back(opcode);
    }
  }
  return requests;
}

}  // namespace

class VstAutomationTest : public VstShellTest {
protected:
  // Clears both logs together, so that opcodes and values counted afterwards come from the same
  // step.
  void Forget() {
    gVstShellHostOpcodes.clear();
    gVstShellAutomatedValues.clear();
  }
};

TEST_F(VstAutomationTest, AChangeSetOfOneMacroOnTheGuiRoleIsReportedInsideItsEdit) {
  TVstPluginShell& shell = NewShell();
  Forget();
  shell.BeginParameterChanges();
  shell.Document()->SetParameterValue(1, 0.3f);
  shell.EndParameterChanges();
  EXPECT_EQ(VstAutomationRequests(),
            (std::vector<int32_t>{audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit}));
  ASSERT_EQ(gVstShellAutomatedValues.size(), 1u);
  // Compared with the shell's own reading instead of 0.3, so the test doesn't depend on how the
  // value is stored.
  EXPECT_FLOAT_EQ(gVstShellAutomatedValues[0], shell.getParameter(1));
  // Outside a change set nothing is reported.
  Forget();
  shell.Document()->SetParameterValue(1, 0.6f);
  EXPECT_TRUE(VstAutomationRequests().empty());
}

TEST_F(VstAutomationTest, ValuesFromTheHostAndFromChunksAreNotEchoed) {
  TVstPluginShell& shell = NewShell();
  void* data = nullptr;
  const VstIntPtr size = Dispatch(shell, effGetChunk, 0, 0, &data);
  ASSERT_GT(size, 0);
  const std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  // An edit is held open throughout, since outside one a document change goes unreported and
  // silence would prove nothing.
  shell.BeginParameterChanges();
  Forget();
  shell.setParameter(2, 0.9f);
  EXPECT_FLOAT_EQ(shell.getParameter(2), 0.9f);
  EXPECT_TRUE(VstAutomationRequests().empty());
  Dispatch(shell, effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), const_cast<uint8_t*>(bank.data()));
  EXPECT_EQ(std::count(gVstShellHostOpcodes.begin(), gVstShellHostOpcodes.end(), audioMasterAutomate), 0);
  Forget();
  Dispatch(shell, effSetProgram, 0, 1);
  EXPECT_EQ(std::count(gVstShellHostOpcodes.begin(), gVstShellHostOpcodes.end(), audioMasterUpdateDisplay), 0);
  shell.EndParameterChanges();
}

TEST_F(VstAutomationTest, ReplacedParametersAreAllReportedThenTheDisplayUpdatedOnceAtTheFrame) {
  TVstPluginShell& shell = NewShell();
  Forget();
  shell.Document()->ParametersReplacedObservable().Notify(TObservable::kDidChange);
  shell.Document()->ParameterInfosObservable().Notify(TObservable::kDidChange);
  // Exact equality also rules out begin and end edits around the eight values, and a display
  // update before the first idle call.
  std::vector<int32_t> expected(8, audioMasterAutomate);
  EXPECT_EQ(VstAutomationRequests(), expected);
  Dispatch(shell, effEditIdle);
  // The second idle call shows that the update isn't repeated.
  Dispatch(shell, effEditIdle);
  expected.push_back(audioMasterUpdateDisplay);
  EXPECT_EQ(VstAutomationRequests(), expected);
  EXPECT_EQ(gVstShellAutomatedValues.size(), 8u);
}
