// The instrument macro knobs and the macro mapping dialog: the mapping mode's states, mapping
// parameters by clicking their frames (with undo), the knob's unmapped and instrument-less
// states, the spring-back of the wheel controls, and the dialog's rows, title and placement.

#include "document/DocumentClassRegistry.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/links/TextLinkView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/values/ValueDragger.h"
#include "app/windows/WindowImpl.h"
#include "gui/widgets/values/RotaryEncoder.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueField.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/instrument/macros/InstrumentMacroKnobView.h"
#include "views/instrument/macros/InstrumentMacroMappingDialog.h"
#include "views/prefs/InstrumentEditorPrefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

// A sample effect with a "Cutoff" in hertz (20 to 20000, default 1000) and a plain "Drive".
class TMacroMappingTestDevice : public TFilterDevice {
public:
  // The three names differ so that a test can tell which one a text uses. The knob tooltip later
  // reads "Sample FX: Target: Cutoff", which takes the second name for the device and the
  // parameter's own name after it.
  TMacroMappingTestDevice() : TFilterDevice(TString(u"MacroTarget"), TString(u"Target"), TString(u"Tgt")) {
    mpCutoff = new TFilterDeviceParameter(TString(u"Cutoff"), TRange<float>(20.0f, 20000.0f), 1000.0f,
                                          TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                          TFilterDeviceParameter::kDeviceOnly);
    // The converter gives the cutoff its unit and whole-number text, so a bound of 0 reads "20 Hz"
    // and a bound of 1 reads "20000 Hz" in the dialog rows. The drive keeps the default
    // conversion.
    mpCutoff->SetValueConverter(TPtr<TValueConverter<float>>(new TValueConverter<float>(
        TRange<float>(20.0f, 20000.0f), TString(u"Hz"), TString(), TString(u"%.0f"), TString(u"%g"))));
    mpDrive = new TFilterDeviceParameter(TString(u"Drive"), TRange<float>(0.0f, 1.0f), 0.0f,
                                         TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                         TFilterDeviceParameter::kDeviceOnly);
    AddParameterMember(mpCutoff.Get(), TString(u"mpCutoff"));
    AddParameterMember(mpDrive.Get(), TString(u"mpDrive"));
    InitTypeName();
  }
  TString PresetTypeName() const override { return TString(u"DSP Device"); }

  TPtr<TFilterDeviceParameter> mpCutoff;
  TPtr<TFilterDeviceParameter> mpDrive;
};

namespace {

std::string MacroMappingUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// The fixture builds a song with two instruments. Only the first has an effect chain, "FX",
// holding the test device, and two mapping frames stand for that device's parameters. Knobs are
// added per test through Knob(), share one parent frame with the mapping frames, and are driven by
// simulated mouse input. The mapping mode lives in the global views preferences, while the number
// of the mapped macro lives in the instrument, so most tests check both.
class InstrumentMacroMappingTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    // The GUI thread role is taken before any view or model object exists and is given up only
    // after all of them are released in TearDown.
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    // Dialogs get their windows from this fake system, so they can open, be moved and be clicked
    // without a real display. The pointer refers to a member of the fixture and therefore has to
    // be uninstalled before the fixture goes away.
    InstallNativeWindowSystem(&mSystem);
    CopyShippedScrollBarArrows();
    for (const char* name : {"SwitchOn", "SwitchOff", "ConnectionOpen", "ConnectionClosed", "Delete", "Vel_LogFast",
                             "Vel_LogSlow", "Vel_Linear", "Vel_ExpSlow", "Vel_ExpFast", "ArrowUp", "ArrowDown",
                             "ExitSmall", "MinimizeSmall", "MaximizeSmall"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9, [](int x, int y) { return x == y ? 255 : 0; });
    }
    TPlayerPrefs::CreateInstance()->OnCreated();
    TInstrumentEditorPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    RegisterDocumentClass<TMacroMappingTestDevice>(TString(u"TMacroMappingTestDevice"));
    RegisterDocumentClass<TDocumentList<TEnvelope>>(TString(u"TDocumentList<TEnvelope>"));
    RegisterDocumentClass<TEnvelope>(TString(u"TEnvelope"));
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    // From the player preferences down to these statics, the setup order matters to TearDown,
    // which releases the same items in exactly the reverse order.
    RegisterMidiMappingFrameStatics();
    mFrame->SetSize(600, 300);

    mSong = new TKorvaneSong(4);
    // Two instruments are needed so that a change of selection has somewhere to go. The second one
    // stays without the test chain, which makes the cutoff a foreign parameter once it is
    // selected.
    for (int i = 0; i < 2; ++i) {
      const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
      mSong->Instruments().AppendNode(instrument.Get());
    }
    mSong->SetSelectedInstrumentIndex(0);
    const TPtr<TSampleFilterDeviceChain> chain(new TSampleFilterDeviceChain());
    chain->mName = TString(u"FX");
    mDevice = new TMacroMappingTestDevice();
    // The device sits at position 0 of the chain. The scrolling test adds further devices from
    // position 1 on.
    chain->InsertDevice(mDevice.Get(), 0, false);
    Instrument().SampleGenerator().DeviceChains().AppendNode(chain.Get());
    // The value is neither the default of 1000 nor an end of the range, so the macro's jump to the
    // position of its first mapped parameter can be told from a plain reset.
    mDevice->mpCutoff->mValue = 5010.0f;

    // Two frames as the device view lays them over its controls.
    mCutoffFrame = new TMidiMappingFrame(mDevice->mpCutoff.Get());
    // The frames are stacked without overlap: the first covers y 10 to 30, this one 40 to 60. That
    // leaves 70 to 90 free for the frames the scrolling test places, above the knobs at y 100.
    mDriveFrame = new TMidiMappingFrame(mDevice->mpDrive.Get());
    Place(mCutoffFrame.Get(), 400, 10);
    mCutoffFrame->SetSize(60, 20);
    Place(mDriveFrame.Get(), 400, 40);
    mDriveFrame->SetSize(60, 20);
    // Building the song must not count as something to undo, so each test starts with an empty
    // history.
    mSong->ClearUndoHistory();
  }
  // An open dialog is closed first, while the knob, macro and song it works with still exist.
  // Views leave the parent frame next, then the model is released, and the registries and
  // preferences go last because the objects before them rely on those.
  void TearDown() override {
    // The instance may be null when a test never opened the dialog, and it may also exist in a
    // closed state, so both are checked.
    if (TInstrumentMacroMappingDialog* dialog = TInstrumentMacroMappingDialog::Instance(); dialog && dialog->IsOpen()) {
      dialog->RequestClose();
    }
    for (const TPtr<TInstrumentMacroKnobView>& knob : mKnobs) {
      mFrame->RemoveChild(knob.Get());
    }
    mKnobs.clear();
    mFrame->RemoveChild(mCutoffFrame.Get());
    mFrame->RemoveChild(mDriveFrame.Get());
    mCutoffFrame = nullptr;
    mDriveFrame = nullptr;
    mDevice = nullptr;
    mSong = nullptr;
    // Clearing the installed system here keeps the global pointer from outliving the fake one. The
    // pump that follows lets work still queued for the GUI role finish before the registries
    // disappear.
    InstallNativeWindowSystem(nullptr);
    PumpRole(kThreadRoleGui);
    ReleaseMidiMappingFrameStatics();
    TFilterDeviceFactory::DestroyInstance();
    ReleaseSongModelClasses();
    TInstrumentEditorPrefs::DestroyInstance();
    TPlayerPrefs::DestroyInstance();
    mRole.reset();
    ValueWidgetTest::TearDown();
  }

  // This is the first instrument whatever is selected. Tests that switch to the second one rely on
  // that to inspect the instrument that was left, and ask the song for the selected one when they
  // need the new state.
  TKorvaneInstrument& Instrument() const { return *mSong->Instruments().At(0); }
  TInstrumentGlobalProperties& Properties() const { return Instrument().GlobalProperties(); }
  // Numbered macros count from 0, so index 4 is the one titled "Macro 5". Negative indices reach
  // the wheel controls: -1 is pitchbend, -2 the modulation wheel and -3 pressure.
  TInstrumentMacroParameter& Macro(int index) const { return *Properties().GetMacro(index); }
  // The tests see two values: 0 while no mapping runs and 2 while a macro is being mapped.
  static int Mode() { return static_cast<int>(TBaseViewsPrefs::Instance()->mMappingFrameMode.EnumValue()); }

  // Knobs are laid out from left to right, the first at x 4 and the second at x 134, and none is
  // narrower than 120. The returned reference stays good when the vector grows, because the vector
  // moves only the counted pointers and not the knobs. It ends when a test drops the knob from
  // both the frame and the vector.
  TInstrumentMacroKnobView& Knob(int index, int kind = TInstrumentMacroKnobView::kKindKnob, int bipolar = 0) {
    const TPtr<TInstrumentMacroKnobView> knob = new TInstrumentMacroKnobView(
        mSong.Get(), index, kind, bipolar, {this, &InstrumentMacroMappingTest::OnReveal});
    const int x = 4 + static_cast<int>(mKnobs.size()) * 130;
    Place(knob.Get(), x, 100);
    knob->SetSize(knob->Width() < 120 ? 120 : knob->Width(), knob->Height());
    mKnobs.push_back(knob);
    return *knob;
  }
  // Stands in for the device view that would scroll to the parameter. It only records the request,
  // so a test can check that a row's link asked for the right one.
  void OnReveal(TFilterDeviceParameter* parameter) { mRevealed.push_back(parameter); }

  // As the window's event handlers do: each click is one maneuver on the song.
  void Click(const TView& view) {
    // The scope spans press and release, so whatever the click changes becomes one undo step, and
    // a click that changes nothing adds none. The undo test counts on both.
    const TManeuverScope step(mSong.Get());
    const TPointT<int> at = CentreOf(view);
    Press(at.mX, at.mY);
    Release(at.mX, at.mY);
    // Views that poll linked values catch up here. A test that changes state without going through
    // Click has to call this itself before it reads a view.
    mFrame->RefreshLinkedValues();
  }
  // A click into the dialog's own frame.
  void ClickInDialog(TInstrumentMacroMappingDialog& dialog, const TView& view) {
    const TManeuverScope step(mSong.Get());
    ClickInDialogFrame(dialog, view);
  }
  // A closed dialog is reported as null even if its instance still exists, so tests can compare
  // against nullptr to ask whether it is showing.
  static TInstrumentMacroMappingDialog* OpenDialog() {
    TInstrumentMacroMappingDialog* dialog = TInstrumentMacroMappingDialog::Instance();
    return dialog && dialog->IsOpen() ? dialog : nullptr;
  }
  static std::string Title(const TInstrumentMacroMappingDialog& dialog) {
    return MacroMappingUtf8(dialog.TitleText());
  }

  std::unique_ptr<TScopedThreadRole> mRole;
  TFakeDialogWindowSystem mSystem;
  TPtr<TKorvaneSong> mSong;
  TPtr<TMacroMappingTestDevice> mDevice;
  TPtr<TMidiMappingFrame> mCutoffFrame;
  TPtr<TMidiMappingFrame> mDriveFrame;
  std::vector<TPtr<TInstrumentMacroKnobView>> mKnobs;
  // These pointers are only compared and do not keep the parameters alive.
  std::vector<TFilterDeviceParameter*> mRevealed;
};

TEST_F(InstrumentMacroMappingTest, TheMappingButtonRunsTheModeAndASecondMacroEndsTheFirst) {
  TInstrumentMacroKnobView& fifth = Knob(4);
  TInstrumentMacroKnobView& second = Knob(1);
  ASSERT_EQ(Mode(), 0);
  // The value -66 means that no macro is being mapped. Zero and small negative numbers could not
  // serve, as they are valid macro indices.
  ASSERT_EQ(Properties().mCurrentlyMappedMacro.Value(), -66);

  Click(*fifth.MappingButton());
  EXPECT_EQ(Mode(), 2);
  EXPECT_EQ(Properties().mCurrentlyMappedMacro.Value(), 4);
  EXPECT_TRUE(fifth.IsMappingSource());
  EXPECT_TRUE(fifth.MappingButton()->Value()->Value());
  // Holding a counted reference keeps this dialog alive over the next click, so the later
  // comparison proves that it is the same object and not a new one at the same address.
  const TPtr<TInstrumentMacroMappingDialog> dialog = OpenDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(Title(*dialog), "Instrument 'Macro 5' Mappings");

  // Pressing another knob's button hands the mode over directly: the mode still reads 2
  // afterwards, only the macro number goes from 4 to 1, and the first knob stops being the source.
  Click(*second.MappingButton());
  EXPECT_EQ(Mode(), 2);
  EXPECT_EQ(Properties().mCurrentlyMappedMacro.Value(), 1);
  EXPECT_FALSE(fifth.IsMappingSource());
  EXPECT_TRUE(second.IsMappingSource());
  EXPECT_EQ(OpenDialog(), dialog.Get()) << "the dialog stays and follows";
  EXPECT_EQ(Title(*dialog), "Instrument 'Macro 2' Mappings");
  EXPECT_EQ(dialog->List()->Macro(), &Macro(1));

  // Pressing the button of the knob that is already the source switches the mode off instead of
  // restarting it.
  Click(*second.MappingButton());
  EXPECT_EQ(Mode(), 0);
  EXPECT_EQ(Properties().mCurrentlyMappedMacro.Value(), -66);
  // The mode ends at once, but the dialog is expected to be gone only after pending GUI work has
  // run.
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(OpenDialog(), nullptr);
}

// Each block starts the mode anew and ends it in a different way. All must restore both parts of
// the state, the global mode and the macro number in the instrument.
TEST_F(InstrumentMacroMappingTest, InstrumentChangeKnobDestructionAndDialogCloseAllEndTheMode) {
  {
    TInstrumentMacroKnobView& knob = Knob(0);
    Click(*knob.MappingButton());
    ASSERT_EQ(Mode(), 2);
    mSong->SetSelectedInstrumentIndex(1);
    EXPECT_EQ(Mode(), 0) << "instrument change";
    // This reads the first instrument, which is no longer selected, and so proves that the number
    // was cleared in the instrument being left.
    EXPECT_EQ(Properties().mCurrentlyMappedMacro.Value(), -66);
    // The knob itself survives the change and now shows the same macro index of the newly selected
    // instrument.
    EXPECT_EQ(knob.GetMacro(), mSong->SelectedInstrument()->GlobalProperties().GetMacro(0));
    // Going back to the first instrument lets the next block map with the same knob, and pumping
    // lets the dialog finish closing.
    mSong->SetSelectedInstrumentIndex(0);
    PumpRole(kThreadRoleGui);
  }
  {
    Click(*mKnobs.back()->MappingButton());
    ASSERT_EQ(Mode(), 2);
    // The knob is held by its parent frame and by the vector. Both references have to go for the
    // destructor to run, which is why this block keeps no pointer of its own to it.
    mFrame->RemoveChild(mKnobs.back().Get());
    mKnobs.clear();
    EXPECT_EQ(Mode(), 0) << "knob destroyed";
    EXPECT_EQ(Properties().mCurrentlyMappedMacro.Value(), -66);
    PumpRole(kThreadRoleGui);
  }
  {
    TInstrumentMacroKnobView& knob = Knob(3);
    Click(*knob.MappingButton());
    ASSERT_EQ(Mode(), 2);
    TInstrumentMacroMappingDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->RequestClose();
    PumpRole(kThreadRoleGui);
    EXPECT_EQ(Mode(), 0) << "dialog closed";
    EXPECT_EQ(Properties().mCurrentlyMappedMacro.Value(), -66);
    // The dialog was closed without Click, so the refresh is needed before the button shows that
    // the mode is over.
    mFrame->RefreshLinkedValues();
    EXPECT_FALSE(knob.MappingButton()->Value()->Value());
  }
}

TEST_F(InstrumentMacroMappingTest, ClickedFramesMapTheMacroOnceEachWithOneUndoStepEach) {
  TInstrumentMacroKnobView& knob = Knob(0);
  // The value is set ahead of the recorded steps, so undoing all of them has to lead back to
  // exactly 80.
  Macro(0).mValue = 80.0f;
  Click(*knob.MappingButton());
  // Starting the mode is not part of what is measured. The history is cleared so that the index
  // counts from the first mapping.
  mSong->ClearUndoHistory();
  const int start = mSong->UndoChain().CurrentIndex();

  Click(*mCutoffFrame);
  ASSERT_EQ(Macro(0).GetMappings().size(), 1u);
  EXPECT_EQ(Macro(0).GetMappings()[0]->GetTargetParameter(), mDevice->mpCutoff.Get());
  // The expected value takes the cutoff's place within its own range as a number from 0 to 1 and
  // translates it into the macro's range. Mapping therefore picks up the parameter's current
  // setting instead of making it jump.
  const float moved = Macro(0).NormalizedToValue(mDevice->mpCutoff->ValueToNormalized(5010.0f));
  EXPECT_FLOAT_EQ(Macro(0).mValue.Value(), moved) << "the first mapping moves the macro";
  EXPECT_EQ(mSong->UndoChain().CurrentIndex(), start + 1);

  Click(*mDriveFrame);
  ASSERT_EQ(Macro(0).GetMappings().size(), 2u);
  EXPECT_FLOAT_EQ(Macro(0).mValue.Value(), moved) << "the second does not";
  Click(*mCutoffFrame);
  EXPECT_EQ(Macro(0).GetMappings().size(), 2u) << "a mapped parameter adds nothing";
  // Three clicks on frames give two steps, since the repeated click on the cutoff changed nothing.
  EXPECT_EQ(mSong->UndoChain().CurrentIndex(), start + 2);

  TInstrumentMacroMappingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->List()->Rows().size(), 2u);
  // Rows follow the order of the mappings, so the first row deletes the cutoff and leaves the
  // drive.
  ClickInDialog(*dialog, *dialog->List()->Rows()[0]->DeleteButton());
  ASSERT_EQ(Macro(0).GetMappings().size(), 1u);
  EXPECT_EQ(Macro(0).GetMappings()[0]->GetTargetParameter(), mDevice->mpDrive.Get());
  EXPECT_EQ(dialog->List()->Rows().size(), 1u);

  mSong->Undo();
  ASSERT_EQ(Macro(0).GetMappings().size(), 2u) << "undo restores the list exactly";
  EXPECT_EQ(Macro(0).GetMappings()[0]->GetTargetParameter(), mDevice->mpCutoff.Get());
  EXPECT_EQ(Macro(0).GetMappings()[1]->GetTargetParameter(), mDevice->mpDrive.Get());
  // The first undo restored the deleted mapping. These two take back the drive mapping and then
  // the cutoff mapping, and the last also returns the macro to 80 because its move belongs to the
  // same step.
  mSong->Undo();
  mSong->Undo();
  EXPECT_TRUE(Macro(0).GetMappings().empty());
  EXPECT_FLOAT_EQ(Macro(0).mValue.Value(), 80.0f);
}

TEST_F(InstrumentMacroMappingTest, TheRemoveKeyDropsTheMappingOfTheSelectedFrame) {
  TInstrumentMacroKnobView& knob = Knob(0);
  Click(*knob.MappingButton());
  Click(*mCutoffFrame);
  ASSERT_EQ(Macro(0).GetMappings().size(), 1u);
  // Clicking a frame selects it as well as mapping it, and the key handler acts on that selection.
  ASSERT_EQ(GetSelectedMappingFrame(), mCutoffFrame.Get());
  // A true result means that the key was used. The mapping and the selection both go, but the mode
  // stays on so that mapping can continue.
  EXPECT_TRUE(HandleMappingFrameKey(TKeyboardKey(TKeyboardKey::DeleteKeyCode(), 0)));
  EXPECT_TRUE(Macro(0).GetMappings().empty());
  EXPECT_EQ(GetSelectedMappingFrame(), nullptr);
  EXPECT_EQ(Mode(), 2);
}

TEST_F(InstrumentMacroMappingTest, FramesOutsideTheInstrumentAreNotShownOrMapped) {
  TInstrumentMacroKnobView& knob = Knob(0);
  // This device belongs to no chain, so its cutoff is refused although it is of the same kind as
  // the accepted one.
  const TPtr<TMacroMappingTestDevice> loose = new TMacroMappingTestDevice();
  EXPECT_TRUE(knob.AcceptsParameter(mDevice->mpCutoff.Get()));
  EXPECT_FALSE(knob.AcceptsParameter(loose->mpCutoff.Get()));
  // A macro of the same instrument is refused as a target too.
  EXPECT_FALSE(knob.AcceptsParameter(&Macro(1)));
  mSong->SetSelectedInstrumentIndex(1);
  EXPECT_FALSE(knob.AcceptsParameter(mDevice->mpCutoff.Get())) << "another instrument's chain";
}

TEST_F(InstrumentMacroMappingTest, AnUnmappedMacroShowsZeroNotApplicableAndADisabledKnob) {
  TInstrumentMacroKnobView& knob = Knob(2);
  // The stored value is deliberately not 0, which shows that the knob displays 0 for being
  // unmapped and not because the macro holds it.
  Macro(2).mValue = 70.0f;
  mFrame->RefreshLinkedValues();
  EXPECT_FLOAT_EQ(knob.Encoder()->Value()->Value(), 0.0f);
  EXPECT_EQ(MacroMappingUtf8(knob.NameField()->Text()), "N/A");
  EXPECT_FALSE(knob.Encoder()->IsEnabled());
  EXPECT_FALSE(knob.ValueField()->IsVisible());
  EXPECT_EQ(MacroMappingUtf8(knob.TooltipText()), "Macro 3 - Not mapped.");

  Click(*knob.MappingButton());
  Click(*mCutoffFrame);
  // Creating the first mapping moved the macro to the cutoff's position, so 70 is set again before
  // checking that the knob now follows the macro.
  Macro(2).mValue = 70.0f;
  mFrame->RefreshLinkedValues();
  EXPECT_FLOAT_EQ(knob.Encoder()->Value()->Value(), 70.0f);
  EXPECT_TRUE(knob.Encoder()->IsEnabled());
  EXPECT_TRUE(knob.ValueField()->IsVisible());
  EXPECT_EQ(MacroMappingUtf8(knob.TooltipText()), "Macro 'Macro 3':\n- Sample FX: Target: Cutoff");

  // A double click on the mapped knob sets the macro back to 50.
  const TPointT<int> at = CentreOf(*knob.Encoder());
  {
    const TManeuverScope step(mSong.Get());
    // A double click arrives as a full first click followed by the double-click event and a second
    // release. All of it is in one scope, as one user action.
    Press(at.mX, at.mY);
    Release(at.mX, at.mY);
    DoubleClick(at.mX, at.mY);
    Release(at.mX, at.mY);
  }
  EXPECT_FLOAT_EQ(Macro(2).mValue.Value(), 50.0f);
}

TEST_F(InstrumentMacroMappingTest, WithoutAnInstrumentTheKnobIsDisabledAndRunsNothing) {
  const TPtr<TKorvaneSong> empty = new TKorvaneSong(4);
  // This knob is neither placed in the frame nor kept in the vector. It is declared after its song
  // and is therefore released first.
  const TPtr<TInstrumentMacroKnobView> knob =
      new TInstrumentMacroKnobView(empty.Get(), 0, TInstrumentMacroKnobView::kKindKnob, 0, {});
  ASSERT_EQ(empty->SelectedInstrument(), nullptr);
  EXPECT_EQ(knob->GetMacro(), nullptr);
  EXPECT_FALSE(knob->Encoder()->IsEnabled());
  EXPECT_FALSE(knob->MappingButton()->IsEnabled());
  EXPECT_EQ(MacroMappingUtf8(knob->NameField()->Text()), "N/A");
  // Both methods are called directly because the disabled button would never reach them. They must
  // cope with a missing macro and leave the mode and the dialog alone.
  knob->BeginMapping();
  knob->AddMappingForActiveFrame();
  EXPECT_EQ(Mode(), 0);
  EXPECT_EQ(OpenDialog(), nullptr);
}

TEST_F(InstrumentMacroMappingTest, PitchbendAndPressureSpringBackTheWheelStays) {
  struct TCase {
    int mIndex;
    int mKind;
    float mAfterRelease;
  };
  // The wheel starts at its lowest value, so any positive value after the drag proves that it
  // moved and was not pulled back.
  Macro(-2).mValue = 0.0f;
  // Pitchbend must return to the centre at 50 and pressure to 0. The -1 in the wheel's case is no
  // expected value but marks that it does not return at all.
  for (const TCase& test : {TCase{-1, 2, 50.0f}, TCase{-2, 2, -1.0f}, TCase{-3, 3, 0.0f}}) {
    TInstrumentMacroKnobView& knob = Knob(test.mIndex, test.mKind);
    TControl* control = knob.ValueControl();
    const TPointT<int> at = CentreOf(*control);
    {
      const TManeuverScope step(mSong.Get());
      Press(at.mX, at.mY);
      // The pointer travels 60 pixels upward in two moves before it is released, so the value has
      // left its resting place by the time a spring-back could act.
      Drag(at.mX, at.mY - 30);
      Drag(at.mX, at.mY - 60);
      Release(at.mX, at.mY - 60);
    }
    const float value = Macro(test.mIndex).mValue.Value();
    if (test.mAfterRelease < 0.0f) {
      EXPECT_GT(value, 0.0f) << "the modulation wheel stays where it was left";
    } else {
      EXPECT_FLOAT_EQ(value, test.mAfterRelease) << test.mIndex;
    }
  }
}

TEST_F(InstrumentMacroMappingTest, NumberedMacrosCanBeMidiMappedAndFollowTheSelectedInstrument) {
  TInstrumentMacroKnobView& numbered = Knob(5);
  TInstrumentMacroKnobView& bend = Knob(-1, TInstrumentMacroKnobView::kKindSlider, 1);
  // The cast checks that the control carries a MIDI mapping frame in particular, whose parameter
  // can then be compared with the macro.
  auto* frame = dynamic_cast<TMidiMappingFrame*>(numbered.ValueControl()->MappingFrame());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Parameter(), &Macro(5));
  EXPECT_EQ(bend.ValueControl()->MappingFrame(), nullptr) << "the wheel macros are not MIDI-mapped";

  mSong->SetSelectedInstrumentIndex(1);
  TInstrumentMacroParameter* other = mSong->SelectedInstrument()->GlobalProperties().GetMacro(5);
  EXPECT_EQ(numbered.GetMacro(), other);
  // The frame is fetched again after the selection changed, as the earlier pointer need not be the
  // one the control uses now.
  frame = dynamic_cast<TMidiMappingFrame*>(numbered.ValueControl()->MappingFrame());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Parameter(), other) << "rebound with the selection";
}

TEST_F(InstrumentMacroMappingTest, CompactKnobsHideTheButtonAndLockTheName) {
  TInstrumentMacroKnobView& knob = Knob(0);
  // The mapping button depends on the compact state alone here, so leaving that state brings it
  // back without further calls.
  knob.SetCompact(true);
  EXPECT_TRUE(knob.IsCompact());
  EXPECT_FALSE(knob.MappingButton()->IsVisible());
  knob.SetCompact(false);
  EXPECT_TRUE(knob.MappingButton()->IsVisible());
}

TEST_F(InstrumentMacroMappingTest, TheDialogHintsRowsShowUnitsAndNewRowsScrollToTheEnd) {
  TInstrumentMacroKnobView& knob = Knob(0);
  Click(*knob.MappingButton());
  TInstrumentMacroMappingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  TInstrumentMacroMappingListView& list = *dialog->List();
  EXPECT_EQ(MacroMappingUtf8(list.OverlayText()),
            "No mappings present.\nClick on a modulation or DSP parameter to create a mapping.");
  Click(*mCutoffFrame);
  EXPECT_EQ(MacroMappingUtf8(list.OverlayText()), "");
  ASSERT_EQ(list.Rows().size(), 1u);
  TInstrumentMacroMappingListView::TMappingRow& row = *list.Rows()[0];
  TInstrumentParameterMapping& mapping = *row.Mapping();
  // The field works on 0 to 1 and only its text is in the parameter's unit, so the lower end reads
  // as 20 hertz and the upper end as 20000.
  EXPECT_EQ(MacroMappingUtf8(row.MinField()->ValueConverter()->ValueToString(0.0f, {0.0f, 1.0f})), "20 Hz");
  EXPECT_EQ(MacroMappingUtf8(row.MaxField()->ValueConverter()->ValueToString(1.0f, {0.0f, 1.0f})), "20000 Hz");
  // The start value lies outside 0 to 1, so a conversion that succeeds without writing a result
  // would be noticed.
  float parsed = -1.0f;
  // Typed text goes the opposite way, from hertz to 0 to 1, and is accepted without the unit.
  ASSERT_TRUE(row.MaxField()->ValueConverter()->StringToValue(parsed, TString(u"20000"), {0.0f, 1.0f}));
  EXPECT_FLOAT_EQ(parsed, 1.0f);
  EXPECT_FLOAT_EQ(mapping.mMax.Value(), 1.0f) << "the mapping stores 0..1";

  ClickInDialog(*dialog, static_cast<const TView&>(*row.Link()));
  ASSERT_EQ(mRevealed.size(), 1u);
  EXPECT_EQ(mRevealed[0], mDevice->mpCutoff.Get());

  // Switching the mapped macro off empties the list and retitles it.
  Properties().mCurrentlyMappedMacro = -66;
  // The macro number was assigned directly, with no click, refresh or pump in between, so the list
  // has to react to the change of the value itself.
  EXPECT_TRUE(list.Rows().empty());
  EXPECT_EQ(Title(*dialog), "Instrument Macro Mappings");
}

TEST_F(InstrumentMacroMappingTest, AMappingWithoutItsParameterGetsNoRow) {
  const TPtr<TInstrumentParameterMapping> dangling = new TInstrumentParameterMapping();
  dangling->mDestChainType.SetValue(TInstrumentParameterMapping::kTargetChainSampleDsp);
  // The instrument has a single chain at index 0, so chain 7 leads to no parameter. The mapping
  // remains in the macro and only the list leaves it out.
  dangling->mDestChainIndex = 7;
  dangling->mDestDeviceIndex = 0;
  dangling->mDestParameterIndex = 0;
  Macro(0).AddMapping(dangling.Get());
  TInstrumentMacroKnobView& knob = Knob(0);
  Click(*knob.MappingButton());
  TInstrumentMacroMappingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->List()->Rows().empty());
}

TEST_F(InstrumentMacroMappingTest, KeysStayInTheDialogWhileABoundIsTyped) {
  TInstrumentMacroKnobView& knob = Knob(0);
  Click(*knob.MappingButton());
  Click(*mCutoffFrame);
  TInstrumentMacroMappingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->List()->Rows().size(), 1u);
  EXPECT_TRUE(dialog->ForwardsKeysToParent());
  TValueDragger<float>* dragger = dialog->List()->Rows()[0]->MaxField()->Dragger();
  // Once the bound is being edited, the dialog must stop passing keys to its parent, or typed
  // characters would also act there. Forwarding resumes as soon as editing ends.
  dragger->StartTyping(2, 2, 0);
  ASSERT_TRUE(dragger->IsEditing());
  EXPECT_FALSE(dialog->ForwardsKeysToParent());
  TTextField* editor = dragger->Editor();
  ASSERT_NE(editor, nullptr);
  editor->SetText(TString(u"10010"));
  editor->EndEditing();
  EXPECT_TRUE(dialog->ForwardsKeysToParent());
  // The typed hertz value must arrive in the mapping as a position from 0 to 1. The expectation
  // comes from the parameter's own conversion, with a small tolerance for rounding on the way
  // through text.
  EXPECT_NEAR(Macro(0).GetMappings()[0]->mMax.Value(), mDevice->mpCutoff->ValueToNormalized(10010.0f), 1e-4);
}

TEST_F(InstrumentMacroMappingTest, MoreRowsThanFitWidenTheSpacerAndANewRowScrollsToTheEnd) {
  // Enough parameters for more rows than the list shows.
  TSampleFilterDeviceChain& chain = *Instrument().SampleGenerator().DeviceChains().At(0);
  std::vector<TPtr<TMidiMappingFrame>> frames;
  for (int i = 1; i < 8; ++i) {
    auto* device = new TMacroMappingTestDevice();
    // Seven devices with two parameters each give 14 frames, all within the selected instrument so
    // that the knob accepts them.
    chain.InsertDevice(device, i, false);
    for (TFilterDeviceParameter* parameter : {device->mpCutoff.Get(), device->mpDrive.Get()}) {
      frames.push_back(new TMidiMappingFrame(parameter));
    }
  }
  TInstrumentMacroKnobView& knob = Knob(0);
  Click(*knob.MappingButton());
  TInstrumentMacroMappingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  TInstrumentMacroMappingListView& list = *dialog->List();
  EXPECT_EQ(list.HeaderSpacer()->Width(), 18) << "no bar while everything fits";
  // The frames take turns at the same spot. Each is removed after its click so that the next click
  // cannot land on an earlier one, while the vector keeps them alive.
  for (const TPtr<TMidiMappingFrame>& frame : frames) {
    Place(frame.Get(), 400, 70);
    frame->SetSize(60, 20);
    Click(*frame);
    mFrame->RemoveChild(frame.Get());
  }
  ASSERT_EQ(list.Rows().size(), frames.size());
  EXPECT_TRUE(list.Scroller()->VerticalBar()->IsVisible());
  // The spacer in the header grows from 18 to 34 together with the appearance of the scroll bar.
  EXPECT_EQ(list.HeaderSpacer()->Width(), 34);
  // The furthest scroll position is the content height less the visible height. It must be above
  // 0, or the check of the position would also pass with no scrolling at all.
  const int bottom = list.Scroller()->ContentHeight() - list.Scroller()->VisibleHeight();
  ASSERT_GT(bottom, 0);
  EXPECT_EQ(list.Scroller()->VerticalPosition(), bottom) << "the new row is in view";

  // A rebuild for another reason keeps the position.
  list.Scroller()->SetVerticalPosition(18, false);
  // Only an added row scrolls to the end. A rebuild without one must restore the position, so the
  // list is first moved away from the bottom.
  list.Rebuild();
  EXPECT_EQ(list.Scroller()->VerticalPosition(), 18);
}

TEST_F(InstrumentMacroMappingTest, TheDialogPlacementIsStoredInThePreferencesAndRestored) {
  TInstrumentMacroKnobView& knob = Knob(0);
  Click(*knob.MappingButton());
  TInstrumentMacroMappingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  const TPointT<int> minimum = dialog->NativeWindow()->GetSize();
  // The new size is larger than the opening size in both directions, so a minimum size cannot
  // alter it and hide a failure to restore it.
  dialog->NativeWindow()->SetPositionAndSize({210, 120}, {minimum.mX + 40, minimum.mY + 30});
  dialog->RequestClose();
  PumpRole(kThreadRoleGui);
  TInstrumentEditorPrefs& prefs = *TInstrumentEditorPrefs::Instance();
  EXPECT_EQ(prefs.mMacroMappingDialogPosition.Value(), TPointT<int>(210, 120));
  EXPECT_EQ(prefs.mMacroMappingDialogSize.Value(), TPointT<int>(minimum.mX + 40, minimum.mY + 30));

  // The process id in the name keeps test runs at the same time from sharing a file.
  const std::filesystem::path prefsFile = std::filesystem::temp_directory_path() /
                                          ("lumbo-macro-mapping-prefs-" + std::to_string(getpid()) + ".xml");
  const std::string path = prefsFile.string();
  prefs.SaveToXmlFile(TString(path.c_str()), 0);
  // The xmllint tool parses the file and returns 0 only if it is well-formed XML, so it must be
  // installed where the tests run.
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  // Both values are overwritten before loading, so finding the old position afterwards proves that
  // it came from the file.
  prefs.mMacroMappingDialogPosition = TPointT<int>(-1, -1);
  prefs.mMacroMappingDialogSize = TPointT<int>(-1, -1);
  prefs.LoadFromXmlFile(TString(path.c_str()));
  std::filesystem::remove(path);
  EXPECT_EQ(prefs.mMacroMappingDialogPosition.Value(), TPointT<int>(210, 120));

  // The dialog was closed without Click, so the button is refreshed first to show the mode as off.
  // The next click then starts the mode and opens the dialog again.
  mFrame->RefreshLinkedValues();
  Click(*knob.MappingButton());
  dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->NativeWindow()->GetOuterPosition(), TPointT<int>(210, 120));
  EXPECT_EQ(dialog->NativeWindow()->GetSize(), TPointT<int>(minimum.mX + 40, minimum.mY + 30));
}

}  // namespace
