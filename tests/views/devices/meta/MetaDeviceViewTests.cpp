// The meta device view base and its link view creators: the track, effect and parameter menus
// for the three chain families, rows with and without the track chooser, the write order of a
// choice and its undo, the rebuilds the documents cause, the watches gone with the view, the
// link meters.

#include "tests/views/devices/meta/MetaDeviceViewTestSupport.h"

#include "document/DocumentList.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/SplitterDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/meta/MetaMixerDevice.h"
#include "model/devices/meta/SignalFollowerDevice.h"
#include "model/devices/meta/VivuzDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/FilterDeviceParameterControls.h"

namespace {

using TNames = std::vector<std::string>;

// Checks the menus through which a meta device picks its target: a track or chain, then a device
// in it, then a parameter of that device. A test places a device in a chain, shows a TMetaTestView
// over it, makes choices through ChooseIn and compares the menu texts, the stored link values and
// the undo history. The link stores indices from 0 with -1 for the current chain or for none. The
// track and device menus put an extra first entry in front, so their entry is the stored index
// plus 1. The helpers clear the undo history when they finish, so that it holds only the user's
// choices.
class MetaDeviceViewsTest : public MetaDeviceViewTest {
protected:
  // Five sequencer tracks, the master, two sends; the first track keeps the fixture's chain.
  void MakeTracks() {
    // Track 0 is already there with the fixture's chain, so the loop adds tracks 1 to 4 in front
    // of the master.
    for (int i = 1; i < 5; ++i) {
      mSong->InsertTrack(i);
    }
    // Read before the sends go in, while the master is still the last track. With five sequencer
    // tracks it is index 5, and the sends become 6 and 7.
    const int master = mSong->Tracks().Count() - 1;
    mSong->InsertSendTrack(master + 1);
    mSong->InsertSendTrack(master + 2);
    // One name for each of the eight tracks, in index order. The loop reads this array by track
    // index, so more tracks need more names.
    const char* names[] = {"Kick", "Snare", "Hat", "Bass", "Lead", "Master", "Verb", "Delay"};
    for (int i = 0; i < mSong->Tracks().Count(); ++i) {
      mSong->Tracks().At(i)->mName = TString(names[i]);
    }
    mSong->ClearUndoHistory();
  }
  TTrackFilterDeviceChain& TrackChain(int index) const { return mSong->Tracks().At(index)->FilterDevices(); }
  // With the tracks of MakeTracks: a meta mixer on track 3 whose link drives "Gain" of device
  // A on track 1.
  TMetaMixerDevice& MixerOnTrackThreeDrivingGainOfA() {
    MakeTracks();
    // Index 1 is right behind the track's own mixer, which holds index 0 of the chain.
    TMetaMixerDevice& mixer = InsertMeta<TMetaMixerDevice>(TrackChain(2), 1);
    TMetaDeviceLink& link = mixer.Link(0);
    // The values are stored indices: track 0, its device 1, which is A behind the track mixer, and
    // parameter 0, which is Gain. The menus show the track as entry 1 and the device as entry 2.
    link.Track().mValue = 0.0f;
    link.Effect().mValue = 1.0f;
    link.Parameter().mValue = 0.0f;
    mSong->ClearUndoHistory();
    return mixer;
  }
  static TNames EffectEntries(TMetaDeviceLinkViewCreator& creator) {
    return Texts(creator.EffectChooser()->Entries());
  }
};

TEST_F(MetaDeviceViewsTest, TheTrackMenuNumbersTracksNamesMasterAndSendsAndMarksEarlierTracksForAFollower) {
  MakeTracks();
  // The follower sits on Hat, index 2. Kick and Snare come before it and are marked, while its own
  // track and everything after it stay available.
  TSignalFollowerDevice& follower = InsertMeta<TSignalFollowerDevice>(TrackChain(2), 1);
  TMetaTestView& view = ShowMeta(follower);
  TMetaDeviceLinkViewCreator& creator = view.Creator();
  ASSERT_TRUE(creator.IsChainChoosable());
  EXPECT_EQ(Texts(creator.TrackChooser()->Entries()),
            (TNames{"Current Track", "Kick (N/A)", "Snare (N/A)", "03: Hat", "04: Bass", "05: Lead", "Mst: Master",
                    "S1: Verb", "S2: Delay"}));
  // The short texts run parallel to the entries, one for each. An unavailable track shows N/A here
  // in place of its number.
  EXPECT_EQ(Texts(creator.TrackChooser()->BoxTexts()), (TNames{"CT", "N/A", "N/A", "03", "04", "05", "Mst", "S1", "S2"}));
  EXPECT_EQ(creator.TrackChooser()->CurrentValue(), 0) << "the current track";

  // An unavailable track cannot be chosen.
  ChooseIn(*creator.TrackChooser(), 1);
  // The refused choice leaves -1, the current track, in the link and adds no undo step.
  EXPECT_EQ(follower.Link(0).Track().mValue.Value(), -1.0f);
  EXPECT_EQ(creator.TrackChooser()->CurrentValue(), 0);
  EXPECT_FALSE(mSong->CanUndo());

  // A later track lists its devices plainly.
  ChooseIn(*creator.TrackChooser(), 4);
  EXPECT_EQ(follower.Link(0).Track().mValue.Value(), 3.0f);
  const TNames later = EffectEntries(creator);
  ASSERT_EQ(later.size(), 2u) << "None and the track's mixer";
  EXPECT_EQ(later[1].find("(N/A)"), std::string::npos);
}

TEST_F(MetaDeviceViewsTest, AFollowerInItsOwnChainMarksTheDevicesBeforeIt) {
  // The mixer, A, B, then the follower as the fourth device, then C and D.
  TSignalFollowerDevice& follower = InsertMeta<TSignalFollowerDevice>(Chain(), 3);
  TMetaTestView& view = ShowMeta(follower);
  const TNames entries = EffectEntries(view.Creator());
  // "None" plus six devices: the mixer, A, B, the follower, C and D. The device at chain index n
  // is entry n + 1.
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[0], "None");
  EXPECT_NE(entries[1].find(" (N/A)"), std::string::npos) << entries[1];
  EXPECT_EQ(entries[2], "A (N/A)");
  EXPECT_EQ(entries[3], "B (N/A)");
  // The follower's own entry carries no mark; the marks end with the device directly before it.
  EXPECT_EQ(entries[4], Text(follower.GetDisplayName()));
  EXPECT_EQ(entries[5], "C");
  EXPECT_EQ(entries[6], "D");

  // The devices before it cannot be chosen, the ones after it can.
  ChooseIn(*view.Creator().EffectChooser(), 2);
  EXPECT_EQ(follower.Link(0).Effect().mValue.Value(), -1.0f);
  // Entry 6 is D, stored as 6 - 1 = 5.
  ChooseIn(*view.Creator().EffectChooser(), 6);
  EXPECT_EQ(follower.Link(0).Effect().mValue.Value(), 5.0f);
  EXPECT_EQ(view.Creator().EffectChooser()->CurrentValue(), 6);
}

TEST_F(MetaDeviceViewsTest, AnyOtherMetaDeviceListsEveryDeviceAndTrackPlainly) {
  MakeTracks();
  TMetaMixerDevice& mixer = InsertMeta<TMetaMixerDevice>(TrackChain(2), 1);
  TMetaTestView& view = ShowMeta(mixer);
  // Kick comes before the mixer's track just as it does in the follower test, yet it has its
  // number and no mark. The restriction depends on the kind of meta device.
  EXPECT_EQ(Texts(view.Creator().TrackChooser()->Entries())[1], "01: Kick");
  ChooseIn(*view.Creator().TrackChooser(), 1);
  EXPECT_EQ(EffectEntries(view.Creator()), (TNames{"None", Text(Chain().GetDevice(0)->GetDisplayName()), "A", "B", "C", "D"}));
}

TEST_F(MetaDeviceViewsTest, SampleFxChainsAreOfferedByNameWithTheirNumbersAsShortTexts) {
  if (mSong->Instruments().Count() == 0) {
    mSong->InsertInstrument(0);
  }
  TInstrumentSampleGenerator& generator = mSong->Instruments().At(0)->SampleGenerator();
  // Tops up to at least two chains, whatever the instrument started with, so that one chain lies
  // before the follower's and the indices 0 and 1 exist.
  while (generator.DeviceChains().Count() < 2) {
    generator.InsertDeviceChain(generator.DeviceChains().Count());
  }
  generator.DeviceChains().At(0)->mName = TString(u"Dry");
  generator.DeviceChains().At(1)->mName = TString(u"Wet");
  // The follower is in the second chain, so Dry comes before it and is marked. Wet is the
  // follower's own chain and can also be picked by name.
  TSignalFollowerDevice& follower = InsertMeta<TSignalFollowerDevice>(*generator.DeviceChains().At(1), 0);
  TMetaTestView& view = ShowMeta(follower);
  EXPECT_EQ(Texts(view.Creator().TrackChooser()->Entries()), (TNames{"Current FX Chain", "Dry (N/A)", "Wet"}));
  // An available chain shows its number counted from 1, so index 1 reads "02".
  EXPECT_EQ(Texts(view.Creator().TrackChooser()->BoxTexts()), (TNames{"Cur", "N/A", "02"}));

  // A chain name change rebuilds the track menu alone.
  const TMetaDeviceLinkViewCreator::TRebuildCounts before = view.Creator().RebuildCounts();
  generator.DeviceChains().At(1)->mName = TString(u"Wide");
  EXPECT_EQ(Texts(view.Creator().TrackChooser()->Entries()).back(), "Wide");
  EXPECT_EQ(view.Creator().RebuildCounts().mTrack, before.mTrack + 1);
  EXPECT_EQ(view.Creator().RebuildCounts().mEffect, before.mEffect);
}

TEST_F(MetaDeviceViewsTest, ContainerLayersChooseAmongSeveralAndAOneLayerContainerDropsTheTrackChooser) {
  // Several layers: named by the container, "Layer NN" without a name.
  const TPtr<TSplitterDevice> splitter(new TSplitterDevice());
  Chain().InsertDevice(splitter.Get(), Chain().DeviceCount(), true);
  ASSERT_GE(splitter->ChainCount(), 2);
  splitter->Chain(0).mChainName = TString(u"Low");
  // An empty name makes the menu fall back to the layer's number: index 1 becomes "Layer 02", with
  // "02" as its short text.
  splitter->Chain(1).mChainName = TString();
  TMetaMixerDevice& layered = InsertMeta<TMetaMixerDevice>(splitter->Chain(0), 0);
  TMetaTestView& view = ShowMeta(layered);
  const TNames layers = Texts(view.Creator().TrackChooser()->Entries());
  // The "Current Layer" entry plus at least two layers. The splitter may have more, so the size is
  // a lower bound and only the first three entries are compared.
  ASSERT_GE(layers.size(), 3u);
  EXPECT_EQ(layers[0], "Current Layer");
  EXPECT_EQ(layers[1], "Low");
  EXPECT_EQ(layers[2], "Layer 02");
  EXPECT_EQ(Texts(view.Creator().TrackChooser()->BoxTexts())[2], "02");
  // Ends the first view, so the reference to it must not be used past this point.
  CloseMeta();

  // One layer: only the current chain, and the effect chooser takes the track chooser's room.
  const TPtr<TRodudiDevice> container(new TRodudiDevice());
  Chain().InsertDevice(container.Get(), Chain().DeviceCount(), true);
  ASSERT_EQ(container->ChainCount(), 1);
  TMetaMixerDevice& inner = InsertMeta<TMetaMixerDevice>(container->Chain(0), 0);
  TMetaTestView& single = ShowMeta(inner);
  TMetaDeviceLinkViewCreator& creator = single.Creator();
  EXPECT_FALSE(creator.IsChainChoosable());
  EXPECT_EQ(Texts(creator.TrackChooser()->Entries()), (TNames{"Current Chain"}));
  EXPECT_EQ(Texts(creator.TrackChooser()->BoxTexts()), (TNames{"Cur"}));
  // The chooser still exists and has its one entry; it just has no parent. Code that reaches it
  // through the creator keeps working.
  EXPECT_EQ(creator.TrackChooser()->Parent(), nullptr) << "left out of the row";
  EXPECT_EQ(creator.EffectChooser()->Width(),
            TMetaDeviceLinkViewCreator::kChooserWidth + 13 + TMetaDeviceLinkViewCreator::kIndicatorSize);
  // Wider by the same 13 as the effect chooser but without the indicator's size, so the two
  // choosers differ by kIndicatorSize.
  EXPECT_EQ(creator.ParameterChooser()->Width(), TMetaDeviceLinkViewCreator::kChooserWidth + 13);
}

TEST_F(MetaDeviceViewsTest, CompactRowsReadOutNForSeveralLinksAndDestForOne) {
  TVivuzDevice& vivuz = InsertMeta<TVivuzDevice>(Chain(), Chain().DeviceCount());
  TMetaTestView& view = ShowMeta(vivuz, TMetaTestRow::kCompact);
  ASSERT_EQ(view.LinkViewCreators().size(), 9u);
  // Each creator must be tied to the link of its own index. A mix-up would let a row edit another
  // row's target.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(view.Creator(i).LinkIndex(), i);
    EXPECT_EQ(view.Creator(i).Link(), &vivuz.Link(i));
  }
  // The caption is the row's first child. The cast to a reference throws if that child is not a
  // text view, so a changed row layout fails the test instead of reading a wrong object.
  const auto caption = [](const TView& row) { return Text(dynamic_cast<const TTextView&>(*row.ChildAt(0)).Text()); };
  EXPECT_EQ(caption(*view.mRows[0]), "Out 1");
  // Captions count from 1, so the row of link 8 reads "Out 9".
  EXPECT_EQ(caption(*view.mRows[8]), "Out 9");
  ASSERT_NE(view.Creator().MinValueBox(), nullptr);
  EXPECT_EQ(view.Creator().MinValueBox()->Size(), TPointT<int>(92, 18));
  EXPECT_EQ(view.Creator().ScalingChooser()->Tooltip(), TString(u"Configure the output scaling."));

  TMetaMixerDevice& mixer = InsertMeta<TMetaMixerDevice>(Chain(), Chain().DeviceCount());
  // ShowMeta replaces the earlier view, so the first view and its rows are not used from here on.
  TMetaTestView& single = ShowMeta(mixer, TMetaTestRow::kCompact);
  EXPECT_EQ(caption(*single.mRows[0]), "Dest.");
}

TEST_F(MetaDeviceViewsTest, AChoiceWritesParameterEffectTrackInOrderAsOneUndoStep) {
  TMetaMixerDevice& mixer = MixerOnTrackThreeDrivingGainOfA();
  TMetaDeviceLink& link = mixer.Link(0);
  TMetaTestView& view = ShowMeta(mixer);
  TMetaDeviceLinkViewCreator& creator = view.Creator();
  EXPECT_EQ(creator.TrackChooser()->CurrentValue(), 1);
  EXPECT_EQ(creator.EffectChooser()->CurrentValue(), 2);

  // Attached after the link was set up and the view was built, so the log holds only what the
  // choices write.
  const TPtr<TLinkWriteLog> log(new TLinkWriteLog(link));
  ChooseIn(*creator.TrackChooser(), 2);
  // The dependent values are cleared first and the track is written last. In the other order the
  // old device index would for a moment point into the new track's chain. Entry 2 is stored as
  // track 1.
  EXPECT_EQ(log->mWrites, (std::vector<std::pair<std::string, int>>{{"Parameter", -1}, {"Effect", -1}, {"Track", 1}}));
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  // One undo must restore all three values. If each write were a step of its own, only the last
  // one would come back.
  EXPECT_EQ(link.Track().mValue.Value(), 0.0f);
  EXPECT_EQ(link.Effect().mValue.Value(), 1.0f);
  EXPECT_EQ(link.Parameter().mValue.Value(), 0.0f);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";

  // A device choice resets the parameter first.
  log->mWrites.clear();
  ChooseIn(*creator.EffectChooser(), 3);
  // Entry 3 is stored as device index 2. The track is not written, because the device is picked
  // within the same track.
  EXPECT_EQ(log->mWrites, (std::vector<std::pair<std::string, int>>{{"Parameter", -1}, {"Effect", 2}}));
}

TEST_F(MetaDeviceViewsTest, ParameterEntriesSkipParametersThatCannotBeAutomated) {
  // Hidden and Internal are given a last value of their own, 0 and 4, while Cutoff and Resonance
  // leave it at its default. Only the two with the default appear in the menu below.
  TWidgetTestDevice& target = NewDevice({{u"Hidden", TFilterDeviceParameter::kRamped, 0, 1, 0, 0},
                                         {u"Cutoff", TFilterDeviceParameter::kRamped, 0, 1, 0},
                                         {u"Internal", TFilterDeviceParameter::kRamped, 0, 1, 0, 4},
                                         {u"Resonance", TFilterDeviceParameter::kRamped, 0, 1, 0}});
  TMetaMixerDevice& mixer = InsertMeta<TMetaMixerDevice>(Chain(), 1);
  TMetaTestView& view = ShowMeta(mixer);
  TMetaDeviceLinkViewCreator& creator = view.Creator();
  // Looked up after the mixer was inserted, because an insertion at index 1 moves the devices
  // behind it by one.
  const int targetEntry = Chain().IndexOfDevice(&target) + 1;
  ChooseIn(*creator.EffectChooser(), targetEntry);
  // Runs what the chooser runs before its list opens, so the entries are read as the user would
  // find them.
  creator.ParameterChooser()->mBeforeOpenAction();
  // The device's own bypass parameter comes first.
  EXPECT_EQ(Texts(creator.ParameterChooser()->Entries()), (TNames{"None", "Active / Bypassed", "Cutoff", "Resonance"}));

  ChooseIn(*creator.ParameterChooser(), 3);
  // The link stores the parameter's index in the device and not its place in the menu. Hidden and
  // Internal take up an index but have no entry, so subtracting 1 from the entry would give the
  // wrong parameter.
  const int resonance = Parameter(3).IndexInDevice();
  EXPECT_EQ(mixer.Link(0).Parameter().mValue.Value(), float(resonance));
  EXPECT_EQ(mixer.Link(0).GetDestinationParameter(), &Parameter(3));
  EXPECT_EQ(creator.ParameterChooser()->CurrentValue(), 3);
  EXPECT_EQ(creator.WatchedParameter(), &Parameter(3));

  // A rename of the destination parameter reaches its menu.
  Parameter(3).DisplayName() = TString(u"Reso");
  EXPECT_EQ(Texts(creator.ParameterChooser()->Entries()).back(), "Reso");
  ChooseIn(*creator.ParameterChooser(), 0);
  EXPECT_EQ(mixer.Link(0).Parameter().mValue.Value(), -1.0f);
}

TEST_F(MetaDeviceViewsTest, StoredIndicesThatPointAtNothingShowNoneAndWriteNothing) {
  TMetaMixerDevice& mixer = InsertMeta<TMetaMixerDevice>(Chain(), 1);
  TMetaDeviceLink& link = mixer.Link(0);
  // All three indices lie far beyond what the song holds, as if the targets had been removed since
  // they were stored.
  link.Track().mValue = 40.0f;
  link.Effect().mValue = 60.0f;
  link.Parameter().mValue = 90.0f;
  mSong->ClearUndoHistory();
  TMetaTestView& view = ShowMeta(mixer);
  TMetaDeviceLinkViewCreator& creator = view.Creator();
  // Here -1 means that no entry matches, so the box shows its placeholder. It must not fall back
  // to entry 0, which would claim the current track. Device and parameter do fall back to entry 0,
  // "None".
  EXPECT_EQ(creator.TrackEntry(), -1);
  EXPECT_EQ(Text(creator.TrackChooser()->PlaceholderText()), "NA");
  EXPECT_EQ(creator.EffectEntry(), 0);
  EXPECT_EQ(creator.ParameterEntry(), 0);
  EXPECT_EQ(EffectEntries(creator), (TNames{"None"}));
  EXPECT_FALSE(mSong->CanUndo()) << "nothing written until the user chooses";
  // The unusable value stays in the link. Showing a view must not change the song.
  EXPECT_EQ(link.Track().mValue.Value(), 40.0f);
}

TEST_F(MetaDeviceViewsTest, TrackRenamesRebuildTheTrackMenuAndDeviceChangesAllThree) {
  MakeTracks();
  TMetaMixerDevice& mixer = InsertMeta<TMetaMixerDevice>(TrackChain(2), 1);
  TMetaTestView& view = ShowMeta(mixer);
  const TMetaDeviceLinkViewCreator& creator = view.Creator();
  TMetaDeviceLinkViewCreator::TRebuildCounts before = creator.RebuildCounts();
  // Exactly 1, from the RebuildAll calls at the end of the view's constructor. A higher number
  // would mean that building the view filled a menu twice.
  EXPECT_EQ(before.mTrack, 1);
  EXPECT_EQ(before.mEffect, 1);
  EXPECT_EQ(before.mParameter, 1);

  mSong->Tracks().At(3)->mName = TString(u"Sub");
  EXPECT_EQ(creator.RebuildCounts().mTrack, before.mTrack + 1);
  EXPECT_EQ(creator.RebuildCounts().mEffect, before.mEffect);
  EXPECT_EQ(creator.RebuildCounts().mParameter, before.mParameter);
  EXPECT_EQ(Texts(creator.TrackChooser()->Entries())[4], "04: Sub");

  before = creator.RebuildCounts();
  // The device goes to track index 4, which the mixer neither sits on nor targets. All three menus
  // are rebuilt even so.
  AppendPanel(TrackChain(4), "E");
  EXPECT_EQ(creator.RebuildCounts().mTrack, before.mTrack + 1);
  EXPECT_EQ(creator.RebuildCounts().mEffect, before.mEffect + 1);
  EXPECT_EQ(creator.RebuildCounts().mParameter, before.mParameter + 1);
}

TEST_F(MetaDeviceViewsTest, NoWatchOfTheCreatorsOutlivesTheView) {
  TMetaMixerDevice& mixer = MixerOnTrackThreeDrivingGainOfA();
  TMetaDeviceLink& link = mixer.Link(0);
  TFilterDevice& destination = *Chain().GetDevice(1);
  TFilterDeviceParameter& gain = *destination.ParameterAt(0);
  // Covers each level a creator listens to: the song's tracks and devices, the three link values,
  // and the name of the device and of the parameter now targeted.
  std::vector<TObservable*> watched = {&mSong->Tracks().GetAddedRemovedOrSwappedObservable(),
                                       &mSong->TrackDevicesChangedObservable(),
                                       &mSong->TrackNameChangedObservable(),
                                       &link.Track().mValue,
                                       &link.Effect().mValue,
                                       &link.Parameter().mValue,
                                       &destination.NameChangedObservable(),
                                       &gain.DisplayName()};
  std::vector<int> before;
  for (TObservable* observable : watched) {
    // Other listeners may already be attached, so each count is compared with its own starting
    // value and not with zero.
    before.push_back(observable->NotifierCount());
  }
  {
    TMetaTestView& view = ShowMeta(mixer);
    EXPECT_EQ(view.Creator().WatchedDevice(), &destination);
    EXPECT_EQ(view.Creator().WatchedParameter(), &gain);
    for (size_t i = 0; i < watched.size(); ++i) {
      // Without this check the comparison after closing would also pass for a view that never
      // watched anything.
      EXPECT_GT(watched[i]->NotifierCount(), before[i]) << i;
    }
  }
  CloseMeta();
  for (size_t i = 0; i < watched.size(); ++i) {
    // Equal and not merely lower: a leftover watch would call into a view that is gone, and a
    // smaller count would mean that somebody else's watch was removed.
    EXPECT_EQ(watched[i]->NotifierCount(), before[i]) << i;
  }
}

TEST_F(MetaDeviceViewsTest, ADeviceWithoutLinksHasNoCreatorsAndRebuildsNothing) {
  // A meta device outside any chain with no links: a view of its own kind.
  class TLinklessMeta : public TMetaDevice {
  public:
    TLinklessMeta() : TMetaDevice(TString(u"Linkless"), TString(u"Linkless"), TString(u"Lnk"), 0) {}
  };
  const TPtr<TLinklessMeta> device(new TLinklessMeta());
  const TPtr<TMetaDeviceView> view(new TMetaDeviceView(device.Get()));
  EXPECT_TRUE(view->LinkViewCreators().empty());
  // These three have no result to compare. The test passes if they return with an empty list of
  // creators.
  view->RebuildAllTrackMenus();
  view->RebuildAllEffectMenus();
  view->RebuildAllParameterMenus();
}

TEST_F(MetaDeviceViewsTest, OutsideAnyChainTheMenusHoldOnlyThePlaceholderAndNone) {
  const TPtr<TMetaMixerDevice> loose(new TMetaMixerDevice());
  TMetaTestView& view = ShowMeta(*loose);
  TMetaDeviceLinkViewCreator& creator = view.Creator();
  // Without a chain there is not even an entry for the current one. This differs from a bad stored
  // index, where the list is filled but nothing in it matches.
  EXPECT_FALSE(creator.TrackChooser()->HasEntries());
  EXPECT_EQ(Text(creator.TrackChooser()->PlaceholderText()), "NA");
  EXPECT_EQ(EffectEntries(creator), (TNames{"None"}));
  EXPECT_EQ(Texts(creator.ParameterChooser()->Entries()), (TNames{"None"}));
}

TEST_F(MetaDeviceViewsTest, LinkMetersShowTheDisplayValuesWithoutAClipLight) {
  TMetaMixerDevice& mixer = InsertMeta<TMetaMixerDevice>(Chain(), 1);
  TMetaTestView& view = ShowMeta(mixer);
  // One link gives two meters, its input first and its output second.
  ASSERT_EQ(view.mMeters->ChildCount(), 2);
  auto& input = dynamic_cast<TAudioMeterView&>(*view.mMeters->ChildAt(0));
  auto& output = dynamic_cast<TAudioMeterView&>(*view.mMeters->ChildAt(1));
  EXPECT_EQ(input.Size(), TPointT<int>(8, 108));
  EXPECT_FALSE(input.HasClipIndicator());
  EXPECT_EQ(input.MeterMode(), 4);

  // The meters read these values when they update, so the test stores them directly and calls
  // OnUpdate itself. No audio has to run.
  mixer.Link(0).mCurrentInputValue.store(1.0f, std::memory_order_relaxed);
  mixer.Link(0).mCurrentOutputValue.store(0.0f, std::memory_order_relaxed);
  input.OnUpdate();
  output.OnUpdate();
  // A link value of 1.0 becomes 32768 on the meter's scale, and the single value fills both
  // channels.
  EXPECT_EQ(input.Levels().mValues[TAudioMeterLevels::kLevel][0], 32768.0f);
  EXPECT_EQ(input.Levels().mValues[TAudioMeterLevels::kLevel][1], 32768.0f);
  EXPECT_EQ(input.Levels().mValues[TAudioMeterLevels::kHold][0], -1.0f) << "no peak";
  EXPECT_FALSE(input.Levels().mClip);
  EXPECT_EQ(output.Levels().mValues[TAudioMeterLevels::kLevel][0], 0.0f);
  // Full scale lights the whole bar but for the rounding down to even.
  EXPECT_EQ(input.Lengths()[TAudioMeterView::kLevelFirst], 108);
  EXPECT_EQ(output.Lengths()[TAudioMeterView::kLevelFirst], 0);
}

}  // namespace
