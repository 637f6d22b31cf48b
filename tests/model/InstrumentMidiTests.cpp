// The instrument's MIDI side: the MIDI generator's device users, instrument type and program
// send, the MIDI input properties' device users and events, and the song's routing table with
// its events.

#include "base/threads/ThreadManager.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/InstrumentMidiInputProperties.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/MidiInputRoutingTable.h"
#include "model/song/KorvaneSong.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string MidiTestsUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// A MIDI layer that counts the users of every device name, lists some outputs and records
// what is sent, with the time stamp and the role of the sending thread.
class TRecordingMidiLayer : public TAudioAndMidiDevicesHook {
public:
  TRecordingMidiLayer() { Register(this); }
  ~TRecordingMidiLayer() override { Unregister(this); }

  // Compares the whole name, so an empty name or one missing from mOutputs gives -1. The index
  // found here is the number that opens the texts in mSent: "Synth" is 0 and "Plugin: Pad" is 1.
  int MidiOutputDeviceIndex(const TString& name) const override {
    for (size_t i = 0; i < mOutputs.size(); ++i) {
      if (mOutputs[i] == MidiTestsUtf8(name)) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  void OpenMidiInputDevice(const TString& name) override { Log("open in " + MidiTestsUtf8(name), mInputUsers, name, 1); }
  void CloseMidiInputDevice(const TString& name) override {
    Log("close in " + MidiTestsUtf8(name), mInputUsers, name, -1);
  }
  void OpenMidiOutputDevice(const TString& name) override {
    Log("open out " + MidiTestsUtf8(name), mOutputUsers, name, 1);
  }
  void CloseMidiOutputDevice(const TString& name) override {
    Log("close out " + MidiTestsUtf8(name), mOutputUsers, name, -1);
  }
  int MidiLayerRunMode() const override { return mRunMode; }
  float MidiClockMilliseconds() const override { return mClock; }
  // Writes a message as device index, three bytes in hex, time stamp and timing kind, for example
  // "0: C2 05 00 @1234.5 k3". The sender, the delay and the rendering flag are not recorded, so no
  // test here notices a change in them.
  void SendStampedMidiMessage(int deviceIndex, const uint8_t (&bytes)[3], float timeStamp, const void* sender,
                              int timingKind, float delayMilliseconds, bool rendering) override {
    char text[64];
    std::snprintf(text, sizeof(text), "%d: %02X %02X %02X @%g k%d", deviceIndex, bytes[0], bytes[1], bytes[2],
                  timeStamp, timingKind);
    mSent.push_back(text);
    mSendRoles.push_back(CurrentThreadRole());
  }

  std::vector<std::string> mOutputs{"Synth", "Plugin: Pad"};
  int mRunMode = 2;
  float mClock = 1234.5f;
  std::map<std::string, int> mInputUsers;
  std::map<std::string, int> mOutputUsers;
  std::vector<std::string> mLog;
  std::vector<std::string> mSent;
  std::vector<int> mSendRoles;

private:
  // A name met for the first time starts at 0 through operator[]. A close without an open would
  // leave -1, so a count of 0 at the end means that opens and closes balance.
  void Log(const std::string& entry, std::map<std::string, int>& users, const TString& name, int delta) {
    mLog.push_back(entry);
    users[MidiTestsUtf8(name)] += delta;
  }
};

class InstrumentMidiTest : public SongTest {
protected:
  // The layer is built before the test body runs and destroyed after the body's local objects have
  // gone, so a generator or input object that a test still holds at its end can close its device
  // on this layer.
  TRecordingMidiLayer mLayer;
};

// ---- the MIDI generator

TEST_F(InstrumentMidiTest, ProgramAndBankAreSentInTheChosenOrderWithOneTimeStamp) {
  struct TCase {
    const char* name;
    const char16_t* device;
    int channel;
    int bank;
    int program;
    TInstrumentTypes::TMidiBankOrder order;
    std::vector<std::string> sent;
  };
  // A bank or program of -1 stands for none. Bank 300 is split into 7-bit halves: 300 = 2 * 128 +
  // 44, so controller 00 carries 02 and controller 20 (hex) carries 2C. The status byte holds the
  // channel: B0 + 2 gives B2 for the bank, C0 + 2 gives C2 for the program. Channel 18 becomes 15
  // (CF) and -1 becomes 0, while program 130 keeps its low seven bits, 130 - 128 = 2. A program
  // change has one data byte, so its third byte is 0.
  const std::vector<TCase> cases{
      {"MSB first", u"Synth", 2, 300, 5, TInstrumentTypes::kMidiBankOrderMsbLsb,
       {"0: B2 00 02 @1234.5 k3", "0: B2 20 2C @1234.5 k3", "0: C2 05 00 @1234.5 k3"}},
      {"LSB first", u"Synth", 2, 300, 5, TInstrumentTypes::kMidiBankOrderLsbMsb,
       {"0: B2 20 2C @1234.5 k3", "0: B2 00 02 @1234.5 k3", "0: C2 05 00 @1234.5 k3"}},
      {"program only", u"Synth", 2, -1, 5, TInstrumentTypes::kMidiBankOrderMsbLsb, {"0: C2 05 00 @1234.5 k3"}},
      {"bank only", u"Plugin: Pad", 0, 1, -1, TInstrumentTypes::kMidiBankOrderMsbLsb,
       {"1: B0 00 00 @1234.5 k3", "1: B0 20 01 @1234.5 k3"}},
      {"neither", u"Synth", 2, -1, -1, TInstrumentTypes::kMidiBankOrderMsbLsb, {}},
      {"no device", u"", 2, 300, 5, TInstrumentTypes::kMidiBankOrderMsbLsb, {}},
      {"unknown device", u"Elsewhere", 2, 300, 5, TInstrumentTypes::kMidiBankOrderMsbLsb, {}},
      // A channel from a document outside 0..15 is taken as the nearest one, a channel of the
      // same message type.
      {"channel out of range", u"Synth", 18, -1, 5, TInstrumentTypes::kMidiBankOrderMsbLsb,
       {"0: CF 05 00 @1234.5 k3"}},
      {"negative channel", u"Synth", -1, -1, 130, TInstrumentTypes::kMidiBankOrderMsbLsb, {"0: C0 02 00 @1234.5 k3"}},
  };
  for (const TCase& test : cases) {
    const TPtr<TInstrumentMidiGenerator> generator(new TInstrumentMidiGenerator());
    generator->SetDeviceName(TString(test.device));
    generator->mChannel = test.channel;
    generator->mBank = test.bank;
    generator->mProgram = test.program;
    generator->mBankOrder.SetEnumValue(test.order);
    mLayer.mSent.clear();
    generator->SendProgramChanges(false);
    EXPECT_EQ(mLayer.mSent, test.sent) << test.name;
  }
}

// With true the call just queues: first to the GUI role, from there back to the caller's role, and
// the send happens on that second leg. Each PumpRole call runs one role, and the checks in between
// pin the order. Bank and channel keep their defaults, which give no bank messages and channel 0,
// hence the single C0.
TEST_F(InstrumentMidiTest, TheDeferredSendTravelsThroughTheGuiBackToTheCallersRole) {
  const TPtr<TInstrumentMidiGenerator> generator(new TInstrumentMidiGenerator());
  generator->SetDeviceName(TString(u"Synth"));
  generator->mProgram = 5;
  {
    // The role must be audio while the call is made, as that is the role the message returns to.
    // The block ends the scope before the pumping starts.
    const TScopedThreadRole audio(kThreadRoleAudio);
    generator->SendProgramChanges(true);
  }
  EXPECT_TRUE(mLayer.mSent.empty()) << "not sent in place";
  PumpRole(kThreadRoleAudio);
  EXPECT_TRUE(mLayer.mSent.empty()) << "the GUI role goes first";
  PumpRole(kThreadRoleGui);
  EXPECT_TRUE(mLayer.mSent.empty()) << "the GUI role only sends it back";
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(mLayer.mSent, (std::vector<std::string>{"0: C0 05 00 @1234.5 k3"}));
  EXPECT_EQ(mLayer.mSendRoles, (std::vector<int>{kThreadRoleAudio}));

  // A generator that dies on the way sends nothing.
  mLayer.mSent.clear();
  TPtr<TInstrumentMidiGenerator> dying(new TInstrumentMidiGenerator());
  dying->SetDeviceName(TString(u"Synth"));
  dying->mProgram = 7;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dying->SendProgramChanges(true);
  }
  // Drops the test's reference while the message still waits for the GUI role, before either leg
  // has run. PumpUntilIdle then runs what is left, so the empty list below is not just a send that
  // is still pending.
  dying = nullptr;
  PumpUntilIdle();
  EXPECT_TRUE(mLayer.mSent.empty());
}

// In run mode 2 a non-empty name makes the instrument internal, whatever it was. In modes 1 and 3
// the plug-in name does so; "Synth" turns internal into external there and leaves line-in return
// as it was. An empty name leaves the type alone.
TEST_F(InstrumentMidiTest, SettingTheDeviceChoosesTheInstrumentType) {
  struct TCase {
    const char* name;
    int runMode;
    TInstrumentTypes::TMidiInstrumentType before;
    const char16_t* device;
    TInstrumentTypes::TMidiInstrumentType after;
  };
  using T = TInstrumentTypes;
  const std::vector<TCase> cases{
      {"host ports, any name", 2, T::kMidiInstrumentExternal, u"Synth", T::kMidiInstrumentInternal},
      {"host ports, plug-in", 2, T::kMidiInstrumentLineInReturn, u"Plugin: Pad", T::kMidiInstrumentInternal},
      {"empty name keeps the type", 2, T::kMidiInstrumentLineInReturn, u"", T::kMidiInstrumentLineInReturn},
      {"system ports, internal becomes external", 3, T::kMidiInstrumentInternal, u"Synth", T::kMidiInstrumentExternal},
      {"system ports, line-in stays", 1, T::kMidiInstrumentLineInReturn, u"Synth", T::kMidiInstrumentLineInReturn},
      {"system ports, plug-in", 1, T::kMidiInstrumentExternal, u"Plugin: Pad", T::kMidiInstrumentInternal},
  };
  for (const TCase& test : cases) {
    mLayer.mRunMode = test.runMode;
    const TPtr<TInstrumentMidiGenerator> generator(new TInstrumentMidiGenerator());
    generator->mInstrumentType.SetEnumValue(test.before);
    generator->SetDeviceName(TString(test.device));
    EXPECT_EQ(generator->mInstrumentType.EnumValue(), test.after) << test.name;
    EXPECT_EQ(MidiTestsUtf8(generator->mDeviceName.Value()), MidiTestsUtf8(TString(test.device))) << test.name;
  }
}

// Changing the name closes the old device before the new one is opened, and an empty name closes
// without opening. The first three calls therefore log four entries: open Synth; close Synth, open
// Pad; close Pad.
TEST_F(InstrumentMidiTest, TheGeneratorHoldsItsOutputDeviceOpen) {
  TPtr<TInstrumentMidiGenerator> generator(new TInstrumentMidiGenerator());
  generator->SetDeviceName(TString(u"Synth"));
  generator->SetDeviceName(TString(u"Plugin: Pad"));
  generator->SetDeviceName(TString());
  EXPECT_EQ(mLayer.mLog, (std::vector<std::string>{"open out Synth", "close out Synth", "open out Plugin: Pad",
                                                   "close out Plugin: Pad"}));
  generator->SetDeviceName(TString(u"Synth"));
  const std::string saved = SavedText(*generator, 0);
  LoadText(*generator, saved);
  EXPECT_EQ(mLayer.mOutputUsers["Synth"], 1) << "reloading keeps the user count";
  EXPECT_EQ(std::vector<std::string>(mLayer.mLog.end() - 2, mLayer.mLog.end()),
            (std::vector<std::string>{"close out Synth", "open out Synth"}))
      << "the load opens the device afresh";
  generator = nullptr;
  EXPECT_EQ(mLayer.mOutputUsers["Synth"], 0) << "the generator's end releases it";
}

// ---- the MIDI input properties

TEST_F(InstrumentMidiTest, TheInputPropertiesHoldTheirDeviceOpenAndAnnounceChanges) {
  TPtr<TInstrumentMidiInputProperties> input(new TInstrumentMidiInputProperties());
  // The recorders sit in unique_ptrs so that the test can end them before `input`, whose
  // observables they listen to.
  auto changed = std::make_unique<TModelBangRecorder>(input->ChangedObservable());
  auto range = std::make_unique<TModelBangRecorder>(input->NoteRangeChangedObservable());
  input->mDeviceName = TString(u"In A");
  input->mDeviceName = TString(u"In B");
  input->mDeviceName = TString();
  EXPECT_EQ(mLayer.mLog, (std::vector<std::string>{"open in In A", "close in In A", "open in In B", "close in In B"}));
  EXPECT_EQ(changed->TakeCodes(), (std::vector<int>{2, 3, 2, 3, 2, 3}));
  EXPECT_TRUE(range->TakeCodes().empty()) << "the device is no part of the range";

  input->mNoteRangeEnd = 60;
  input->mChannel = 4;
  // Both changes reach ChangedObservable, which makes two pairs of codes, but just the range end
  // reaches NoteRangeChangedObservable: the channel is not part of the range either.
  EXPECT_EQ(range->TakeCodes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(changed->TakeCodes(), (std::vector<int>{2, 3, 2, 3}));

  range = nullptr;
  changed = nullptr;
  input->mDeviceName = TString(u"In A");
  TPtr<TInstrumentMidiInputProperties> second(new TInstrumentMidiInputProperties());
  second->mDeviceName = TString(u"In A");
  EXPECT_EQ(mLayer.mInputUsers["In A"], 2) << "two instruments share a device";
  input = nullptr;
  EXPECT_EQ(mLayer.mInputUsers["In A"], 1);
  second = nullptr;
  EXPECT_EQ(mLayer.mInputUsers["In A"], 0);
}

// ---- the routing table

// Records the routing events as text.
class TRoutingEventRecorder : public TObserver {
public:
  // One handler serves all three observables and tells them apart by the sender's type. The
  // recorder keeps a reference to the table and uses it again in its destructor, so the table has
  // to outlive it.
  explicit TRoutingEventRecorder(TMidiInputRoutingTable& table) : TObserver(kThreadRoleGui), mTable(table) {
    table.RoutingAddedObservable().AddNotifier(this, &TRoutingEventRecorder::OnEvent);
    table.RoutingChangedObservable().AddNotifier(this, &TRoutingEventRecorder::OnEvent);
    table.RoutingRemovedObservable().AddNotifier(this, &TRoutingEventRecorder::OnEvent);
  }
  ~TRoutingEventRecorder() override {
    mTable.RoutingRemovedObservable().RemoveNotifier(this, &TRoutingEventRecorder::OnEvent);
    mTable.RoutingChangedObservable().RemoveNotifier(this, &TRoutingEventRecorder::OnEvent);
    mTable.RoutingAddedObservable().RemoveNotifier(this, &TRoutingEventRecorder::OnEvent);
  }
  void OnEvent(TObservable* sender, int code) {
    // Codes other than kDidChange are dropped, so a change that is announced in two steps leaves
    // one entry.
    if (code != TObservable::kDidChange) {
      return;
    }
    char text[128];
    if (auto* changed = dynamic_cast<TMidiInputRoutingChangedObservable*>(sender)) {
      std::snprintf(text, sizeof(text), "changed %s/%d/%d t%d %d-%d", MidiTestsUtf8(changed->mDeviceName).c_str(),
                    changed->mChannel, changed->mInstrumentIndex, changed->mAssignedTrack, changed->mNoteRangeLow,
                    changed->mNoteRangeHigh);
    } else if (auto* added = dynamic_cast<TMidiInputRoutingAddedObservable*>(sender)) {
      std::snprintf(text, sizeof(text), "added %s/%d/%d t%d %d-%d", MidiTestsUtf8(added->mDeviceName).c_str(),
                    added->mChannel, added->mInstrumentIndex, added->mAssignedTrack, added->mNoteRangeLow,
                    added->mNoteRangeHigh);
    } else if (auto* removed = dynamic_cast<TMidiInputRoutingRemovedObservable*>(sender)) {
      std::snprintf(text, sizeof(text), "removed %s/%d/%d", MidiTestsUtf8(removed->mDeviceName).c_str(),
                    removed->mChannel, removed->mInstrumentIndex);
    } else {
      // A sender of none of the three types leaves this word in the list, which makes a comparison
      // with the expected events fail.
      std::snprintf(text, sizeof(text), "template");
    }
    mEvents.push_back(text);
  }
  std::vector<std::string> Take() { return std::exchange(mEvents, {}); }

private:
  TMidiInputRoutingTable& mTable;
  std::vector<std::string> mEvents;
};

// A route is identified by device, channel and instrument. The second call repeats In A/0/1 with
// another range and track, so it reports a change; the third differs in the instrument and adds a
// route next to it. The last pair of arguments is instrument and track.
TEST_F(InstrumentMidiTest, RoutesAreEnteredUpdatedAndClearedWithTheirEvents) {
  const TPtr<TMidiInputRoutingTable> table(new TMidiInputRoutingTable());
  {
    TRoutingEventRecorder events(*table);
    table->Clear();
    EXPECT_TRUE(events.Take().empty()) << "an empty table removes nothing";

    table->SetRouting(TString(u"In A"), 0, {48, 60}, {1, 2});
    table->SetRouting(TString(u"In A"), 0, {50, 70}, {1, 3});
    table->SetRouting(TString(u"In A"), 0, {0, 119}, {0, -1});
    table->SetRouting(TString(u"in a"), 1, {0, 119}, {0, -1});
    table->SetRouting(TString(u"in a"), 2, {0, 119}, {0, -1});
    table->SetRouting(TString(u"In A"), 5, {0, 119}, {4, -1});
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"added In A/0/1 t2 48-60", "changed In A/0/1 t3 50-70",
                                                       "added In A/0/0 t-1 0-119", "added in a/1/0 t-1 0-119",
                                                       "added in a/2/0 t-1 0-119", "added In A/5/4 t-1 0-119"}));
    table->Clear();
    // "In A" and "in a" are separate devices: channel 5 of the first is removed before channel 1
    // of the second. Within channel 0 instrument 1 goes before instrument 0 because it was entered
    // first, so routes follow the order of entry, not the instrument index.
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"removed In A/0/1", "removed In A/0/0", "removed In A/5/4",
                                                       "removed in a/1/0", "removed in a/2/0"}))
        << "device by device, channel by channel, route by route";
    EXPECT_TRUE(table->Routes().empty());
  }
  // Without listeners the table still keeps its routes.
  table->SetRouting(TString(u"In A"), 0, {1, 2}, {0, 0});
  EXPECT_EQ(table->Routes().size(), 1u);
}

TEST_F(InstrumentMidiTest, TheSongRebuildsTheTableFromItsInstruments) {
  const TPtr<TKorvaneSong> song = NewSong();
  TRoutingEventRecorder events(song->MidiInputRouting());
  TKorvaneInstrument& first = *AppendInstrument(*song, u"A");
  // Start 60 and end 48 are stored the wrong way round; the routes below carry them in order, 48
  // low and 60 high.
  first.MidiInputProperties().mNoteRangeStart = 60;
  first.MidiInputProperties().mNoteRangeEnd = 48;
  first.MidiInputProperties().mDeviceName = TString(u"In A");
  PumpUntilIdle();
  const std::vector<TMidiInputRoutingTable::TRoute> routes = song->MidiInputRouting().Routes();
  // The channel has not been set yet, and the instrument then gets a route on each of the 16
  // channels. They come in channel order, so the index into the list is the channel.
  ASSERT_EQ(routes.size(), 16u);
  for (int channel = 0; channel < 16; ++channel) {
    EXPECT_EQ(routes[channel].mChannel, channel);
    EXPECT_EQ(routes[channel].mNoteRangeLow, 48);
    EXPECT_EQ(routes[channel].mNoteRangeHigh, 60);
  }
  events.Take();
  first.MidiInputProperties().mChannel = 3;
  PumpUntilIdle();
  const std::vector<std::string> rebuilt = events.Take();
  // 16 removals of the old routes and one addition for channel 3 make 17: the table is emptied and
  // filled again, not patched. The assertion also guards front() and back(), which need a
  // non-empty list.
  ASSERT_EQ(rebuilt.size(), 17u);
  EXPECT_EQ(rebuilt.front(), "removed In A/0/0");
  EXPECT_EQ(rebuilt.back(), "added In A/3/0 t-1 48-60");
}

}  // namespace
