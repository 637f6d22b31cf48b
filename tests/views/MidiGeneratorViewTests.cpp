/*
 * Drives an instrument's MIDI tab and its side pane with synthetic gestures on a real song, while
 * test doubles take the place of the MIDI ports, the device hook and the audio driver. A gesture
 * changes the generator of the selected instrument inside one maneuver of the song, a refresh
 * brings the new state back to the widgets, and the hook records the bytes sent. The checks cover
 * enabling, ranges, undo steps, missing devices, the drawn list and a golden image of the whole
 * tab. The preferences and the MIDI and audio layers are process-wide singletons, so each test
 * creates them before the views and destroys them after.
 */
#include "views/instrument/MidiGeneratorView.h"

#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/AudioIOArchitecture.h"
#include "audio_io/midi/MidiIOPlatformImpl.h"
#include "audio_io/midi/MidiOutDevice.h"
#include "audio_io/midi/MidiRunMode.h"
#include "base/instance/SystemGlobals.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/menus/PopupListView.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "views/instrument/midi/MidiGeneratorOutputPopupView.h"
#include "views/instrument/midi/MidiMonitorView.h"
#include "views/prefs/InstrumentEditorPrefs.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// An output port of the MIDI layer that only has a name.
class TNamedMidiOutPort : public TMidiOutDevice {
public:
  // The name is what counts here: the chooser lists it and the generator stores it to find its
  // port again.
  explicit TNamedMidiOutPort(const char16_t* name) : TMidiOutDevice(TString(name)) {}
  TString KindName() const override { return TString(u"Test"); }
  bool IsOpen() const override { return mOpen; }
  // The assignment's value is the result, so opening succeeds each time.
  bool Open() override { return mOpen = true; }
  void Close() override { mOpen = false; }
  bool SchedulesByTime() const override { return false; }
  bool SendsWhileRenderingOffline() const override { return true; }
  void SendSysex(const TMidiSysexMessage&, void*, float) override {}
  void SendMessage(const TMidiMessage&, void*, float) override {}
  bool mOpen = false;
};

// The device layer: outputs found in the MIDI layer's list, what the generator sends recorded.
class TRecordingMidiDevices : public TAudioAndMidiDevicesHook {
public:
  // The hook is registered for exactly as long as the object lives, so resetting mDevices in
  // TearDown also takes it out of the application.
  TRecordingMidiDevices() { Register(this); }
  ~TRecordingMidiDevices() override { Unregister(this); }
  // Looks the name up in the live port list, so a change through SetOutputs counts at once.
  // Indices start at 0: with the ports of SetUp, "Synth" is 1. Without a MIDI layer the answer is
  // -1.
  int MidiOutputDeviceIndex(const TString& name) const override {
    const TMidiIO* io = TMidiIO::Instance();
    return io ? io->FindOutputDevice(name) : -1;
  }
  int MidiLayerRunMode() const override { return mRunMode; }
  void SendStampedMidiMessage(int deviceIndex, const uint8_t (&bytes)[3], float, const void*, int, float,
                              bool) override {
    // mSent and mDevices grow together, so entry i of both belongs to the same message. The time
    // stamp and the other arguments are not kept.
    mSent.push_back({bytes[0], bytes[1], bytes[2]});
    mDevices.push_back(deviceIndex);
  }
  // Open to change, because the latency test needs a hardware port and sets platform ports here
  // before it chooses a device.
  int mRunMode = 2;
  std::vector<std::array<uint8_t, 3>> mSent;
  std::vector<int> mDevices;
};

// The audio device: open and running or not, with the latency its buffer length gives.
class TLatencyTestDriver : public TAudioIOArchitecture {
public:
  TLatencyTestDriver() { mOutputDeviceNames.push_back(TString(u"Out")); }
  EAudioDriverType DriverType() const override { return kAudioDriverDirectSound; }
  TString Name() const override { return TString(u"Latency Test"); }
  int NumInputChannelPairs() const override { return 0; }
  int NumOutputChannelPairs() const override { return 1; }
  void EnumerateDevices() override {}
  // No stream is started; the two flags and the sample rate are all that "open" means here, and 0
  // reports success.
  int Open(int rate) override {
    mSampleRate = rate;
    ExchangeInitialised(true);
    ExchangeRunning(true);
    return 0;
  }
  bool Close() override {
    // Stops running before it gives up being initialised, the reverse of Open.
    ExchangeRunning(false);
    return ExchangeInitialised(false);
  }
  void SetBufferLength(float milliseconds) override { mBufferLength = milliseconds; }
};

// The fixture holds the song, the two views and the doubles. After SetUp the song has one selected
// instrument, no device is chosen and the audio driver is closed.
class MidiGeneratorViewTest : public ValueWidgetTest {
protected:
  // The order matters: thread role and preferences first, then the MIDI layer and the hook, then
  // the song, the audio layer and its driver, and the views last, since they are built on all of
  // these.
  void SetUp() override {
    ValueWidgetTest::SetUp();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    // The undo steps keep their states there.
    char pattern[] = "/tmp/lumbo-midi-tab-XXXXXX";
    // mkdtemp writes the unique name over the six X in place, which is why the pattern is a local
    // array and not a string literal.
    mTemporaryFolder = ::mkdtemp(pattern);
    TSystemGlobals::Instance()->mTemporaryFolderPath = TString((mTemporaryFolder + "/").c_str());
    TPlayerPrefs::CreateInstance()->OnCreated();
    TInstrumentEditorPrefs::CreateInstance()->OnCreated();
    // As in the plug-in: host ports only.
    SetMidiRunMode(kMidiRunModeInternalPorts);
    TSingleton<TMidiIO>::CreateInstanceOf<TMidiIOPlatformImpl>()->OnCreated();
    mDevices = std::make_unique<TRecordingMidiDevices>();
    RegisterSongModelClasses();
    mSong = new TKorvaneSong(4);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    mSong->Instruments().AppendNode(instrument.Get());
    // Generator() reaches the MIDI settings through the selected instrument, so the one just
    // appended has to be selected.
    mSong->SetSelectedInstrumentIndex(0);
    mWindow->mDocumentRoot = mSong.Get();
    TSingleton<TAudioIO>::CreateInstance()->OnCreated();
    mDriver = new TLatencyTestDriver();
    // The driver is handed over closed; a test that needs a latency opens it itself.
    TAudioIO::Instance()->SetCurrentArchitecture(mDriver.Get());
    SetOutputs({u"Plugin: Host Out", u"Synth"});
    mFrame->SetSize(900, 420);
    mView = new TMidiGeneratorView(mSong.Get(), RegisteredEditorDoors().mMidiMonitor);
    mView->SetPosition(200, 0);
    mView->SetSize(700, 420);
    mFrame->InsertChild(mView.Get(), mFrame->ChildCount());
    // The side pane is given the main view, whose monitor height it follows, so that view has to
    // exist first.
    mPane = new TMidiGeneratorSidepaneView(mView.Get(), mSong.Get(), RegisteredEditorDoors().mAudioDevice,
                                           RegisteredEditorDoors().mMidiOutputs);
    mPane->SetSize(196, 420);
    mFrame->InsertChild(mPane.Get(), mFrame->ChildCount());
    Update();
  }
  // Takes things down roughly in reverse: the pane before the view it was given, both before the
  // song, and the song before the singletons. The GUI role is pumped while the singletons still
  // stand, so that work queued by the released objects can finish.
  void TearDown() override {
    mFrame->RemoveChild(mPane.Get());
    mFrame->RemoveChild(mView.Get());
    mPane = nullptr;
    mView = nullptr;
    mWindow->mDocumentRoot = nullptr;
    mSong = nullptr;
    PumpRole(kThreadRoleGui);
    // The audio layer still has the driver as its current architecture, so it goes before the
    // fixture drops its own reference.
    TAudioIO::DestroyInstance();
    mDriver = nullptr;
    PumpRole(kThreadRoleGui);
    ReleaseSongModelClasses();
    mDevices.reset();
    TMidiIO::DestroyInstance();
    // The run mode is global and outlives the fixture, so it is set back for whatever runs next.
    SetMidiRunMode(0);
    TInstrumentEditorPrefs::DestroyInstance();
    TPlayerPrefs::DestroyInstance();
    mRole.reset();
    ValueWidgetTest::TearDown();
    // Last, because the undo steps of the song keep their states in this folder.
    std::filesystem::remove_all(mTemporaryFolder);
  }
  // Replaces the whole list with new port objects, even for names that were there before. What is
  // found again afterwards is therefore found by name, and the order given here sets the port
  // indices.
  void SetOutputs(std::initializer_list<const char16_t*> names) {
    std::vector<TPtr<TMidiOutDevice>> ports;
    for (const char16_t* name : names) {
      ports.push_back(new TNamedMidiOutPort(name));
    }
    TMidiIO::Instance()->SetInternalOutputDevices(0, ports);
  }
  void Update() { mFrame->RefreshLinkedValues(); }
  // The view window makes each gesture one step of the song; the frame the tests drive
  // directly does not, so these do it the same way, a while apart (no merging).
  void Click(const TView& view, bool right = false) {
    const TPointT<int> at = CentreOf(view);
    // The fake clock jumps ten seconds, so two clicks in a row count neither as a double click nor
    // as one merged undo step.
    TFakeStopwatchClock::sMilliseconds += 10000;
    const TManeuverScope gesture(mSong.Get());
    if (right) {
      RightPress(at.mX, at.mY);
      Release(at.mX, at.mY, kMouseRightUp);
    } else {
      Press(at.mX, at.mY);
      Release(at.mX, at.mY);
    }
    // Still inside the scope, so whatever the refresh changes in the song belongs to the same
    // step.
    Update();
  }
  // Types the text into the box as its double-click editor takes it.
  void Type(TValueBox<int>& box, const char16_t* text) {
    const TPointT<int> at = CentreOf(*box.Dragger());
    TFakeStopwatchClock::sMilliseconds += 10000;
    const TManeuverScope gesture(mSong.Get());
    DoubleClick(at.mX, at.mY);
    Release(at.mX, at.mY);
    ASSERT_NE(box.Dragger()->Editor(), nullptr);
    box.Dragger()->Editor()->SetText(TString(text));
    box.Dragger()->Editor()->EndEditing();
    Update();
  }
  // Reads the value as the box shows it, through its converter and range, so stored and shown
  // numbers can be compared: channel 0 reads "1".
  static std::string Shown(TValueBox<int>& box) {
    return Utf8(box.ValueConverter()->ValueToString(box.CurrentValue(), box.Range()));
  }
  // Picks the chooser's entry as the opened list's click does.
  void Choose(int entry) {
    const TManeuverScope gesture(mSong.Get());
    mPane->OutputChooser()->Menu()->Value()->SetValue(entry);
    Update();
  }
  TInstrumentMidiGenerator& Generator() const { return mSong->SelectedInstrument()->MidiGenerator(); }
  // The latency box's range and the range its converter shows.
  std::pair<TRange<int>, TRange<int>> LatencyRanges() const {
    return {mPane->LatencyBox()->Range(), mPane->LatencyBox()->ValueConverter()->DisplayRange()};
  }
  static std::pair<TRange<int>, TRange<int>> Both(int low, int high) { return {{low, high}, {low, high}}; }

  std::string mTemporaryFolder;
  std::unique_ptr<TScopedThreadRole> mRole;
  std::unique_ptr<TRecordingMidiDevices> mDevices;
  TPtr<TKorvaneSong> mSong;
  TPtr<TMidiGeneratorView> mView;
  TPtr<TMidiGeneratorSidepaneView> mPane;
  TPtr<TLatencyTestDriver> mDriver;
};

TEST_F(MidiGeneratorViewTest, WithoutADeviceOnlyTheChooserIsEnabled) {
  EXPECT_EQ(mPane->OutputChooser()->Menu()->Entries(),
            (std::vector<TString>{TString(u"None"), TString(u"Plugin: Host Out"), TString(u"Synth")}));
  // "None" is an entry of the list and also the placeholder shown while no device is chosen.
  EXPECT_EQ(mPane->OutputChooser()->Menu()->PlaceholderText(), TString(u"None"));
  EXPECT_TRUE(mPane->OutputChooser()->Menu()->IsEnabled());
  for (TControl* control : std::initializer_list<TControl*>{mPane->TransposeBox(), mPane->LatencyBox(),
                                                          mPane->NoteLengthBox(), mPane->ChannelBox(),
                                                          mPane->BankBox(), mPane->BankOrderMenu(),
                                                          mPane->ProgramBox(), mPane->ModeMenu()}) {
    EXPECT_FALSE(control->IsEnabled());
  }
  // The texts of the defaults: channel 0 is shown counting from 1, a bank of -1 as "Off" and the
  // length 8000 as "INF".
  EXPECT_EQ(Shown(*mPane->ChannelBox()), "1");
  EXPECT_EQ(Shown(*mPane->BankBox()), "Off");
  EXPECT_EQ(Shown(*mPane->ProgramBox()), "Off");
  EXPECT_EQ(Shown(*mPane->NoteLengthBox()), "INF");
}

// Five edits of four settings follow the choice of a port, and undoing them one by one has to give
// back each former value.
TEST_F(MidiGeneratorViewTest, AHostPortSetsTheInternalModeAndEachEditUndoesExactly) {
  Choose(1);
  EXPECT_EQ(Generator().mDeviceName.Value(), TString(u"Plugin: Host Out"));
  EXPECT_EQ(Generator().mInstrumentType.EnumValue(), TInstrumentTypes::kMidiInstrumentInternal);
  EXPECT_FALSE(mPane->ModeRow()->IsVisible());
  EXPECT_TRUE(mPane->ChannelBox()->IsEnabled());
  EXPECT_FALSE(mPane->BankOrderMenu()->IsEnabled()) << "no bank yet";

  // Drops the step of choosing the port, so what is counted and undone below is the edits alone.
  mSong->ClearUndoHistory();
  const int stepsBefore = mSong->UndoChain().Count();
  Click(*mPane->ChannelBox()->ArrowPair()->IncrementArrow());
  EXPECT_EQ(Generator().mChannel.Value(), 1);
  EXPECT_EQ(Shown(*mPane->ChannelBox()), "2");
  // A right click on the arrow takes the large step, here an octave of 12 semitones, where the
  // left click on the channel arrow moved by 1.
  Click(*mPane->TransposeBox()->ArrowPair()->IncrementArrow(), true);
  EXPECT_EQ(Generator().mTranspose.Value(), 12);
  Type(*mPane->NoteLengthBox(), u"250");
  EXPECT_EQ(Generator().mLength.Value(), 250);
  // The word "inf" is read back as 8000, the same number that is shown as "INF".
  Type(*mPane->NoteLengthBox(), u"inf");
  EXPECT_EQ(Generator().mLength.Value(), 8000);
  // The bank number has 14 bits in two 7-bit halves, so the highest is 127 * 128 + 127 = 16383,
  // and the typed 20000 ends there.
  Type(*mPane->BankBox(), u"20000");
  EXPECT_EQ(Generator().mBank.Value(), 16383) << "the box refuses banks the bank select cannot carry";
  EXPECT_TRUE(mPane->BankOrderMenu()->IsEnabled());
  EXPECT_EQ(mSong->UndoChain().Count(), stepsBefore + 5);

  // Undone from last to first: bank, length from "inf" back to 250, then from 250 back to the
  // default 8000, transpose, channel.
  mSong->Undo();
  EXPECT_EQ(Generator().mBank.Value(), -1);
  mSong->Undo();
  EXPECT_EQ(Generator().mLength.Value(), 250);
  mSong->Undo();
  EXPECT_EQ(Generator().mLength.Value(), 8000);
  mSong->Undo();
  EXPECT_EQ(Generator().mTranspose.Value(), 0);
  mSong->Undo();
  EXPECT_EQ(Generator().mChannel.Value(), 0);
  // The undo has changed the model; the box's text is checked after a refresh.
  Update();
  EXPECT_EQ(Shown(*mPane->ChannelBox()), "1");
}

TEST_F(MidiGeneratorViewTest, TheOpenedChooserDrawsASeparatorUnderNoneAndAClickedRowIsOneUndoStep) {
  TFakeDialogWindowSystem system;
  InstallNativeWindowSystem(&system);
  TPopUpMenu& menu = *mPane->OutputChooser()->Menu();
  Click(menu);
  ASSERT_TRUE(menu.IsListOpen());
  auto* frame = dynamic_cast<TPopupMainFrameView*>(menu.ListWindow()->HeldMainFrameView());
  ASSERT_NE(frame, nullptr);
  constexpr int kRow = TPopUpMenu::kRowHeight;
  // Exactly three rows high: "None", "Plugin: Host Out" and "Synth".
  frame->SetSize(120, 3 * kRow);
  const TPtr<TSurface> surface = Canvas(120, 3 * kRow);
  frame->DrawTree(*surface);
  // Each row's last pixel line: the line under "None", none under the devices.
  const TColor underNone = PixelAt(*surface, 60, kRow - 1);
  const TColor underHostOut = PixelAt(*surface, 60, 2 * kRow - 1);
  const TColor underSynth = PixelAt(*surface, 60, 3 * kRow - 1);
  // The pixels are compared with each other and not with fixed colours, so a new colour scheme
  // does not break the test. The point at x = 60 is the middle of the width of 120.
  EXPECT_NE(underNone, underHostOut);
  EXPECT_EQ(underHostOut, underSynth);

  mSong->ClearUndoHistory();
  const int stepsBefore = mSong->UndoChain().Count();
  {
    TFakeStopwatchClock::sMilliseconds += 10000;
    const TManeuverScope gesture(mSong.Get());
    TMouseDriver mouse(*frame);
    // The middle of the third row: two whole rows down and half of the next, which is "Synth".
    mouse.Move(60, 2 * kRow + kRow / 2);
    mouse.Press(60, 2 * kRow + kRow / 2);
    mouse.Release(60, 2 * kRow + kRow / 2);
  }
  Update();
  EXPECT_EQ(Generator().mDeviceName.Value(), TString(u"Synth"));
  EXPECT_EQ(menu.CurrentValue(), 2);
  EXPECT_EQ(mSong->UndoChain().Count(), stepsBefore + 1);
  mSong->Undo();
  Update();
  EXPECT_EQ(Generator().mDeviceName.Value(), TString());
  // Without a device the value is -1 and not 0, the index of the "None" row; the menu then shows
  // its placeholder.
  EXPECT_EQ(menu.CurrentValue(), -1);
  menu.CloseList();
  PumpRole(kThreadRoleGui);
  InstallNativeWindowSystem(nullptr);
}

TEST_F(MidiGeneratorViewTest, AnExternalDeviceMaySendAheadByTheRunningAudioDevicesLatency) {
  // A hardware MIDI port, outside a host.
  mDevices->mRunMode = kMidiRunModePlatformPorts | kMidiRunModeInternalPorts;
  mDriver->SetBufferLength(23.7f);
  mDriver->OpenDevices(48000);
  // The driver is already running with 23.7 ms, so the lower end of 0 comes from the missing
  // device.
  EXPECT_EQ(LatencyRanges(), Both(0, 100)) << "no device yet";
  Choose(2);
  ASSERT_EQ(Generator().mInstrumentType.EnumValue(), TInstrumentTypes::kMidiInstrumentExternal);
  EXPECT_TRUE(mPane->ModeRow()->IsVisible());
  EXPECT_EQ(LatencyRanges(), Both(-23, 100)) << "the latency truncated toward zero";

  mSong->ClearUndoHistory();
  Type(*mPane->LatencyBox(), u"-50");
  EXPECT_EQ(Generator().mDelay.Value(), -23) << "no further ahead than the audio device's latency";
  // The value is already at the lower end, so the arrow leaves it at -23.
  Click(*mPane->LatencyBox()->ArrowPair()->DecrementArrow());
  EXPECT_EQ(Generator().mDelay.Value(), -23);
  Click(*mPane->LatencyBox()->ArrowPair()->IncrementArrow());
  EXPECT_EQ(Generator().mDelay.Value(), -22);
  EXPECT_EQ(Shown(*mPane->LatencyBox()), "-22 ms");

  // A changed latency and a changed device state reach the range.
  mDriver->ChangeBufferLength(40.2f);
  EXPECT_EQ(LatencyRanges(), Both(-40, 100));
  mDriver->CloseDevices();
  EXPECT_EQ(LatencyRanges(), Both(0, 100)) << "a stopped device gives no latency to make up";
  mDriver->OpenDevices(48000);
  EXPECT_EQ(LatencyRanges(), Both(-40, 100));

  // "LineIn Ret" comes back through the audio input: nothing to send ahead.
  {
    TFakeStopwatchClock::sMilliseconds += 10000;
    const TManeuverScope gesture(mSong.Get());
    // Entry 1 of the mode menu is "LineIn Ret"; the scope makes the choice one undo step, which
    // the first Undo below takes back.
    mPane->ModeMenu()->Choose(1, 0);
  }
  Update();
  EXPECT_EQ(Generator().mInstrumentType.EnumValue(), TInstrumentTypes::kMidiInstrumentLineInReturn);
  EXPECT_EQ(LatencyRanges(), Both(0, 100));
  EXPECT_EQ(Shown(*mPane->LatencyBox()), "0 ms") << "a negative latency reads 0 there";

  mSong->Undo();
  Update();
  EXPECT_EQ(Generator().mInstrumentType.EnumValue(), TInstrumentTypes::kMidiInstrumentExternal);
  EXPECT_EQ(LatencyRanges(), Both(-40, 100));
  // The history was cleared after the device was chosen, so these undos go back over the latency
  // edits to 0 and cannot take away the device.
  mSong->Undo();
  mSong->Undo();
  mSong->Undo();
  Update();
  EXPECT_EQ(Generator().mDelay.Value(), 0);
  mDriver->CloseDevices();
}

TEST_F(MidiGeneratorViewTest, BankAndProgramGoOutInBankOrderWithValidStatusBytes) {
  Choose(2);
  // Channels run from 0 to 15. The value 17 is held at 15, which gives the status 0xB0 + 15 =
  // 0xBF; keeping just its low four bits would give channel 1 and 0xB1.
  Generator().mChannel.SetValue(17);  // as a damaged song may hold it
  Generator().mBankOrder.SetEnumValue(TInstrumentTypes::kMidiBankOrderLsbMsb);
  // Choosing the device may already have sent something, so the record starts anew.
  mDevices->mSent.clear();
  // The box counts from 1, so 130 is stored as 129 = 1 * 128 + 1. Both halves are 1, so the order
  // shows in the controller numbers alone: 32 is the LSB, 0 the MSB.
  Type(*mPane->BankBox(), u"130");  // bank 129: MSB 1, LSB 1
  // Program 5 goes out as 4, counting from 0. The bank is sent again before it, because a bank
  // select takes effect with the next program change.
  Type(*mPane->ProgramBox(), u"5");
  const std::vector<std::array<uint8_t, 3>> expected = {
      {0xBF, 32, 1}, {0xBF, 0, 1},                  // the bank, LSB first
      {0xBF, 32, 1}, {0xBF, 0, 1}, {0xCF, 4, 0},  // with the program
  };
  EXPECT_EQ(mDevices->mSent, expected);
  // The port index of "Synth", one less than its entry 2 in the chooser.
  EXPECT_EQ(mDevices->mDevices.front(), 1);
}

TEST_F(MidiGeneratorViewTest, AnAbsentDeviceShowsNotAvailableAndIsChosenAgainWhenItReturns) {
  Choose(2);
  // The port goes away, but the generator keeps the name "Synth", which the placeholder then
  // shows.
  SetOutputs({u"Plugin: Host Out"});
  Update();
  // OnUpdate is called by hand here for the pane and the chooser, since refreshing the linked
  // values alone is not relied on to notice a changed port list.
  mPane->OnUpdate();
  mPane->OutputChooser()->OnUpdate();
  EXPECT_EQ(mPane->OutputChooser()->Menu()->PlaceholderText(), TString(u"(N/A) Synth"));
  EXPECT_EQ(mPane->OutputChooser()->Menu()->CurrentValue(), -1);
  EXPECT_TRUE(mPane->ChannelBox()->IsEnabled()) << "the generator still has its device";
  // "Synth" comes back in first place, where it was second before. Entry 1 therefore proves that
  // it is found by its name and not by its old position.
  SetOutputs({u"Synth", u"Plugin: Host Out"});
  Update();
  mPane->OutputChooser()->OnUpdate();
  EXPECT_EQ(mPane->OutputChooser()->Menu()->CurrentValue(), 1);
  EXPECT_EQ(mPane->OutputChooser()->Menu()->PlaceholderText(), TString(u"None"));
}

TEST_F(MidiGeneratorViewTest, TheSidePaneFollowsTheOutputMonitorsHeight) {
  mView->SetSize(700, 300);
  // Kept to compare with: a taller view has to give a taller output monitor.
  const int height = mView->OutputMonitorHeight.Value();
  EXPECT_GT(height, 0);
  mView->SetSize(700, 400);
  EXPECT_GT(mView->OutputMonitorHeight.Value(), height);
  // The column's parent is made far taller than needed, so the column's height comes from the
  // monitor and not from a lack of room.
  mPane->InnerColumn()->Parent()->SetSize(196, 900);
  EXPECT_EQ(mPane->InnerColumn()->Height(), mView->OutputMonitorHeight.Value() + 106);
}

TEST_F(MidiGeneratorViewTest, TheTabLooksAsShipped) {
  // A host port, so the image has no Mode row.
  Choose(1);
  // Both time stamps are below 2 to the 24th, so a float holds them exactly and the times in the
  // image come out the same on each run.
  mView->IncomingMonitor()->AddMessage(TString(u"Plugin: Host In"), {0x90, 60, 100, 3723004.0f});
  mView->IncomingMonitor()->AddMessage(TString(u"Plugin: Host In"), {0xB0, 7, 100, 3723010.0f});
  const uint8_t mmc[] = {0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7};
  mView->OutgoingMonitor()->AddSysExMessage(TString(u"Plugin: Host Out"), {mmc, sizeof mmc, kMidiSysexComplete, 5.0f});
  Update();
  const TPtr<TSurface> surface = Canvas(900, 420);
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/MidiGeneratorTab",
                                  "the side pane with a host port chosen (no Mode row), MIDI IN with a note and a "
                                  "controller line, MIDI OUT with an MMC Play line (DejaVu)");

  // The controller line runs past the monitor's right edge: it ends there in "...", and whole
  // once the monitor is scrolled to its end.
  TMidiMonitorConsole& console = *mView->IncomingMonitor()->Console();
  // Lines stand in the order they were added, so index 1 is the controller message.
  const TMidiMonitorLine& controller = console.Lines().at(1);
  const std::string whole = controller.mText.ToStdString(TString::kEncodingUtf8);
  ASSERT_NE(whole.find("CC 7 [Channel Volume MSB]"), std::string::npos);
  const std::string shown = console.ShownText(controller).ToStdString(TString::kEncodingUtf8);
  // Sizes are unsigned: for a text shorter than three characters, size() - 3 would wrap round to a
  // huge number in the calls below.
  ASSERT_GT(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  // Searching backwards from position 0 can match at the very start alone, so this checks that the
  // text before the dots is the beginning of the whole line.
  EXPECT_EQ(whole.rfind(shown.substr(0, shown.size() - 3), 0), 0u);
  EXPECT_LT(console.LineFont()->TextWidth(console.ShownText(controller)), console.GetViewportRect().mWidth);
  // The full width is further than the view can scroll, so the console ends up at its right end
  // whatever the width of its lines.
  console.ScrollTo({console.Width(), 0});
  for (const TMidiMonitorLine& line : console.Lines()) {
    EXPECT_EQ(console.ShownText(line), line.mText) << "at the end every line ends inside";
  }
}

}  // namespace
