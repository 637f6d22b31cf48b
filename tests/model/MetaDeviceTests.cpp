/*
 * Checks how the links of a meta device find, store and keep their destination parameter while
 * tracks and devices around them come and go. A link holds three indices, for track, effect and
 * parameter, and track -1 stands for the chain the device itself is in. The fixture builds a song
 * of four tracks with five target devices each; a test swaps some of them for meta devices or sub
 * chain holders, writes indices with Point() and reads them back as "track/effect/parameter" with
 * Indices(). Chain events are either sent to the device by hand or caused by real removals, after
 * which the link's indices, watched parameter and name are compared.
 */
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDevicePreset.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceAddressing.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "tests/model/MetaDeviceTestSupport.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Has three links, so that link naming and cloning can be checked for more than the first one.
class TThreeLinkMetaDevice : public TTestMetaDevice {
public:
  // The later links' indices, as devices with several links register them.
  TThreeLinkMetaDevice() : TTestMetaDevice(3) {
    // Starts at 1 because the base constructor has registered link 0. The prefixes become "mOut2"
    // and "mOut3"; the later links register their three indices only, not Min, Max or Scaling.
    for (int i = 1; i < 3; ++i) {
      const std::string prefix = "mOut" + std::to_string(i + 1);
      AddParameterMember(&Link(i).Track(), TString((prefix + "Track").c_str()));
      AddParameterMember(&Link(i).Effect(), TString((prefix + "Effect").c_str()));
      AddParameterMember(&Link(i).Parameter(), TString((prefix + "Parameter").c_str()));
    }
    // The base constructor's own call ran while the object still had the base type, so it is
    // repeated here, where the object has its final type.
    InitTypeName();
  }
};

// A meta device that can reach only itself and what comes after it: later devices of its own chain
// and the devices of later chains.
class TFollowerTestMetaDevice : public TTestMetaDevice {
public:
  TFollowerTestMetaDevice() { InitTypeName(); }
  bool TargetsOnlyFollowingDevices() const override { return true; }
};

// A device with four parameters of its own, "P1" ... "P4" (indices 1 to 4).
class TMetaTargetTestDevice : public TEffectDevice {
public:
  TMetaTargetTestDevice() : TEffectDevice(TString(u"Target"), TString(u"Target"), TString()) {
    // Each parameter gets a range of its own, 0 to 10 * i, so a test can tell from the range which
    // one a converter follows: P3 ends at 30.
    for (int i = 1; i <= 4; ++i) {
      TPtr<TFilterDeviceParameter> parameter(new TFilterDeviceParameter(
          TString(("P" + std::to_string(i)).c_str()), TRange<float>(0.0f, 10.0f * i), 0.0f,
          TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly));
      AddParameterMember(parameter.Get(), TString(("mpP" + std::to_string(i)).c_str()));
      // Keeps a reference for the device's lifetime, as the local pointer is gone after each pass.
      mParameters.push_back(parameter);
    }
    InitTypeName();
  }
  std::vector<TPtr<TFilterDeviceParameter>> mParameters;
};

// Holds a single sub chain, the case in which a link inside has no sibling chain to address and
// its track index does not count.
class TOneChainMetaHolder : public TSubChainDevice {
public:
  TOneChainMetaHolder() : TSubChainDevice(1, 8, TString(u"Rodudi"), TString(), TString()) {
    RegisterSubChainMembers(TString(u"DeviceChain"));
    InitTypeName();
  }
};

// Holds two sub chains; for a link inside, the track index then numbers these chains instead of
// the song's tracks.
class TTwoChainMetaHolder : public TSubChainDevice {
public:
  TTwoChainMetaHolder() : TSubChainDevice(2, 16, TString(u"Splitter"), TString(), TString()) {
    RegisterSubChainMembers(TString(u"DeviceChains"));
    InitTypeName();
  }
};

// Records the remap bangs of a link.
class TRemapRecorder : public TObserver {
public:
  TRemapRecorder() : TObserver(kThreadRoleGui) {}
  void OnRemap(TObservable*, int code) {
    // Other codes are dropped, so a recorded list holds nothing but the will-change and did-change
    // of a remap, in the order they came.
    if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
      mCodes.push_back(code);
    }
  }
  std::vector<int> mCodes;
};

std::string MetaUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

class MetaDeviceTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    RegisterDocumentClass<TTestMetaDevice>(TString(u"TTestMetaDevice"));
    RegisterDocumentClass<TThreeLinkMetaDevice>(TString(u"TThreeLinkMetaDevice"));
    RegisterDocumentClass<TFollowerTestMetaDevice>(TString(u"TFollowerTestMetaDevice"));
    RegisterDocumentClass<TMetaTargetTestDevice>(TString(u"TMetaTargetTestDevice"));
    RegisterDocumentClass<TOneChainMetaHolder>(TString(u"TOneChainMetaHolder"));
    RegisterDocumentClass<TTwoChainMetaHolder>(TString(u"TTwoChainMetaHolder"));
    RegisterDocumentClass<TSubChainDeviceChain>(TString(u"TSubChainDeviceChain"));
    RegisterDocumentClass<TSubChainDeviceMacroMapping>(TString(u"TSubChainDeviceMacroMapping"));
    RegisterDocumentClass<TFilterDevicePreset>(TString(u"TFilterDevicePreset"));
    RegisterDocumentClass<TMidiMapping>(TString(u"TMidiMapping"));
    mpSong = NewSong();
    // Four tracks of five target devices each.
    for (int track = 0; track < 4; ++track) {
      InsertTrack(*mpSong, track, u"Track");
      for (int i = 0; i < 5; ++i) {
        // The targets take indices 0 to 4 of their chain, so effect index 2 is the third target.
        TrackChain(track).InsertDevice(new TMetaTargetTestDevice(), i, false);
      }
    }
  }
  void TearDown() override {
    // The song goes before the base fixture is torn down, since it was made on top of what the
    // base set up.
    mpSong = nullptr;
    SongTest::TearDown();
  }

  TFilterDeviceContainer& TrackChain(int index) const { return mpSong->Tracks().At(index)->FilterDevices(); }
  TFilterDeviceParameter* TrackParameter(int track, int device, int parameter) const {
    return TrackChain(track).GetDevice(device)->ParameterAt(parameter);
  }
  // The meta device in the chain at the index, replacing the target there.
  template <class TMeta>
  TMeta& PlaceMeta(TFilterDeviceContainer& chain, int index) {
    // Removing and inserting at the same index leaves the indices of the other devices as they
    // were. The returned reference is good while the chain holds the device.
    chain.RemoveDevice(chain.GetDevice(index), false);
    auto* meta = new TMeta();
    chain.InsertDevice(meta, index, false);
    return *meta;
  }
  // Writes the indices directly instead of through SetDestination(), so a case can also hold
  // addresses that no parameter has, such as effect 9 or parameter -1.
  static void Point(TMetaDeviceLink& link, int track, int effect, int parameter) {
    link.Track().mValue = static_cast<float>(track);
    link.Effect().mValue = static_cast<float>(effect);
    link.Parameter().mValue = static_cast<float>(parameter);
  }
  static std::string Indices(const TMetaDeviceLink& link) {
    return std::to_string(link.TrackValue()) + "/" + std::to_string(link.EffectValue()) + "/" +
           std::to_string(link.ParameterValue());
  }

  TPtr<TKorvaneSong> mpSong;
};

// A destination is found through the chain, then the device, then the parameter, and a miss at one
// of these steps gives null. The meta devices sit in different surroundings, a track chain, a
// single sub chain and one of two sub chains, because the meaning of the track index depends on
// that.
TEST_F(MetaDeviceTest, LinksAddressTheirDestinationByChainDeviceAndParameter) {
  TTestMetaDevice& meta = PlaceMeta<TTestMetaDevice>(TrackChain(1), 0);
  TFollowerTestMetaDevice& follower = PlaceMeta<TFollowerTestMetaDevice>(TrackChain(1), 3);
  TOneChainMetaHolder& oneHolder = PlaceMeta<TOneChainMetaHolder>(TrackChain(3), 4);
  auto* innerTarget = new TMetaTargetTestDevice();
  oneHolder.Chain(0).InsertDevice(innerTarget, 0, false);
  auto* innerMeta = new TTestMetaDevice();
  oneHolder.Chain(0).InsertDevice(innerMeta, 1, false);
  TTwoChainMetaHolder& twoHolder = PlaceMeta<TTwoChainMetaHolder>(TrackChain(2), 4);
  auto* siblingTarget = new TMetaTargetTestDevice();
  twoHolder.Chain(1).InsertDevice(siblingTarget, 0, false);
  auto* ownTarget = new TMetaTargetTestDevice();
  twoHolder.Chain(0).InsertDevice(ownTarget, 0, false);
  auto* splitMeta = new TTestMetaDevice();
  twoHolder.Chain(0).InsertDevice(splitMeta, 1, false);

  struct TAddressCase {
    const char* mName;
    TMetaDevice* mDevice;
    int mTrack;
    int mEffect;
    int mParameter;
    TFilterDeviceParameter* mExpected;
  };
  // Built after the last PlaceMeta(), because the expected pointers are looked up here and a later
  // replacement would leave them stale. The follower stands at index 3 of track 1: effect 2 of its
  // chain gives null, effects 3 and 4 are found, and track 0 is refused although it has a device
  // 4.
  const TAddressCase cases[] = {
      {"own chain", &meta, -1, 2, 3, TrackParameter(1, 2, 3)},
      {"own chain by index", &meta, 1, 2, 3, TrackParameter(1, 2, 3)},
      {"effect past the chain", &meta, -1, 9, 3, nullptr},
      {"parameter past the device", &meta, -1, 2, 9, nullptr},
      {"negative parameter", &meta, -1, 2, -1, nullptr},
      {"later track", &meta, 3, 1, 2, TrackParameter(3, 1, 2)},
      {"earlier track", &meta, 0, 1, 2, TrackParameter(0, 1, 2)},
      {"track past the song", &meta, 9, 1, 2, nullptr},
      {"follower: before itself", &follower, -1, 2, 1, nullptr},
      {"follower: itself", &follower, -1, 3, 0, TrackChain(1).GetDevice(3)->ParameterAt(0)},
      {"follower: after itself", &follower, -1, 4, 1, TrackParameter(1, 4, 1)},
      {"follower: earlier chain", &follower, 0, 4, 1, nullptr},
      {"follower: later chain", &follower, 2, 0, 1, TrackParameter(2, 0, 1)},
      {"one sub chain ignores the track", innerMeta, 5, 0, 2, innerTarget->ParameterAt(2)},
      {"two sub chains: the sibling", splitMeta, 1, 0, 4, siblingTarget->ParameterAt(4)},
      {"two sub chains: its own", splitMeta, -1, 0, 4, ownTarget->ParameterAt(4)},
      {"two sub chains: past them", splitMeta, 2, 0, 4, nullptr},
  };
  for (const TAddressCase& addressCase : cases) {
    SCOPED_TRACE(addressCase.mName);
    TMetaDeviceLink& link = addressCase.mDevice->Link(0);
    Point(link, addressCase.mTrack, addressCase.mEffect, addressCase.mParameter);
    EXPECT_EQ(link.GetDestinationParameter(), addressCase.mExpected);
    // The watched parameter has to follow the indices at once, without SetDestination() having
    // been called.
    EXPECT_EQ(link.WatchedParameter(), addressCase.mExpected);
    EXPECT_EQ(MetaUtf8(link.DestinationName()),
              addressCase.mExpected ? MetaUtf8(addressCase.mExpected->DisplayName().Value()) : "None");
  }
  EXPECT_EQ(OwnChainIndex(&meta), 1);
  // The holder sits on track 3, yet a device in a single sub chain has no chain index, and so
  // cannot address other chains either.
  EXPECT_EQ(OwnChainIndex(innerMeta), -1);
  EXPECT_FALSE(CanAddressOtherChains(innerMeta));
  EXPECT_TRUE(CanAddressOtherChains(splitMeta));
  // In a holder with two chains the index is that of the sub chain, 0 here, not that of track 2.
  EXPECT_EQ(OwnChainIndex(splitMeta), 0);
}

TEST_F(MetaDeviceTest, SettingADestinationStoresItsIndicesOrNone) {
  TTestMetaDevice& meta = PlaceMeta<TTestMetaDevice>(TrackChain(1), 0);
  TMetaDeviceLink& link = meta.Link(0);
  // A destination in the device's own chain is stored with track -1, not with the track's index 1,
  // so it stays right when the track moves.
  link.SetDestination(TrackParameter(1, 3, 2));
  EXPECT_EQ(Indices(link), "-1/3/2");
  link.SetDestination(TrackParameter(2, 4, 1));
  EXPECT_EQ(Indices(link), "2/4/1");
  EXPECT_EQ(link.GetDestinationParameter(), TrackParameter(2, 4, 1));
  const TPtr<TMetaTargetTestDevice> loose(new TMetaTargetTestDevice());
  // A parameter of a device in no chain has no address. All three indices go to -1; the former
  // 2/4/1 must not remain in part.
  link.SetDestination(loose->ParameterAt(1));
  EXPECT_EQ(Indices(link), "-1/-1/-1");
  // The Min and Max converters follow the destination's range.
  link.SetDestination(TrackParameter(2, 4, 3));
  // P3 of the target runs from 0 to 10 * 3, which is where 30 comes from.
  EXPECT_EQ(link.MinConverter().TargetRange().Max(), 30.0f);
  EXPECT_EQ(link.MaxConverter().Target().Get(), TrackParameter(2, 4, 3)->ValueConverter().Get());
  link.SetDestination(nullptr);
  EXPECT_EQ(link.MinConverter().Target().Get(), nullptr);
  // Without a destination the converter falls back to a range that ends at 1.0.
  EXPECT_EQ(link.MinConverter().TargetRange().Max(), 1.0f);
}

TEST_F(MetaDeviceTest, ChainEventsRemapTheLinksTheyConcern) {
  struct TRemapCase {
    const char* mName;
    int mTrack;
    int mEffect;
    // Calls one handler of the device directly. The song itself does not change, so every case
    // starts from the same chains.
    std::function<void(TMetaDevice&)> mEvent;
    const char* mIndices;
    bool mRemapped;
  };
  // A shift moves only indices inside its range: track 3 lies in 2 to 4 and becomes 4, but is
  // outside 4 to 5 and stays. Track -1 is never shifted by track inserts. Removing a track clears
  // all three indices, while removing a device in a sibling chain keeps the track, as in
  // "3/-1/-1". The OnDevices handlers speak of the device's own chain, given as -1 or as index 1;
  // the OnChain ones name the sibling chain.
  const TRemapCase cases[] = {
      {"track inserted before", 3, 1, [](TMetaDevice& d) { d.OnTrackInserted(TRange<int>(2, 4), 1); }, "4/1/2", true},
      {"track inserted after", 3, 1, [](TMetaDevice& d) { d.OnTrackInserted(TRange<int>(4, 5), 1); }, "3/1/2", false},
      {"own chain and a track insert", -1, 1, [](TMetaDevice& d) { d.OnTrackInserted(TRange<int>(0, 4), 1); }, "-1/1/2", false},
      {"track removed", 3, 1, [](TMetaDevice& d) { d.OnTrackRemoved(3); }, "-1/-1/-1", true},
      {"other track removed", 3, 1, [](TMetaDevice& d) { d.OnTrackRemoved(2); }, "3/1/2", false},
      {"tracks swapped", 2, 1, [](TMetaDevice& d) { d.OnTracksSwapped(2, 5); }, "5/1/2", true},
      {"own device shifted", -1, 2, [](TMetaDevice& d) { d.OnDevicesShifted(TRange<int>(1, 4), 1); }, "-1/3/2", true},
      {"own device shifted by index", 1, 2, [](TMetaDevice& d) { d.OnDevicesShifted(TRange<int>(1, 4), 1); }, "1/3/2", true},
      {"own device removed", -1, 1, [](TMetaDevice& d) { d.OnDeviceRemoved(1); }, "-1/-1/-1", true},
      {"own devices swapped", -1, 1, [](TMetaDevice& d) { d.OnDevicesSwapped(1, 4); }, "-1/4/2", true},
      {"own event, other chain", 3, 1, [](TMetaDevice& d) { d.OnDevicesShifted(TRange<int>(0, 4), 1); }, "3/1/2", false},
      {"sibling device shifted", 3, 1, [](TMetaDevice& d) { d.OnChainDevicesShifted(3, TRange<int>(1, 4), -1); }, "3/0/2", true},
      {"sibling device removed", 3, 1, [](TMetaDevice& d) { d.OnChainDeviceRemoved(3, 1); }, "3/-1/-1", true},
      {"sibling devices swapped", 3, 1, [](TMetaDevice& d) { d.OnChainDevicesSwapped(3, 0, 1); }, "3/0/2", true},
      {"another sibling's event", 3, 1, [](TMetaDevice& d) { d.OnChainDeviceRemoved(2, 1); }, "3/1/2", false},
  };
  TTestMetaDevice& meta = PlaceMeta<TTestMetaDevice>(TrackChain(1), 0);
  TMetaDeviceLink& link = meta.Link(0);
  const TPtr<TRemapRecorder> recorder(new TRemapRecorder());
  link.RemapObservable().AddNotifier(recorder.Get(), &TRemapRecorder::OnRemap);
  for (const TRemapCase& remapCase : cases) {
    SCOPED_TRACE(remapCase.mName);
    Point(link, remapCase.mTrack, remapCase.mEffect, 2);
    // Values other than 0, so that the reset by a remap can be seen.
    link.mCurrentInputValue = 0.5f;
    link.mCurrentOutputValue = 0.25f;
    recorder->mCodes.clear();
    remapCase.mEvent(meta);
    EXPECT_EQ(Indices(link), remapCase.mIndices);
    // 2 and 3 are the values of kWillChange and kDidChange. One event gives one pair, even when it
    // changes all three indices.
    const std::vector<int> expectedCodes = remapCase.mRemapped ? std::vector<int>{2, 3} : std::vector<int>();
    EXPECT_EQ(recorder->mCodes, expectedCodes);
    if (remapCase.mRemapped) {
      EXPECT_EQ(link.mCurrentInputValue.load(), 0.0f);
      EXPECT_EQ(link.mCurrentOutputValue.load(), 0.0f);
    }
  }
  link.RemapObservable().RemoveNotifier(recorder.Get(), &TRemapRecorder::OnRemap);

  // A real removal in the own chain reaches the device through the chain.
  Point(link, -1, 3, 2);
  // Device 2 stands before the target at index 3, so the link moves down to 2. The parameter
  // index, also 2, is left alone.
  TrackChain(1).RemoveDevice(TrackChain(1).GetDevice(2), false);
  EXPECT_EQ(Indices(link), "-1/2/2");
}

TEST_F(MetaDeviceTest, ACloneForgetsTheLinksToItsOwnChain) {
  // The device is on track 2, so link 0 (track -1) and link 1 (track 2) both point into its own
  // chain, once without and once with the index. Link 2 points to track 3.
  TThreeLinkMetaDevice& meta = PlaceMeta<TThreeLinkMetaDevice>(TrackChain(2), 0);
  Point(meta.Link(0), -1, 1, 1);
  Point(meta.Link(1), 2, 3, 1);
  Point(meta.Link(2), 3, 4, 2);
  const TPtr<TFilterDevice> copy = CloneDevice(&meta, kCloneOrdinary);
  // The static_cast below relies on the clone having the class of its source, so a null copy must
  // end the test here.
  ASSERT_TRUE(copy);
  auto& clone = static_cast<TThreeLinkMetaDevice&>(*copy);
  EXPECT_EQ(Indices(clone.Link(0)), "-1/-1/-1");
  EXPECT_EQ(Indices(clone.Link(1)), "-1/-1/-1");
  EXPECT_EQ(Indices(clone.Link(2)), "3/4/2");

  // A copy of a device in no chain keeps every link; a move into another chain forgets the
  // links to other chains only.
  const TPtr<TThreeLinkMetaDevice> loose(new TThreeLinkMetaDevice());
  Point(loose->Link(0), -1, 1, 1);
  Point(loose->Link(2), 3, 4, 2);
  const TPtr<TFilterDevice> looseCopy = CloneDevice(loose.Get(), kCloneOrdinary);
  EXPECT_EQ(Indices(static_cast<TThreeLinkMetaDevice&>(*looseCopy).Link(0)), "-1/1/1");
  EXPECT_EQ(Indices(static_cast<TThreeLinkMetaDevice&>(*looseCopy).Link(2)), "3/4/2");
  // The reverse of cloning: track -1 means whatever chain the device is in and keeps its meaning
  // after a move, while the link to track 3 is dropped.
  loose->OnMovedToOtherChain();
  EXPECT_EQ(Indices(loose->Link(0)), "-1/1/1");
  EXPECT_EQ(Indices(loose->Link(2)), "-1/-1/-1");
}

TEST_F(MetaDeviceTest, MembersAreNamedAfterTheLinkCountAndPresetsCarryNoDestination) {
  TTestMetaDevice& one = PlaceMeta<TTestMetaDevice>(TrackChain(1), 0);
  TThreeLinkMetaDevice& three = PlaceMeta<TThreeLinkMetaDevice>(TrackChain(1), 1);
  // A device with one link uses the prefix "Dest.", one with several "Out" and the link's number
  // counted from 1. The element names checked below are the same without dot and space.
  EXPECT_EQ(MetaUtf8(one.Link(0).Track().KeyName()), "Dest. Track");
  EXPECT_EQ(MetaUtf8(one.Link(0).Max().KeyName()), "Dest. Max");
  EXPECT_EQ(MetaUtf8(three.Link(0).Track().KeyName()), "Out1 Track");
  EXPECT_EQ(MetaUtf8(three.Link(1).Parameter().KeyName()), "Out2 Parameter");
  EXPECT_EQ(MetaUtf8(three.Link(2).Min().KeyName()), "Out3 Min");
  const std::string onePath = WrittenFile("one.xml", SavedText(one, 0));
  const std::string threePath = WrittenFile("three.xml", SavedText(three, 0));
  for (const char* element : {"DestTrack", "DestEffect", "DestParameter", "DestMin", "DestMax", "DestScaling"}) {
    // The path takes direct children of the root only, so a count of 1 means the member is saved
    // once and at the top level.
    EXPECT_EQ(XmllintValue(onePath, std::string("count(/*/") + element + ")"), "1") << element;
  }
  for (const char* element : {"Out1Track", "Out1Effect", "Out1Parameter", "Out1Min", "Out1Max", "Out1Scaling"}) {
    EXPECT_EQ(XmllintValue(threePath, std::string("count(/*/") + element + ")"), "1") << element;
  }

  // A real destination is set first; otherwise its absence from the preset would show nothing.
  Point(one.Link(0), 2, 1, 1);
  one.Link(0).Min().mValue = 0.25f;
  one.Link(0).mScaling.SetEnumValue(TAudioTypes::kSignalScalingExpSlow);
  const std::string presetPath = TemporaryFolder() + "lfo.xkdp";
  ASSERT_TRUE(one.SavePreset(TString(presetPath.c_str())));
  // What shapes the output is kept in a preset; the three indices are not, as they mean something
  // only in the song they were made in.
  for (const char* kept : {"DestMin", "DestMax", "DestScaling"}) {
    EXPECT_EQ(XmllintValue(presetPath, std::string("count(//") + kept + ")"), "1") << kept;
  }
  for (const char* left : {"DestTrack", "DestEffect", "DestParameter"}) {
    EXPECT_EQ(XmllintValue(presetPath, std::string("count(//") + left + ")"), "0") << left;
  }
  EXPECT_EQ(XmllintValue(presetPath, "string(//DestScaling)"), "Exp Slow");

  one.ResetPropertiesToDefaults();
  // The scaling was set to kSignalScalingExpSlow above, so linear shows that the reset reached the
  // link.
  EXPECT_EQ(one.Link(0).mScaling.Value(), TAudioTypes::kSignalScalingLinear);
  EXPECT_EQ(MetaUtf8(one.ShortName()), "*META");
}

TEST_F(MetaDeviceTest, TheLinkFollowsChainChangesWhileInTheSongOnly) {
  TTestMetaDevice& meta = PlaceMeta<TTestMetaDevice>(TrackChain(1), 0);
  Point(meta.Link(0), 2, 1, 1);
  TFilterDeviceParameter* first = TrackParameter(2, 1, 1);
  ASSERT_EQ(meta.Link(0).WatchedParameter(), first);
  // A device removed before the target: the link follows its device down to index 0.
  const TPtr<TFilterDevice> before(TrackChain(2).GetDevice(0));
  TrackChain(2).RemoveDevice(before.Get(), true);
  // Lets work still queued by the removal finish before the link is read.
  PumpUntilIdle();
  // The target stood at index 1 and moved up to 0, and the link's index moved with it. The watched
  // parameter is still the same object.
  EXPECT_EQ(meta.Link(0).EffectValue(), 0);
  EXPECT_EQ(meta.Link(0).WatchedParameter(), first);
  EXPECT_EQ(TrackParameter(2, 0, 1), first);
  // The destination's renaming keeps the name current.
  first->DisplayName().SetValue(TString(u"Cutoff"));
  EXPECT_EQ(MetaUtf8(meta.Link(0).DestinationName()), "Cutoff");
  // The target itself removed: the link points at no device any more.
  const TPtr<TFilterDevice> target(TrackChain(2).GetDevice(0));
  TrackChain(2).RemoveDevice(target.Get(), true);
  PumpUntilIdle();
  EXPECT_EQ(meta.Link(0).EffectValue(), -1);
  EXPECT_EQ(meta.Link(0).WatchedParameter(), nullptr);
  EXPECT_EQ(MetaUtf8(meta.Link(0).DestinationName()), "None");

  const int notifiers = mpSong->TrackDevicesChangedObservable().NotifierCount();
  // Leaving the chain drops the chain's reference, and the link is still read through meta
  // afterwards, so one has to be held here.
  const TPtr<TTestMetaDevice> hold(&meta);
  TrackChain(1).RemoveDevice(&meta, false);
  EXPECT_EQ(meta.Link(0).WatchedParameter(), nullptr);
  // Exactly one observer fewer: the device observes the song's chain changes only while it is part
  // of the song, and must sign off when it leaves.
  EXPECT_EQ(mpSong->TrackDevicesChangedObservable().NotifierCount(), notifiers - 1);
}

}  // namespace
