// The multi-send device: receiver numbers, the status of each output in track chains and in
// instruments' effect chains, the summary in the device's name, receivers following the send
// tracks, and watching that ends with the device's removal.

#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "tests/model/MultiSendTestSupport.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string SendUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

class MultiSendDeviceTest : public SongTest {
protected:
  // The base set-up runs first, then the two test classes are registered, and only then is the
  // song made. The song has no send track yet, so a receiver number of 0 has nothing to point at
  // until a test adds sends.
  void SetUp() override {
    SongTest::SetUp();
    RegisterDocumentClass<TTestSendDevice>(TString(u"TTestSendDevice"));
    RegisterDocumentClass<TTestMultibandSendDevice>(TString(u"TTestMultibandSendDevice"));
    mSong = NewSong();
    mSong->InsertTrack(0);
    mSong->InsertTrack(1);  // Track 01, Track 02, Mst
  }
  void TearDown() override {
    // The song is let go before the base class takes down what its own SetUp prepared.
    mSong = nullptr;
    SongTest::TearDown();
  }

  // Builds a device, writes its receiver numbers and only then appends it to the chain, so the
  // chain takes in a device whose receivers are already set. The vector needs one number per
  // output, as it is indexed without a check. The returned plain pointer is good only while
  // something else holds the device: the local TPtr ends here and the chain keeps it alive.
  template <class TDevice = TTestSendDevice>
  TDevice* AddSendTo(TFilterDeviceContainer& chain, std::vector<float> receivers) {
    const TPtr<TDevice> device(new TDevice());
    for (int i = 0; i < device->OutputCount(); ++i) {
      device->Output(i).Receiver().mValue = receivers[static_cast<std::size_t>(i)];
    }
    chain.InsertDevice(device.Get(), chain.DeviceCount(), true);
    return device.Get();
  }
  TFilterDeviceContainer& TrackChain(int track) const { return mSong->Tracks().At(track)->FilterDevices(); }
  static std::string Status(const TMultiSendDevice& device, int output = 0) {
    return SendUtf8(device.Output(output).ReceiverStatus().Value());
  }
  static std::string Summary(const TMultiSendDevice& device) { return SendUtf8(device.ShortName()); }
  // Reads the stored float, not the rounded number of ReceiverIndex(), so tests can tell a changed
  // value from a changed reading of it.
  static float ReceiverValue(const TMultiSendDevice& device, int output = 0) {
    return device.Output(output).Receiver().mValue.Value();
  }

  TPtr<TKorvaneSong> mSong;
};

}  // namespace

TEST_F(MultiSendDeviceTest, TheReceiverNumberRoundsHalvesUpAndNegativesMeanNone) {
  const TPtr<TTestSendDevice> device(new TTestSendDevice());
  const struct {
    float mValue;
    int mNumber;
  } cases[] = {{1.5f, 2}, {1.49f, 1}, {0.0f, 0}, {254.5f, 255}, {-0.01f, -1}, {-1.0f, -1}, {-7.0f, -1}};
  for (const auto& receiverCase : cases) {
    device->Output(0).Receiver().mValue = receiverCase.mValue;
    EXPECT_EQ(device->Output(0).ReceiverIndex(), receiverCase.mNumber) << receiverCase.mValue;
    EXPECT_EQ(ReceiverValue(*device), receiverCase.mValue) << "stored unclamped";
  }
  // The members as the send device registers them, after the on/off parameter.
  EXPECT_EQ(SendUtf8(device->ParameterAt(1)->KeyName()), "Amount");
  // Receiver is at 3 and not 2 because the single send registers its panning between amount and
  // receiver. Changing the order of the Register calls moves these indices.
  EXPECT_EQ(SendUtf8(device->ParameterAt(3)->KeyName()), "Receiver");
  const TPtr<TTestMultibandSendDevice> multiband(new TTestMultibandSendDevice());
  // With several outputs the key name carries a number counted from one, so Output(2) is "Receiver
  // 3". The single send above has no number.
  EXPECT_EQ(SendUtf8(multiband->Output(2).Receiver().KeyName()), "Receiver 3");
  const std::string saved = SavedText(*multiband, 0);
  // The saved elements count outputs from one as well. The last two belong to the whole device and
  // carry no output number.
  for (const char* element : {"<Out1SendAmount>", "<Out2DestSendTrack>", "<Out3MuteSource>", "<SmoothParameterChanges>",
                              "<ApplyPostVolume>"}) {
    EXPECT_NE(saved.find(element), std::string::npos) << element;
  }
  EXPECT_EQ(saved.find("SendPan"), std::string::npos) << "the multiband send saves no panning";
}

TEST_F(MultiSendDeviceTest, TrackChainStatusesAndSummaries) {
  // With no track to name, the summary falls back to the number itself, counted from one and with
  // two digits: receiver 0 shows as 01.
  TTestSendDevice* lonely = AddSendTo(TrackChain(0), {0.0f});
  EXPECT_EQ(Status(*lonely), "No send tracks available.");
  EXPECT_EQ(Summary(*lonely), "#S>01");

  // The second count includes the master, so 4 makes Mst and three sends. Sends 0, 1 and 2 are
  // then the tracks at 3, 4 and 5. The device is not touched here; its status and summary have to
  // follow the song.
  mSong->SetNumberOfTracks(2, 4);  // Track 01, Track 02, Mst, S01, S02, S03
  EXPECT_EQ(Status(*lonely), "") << "a send track now stands at number 0";
  EXPECT_EQ(Summary(*lonely), "#S>S01");
  // Track 1 is a sequencer track and may send to any existing send. Track 4 is send number 1
  // itself, so for it receiver 1 is itself, 0 lies before it and only 2 is allowed. The summary
  // names the target even where the status rejects it, and receiver 7, which has no track, shows
  // as 08.
  const struct {
    int mTrack;
    float mReceiver;
    const char* mStatus;
    const char* mSummary;
  } cases[] = {
      {1, 1.0f, "", "#S>S02"},
      {1, -1.0f, "Linked send track was deleted.", "#S>None"},
      {1, 7.0f, "Linked send track does not exist.", "#S>08"},
      {4, 1.0f, "Sending a send to itself is not allowed.", "#S>S02"},
      {4, 0.0f, "Sending to a previous send track is not allowed.", "#S>S01"},
      {4, 2.0f, "", "#S>S03"},
  };
  for (const auto& statusCase : cases) {
    SCOPED_TRACE(std::to_string(statusCase.mTrack) + " " + std::to_string(statusCase.mReceiver));
    TTestSendDevice* device = AddSendTo(TrackChain(statusCase.mTrack), {statusCase.mReceiver});
    EXPECT_EQ(Status(*device), statusCase.mStatus);
    EXPECT_EQ(Summary(*device), statusCase.mSummary);
    // Taking the device out again leaves the chain as it was for the next case. The pointer is not
    // used after this.
    TrackChain(statusCase.mTrack).RemoveDevice(device, true);
  }

  // Renaming the target changes its name in the summary; the number stays.
  TTestSendDevice* renamed = AddSendTo(TrackChain(1), {2.0f});
  // Track 5 is send number 2, the target. A name of the form "Track 05" is shortened to its
  // number, while "Drums" is shown whole.
  mSong->Tracks().At(5)->mName = TString(u"Track 05");
  EXPECT_EQ(SendUtf8(renamed->Output(0).ReceiverName().Value()), "05");
  EXPECT_EQ(Summary(*renamed), "#S>05");
  mSong->Tracks().At(5)->mName = TString(u"Drums");
  EXPECT_EQ(Summary(*renamed), "#S>Drums");
  EXPECT_EQ(renamed->Output(0).ReceiverIndex(), 2);

  // Three outputs without a receiver give one None, not three.
  auto* multiband = AddSendTo<TTestMultibandSendDevice>(TrackChain(0), {-1.0f, -1.0f, -1.0f});
  EXPECT_EQ(Summary(*multiband), "#S>None");
  multiband->Output(0).Receiver().mValue = 0.0f;
  multiband->Output(2).Receiver().mValue = 4.0f;
  // Output 1 is still at -1 and is left out of the list. Output 2 points at send 4, which does not
  // exist, and so appears as the number 05.
  EXPECT_EQ(Summary(*multiband), "#S>S01,05");
}

TEST_F(MultiSendDeviceTest, EffectChainStatuses) {
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  TDocumentList<TSampleFilterDeviceChain>& chains = instrument->SampleGenerator().DeviceChains();
  // Whatever chains a new instrument brings are dropped, so that indices 0 to 2 are exactly the
  // three named below.
  chains.Clear();
  for (const char16_t* name : {u"FX Chain 01", u"FX Chain 02", u"Verb"}) {
    const TPtr<TSampleFilterDeviceChain> chain(new TSampleFilterDeviceChain());
    chain->mName = TString(name);
    chains.AppendNode(chain.Get());
  }
  // The instrument has to be in the song for the receivers to be resolved; the loose device at the
  // end shows the other case.
  mSong->Instruments().AppendNode(instrument.Get());
  // The sending device sits in chain 1, so receiver 1 is its own chain, 0 lies before it and only
  // the later chain 2 is allowed. "FX Chain 02" is shortened to 02 and "Verb" stays whole. A
  // rejected target still has its name, a missing or deleted one has none.
  const struct {
    float mReceiver;
    const char* mStatus;
    const char* mName;
  } cases[] = {
      {1.0f, "Sending to same FX chain is not allowed.", "02"},
      {0.0f, "Sending to a previous FX chain is not allowed.", "01"},
      {2.0f, "", "Verb"},
      {5.0f, "Linked FX chain does not exist.", ""},
      {-1.0f, "Linked FX chain was deleted.", ""},
  };
  for (const auto& statusCase : cases) {
    SCOPED_TRACE(statusCase.mReceiver);
    TTestSendDevice* device = AddSendTo(*chains.At(1), {statusCase.mReceiver});
    EXPECT_EQ(device->Place(), TMultiSendDevice::kSendPlaceEffectChain);
    EXPECT_EQ(Status(*device), statusCase.mStatus);
    EXPECT_EQ(SendUtf8(device->Output(0).ReceiverName().Value()), statusCase.mName);
    chains.At(1)->RemoveDevice(device, true);
  }
  // Outside a song nothing is resolved.
  const TPtr<TTestSendDevice> loose(new TTestSendDevice());
  // Even an explicit update gives no error text to a device in no chain: the status stays empty
  // and there is no target.
  loose->UpdateReceiverStatuses();
  EXPECT_EQ(Status(*loose), "");
  EXPECT_EQ(loose->Output(0).ReceiverTarget(), nullptr);
}

TEST_F(MultiSendDeviceTest, ReceiversFollowTheSendTracks) {
  mSong->SetNumberOfTracks(2, 4);  // Track 01, Track 02, Mst, S01, S02, S03
  TTestSendDevice* toFirst = AddSendTo(TrackChain(0), {0.0f});
  TTestSendDevice* toSecond = AddSendTo(TrackChain(0), {1.0f});
  TTestSendDevice* toThird = AddSendTo(TrackChain(1), {2.0f});
  TTestSendDevice* none = AddSendTo(TrackChain(1), {-1.0f});
  const auto receivers = [&] {
    return std::vector<float>{ReceiverValue(*toFirst), ReceiverValue(*toSecond), ReceiverValue(*toThird),
                              ReceiverValue(*none)};
  };
  mSong->InsertTrack(0);  // a sequencer track moves no send number
  EXPECT_EQ(receivers(), (std::vector<float>{0, 1, 2, -1}));
  // There are now three sequencer tracks, so the master is at 3 and the first send at 4. Position
  // 5 is therefore send 1: receivers 1 and 2 move up by one and 0 stays.
  mSong->InsertSendTrack(mSong->GetSequencerTrackCount() + 2);  // a new send at number 1
  EXPECT_EQ(receivers(), (std::vector<float>{0, 2, 3, -1}));
  EXPECT_EQ(SendUtf8(toSecond->Output(0).ReceiverName().Value()), "S03") << "the same track, renumbered";
  // This is track 4, send 0. The receiver that pointed at it becomes -1, and the later ones close
  // up from 2 and 3 to 1 and 2.
  mSong->DeleteTrack(mSong->GetSequencerTrackCount() + 1);  // send 0 goes
  EXPECT_EQ(receivers(), (std::vector<float>{-1, 1, 2, -1}));
  EXPECT_EQ(Status(*toFirst), "Linked send track was deleted.");
  mSong->InsertSendTrack(mSong->GetSequencerTrackCount() + 1);
  EXPECT_EQ(receivers(), (std::vector<float>{-1, 2, 3, -1})) << "-1 stays -1";
  const int firstSend = mSong->GetSequencerTrackCount() + 1;
  // Four sends exist here, and the last two, numbers 2 and 3, change places. The receivers swap
  // their values and so keep their tracks.
  mSong->SwapTracks(firstSend + 2, firstSend + 3);
  EXPECT_EQ(receivers(), (std::vector<float>{-1, 3, 2, -1}));
  mSong->DeleteTrack(0);
  EXPECT_EQ(receivers(), (std::vector<float>{-1, 3, 2, -1})) << "a sequencer track moves no send number";
}

TEST_F(MultiSendDeviceTest, ARemovedSendStopsWatchingItsInstrument) {
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  for (int i = 0; i < 2; ++i) {
    generator.DeviceChains().AppendNode(new TSampleFilterDeviceChain());
  }
  mSong->Instruments().AppendNode(instrument.Get());
  TObservable& chainList = generator.DeviceChains().GetAddedRemovedOrSwappedObservable();
  // The counts are taken before the device exists, to compare with those after its removal.
  const int listNotifiers = chainList.NotifierCount();
  const int nameNotifiers = generator.DeviceChainNameChangedObservable().NotifierCount();
  const int targetNameNotifiers = generator.DeviceChains().At(1)->mName.NotifierCount();

  // Held in a TPtr because the device is still examined after the chain has given it up.
  const TPtr<TTestSendDevice> device(AddSendTo(*generator.DeviceChains().At(0), {1.0f}));
  const TPtr<TRecordingObserver> recorder(new TRecordingObserver(kThreadRoleGui));
  device->ReceiversChangedObservable().AddNotifier(recorder.Get(), &TRecordingObserver::OnNotify);
  recorder->Clear();
  EXPECT_EQ(chainList.NotifierCount(), listNotifiers + 1);
  generator.DeviceChains().At(1)->mName = TString(u"Delay");
  EXPECT_EQ(SendUtf8(device->Output(0).ReceiverName().Value()), "Delay");
  generator.DeviceChains().AppendNode(new TSampleFilterDeviceChain());
  EXPECT_FALSE(recorder->Codes().empty());

  generator.DeviceChains().At(0)->RemoveDevice(device.Get(), true);
  // Notifications sent by the removal itself are not what is checked, so the recorder starts
  // afresh after it.
  recorder->Clear();
  EXPECT_EQ(chainList.NotifierCount(), listNotifiers);
  EXPECT_EQ(generator.DeviceChainNameChangedObservable().NotifierCount(), nameNotifiers);
  EXPECT_EQ(generator.DeviceChains().At(1)->mName.NotifierCount(), targetNameNotifiers);
  // The same two changes as before, a rename of the target and a new chain, now have to pass
  // without a notification.
  generator.DeviceChains().At(1)->mName = TString(u"Echo");
  generator.DeviceChains().AppendNode(new TSampleFilterDeviceChain());
  EXPECT_TRUE(recorder->Codes().empty());
  EXPECT_EQ(SendUtf8(device->Output(0).ReceiverName().Value()), "Delay") << "no longer told";
  // Unhooked while both are alive, as the recorder goes out of scope before the device.
  device->ReceiversChangedObservable().RemoveNotifier(recorder.Get(), &TRecordingObserver::OnNotify);
}
