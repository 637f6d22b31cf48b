/*
 * Clicks on an XY pad with simulated mouse events and checks both ends of an edit: the values
 * written to the two bound parameters and the report sent to the installed edit hook. The fixture
 * puts the pad at (20, 30), and the clicks are in window coordinates, so that offset comes off
 * before a point means a place on the pad. The hook is state shared beyond the fixture: a test
 * installs one that appends to its own vector, and the hook must be gone before that vector is.
 */
#include "views/devices/FilterDeviceXYPadView.h"

#include "model/devices/FilterDeviceParameter.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "views/common/ParameterEditHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TRecordedParameterEdit {
  std::vector<TFilterDeviceParameter*> mParameters;
  bool mFlag = false;
};

void RecordParameterEdit(void* context, const std::vector<TFilterDeviceParameter*>& parameters, bool flag) {
  static_cast<std::vector<TRecordedParameterEdit>*>(context)->push_back({parameters, flag});
}

// A pad over a cutoff (20..20000) and a resonance (0..1) parameter at (20, 30) of the window.
class FilterDeviceXYPadViewTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    mCutoff = NewParameter(u"Cutoff", {20.0f, 20000.0f}, 1000.0f);
    mResonance = NewParameter(u"Resonance", {0.0f, 1.0f}, 0.2f);
    mPad = new TFilterDeviceXYPadView(mCutoff.Get(), mResonance.Get());
    mPad->SetPosition(20, 30);
    mFrame->InsertChild(mPad.Get(), mFrame->ChildCount());
    SetWarpPreference(false);
  }
  // The hook goes first, since a failed ASSERT leaves a test before its own uninstall and would
  // leave the context pointing at a dead vector. The pad is released before the parameters it is
  // bound to.
  void TearDown() override {
    InstallParameterEditHook(nullptr);
    mPad = nullptr;
    mCutoff = nullptr;
    mResonance = nullptr;
    mRole.reset();
    ValueWidgetTest::TearDown();
  }

  static TPtr<TFilterDeviceParameter> NewParameter(const char16_t* name, const TRange<float>& range, float value) {
    TPtr<TFilterDeviceParameter> parameter =
        new TFilterDeviceParameter(TString(name), range, value, TFilterDeviceParameter::kRamped,
                                   TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly);
    parameter->mValue = value;
    return parameter;
  }

  void Click(int x, int y, bool right) {
    PlacePointer(x, y);
    TMouseDriver mouse(*mFrame);
    if (right) {
      mouse.RightPress(x, y);
      mouse.Send(x, y, kMouseRightUp);
    } else {
      mouse.Press(x, y);
      mouse.Release(x, y);
    }
  }

  std::unique_ptr<TScopedThreadRole> mRole;
  TPtr<TFilterDeviceParameter> mCutoff;
  TPtr<TFilterDeviceParameter> mResonance;
  TPtr<TFilterDeviceXYPadView> mPad;
};

TEST_F(FilterDeviceXYPadViewTest, BindsTheParametersValuesAndRanges) {
  EXPECT_EQ(mPad->XParameter(), mCutoff.Get());
  EXPECT_EQ(mPad->YParameter(), mResonance.Get());
  EXPECT_EQ(mPad->XRange().Max(), 20000.0f);
  EXPECT_EQ(mPad->YRange().Max(), 1.0f);
  EXPECT_EQ(mPad->DefaultX(), 0.5f);
  EXPECT_EQ(mPad->CurrentX(), 1000.0f);
  EXPECT_EQ(mPad->CurrentY(), 0.2f);
  // This is the place (54, 27) on the pad. Half way across gives 20 + 0.5 * 19980 = 10010; y
  // counts upwards, so a point near the top gives 0.75.
  Click(20 + 54, 30 + 27, false);
  EXPECT_NEAR(mCutoff->mValue.Value(), 20.0f + 0.5f * 19980.0f, 0.01f);
  EXPECT_NEAR(mResonance->mValue.Value(), 0.75f, 1e-5f);
}

TEST_F(FilterDeviceXYPadViewTest, EditsReachTheInstalledHookWithBothParametersAndTheFlag) {
  Click(40, 50, false);  // nothing installed: nothing happens, nothing breaks
  std::vector<TRecordedParameterEdit> edits;
  const TParameterEditHook hook{&edits, &RecordParameterEdit};
  InstallParameterEditHook(&hook);
  Click(40, 50, false);
  ASSERT_FALSE(edits.empty());
  for (const TRecordedParameterEdit& edit : edits) {
    EXPECT_EQ(edit.mParameters, (std::vector<TFilterDeviceParameter*>{mCutoff.Get(), mResonance.Get()}));
    EXPECT_FALSE(edit.mFlag);
  }
  // Emptied so that front() is the first report of the right-button click.
  edits.clear();
  Click(60, 70, true);
  ASSERT_FALSE(edits.empty());
  EXPECT_TRUE(edits.front().mFlag) << "a right-button press";

  InstallParameterEditHook(nullptr);
  edits.clear();
  Click(40, 50, false);
  EXPECT_TRUE(edits.empty());
}

}  // namespace
