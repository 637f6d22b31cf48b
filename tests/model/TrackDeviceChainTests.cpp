// The track device chain: which devices it takes, effect-chain files through the file
// handler, references to its devices kept right in other tracks and in the instruments'
// plug-in aliases, and copying chains into it.

#include "base/files/Path.h"
#include "document/DocumentTypeRegistry.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "tests/model/MultiSendTestSupport.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Document classes of these tests live outside the anonymous namespace: their class names
// become element names.

// A device that links to a device of its own chain and to a track, and records what the track
// chain tells it about other tracks' devices.
class TChainLinkTestDevice : public TEffectDevice {
public:
  TChainLinkTestDevice() : TEffectDevice(TString(u"ChainLinkTestDevice"), TString(), TString()) {
    AddObservableMember(mLinkedDevice, LUMBO_MEMBER_ELEMENT_NAME(mLinkedDevice), kXmlReadWrite | kUndoable);
    AddObservableMember(mLinkedTrack, LUMBO_MEMBER_ELEMENT_NAME(mLinkedTrack), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  // The range includes both ends and holds the places before the shift: with 1..3 and a delta of
  // 1, a link to 3 becomes 4 and a link to 4 stays. An unset link of -1 lies below any range that
  // starts at 0 or higher.
  void OnDevicesShifted(const TRange<int>& range, int delta) override {
    if (mLinkedDevice.Value() >= range.Min() && mLinkedDevice.Value() <= range.Max()) {
      mLinkedDevice = mLinkedDevice.Value() + delta;
    }
  }
  // The device link is kept, since it has a correction of its own in OnDevicesShifted().
  void OnMovedToOtherChain() override { mLinkedTrack = -1; }
  void OnChainDevicesShifted(int chain, const TRange<int>& range, int delta) override {
    mHeard.push_back("shifted " + std::to_string(chain) + ": " + std::to_string(range.Min()) + ".." +
                     std::to_string(range.Max()) + " " + std::to_string(delta));
  }
  void OnChainDeviceRemoved(int chain, int index) override {
    mHeard.push_back("removed " + std::to_string(chain) + ": " + std::to_string(index));
  }
  void OnChainDevicesSwapped(int chain, int first, int second) override {
    mHeard.push_back("swapped " + std::to_string(chain) + ": " + std::to_string(first) + "," +
                     std::to_string(second));
  }

  // In both members -1 stands for no link. The device link is a place in the own chain, with the
  // mixer counted as 0, so it must be corrected when devices before its target come or go.
  TObservableBaseType<int> mLinkedDevice{-1};
  TObservableBaseType<int> mLinkedTrack{-1};
  std::vector<std::string> mHeard;
};

namespace {

std::string ChainUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// A file handler that records the selected track while it loads, and answers as told.
class TChainTestFileHandler : public TFileHandlerHook {
public:
  // Registration lasts as long as the object, so a handler declared in a test body is in force
  // from that line to the end of its scope.
  TChainTestFileHandler() { Register(this); }
  ~TChainTestFileHandler() override { Unregister(this); }
  // The selected track is read during the call, the one moment when a temporary selection can be
  // seen: "/presets/|Echoes.xkvt|4|2" ends in track 2 although the test had selected track 0. The
  // entry is added before the answer, so a refused load is logged too.
  bool LoadFile(const TDirectory& folder, const TString& fileName, int kind, int optionsMode, bool asynchronous,
                bool intoTrackChain) override {
    mCalls.push_back(ChainUtf8(folder.Path()) + "|" + ChainUtf8(fileName) + "|" + std::to_string(kind) + "|" +
                     std::to_string(TKorvaneSong::Instance()->mSelectedTrackIndex.Value()));
    return mSucceeds;
  }
  TStringDeque FileExtensions(int kind) const override {
    return kind == kFileKindEffectChain ? TStringDeque{TString(u"*.xkvt")} : TStringDeque{};
  }
  bool mSucceeds = true;
  std::vector<std::string> mCalls;
};

class TChainTestDocumentFiles : public TDocumentFilesHook {
public:
  TChainTestDocumentFiles() { Register(this); }
  ~TChainTestDocumentFiles() override { Unregister(this); }
  bool WriteInstrumentFile(const TDirectory&, const TString&) override { return false; }
  // Nothing is written to disk; true merely stands for a successful save. The kept pointer does
  // not own the chain and must not be used after the song is gone.
  bool SaveDeviceChainFile(TFilterDeviceContainer& chain, const TString& path) override {
    mSavedChain = &chain;
    mSelectedWhileSaving = TKorvaneSong::Instance()->mSelectedTrackIndex.Value();
    return true;
  }
  TFilterDeviceContainer* mSavedChain = nullptr;
  int mSelectedWhileSaving = -1;
};

TDeviceDescription ChainTestKind(const char16_t* name, const char16_t* typeName) {
  TDeviceDescription kind;
  kind.mDevicePath = TString(u"Audio/Effects/Native");
  kind.mDeviceName = TString(name);
  kind.mTypeName = TString(typeName);
  return kind;
}

class TrackDeviceChainTest : public SongTest {
protected:
  // Classes and factory kinds are registered before the song and its chains are made. The new
  // tracks go in at 0, 1 and 2, which gives the tests fixed indices, and the master is found at
  // GetSequencerTrackCount(), right behind the sequencer tracks.
  void SetUp() override {
    SongTest::SetUp();
    RegisterDocumentClass<TChainLinkTestDevice>(TString(u"TChainLinkTestDevice"));
    RegisterDocumentClass<TTestSendDevice>(TString(u"TTestSendDevice"));
    TFilterDeviceFactory::Instance()->RegisterDevices(
        {ChainTestKind(u"ChainLinkTestDevice", u"TChainLinkTestDevice"), ChainTestKind(u"#Send", u"")},
        TString(u"Audio/Effects/Native"));
    mSong = NewSong();
    for (int i = 0; i < 3; ++i) {
      mSong->InsertTrack(i);
    }
  }
  void TearDown() override {
    mSong = nullptr;
    SongTest::TearDown();
  }
  TTrackFilterDeviceChain& Chain(int track) const { return mSong->Tracks().At(track)->FilterDevices(); }
  // The link is stored as given and may name a place that is filled later. Inserting at
  // DeviceCount() puts the device last, so no other device moves. The returned pointer does not
  // own the device and is good only while the chain holds it.
  TChainLinkTestDevice* AppendLinkDevice(int track, int linkedDevice = -1) const {
    const TPtr<TChainLinkTestDevice> device(new TChainLinkTestDevice());
    device->mLinkedDevice = linkedDevice;
    device->mLinkedTrack = 1;
    Chain(track).InsertDevice(device.Get(), Chain(track).DeviceCount(), true);
    return device.Get();
  }
  // The alias is set before the instrument joins the song. The generator belongs to the
  // instrument, which the song's list keeps alive once the local TPtr ends.
  TInstrumentPluginGenerator& AliasInstrument(int track, int device) const {
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    instrument->PluginGenerator().mAliasFxIndices = TInstrumentPluginFxAlias{track, device};
    mSong->Instruments().AppendNode(instrument.Get());
    return instrument->PluginGenerator();
  }
  // Gives "track,device" for each generator in the order passed in; a released alias reads
  // "-1,-1".
  static std::vector<std::string> Aliases(const std::vector<TInstrumentPluginGenerator*>& generators) {
    std::vector<std::string> aliases;
    for (const TInstrumentPluginGenerator* generator : generators) {
      aliases.push_back(std::to_string(generator->mAliasFxIndices.Value().mTrackIndex) + "," +
                        std::to_string(generator->mAliasFxIndices.Value().mDeviceIndex));
    }
    return aliases;
  }

  TPtr<TKorvaneSong> mSong;
};

}  // namespace

TEST_F(TrackDeviceChainTest, ItTakesKnownKindsThatItsTrackHosts) {
  const TPtr<TChainLinkTestDevice> known(new TChainLinkTestDevice());
  const TPtr<TTestSendDevice> send(new TTestSendDevice());
  // SetUp() registers no factory kind for this device, which is why track 0 is expected to refuse
  // it.
  const TPtr<TTestMultibandSendDevice> unknown(new TTestMultibandSendDevice());
  const int master = mSong->GetSequencerTrackCount();
  struct TAcceptCase {
    int mTrack;
    TFilterDevice* mDevice;
    bool mAccepted;
  } cases[] = {
      {0, known.Get(), true},      {0, send.Get(), true},       {0, unknown.Get(), false},
      {master, known.Get(), true}, {master, send.Get(), false},
  };
  for (const TAcceptCase& acceptCase : cases) {
    SCOPED_TRACE(ChainUtf8(acceptCase.mDevice->DeviceName()) + " on " + std::to_string(acceptCase.mTrack));
    // The same send is taken by track 0 and refused by the master, so the answer depends on the
    // track as well as on the device.
    EXPECT_EQ(Chain(acceptCase.mTrack).AcceptsDevice(acceptCase.mDevice), acceptCase.mAccepted);
  }
  EXPECT_TRUE(Chain(0).HasMixerDevice());
  EXPECT_TRUE(Chain(0).IsMixerDevice(Chain(0).GetDevice(0)));
  EXPECT_TRUE(Chain(master).IsMixerDevice(Chain(master).GetDevice(0)));
  EXPECT_EQ(ChainUtf8(Chain(0).PresetTypeName()), "Effect Chain");
  EXPECT_EQ(ChainUtf8(Chain(0).PresetFileFilter()), "*.xkvt");
  // The accepted classes: the factory's kinds with a class name and the four mixers, sorted.
  const std::vector<TString>& classes = Chain(0).Devices().AllowedClasses();
  std::vector<std::string> names;
  for (const TString& name : classes) {
    names.push_back(ChainUtf8(name));
  }
  // All four mixer classes are listed for a normal track. TTestSendDevice is absent although track
  // 0 accepted a send above, so this list and AcceptsDevice() are separate answers and cannot
  // stand in for each other.
  EXPECT_EQ(names, (std::vector<std::string>{"TChainLinkTestDevice", "TGroupTrackMixerDevice",
                                             "TMasterTrackMixerDevice", "TSendTrackMixerDevice", "TTrackMixerDevice"}));
}

TEST_F(TrackDeviceChainTest, EffectChainFilesGoThroughTheHandlerWithTheChainsTrackSelected) {
  // Without a handler or a writer nothing is loaded or saved.
  EXPECT_FALSE(Chain(2).LoadPreset(TString(u"/presets/Echoes.xkvt")));
  EXPECT_FALSE(Chain(2).SavePreset(TString(u"/presets/Echoes.xkvt")));

  TChainTestFileHandler handler;
  TChainTestDocumentFiles files;
  // Track 0 differs from the tracks of both chains used below, 2 and 1, so a temporary selection
  // and its return can be told apart.
  mSong->SetSelectedTrackIndex(0);
  EXPECT_TRUE(Chain(2).LoadPreset(TString(u"/presets/Echoes.xkvt")));
  handler.mSucceeds = false;
  EXPECT_FALSE(Chain(2).LoadPreset(TString(u"/presets/Broken.xkvt")));
  EXPECT_EQ(handler.mCalls,
            (std::vector<std::string>{"/presets/|Echoes.xkvt|4|2", "/presets/|Broken.xkvt|4|2"}));
  EXPECT_EQ(mSong->mSelectedTrackIndex.Value(), 0) << "the selection comes back, also after a failure";

  EXPECT_TRUE(Chain(1).SavePreset(TString(u"/presets/Mine.xkvt")));
  EXPECT_EQ(files.mSavedChain, &Chain(1));
  EXPECT_EQ(files.mSelectedWhileSaving, 1);
  EXPECT_EQ(mSong->mSelectedTrackIndex.Value(), 0);
  EXPECT_EQ(Chain(0).PresetFileExtensions().size(), 1u);

  // A chain outside a song answers false.
  const TPtr<TTrackFilterDeviceChain> loose(new TTrackFilterDeviceChain());
  EXPECT_FALSE(loose->LoadPreset(TString(u"/presets/Echoes.xkvt")));
}

TEST_F(TrackDeviceChainTest, OtherTracksAndAliasesFollowTheDevicesOfAChain) {
  // The three listeners stand on a track before the changed one, on a track behind it and on the
  // master; the changes below are made in track 1.
  TChainLinkTestDevice* first = AppendLinkDevice(0);
  TChainLinkTestDevice* last = AppendLinkDevice(2);
  const int master = mSong->GetSequencerTrackCount();
  TChainLinkTestDevice* onMaster = AppendLinkDevice(master);
  AppendLinkDevice(1);
  AppendLinkDevice(1);  // track 1: mixer and devices 1 and 2
  first->mHeard.clear();
  last->mHeard.clear();
  onMaster->mHeard.clear();
  // The third alias is a control: it names place 1 like the first, but in track 0, so it must read
  // "0,1" to the end. Track and place both have to match.
  const std::vector<TInstrumentPluginGenerator*> aliases{&AliasInstrument(1, 1), &AliasInstrument(1, 2),
                                                         &AliasInstrument(0, 1)};

  // Appending changes nothing.
  AppendLinkDevice(1);
  EXPECT_TRUE(first->mHeard.empty());
  EXPECT_EQ(Aliases(aliases), (std::vector<std::string>{"1,1", "1,2", "0,1"}));
  Chain(1).RemoveDevice(Chain(1).GetDevice(3), true);
  for (TChainLinkTestDevice* device : {first, last, onMaster}) {
    EXPECT_EQ(device->mHeard, std::vector<std::string>{"removed 1: 3"}) << "the last device goes";
    device->mHeard.clear();
  }

  // Inserting at 1 of 3.
  const TPtr<TChainLinkTestDevice> inserted(new TChainLinkTestDevice());
  // The reported range runs to 3, the device count before the insertion, though just places 1 and
  // 2 held devices that move. The aliases to them rise from 1 to 2 and from 2 to 3.
  Chain(1).InsertDevice(inserted.Get(), 1, true);
  for (TChainLinkTestDevice* device : {first, last, onMaster}) {
    EXPECT_EQ(device->mHeard, std::vector<std::string>{"shifted 1: 1..3 1"});
    device->mHeard.clear();
  }
  EXPECT_TRUE(inserted->mHeard.empty()) << "the own chain's devices hear of it from their chain";
  EXPECT_EQ(Aliases(aliases), (std::vector<std::string>{"1,2", "1,3", "0,1"}));

  // Removing the last device releases the aliases to it and shifts nothing.
  Chain(1).RemoveDevice(Chain(1).GetDevice(3), true);
  EXPECT_EQ(first->mHeard, std::vector<std::string>{"removed 1: 3"});
  first->mHeard.clear();
  EXPECT_EQ(Aliases(aliases), (std::vector<std::string>{"1,2", "-1,-1", "0,1"}));

  // Removing one before others moves them down.
  Chain(1).RemoveDevice(Chain(1).GetDevice(1), true);
  // The removal is reported before the shift. The other way round, a reference to the removed
  // device at 1 would first move to 0, the mixer, and no longer be found. The range holds old
  // places, so the alias at 2 lies inside it and falls to 1.
  EXPECT_EQ(first->mHeard, (std::vector<std::string>{"removed 1: 1", "shifted 1: 1..2 -1"}))
      << "devices 1 to the count after the removal";
  first->mHeard.clear();
  EXPECT_EQ(Aliases(aliases), (std::vector<std::string>{"1,1", "-1,-1", "0,1"}));

  // A swap exchanges both.
  AppendLinkDevice(1);
  first->mHeard.clear();
  // The alias released above is pointed at place 2 again, so that each of the two swapped devices
  // has one.
  aliases[1]->mAliasFxIndices = TInstrumentPluginFxAlias{1, 2};
  Chain(1).SwapDevices(Chain(1).GetDevice(1), Chain(1).GetDevice(2));
  EXPECT_EQ(first->mHeard, std::vector<std::string>{"swapped 1: 2,1"}) << "the two devices' new places";
  EXPECT_EQ(Aliases(aliases), (std::vector<std::string>{"1,2", "1,1", "0,1"}));
}

TEST_F(TrackDeviceChainTest, CopyingIntoTheMasterSkipsTheSendAndKeepsTheLinksBehindIt) {
  // Track 0: mixer, A (linked to B), #Send, B (linked to C), C.
  AppendLinkDevice(0, 3);
  // The chain holds two devices here, so place 2 is its end and A's link to 3 is not shifted. The
  // links are given as places in the finished chain.
  const TPtr<TTestSendDevice> send(new TTestSendDevice());
  Chain(0).InsertDevice(send.Get(), 2, true);
  AppendLinkDevice(0, 4);
  AppendLinkDevice(0);
  ASSERT_EQ(Chain(0).DeviceCount(), 5);
  const int master = mSong->GetSequencerTrackCount();
  AppendLinkDevice(master);  // the master holds one device besides its mixer

  // The source's mixer is not copied and the send is left out, so A, B and C land at 2, 3 and 4,
  // behind the two devices of the master.
  Chain(master).AppendDevicesFrom(&Chain(0));
  ASSERT_EQ(Chain(master).DeviceCount(), 5);
  std::vector<std::string> kinds;
  for (int i = 0; i < Chain(master).DeviceCount(); ++i) {
    kinds.push_back(ChainUtf8(Chain(master).GetDevice(i)->DeviceName()));
  }
  EXPECT_EQ(kinds[0], ChainUtf8(TMasterTrackMixerDevice().DeviceName()));
  EXPECT_EQ(std::vector<std::string>(kinds.begin() + 1, kinds.end()), std::vector<std::string>(4, "ChainLinkTestDevice"));
  // B now stands at 3 and links to C at 4; the copies dropped their track links.
  auto* copiedB = static_cast<TChainLinkTestDevice*>(Chain(master).GetDevice(3));
  // In track 0 the link is 4. Leaving out the send at 2 lowers it to 3, and the one device already
  // behind the master's mixer raises it to 4 again.
  EXPECT_EQ(copiedB->mLinkedDevice.Value(), 4);
  EXPECT_EQ(copiedB->mLinkedTrack.Value(), -1);
  // Copies of a normal track's chain go in whole, moved by the devices already there.
  Chain(1).AppendDevicesFrom(&Chain(0));
  ASSERT_EQ(Chain(1).DeviceCount(), 5);
  EXPECT_EQ(ChainUtf8(Chain(1).GetDevice(2)->DeviceName()), "#Send");
  // Track 1 held just its mixer and takes the send too, so nothing is added to the places or taken
  // off: B stays at 3 and its link at 4.
  EXPECT_EQ(static_cast<TChainLinkTestDevice*>(Chain(1).GetDevice(3))->mLinkedDevice.Value(), 4);
}

TEST_F(TrackDeviceChainTest, ReplacingTheDevicesKeepsTheMastersTransportAndResetsOtherMixers) {
  AppendLinkDevice(0);
  const int master = mSong->GetSequencerTrackCount();
  // Both references are used again after the replacement, so the test relies on the mixers staying
  // the same objects in their chains.
  TFilterDevice& masterMixer = *Chain(master).GetDevice(0);
  TFilterDevice& trackMixer = *Chain(1).GetDevice(0);
  std::vector<TFilterDeviceParameter*> transport;
  for (const char16_t* name : {u"BPM", u"LPB", u"TPL"}) {
    TFilterDeviceParameter* parameter = masterMixer.FindParameterByName(TString(name));
    ASSERT_NE(parameter, nullptr) << ChainUtf8(TString(name));
    // One above the lower limit is a legal value away from the default: 21 against 120 for BPM, 2
    // against 4 for LPB and 2 against 12 for TPL. A reset would therefore show.
    parameter->mValue = parameter->ValueRange().Min() + 1.0f;
    transport.push_back(parameter);
  }
  TFilterDeviceParameter& volume = *trackMixer.FindParameterByName(TString(u"Volume"));
  const float defaultVolume = volume.DefaultValue();
  volume.mValue = defaultVolume * 0.25f;
  AppendLinkDevice(1);

  Chain(master).ReplaceDevicesWith(&Chain(0));
  Chain(1).ReplaceDevicesWith(&Chain(0));
  for (TFilterDeviceParameter* parameter : transport) {
    EXPECT_EQ(parameter->mValue.Value(), parameter->ValueRange().Min() + 1.0f) << ChainUtf8(parameter->KeyName());
  }
  EXPECT_EQ(volume.mValue.Value(), defaultVolume) << "another track's mixer is reset";
  // The mixer and one copied device. Track 1 already had a link device, so its count of 2 shows a
  // replacement; appending would have given 3.
  EXPECT_EQ(Chain(master).DeviceCount(), 2);
  EXPECT_EQ(Chain(1).DeviceCount(), 2);
}
