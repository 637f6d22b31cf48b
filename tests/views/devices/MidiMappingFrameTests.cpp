// The mapping frame overlay: which frames show in which mode, their labels, selecting by
// clicks, the parameter mapping mode's callbacks and removing a MIDI mapping with Delete.

#include "views/devices/MidiMappingFrame.h"

#include "app/keyboard/KeyboardKey.h"
#include "base/globals/GlobalStorage.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiInputState.h"
#include "tests/views/DeviceViewTestSupport.h"

namespace {

constexpr int kMidiMappable = TFilterDeviceParameter::kFlagMidiMappable;
constexpr int kMacroMappable = TFilterDeviceParameter::kFlagMacroMappable;

class MidiMappingFrameTest : public DeviceViewTest {
protected:
  // Ending the mode comes first: the callbacks given to it may point into the test that has just
  // finished, and the selection may be a frame of one of these controls. The controls then leave
  // the window before the base class tears down.
  void TearDown() override {
    EndParameterMappingMode();
    for (const TPtr<TButton>& control : mControls) {
      mFrame->RemoveChild(control.Get());
    }
    mControls.clear();
    DeviceViewTest::TearDown();
  }

  static void SetMode(TBaseViewsPrefs::TMappingMode mode) {
    TBaseViewsPrefs::Instance()->mMappingFrameMode.SetEnumValue(mode);
  }
  static TPtr<TFilterDeviceParameter> Parameter(int flags) {
    TPtr<TFilterDeviceParameter> parameter =
        new TFilterDeviceParameter(TString(u"Amount"), TRange<float>(0.0f, 1.0f), 0.0f,
                                   TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                   TFilterDeviceParameter::kDeviceOnly);
    parameter->SetFlags(flags);
    return parameter;
  }
  // A button at the place with the frame laid over it.
  TMidiMappingFrame& OverControl(TMidiMappingFrame* frame, int x, int y, int width = 40) {
    TPtr<TButton> control = new TButton();
    control->SetPosition(x, y);
    control->SetSize(width, 18);
    control->SetMappingFrame(frame);
    mFrame->InsertChild(control.Get(), mFrame->ChildCount());
    mControls.push_back(control);
    return *frame;
  }
  // The cast is unchecked, so the device must be a TPanelTestDevice.
  static TFilterDeviceParameter& Gain(TFilterDevice& device) { return *static_cast<TPanelTestDevice&>(device).mpGain; }

  std::vector<TPtr<TButton>> mControls;
};

TEST_F(MidiMappingFrameTest, FramesShowByModeFlagsAndKind) {
  const struct {
    int mFlags;  // -1: a named frame
    bool mInMidiMode;
    bool mInParameterMode;
  } cases[] = {
      {1 | 2 | kMacroMappable, false, true},
      {kMidiMappable, true, false},
      {kMidiMappable | kMacroMappable, true, true},
      {1 | 2, false, false},
      {-1, true, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.mFlags);
    SetMode(TBaseViewsPrefs::kMappingModeNone);
    // The frame is made while no mode is on and kept through the changes, so the checks cover a
    // frame that follows the mode and not one that reads it once. A frame with a name in place of
    // a parameter shows in MIDI mode and has no part in parameter mapping.
    const TPtr<TMidiMappingFrame> frame =
        testCase.mFlags < 0 ? new TMidiMappingFrame(TString(u"Track Levels:Volume:Master Track (Pre) [Set]"),
                                                    TString(), nullptr)
                            : new TMidiMappingFrame(Parameter(testCase.mFlags).Get());
    EXPECT_FALSE(frame->IsVisible());
    SetMode(TBaseViewsPrefs::kMappingModeMidi);
    EXPECT_EQ(frame->IsVisible(), testCase.mInMidiMode);
    SetMode(TBaseViewsPrefs::kMappingModeMacro);
    EXPECT_EQ(frame->IsVisible(), testCase.mInParameterMode);
    SetMode(TBaseViewsPrefs::kMappingModeNone);
    EXPECT_FALSE(frame->IsVisible());
  }
}

TEST_F(MidiMappingFrameTest, ParametersInsideARodudisChainShowNoFrameInMidiMode) {
  const TPtr<TRodudiDevice> rodudi(new TRodudiDevice());
  Chain().InsertDevice(rodudi.Get(), Chain().DeviceCount(), true);
  TPanelTestDevice* inner = AppendPanel(rodudi->Chain(0), "X");
  // Both parameters get the same flags, so the nesting is the only difference between the hidden
  // frame and the shown one.
  Gain(*inner).SetFlags(kMidiMappable | kMacroMappable);
  Gain(Device(1)).SetFlags(kMidiMappable | kMacroMappable);
  SetMode(TBaseViewsPrefs::kMappingModeMidi);
  EXPECT_FALSE(TPtr<TMidiMappingFrame>(new TMidiMappingFrame(&Gain(*inner)))->IsVisible());
  EXPECT_TRUE(TPtr<TMidiMappingFrame>(new TMidiMappingFrame(&Gain(Device(1))))->IsVisible());

  // In parameter mapping mode the owner's predicate decides over the nesting rule.
  BeginParameterMappingMode(this, [](TFilterDeviceParameter*) { return true; }, nullptr, nullptr);
  EXPECT_TRUE(TPtr<TMidiMappingFrame>(new TMidiMappingFrame(&Gain(*inner)))->IsVisible());
  EndParameterMappingMode();
  // The predicate went with the mode. With the preference alone set, the nesting rule applies
  // again and hides the frame despite its macro flag.
  SetMode(TBaseViewsPrefs::kMappingModeMacro);
  EXPECT_FALSE(TPtr<TMidiMappingFrame>(new TMidiMappingFrame(&Gain(*inner)))->IsVisible());
}

TEST_F(MidiMappingFrameTest, LabelsFollowTheMappingAndTheFrameWidth) {
  const TPtr<TFilterDeviceParameter> controller = Parameter(kMidiMappable);
  controller->AddMidiMapping(TMidiMapping::kControllers, 0, 7);
  const TPtr<TFilterDeviceParameter> note = Parameter(kMidiMappable);
  // Channels are stored from 0 and shown from 1, so 9 reads Ch10. Note 61 is 5 * 12 + 1, one
  // semitone above the C of octave 5, hence C#5; 48 is 4 * 12 and gives C4 further down.
  note->AddMidiMapping(TMidiMapping::kNotes, 9, 61);
  const TPtr<TFilterDeviceParameter> unmapped = Parameter(kMidiMappable);
  SetMode(TBaseViewsPrefs::kMappingModeMidi);
  const struct {
    TFilterDeviceParameter* mParameter;
    int mWidth;
    const char* mLabel;
  } cases[] = {
      {controller.Get(), 16, "[*]"}, {controller.Get(), 30, "7"},       {controller.Get(), 40, "7"},
      {controller.Get(), 60, "Ch1|CC7"}, {note.Get(), 30, "C#5"},       {note.Get(), 60, "Ch10|C#5"},
      {unmapped.Get(), 60, ""},
  };
  // The width picks the form: 16 leaves room for the bare mark, 30 and 40 for the number or note,
  // 60 for the channel as well. An unmapped parameter has an empty label even at 60.
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.mLabel);
    const TPtr<TMidiMappingFrame> frame = new TMidiMappingFrame(testCase.mParameter);
    frame->SetSize(testCase.mWidth, 18);
    EXPECT_EQ(DeviceViewUtf8(frame->LabelText()), testCase.mLabel);
  }
  note->MidiMappings().At(0)->mCCNumberOrNote = 48;
  const TPtr<TMidiMappingFrame> frame = new TMidiMappingFrame(note.Get());
  frame->SetSize(30, 18);
  EXPECT_EQ(DeviceViewUtf8(frame->LabelText()), "C4") << "note names lose their dash";

  // A named frame finds no mapping: tinted, without text.
  const TPtr<TMidiMappingFrame> named = new TMidiMappingFrame(TString(u"Transport:Playback:Start"), TString(), nullptr);
  named->SetSize(60, 18);
  EXPECT_EQ(named->CurrentMapping(), nullptr);
  EXPECT_TRUE(named->LabelText().IsEmpty());

  // Parameter mapping mode: the owner's label.
  BeginParameterMappingMode(this, nullptr, [](TFilterDeviceParameter*) { return TString(u"M3"); }, nullptr);
  EXPECT_EQ(DeviceViewUtf8(frame->LabelText()), "M3");
  EXPECT_TRUE(named->LabelText().IsEmpty());
}

TEST_F(MidiMappingFrameTest, ClickingAFrameMovesTheSelection) {
  int bangs = 0;
  struct TCounter : TObserver {
    explicit TCounter(int& count) : TObserver(kThreadRoleGui), mCount(count) {}
    // The comparison adds 1 for kDidChange and 0 for any other code, so notices of another kind do
    // not count.
    void OnBang(TObservable*, int code) { mCount += code == TObservable::kDidChange; }
    int& mCount;
  };
  const TPtr<TCounter> counter = new TCounter(bangs);
  TMidiMappingFrameStatics::Instance()->mSelectionBang.AddNotifier(counter.Get(), &TCounter::OnBang);
  const TPtr<TFilterDeviceParameter> first = Parameter(kMidiMappable);
  const TPtr<TFilterDeviceParameter> second = Parameter(kMidiMappable);
  SetMode(TBaseViewsPrefs::kMappingModeMidi);
  TMidiMappingFrame& one = OverControl(new TMidiMappingFrame(first.Get()), 20, 20);
  TMidiMappingFrame& two = OverControl(new TMidiMappingFrame(second.Get()), 20, 60);
  int buttonClicks = 0;
  // Counts the clicks that get through to the button, to tell a frame that takes them from one
  // that is hidden.
  mControls[0]->mLeftClickAction = [&buttonClicks] { ++buttonClicks; };

  ClickCentreOf(one);
  EXPECT_EQ(GetSelectedMappingFrame(), &one);
  EXPECT_TRUE(one.IsSelected());
  EXPECT_EQ(buttonClicks, 0) << "the control under the frame gets no click";
  ClickCentreOf(two);
  EXPECT_EQ(GetSelectedMappingFrame(), &two);
  EXPECT_FALSE(one.IsSelected());
  EXPECT_TRUE(two.IsSelected());
  const int bangsBefore = bangs;
  ClickCentreOf(two);
  EXPECT_EQ(bangs, bangsBefore) << "clicking the selected frame changes nothing";
  EXPECT_EQ(TMidiMappingFrameStatics::Instance()->mLiveFrames.count(&one), 1u);

  // Switching the mode off hides the frames and keeps the selection; ending a mode drops it.
  SetMode(TBaseViewsPrefs::kMappingModeNone);
  EXPECT_FALSE(two.IsVisible());
  EXPECT_EQ(GetSelectedMappingFrame(), &two);
  ClickCentreOf(*mControls[0]);
  EXPECT_EQ(buttonClicks, 1) << "hidden frames let the control have its clicks";
  EndParameterMappingMode();
  EXPECT_EQ(GetSelectedMappingFrame(), nullptr);
  EXPECT_FALSE(two.IsSelected());

  // Another instance has its own selection and frames.
  SetMode(TBaseViewsPrefs::kMappingModeMidi);
  ClickCentreOf(one);
  const int32_t other = CreateGlobalStorage();
  {
    // The other storage is current only inside this block. The block has to end before
    // DestroyGlobalStorage(), and the last check then finds the first storage's selection as it
    // was.
    const TGlobalStorageScope scope(other);
    ASSERT_NE(TMidiMappingFrameStatics::Instance(), nullptr);
    EXPECT_EQ(GetSelectedMappingFrame(), nullptr);
    EXPECT_TRUE(TMidiMappingFrameStatics::Instance()->mLiveFrames.empty());
    ForgetGuiInputState();
  }
  DestroyGlobalStorage(other);
  EXPECT_EQ(GetSelectedMappingFrame(), &one);
}

TEST_F(MidiMappingFrameTest, DeleteRemovesTheSelectedParametersMidiMappingAndUndoRestoresIt) {
  TFilterDeviceParameter& gain = Gain(Device(1));
  gain.SetFlags(TFilterDeviceParameter::kAllFlags);
  {
    const TManeuverScope step(mSong.Get());
    gain.AddMidiMapping(TMidiMapping::kControllers, 2, 74);
  }
  // Adding the mapping is a step of its own and is forgotten here, so the undo further down can
  // only bring back what the Delete key removed.
  mSong->ClearUndoHistory();
  SetMode(TBaseViewsPrefs::kMappingModeMidi);
  TMidiMappingFrame& frame = OverControl(new TMidiMappingFrame(&gain), 20, 20, 60);
  // The label is brought up to date by this pass, which the test runs by hand before each look at
  // the text.
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(DeviceViewUtf8(frame.LabelText()), "Ch3|CC74");

  const TKeyboardKey deleteKey(TKeyboardKey::DeleteKeyCode(), 0);
  EXPECT_FALSE(HandleMappingFrameKey(deleteKey)) << "nothing selected";
  ClickCentreOf(frame);
  EXPECT_FALSE(HandleMappingFrameKey(TKeyboardKey(TKeyboardKey::DeleteKeyCode(), 1))) << "with a modifier";
  // Handling the key removes the mapping and drops the selection with it, so a second press would
  // find nothing selected. No TManeuverScope surrounds the call: the undo step comes from the
  // handling itself.
  EXPECT_TRUE(HandleMappingFrameKey(deleteKey));
  EXPECT_EQ(gain.GetMidiMapping(), nullptr);
  EXPECT_EQ(GetSelectedMappingFrame(), nullptr);
  mFrame->RefreshLinkedValues();
  EXPECT_TRUE(frame.LabelText().IsEmpty());

  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  ASSERT_NE(gain.GetMidiMapping(), nullptr);
  EXPECT_EQ(gain.GetMidiMapping()->mCCNumberOrNote.Value(), 74);
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(DeviceViewUtf8(frame.LabelText()), "Ch3|CC74");

  // In parameter mapping mode Back runs the owner's remove action too.
  int removals = 0;
  BeginParameterMappingMode(this, nullptr, nullptr, [&removals] { ++removals; });
  // The Delete above dropped the selection, so the frame is clicked again before the next key.
  ClickCentreOf(frame);
  EXPECT_TRUE(HandleMappingFrameKey(TKeyboardKey(TKeyboardKey::BackspaceKeyCode(), 0)));
  EXPECT_EQ(removals, 1);
  EXPECT_EQ(gain.GetMidiMapping(), nullptr);
}

}  // namespace
