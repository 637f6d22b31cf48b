// The line input's view over a made-up audio driver: the channel list and its placeholders in
// every driver state, a chosen channel, the latency row inside and outside a plug-in host, the
// meter's look and channels, and the ReWire input's message.

#include "tests/views/devices/EffectDeviceViewTestSupport.h"

#include "audio_io/AudioAndMidiDevices.h"
#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/AudioIOArchitecture.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/devices/LineInDevice.h"
#include "model/devices/RewireInDevice.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/routing/LineInDeviceViews.h"

#include <string>
#include <vector>

namespace {

// A driver whose state the test sets: open and running or not, the recording devices it
// knows, the chosen one and its input pairs.
class TLineInTestDriver : public TAudioIOArchitecture {
public:
  explicit TLineInTestDriver(EAudioDriverType type) : mType(type) {}

  EAudioDriverType DriverType() const override { return mType; }
  TString Name() const override { return TString(u"Line In Test"); }
  // Without a chosen device there are no pairs, whatever mPairs says: the "no device chosen" case
  // sets 2 pairs with index -1 and gets 0 here.
  int NumInputChannelPairs() const override { return mInputDeviceIndex < 0 ? 0 : mPairs; }
  int NumOutputChannelPairs() const override { return 1; }
  void EnumerateDevices() override {}
  // No hardware is touched and the rate is ignored. Opening just raises the two state flags, and
  // Close lowers them in the reverse order, so the driver is not marked running while it is
  // uninitialised.
  int Open(int) override {
    ExchangeInitialised(true);
    ExchangeRunning(true);
    return 0;
  }
  bool Close() override {
    ExchangeRunning(false);
    return ExchangeInitialised(false);
  }
  // Both results are dropped, since the test driver has no failure to report; 44100 is passed
  // because Open needs an argument.
  void SetRunning(bool running) { running ? (void)Open(44100) : (void)Close(); }

  EAudioDriverType mType;
  // The pair count is reported while a device is chosen, that is while mInputDeviceIndex is not
  // negative.
  int mPairs = 0;
};

// Tests switch drivers through UseDriver, which works on the one TAudioIO instance. The fixture
// therefore remembers the driver that was current at the start and puts it back before the
// instance is destroyed.
class LineInDeviceViewsTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    CreateAudioDeviceManager()->OnCreated();
    mPreviousDriver = TAudioIO::Instance()->CurrentArchitecture();
  }
  void TearDown() override {
    // The views go before the driver manager they observe.
    for (const TPtr<TView>& view : mPlaced) {
      // A view may already have been taken out of its parent, so the parent is checked first.
      if (view->Parent()) {
        view->Parent()->RemoveChild(view.Get());
      }
    }
    mPlaced.clear();
    // The earlier driver becomes current again before the manager goes, and the fixture lets go of
    // its own driver last, so the manager is not left with a released one.
    TAudioIO::Instance()->SetCurrentArchitecture(mPreviousDriver);
    TAudioIO::DestroyInstance();
    mDriver = nullptr;
    EffectDeviceViewTest::TearDown();
  }

  // The driver becomes current, as a switch in the preferences makes it, with the notifications
  // around the switch that the device and the view follow.
  TLineInTestDriver& UseDriver(EAudioDriverType type, bool running, std::vector<const char16_t*> devices,
                               int chosen, int pairs) {
    TAudioIO& audio = *TAudioIO::Instance();
    // The first notification goes out while the previous driver is still current. The second
    // follows once the new one is current and fully set up, so whoever listens finds the names,
    // the chosen index, the pairs and the running state in place.
    audio.DeviceStateNotifier().Notify(TObservable::kWillChange);
    mDriver = new TLineInTestDriver(type);
    for (const char16_t* name : devices) {
      mDriver->mInputDeviceNames.push_back(TString(name));
    }
    // An index of -1 means that no recording device is chosen.
    mDriver->mInputDeviceIndex = chosen;
    mDriver->mPairs = pairs;
    mDriver->SetRunning(running);
    audio.SetCurrentArchitecture(mDriver.Get());
    audio.DeviceStateNotifier().Notify(TObservable::kDidChange);
    return *mDriver;
  }
  TLineInDeviceView& ShowLineIn(TLineInDevice& device) { return ShowView<TLineInDeviceView>(device); }

  static std::vector<std::string> Entries(const TPopUpMenu& menu) {
    std::vector<std::string> texts;
    for (const TString& entry : menu.Entries()) {
      texts.push_back(Text(entry));
    }
    return texts;
  }
  // What the closed menu reads: the chosen entry, else the placeholder.
  static std::string Shown(const TPopUpMenu& menu) {
    // The value can be -1 or lie past the last entry; both read as the placeholder.
    const int index = menu.CurrentValue();
    const std::vector<TString>& entries = menu.Entries();
    return index >= 0 && index < int(entries.size()) ? Text(entries[size_t(index)]) : Text(menu.PlaceholderText());
  }

  TAudioIOArchitecture* mPreviousDriver = nullptr;
  TPtr<TLineInTestDriver> mDriver;
};

TEST_F(LineInDeviceViewsTest, TheChannelMenuFollowsTheDriversStateWithItsPlaceholders) {
  ExpectKindMakesView<TLineInDeviceView, TLineInDevice>(u"TLineInDevice");
  struct TDriverCase {
    const char* mName;
    bool mRunning;
    std::vector<const char16_t*> mDevices;
    int mChosen;
    int mPairs;
    std::string mPlaceholder;
  };
  // The second and third cases share the index -1 and differ in the device list: with names
  // present the user is sent to the prefs, with an empty list there is nothing to choose. The
  // fourth has a chosen device that offers no pairs.
  const TDriverCase cases[] = {
      {"not running", false, {u"Card"}, 0, 2, "Recording device is disabled"},
      {"no device chosen", true, {u"Card", u"Mic"}, -1, 2, "Select a recording device in the prefs"},
      {"no device known", true, {}, -1, 0, "No recording input channels available"},
      {"no inputs", true, {u"Card"}, 0, 0, "No recording input channels available"},
  };
  for (const TDriverCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // The driver is in place before the device and its view exist, so these cases test the state a
    // view opens with; the next test covers changes while it shows.
    UseDriver(kAudioDriverDummy, c.mRunning, c.mDevices, c.mChosen, c.mPairs);
    TLineInDevice& device = NewEffect<TLineInDevice>();
    TLineInDeviceView& view = ShowLineIn(device);
    EXPECT_EQ(device.mInputChannel.Value(), -1);
    // The placeholder is listed as a single line in the menu, yet HasEntries stays false, so the
    // size of the list does not tell whether there are channels.
    EXPECT_FALSE(view.ChannelMenu()->HasEntries());
    EXPECT_EQ(Entries(*view.ChannelMenu()), std::vector<std::string>{c.mPlaceholder});
    EXPECT_EQ(Shown(*view.ChannelMenu()), c.mPlaceholder);
  }
}

TEST_F(LineInDeviceViewsTest, TwoPairsWithNoneChosenReadNoneAndChoosingTheSecondWritesOne) {
  // The driver is stopped although it has two pairs, so the device begins without a channel.
  UseDriver(kAudioDriverDummy, false, {u"Card"}, 0, 2);
  TLineInDevice& device = NewEffect<TLineInDevice>();
  TLineInDeviceView& view = ShowLineIn(device);
  // The driver starts while the view shows: the device takes the first pair, the view lists both.
  UseDriver(kAudioDriverDummy, true, {u"Card"}, 0, 2);
  // Entry i names channels 2i + 1 and 2i + 2 of the device, so entry 1 reads "Card 3 + 4".
  EXPECT_EQ(Entries(*view.ChannelMenu()), (std::vector<std::string>{"Card 1 + 2", "Card 3 + 4"}));
  EXPECT_EQ(device.mInputChannel.Value(), 0);
  // The pair that the device took by itself is dropped to get a running driver with nothing
  // chosen. The history is then cleared so that the undo below has just the user's choice to take
  // back.
  device.mInputChannel = -1;
  mSong->ClearUndoHistory();
  EXPECT_EQ(Text(view.ChannelMenu()->PlaceholderText()), "None");
  EXPECT_EQ(Shown(*view.ChannelMenu()), "None");

  UserChoose(*view.ChannelMenu(), 1);
  EXPECT_EQ(device.mInputChannel.Value(), 1);
  EXPECT_EQ(Shown(*view.ChannelMenu()), "Card 3 + 4");
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.mInputChannel.Value(), -1);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";

  // The step buttons walk the pairs as well.
  UserClick(*view.ChannelMenu()->StepButtons()->IncrementArrow());
  EXPECT_EQ(device.mInputChannel.Value(), 0);

  // The driver stops: the device lets its pair go and the menu says why.
  UseDriver(kAudioDriverDummy, false, {u"Card"}, 0, 2);
  EXPECT_EQ(device.mInputChannel.Value(), -1);
  EXPECT_EQ(Entries(*view.ChannelMenu()), std::vector<std::string>{"Recording device is disabled"});
  EXPECT_EQ(Shown(*view.ChannelMenu()), "Recording device is disabled");
}

TEST_F(LineInDeviceViewsTest, InsideAPluginHostTheLatencyRowIsHidden) {
  UseDriver(kAudioDriverHostDriven, true, {u"Host"}, 0, 1);
  TLineInDevice& device = NewEffect<TLineInDevice>();
  TLineInDeviceView& view = ShowLineIn(device);
  EXPECT_FALSE(view.LatencyRow()->IsVisible());
  EXPECT_EQ(SliderNames(view), (std::vector<std::string>{"Panning", "Volume"}));
  // The menu's grandparent is the view whose height changes with the latency row. The pointer is
  // kept across the driver switches, because the same view is laid out again and not replaced.
  const TView* content = view.ChannelMenu()->Parent()->Parent();
  const int hiddenHeight = content->Height();

  UseDriver(kAudioDriverDummy, true, {u"Card"}, 0, 1);
  EXPECT_TRUE(view.LatencyRow()->IsVisible());
  // The row adds 18 pixels when it appears.
  EXPECT_EQ(content->Height(), hiddenHeight + 18);
  EXPECT_EQ(Entries(*view.LatencyMenu()), (std::vector<std::string>{"Live Recording Mode", "MIDI Return Mode"}));
  mSong->ClearUndoHistory();
  UserChoose(*view.LatencyMenu(), 1);
  EXPECT_EQ(device.mInputLatencyMode.Value(), TLineInDevice::kMidiReturnMode);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.mInputLatencyMode.Value(), TLineInDevice::kLiveRecordingMode);

  // Going back to the host-driven type checks that a row already shown is hidden again in the open
  // view.
  UseDriver(kAudioDriverHostDriven, true, {u"Host"}, 0, 1);
  EXPECT_FALSE(view.LatencyRow()->IsVisible());
  EXPECT_EQ(view.Header()->Width(), view.ContentWidth() - 90);
}

TEST_F(LineInDeviceViewsTest, TheMeterShowsTheModesChannelsAndTurnsInactiveWhileTheDeviceIsOff) {
  UseDriver(kAudioDriverDummy, true, {u"Card"}, 0, 1);
  TLineInDevice& device = NewEffect<TLineInDevice>();
  TLineInDeviceView& view = ShowLineIn(device);
  TAudioMeterView& meter = *view.Meter();
  // Channels is not a count of bars: it is 2 for the mode a new device has and 0 when the left
  // channel alone is shown as one bar.
  EXPECT_EQ(meter.Channels(), 2);
  EXPECT_EQ(meter.State(), 0);
  EXPECT_TRUE(meter.IsModeMenuEnabled());
  EXPECT_EQ(ButtonTexts(*view.ModeField()), (std::vector<std::string>{"L", "R", "L+R"}));

  mSong->ClearUndoHistory();
  UserClick(*view.ModeField()->ButtonAt(0));
  EXPECT_EQ(device.mInputChannelMode.Value(), TAudioTypes::kChannelMixLeft);
  EXPECT_EQ(meter.Channels(), 0) << "one bar";
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  // The undo changes the parameter without a click, so this also shows that the meter follows the
  // device and not the button.
  EXPECT_EQ(meter.Channels(), 2);

  device.IsActiveParameter()->mValue = 0.0f;
  // The state runs opposite to the parameter: active 1.0 gives 0 and inactive 0.0 gives 1.
  EXPECT_EQ(meter.State(), 1);
  device.IsActiveParameter()->mValue = 1.0f;
  EXPECT_EQ(meter.State(), 0);

  // The meter reads the device's levels, and its clip square resets the peaks and the clip.
  device.SetMeterValue(TLineInDevice::kMeterPeakLeft, 16384.0f);
  device.SetMeterValue(TLineInDevice::kMeterSecondPeakRight, 8192.0f);
  device.SetClipped();
  meter.OnUpdate();
  EXPECT_EQ(meter.Levels().mValues[TAudioMeterLevels::kLevel][0], 16384.0f);
  EXPECT_EQ(meter.Levels().mValues[TAudioMeterLevels::kHold][1], 8192.0f);
  EXPECT_TRUE(meter.Levels().mClip);
  ASSERT_TRUE(meter.HasClipIndicator());
  const TRectT<int> square = meter.ClipSquareRect();
  const TRectT<int> own = meter.AbsoluteRect();
  // The square's rectangle is relative to the meter, so the meter's absolute corner is added, and
  // half the size leads to the centre.
  Press(own.mX + square.mX + square.mWidth / 2, own.mY + square.mY + square.mHeight / 2);
  ReleaseHere();
  EXPECT_FALSE(device.IsClipped());
  EXPECT_EQ(device.MeterValue(TLineInDevice::kMeterSecondPeakRight), 0.0f);
  // The click clears the clip and the held right value, while the current left level stays at
  // 16384.
  EXPECT_EQ(device.MeterValue(TLineInDevice::kMeterPeakLeft), 16384.0f);
}

TEST_F(LineInDeviceViewsTest, TheRewireInputShowsOnlyItsCentredMessage) {
  ExpectKindMakesView<TRewireInDeviceView, TRewireInDevice>(u"TRewireInDevice");
  TRewireInDevice& device = NewEffect<TRewireInDevice>();
  TRewireInDeviceView& view = ShowView<TRewireInDeviceView>(device);
  // One message and nothing else of the device.
  TTextView* message = nullptr;
  for (TTextView* text : ViewsOf<TTextView>(*view.ContentView())) {
    if (Text(text->Text()) == "ReWire is deprecated and no longer supported.") {
      // The pointer must still be null at a match, so a second copy of the message fails here
      // instead of being passed over.
      EXPECT_EQ(message, nullptr);
      message = text;
    }
  }
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->Width(), 302);
  EXPECT_EQ(message->Alignment(), 2);
  EXPECT_EQ(message->AbsoluteRect().mY - view.ContentView()->AbsoluteRect().mY, 26 + 18);
  EXPECT_TRUE(SlidersIn(view).empty());
  // The message is 302 wide with 4 on each side, which makes the content 310 and the header 220.
  EXPECT_EQ(view.ContentWidth(), 4 + 302 + 4);
  EXPECT_EQ(view.Header()->Width(), view.ContentWidth() - 90);
}

}  // namespace
