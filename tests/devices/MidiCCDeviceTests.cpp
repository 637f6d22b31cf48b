// The old "*Instr. MIDI-CC": its document (slots, names, members, presets), its old binary
// chunks and their bounded string field, and the control changes it sends.

#include "devices/meta/MidiCCDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/LegacyChunkFields.h"
#include "model/devices/meta/MidiCCDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/player/PlayerSongRoutingTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Tests an old MIDI controller device from two sides: its document, with 14 slots each holding a
// number, a name and a value, and its DSP counterpart, which turns slot values into control change
// messages. The document tests build old binary chunks byte by byte, load them and compare slot
// names, links and read positions. The sending tests put the DSP device into a track chain, change
// values under the audio thread role and read back the recorded messages as hex text. There,
// document edits need a pump before the DSP side is checked, while value changes send at once.
std::string MidiCCUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// An old chunk's bytes: 4-byte fields little-endian or byte-reversed, strings as their count
// and their bytes.
class TMidiCCChunk {
public:
  explicit TMidiCCChunk(TChunkOrder order) : mOrder(order) {}
  TMidiCCChunk& Name(const char* name) {
    // The terminating zero is written too, so a tag differs from String(), which has a count and
    // no terminator.
    mBytes.insert(mBytes.end(), name, name + std::strlen(name) + 1);
    return *this;
  }
  TMidiCCChunk& Byte(uint8_t value) {
    mBytes.push_back(value);
    return *this;
  }
  TMidiCCChunk& Bytes(int count) {
    mBytes.insert(mBytes.end(), static_cast<std::size_t>(count), 0xEE);
    return *this;
  }
  TMidiCCChunk& Int32(int32_t value) {
    // The unsigned copy keeps the shifts well defined for negative values: -1 becomes four FF
    // bytes in both orders. 6 is written as 06 00 00 00 in native order and as 00 00 00 06 when
    // reversed.
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
      const int shift = mOrder == kChunkNative ? 8 * i : 8 * (3 - i);
      mBytes.push_back(static_cast<uint8_t>(bits >> shift));
    }
    return *this;
  }
  TMidiCCChunk& String(const std::string& text) {
    // The count is in bytes, not characters: "Knob0" takes 4 + 5 = 9 bytes. The characters have no
    // byte order, only the count does.
    Int32(static_cast<int32_t>(text.size()));
    mBytes.insert(mBytes.end(), text.begin(), text.end());
    return *this;
  }
  const std::vector<uint8_t>& Data() const { return mBytes; }

private:
  TChunkOrder mOrder;
  std::vector<uint8_t> mBytes;
};

class MidiCCDeviceTest : public NativeDeviceKitTest {
protected:
  static TPtr<TMidiCCDevice> NewMidiCC() { return CreateAs<TMidiCCDevice>("MidiCCDevice"); }
  // Reads the derived display name, so one comparison covers the slot's number and its name
  // together.
  static std::string SlotName(const TMidiCCDevice& device, int slot) {
    return MidiCCUtf8(device.ControllerValue(slot).DisplayName().Value());
  }
};

TEST_F(MidiCCDeviceTest, ANewDeviceHasFourteenDisabledSlotsAndTheSelectedInstrument) {
  // Set before the device is created, because a new device takes its link from the selected
  // instrument at that moment.
  Song().mSelectedInstrumentIndex.SetValue(0);
  const TPtr<TMidiCCDevice> device = NewMidiCC();
  ASSERT_TRUE(device);
  EXPECT_EQ(MidiCCUtf8(device->DisplayName()), "*Instr. MIDI-CC");
  // One parameter comes ahead of the 14 slots, which is why slot n is found at index 1 + n below.
  ASSERT_EQ(device->ParameterCount(), 15);
  for (int slot = 0; slot < TMidiCCDevice::kSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(SlotName(*device, slot), "Disabled");
    EXPECT_EQ(device->mControllerNumbers[slot].Value(), -1);
    EXPECT_EQ(MidiCCUtf8(device->mControllerNames[slot].Value()), "Untitled");
    EXPECT_EQ(device->ControllerValue(slot).DefaultValue(), 0.0f);
    EXPECT_EQ(device->ControllerValue(slot).AppliedImmediately(), 1);
    EXPECT_EQ(device->ParameterAt(1 + slot), &device->ControllerValue(slot));
  }
  // The shown text rounds, while the sent value is truncated: 99.6 reads "100" here, yet 99.9 goes
  // out as 99 in the sending tests.
  EXPECT_EQ(ParameterText(device->ControllerValue(3), 99.6f), "100");
  EXPECT_EQ(device->mVisiblePages.Value(), 1);
  EXPECT_EQ(device->mLinkedInstrument.Value(), Song().mSelectedInstrumentIndex.Value());

  struct TCase {
    int mNumber;
    const char* mName;
    const char* mShown;
  };
  // The number decides first: -1 shows "Disabled" whatever the name is, while 0 is a valid
  // controller. An empty name drops the parentheses, but "Untitled" is shown like any other name.
  const TCase cases[] = {{74, "Untitled", "CC 74 (Untitled)"}, {7, "", "CC 7"}, {-1, "Volume", "Disabled"},
                         {0, "Mod", "CC 0 (Mod)"}};
  for (const TCase& c : cases) {
    // The same slot is reused for the cases, so this also shows that the display name follows
    // later edits of both fields.
    device->mControllerNumbers[5].SetValue(c.mNumber);
    device->mControllerNames[5].SetValue(TString(c.mName, TString::kEncodingUtf8));
    EXPECT_EQ(SlotName(*device, 5), c.mShown);
  }
}

TEST_F(MidiCCDeviceTest, XmlPresetsAndLoading) {
  const TPtr<TMidiCCDevice> device = NewMidiCC();
  const std::string path = WrittenXml(*device, "midicc.xml");
  const char* const first[] = {"ControllerValue0", "ControllerNumber0", "ControllerName0", "ControllerValue1"};
  for (int index = 0; index < 4; ++index) {
    // XPath positions start at 1, hence index + 1. The elements are interleaved slot by slot, not
    // grouped by kind.
    EXPECT_EQ(XmlValue(path, "name(/*/IsActive/following-sibling::*[" + std::to_string(index + 1) + "])"),
              first[index]);
  }
  EXPECT_EQ(XmlValue(path, "name(/*/ControllerName13/following-sibling::*[1])"), "LinkedInstrument");
  EXPECT_EQ(XmlValue(path, "name(/*/*[last()])"), "VisiblePages");

  device->mControllerNumbers[2].SetValue(74);
  device->mControllerNames[2].SetValue(TString(u"Cutoff"));
  device->ControllerValue(2).mValue = 33.0f;
  device->mLinkedInstrument.SetValue(3);
  device->mVisiblePages.SetValue(2);
  const TPtr<TFilterDevice> copy = RoundTrip(*device);
  ASSERT_TRUE(copy);
  // Comparing the whole saved text covers every element written, not only the five fields changed
  // above.
  EXPECT_EQ(SavedXml(*copy), SavedXml(*device));
  EXPECT_EQ(SlotName(static_cast<TMidiCCDevice&>(*copy), 2), "CC 74 (Cutoff)");

  // Only the copy is stripped. The original keeps its link and serves as the source of the edited
  // text further down.
  copy->StripForPresetData(TFilterDevice::kStripForPresetFile);
  const std::string preset = WrittenXml(*copy, "midiccPreset.xml");
  EXPECT_EQ(XmlValue(preset, "count(/*/LinkedInstrument)"), "0");
  for (const char* element : {"ControllerValue2", "ControllerNumber2", "ControllerName2", "VisiblePages"}) {
    EXPECT_EQ(XmlValue(preset, std::string("count(/*/") + element + ")"), "1") << element;
  }

  // A name the file does not carry loads empty.
  std::string text = SavedXml(*device);
  const std::string element = "<ControllerName2>Cutoff</ControllerName2>";
  const std::size_t at = text.find(element);
  // Must stop the test here, as erase() with npos as its position would throw.
  ASSERT_NE(at, std::string::npos);
  text.erase(at, element.size());
  const TPtr<TMidiCCDevice> loaded = NewMidiCC();
  LoadText(*loaded, text);
  // The new device started with "Untitled", so an empty name proves that loading overwrote the
  // default. Slot 3, whose element is still in the text, keeps "Untitled".
  EXPECT_EQ(MidiCCUtf8(loaded->mControllerNames[2].Value()), "");
  EXPECT_EQ(MidiCCUtf8(loaded->mControllerNames[3].Value()), "Untitled");
  EXPECT_EQ(SlotName(*loaded, 2), "CC 74");
}

TEST_F(MidiCCDeviceTest, TheLinkFollowsTheInstrumentsAndResetKeepsValues) {
  const TPtr<TMidiCCDevice> device = NewMidiCC();
  device->mLinkedInstrument.SetValue(4);
  // The link is followed through a chain of edits: the insert moves it from 4 to 5, the swap of 5
  // and 1 takes it to 1, and removing 1 leaves it at -1, meaning no instrument.
  device->OnSampleInserted(TRange<int>(2, 6), 1);
  EXPECT_EQ(device->mLinkedInstrument.Value(), 5);
  device->OnSamplesSwapped(5, 1);
  EXPECT_EQ(device->mLinkedInstrument.Value(), 1);
  device->OnSampleRemoved(1);
  EXPECT_EQ(device->mLinkedInstrument.Value(), -1);
  // The removal already left -1, so a valid link is needed again for the move to another chain to
  // have something to clear.
  device->mLinkedInstrument.SetValue(2);
  device->OnMovedToOtherChain();
  EXPECT_EQ(device->mLinkedInstrument.Value(), -1);

  device->mControllerNumbers[0].SetValue(7);
  device->ControllerValue(0).mValue = 90.0f;
  device->mVisiblePages.SetValue(3);
  device->ResetPropertiesToDefaults();
  // A reset links to instrument 0, unlike a removal or a chain move, which leave -1. Controller
  // numbers are reset as well, but slot values and the visible page count are kept.
  EXPECT_EQ(device->mLinkedInstrument.Value(), 0);
  EXPECT_EQ(device->mControllerNumbers[0].Value(), -1);
  EXPECT_EQ(SlotName(*device, 0), "Disabled");
  EXPECT_EQ(device->ControllerValue(0).mValue.Value(), 90.0f);
  EXPECT_EQ(device->mVisiblePages.Value(), 3);
}

TEST_F(MidiCCDeviceTest, OldChunksInBothByteOrders) {
  for (const TChunkOrder order : kChunkOrders) {
    SCOPED_TRACE(ChunkOrderName(order));
    // Without its tag the chunk has no active byte and starts with the link.
    {
      const TPtr<TMidiCCDevice> device = NewMidiCC();
      TMidiCCChunk chunk(order);
      chunk.Int32(6);
      for (int slot = 0; slot < 4; ++slot) {
        // In this chunk a slot is stored as name, number, value, and only the first four slots are
        // present. Slot 2 becomes "Knob2", 22, 102.
        chunk.String("Knob" + std::to_string(slot)).Int32(20 + slot).Int32(100 + slot);
      }
      const TChunkReadResult result = ReadChunkBytes(*device, chunk.Data(), order);
      EXPECT_EQ(result.mError, "");
      // Ending exactly at the size shows that the four slots use up the chunk, with no byte left
      // over or read beyond it.
      EXPECT_EQ(result.mPosition, result.mSize);
      EXPECT_EQ(device->mLinkedInstrument.Value(), 6);
      EXPECT_TRUE(device->IsActive());
      for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(device->mControllerNumbers[slot].Value(), 20 + slot);
        EXPECT_EQ(device->ControllerValue(slot).AudioValue().Value(), static_cast<float>(100 + slot));
        EXPECT_EQ(SlotName(*device, slot), "CC " + std::to_string(20 + slot) + " (Knob" + std::to_string(slot) + ")");
      }
      EXPECT_EQ(device->mControllerNumbers[4].Value(), -1) << "slots 4 .. 13 stay";
    }
    // With its tag and a switched-off device.
    {
      const TPtr<TMidiCCDevice> device = NewMidiCC();
      TMidiCCChunk chunk(order);
      // With the tag, an active byte stands between the tag and the link. The zero switches the
      // device off, where the untagged chunk above leaves it active.
      chunk.Name("MidiCCDevice_00").Byte(0).Int32(2);
      for (int slot = 0; slot < 4; ++slot) {
        // Empty names make the slot show just its number, and slot 0 gets number 0, which counts
        // as enabled. Slot 3 ends as "CC 3" with value 30.
        chunk.String("").Int32(slot).Int32(slot * 10);
      }
      const TChunkReadResult result = ReadChunkBytes(*device, chunk.Data(), order);
      EXPECT_EQ(result.mError, "");
      EXPECT_FALSE(device->IsActive());
      EXPECT_EQ(device->mLinkedInstrument.Value(), 2);
      EXPECT_EQ(SlotName(*device, 3), "CC 3");
      EXPECT_EQ(device->ControllerValue(3).AudioValue().Value(), 30.0f);
    }
    // The extras chunk: names and numbers of all 14 slots, no values.
    {
      const TPtr<TMidiCCDevice> device = NewMidiCC();
      // A value set beforehand reveals whether the extras chunk touches values; it has to be 55
      // still after the read.
      device->ControllerValue(9).AudioValue().SetValue(55.0f);
      TMidiCCChunk chunk(order);
      // The 22 filler bytes are skipped by the reader. The visible page count follows and then the
      // link, the reverse of what a reader of the main chunk might expect, since that one begins
      // with the link.
      chunk.Bytes(22).Int32(2).Int32(5);
      for (int slot = 0; slot < 14; ++slot) {
        // Here a slot is name and number only: slot 13 gets 13 + 40 = 53 and shows "CC 53 (S13)".
        chunk.String("S" + std::to_string(slot)).Int32(slot + 40);
      }
      const TChunkReadResult result = ReadChunkBytes(*device, chunk.Data(), order, kExtrasChunk);
      EXPECT_EQ(result.mError, "");
      EXPECT_EQ(result.mPosition, result.mSize);
      EXPECT_EQ(device->mVisiblePages.Value(), 2);
      EXPECT_EQ(device->mLinkedInstrument.Value(), 5);
      EXPECT_EQ(SlotName(*device, 13), "CC 53 (S13)");
      EXPECT_EQ(device->ControllerValue(9).AudioValue().Value(), 55.0f);
    }
  }
}

TEST_F(MidiCCDeviceTest, ABadStringCountEndsTheChunkWithoutAllocatingForIt) {
  struct TCase {
    const char* mName;
    int32_t mCount;
  };
  // Five bytes follow the count in the chunks below, so 6 is the smallest count that does not fit.
  const TCase cases[] = {{"negative", -1}, {"2^31 - 1", 2147483647}, {"one past the end", 6}};
  for (const TChunkOrder order : kChunkOrders) {
    // What a chunk cut short in the count itself costs: the exception and the file.
    const TPtr<TMidiCCDevice> reference = NewMidiCC();
    TMidiCCChunk shortChunk(order);
    // A complete link followed by two of the four count bytes, so the read fails before any string
    // length is known.
    shortChunk.Int32(3).Bytes(2);
    int64_t before = AllocationTrap::ThreadAllocationCount();
    const TChunkReadResult shortResult = ReadChunkBytes(*reference, shortChunk.Data(), order);
    const int64_t shortAllocations = AllocationTrap::ThreadAllocationCount() - before;
    EXPECT_EQ(shortResult.mError, "Unexpected end of file!");
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(ChunkOrderName(order)) + ": " + c.mName);
      const TPtr<TMidiCCDevice> device = NewMidiCC();
      TMidiCCChunk chunk(order);
      chunk.Int32(3).Int32(c.mCount).Bytes(5);
      before = AllocationTrap::ThreadAllocationCount();
      const TChunkReadResult result = ReadChunkBytes(*device, chunk.Data(), order);
      // The limit is the cost of the short chunk, not zero, because throwing and the reading
      // helper may allocate themselves. The device is created before the counter is read, so its
      // own allocations stay out of the difference.
      EXPECT_LE(AllocationTrap::ThreadAllocationCount() - before, shortAllocations)
          << "nothing is allocated for the string";
      EXPECT_EQ(result.mError, "Unexpected end of file!");
      EXPECT_EQ(device->mLinkedInstrument.Value(), 3) << "the fields before stay";
      EXPECT_EQ(SlotName(*device, 0), "Disabled");
    }
  }
  // A cut in the middle of the extras chunk keeps the names read before it.
  const TPtr<TMidiCCDevice> device = NewMidiCC();
  TMidiCCChunk chunk(kChunkReversed);
  // The data ends right after "B", where slot 1's number should follow. A name is stored as soon
  // as it is read, so slot 1 keeps "B" although its number never arrives.
  chunk.Bytes(22).Int32(1).Int32(0).String("A").Int32(70).String("B");
  const TChunkReadResult result = ReadChunkBytes(*device, chunk.Data(), kChunkReversed, kExtrasChunk);
  EXPECT_EQ(result.mError, "Unexpected end of file!");
  EXPECT_EQ(SlotName(*device, 0), "CC 70 (A)");
  EXPECT_EQ(MidiCCUtf8(device->mControllerNames[1].Value()), "B");
}

TEST(LegacyChunkStringTest, TheBufferReaderTakesGoodStringsAndRefusesBadCounts) {
  // Two strings back to back: a little-endian count of 3 with "abc", 7 bytes, then a byte-reversed
  // count of 2 with one two-byte UTF-8 character, 13 bytes in total.
  const uint8_t good[] = {3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 2, 0xC3, 0xA9};
  std::size_t position = 0;
  // The size argument bounds the whole buffer, not the remainder: 7 ends it after the first
  // string. The position is advanced by the call, so the second read continues at 7 with the full
  // size of 13.
  EXPECT_EQ(MidiCCUtf8(ReadLegacyChunkString(good, 7, position, false)), "abc");
  EXPECT_EQ(position, 7u);
  EXPECT_EQ(MidiCCUtf8(ReadLegacyChunkString(good, sizeof good, position, true)), "\xC3\xA9");
  EXPECT_EQ(position, sizeof good);
  // In order: no bytes at all, a count cut after three bytes, -1, 2^31 - 1 with two bytes behind
  // it, and 5 with a single byte behind it.
  const std::vector<std::vector<uint8_t>> bad = {
      {}, {1, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0x7F, 1, 2}, {5, 0, 0, 0, 'a'}};
  for (const std::vector<uint8_t>& bytes : bad) {
    std::size_t at = 0;
    try {
      ReadLegacyChunkString(bytes.data(), bytes.size(), at, false);
      ADD_FAILURE() << "read " << bytes.size() << " bytes";
    } catch (const TReadableException& exception) {
      EXPECT_EQ(MidiCCUtf8(exception.Message()), "Unexpected end of file!");
    }
  }
  // A short run over random buffers: every read ends inside the buffer or throws.
  std::mt19937 random(1234);
  std::vector<uint8_t> bytes;
  for (int run = 0; run < 3000; ++run) {
    bytes.resize(random() % 24);
    for (uint8_t& byte : bytes) {
      // About a quarter of the bytes are forced below 16, which makes small counts more frequent
      // than evenly spread bytes would.
      byte = static_cast<uint8_t>(random() % 4 == 0 ? random() % 16 : random());
    }
    std::size_t at = 0;
    try {
      // A successful read passes at least the four count bytes, so the loop ends. Even and odd
      // runs use different byte orders, and an empty buffer skips the loop.
      while (at < bytes.size()) {
        ReadLegacyChunkString(bytes.data(), bytes.size(), at, run % 2 == 0);
      }
    } catch (const TReadableException&) {
    }
    EXPECT_LE(at, bytes.size());
  }
}

// The device in track 0's chain, linked to instrument 0 (MIDI output "Out A", channel 3).
class MidiCCSendTest : public PlayerSongRoutingTest {
protected:
  // The order matters: the DSP device was built on the plain pointer from mpMidiCC, so that
  // reference is kept until the chain reference is gone and the base class has torn down the
  // player.
  void TearDown() override {
    mpChain = nullptr;
    PlayerSongRoutingTest::TearDown();
    mpMidiCC = nullptr;
  }
  // Call this before SetSlot() or SetValueOnAudio(), which use mpMidiCC without a null check. The
  // link is set before the DSP device is built, so the device starts out with instrument 0.
  TMidiCCDspDevice& Install() {
    TPlayerEngine& engine = Build();
    mpMidiCC = TPtr<TMidiCCDevice>(new TMidiCCDevice());
    mpMidiCC->mLinkedInstrument.SetValue(0);
    const TScopedThreadRole audio(kThreadRoleAudio);
    TFilterDevice* mixer = nullptr;
    mpChain = InstallTrackChain(engine.PlayerSong(), &mixer);
    auto* device = new TMidiCCDspDevice(mpMidiCC.Get());
    mpChain->InsertDevice(device, mpChain->DeviceCount());
    return *device;
  }
  void SetSlot(int slot, int number, float value) {
    mpMidiCC->mControllerNumbers[slot].SetValue(number);
    // The new number has to reach the DSP side before the value changes, because the value change
    // is what triggers the message.
    PumpUntilIdle();
    SetValueOnAudio(slot, value);
  }
  void SetValueOnAudio(int slot, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpMidiCC->ControllerValue(slot).AudioValue().SetValue(value);
  }
  // Reading also clears, so an expectation sees only what was sent since the previous Take().
  std::vector<std::string> Take() {
    std::vector<std::string> sent = Sent();
    ClearOutputs();
    return sent;
  }
  static void Run(const std::function<void()>& step) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    step();
  }
  TPtr<TMidiCCDevice> mpMidiCC;
  TPtr<TPlayerDspDeviceChain> mpChain;
};

TEST_F(MidiCCSendTest, ValuesAreTruncatedAndSentOncePerStep) {
  TMidiCCDspDevice& device = Install();
  // The first tick uses up the resend a new device has pending, and the Take() after it drops
  // whatever that produced.
  Run([&] { device.OnTick(); });
  Take();
  SetSlot(3, 74, 99.9f);
  // B3 is a control change on the channel with zero-based index 3, 4A is controller 74 and 63 is
  // 99, the truncated 99.9. No tick is needed between the change and the message.
  EXPECT_EQ(Take(), std::vector<std::string>{"B3 4A 63"});
  SetValueOnAudio(3, 99.2f);
  EXPECT_EQ(Take(), std::vector<std::string>{}) << "the same truncated value";
  SetValueOnAudio(3, 100.0f);
  EXPECT_EQ(Take(), std::vector<std::string>{"B3 4A 64"});
  EXPECT_EQ(device.LastSent(3), 100);
  // Only the number's low 7 bits reach the message.
  SetSlot(4, 128 + 10, 5.0f);
  EXPECT_EQ(Take(), std::vector<std::string>{"B3 0A 05"});

  // A disabled slot sends nothing and forgets its value.
  SetSlot(3, -1, 50.0f);
  EXPECT_EQ(Take(), std::vector<std::string>{});
  EXPECT_EQ(device.LastSent(3), -1);

  // Bypassed, a change sends nothing and the last value stays.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpMidiCC->SetActiveAudioValue(false);
  }
  PumpUntilIdle();
  Take();
  SetValueOnAudio(4, 90.0f);
  EXPECT_EQ(Take(), std::vector<std::string>{});
  // Still the 5 sent before the bypass, not the 90 set during it. Disabling a slot differs: that
  // sets its last value to -1.
  EXPECT_EQ(device.LastSent(4), 5);
}

TEST_F(MidiCCSendTest, TheFullResendSkipsUntouchedBuiltInSlotsUnlessAutomated) {
  TMidiCCDspDevice& device = Install();
  EXPECT_TRUE(device.ResendPending()) << "a new device resends at its first tick";
  mpMidiCC->mControllerNumbers[0].SetValue(7);
  mpMidiCC->mControllerNumbers[1].SetValue(10);
  PumpUntilIdle();
  Run([&] {
    mpMidiCC->ControllerValue(0).AudioValue().SetValue(100.0f);
    mpMidiCC->ControllerValue(1).AudioValue().SetValue(64.0f);
  });
  // Drops anything the value changes themselves sent, so the next check sees the resend alone.
  Take();
  Run([&] { device.OnTick(); });
  EXPECT_EQ(Take(), std::vector<std::string>{}) << "both hold their built-in number and value";
  EXPECT_FALSE(device.ResendPending());
  // A skipped slot does not count as sent, so its last value remains -1.
  EXPECT_EQ(device.LastSent(0), -1);

  // Either kind of automation is enough to lift the skip, so each slot gets a different one. The
  // values are unchanged: 64 hex is 100 and 40 hex is 64.
  mpMidiCC->ControllerValue(0).SetAutomatedByEnvelope(true);
  mpMidiCC->ControllerValue(1).SetAutomatedByPattern(true);
  Run([&] { device.OnMidiIoReenabled(); });
  EXPECT_EQ(Take(), (std::vector<std::string>{"B3 07 64", "B3 0A 40"})) << "automated slots are sent";
  mpMidiCC->ControllerValue(0).SetAutomatedByEnvelope(false);
  mpMidiCC->ControllerValue(1).SetAutomatedByPattern(false);
  SetValueOnAudio(0, 99.0f);
  Take();
  // Slot 1 still holds 10 and 64 without automation and is skipped again, so slot 0 is the only
  // one in the output.
  Run([&] { device.ResendAllOutputs(); });
  EXPECT_EQ(Take(), std::vector<std::string>{"B3 07 63"}) << "value 99 is not the built-in one";

  // A link change and a MIDI rescan ask for a resend at the next tick.
  mpMidiCC->mLinkedInstrument.SetValue(1);
  PumpUntilIdle();
  EXPECT_TRUE(device.ResendPending());
  // The tick clears the pending resend for instrument 1, and the next one does so for the link
  // back to 0. The Take() after both leaves the rescan as the only source of the final message.
  Run([&] { device.OnTick(); });
  mpMidiCC->mLinkedInstrument.SetValue(0);
  PumpUntilIdle();
  Run([&] { device.OnTick(); });
  Take();
  Devices().mMidiIoDevicesChanged.Notify(TObservable::kDidChange);
  PumpUntilIdle();
  EXPECT_TRUE(device.ResendPending());
  Run([&] { device.OnTick(); });
  EXPECT_EQ(Take(), std::vector<std::string>{"B3 07 63"});
}

TEST_F(MidiCCSendTest, ResetsAndPlaybackForgetTheLastValues) {
  TMidiCCDspDevice& device = Install();
  Run([&] { device.OnTick(); });
  SetSlot(6, 20, 30.0f);
  const std::function<void()> forgets[] = {[&] { device.Reset(); }, [&] { device.OnPlaybackStarted(0.0); },
                                           [&] { device.OnPlayPositionChanged(4.0); }};
  for (const std::function<void()>& forget : forgets) {
    Take();
    // 30.5 truncates to the 30 sent last, so nothing goes out. It also makes the later 30.0 a real
    // change of the parameter, whose message then depends on the last value having been forgotten.
    SetValueOnAudio(6, 30.5f);
    EXPECT_EQ(Take(), std::vector<std::string>{});
    Run(forget);
    EXPECT_EQ(device.LastSent(6), -1);
    SetValueOnAudio(6, 30.0f);
    EXPECT_EQ(Take(), std::vector<std::string>{"B3 14 1E"}) << "the same value is sent again";
  }
}

TEST_F(MidiCCSendTest, SendsAllocateNothing) {
  TMidiCCDspDevice& device = Install();
  for (int slot = 0; slot < TMidiCCDevice::kSlotCount; ++slot) {
    mpMidiCC->mControllerNumbers[slot].SetValue(20 + slot);
  }
  PumpUntilIdle();
  Run([&] { device.OnTick(); });
  // Makes room for the recorded bytes in advance, so that growth of the test's own buffer is not
  // counted against the device.
  Devices().mSentMidi.reserve(8192);
  const TScopedThreadRole audio(kThreadRoleAudio);
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    for (int step = 0; step < 16; ++step) {
      // Sixteen steps over 14 slots wrap round to slots 0 and 1. The values run from 0 to 105 and
      // so stay within 7 bits.
      mpMidiCC->ControllerValue(step % 14).AudioValue().SetValue(static_cast<float>(step * 7));
    }
    // The full resend is measured as well, with every slot enabled, so both ways of sending fall
    // under the zero allocation check.
    device.ResendAllOutputs();
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}

}  // namespace
