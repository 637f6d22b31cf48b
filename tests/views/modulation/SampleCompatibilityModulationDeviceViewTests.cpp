// The legacy modulation view: which LFOs, follower and meters each target shows, the envelope
// controls on one line above an editor that fits the frame, the release at Volume only, LFOs
// switched off, pitch points on semitone steps, the envelope switch, and the upgrade that asks
// once per instance and is one undo step.

#include "views/modulation/SampleCompatibilityModulationDeviceView.h"

#include "base/desktop/MessageBoxes.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/UndoChain.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "tests/views/modulation/ModulationDeviceViewTestSupport.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/EnvelopeViewMarkers.h"
#include "views/modulation/SampleModulationDeviceFactory.h"
#include "views/modulation/SampleModulationMeterView.h"

namespace {

// Puts a scripted answer in place of real message boxes: the captions are collected in mQuestions,
// and mAnswerOk decides how the next question is answered. Both the handler and the upgrade
// confirmation are global, so TearDown removes them and no test inherits the state of another.
class LegacyViewTest : public ModulationDeviceViewTest {
protected:
  void SetUp() override {
    ModulationDeviceViewTest::SetUp();
    // The legacy layout is wider than the other kinds'.
    mFrame->SetSize(800, 300);
    SetMessageBoxHandler([this](TString& result, int, const TString&, const TString& caption,
                                const std::vector<TString>& buttons, const TString&) {
      // Each question is recorded, even one without buttons, for which the result stays untouched.
      // Otherwise the first button counts as consent and the last as refusal, so the order of the
      // buttons in the dialog matters.
      mQuestions.push_back(Text(caption));
      if (!buttons.empty()) {
        result = mAnswerOk ? buttons.front() : buttons.back();
      }
    });
  }
  void TearDown() override {
    // The handler captures this fixture, so it has to be gone before the fixture is. The
    // confirmation exists only if something created it, hence the check; were it kept, a consent
    // given in one test would silence the question in the next.
    SetMessageBoxHandler(nullptr);
    if (TModulationUpgradeConfirmation::Instance()) {
      TModulationUpgradeConfirmation::DestroyInstance();
    }
    ModulationDeviceViewTest::TearDown();
  }
  // The set's device classes after the Mixer, in order.
  std::vector<std::string> Kinds() const {
    // Index 0 is the Mixer that the base fixture inserts there, so the list starts at 1.
    std::vector<std::string> kinds;
    for (int i = 1; i < mSet->DeviceCount(); ++i) {
      kinds.push_back(Text(mSet->GetDevice(i)->DeviceName()));
    }
    return kinds;
  }

  std::vector<std::string> mQuestions;
  bool mAnswerOk = false;
};

TEST_F(LegacyViewTest, EachTargetShowsItsLfosFollowerAndMeters) {
  // The three devices live side by side in the same set, each at its own target. The set keeps
  // them alive, which is why plain references are enough here.
  auto& cutoff = NewModulation<TSampleCompatibilityModulationDevice>(TInstrumentTypes::kModulationTargetCutoff);
  auto& panning = NewModulation<TSampleCompatibilityModulationDevice>(TInstrumentTypes::kModulationTargetPanning);
  auto& volume = NewModulation<TSampleCompatibilityModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  const TPtr<TSampleCompatibilityModulationDeviceView> cutoffView = new TSampleCompatibilityModulationDeviceView(&cutoff);
  EXPECT_EQ(cutoffView->LfoViews().size(), 1u);
  EXPECT_NE(cutoffView->AutoAmpView(), nullptr);
  // With one LFO and a follower there are two meters: the first is bipolar, the second unipolar.
  ASSERT_EQ(cutoffView->Meters().size(), 2u);
  EXPECT_FALSE(cutoffView->Meters()[0]->IsUnipolar());
  EXPECT_TRUE(cutoffView->Meters()[1]->IsUnipolar());
  EXPECT_EQ(cutoffView->ReleaseBox(), nullptr);
  EXPECT_EQ(cutoffView->LeftColumn(), nullptr) << "no operators";
  EXPECT_EQ(cutoffView->BipolarSwitch(), nullptr);

  const TPtr<TSampleCompatibilityModulationDeviceView> panningView =
      new TSampleCompatibilityModulationDeviceView(&panning);
  EXPECT_EQ(panningView->LfoViews().size(), 2u);
  EXPECT_EQ(panningView->AutoAmpView(), nullptr);
  ASSERT_EQ(panningView->Meters().size(), 1u);
  EXPECT_EQ(panningView->ReleaseBox(), nullptr);
  // The one meter shows the two LFOs' average.
  float first = 0.8f;
  // The taps read these two locals through raw pointers while the view refreshes. The device stays
  // in the set after the test's locals are gone, so both taps are reset as soon as the meter has
  // been looked at.
  float second = 0.2f;
  panning.MonitorTap(0).Install([](void* value) { return *static_cast<float*>(value); }, &first);
  panning.MonitorTap(1).Install([](void* value) { return *static_cast<float*>(value); }, &second);
  panningView->RefreshLinkedValues();
  const TPtr<TSampleModulationMeterView> meter = panningView->Meters()[0];
  EXPECT_FALSE(meter->IsUnipolar());
  panning.MonitorTap(0).Reset();
  panning.MonitorTap(1).Reset();

  auto& view = ShowView<TSampleCompatibilityModulationDeviceView>(volume);
  // Volume is the one target of the three that has the release controls; the other two views
  // return null for the box.
  ASSERT_NE(view.ReleaseBox(), nullptr);
  ASSERT_NE(view.ReleaseSlider(), nullptr);
  EXPECT_EQ(view.ReleaseSlider()->Size(), TPointT<int>(108, 18));
  ASSERT_NE(view.UpgradeButton(), nullptr);
  // The button is placed from the right edge of the content, so it moves along when the layout
  // gets wider.
  EXPECT_EQ(view.UpgradeButton()->Position(), TPointT<int>(view.ContentWidth() - 64, 4));
  // The factory must choose this view from the device alone; the cast gives null if it returns a
  // view of another class.
  EXPECT_NE(dynamic_cast<TSampleCompatibilityModulationDeviceView*>(NewModulationDeviceView(&volume).Get()), nullptr);
}

TEST_F(LegacyViewTest, AnLfoSwitchedOffStoresMinusOneAndDisablesItsBoxes) {
  auto& device = NewModulation<TSampleCompatibilityModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  // The mode is set before the view is built and the history is cleared after it, so the menu's
  // choice below is the only step there is to undo.
  device.mLfo1Mode = TInstrumentTypes::kModulationLfoSaw;
  mSong->ClearUndoHistory();
  auto& view = ShowView<TSampleCompatibilityModulationDeviceView>(device);
  TSampleCompatibilityModulationDeviceView::TLfoView& lfo = *view.LfoViews()[0];
  // The menu's values differ from the stored ones: Saw is shown as 2, and entry 0, chosen below,
  // is stored as -1.
  EXPECT_EQ(lfo.ModeMenu()->CurrentValue(), 2);
  for (const auto& box : lfo.Boxes()) {
    EXPECT_TRUE(box->IsEnabled());
  }
  // Choose works on the menu directly and not through a click, so the test brackets it as one
  // gesture itself.
  BeginGesture();
  lfo.ModeMenu()->Choose(0, 0);
  EndGesture();
  EXPECT_EQ(device.mLfo1Mode.Value(), -1);
  for (const auto& box : lfo.Boxes()) {
    EXPECT_FALSE(box->IsEnabled());
  }
  ASSERT_TRUE(mSong->CanUndo());
  // The undo changes only the device, not the menu, so the boxes can be enabled again only if the
  // view follows the device's value.
  mSong->Undo();
  EXPECT_EQ(device.mLfo1Mode.Value(), TInstrumentTypes::kModulationLfoSaw);
  EXPECT_TRUE(lfo.Boxes()[0]->IsEnabled());
  // The second LFO was off from the start.
  for (const auto& box : view.LfoViews()[1]->Boxes()) {
    EXPECT_FALSE(box->IsEnabled());
  }
}

TEST_F(LegacyViewTest, PitchPointsLandOnSemitonesAndTimesOnTheGrid) {
  auto& device = NewModulation<TSampleCompatibilityModulationDevice>(TInstrumentTypes::kModulationTargetPitch);
  // The view needs no place in the frame, since QuantizePoint is called directly and works on the
  // point and step it is given.
  const TPtr<TSampleCompatibilityModulationDeviceView> view = new TSampleCompatibilityModulationDeviceView(&device);
  TEnvelopePoint point{37, 0.52f};
  // The step starts at 1, so the 24 expected below has to come from the call. The time 37 lies
  // between 24 and 48 and is 11 from the latter but 13 from the former, so it goes up to 48.
  int step = 1;
  view->QuantizePoint(device.Envelope(), point, step);
  EXPECT_FLOAT_EQ(point.mValue, 0.5f);
  EXPECT_EQ(step, 24);
  EXPECT_EQ(point.mTime, 48);
  // Near the ends the point goes to the limit itself: 0.99 becomes exactly 1, and the time 5 falls
  // back to 0 because it is closer to that than to 24.
  point = {5, 0.99f};
  view->QuantizePoint(device.Envelope(), point, step);
  EXPECT_FLOAT_EQ(point.mValue, 1.0f);
  EXPECT_EQ(point.mTime, 0);
}

TEST_F(LegacyViewTest, TheEnvelopeSwitchedOffDisablesItsControlsAndMarkers) {
  auto& device = NewModulation<TSampleCompatibilityModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  // Sustain and loop are switched on as well, so that the controls and markers start out active
  // and their being off later is an effect of the envelope switch.
  device.mEnvelopeIsActive = true;
  device.mEnvelopeSustainIsActive = true;
  device.mEnvelopeLoopMode.SetValue(TAudioTypes::kLoopModeForward);
  mSong->ClearUndoHistory();
  auto& view = ShowView<TSampleCompatibilityModulationDeviceView>(device);
  EXPECT_TRUE(view.SustainSwitch()->IsOn());
  EXPECT_TRUE(view.LoopMenu()->IsEnabled());
  EXPECT_TRUE(view.Marker(0)->IsActive());
  EXPECT_TRUE(view.Marker(2)->IsActive());

  // The helper undoes its own click, which leaves the envelope active again. The second click is
  // therefore needed to switch it off for the checks that follow.
  ClickAndExpectOneUndoStep(*view.EnvelopeSwitch(), [&] { return !device.mEnvelopeIsActive.Value(); });
  UserClick(*view.EnvelopeSwitch());
  ASSERT_FALSE(device.mEnvelopeIsActive.Value());
  // The release box and slider can be in this list only because the device acts on Volume; at a
  // target without them the pointers would be null.
  for (TControl* control : std::initializer_list<TControl*>{view.TypeMenu(), view.LengthBox(), view.LoopMenu(),
                                                            view.SustainSwitch(), view.ReleaseBox(),
                                                            view.ReleaseSlider()}) {
    EXPECT_FALSE(control->IsEnabled());
  }
  // The sustain switch has to read off and not just be disabled, although only the envelope switch
  // was clicked.
  EXPECT_FALSE(view.SustainSwitch()->IsOn());
  for (int kind = 0; kind < 3; ++kind) {
    EXPECT_FALSE(view.Marker(kind)->IsActive()) << kind;
  }
}

TEST_F(LegacyViewTest, TheEnvelopeControlsShareOneLineAndTheEditorFitsTheFrame) {
  auto& device = NewModulation<TSampleCompatibilityModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  auto& view = ShowView<TSampleCompatibilityModulationDeviceView>(device);
  // Absolute rectangles make the widgets comparable whatever their parents are. The frame meant
  // here is the view's own rectangle, and an editor ending exactly at its bottom edge still fits.
  const TRectT<int> frame = view.AbsoluteRect();
  const TRectT<int> editor = view.EnvelopeEditor()->AbsoluteRect();
  EXPECT_LE(editor.mY + editor.mHeight, frame.mY + frame.mHeight) << "no part of the editor is cut off";
  const TRectT<int> envelopeSwitch = view.EnvelopeSwitch()->AbsoluteRect();
  const TRectT<int> length = view.LengthBox()->AbsoluteRect();
  EXPECT_EQ(envelopeSwitch.mY, length.mY);
  EXPECT_LT(envelopeSwitch.mX, length.mX);
  // Both right edges have to meet exactly, so a change to the editor's width must move the length
  // box as well.
  EXPECT_EQ(length.mX + length.mWidth, editor.mX + editor.mWidth) << "the length box closes the line at the right";
  EXPECT_LE(length.mY + length.mHeight, editor.mY);
}

TEST_F(LegacyViewTest, UpgradeAsksOnceAndIsOneUndoStep) {
  auto& device = NewModulation<TSampleCompatibilityModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  device.mEnvelopeIsActive = true;
  device.mLfo1Mode = TInstrumentTypes::kModulationLfoSin;
  mSong->ClearUndoHistory();
  const std::vector<std::string> before = Kinds();
  auto& view = ShowView<TSampleCompatibilityModulationDeviceView>(device);

  // A refusal must leave no trace: the devices are the same, there is no undo step, and the answer
  // isn't remembered, so the next click asks again.
  mAnswerOk = false;
  UserClick(*view.UpgradeButton());
  EXPECT_EQ(mQuestions, (std::vector<std::string>{"Modulation upgrade"}));
  EXPECT_EQ(Kinds(), before);
  EXPECT_FALSE(mSong->CanUndo());
  UserClick(*view.UpgradeButton());
  EXPECT_EQ(mQuestions.size(), 2u) << "asked again";

  mAnswerOk = true;
  LetTimePass();
  // Upgrade is called directly inside a gesture. The commands it may have posted are then
  // processed, so that the set is compared only when everything has been carried out.
  BeginGesture();
  view.Upgrade();
  EndGesture();
  TThreadCommunicator::Instance()->ProcessAllCommands();
  EXPECT_EQ(mQuestions.size(), 3u);
  EXPECT_NE(Kinds(), before);
  ASSERT_TRUE(mSong->CanUndo());
  EXPECT_EQ(Text(mSong->UndoChain().UndoName()), "Upgrade modulation devices");
  // One undo must bring back the whole former list and leave the history empty, however many
  // devices the upgrade exchanged.
  mSong->Undo();
  EXPECT_EQ(Kinds(), before);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";

  // Later upgrades in this instance do not ask.
  auto* again = dynamic_cast<TSampleCompatibilityModulationDevice*>(mSet->GetDevice(1));
  // The device is fetched from the set again, as the upgrade and its undo have changed the set
  // since the first reference was taken. The cast also proves that a legacy device is back at the
  // place after the Mixer.
  ASSERT_NE(again, nullptr);
  const TPtr<TSampleCompatibilityModulationDeviceView> second = new TSampleCompatibilityModulationDeviceView(again);
  LetTimePass();
  BeginGesture();
  second->Upgrade();
  EndGesture();
  TThreadCommunicator::Instance()->ProcessAllCommands();
  // The count stays at 3, two refusals and one consent. The consent still holds although the
  // upgrade it was given for has been undone, and the devices change again without a question.
  EXPECT_EQ(mQuestions.size(), 3u);
  EXPECT_NE(Kinds(), before);
}

}  // namespace
