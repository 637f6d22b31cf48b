// The modulation device frame: the side panel's operator column, the bipolar and the inverted
// sync switch, the header widths, the minimised form and the kind label; each click one undo
// step of the song.

#include "views/modulation/SampleModulationDeviceView.h"

#include "gui/widgets/values/SwitchButton.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/modulation/SampleVelocityTrackingModulationDevice.h"
#include "tests/views/modulation/ModulationDeviceViewTestSupport.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/DefaultFilterDeviceView.h"
#include "views/modulation/SampleModulationDeviceFactory.h"
#include "views/modulation/ParameterModulationDeviceViews.h"

namespace {

using SampleModulationDeviceViewTest = ModulationDeviceViewTest;

// Compares a device without a time base (operand) with one that has it (LFO). The header gives up
// 114 px in the first view and 136 px in the second, and the extra 22 px are the room of the sync
// switch.
TEST_F(SampleModulationDeviceViewTest, AKindWithoutTimeBaseHasNoSyncSwitchAndAWiderHeader) {
  TSampleOperandModulationDevice& operand = NewModulation<TSampleOperandModulationDevice>();
  auto& plain = ShowView<TSampleOperandModulationDeviceView>(operand);
  ASSERT_NE(plain.Header(), nullptr);
  EXPECT_EQ(plain.SyncSwitch(), nullptr);
  EXPECT_EQ(plain.Header()->Width(), plain.ContentWidth() - 114);
  // Kept as a plain number, so the comparison further down no longer reads the first view once the
  // second one is shown.
  const int plainReserve = plain.ContentWidth() - plain.Header()->Width();

  TSampleLfoModulationDevice& lfo = NewModulation<TSampleLfoModulationDevice>();
  auto& synced = ShowView<TSampleLfoModulationDeviceView>(lfo);
  ASSERT_NE(synced.SyncSwitch(), nullptr);
  EXPECT_EQ(synced.Header()->Width(), synced.ContentWidth() - 136);
  // 136 - 114 = 22, which is also the distance between the two switches' left edges below (46 -
  // 24): a switch 20 px wide plus a gap of 2.
  EXPECT_EQ(synced.ContentWidth() - synced.Header()->Width(), plainReserve + 22);

  // Both switches in the content's top right corner, the sync switch left of the bipolar one.
  const int contentWidth = synced.ContentWidth();
  // With its width of 20 the bipolar switch ends at contentWidth - 4, so it keeps the same 4 px
  // margin on the right as at the top.
  EXPECT_EQ(synced.BipolarSwitch()->Position(), TPointT<int>(contentWidth - 24, 4));
  EXPECT_EQ(synced.BipolarSwitch()->Size(), TPointT<int>(20, 18));
  EXPECT_EQ(synced.SyncSwitch()->Position(), TPointT<int>(contentWidth - 46, 4));
  EXPECT_EQ(synced.SyncSwitch()->Parent(), synced.ContentView());
}

TEST_F(SampleModulationDeviceViewTest, TheSidePanelHoldsTheOperatorsAndMovesTheFrameRight) {
  TSampleVelocityTrackingModulationDevice& device = NewModulation<TSampleVelocityTrackingModulationDevice>();
  // Set before the view exists, so the first lit button below proves that the view reads the
  // stored operator when it is built.
  device.mOperator.SetValue(TInstrumentTypes::kModulationOperatorAdd);
  // The set-up's own edits must not remain undoable, or the CanUndo check after the click would
  // pass without the click having done anything.
  mSong->ClearUndoHistory();
  auto& view = ShowView<TSampleVelocityTrackingModulationDeviceView>(device);
  EXPECT_EQ(Text(view.MenuName()), "Modulation Device");
  EXPECT_FALSE(view.HasPresetControls());
  ASSERT_NE(view.LeftColumn(), nullptr);
  EXPECT_EQ(view.LeftColumn()->Size(), TPointT<int>(30, 124));
  EXPECT_EQ(view.LeftColumn()->Position(), TPointT<int>(0, 0));
  EXPECT_EQ(view.Header()->Position(), TPointT<int>(116, 4));
  EXPECT_EQ(view.ContentView()->Position(), TPointT<int>(30, 0));
  // The column is 30 px wide and the content starts right at 30, so the rack's 34 is the column
  // plus an inset of 4.
  EXPECT_EQ(view.MaximizedRow()->Position(), TPointT<int>(34, 4));
  EXPECT_EQ(view.Width(), 30 + view.ContentWidth());

  TSwitchButtonField<int>& operators = *view.OperatorField();
  EXPECT_TRUE(operators.IsVertical());
  EXPECT_EQ(operators.Size(), TPointT<int>(24, 124));
  EXPECT_EQ(ButtonTexts(operators), (std::vector<std::string>{"+", "-", "*", "/"}));
  for (int i = 0; i < operators.ButtonCount(); ++i) {
    EXPECT_EQ(operators.ButtonAt(i)->mStyle, 2);
  }
  // A device loaded with "+" shows it; "/" stores 3.
  EXPECT_EQ(LitButton(operators), 0);
  // The button index is the stored value: button 3 stores 3, and undo brings back 0, the "+" the
  // device was given above.
  UserClick(*operators.ButtonAt(3));
  EXPECT_EQ(int(device.mOperator.Value()), 3);
  EXPECT_EQ(LitButton(operators), 3);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(int(device.mOperator.Value()), 0);
  EXPECT_EQ(LitButton(operators), 0);
  // The first function reads the stored operator and the second maps a button's index to the value
  // expected after its click, here the same number. The field stands at 0 again when this begins.
  ExpectEveryButtonEditsOneUndoStep(
      operators, [&] { return float(device.mOperator.Value()); }, [](int i) { return float(i); });
}

// The switch shows the inverse of mTempoSynced: synced is off, milliseconds is on. Code that reads
// or writes the switch has to negate, whereas the bipolar switch at the end shows its value
// directly.
TEST_F(SampleModulationDeviceViewTest, TheSyncSwitchReadsOnWhileTheDeviceRunsInMilliseconds) {
  TSampleLfoModulationDevice& device = NewModulation<TSampleLfoModulationDevice>();
  device.SetTempoSynced(true);
  mSong->ClearUndoHistory();
  auto& view = ShowView<TSampleLfoModulationDeviceView>(device);
  TSwitchButton<bool>& sync = *view.SyncSwitch();
  EXPECT_FALSE(sync.IsOn());
  UserClick(sync);
  EXPECT_FALSE(device.mTempoSynced.Value());
  // The device has changed by now; the update pass is run before the switch is asked, as its lit
  // state is linked to the device's value.
  view.RefreshLinkedValues();
  EXPECT_TRUE(sync.IsOn());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_TRUE(device.mTempoSynced.Value());
  // Undo from elsewhere reaches the switch through the update pass.
  view.RefreshLinkedValues();
  EXPECT_FALSE(sync.IsOn());

  TSwitchButton<bool>& bipolar = *view.BipolarSwitch();
  // The test takes the device's initial value as it finds it and expects the click to flip it, so
  // it holds for either default.
  const bool wasBipolar = device.mBipolar.Value();
  EXPECT_EQ(bipolar.IsOn(), wasBipolar);
  ClickAndExpectOneUndoStep(bipolar, [&] { return device.mBipolar.Value() != wasBipolar; });
}

TEST_F(SampleModulationDeviceViewTest, AMinimizedDeviceShowsItsMinimizedRackBesideTheSidePanel) {
  TSampleOperandModulationDevice& device = NewModulation<TSampleOperandModulationDevice>();
  // The flag is set on the model before the view is built, so this covers a view that starts
  // minimised, not one that is folded while shown.
  device.mIsMaximized = false;
  mSong->ClearUndoHistory();
  auto& view = ShowView<TSampleOperandModulationDeviceView>(device);
  EXPECT_TRUE(view.MinimizedRow()->IsVisible());
  EXPECT_FALSE(view.MaximizedRow()->IsVisible());
  EXPECT_FALSE(view.ContentView()->IsVisible());
  // The same place that the maximised row has in the side panel test: the two rows take turns at
  // one position, right of the 30 px column.
  EXPECT_EQ(view.MinimizedRow()->Position(), TPointT<int>(34, 4));
  EXPECT_TRUE(view.LeftColumn()->IsVisible());
  EXPECT_EQ(view.LeftColumn()->Position(), TPointT<int>(0, 0));
  // The exact minimised width is left open. It has to lie between the bare column of 30 px and the
  // full width of column plus content.
  EXPECT_LT(view.Width(), 30 + view.ContentWidth());
  EXPECT_GT(view.Width(), 30);
}

TEST_F(SampleModulationDeviceViewTest, TheMixerHasNoHeaderNoOperatorsButBothSwitches) {
  // The cast is unchecked and relies on the mixer being the set's first device. If the order of
  // devices changed, this line would have to follow.
  auto& mixer = static_cast<TSampleMixerModulationDevice&>(*mSet->GetDevice(0));
  auto& view = ShowView<TSampleMixerModulationDeviceView>(mixer);
  EXPECT_EQ(view.Header(), nullptr);
  EXPECT_EQ(view.LeftColumn(), nullptr);
  EXPECT_EQ(view.OperatorField(), nullptr);
  ASSERT_NE(view.BipolarSwitch(), nullptr);
  ASSERT_NE(view.SyncSwitch(), nullptr);
  // With the switch geometry measured for the LFO view, the switches end at 4 + 18 = 22, so 26
  // leaves another 4 px before the parameters.
  EXPECT_EQ(view.ParameterColumn()->Position(), TPointT<int>(0, 26));
  EXPECT_EQ(view.ContentWidth(), view.ParameterColumn()->Width());
}

TEST_F(SampleModulationDeviceViewTest, TheFactoryMakesTheKindsViews) {
  // Instance() is dereferenced two lines below, so the factory has to be registered before that.
  // The release at the end takes it away again for the tests that follow.
  RegisterFilterDeviceViewFactory();
  TSampleModulationDeviceFactory::RegisterDeviceKinds();
  TFilterDeviceViewFactory& factory = *TFilterDeviceViewFactory::Instance();
  TSampleLfoModulationDevice& lfo = NewModulation<TSampleLfoModulationDevice>();
  TSampleOperandModulationDevice& operand = NewModulation<TSampleOperandModulationDevice>();
  const TPtr<TFilterDeviceView> lfoView = factory.CreateView(&lfo);
  const TPtr<TFilterDeviceView> operandView = factory.CreateView(&operand);
  const TPtr<TFilterDeviceView> mixerView = factory.CreateView(mSet->GetDevice(0));
  // dynamic_cast gives null for a null view as well as for one of another type, so a single check
  // covers both a missing and a wrong view.
  EXPECT_NE(dynamic_cast<TSampleLfoModulationDeviceView*>(lfoView.Get()), nullptr);
  EXPECT_NE(dynamic_cast<TSampleOperandModulationDeviceView*>(operandView.Get()), nullptr);
  EXPECT_NE(dynamic_cast<TSampleMixerModulationDeviceView*>(mixerView.Get()), nullptr);
  // Other devices keep theirs.
  EXPECT_EQ(NewModulationDeviceView(&Device(1)), nullptr);
  // The temporary pointer lives until the end of the full expression, so the view still exists
  // while it is being cast.
  EXPECT_NE(dynamic_cast<TDefaultFilterDeviceView*>(factory.CreateView(&Device(1)).Get()), nullptr);
  ReleaseFilterDeviceViewFactory();
}

}  // namespace
