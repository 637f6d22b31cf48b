/*
 * Checks the conversion between three-byte MIDI messages and VST 3 events in both directions, and
 * the helpers for SDK texts and parameter descriptions. Messages become events through
 * MidiToVst3Event and return through a local helper, so a test can compare whole messages. Events
 * that no MIDI message would produce are filled in by hand.
 */
#include "hosting/vst3/Vst3Conversions.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Steinberg::Vst::Event;

namespace {

struct TVst3Midi {
  uint8_t mStatus;
  uint8_t mData1;
  uint8_t mData2;
  bool operator==(const TVst3Midi&) const = default;
};

TVst3Midi Vst3BackToMidi(const Event& event, bool* converted = nullptr, int32_t* offset = nullptr) {
  TVst3Midi midi{};
  // Starts at -1, so an offset the converter didn't write would show.
  int32_t sampleOffset = -1;
  const bool result = Vst3EventToMidi(event, midi.mStatus, midi.mData1, midi.mData2, sampleOffset);
  if (converted) {
    *converted = result;
  }
  if (offset) {
    *offset = sampleOffset;
  }
  return midi;
}

}  // namespace

TEST(Vst3ConversionsTest, MidiBecomesEventsAndBack) {
  Event event{};
  // Status 0x93 is a note-on for channel 3, and its velocity of 0 makes it a note-off event.
  ASSERT_TRUE(MidiToVst3Event(0x93, 60, 0, 17, 0, event));
  EXPECT_EQ(event.type, Event::kNoteOffEvent);
  EXPECT_EQ(event.noteOff.channel, 3);
  EXPECT_EQ(event.noteOff.pitch, 60);
  EXPECT_EQ(event.sampleOffset, 17);
  EXPECT_EQ(event.busIndex, 0);
  EXPECT_EQ(event.flags & Event::kIsLive, Event::kIsLive);
  // A note-off event comes back as a note-on with velocity 0.
  EXPECT_EQ(Vst3BackToMidi(event), (TVst3Midi{0x93, 60, 0}));

  ASSERT_TRUE(MidiToVst3Event(0x91, 64, 127, 0, 0, event));
  EXPECT_EQ(event.type, Event::kNoteOnEvent);
  EXPECT_FLOAT_EQ(event.noteOn.velocity, 1.0f);
  EXPECT_EQ(event.noteOn.noteId, -1);
  EXPECT_EQ(Vst3BackToMidi(event), (TVst3Midi{0x91, 64, 127}));

  ASSERT_TRUE(MidiToVst3Event(0xC5, 0x07, 0, 0, 0, event));
  EXPECT_EQ(event.type, Event::kLegacyMIDICCOutEvent);
  // 130 is the SDK's controller number for a program change, which has only one data byte; the
  // second comes back as 0.
  EXPECT_EQ(event.midiCCOut.controlNumber, 130);
  EXPECT_EQ(event.midiCCOut.channel, 5);
  EXPECT_EQ(event.midiCCOut.value, 7);
  EXPECT_EQ(Vst3BackToMidi(event), (TVst3Midi{0xC5, 0x07, 0x00}));

  // The pitch bend bytes 0x01 and 0x40 differ, so swapping the low and high part would show.
  const TVst3Midi roundTrips[] = {{0xB2, 7, 100}, {0xD4, 33, 0}, {0xE0, 0x01, 0x40}, {0xA1, 60, 127}};
  for (const TVst3Midi& midi : roundTrips) {
    ASSERT_TRUE(MidiToVst3Event(midi.mStatus, midi.mData1, midi.mData2, 3, 0, event)) << int(midi.mStatus);
    EXPECT_EQ(Vst3BackToMidi(event), midi) << int(midi.mStatus);
  }
}

TEST(Vst3ConversionsTest, OtherBytesAndEventsConvertToNothing) {
  Event event{};
  // A system realtime byte, a data byte without the status bit and a sysex start: none is a
  // channel message.
  for (const uint8_t status : {uint8_t{0xF8}, uint8_t{0x45}, uint8_t{0xF0}}) {
    EXPECT_FALSE(MidiToVst3Event(status, 1, 2, 5, 0, event)) << int(status);
  }
  ASSERT_TRUE(MidiToVst3Event(0x90, 60, 100, 0, 1, event));
  EXPECT_EQ(event.flags & Event::kIsLive, 0);

  Event data{};
  data.type = Event::kDataEvent;
  data.sampleOffset = 42;
  bool converted = true;
  int32_t offset = 0;
  Vst3BackToMidi(data, &converted, &offset);
  EXPECT_FALSE(converted);
  // The offset is reported even though the event itself is refused.
  EXPECT_EQ(offset, 42);

  Event controller{};
  controller.type = Event::kLegacyMIDICCOutEvent;
  controller.midiCCOut.controlNumber = 131;
  Vst3BackToMidi(controller, &converted);
  EXPECT_FALSE(converted);
}

TEST(Vst3ConversionsTest, EventValuesAreClampedIntoMidi) {
  Event event{};
  event.type = Event::kNoteOnEvent;
  event.noteOn.pitch = 200;
  event.noteOn.channel = 20;
  event.noteOn.velocity = 2.0f;
  // Clamped, not masked: channel 20 becomes 15, hence 0x9F, where masking with 0x0F would give 4.
  EXPECT_EQ(Vst3BackToMidi(event), (TVst3Midi{0x9F, 127, 127}));
  event.noteOn.pitch = -3;
  event.noteOn.channel = -1;
  event.noteOn.velocity = -1.0f;
  EXPECT_EQ(Vst3BackToMidi(event), (TVst3Midi{0x90, 0, 0}));
}

TEST(Vst3ConversionsTest, TextsAndParameterDescriptions) {
  Steinberg::Vst::String128 text{};
  const char16_t* hello = u"Macro 1";
  for (int index = 0; hello[index]; ++index) {
    text[index] = static_cast<Steinberg::Vst::TChar>(hello[index]);
  }
  EXPECT_EQ(String128ToString(text).ToStdString(TString::kEncodingUtf8), "Macro 1");
  // Fills all 128 units and leaves no terminator, so the length has to end at the array's size.
  for (auto& unit : text) {
    unit = u'x';
  }
  EXPECT_EQ(String128ToString(text).Length(), 128);

  Steinberg::Vst::ParameterInfo a{};
  a.id = 3;
  a.stepCount = 128;
  a.defaultNormalizedValue = 0.5;
  Steinberg::Vst::ParameterInfo b = a;
  EXPECT_TRUE(ParameterInfoEquals(a, b));
  b.title[0] = u'M';
  EXPECT_FALSE(ParameterInfoEquals(a, b));
  b = a;
  b.flags = 1;
  EXPECT_FALSE(ParameterInfoEquals(a, b));
  a.defaultNormalizedValue = std::numeric_limits<double>::quiet_NaN();
  b = a;
  // NaN is unequal to itself, so even an exact copy counts as different.
  EXPECT_FALSE(ParameterInfoEquals(a, b));
}

TEST(Vst3ConversionsTest, ConvertingAllocatesNothing) {
  Event event{};
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  int32_t offset = 0;
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  for (int message = 0; message < 256; ++message) {
    // The remainder keeps the status within 0x80 to 0xEF, the channel messages; message 112 starts
    // again at 0x80.
    MidiToVst3Event(static_cast<uint8_t>(0x80 + message % 0x70), 60, 100, message, 0, event);
    Vst3EventToMidi(event, status, data1, data2, offset);
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}
