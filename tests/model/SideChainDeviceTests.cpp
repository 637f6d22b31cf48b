/*
 * Checks how a side-chain device finds the device it feeds from two stored indices, a destination
 * chain and an effect within it, and how its status text and short name report the result. Most
 * tests build the same layout of four chains, in tracks or in an instrument's sample FX chains,
 * with the device in chain 1 and possible targets in chains 2 and 3. They then change the indices,
 * call the edit callbacks directly or edit the real song. The song is shared through the fixture,
 * which registers the document classes before creating it and releases it before the base class
 * tears down.
 */
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDevicePreset.h"
#include "model/devices/SideChainDevice.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A device whose kind takes a side-chain input, and one whose kind does not.
class TSideChainInputTestDevice : public TEffectDevice {
public:
  // The last name is the short one, which the side-chain device shows behind "#SC>" when this
  // device is its target.
  TSideChainInputTestDevice() : TEffectDevice(TString(u"Compressor"), TString(u"Compressor"), TString(u"Comp")) {
    InitTypeName();
  }
  bool HasSideChainInput() const override { return true; }
};

// Keeps the inherited HasSideChainInput(), which answers false, so it can be found as a target but
// is reported as unsuitable.
class TPlainSideChainTestDevice : public TEffectDevice {
public:
  TPlainSideChainTestDevice() : TEffectDevice(TString(u"Gainer"), TString(u"Gainer"), TString(u"Gain")) {
    InitTypeName();
  }
};

// A holder of one inner chain, so that a side-chain device can be nested.
class TSideChainHolderTestDevice : public TSubChainDevice {
public:
  TSideChainHolderTestDevice() : TSubChainDevice(1, 8, TString(u"Holder"), TString(), TString()) {
    RegisterSubChainMembers(TString(u"DeviceChain"));
    InitTypeName();
  }
};

std::string SideChainUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

class SideChainDeviceTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    // Classes are registered under the names that InitTypeName and the saved documents use, and
    // before the song is created, so that every device the tests copy, save or load is known by
    // then.
    RegisterDocumentClass<TSideChainDevice>(TString(u"TSideChainDevice"));
    RegisterDocumentClass<TSideChainInputTestDevice>(TString(u"TSideChainInputTestDevice"));
    RegisterDocumentClass<TPlainSideChainTestDevice>(TString(u"TPlainSideChainTestDevice"));
    RegisterDocumentClass<TSideChainHolderTestDevice>(TString(u"TSideChainHolderTestDevice"));
    RegisterDocumentClass<TSubChainDeviceChain>(TString(u"TSubChainDeviceChain"));
    RegisterDocumentClass<TSubChainDeviceMacroMapping>(TString(u"TSubChainDeviceMacroMapping"));
    RegisterDocumentClass<TFilterDevicePreset>(TString(u"TFilterDevicePreset"));
    RegisterDocumentClass<TMidiMapping>(TString(u"TMidiMapping"));
    mpSong = NewSong();
  }
  void TearDown() override {
    // The song and its devices are let go while what the base class set up still exists; the base
    // class tears down last.
    mpSong = nullptr;
    SongTest::TearDown();
  }

  // Four tracks; each later track's chain holds a device with a side-chain input and one
  // without; the side-chain device sits first in track 1's chain.
  TSideChainDevice& SideChainInTracks() {
    for (int i = 0; i < 4; ++i) {
      TSequencerTrack* track = InsertTrack(*mpSong, i, u"Track");
      // Chains 0 and 1 get no targets. In chains 2 and 3, index 0 is the device with a side-chain
      // input and index 1 the one without.
      if (i >= 2) {
        track->FilterDevices().InsertDevice(new TSideChainInputTestDevice(), 0, false);
        track->FilterDevices().InsertDevice(new TPlainSideChainTestDevice(), 1, false);
      }
    }
    auto* device = new TSideChainDevice();
    TrackChain(1).InsertDevice(device, 0, false);
    // The chain keeps the device, so the reference is good until the device is removed or the song
    // is released in TearDown.
    return *device;
  }
  TFilterDeviceContainer& TrackChain(int index) const { return mpSong->Tracks().At(index)->FilterDevices(); }

  // An instrument with four sample FX chains, laid out as the tracks above.
  TSideChainDevice& SideChainInSampleChains() {
    TKorvaneInstrument* instrument = AppendInstrument(*mpSong, u"Keys");
    TDocumentList<TSampleFilterDeviceChain>& chains = instrument->SampleGenerator().DeviceChains();
    // Filled up to four, whatever number of chains the instrument starts with.
    while (chains.Count() < 4) {
      chains.AppendNode(new TSampleFilterDeviceChain());
    }
    for (int i = 2; i < 4; ++i) {
      chains.At(i)->InsertDevice(new TSideChainInputTestDevice(), 0, false);
      chains.At(i)->InsertDevice(new TPlainSideChainTestDevice(), 1, false);
    }
    auto* device = new TSideChainDevice();
    chains.At(1)->InsertDevice(device, 0, false);
    return *device;
  }

  TPtr<TKorvaneSong> mpSong;
};

// One row serves both layouts: the same indices must lead to the same target, and only the wording
// of the text differs between tracks and sample chains.
struct TSideChainStatusCase {
  int mDestTrack;
  int mDestEffect;
  const char* mTrackStatus;
  const char* mChainStatus;
  // -1: no target; else the device index in the destination chain.
  int mTargetIndex;
};

// The device sits in chain 1, so destination 1 is its own chain, 0 an earlier one and 9 beyond the
// end. The chain is judged before the effect: -1 with effect 0 still reports the chain. The row
// 3/1 has both a text and a target, since a device without a side-chain input is found all the
// same.
const TSideChainStatusCase kSideChainStatusCases[] = {
    {-1, -1, "No target track selected.", "No target chain selected.", -1},
    {-1, 0, "No target track selected.", "No target chain selected.", -1},
    {1, 0, "Can't send to same tracks.", "Can't send to same FX chain.", -1},
    {0, 0, "Can't send to previous tracks.", "Can't send to a previous FX chain.", -1},
    {9, 0, "Invalid target track (no longer exists).", "Invalid target chain (no longer exists).", -1},
    {2, -1, "No target device selected.", "No target device selected.", -1},
    {2, 0, "", "", 0},
    {3, 1, "Target device has no side-chain input.", "Target device has no side-chain input.", 1},
    {2, 7, "Invalid target device (no longer exists).", "Invalid target device (no longer exists).", -1},
};

// Runs the status table on the device; the texts of the case's member, the targets found in
// the chain at the destination index.
template <class TChainAt>
void ExpectSideChainStatusTable(TSideChainDevice& device, const char* TSideChainStatusCase::*status,
                                TChainAt chainAt) {
  // One device runs through all rows, so each row also proves that the text and target of the row
  // before it are replaced, including the return to an empty text.
  for (const TSideChainStatusCase& statusCase : kSideChainStatusCases) {
    SCOPED_TRACE(std::to_string(statusCase.mDestTrack) + "/" + std::to_string(statusCase.mDestEffect));
    device.SetDestTrack(statusCase.mDestTrack);
    device.SetDestEffect(statusCase.mDestEffect);
    // The pointer to member picks the column of the table that fits the kind of chain under test.
    EXPECT_EQ(SideChainUtf8(device.StatusText().Value()), statusCase.*status);
    // chainAt is called only in rows with a target, so the destinations -1 and 9 are never used to
    // index the real chains.
    EXPECT_EQ(device.Target(),
              statusCase.mTargetIndex < 0 ? nullptr : chainAt(statusCase.mDestTrack)->GetDevice(statusCase.mTargetIndex));
    EXPECT_EQ(device.GetTargetDevice(), device.Target());
  }
  // The expectations in the table rest on this position; with any other, "same" and "previous"
  // would mean different destinations.
  EXPECT_EQ(device.GetOwnChainIndex(), 1);
}

TEST_F(SideChainDeviceTest, TheStatusNamesTheFirstProblemInATrackChain) {
  TSideChainDevice& device = SideChainInTracks();
  ExpectSideChainStatusTable(device, &TSideChainStatusCase::mTrackStatus,
                             [this](int index) { return &TrackChain(index); });
}

TEST_F(SideChainDeviceTest, TheStatusNamesTheFirstProblemInASampleChain) {
  TSideChainDevice& device = SideChainInSampleChains();
  TDocumentList<TSampleFilterDeviceChain>& chains = mpSong->Instruments().At(0)->SampleGenerator().DeviceChains();
  ExpectSideChainStatusTable(device, &TSideChainStatusCase::mChainStatus, [&chains](int index) { return chains.At(index); });
}

// Nesting is judged before everything else. The destination 2/0 would be valid for a device
// directly in track 1, and -1 would normally ask for a track, but both give the same text here.
TEST_F(SideChainDeviceTest, ANestedChainCannotSideChainWhateverItsDestination) {
  SideChainInTracks();
  auto* holder = new TSideChainHolderTestDevice();
  TrackChain(1).InsertDevice(holder, 1, false);
  auto* nested = new TSideChainDevice();
  holder->Chain(0).InsertDevice(nested, 0, false);
  // The destination is set after the insertion, because moving into an inner chain clears it.
  nested->SetDestTrack(2);
  nested->SetDestEffect(0);
  EXPECT_EQ(SideChainUtf8(nested->StatusText().Value()), "Can't side-chain from nested FX chains.");
  EXPECT_EQ(nested->Target(), nullptr);
  nested->SetDestTrack(-1);
  EXPECT_EQ(SideChainUtf8(nested->StatusText().Value()), "Can't side-chain from nested FX chains.");
}

TEST_F(SideChainDeviceTest, ANewDeviceHasNoDestinationAndItsNameFollowsTheTarget) {
  // This device is in no song and no chain, so its values are those it was built with.
  const TPtr<TSideChainDevice> lonely(new TSideChainDevice());
  EXPECT_EQ(lonely->GetDestTrack(), -1);
  EXPECT_EQ(lonely->GetDestEffect(), -1);
  const TRange<float> range(0.0f, 255.0f);
  // -1 lies outside the range passed in and still has to read as "None".
  EXPECT_EQ(SideChainUtf8(lonely->DestChainIndex().ValueConverter()->ValueToString(-1.0f, range)), "None");
  EXPECT_EQ(SideChainUtf8(lonely->DestEffectIndex().ValueConverter()->ValueToString(-1.0f, range)), "None");
  // The chain is shown counted from 1, so index 2 reads "3". The effect index is shown as stored,
  // so 2 reads "2".
  EXPECT_EQ(SideChainUtf8(lonely->DestChainIndex().ValueConverter()->ValueToString(2.0f, range)), "3");
  EXPECT_EQ(SideChainUtf8(lonely->DestEffectIndex().ValueConverter()->ValueToString(2.0f, range)), "2");
  EXPECT_EQ(SideChainUtf8(lonely->ShortName()), "#SC>None");
  EXPECT_EQ(SideChainUtf8(lonely->DeviceName()), "#Sidechain");
  EXPECT_FALSE(lonely->HasSideChainInput());
  EXPECT_EQ(lonely->DestChainIndex().AppliedImmediately(), 1);
  EXPECT_EQ(lonely->DestEffectIndex().AppliedImmediately(), 1);

  TSideChainDevice& device = SideChainInTracks();
  EXPECT_EQ(SideChainUtf8(device.StatusText().Value()), "No target track selected.");
  device.SetDestTrack(2);
  device.SetDestEffect(0);
  EXPECT_EQ(SideChainUtf8(device.ShortName()), "#SC>Comp");
  // A custom name is preferred to the short name, and it is picked up without setting the
  // destination again.
  TrackChain(2).GetDevice(0)->mCustomDeviceName = TString(u"Pump");
  EXPECT_EQ(SideChainUtf8(device.ShortName()), "#SC>Pump");
  // Chain 2 has only two devices, so effect 5 finds nothing and the name falls back to "None".
  device.SetDestEffect(5);
  EXPECT_EQ(SideChainUtf8(device.ShortName()), "#SC>None");
}

TEST_F(SideChainDeviceTest, StoredIndicesAreRoundedAndNegativesReadAsNone) {
  struct TSideChainReadingCase {
    float mStored;
    int mRead;
  };
  const TSideChainReadingCase cases[] = {{2.5f, 3}, {2.49f, 2}, {-0.2f, -1}, {-7.0f, -1}, {0.0f, 0}, {254.6f, 255}};
  const TPtr<TSideChainDevice> device(new TSideChainDevice());
  for (const TSideChainReadingCase& readingCase : cases) {
    // The raw value is written, bypassing SetDestTrack, so that fractions and large negatives
    // reach the reading code.
    device->DestChainIndex().mValue = readingCase.mStored;
    device->DestEffectIndex().mValue = readingCase.mStored;
    EXPECT_EQ(device->GetDestTrack(), readingCase.mRead) << readingCase.mStored;
    EXPECT_EQ(device->GetDestEffect(), readingCase.mRead) << readingCase.mStored;
  }
}

// The callbacks are called by hand while the song's track list stays as it is, so only the index
// arithmetic is tested. Each step starts from the destination the step before it left.
TEST_F(SideChainDeviceTest, TrackEditsKeepTheDestinationOnItsTrack) {
  TSideChainDevice& device = SideChainInTracks();
  device.SetDestTrack(2);
  device.SetDestEffect(1);
  // A track inserted before the destination, as the song tells it.
  device.OnTrackInserted(TRange<int>(1, 4), 1);
  EXPECT_EQ(device.GetDestTrack(), 3);
  device.OnTrackInserted(TRange<int>(4, 5), 1);
  EXPECT_EQ(device.GetDestTrack(), 3);
  // A swap is followed from either side: 3 goes to 0 here, and the next call brings 0 to 2.
  device.OnTracksSwapped(3, 0);
  EXPECT_EQ(device.GetDestTrack(), 0);
  device.OnTracksSwapped(2, 0);
  EXPECT_EQ(device.GetDestTrack(), 2);
  // A removal callback only acts on the destination itself. Track 1 lies before it, and the index
  // still stays 2.
  device.OnTrackRemoved(1);
  EXPECT_EQ(device.GetDestTrack(), 2);
  EXPECT_EQ(device.GetDestEffect(), 1);

  // Removing the destination clears the effect first, then the track.
  std::vector<std::string> order;
  // Records only completed changes, in the order they arrive. The vector is held by reference and
  // has to outlive the probe's registration.
  struct TOrderProbe : TObserver {
    explicit TOrderProbe(std::vector<std::string>& order) : TObserver(kThreadRoleGui), mOrder(order) {}
    void OnTrack(TObservable*, int code) { if (code == TObservable::kDidChange) mOrder.push_back("track"); }
    void OnEffect(TObservable*, int code) { if (code == TObservable::kDidChange) mOrder.push_back("effect"); }
    std::vector<std::string>& mOrder;
  };
  const TPtr<TOrderProbe> probe(new TOrderProbe(order));
  device.DestChainIndex().mValue.AddNotifier(probe.Get(), &TOrderProbe::OnTrack);
  device.DestEffectIndex().mValue.AddNotifier(probe.Get(), &TOrderProbe::OnEffect);
  device.OnTrackRemoved(2);
  // The exact list demands one change of each value. It is checked without pumping events, so both
  // notifications arrive during the callback.
  EXPECT_EQ(order, (std::vector<std::string>{"effect", "track"}));
  EXPECT_EQ(device.GetDestTrack(), -1);
  EXPECT_EQ(device.GetDestEffect(), -1);
  // The device lives on in the song after the probe and the vector are gone, so the probe has to
  // be taken off both values here.
  device.DestChainIndex().mValue.RemoveNotifier(probe.Get(), &TOrderProbe::OnTrack);
  device.DestEffectIndex().mValue.RemoveNotifier(probe.Get(), &TOrderProbe::OnEffect);
}

TEST_F(SideChainDeviceTest, DeviceEditsMoveTheEffectOnlyInTheDestinationChain) {
  TSideChainDevice& device = SideChainInTracks();
  // Each case starts with effect 1 and applies one edit. Calls with a chain index count only if it
  // is the destination; calls without one speak of the device's own chain, which is chain 1.
  struct TDeviceEditCase {
    const char* mName;
    int mDestTrack;
    void (*mEdit)(TSideChainDevice&);
    int mEffect;
  };
  const TDeviceEditCase cases[] = {
      {"shift in the destination's chain", 2, [](TSideChainDevice& d) { d.OnChainDevicesShifted(2, TRange<int>(1, 3), 1); }, 2},
      {"shift in another track's chain", 2, [](TSideChainDevice& d) { d.OnChainDevicesShifted(3, TRange<int>(0, 3), 1); }, 1},
      {"shift behind the effect", 2, [](TSideChainDevice& d) { d.OnChainDevicesShifted(2, TRange<int>(2, 3), 1); }, 1},
      {"removal of the effect", 2, [](TSideChainDevice& d) { d.OnChainDeviceRemoved(2, 1); }, -1},
      {"removal elsewhere", 2, [](TSideChainDevice& d) { d.OnChainDeviceRemoved(3, 1); }, 1},
      {"swap", 2, [](TSideChainDevice& d) { d.OnChainDevicesSwapped(2, 0, 1); }, 0},
      {"swap in another chain", 2, [](TSideChainDevice& d) { d.OnChainDevicesSwapped(3, 0, 1); }, 1},
      // The own chain counts only when the destination is the own track.
      {"own chain, other destination", 2, [](TSideChainDevice& d) { d.OnDevicesShifted(TRange<int>(0, 3), 1); }, 1},
      {"own chain, own destination", 1, [](TSideChainDevice& d) { d.OnDevicesShifted(TRange<int>(0, 3), 1); }, 2},
      {"own chain removal", 1, [](TSideChainDevice& d) { d.OnDeviceRemoved(1); }, -1},
      {"own chain swap", 1, [](TSideChainDevice& d) { d.OnDevicesSwapped(1, 3); }, 3},
      {"no destination", -1, [](TSideChainDevice& d) { d.OnChainDevicesShifted(-1, TRange<int>(0, 3), 1); }, 1},
  };
  // Destination and effect are set anew for each case, as all of them use the same device. In the
  // last case the chain index -1 equals the unset destination, and the effect must still not move.
  for (const TDeviceEditCase& editCase : cases) {
    SCOPED_TRACE(editCase.mName);
    device.SetDestTrack(editCase.mDestTrack);
    device.SetDestEffect(1);
    editCase.mEdit(device);
    EXPECT_EQ(device.GetDestEffect(), editCase.mEffect);
  }
  // A real insert into the own chain reaches the device through the chain.
  device.SetDestTrack(1);
  device.SetDestEffect(0);
  // The insertion at the front pushes the side-chain device itself from 0 to 1, and the effect
  // index follows it.
  TrackChain(1).InsertDevice(new TPlainSideChainTestDevice(), 0, false);
  EXPECT_EQ(device.GetDestEffect(), 1);
}

// A destination only makes sense at the place it was chosen for, so two ways of leaving that place
// clear it: being copied and being put into an inner chain.
TEST_F(SideChainDeviceTest, CopiesAndDevicesMovedIntoInnerChainsStartWithoutDestination) {
  TSideChainDevice& device = SideChainInTracks();
  device.SetDestTrack(2);
  device.SetDestEffect(0);
  const TPtr<TFilterDevice> copy = CloneDevice(&device, kCloneOrdinary);
  ASSERT_TRUE(copy);
  auto* sideChainCopy = dynamic_cast<TSideChainDevice*>(copy.Get());
  ASSERT_NE(sideChainCopy, nullptr);
  EXPECT_EQ(sideChainCopy->GetDestTrack(), -1);
  EXPECT_EQ(sideChainCopy->GetDestEffect(), -1);
  // Only the copy is cleared; the original keeps its destination.
  EXPECT_EQ(device.GetDestTrack(), 2);

  auto* holder = new TSideChainHolderTestDevice();
  TrackChain(3).InsertDevice(holder, 0, false);
  auto* moved = new TSideChainDevice();
  // Set while the device is still in no chain, so the -1 found afterwards can only come from the
  // insertion.
  moved->SetDestTrack(3);
  moved->SetDestEffect(1);
  holder->Chain(0).InsertDevice(moved, 0, false);
  EXPECT_EQ(moved->GetDestTrack(), -1);
  EXPECT_EQ(moved->GetDestEffect(), -1);
}

// The same device is written in two ways: a preset file omits both indices, as they belong to one
// song's layout, while a preset held at run time keeps them.
TEST_F(SideChainDeviceTest, PresetFilesLeaveTheDestinationOutAndRunTimePresetsKeepIt) {
  TSideChainDevice& device = SideChainInTracks();
  device.SetDestTrack(2);
  device.SetDestEffect(0);
  device.SendAmount().mValue = 0.5f;
  const std::string path = TemporaryFolder() + "send.xkdp";
  ASSERT_TRUE(device.SavePreset(TString(path.c_str())));
  EXPECT_EQ(XmllintValue(path, "count(//DestChainIndex)"), "0");
  EXPECT_EQ(XmllintValue(path, "count(//DestEffectIndex)"), "0");
  // The amount is saved, which shows that the zero counts above come from omitting the two indices
  // and not from an empty file.
  EXPECT_EQ(XmllintValue(path, "count(//SendAmount)"), "1");

  const TPtr<TFilterDevicePreset> runTime(new TFilterDevicePreset());
  ASSERT_TRUE(device.StoreToPreset(runTime.Get(), TFilterDevice::kStripForCompare));
  const std::string runTimePath = WrittenFile("runtime.xml", SavedText(*runTime, 0));
  EXPECT_EQ(XmllintValue(runTimePath, "count(//DestChainIndex)"), "1");
  EXPECT_EQ(XmllintValue(runTimePath, "count(//DestEffectIndex)"), "1");

  // Loading the preset takes its amount and keeps the destination.
  device.SendAmount().mValue = 0.9f;
  // Both the amount and the destination now differ from what they were at saving, so it is clear
  // which of them the load changes.
  device.SetDestTrack(3);
  device.SetDestEffect(1);
  ASSERT_TRUE(device.LoadPreset(TString(path.c_str())));
  EXPECT_FLOAT_EQ(device.SendAmount().mValue.Value(), 0.5f);
  EXPECT_EQ(device.GetDestTrack(), 3);
  EXPECT_EQ(device.GetDestEffect(), 1);
}

TEST_F(SideChainDeviceTest, TheSongsChangesResolveTheTargetAgainAndDetachingEndsTheObservation) {
  TSideChainDevice& device = SideChainInTracks();
  device.SetDestTrack(2);
  device.SetDestEffect(0);
  TFilterDevice* first = TrackChain(2).GetDevice(0);
  ASSERT_EQ(device.Target(), first);
  // The destination's track goes away without upkeep: the target goes with the song's event.
  mpSong->Tracks().RemoveAt(2);
  // The change of the track list reaches the device through the event queue, so the target is
  // looked up again only once the events have run.
  PumpUntilIdle();
  // The destination index is still 2, but the former track 3 has moved there, so the first device
  // of that track is the new target.
  EXPECT_EQ(device.Target(), TrackChain(2).GetDevice(0));
  // The pointer to the old target may be stale after its track is removed, so it is only compared
  // and never followed.
  EXPECT_NE(device.Target(), first);

  // Taken out of the song, the device no longer follows it.
  const TPtr<TSideChainDevice> hold(&device);
  // Counted while the device is observing, as the reference for the checks after its removal and
  // its return.
  const int trackNotifiers = mpSong->Tracks().GetAddedRemovedOrSwappedObservable().NotifierCount();
  const int deviceNotifiers = mpSong->TrackDevicesChangedObservable().NotifierCount();
  // The reference held above keeps the device alive once its chain has let go of it.
  TrackChain(1).RemoveDevice(&device, false);
  EXPECT_EQ(device.Target(), nullptr);
  // Exactly one observer fewer on each observable: one left behind would go on calling a device
  // that is out of the song.
  EXPECT_EQ(mpSong->Tracks().GetAddedRemovedOrSwappedObservable().NotifierCount(), trackNotifiers - 1);
  EXPECT_EQ(mpSong->TrackDevicesChangedObservable().NotifierCount(), deviceNotifiers - 1);
  // Put back, it observes again, once.
  TrackChain(1).InsertDevice(&device, 0, false);
  // The count returns to its earlier value; registering twice would make it one higher.
  EXPECT_EQ(mpSong->Tracks().GetAddedRemovedOrSwappedObservable().NotifierCount(), trackNotifiers);
  // Unlike a move into an inner chain, returning to a track's chain keeps the destination, so the
  // target is found again at once.
  EXPECT_EQ(device.Target(), TrackChain(2).GetDevice(0));
}

}  // namespace
