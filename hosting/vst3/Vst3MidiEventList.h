#pragma once

// The event list handed to a hosted VST3 plug-in on every processing call (input events) and
// filled by it (output events). Room for kCapacity events exists from construction; a full
// list answers kResultFalse, so adding never allocates on the audio thread. Its owner empties
// it between processing calls. No lock: one processing call uses it at a time.

#include "hosting/vst3/Vst3RefCounted.h"

#include <pluginterfaces/vst/ivstevents.h>

#include <vector>

class TVst3MidiEventList final : public TVst3RefCounted<Steinberg::Vst::IEventList> {
public:
  static constexpr int kCapacity = 2048;

  TVst3MidiEventList() { mEvents.reserve(kCapacity); }

  Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& event) override;
  Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& event) override;

  void Clear() { mEvents.clear(); }

private:
  ~TVst3MidiEventList() override = default;

  std::vector<Steinberg::Vst::Event> mEvents;
};
