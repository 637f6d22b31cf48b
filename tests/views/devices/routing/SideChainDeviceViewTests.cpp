// The side-chain device view: the receiver list over the song's tracks and an instrument's FX
// chains, the device list of the target, the write order of a receiver choice and its undo,
// the warning icon beside the device's status text, the events that rebuild the lists; the
// side-chain indicator's state, icon colours and tool tips.

#include "tests/views/devices/EffectDeviceViewTestSupport.h"

#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceKinds.h"
#include "devices/native/NativeDeviceTable.h"
#include "document/Observer.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/SideChainDevice.h"
#include "model/devices/dynamics/CompressorDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "views/devices/SideChainIndicatorView.h"
#include "views/devices/registry/NativeDeviceViewBindings.h"
#include "views/devices/routing/SideChainDeviceView.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using TSideChainNames = std::vector<std::string>;

// "Track" and "Effect" with the new value after each write of the two destination parameters.
class TSideChainWriteLog : public TObserver {
public:
  // One log listens to both values, so writes to the two parameters land in a single list in the
  // order they happen. Two separate logs could not show which parameter was written first.
  explicit TSideChainWriteLog(TSideChainDevice& device) : TObserver(kThreadRoleGui), mDevice(&device) {
    device.DestChainIndex().mValue.AddNotifier(this, &TSideChainWriteLog::OnChanged);
    device.DestEffectIndex().mValue.AddNotifier(this, &TSideChainWriteLog::OnChanged);
    // The log starts empty even if attaching the notifiers should already report something.
    mWrites.clear();
  }
  std::vector<std::pair<std::string, int>> mWrites;

private:
  // The sender's address tells the two values apart. Whatever is not the chain value is logged as
  // "Effect", which holds because the constructor subscribes to just these two. A third
  // subscription would need its own name here.
  void OnChanged(TObservable* sender, int code) {
    if (code == 3) {
      const char* name = sender == &mDevice->DestChainIndex().mValue ? "Track" : "Effect";
      // The cast relies on both parameters holding floats. The value is cut to an int so that a
      // test can compare whole indices, for example -1.0f becomes -1.
      mWrites.emplace_back(name, int(static_cast<TObservableBaseType<float>*>(sender)->Value()));
    }
  }
  // Not owned. OnChanged reads through this pointer, so the device has to stay alive as long as
  // the log can be notified.
  TSideChainDevice* mDevice;
};

class SideChainDeviceViewTest : public EffectDeviceViewTest {
protected:
  // Three sequencer tracks, the master, three sends.
  void MakeTracks() {
    // This counts on a song that starts with one sequencer track and the master. The two
    // insertions put the master at index 3, the sends follow at 4, 5 and 6, and the seven tracks
    // match the seven names below.
    mSong->InsertTrack(1);
    mSong->InsertTrack(2);
    const int master = mSong->Tracks().Count() - 1;
    for (int i = 1; i <= 3; ++i) {
      mSong->InsertSendTrack(master + i);
    }
    const char* names[] = {"Kick", "Snare", "Hat", "Master", "Verb", "Delay", "Echo"};
    for (int i = 0; i < mSong->Tracks().Count(); ++i) {
      // The index into the names is the track index, so a song with more than seven tracks would
      // read past the end of the array.
      mSong->Tracks().At(i)->mName = TString(names[i]);
    }
    // Building the tracks must not count as undoable work, because tests check with CanUndo that
    // one user action made exactly one step.
    mSong->ClearUndoHistory();
  }
  TTrackFilterDeviceChain& TrackChain(int index) const { return mSong->Tracks().At(index)->FilterDevices(); }
  template <class TDevice>
  TDevice& InsertInto(TFilterDeviceContainer& chain, int index) {
    // The local pointer holds the device just until this method returns. Afterwards the returned
    // reference is valid as long as the chain, or a pointer of the test, keeps the device.
    const TPtr<TDevice> device(new TDevice());
    chain.InsertDevice(device.Get(), index, true);
    mSong->ClearUndoHistory();
    return *device;
  }
  static TSideChainNames Names(const std::vector<TString>& texts) {
    TSideChainNames out;
    for (const TString& text : texts) {
      out.push_back(Text(text));
    }
    return out;
  }
  static bool IconShown(const TSideChainDeviceView& view) { return view.WarningIcon()->IsVisible(); }
};

TEST_F(SideChainDeviceViewTest, ADeviceOnTheFirstTrackMarksItsOwnTrackAndNumbersTheLaterOnes) {
  MakeTracks();
  TSideChainDevice& device = InsertInto<TSideChainDevice>(TrackChain(0), 1);
  TSideChainDeviceView& view = ShowView<TSideChainDeviceView>(device);
  // Item 0 is "None" and item i + 1 stands for track i. Sequencer tracks show their position
  // counted from one, so Snare at index 1 becomes "02", while the sends start again at S1.
  EXPECT_EQ(Names(view.ReceiverPopUp()->Entries()),
            (TSideChainNames{"None", "Kick (N/A)", "02: Snare", "03: Hat", "Mst: Master", "S1: Verb", "S2: Delay",
                             "S3: Echo"}));
  // The short texts run parallel to the entries, item for item. A target that cannot be used shows
  // "N/A" here instead of its number.
  EXPECT_EQ(Names(view.ReceiverPopUp()->BoxTexts()),
            (TSideChainNames{"N/A", "N/A", "02", "03", "Mst", "S1", "S2", "S3"}));
  EXPECT_EQ(view.ReceiverPopUp()->CurrentValue(), 0);
  EXPECT_EQ(Text(view.ReceiverPopUp()->PlaceholderText()), "NA");
  EXPECT_EQ(Names(view.DevicePopUp()->Entries()), (TSideChainNames{"None"}));
  EXPECT_EQ(Text(view.DevicePopUp()->PlaceholderText()), "None");
  EXPECT_TRUE(IconShown(view)) << "no target is a problem the device explains";
  EXPECT_EQ(Text(view.StatusTextView()->CurrentText()), "No target track selected.");

  // The own track is not prevented: the device says why it does not work.
  UserChoose(*view.ReceiverPopUp(), 1);
  // The stored index is the menu item minus one: item 1 is the track at index 0. "None" at item 0
  // corresponds to -1.
  EXPECT_EQ(device.DestChainIndex().mValue.Value(), 0.0f);
  EXPECT_EQ(view.ReceiverPopUp()->CurrentValue(), 1);
  EXPECT_TRUE(IconShown(view));
  EXPECT_EQ(Text(view.StatusTextView()->CurrentText()), "Can't send to same tracks.");
}

TEST_F(SideChainDeviceViewTest, SendsAreCountedFromTheFirstSendAlsoBeforeTheOwnTrack) {
  MakeTracks();
  // On the second send: the first two sends are at or before the device's track.
  TSideChainDevice& device = InsertInto<TSideChainDevice>(TrackChain(5), 1);
  // The tracks are Kick, Snare, Hat, Master, Verb, Delay, Echo, so index 5 is Delay. Verb and
  // Delay sit at items 5 and 6 and are unavailable, yet Echo still counts as the third send and
  // not as the first usable one.
  TSideChainDeviceView& view = ShowView<TSideChainDeviceView>(device);
  const TSideChainNames entries = Names(view.ReceiverPopUp()->Entries());
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries[5], "Verb (N/A)");
  EXPECT_EQ(entries[6], "Delay (N/A)");
  EXPECT_EQ(entries[7], "S3: Echo");
}

TEST_F(SideChainDeviceViewTest, AReceiverChoiceResetsTheDeviceFirstAndUndoRestoresBoth) {
  MakeTracks();
  TSideChainDevice& device = InsertInto<TSideChainDevice>(TrackChain(0), 1);
  TCompressorDevice& compressor = InsertInto<TCompressorDevice>(TrackChain(2), 1);
  // Chain index 2 is Hat and device index 1 is the compressor, since index 0 is the track's mixer.
  // With "None" in front of both lists the menus show items 3 and 2.
  device.DestChainIndex().mValue = 2.0f;
  device.DestEffectIndex().mValue = 1.0f;
  mSong->ClearUndoHistory();
  TSideChainDeviceView& view = ShowView<TSideChainDeviceView>(device);
  EXPECT_EQ(view.ReceiverPopUp()->CurrentValue(), 3);
  EXPECT_EQ(view.DevicePopUp()->CurrentValue(), 2);
  EXPECT_EQ(view.ObservedTargetDevice(), &compressor);
  EXPECT_FALSE(IconShown(view)) << Text(device.StatusText().Value());
  const TSideChainNames devices = Names(view.DevicePopUp()->Entries());
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_NE(devices[1].find(" (N/A)"), std::string::npos) << "the mixer takes no side chain: " << devices[1];
  EXPECT_EQ(devices[2], Text(compressor.GetDisplayName()));

  // The log is attached after the setup writes above, so it records nothing but what the menu
  // choices do.
  const TPtr<TSideChainWriteLog> log(new TSideChainWriteLog(device));
  UserChoose(*view.ReceiverPopUp(), 2);
  // The device index has to be reset before the track changes. In the other order index 1 would
  // for a moment point at whatever sits in that slot of Snare, a device the user never picked.
  EXPECT_EQ(log->mWrites, (std::vector<std::pair<std::string, int>>{{"Effect", -1}, {"Track", 1}}));
  EXPECT_EQ(view.DevicePopUp()->CurrentValue(), 0);
  EXPECT_EQ(view.ObservedTargetDevice(), nullptr);
  EXPECT_TRUE(IconShown(view));
  EXPECT_EQ(Text(view.StatusTextView()->CurrentText()), "No target device selected.");

  ASSERT_TRUE(mSong->CanUndo());
  // Both writes belong to one step, so a single Undo brings back chain 2 and device 1 together,
  // and the view finds the compressor again.
  mSong->Undo();
  EXPECT_EQ(device.DestChainIndex().mValue.Value(), 2.0f);
  EXPECT_EQ(device.DestEffectIndex().mValue.Value(), 1.0f);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
  EXPECT_EQ(view.DevicePopUp()->CurrentValue(), 2);
  EXPECT_EQ(view.ObservedTargetDevice(), &compressor);
  EXPECT_FALSE(IconShown(view)) << "the icon follows the status text";

  // A device choice writes only "Dest. Effect".
  log->mWrites.clear();
  UserChoose(*view.DevicePopUp(), 0);
  EXPECT_EQ(log->mWrites, (std::vector<std::pair<std::string, int>>{{"Effect", -1}}));
  EXPECT_TRUE(IconShown(view));
}

TEST_F(SideChainDeviceViewTest, RenamesOfTheTargetAndOfTracksRebuildTheirItems) {
  MakeTracks();
  TSideChainDevice& device = InsertInto<TSideChainDevice>(TrackChain(0), 1);
  TCompressorDevice& compressor = InsertInto<TCompressorDevice>(TrackChain(1), 1);
  device.DestChainIndex().mValue = 1.0f;
  device.DestEffectIndex().mValue = 1.0f;
  mSong->ClearUndoHistory();
  TSideChainDeviceView& view = ShowView<TSideChainDeviceView>(device);

  // Nothing refreshes the view between the rename and the check, so the items must be rebuilt by
  // the name's own notification. Item 2 is the compressor, after "None" and the mixer.
  compressor.mCustomDeviceName = TString(u"Pump");
  EXPECT_EQ(Text(view.DevicePopUp()->Entries().at(2)), "Pump");
  mSong->Tracks().At(1)->mName = TString(u"Clap");
  EXPECT_EQ(Text(view.ReceiverPopUp()->Entries().at(2)), "02: Clap");

  // A track inserted before the target moves the receiver with it; the lists follow.
  mSong->InsertTrack(1);
  // The target moves from index 1 to 2, so its item goes from 2 to 3 and its number from "02" to
  // "03". The device index stays as it was, because the target's own chain did not change.
  EXPECT_EQ(device.DestChainIndex().mValue.Value(), 2.0f);
  EXPECT_EQ(Text(view.ReceiverPopUp()->Entries().at(3)), "03: Clap");
  EXPECT_EQ(view.ReceiverPopUp()->CurrentValue(), 3);
  EXPECT_EQ(Text(view.DevicePopUp()->Entries().at(2)), "Pump");
}

TEST_F(SideChainDeviceViewTest, SampleFxChainsAreListedByNameWithTheirNumbersAsShortTexts) {
  mSong->InsertInstrument(0);
  TInstrumentSampleGenerator& generator = mSong->Instruments().At(0)->SampleGenerator();
  const char* chainNames[] = {"Chain A", "Chain B", "Chain C"};
  for (int i = 0; i < 3; ++i) {
    generator.InsertDeviceChain(i);
    generator.DeviceChains().At(i)->mName = TString(chainNames[i]);
  }
  mSong->ClearUndoHistory();
  // The device sits in the middle chain, so its own chain and the one before it are unavailable.
  // Chain C keeps its place in the full list as its number, "03", although it is the sole usable
  // target.
  TSideChainDevice& device = InsertInto<TSideChainDevice>(*generator.DeviceChains().At(1), 0);
  TSideChainDeviceView& view = ShowView<TSideChainDeviceView>(device);
  EXPECT_EQ(Names(view.ReceiverPopUp()->Entries()),
            (TSideChainNames{"None", "Chain A (N/A)", "Chain B (N/A)", "Chain C"}));
  EXPECT_EQ(Names(view.ReceiverPopUp()->BoxTexts()), (TSideChainNames{"N/A", "N/A", "N/A", "03"}));
}

TEST_F(SideChainDeviceViewTest, TheModeSwitchMutesTheSourceAsOneUndoStep) {
  TSideChainDevice& device = InsertInto<TSideChainDevice>(Chain(), 1);
  TSideChainDeviceView& view = ShowView<TSideChainDeviceView>(device);
  ASSERT_FALSE(device.mMuteSource.Value());
  EXPECT_EQ(Text(view.ModeSwitch()->OnButton()->Text()), "Mute Source");
  UserClick(*view.ModeSwitch()->OnButton());
  EXPECT_TRUE(device.mMuteSource.Value());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_FALSE(device.mMuteSource.Value());
}

TEST_F(SideChainDeviceViewTest, ADeviceOutsideAnyChainIgnoresTheEvents) {
  MakeTracks();
  TSideChainDevice& device = InsertInto<TSideChainDevice>(TrackChain(0), 1);
  // Removing the device from its chain may drop the last other reference, and the view and the
  // write below still need it.
  const TPtr<TSideChainDevice> hold(&device);
  TSideChainDeviceView& view = ShowView<TSideChainDeviceView>(device);
  const TSideChainNames before = Names(view.ReceiverPopUp()->Entries());
  TrackChain(0).RemoveDevice(&device, true);
  // The write still notifies the view, but the device now has no chain from which a list of
  // receivers could be built. The view must leave its items alone rather than look for one.
  device.DestChainIndex().mValue = 2.0f;
  EXPECT_EQ(Names(view.ReceiverPopUp()->Entries()), before);
}

TEST_F(SideChainDeviceViewTest, TheFactoryMakesTheSideChainViewForTheDevice) {
  TSideChainDevice& device = InsertInto<TSideChainDevice>(Chain(), 1);
  ASSERT_TRUE(BindNativeDeviceKinds());
  BindGenericNativeDeviceViews();
  // The row is looked up by the type name as text, so renaming the class in the device table
  // without changing this string makes the lookup fail.
  const TNativeDeviceCreators* kind = NativeDeviceBinding(NativeDeviceRowIndexOf(TString(u"TSideChainDevice")));
  ASSERT_NE(kind, nullptr);
  ASSERT_NE(kind->mCreateView, nullptr);
  const TPtr<TReferenceCountable> view(kind->mCreateView(&device));
  EXPECT_NE(dynamic_cast<TSideChainDeviceView*>(view.Get()), nullptr);
  // The bindings are made through free functions and not held by the fixture, so the test has to
  // take them down itself.
  UnbindNativeDevices();
}

TEST_F(SideChainDeviceViewTest, TheIndicatorLightsWhileTheInputIsConnected) {
  TCompressorDevice& compressor = InsertInto<TCompressorDevice>(Chain(), 1);
  const TPtr<TSideChainIndicatorView> indicator(new TSideChainIndicatorView(&compressor));
  Put(indicator.Get(), 0, 0);
  EXPECT_FALSE(indicator->IsConnected()) << "no query: not connected";
  EXPECT_EQ(Text(indicator->ResolveTooltipText()),
            "This device's side-chain can be feed from other tracks with a #Sidechain device.");
  EXPECT_EQ(indicator->Width(), indicator->Icon()->Width() + 2 * TSideChainIndicatorView::kIconMargin);

  // Static because the lambda below has no captures and can therefore read just variables of
  // static storage.
  static bool sConnected = true;
  compressor.SideChainInputConnectedQuery().Install([](const void*) { return sConnected; }, this);
  // The indicator asks the query when it is refreshed. Changing the flag notifies nobody, so every
  // change in this test is followed by a refresh.
  indicator->RefreshLinkedValues();
  EXPECT_TRUE(indicator->IsConnected());
  EXPECT_EQ(Text(indicator->ResolveTooltipText()),
            "This device's side-chain input currently is connected.\nOpen the mixer view and select this device, to "
            "see what feeds the side-chain.");
  EXPECT_EQ(indicator->Icon()->FirstColor(), TSkinColors::Instance()->mButton_Highlight_Font.Value());
  sConnected = false;
  indicator->RefreshLinkedValues();
  EXPECT_FALSE(indicator->IsConnected());
  EXPECT_EQ(indicator->Icon()->FirstColor(), TSkinColors::Instance()->mBody_Font.Value());
  // The query was installed under this test object as its key, and it is removed under the same
  // key before the object goes away.
  compressor.SideChainInputConnectedQuery().Remove(this);
}

}  // namespace
