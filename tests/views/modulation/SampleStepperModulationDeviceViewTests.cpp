// The stepper view: its controls on the device's envelope and step amount, "Rand" and the Reset
// button, the value axis that follows the polarity, unsnapped point drags, and the external
// editor link (title, hooks, following the selection, the hide posted at destruction).

#include "views/modulation/SampleStepperModulationDeviceView.h"

#include "base/threads/ThreadCommunicator.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/devices/Envelope.h"
#include "model/modulation/SampleModulationDeviceNonContinousParameter.h"
#include "model/modulation/SampleStepperModulationDevice.h"
#include "tests/views/modulation/ModulationDeviceViewTestSupport.h"
#include "views/envelope_editor/EmbeddedEnvelopeEditorView.h"
#include "views/envelope_editor/ExternalEnvelopeView.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/modulation/SampleModulationDeviceFactory.h"
#include "views/modulation/ModulationExternalEditorLink.h"

namespace {

// The instance's embedded editor place, counting what it was told.
class TTestEditorPlace : public TEmbeddedEnvelopeEditorView {
public:
  void OnEditorShown() override { ++mShown; }
  void OnEditorClosed() override { ++mHidden; }
  int mShown = 0;
  int mHidden = 0;
};

// Tests the stepper view on a device in a song's modulation set, with a test double as the place
// where the external editor appears. SetUp hands that place to the external envelope singleton, so
// opening an editor from a view or through the device ends up in mPlace, where tests read the
// editor, its view and its title. Closing can be posted to a queue, so ProcessAllCommands has to
// run before a late hide is visible.
class StepperViewTest : public ModulationDeviceViewTest {
protected:
  void SetUp() override {
    ModulationDeviceViewTest::SetUp();
    mPlace = new TTestEditorPlace();
    mPlace->SetSize(400, 120);
    TExternalEnvelopeView::CreateInstance()->SetEmbeddedView(mPlace.Get());
  }
  void TearDown() override {
    // The hides that views posted as they went run while the toolkit is still up.
    TThreadCommunicator::Instance()->ProcessAllCommands();
    // Goes after the queue has run, because the posted hides act on it, and before mPlace, which
    // it was given in SetUp.
    TExternalEnvelopeView::DestroyInstance();
    mPlace = nullptr;
    ModulationDeviceViewTest::TearDown();
  }
  // Enters text as a user would: a double click on the dragger opens its editor and EndEditing
  // commits the text. The gesture around it groups the edit, so that one Undo takes it back.
  void Type(TValueBox<int>& box, const char16_t* text) {
    LetTimePass();
    BeginGesture();
    const TPointT<int> at = CentreOf(*box.Dragger());
    DoubleClick(at.mX, at.mY);
    ASSERT_NE(box.Dragger()->Editor(), nullptr);
    box.Dragger()->Editor()->SetText(TString(text));
    box.Dragger()->Editor()->EndEditing();
    EndGesture();
  }

  TPtr<TTestEditorPlace> mPlace;
};

TEST_F(StepperViewTest, TheStepAmountTakesRandAndRandDisablesReset) {
  auto& device = NewModulation<TSampleStepperModulationDevice>();
  auto& view = ShowView<TSampleStepperModulationDeviceView>(device);
  TValueBox<int>& steps = *view.StepBox();
  // The range begins at -1, one below the usual counts, to make room for the random choice, which
  // the box shows and accepts as "Rand".
  EXPECT_EQ(steps.Range(), TRange<int>(-1, 16));
  EXPECT_EQ(Text(steps.ValueConverter()->ValueToString(-1, steps.Range())), "Rand");
  EXPECT_TRUE(view.ResetButton()->IsEnabled());

  Type(steps, u"Rand");
  EXPECT_EQ(device.mStepAmount.Value(), -1);
  EXPECT_FALSE(view.ResetButton()->IsEnabled());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  // Back at 1, the amount the device started with, and Reset is available again because the amount
  // is no longer -1.
  EXPECT_EQ(device.mStepAmount.Value(), 1);
  EXPECT_TRUE(view.ResetButton()->IsEnabled());
  Type(steps, u"5");
  EXPECT_EQ(device.mStepAmount.Value(), 5);
  // Outside the range: limited by the box, never stored beyond it.
  Type(steps, u"40");
  EXPECT_GE(device.mStepAmount.Value(), -1);
  EXPECT_LE(device.mStepAmount.Value(), 16);
  Type(steps, u"-9");
  EXPECT_GE(device.mStepAmount.Value(), -1);
  EXPECT_LE(device.mStepAmount.Value(), 16);

  // A click on Reset writes the Reset parameter.
  device.mStepAmount = 2;
  // Reset starts at 1, so the click has something to change and 0 afterwards can come from the
  // click alone.
  device.Reset().mValue.SetValue(1.0f);
  mSong->ClearUndoHistory();
  UserClick(*view.ResetButton());
  EXPECT_EQ(device.Reset().mValue.Value(), 0.0f);
  EXPECT_NE(view.ResetButton()->MappingFrame(), nullptr);
}

TEST_F(StepperViewTest, InterpolationLengthAndPolarityEditTheSteps) {
  auto& device = NewModulation<TSampleStepperModulationDevice>();
  // A fixed starting polarity, so the value axis begins at 0 and the click on the switch has to
  // move its lower end to -1.
  device.mBipolar = false;
  mSong->ClearUndoHistory();
  auto& view = ShowView<TSampleStepperModulationDeviceView>(device);
  EXPECT_EQ(view.SyncSwitch(), nullptr) << "no time base";
  TPopUpMenu& chooser = *view.InterpolationChooser();
  EXPECT_EQ(chooser.Entries(), (std::vector<TString>{TString(u"Points"), TString(u"Lines"), TString(u"Curves")}));
  const int before = int(device.Envelope().mPlayMode.Value());
  // Picks a mode that differs from the current one, whatever the default is: Curves turns into
  // Points, and the other modes turn into Curves. Otherwise the choice might change nothing and
  // leave no undo step.
  const int chosen = before == TEnvelope::kCurves ? TEnvelope::kPoints : TEnvelope::kCurves;
  // Choose is called directly, without a mouse press, so the test opens and closes the gesture
  // itself.
  BeginGesture();
  chooser.Choose(chosen, 0);
  EndGesture();
  EXPECT_EQ(int(device.Envelope().mPlayMode.Value()), chosen);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(int(device.Envelope().mPlayMode.Value()), before);

  const int length = device.Envelope().mLength.Value();
  Type(*view.LengthBox(), u"12");
  EXPECT_EQ(device.Envelope().mLength.Value(), 12);
  mSong->Undo();
  EXPECT_EQ(device.Envelope().mLength.Value(), length);
  // The length box shows the restored value after a refresh. The axis range further down follows
  // the polarity without one.
  view.RefreshLinkedValues();
  EXPECT_EQ(view.LengthBox()->CurrentValue(), length);

  EXPECT_EQ(view.ValueConverter()->DisplayRange().Min(), 0.0f);
  UserClick(*view.BipolarSwitch());
  EXPECT_TRUE(device.mBipolar.Value());
  EXPECT_EQ(view.ValueConverter()->DisplayRange().Min(), -1.0f);
  mSong->Undo();
  EXPECT_EQ(view.ValueConverter()->DisplayRange().Min(), 0.0f);
}

TEST_F(StepperViewTest, DraggedPointsAreNotSnapped) {
  auto& device = NewModulation<TSampleStepperModulationDevice>();
  auto& view = ShowView<TSampleStepperModulationDeviceView>(device);
  // With this callback empty, nothing adjusts a point while it is dragged.
  EXPECT_FALSE(view.EnvelopeEditor()->Callbacks()->mAdjustPoint);
  TEnvelopeGraphView& graph = *view.EnvelopeEditor()->GraphAt(0);
  ASSERT_GT(device.Envelope().PointCount(), 0);
  const TEnvelopePoint first = device.Envelope().PointAt(0);
  // Turns the point's time into a pixel: the time divided by the time per pixel, rounded and
  // shifted by the graph's origin. The press has to hit the point itself.
  const int x = graph.TimeOrigin() + int(std::lround(first.mTime / graph.TimePerPixel()));
  const int fromY = graph.ValueToPixel(first.mValue);
  // Aims at the far side of the graph, so the value moves by at least 0.4: a point at 0.8 goes
  // down to 0.1, one at 0.2 goes up to 0.9. The time stays the same.
  const int toY = graph.ValueToPixel(first.mValue > 0.5f ? 0.1 : 0.9);
  UserPress(x, fromY);
  UserDrag(x, toY);
  UserRelease();
  EXPECT_NE(device.Envelope().PointAt(0).mValue, first.mValue);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.Envelope().PointAt(0).mValue, first.mValue);
}

TEST_F(StepperViewTest, TheExternalEditorShowsTheStepsUnderTheSetsTitle) {
  auto& device = NewModulation<TSampleStepperModulationDevice>(TInstrumentTypes::kModulationTargetPitch);
  // A set without a name appears by its number, "Set 01", and a named one by its name. The target
  // and the given kind follow.
  EXPECT_EQ(Text(TModulationExternalEditorLink::TitleFor(device, u"Stepper")), "Set 01 > Pitch Stepper");
  mSet->mName = TString(u"Lead");
  EXPECT_EQ(Text(TModulationExternalEditorLink::TitleFor(device, u"Envelope")), "Lead > Pitch Envelope");
  // Cleared again because the titles checked below expect the numbered form.
  mSet->mName = TString();
  {
    auto& view = ShowView<TSampleStepperModulationDeviceView>(device);
    EXPECT_TRUE(device.HasExternalEditor());
    EXPECT_FALSE(device.IsExternalEditorOpen());
    TSwitchButton<bool>& external = *view.ExternalEditorSwitch();
    EXPECT_FALSE(external.IsOn());
    UserClick(external);
    EXPECT_TRUE(device.IsExternalEditorOpen());
    ASSERT_NE(mPlace->Editor(), nullptr);
    EXPECT_EQ(mPlace->EnvelopeView(), view.ExternalEditor()->ExternalView());
    EXPECT_EQ(Text(mPlace->Title()), "Set 01 > Pitch Stepper");
    EXPECT_EQ(view.ExternalEditor()->ExternalView()->CurrentEnvelope(), &device.Envelope());
    view.RefreshLinkedValues();
    EXPECT_TRUE(external.IsOn());
    // Another view's request through the device's hooks.
    device.SetExternalEditorOpen(false);
    EXPECT_EQ(mPlace->Editor(), nullptr);
    device.SetExternalEditorOpen(true);
    EXPECT_NE(mPlace->Editor(), nullptr);
  }
  // The view goes: the hooks go at once, the hide after the queue drains.
  for (const TPtr<TView>& placed : mPlaced) {
    // Removing the views from their parents and then clearing mPlaced drops the references the
    // fixture holds, which is what destroys the view and starts the hide.
    placed->Parent()->RemoveChild(placed.Get());
  }
  mPlaced.clear();
  EXPECT_FALSE(device.HasExternalEditor());
  EXPECT_NE(mPlace->Editor(), nullptr);
  TThreadCommunicator::Instance()->ProcessAllCommands();
  EXPECT_EQ(mPlace->Editor(), nullptr);
}

TEST_F(StepperViewTest, TheOpenEditorFollowsTheSelectedStepper) {
  auto& first = NewModulation<TSampleStepperModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  auto& second = NewModulation<TSampleStepperModulationDevice>(TInstrumentTypes::kModulationTargetPitch);
  // Both views are created directly and kept alive here, since each one installs the hooks through
  // which its device opens the editor.
  const TPtr<TSampleStepperModulationDeviceView> one = new TSampleStepperModulationDeviceView(&first);
  const TPtr<TSampleStepperModulationDeviceView> two = new TSampleStepperModulationDeviceView(&second);
  first.SetExternalEditorOpen(true);
  EXPECT_EQ(mPlace->EnvelopeView(), one->ExternalEditor()->ExternalView());
  // Writing the selection flag is enough: the editor moves to the second stepper at once, with its
  // title, and the first no longer counts as open.
  second.mIsSelected = true;
  EXPECT_EQ(mPlace->EnvelopeView(), two->ExternalEditor()->ExternalView());
  EXPECT_EQ(Text(mPlace->Title()), "Set 01 > Pitch Stepper");
  EXPECT_TRUE(second.IsExternalEditorOpen());
  EXPECT_FALSE(first.IsExternalEditorOpen());
  EXPECT_NE(dynamic_cast<TSampleStepperModulationDeviceView*>(NewModulationDeviceView(&first).Get()), nullptr);
}

}  // namespace
