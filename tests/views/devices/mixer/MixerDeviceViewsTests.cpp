/*
 * Shows mixer views on a live song and checks that the mapping names, routing entries, groove
 * controls and faders agree with the song's model. Tests mostly take the mixer device from slot 0
 * of a track's filter device chain, build a view on it, then act through the mouse or through the
 * value a widget shows. Changes made straight on the model are followed by Update() before the
 * widgets are read. Edits that are to be undone run inside a TManeuverScope, after the undo
 * history was cleared, so that a single Undo() takes back the whole edit.
 */
#include "views/devices/mixer/MixerDeviceViews.h"

#include "gui/widgets/Control.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/ButtonField.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/GlobalSongData.h"
#include "tests/support/StringPrinting.h"
#include "tests/views/MixerMetersTestSupport.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/devices/MidiMappingFrame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The cast gives null both for a control without a frame and for a frame of another class, so
// "(none)" stands for either case. The master's state switch is such a control.
std::string MappingNameOf(const TControl& control) {
  const auto* frame = dynamic_cast<const TMidiMappingFrame*>(control.MappingFrame());
  return frame ? Utf8(frame->TargetName()) : std::string("(none)");
}

class MixerDeviceViewsTest : public MixerMetersTest {
protected:
  void SetUp() override {
    MixerMetersTest::SetUp();
    // The routing menu's arrows.
    for (const char* name : {"ArrowUp", "ArrowDown"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 7, [](int x, int y) { return x == y ? 255 : 0; });
    }
  }
  // The index runs over the whole track list: sequencer tracks and groups first, then the master,
  // then the sends. It must lie within the list, since the result is dereferenced at once.
  TSequencerTrack& TrackAt(int index) const { return *mSong->Tracks().At(index); }
  // The master stands right behind the last sequencer track, so the track count is also its index.
  // Groups count too: ten tracks and a group put it at 11. Inserting a track moves it, so the
  // index has to be asked for again afterwards.
  int MasterIndex() const { return mSong->GetSequencerTrackCount(); }
};

// A track's number in a mapping name is its index plus one, padded to two digits, and a group is
// numbered like a plain track. Sends start again at 01 behind the master, which has no number at
// all.
TEST_F(MixerDeviceViewsTest, MappingNamesNumberTracksAndSends) {
  // Ten sequencer tracks, a group, the master and two sends.
  while (mSong->GetSequencerTrackCount() < 10) {
    // Inserting at the current count puts the new track just before the master, which moves on by
    // one with each pass.
    mSong->InsertTrack(mSong->GetSequencerTrackCount());
  }
  // Index 10 is the place behind the ten tracks. The group pushes the master to 11, and the two
  // sends appended next land on 12 and 13, so the master's index is read only after these inserts.
  mSong->InsertGroupTrack(10, false);
  mSong->InsertSendTrack(mSong->Tracks().Count());
  mSong->InsertSendTrack(mSong->Tracks().Count());
  const int master = MasterIndex();
  // Stops here if the order of the tracks is not the expected one, because the table below would
  // then compare the names of the wrong tracks.
  ASSERT_EQ(TrackAt(master).TrackKind(), TSequencerTrack::kTrackKindMaster);
  ASSERT_EQ(TrackAt(10).TrackKind(), TSequencerTrack::kTrackKindGroup);
  // In these rows the mute switch alone has a second target: the first name toggles, the
  // alternative sets. The master's switch has neither, so both its names are empty. Width carries
  // no (Pre) or (Post), unlike volume and panning.
  const struct {
    int mTrack;
    int mControl;
    const char* mName;
    const char* mAlternative;
  } cases[] = {
      {0, kMixerVolume, "Track Levels:Volume:Track XX (Pre):Track #01 [Set]", ""},
      {9, kMixerPanning, "Track Levels:Panning:Track XX (Pre):Track #10 [Set]", ""},
      {9, kMixerWidth, "Track Levels:Width:Track XX:Track #10 [Set]", ""},
      {10, kMixerStateSwitch, "Track Muting:Mute/Unmute:Track XX [Toggle]:Track #11 [Toggle]",
       "Track Muting:Mute/Unmute:Track XX [Set]:Track #11 [Set]"},
      {10, kMixerPostVolume, "Track Levels:Volume:Track XX (Post):Track #11 [Set]", ""},
      {master, kMixerStateSwitch, "", ""},
      {master, kMixerVolume, "Track Levels:Volume:Master Track (Pre) [Set]", ""},
      {master, kMixerPostPanning, "Track Levels:Panning:Master Track (Post) [Set]", ""},
      {master + 1, kMixerVolume, "Track Levels:Volume:Send Track XX (Pre):Send Track #01 [Set]", ""},
      {master + 2, kMixerStateSwitch, "Track Muting:Mute/Unmute:Send Track XX [Toggle]:Send Track #02 [Toggle]",
       "Track Muting:Mute/Unmute:Send Track XX [Set]:Send Track #02 [Set]"},
      {master + 2, kMixerPostPanning, "Track Levels:Panning:Send Track XX (Post):Send Track #02 [Set]", ""},
  };
  for (const auto& c : cases) {
    const TMixerMappingNames names = MixerMappingNames(TrackAt(c.mTrack), c.mControl);
    EXPECT_EQ(Utf8(names.mName), c.mName) << c.mTrack << " " << c.mControl;
    EXPECT_EQ(Utf8(names.mAlternativeName), c.mAlternative) << c.mTrack << " " << c.mControl;
  }
  EXPECT_TRUE(MixerPreViewTargetsAllowed(TrackAt(9)));
  // A send passes as well; here it stands at index 13, far below the limit that is tried next.
  EXPECT_TRUE(MixerPreViewTargetsAllowed(TrackAt(master + 2)));
  // The 65th track is past the mapper's 64 track targets.
  while (mSong->GetSequencerTrackCount() < 65) {
    // The new tracks go in behind the group and before the master, so indices 63 and 64 below are
    // plain sequencer tracks and not the master or a send.
    mSong->InsertTrack(mSong->GetSequencerTrackCount());
  }
  EXPECT_TRUE(MixerPreViewTargetsAllowed(TrackAt(63)));
  // Both sides of the limit are tried: index 63 is track number 64 and still has a target, index
  // 64 is number 65 and has none.
  EXPECT_FALSE(MixerPreViewTargetsAllowed(TrackAt(64)));
}

TEST_F(MixerDeviceViewsTest, ThePostViewStripOfATrackAndItsTargetsFollowTheTracksPlace) {
  // The second track is there for the swap further down.
  mSong->InsertTrack(1);
  TTrackMixerDevice& mixer = *dynamic_cast<TTrackMixerDevice*>(TrackAt(0).FilterDevices().GetDevice(0));
  TTrackMixerPostDeviceView& view = Show(new TTrackMixerPostDeviceView(&mixer), 10, 20, 300, 120);
  EXPECT_FALSE(view.HasHeader());
  EXPECT_FALSE(view.IsSelectable());
  EXPECT_EQ(MappingNameOf(*view.PostVolumeField()), "Track Levels:Volume:Track XX (Post):Track #01 [Set]");
  EXPECT_EQ(MappingNameOf(*view.PostPanningField()), "Track Levels:Panning:Track XX (Post):Track #01 [Set]");
  EXPECT_EQ(TrackAt(0).MeterBlock().mMeterViewCount.load(), 1) << "the strip's meter is shown";
  // Moving the track renames its targets.
  LetTimePass();
  // The view stays bound to the same mixer device, whose track goes from index 0 to index 1. The
  // name must therefore change from #01 to #02 without the view being built again.
  mSong->SwapTracks(0, 1);
  EXPECT_EQ(MappingNameOf(*view.PostVolumeField()), "Track Levels:Volume:Track XX (Post):Track #02 [Set]");

  // A drag on the post-volume slider sets the parameter; one undo restores it.
  TMixerVolumeSlider* slider = nullptr;
  // Searches the view tree with an explicit stack and stops at the first volume slider it meets.
  // Children are pushed in order and taken from the back, so the last child is looked at first.
  std::vector<TView*> pending{&view};
  while (!pending.empty() && !slider) {
    TView* next = pending.back();
    pending.pop_back();
    slider = dynamic_cast<TMixerVolumeSlider*>(next);
    for (const TPtr<TView>& child : next->Children()) {
      pending.push_back(child.Get());
    }
  }
  ASSERT_NE(slider, nullptr);
  const float before = mixer.PostVolume().mValue.Value();
  // With an empty history, the Undo() below can only take back the drag.
  mSong->ClearUndoHistory();
  const TRectT<int> track = slider->SliderRect();
  {
    const TManeuverScope step(mSong.Get());
    // The press lands 10 pixels above the lower end of the slider's rectangle and the drag ends 12
    // pixels below its top, on the same x, so the mouse covers nearly the whole travel.
    Press(track.mX + track.mWidth / 2, track.mY + track.mHeight - 10);
    Drag(track.mX + track.mWidth / 2, track.mY + 12);
    Release(track.mX + track.mWidth / 2, track.mY + 12);
  }
  // Without this check a drag that missed the slider would go unnoticed, as the comparison after
  // the undo would hold anyway.
  EXPECT_NE(mixer.PostVolume().mValue.Value(), before);
  mSong->Undo();
  EXPECT_EQ(mixer.PostVolume().mValue.Value(), before);
}

TEST_F(MixerDeviceViewsTest, TheFactoryMakesTheStripsOfMixerDevicesOnly) {
  // The instance has to exist before Instance() is dereferenced and before the mixer views are
  // registered with it. This test makes it and takes it down again at the end.
  TFilterDeviceViewFactory::CreateInstance()->OnCreated();
  TFilterDeviceViewFactory& factory = *TFilterDeviceViewFactory::Instance();
  RegisterMixerDeviceViews(factory);
  // The creator is called right below, so an empty one has to end the test here.
  ASSERT_TRUE(factory.PostDeviceViewCreator());
  const TPtr<TView> track = factory.PostDeviceViewCreator()(Chain().GetDevice(0));
  EXPECT_NE(dynamic_cast<TTrackMixerPostDeviceView*>(track.Get()), nullptr);
  EXPECT_FALSE(factory.PostDeviceViewCreator()(&Device(1))) << "a panel device has no strip";
  TFilterDevice* master = TrackAt(MasterIndex()).FilterDevices().GetDevice(0);
  const TPtr<TView> masterStrip = factory.PostDeviceViewCreator()(master);
  ASSERT_NE(masterStrip, nullptr);
  const TPtr<TSampleMixerDevice> sampleMixer(new TSampleMixerDevice());
  // The temporary pointer returned by the creator lives until the end of the whole statement, so
  // the view still exists while the cast looks at its class.
  EXPECT_NE(dynamic_cast<TSampleMixerPostDeviceView*>(factory.PostDeviceViewCreator()(sampleMixer.Get()).Get()),
            nullptr);
  // The pre views by the mixers' classes.
  EXPECT_NE(dynamic_cast<TTrackMixerDeviceView*>(factory.CreateView(Chain().GetDevice(0)).Get()), nullptr);
  // The master has no pre view class of its own; it shares the one of the tracks.
  EXPECT_NE(dynamic_cast<TTrackMixerDeviceView*>(factory.CreateView(master).Get()), nullptr);
  EXPECT_NE(dynamic_cast<TSampleMixerDeviceView*>(factory.CreateView(sampleMixer.Get()).Get()), nullptr);
  TFilterDeviceViewFactory::DestroyInstance();
}

// The three views are built but never shown; their controls and mapping frames can be read right
// after construction.
TEST_F(MixerDeviceViewsTest, ThePreViewOfEachTrackKind) {
  mSong->InsertGroupTrack(1, false);
  const int master = MasterIndex();
  // Looks the track up at the time of the call, so it follows the order of the tracks after the
  // group was inserted.
  const auto mixerOf = [this](int track) {
    return dynamic_cast<TTrackMixerDevice*>(TrackAt(track).FilterDevices().GetDevice(0));
  };
  const TPtr<TTrackMixerDeviceView> normal(new TTrackMixerDeviceView(mixerOf(0)));
  EXPECT_NE(normal->DelayBox(), nullptr);
  EXPECT_TRUE(normal->StateSwitch()->IsEnabled());
  EXPECT_EQ(MappingNameOf(*normal->VolumeSlider()->Slider()), "Track Levels:Volume:Track XX (Pre):Track #01 [Set]");
  EXPECT_EQ(MappingNameOf(*normal->StateSwitch()),
            "Track Muting:Mute/Unmute:Track XX [Toggle]:Track #01 [Toggle]");
  const TPtr<TTrackMixerDeviceView> group(new TTrackMixerDeviceView(mixerOf(1)));
  EXPECT_EQ(group->DelayBox(), nullptr) << "a group track has no delay";
  EXPECT_EQ(MappingNameOf(*group->WidthSlider()->Slider()), "Track Levels:Width:Track XX:Track #02 [Set]");
  const TPtr<TTrackMixerDeviceView> masterView(new TTrackMixerDeviceView(mixerOf(master)));
  EXPECT_EQ(masterView->DelayBox(), nullptr);
  EXPECT_FALSE(masterView->StateSwitch()->IsEnabled());
  // Agrees with the empty mapping names of the master's switch: without a target the control gets
  // no mapping frame.
  EXPECT_EQ(MappingNameOf(*masterView->StateSwitch()), "(none)");
  EXPECT_EQ(MappingNameOf(*masterView->PanningSlider()->Slider()), "Track Levels:Panning:Master Track (Pre) [Set]");
}

TEST_F(MixerDeviceViewsTest, TheRoutingEntryCountsTheNestingLevel) {
  TSequencerTrack& track = TrackAt(0);
  TTrackMixerDeviceView& view =
      Show(new TTrackMixerDeviceView(dynamic_cast<TTrackMixerDevice*>(track.FilterDevices().GetDevice(0))), 0, 0,
           400, 200);
  // The entry shown is the nesting level plus the stored routing, here 2 + 0 = 2. Writing goes the
  // other way: entry 0 is stored as 0 - 2 = -2.
  track.mGroupNestingLevel = 2;
  track.mTrackRouting = 0;
  Update();
  TValue<int>* shown = view.RoutingMenu()->Value();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Value(), 2);
  mSong->ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    // Sets the value behind the menu instead of clicking an entry, which takes the same way back
    // to the track's routing.
    shown->SetValue(0);
  }
  EXPECT_EQ(track.mTrackRouting.Value(), -2);
  mSong->Undo();
  EXPECT_EQ(track.mTrackRouting.Value(), 0);
}

TEST_F(MixerDeviceViewsTest, TheSampleChainRoutingWithoutTrackTargets) {
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  mSong->Instruments().AppendNode(instrument.Get());
  TSampleFilterDeviceChain* chain = instrument->SampleGenerator().InsertDeviceChain(0);
  ASSERT_NE(chain, nullptr);
  TSampleMixerDeviceView& view = Show(new TSampleMixerDeviceView(chain->GetMixerDevice()), 0, 0, 400, 200);
  // The plug-in's song routes sample chains to output pairs: -1 shows as the first.
  EXPECT_FALSE(view.RoutesToTracks());
  chain->mRoutingIndex = -1;
  Update();
  EXPECT_EQ(view.RoutingMenu()->Value()->Value(), 0);
  mSong->ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    // Entry 1 is stored as 1, without an offset, while the stored -1 was shown as entry 0. The
    // undo therefore has to bring back the -1 itself and not the 0 that was on show.
    view.RoutingMenu()->Value()->SetValue(1);
  }
  EXPECT_EQ(chain->mRoutingIndex.Value(), 1);
  mSong->Undo();
  EXPECT_EQ(chain->mRoutingIndex.Value(), -1);
}

TEST_F(MixerDeviceViewsTest, TheMastersGrooveFollowsItsSwitchAndItsPresets) {
  TFilterDevice* device = TrackAt(MasterIndex()).FilterDevices().GetDevice(0);
  TTrackMixerPostDeviceView& view =
      Show(new TTrackMixerPostDeviceView(dynamic_cast<TTrackMixerDevice*>(device)), 0, 0, 700, 160);
  TGlobalSongData& data = mSong->GlobalSongData();
  // The presets belong to the views' preferences while the amounts belong to the song, so the
  // clicks below copy between two separate stores.
  TObservableList<TObservableList<TObservableBaseType<int>>>& presets =
      TKorvaneSongViewsPrefs::Instance()->mUserShuffles;
  // Presets 2 and 5 are used below, so the list has to be complete before the test goes on.
  ASSERT_EQ(presets.Count(), 10);
  ASSERT_NE(view.GroovePresets(), nullptr);
  ASSERT_EQ(view.GrooveSliders().size(), 4u);
  data.mShuffleIsActive = false;
  Update();
  EXPECT_FALSE(view.GroovePresets()->IsEnabled());
  for (const TPtr<TView>& slider : view.GrooveSliders()) {
    // The sliders are handed out as plain views; the cast to a reference throws if one of them is
    // not a control.
    EXPECT_FALSE(dynamic_cast<TControl&>(*slider).IsEnabled());
  }
  data.mShuffleIsActive = true;
  Update();
  EXPECT_TRUE(view.GroovePresets()->IsEnabled());
  // A right click stores the song's amounts in the preset, a left click brings a preset back.
  for (int i = 0; i < 4; ++i) {
    // Gives 10, 20, 30 and 40, four different amounts, so that a mixed-up order in the stored
    // preset would show.
    data.mShuffleAmounts.At(i)->SetValue(10 * (i + 1));
  }
  ClickCentreOf(*view.GroovePresets()->ButtonAt(2), true);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(presets.At(2)->At(i)->Value(), 10 * (i + 1)) << i;
  }
  for (int i = 0; i < 4; ++i) {
    // A value that none of the song's amounts has, so the click on preset 5 must change all four
    // of them.
    presets.At(5)->At(i)->SetValue(7);
  }
  mSong->ClearUndoHistory();
  {
    const TManeuverScope step(mSong.Get());
    ClickCentreOf(*view.GroovePresets()->ButtonAt(5));
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(data.mShuffleAmounts.At(i)->Value(), 7) << i;
  }
  mSong->Undo();
  // The last amount was 10 * (3 + 1) = 40 before the preset was loaded, and one undo brings it
  // back.
  EXPECT_EQ(data.mShuffleAmounts.At(3)->Value(), 40);
}

}  // namespace
