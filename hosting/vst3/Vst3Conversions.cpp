/*
 * Translates in both directions between raw MIDI bytes and VST3 event structures, and compares
 * VST3 parameter descriptions by value. Both directions share the controller numbers 128 to 130
 * and the scaling of velocity and pressure by 127, so a change to one switch needs its counterpart
 * in the other. Notes and poly pressure have event types of their own, while the remaining channel
 * messages share one legacy controller type and are told apart by controller number.
 */
#include "hosting/vst3/Vst3Conversions.h"

#include <algorithm>
#include <cstring>

namespace {

using Steinberg::Vst::Event;

// The controller numbers of the legacy controller events beyond the MIDI controllers.
constexpr uint8_t kVst3AfterTouch = 128;
constexpr uint8_t kVst3PitchBend = 129;
// Lies above 127 like the two before it, so it cannot collide with a controller number taken from
// a MIDI data byte.
constexpr uint8_t kVst3ProgramChange = 130;

uint8_t Vst3ClampToMidi(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 127)); }

// Maps 0..1 to 0..127 and drops the fraction: 0.5 gives 63.5 and so 63. The clamp comes last, so
// 1.2 (152) ends as 127.
uint8_t Vst3ScaledToMidi(float value) { return Vst3ClampToMidi(static_cast<int>(value * 127.0f)); }

int8_t Vst3Channel(uint8_t status) { return static_cast<int8_t>(status & 0x0F); }

// Sets only the type and the controller fields; the caller has already cleared the event and set
// its offset and flags. MIDI data bytes are 0..127 and so fit the signed value fields unchanged.
void Vst3LegacyController(Event& event, uint8_t controller, uint8_t status, uint8_t value, uint8_t value2) {
  event.type = Event::kLegacyMIDICCOutEvent;
  event.midiCCOut.controlNumber = controller;
  event.midiCCOut.channel = Vst3Channel(status);
  event.midiCCOut.value = static_cast<int8_t>(value);
  event.midiCCOut.value2 = static_cast<int8_t>(value2);
}

}  // namespace

bool MidiToVst3Event(uint8_t status, uint8_t data1, uint8_t data2, int32_t sampleOffset, int32_t marker,
                     Event& event) {
  // Must come before any field is set: the bus index and musical position are not written below
  // and have to read as 0.
  std::memset(&event, 0, sizeof(event));
  event.sampleOffset = sampleOffset;
  if (marker == 0) {
    event.flags = Event::kIsLive;
  }
  const float scaled = static_cast<float>(data2) / 127.0f;
  switch (status & 0xF0) {
    case 0x90:
      // MIDI lets a note on with velocity 0 stand for a note off, so 0x90 60 0 falls through and
      // becomes a note off for pitch 60.
      if (data2 > 0) {
        event.type = Event::kNoteOnEvent;
        event.noteOn.channel = Vst3Channel(status);
        event.noteOn.pitch = data1;
        event.noteOn.tuning = 0.0f;
        event.noteOn.velocity = scaled;
        event.noteOn.length = 0;
        // MIDI carries no note identifier. VST3 uses -1 for "none", while the 0 left by the
        // clearing would be an identifier.
        event.noteOn.noteId = -1;
        return true;
      }
      [[fallthrough]];
    case 0x80:
      event.type = Event::kNoteOffEvent;
      event.noteOff.channel = Vst3Channel(status);
      event.noteOff.pitch = data1;
      event.noteOff.velocity = scaled;
      event.noteOff.noteId = -1;
      event.noteOff.tuning = 0.0f;
      return true;
    case 0xA0:
      event.type = Event::kPolyPressureEvent;
      event.polyPressure.channel = Vst3Channel(status);
      event.polyPressure.pitch = data1;
      event.polyPressure.pressure = scaled;
      event.polyPressure.noteId = -1;
      return true;
    case 0xB0:
      Vst3LegacyController(event, data1, status, data2, 0);
      return true;
    case 0xC0:
      // Program change and channel pressure have a single data byte, so the value comes from data1
      // and data2 is ignored.
      Vst3LegacyController(event, kVst3ProgramChange, status, data1, 0);
      return true;
    case 0xD0:
      Vst3LegacyController(event, kVst3AfterTouch, status, data1, 0);
      return true;
    case 0xE0:
      // The low 7 bits go to value and the high 7 to value2: 0xE3 0x00 0x40 gives channel 3, value
      // 0 and value2 64, the centre position (64 * 128 = 8192).
      Vst3LegacyController(event, kVst3PitchBend, status, data1, data2);
      return true;
    default:
      // Data bytes and system messages.
      std::memset(&event, 0, sizeof(event));
      return false;
  }
}

bool Vst3EventToMidi(const Event& event, uint8_t& status, uint8_t& data1, uint8_t& data2, int32_t& sampleOffset) {
  // Zeroed before the switch, so a false result leaves no stale bytes, and messages without a
  // second data byte report 0 for it.
  status = 0;
  data1 = 0;
  data2 = 0;
  sampleOffset = event.sampleOffset;
  // An unclamped channel would spill into the message type: 0x90 + 16 is 0xA0, poly pressure.
  const auto channel = [](int value) { return static_cast<uint8_t>(std::clamp(value, 0, 15)); };
  switch (event.type) {
    case Event::kNoteOnEvent:
      status = static_cast<uint8_t>(0x90 + channel(event.noteOn.channel));
      data1 = Vst3ClampToMidi(event.noteOn.pitch);
      data2 = Vst3ScaledToMidi(event.noteOn.velocity);
      return true;
    case Event::kNoteOffEvent:
      // The status is that of a note on; data2 keeps its 0, which makes it a note off. The release
      // velocity is not passed on.
      status = static_cast<uint8_t>(0x90 + channel(event.noteOff.channel));
      data1 = Vst3ClampToMidi(event.noteOff.pitch);
      return true;
    case Event::kPolyPressureEvent:
      status = static_cast<uint8_t>(0xA0 + channel(event.polyPressure.channel));
      data1 = Vst3ClampToMidi(event.polyPressure.pitch);
      data2 = Vst3ScaledToMidi(event.polyPressure.pressure);
      return true;
    case Event::kLegacyMIDICCOutEvent: {
      const Steinberg::Vst::LegacyMIDICCOutEvent& controller = event.midiCCOut;
      const uint8_t base = channel(controller.channel);
      if (controller.controlNumber <= 127) {
        status = static_cast<uint8_t>(0xB0 + base);
        data1 = controller.controlNumber;
        data2 = static_cast<uint8_t>(controller.value);
        return true;
      }
      if (controller.controlNumber == kVst3ProgramChange) {
        status = static_cast<uint8_t>(0xC0 + base);
        data1 = static_cast<uint8_t>(controller.value);
        return true;
      }
      if (controller.controlNumber == kVst3AfterTouch) {
        status = static_cast<uint8_t>(0xD0 + base);
        data1 = static_cast<uint8_t>(controller.value);
        return true;
      }
      if (controller.controlNumber == kVst3PitchBend) {
        status = static_cast<uint8_t>(0xE0 + base);
        data1 = static_cast<uint8_t>(controller.value);
        data2 = static_cast<uint8_t>(controller.value2);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

TString String128ToString(const Steinberg::Vst::String128 text) {
  constexpr int kUnits = 128;
  int length = 0;
  // The bound is tested before the unit is read, so a text filling all 128 units is not read past
  // its end.
  while (length < kUnits && text[length] != 0) {
    ++length;
  }
  std::u16string units(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(length));
  return TString(units.c_str());
}

// Texts are compared up to their terminators, so different leftovers behind a terminator do not
// make two descriptions differ, as a comparison of the raw memory would.
bool ParameterInfoEquals(const Steinberg::Vst::ParameterInfo& a, const Steinberg::Vst::ParameterInfo& b) {
  return a.id == b.id && String128ToString(a.title) == String128ToString(b.title) &&
         String128ToString(a.shortTitle) == String128ToString(b.shortTitle) &&
         String128ToString(a.units) == String128ToString(b.units) && a.stepCount == b.stepCount &&
         a.defaultNormalizedValue == b.defaultNormalizedValue && a.unitId == b.unitId && a.flags == b.flags;
}
