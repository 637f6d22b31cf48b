// The "*Instr. MIDI Control": its document (typed slots, names, converters, pattern values,
// members, presets) and the messages it sends to an instrument's MIDI output, hosted plug-in
// and voices.

#include "devices/meta/MidiControlDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/MidiControlDevice.h"
#include "player/instrument/PlayerInstrumentMacroParameter.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/player/PlayerSongRoutingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TType = TMidiControlDevice::TControllerType;

std::string MidiControlUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Counts kDidChange alone, so a notification with another code leaves mCount untouched and the
// numbers expected in the tests stand for completed changes.
class TMidiControlBangCounter : public TObserver {
public:
  TMidiControlBangCounter() : TObserver(kThreadRoleNone) {}
  void OnBang(TObservable*, int code) {
    if (code == TObservable::kDidChange) {
      ++mCount;
    }
  }
  int mCount = 0;
};

class MidiControlDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TMidiControlDevice> NewMidiControl() { return CreateAs<TMidiControlDevice>("MidiControlDevice"); }
  static std::string SlotName(const TMidiControlDevice& device, int slot) {
    return MidiControlUtf8(device.ControllerValue(slot).DisplayName().Value());
  }
};

// The 36 parameters are the 35 slots behind one leading parameter, which is why slot n is looked
// up as parameter 1 + n. A slot is disabled by its number, -1, and not by its type, so a fresh
// slot already has a type and a default value to fall back on.
TEST_F(MidiControlDeviceTest, ANewDeviceHasThirtyFiveDisabledTypedSlots) {
  // Instrument 0 is selected before the device is created, and the link expected at the end of the
  // test is that same 0.
  Song().mSelectedInstrumentIndex.SetValue(0);
  const TPtr<TMidiControlDevice> device = NewMidiControl();
  ASSERT_TRUE(device);
  EXPECT_EQ(MidiControlUtf8(device->DisplayName()), "*Instr. MIDI Control");
  ASSERT_EQ(device->ParameterCount(), 36);
  const TType types[] = {TType::kPitchBend, TType::kChannelPressure, TType::kControlChange};
  const float values[] = {63.5f, 127.0f, 0.0f};
  for (int slot = 0; slot < TMidiControlDevice::kSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    // Slots 0 and 1 have a row of their own and the remaining slots share row 2: slot 20, for
    // example, must be a control change with default 0.
    const int row = slot < 2 ? slot : 2;
    EXPECT_EQ(device->mControllerTypes[slot].EnumValue(), types[row]);
    EXPECT_EQ(device->ControllerValue(slot).DefaultValue(), values[row]);
    EXPECT_EQ(device->mControllerNumbers[slot].Value(), -1);
    EXPECT_EQ(MidiControlUtf8(device->mControllerNames[slot].Value()), "Untitled");
    EXPECT_EQ(SlotName(*device, slot), "Disabled");
    EXPECT_EQ(device->ControllerValue(slot).AppliedImmediately(), 1);
    EXPECT_EQ(device->ParameterAt(1 + slot), &device->ControllerValue(slot));
  }
  EXPECT_EQ(device->mLinkedInstrument.Value(), 0);
  EXPECT_EQ(device->mVisiblePages.Value(), 1);
}

TEST_F(MidiControlDeviceTest, SlotNamesAndValueDisplayFollowTypeNumberAndName) {
  const TPtr<TMidiControlDevice> device = NewMidiControl();
  struct TCase {
    TType mType;
    int mNumber;
    const char* mName;
    const char* mShown;
  };
  const TCase cases[] = {
      {TType::kControlChange, 7, "Volume", "CC 7 (Volume)"}, {TType::kControlChange, 7, "", "CC 7"},
      {TType::kControlChange, -1, "Volume", "Disabled"},     {TType::kPitchBend, 0, "x", "Pitchbend"},
      {TType::kPitchBend, -1, "x", "Disabled"},              {TType::kChannelPressure, 3, "x", "Cha. Pressure"},
      {TType::kProgramChange, 9, "x", "Prg Change"},
  };
  // Slot 4 is reused without a reset between cases, so each pass also shows that the name is
  // rebuilt from the current type, number and name. Number -1 gives "Disabled" for a control
  // change and a pitch bend alike, an empty name drops the parentheses, and the three other types
  // ignore both the name and the exact number.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mShown);
    device->mControllerTypes[4].SetEnumValue(c.mType);
    device->mControllerNumbers[4].SetValue(c.mNumber);
    device->mControllerNames[4].SetValue(TString(c.mName, TString::kEncodingUtf8));
    EXPECT_EQ(SlotName(*device, 4), c.mShown);
  }

  // A pitch bend slot shows percent around its centre; the converter swaps only on a change
  // of kind, and each swap fires the display-changed event once.
  const TPtr<TMidiControlBangCounter> counter(new TMidiControlBangCounter());
  // The table left slot 4 as a program change. The observer is added only now, so the type
  // switches made by the loop are not counted and the count starts from that known converter.
  device->DisplayChangedObservable().AddNotifier(counter.Get(), &TMidiControlBangCounter::OnBang);
  device->mControllerTypes[4].SetEnumValue(TType::kPitchBend);
  EXPECT_EQ(counter->mCount, 1);
  // The percentage is the distance from the centre over half the range: (127 - 63.5) / 63.5 is 100
  // %, and (0 - 63.5) / 63.5 is -100 %.
  EXPECT_EQ(ParameterText(device->ControllerValue(4), 63.5f), "0 %");
  EXPECT_EQ(ParameterText(device->ControllerValue(4), 127.0f), "100 %");
  EXPECT_EQ(ParameterText(device->ControllerValue(4), 0.0f), "-100 %");
  device->mControllerNumbers[4].SetValue(5);
  EXPECT_EQ(counter->mCount, 1) << "the number does not change the display";
  device->mControllerTypes[4].SetEnumValue(TType::kProgramChange);
  EXPECT_EQ(counter->mCount, 2);
  // The plain converter shows whole numbers by rounding, not by cutting off: 99.6 reads "100".
  EXPECT_EQ(ParameterText(device->ControllerValue(4), 99.6f), "100");
  device->mControllerTypes[4].SetEnumValue(TType::kControlChange);
  EXPECT_EQ(counter->mCount, 2) << "the same converter for CC and Prg";
}

TEST_F(MidiControlDeviceTest, PatternValuesFollowTheSlotType) {
  const TPtr<TMidiControlDevice> device = NewMidiControl();
  const TFilterDeviceParameter& bend = device->ControllerValue(0);
  // Slot 2 starts as a control change. The reference is kept to the end, so the last check reads
  // the new mapping through the same parameter object.
  const TFilterDeviceParameter& other = device->ControllerValue(2);
  struct TCase {
    const TFilterDeviceParameter* mParameter;
    unsigned mPattern;
    float mValue;
  };
  // The bend mapping has two halves that meet at pattern value 128, the exact centre. Below it a
  // step is 63.5 / 128, so 64 gives 31.75; above it the remaining 127 steps cover the other 63.5,
  // so 255 gives 127. A single 0 to 255 scale would put 128 at about 63.75 and fail here. Each row
  // is checked in both directions, so it may hold only pairs that survive the round trip.
  const TCase exact[] = {{&bend, 128, 63.5f},  {&bend, 255, 127.0f}, {&bend, 0, 0.0f},
                         {&bend, 64, 31.75f},  {&other, 0, 0.0f},    {&other, 100, 100.0f},
                         {&other, 127, 127.0f}};
  for (const TCase& c : exact) {
    SCOPED_TRACE(c.mPattern);
    EXPECT_FLOAT_EQ(c.mParameter->PatternValueToValue(c.mPattern), c.mValue);
    EXPECT_EQ(c.mParameter->ValueToPatternValue(c.mValue), c.mPattern);
  }
  // Values above 127 clamp on a slot that is not a pitch bend. This is checked in one direction
  // only, because 127 converts back to 127 and not to 200.
  EXPECT_FLOAT_EQ(other.PatternValueToValue(200), 127.0f);
  // Rounding to even would give 10 for 10.5, so this value tells the two rules apart.
  EXPECT_EQ(other.ValueToPatternValue(10.5f), 11u) << "halves away from zero";
  EXPECT_EQ(other.ValueToPatternValue(10.4f), 10u);
  // The mapping follows a type changed later.
  device->mControllerTypes[2].SetEnumValue(TType::kPitchBend);
  EXPECT_FLOAT_EQ(other.PatternValueToValue(128), 63.5f);
}

TEST_F(MidiControlDeviceTest, XmlPresetsLoadingAndReset) {
  const TPtr<TMidiControlDevice> device = NewMidiControl();
  const std::string path = WrittenXml(*device, "midicontrol.xml");
  const char* const first[] = {"ControllerValue0", "ControllerNumber0", "ControllerName0", "ControllerType0",
                               "ControllerValue1"};
  // XPath positions start at 1, hence index + 1. The five names show that the members are saved
  // slot by slot, value, number, name, type, and not as one block per kind.
  for (int index = 0; index < 5; ++index) {
    EXPECT_EQ(XmlValue(path, "name(/*/IsActive/following-sibling::*[" + std::to_string(index + 1) + "])"),
              first[index]);
  }
  EXPECT_EQ(XmlValue(path, "string(/*/ControllerType0)"), "PB");
  EXPECT_EQ(XmlValue(path, "string(/*/ControllerType1)"), "CP");
  EXPECT_EQ(XmlValue(path, "name(/*/ControllerType34/following-sibling::*[1])"), "LinkedInstrument");
  EXPECT_EQ(XmlValue(path, "name(/*/*[last()])"), "VisiblePages");

  device->mControllerNumbers[2].SetValue(74);
  device->mControllerNames[2].SetValue(TString(u"Cutoff"));
  device->mControllerTypes[3].SetEnumValue(TType::kProgramChange);
  // Number 0 is a valid, enabled number; only the name check further down tells it from the
  // disabled -1.
  device->mControllerNumbers[3].SetValue(0);
  device->ControllerValue(2).mValue = 33.0f;
  device->mLinkedInstrument.SetValue(3);
  device->mVisiblePages.SetValue(2);
  const TPtr<TFilterDevice> copy = RoundTrip(*device);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*device));
  // Equal XML covers the saved members. The shown names are derived from type, number and name, so
  // the two checks below make sure that loading brings them up to date as well.
  auto& loaded = static_cast<TMidiControlDevice&>(*copy);
  EXPECT_EQ(SlotName(loaded, 2), "CC 74 (Cutoff)");
  EXPECT_EQ(SlotName(loaded, 3), "Prg Change");

  // The copy is stripped and not the original, which keeps its link to instrument 3 for the reset
  // check further down. Stripping removes the link element altogether, while the slots and the
  // visible pages stay in the preset.
  copy->StripForPresetData(TFilterDevice::kStripForPresetFile);
  const std::string preset = WrittenXml(*copy, "midicontrolPreset.xml");
  EXPECT_EQ(XmlValue(preset, "count(/*/LinkedInstrument)"), "0");
  for (const char* element : {"ControllerValue2", "ControllerNumber2", "ControllerName2", "ControllerType3",
                              "VisiblePages"}) {
    EXPECT_EQ(XmlValue(preset, std::string("count(/*/") + element + ")"), "1") << element;
  }

  // A name the file does not carry loads empty.
  std::string text = SavedXml(*device);
  const std::string element = "<ControllerName2>Cutoff</ControllerName2>";
  const std::size_t at = text.find(element);
  // Must stop the test on failure: erasing at npos would throw.
  ASSERT_NE(at, std::string::npos);
  text.erase(at, element.size());
  const TPtr<TMidiControlDevice> partial = NewMidiControl();
  LoadText(*partial, text);
  // The missing name becomes empty and does not fall back to the "Untitled" of a new device. Slot
  // 4, whose element is still in the text, is the counterexample, and with an empty name slot 2
  // shows its number without parentheses.
  EXPECT_EQ(MidiControlUtf8(partial->mControllerNames[2].Value()), "");
  EXPECT_EQ(MidiControlUtf8(partial->mControllerNames[4].Value()), "Untitled");
  EXPECT_EQ(SlotName(*partial, 2), "CC 74");

  // Reset: link 0, slots disabled, "Untitled" and of their default type; values, pages stay.
  device->mControllerTypes[0].SetEnumValue(TType::kControlChange);
  // Before this call slot 0 is a control change and slot 3 a program change, so both must move,
  // and to different types: the reset type depends on the slot's index. Slot 2 had number 74 and
  // the name "Cutoff".
  device->ResetPropertiesToDefaults();
  EXPECT_EQ(device->mLinkedInstrument.Value(), 0);
  EXPECT_EQ(device->mControllerTypes[0].EnumValue(), TType::kPitchBend);
  EXPECT_EQ(device->mControllerTypes[3].EnumValue(), TType::kControlChange);
  EXPECT_EQ(device->mControllerNumbers[2].Value(), -1);
  EXPECT_EQ(MidiControlUtf8(device->mControllerNames[2].Value()), "Untitled");
  EXPECT_EQ(SlotName(*device, 2), "Disabled");
  EXPECT_EQ(device->ControllerValue(2).mValue.Value(), 33.0f);
  EXPECT_EQ(device->mVisiblePages.Value(), 2);

  device->mLinkedInstrument.SetValue(4);
  // Link 4 lies inside the range 2 to 6 and is shifted by 1, to 5, so the device keeps following
  // the same instrument when its index moves.
  device->OnSampleInserted(TRange<int>(2, 6), 1);
  EXPECT_EQ(device->mLinkedInstrument.Value(), 5);
  // A move to another chain drops the link instead of keeping the index; -1 stands for no
  // instrument.
  device->OnMovedToOtherChain();
  EXPECT_EQ(device->mLinkedInstrument.Value(), -1);
}

// ---- sending

class MidiControlSendTest : public PlayerSongRoutingTest {
protected:
  // The chain was built with pointers to the engine's song and track, so the test gives up its
  // hold on it before the base class tears down. The document device is kept until after that,
  // because the DSP device was constructed from it.
  void TearDown() override {
    mpChain = nullptr;
    PlayerSongRoutingTest::TearDown();
    mpMidiControl = nullptr;
  }
  // The device in track `track`'s chain, linked to `instrument`, its first tick run.
  TMidiControlDspDevice& Install(int instrument, int track = 0) {
    // Install does not call OnTick itself: the tests run the first tick after it returns. The link
    // is set before the DSP device exists, so the device starts out with it and needs no
    // notification.
    TPlayerEngine& engine = Build();
    mpEngine = &engine;
    mpMidiControl = TPtr<TMidiControlDevice>(new TMidiControlDevice());
    mpMidiControl->mLinkedInstrument.SetValue(instrument);
    // The audio role lasts until the function returns, since building the chain, handing it to the
    // track and inserting the device are done as the audio thread. The test body then has its
    // former role back.
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPlayerSong& song = engine.PlayerSong();
    mpChain = TPtr<TPlayerDspDeviceChain>(new TPlayerDspDeviceChain(
        &song, song.Track(track), nullptr, nullptr, &Song().Tracks().At(track)->FilterDevices()));
    mpChain->Build();
    song.Track(track)->SetDeviceChain(mpChain.Get());
    auto* device = new TMidiControlDspDevice(mpMidiControl.Get());
    mpChain->InsertDevice(device, mpChain->DeviceCount());
    return *device;
  }
  // Pumps until idle so that the new type and number have reached the DSP device before the next
  // audio value is set. Without it, a value set right afterwards could still be sent in the old
  // form.
  void SetSlot(int slot, TType type, int number) {
    mpMidiControl->mControllerTypes[slot].SetEnumValue(type);
    mpMidiControl->mControllerNumbers[slot].SetValue(number);
    PumpUntilIdle();
  }
  // The message goes out from within this change, without another OnTick, so a test can call Take
  // directly afterwards.
  void SetValueOnAudio(int slot, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpMidiControl->ControllerValue(slot).AudioValue().SetValue(value);
  }
  // Empties the record as it reads it, so each call returns just the messages since the previous
  // one. A bare Take() serves to discard them.
  std::vector<std::string> Take() {
    std::vector<std::string> sent = Sent();
    ClearOutputs();
    return sent;
  }
  static void Run(const std::function<void()>& step) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    step();
  }
  TPlayerEngine* mpEngine = nullptr;
  TPtr<TMidiControlDevice> mpMidiControl;
  TPtr<TPlayerDspDeviceChain> mpChain;
};

TEST_F(MidiControlSendTest, EachTypeSendsItsMessageToTheMidiOutput) {
  TMidiControlDspDevice& device = Install(0);
  Run([&] { device.OnTick(); });
  EXPECT_EQ(Take(), std::vector<std::string>{}) << "all slots disabled";
  // The bend value is scaled to 14 bits and split into low and high seven bits: 63.5 / 127 * 16383
  // is 8191.5, rounded to 8192, which gives 00 40. Controller numbers wrap at 128, so 138 is sent
  // as 0A. Pressure and program messages have a second data byte of 00. A null mSent means that
  // nothing may be sent.
  struct TCase {
    TType mType;
    int mNumber;
    float mValue;
    const char* mSent;
  };
  // Instrument 0's output plays on channel 4 (3).
  const TCase cases[] = {
      {TType::kPitchBend, 0, 63.5f, "E3 00 40"},      {TType::kPitchBend, 0, 127.0f, "E3 7F 7F"},
      {TType::kPitchBend, 0, 0.0f, "E3 00 00"},       {TType::kControlChange, 7, 100.0f, "B3 07 64"},
      {TType::kControlChange, 128 + 10, 5.0f, "B3 0A 05"}, {TType::kChannelPressure, 0, 80.0f, "D3 50 00"},
      {TType::kProgramChange, 0, 5.4f, "C3 05 00"},   {TType::kControlChange, -1, 40.0f, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.mType) << " " << c.mNumber << " " << c.mValue);
    SetSlot(5, c.mType, c.mNumber);
    // Makes the slot forget its last key, so that no case is held back by the value sent in the
    // case before.
    Run([&] { device.Reset(); });
    SetValueOnAudio(5, c.mValue);
    const std::vector<std::string> sent = Take();
    if (c.mSent) {
      EXPECT_EQ(sent, std::vector<std::string>{c.mSent});
    } else {
      EXPECT_EQ(sent, std::vector<std::string>{});
      // A disabled slot must not record a key either; otherwise it could swallow the first value
      // after being enabled.
      EXPECT_EQ(device.LastSent(5), -1);
    }
  }
}

TEST_F(MidiControlSendTest, ChangeKeysForcedSendsAndForgetting) {
  TMidiControlDspDevice& device = Install(0);
  Run([&] { device.OnTick(); });
  SetSlot(2, TType::kControlChange, 20);
  SetValueOnAudio(2, 10.2f);
  EXPECT_EQ(Take(), std::vector<std::string>{"B3 14 0A"});
  SetValueOnAudio(2, 10.4f);
  EXPECT_EQ(Take(), std::vector<std::string>{}) << "the same rounded value";
  SetValueOnAudio(2, 10.6f);
  EXPECT_EQ(Take(), std::vector<std::string>{"B3 14 0B"});
  // Pitch bend keys count 1/127 of a value step.
  SetSlot(0, TType::kPitchBend, 0);
  SetValueOnAudio(0, 64.0f);
  Take();
  // One value step is 16383 / 127 = 129 bend steps. 64.0 is 8256, 64.002 is 8256.26 and still
  // rounds to 8256, and 64.01 is 8257.29. That last one is 8257 = 64 * 128 + 65, hence the bytes
  // 41 40.
  SetValueOnAudio(0, 64.002f);
  EXPECT_EQ(Take(), std::vector<std::string>{});
  SetValueOnAudio(0, 64.01f);
  EXPECT_EQ(Take(), std::vector<std::string>{"E3 41 40"}) << "8257 of 16383";

  // Reset, playback start and a new position send the next change even when equal.
  const std::function<void()> forgets[] = {[&] { device.Reset(); }, [&] { device.OnPlaybackStarted(0.0); },
                                           [&] { device.OnPlayPositionChanged(4.0); }};
  // The value moves a little each time so that the parameter really changes, yet 10.65, 10.70 and
  // 10.75 all round to 11. A message therefore proves that the key was forgotten.
  float nudged = 10.6f;
  for (const std::function<void()>& forget : forgets) {
    Run(forget);
    EXPECT_EQ(device.LastSent(2), -1);
    nudged += 0.05f;
    SetValueOnAudio(2, nudged);
    EXPECT_EQ(Take(), std::vector<std::string>{"B3 14 0B"}) << "the same key again";
  }

  // A number or type change alone sends nothing; the forced sends send every enabled slot.
  SetSlot(2, TType::kChannelPressure, 20);
  EXPECT_EQ(Take(), std::vector<std::string>{});
  // Slot 0 still holds the bend 8257 and slot 2 the value 10.75, now sent as pressure 0B. The
  // messages come in slot order.
  const std::vector<std::string> all = {"E3 41 40", "D3 0B 00"};
  Run([&] { device.OnMidiIoReenabled(); });
  EXPECT_EQ(Take(), all);
  Run([&] { device.ResendAllOutputs(); });
  EXPECT_EQ(Take(), all);
  // A new link does not send at once but leaves a request for the next tick. The link goes to 3
  // and back to 0 with no tick between, so the two requests merge into one resend, which goes to
  // instrument 0.
  mpMidiControl->mLinkedInstrument.SetValue(3);
  PumpUntilIdle();
  EXPECT_TRUE(device.ResendPending());
  EXPECT_EQ(device.LinkedIndex(), 3);
  mpMidiControl->mLinkedInstrument.SetValue(0);
  PumpUntilIdle();
  Run([&] { device.OnTick(); });
  EXPECT_EQ(Take(), all);
  Run([&] { device.OnTick(); });
  EXPECT_EQ(Take(), std::vector<std::string>{}) << "once per request";
  Devices().mMidiIoDevicesChanged.Notify(TObservable::kDidChange);
  PumpUntilIdle();
  EXPECT_TRUE(device.ResendPending());
  Run([&] { device.OnTick(); });
  EXPECT_EQ(Take(), all);

  // Bypassed, nothing is sent and the slot forgets its key; back on, the change goes out.
  Run([&] { mpMidiControl->SetActiveAudioValue(false); });
  PumpUntilIdle();
  // The bypassed device drops the message, but the parameter keeps its 50. That is why the resend
  // on switching on carries 32 hex for slot 2, and why 50.2, the same rounded value, is silent
  // afterwards.
  SetValueOnAudio(2, 50.0f);
  EXPECT_EQ(Take(), std::vector<std::string>{});
  EXPECT_EQ(device.LastSent(2), -1);
  Run([&] { device.ResendAllOutputs(); });
  EXPECT_EQ(Take(), std::vector<std::string>{});
  Run([&] { mpMidiControl->SetActiveAudioValue(true); });
  PumpUntilIdle();
  EXPECT_EQ(Take(), (std::vector<std::string>{"E3 41 40", "D3 32 00"})) << "switching on resends";
  SetValueOnAudio(2, 50.2f);
  EXPECT_EQ(Take(), std::vector<std::string>{});
}

TEST_F(MidiControlSendTest, ThePluginGetsTheMessagesAtTheDelaysOffset) {
  TMidiControlDspDevice& device = Install(1);
  // With 6000 samples per line, a line delay of 64 out of 256 is a quarter line: 6000 * 64 / 256 =
  // 1500 frames.
  mpEngine->TickTimeCounter().mSamplesPerLine = 6000.0;
  Run([&] { device.OnTick(); });
  SetSlot(3, TType::kControlChange, 74);
  SetSlot(4, TType::kPitchBend, 0);
  ClearOutputs();
  // The delay is set around both changes within one audio step and taken back to 0 afterwards, so
  // it applies to these two messages and not to later ones.
  Run([&] {
    mpChain->SetPendingLineDelay(64);
    mpMidiControl->ControllerValue(3).AudioValue().SetValue(90.0f);
    mpMidiControl->ControllerValue(4).AudioValue().SetValue(127.0f);
    mpChain->SetPendingLineDelay(0);
  });
  const std::vector<std::string> queued = Queued();
  ASSERT_EQ(queued.size(), 2u);
  // The first hex digit is the message kind and the second the channel, which is left unchecked.
  // From the fourth character on come the data bytes: 4A is controller 74 and 5A is value 90.
  EXPECT_EQ(queued[0].substr(0, 1), "B");
  EXPECT_EQ(queued[0].substr(3), "4A 5A");
  EXPECT_EQ(queued[1].substr(0, 1), "E");
  EXPECT_EQ(queued[1].substr(3), "7F 7F");
  for (int index = 0; index < 2; ++index) {
    EXPECT_GE(mpPlugin->QueuedMidiEventAt(index).mFrameOffset, 1500) << "a quarter line of 6000 samples";
  }
  EXPECT_TRUE(mpDevice->IsWoken() || mpDevice->IsAwake());
  EXPECT_EQ(Sent(), std::vector<std::string>{}) << "the synth has no MIDI output";
}

TEST_F(MidiControlSendTest, WithoutPluginOrOutputTheVoicesGetTheValues) {
  TMidiControlDspDevice& device = Install(2);
  TPlayerEngine& engine = *mpEngine;
  Run([&] { device.OnTick(); });
  TPlayerInstrumentGlobalProperties& properties = engine.PlayerSong().Instrument(2)->GlobalProperties();
  SetSlot(0, TType::kPitchBend, 0);
  SetSlot(1, TType::kChannelPressure, 0);
  SetSlot(2, TType::kControlChange, 9);
  SetValueOnAudio(0, 127.0f);
  EXPECT_FLOAT_EQ(properties.MacroAt(-1)->NormalizedValue(), 1.0f);
  SetValueOnAudio(0, 63.5f);
  // The value passes through the 14-bit form on its way to the voices, so the centre arrives as
  // 8192 / 16383, about 0.50003. The tolerance is tight enough to tell that from 0.5.
  EXPECT_NEAR(properties.MacroAt(-1)->NormalizedValue(), 8192.0f / 16383.0f, 1e-6f);
  SetValueOnAudio(1, 63.0f);
  EXPECT_NEAR(properties.MacroAt(-3)->NormalizedValue(), 63.0f / 127.0f, 1e-6f);
  SetValueOnAudio(2, 2.0f);
  EXPECT_EQ(properties.mQuantize, 2) << "controller 9 sets the quantize";
  EXPECT_EQ(Take(), std::vector<std::string>{});

  // A program change selects the phrase program: 0 switches the phrases off.
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(1, 256);
  SetPairs(engine, 1, 1);
  SetBlockSize(engine, 256);
  const TPlayerInstrumentPhraseGenerator& generator = engine.PlayerSong().Instrument(2)->PhraseGenerator();
  // The phrases must be on beforehand, or the final 0 would prove nothing.
  ASSERT_NE(generator.PlaybackMode(), 0);
  SetSlot(6, TType::kProgramChange, 0);
  // The slot's value starts at 0, so 0.3 is a real change that still rounds to program 0. The
  // playback mode is read after one processed block.
  SetValueOnAudio(6, 0.3f);
  ProcessBlock(engine, inputs, outputs, 256, nullptr);
  EXPECT_EQ(generator.PlaybackMode(), 0);
}

TEST_F(MidiControlSendTest, SendTracksSendThroughTheTrackAfterTheSequencerTracks) {
  // The device sits in the chain of track 3, but its message must carry the MIDI player of track 2
  // as sender, the first index after sequencer tracks 0 and 1.
  TMidiControlDspDevice& device = Install(0, 3);
  TPlayerSong& song = mpEngine->PlayerSong();
  Run([&] { device.OnTick(); });
  SetSlot(2, TType::kControlChange, 1);
  ClearOutputs();
  SetValueOnAudio(2, 3.0f);
  ASSERT_EQ(Sent(), std::vector<std::string>{"B3 01 03"});
  EXPECT_EQ(Devices().mSentMidi.front().mTag.mSender, song.Track(2)->MidiDevicePlayer())
      << "two sequencer tracks: index 2";
}

TEST_F(MidiControlSendTest, SendsAllocateNothing) {
  TMidiControlDspDevice& device = Install(0);
  const TType types[] = {TType::kPitchBend, TType::kChannelPressure, TType::kControlChange, TType::kProgramChange};
  // Enables every slot and cycles through the four types, so the measured part runs through each
  // kind of message.
  for (int slot = 0; slot < TMidiControlDevice::kSlotCount; ++slot) {
    SetSlot(slot, types[slot % 4], 20 + slot);
  }
  Run([&] { device.OnTick(); });
  // Recording a sent message appends to this vector. The space is reserved up front so that its
  // growth is not counted as an allocation of the device.
  Devices().mSentMidi.reserve(8192);
  const TScopedThreadRole audio(kThreadRoleAudio);
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    // 40 steps over 35 slots reach each slot at least once and slots 0 to 4 twice, with a
    // different value the second time.
    for (int step = 0; step < 40; ++step) {
      mpMidiControl->ControllerValue(step % TMidiControlDevice::kSlotCount)
          .AudioValue()
          .SetValue(static_cast<float>((step * 7) % 128));
    }
    device.ResendAllOutputs();
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}

}  // namespace
