/*
 * Bounds-checked reads and capped appends on one vector: a read outside 0 to size - 1 or an add at
 * 2048 events changes nothing.
 */
#include "hosting/vst3/Vst3MidiEventList.h"

using namespace Steinberg;

tresult PLUGIN_API TVst3MidiEventList::getEvent(int32 index, Vst::Event& event) {
  if (index < 0 || index >= static_cast<int32>(mEvents.size())) {
    return kResultFalse;
  }
  event = mEvents[static_cast<size_t>(index)];
  return kResultOk;
}

tresult PLUGIN_API TVst3MidiEventList::addEvent(Vst::Event& event) {
  if (mEvents.size() >= static_cast<size_t>(kCapacity)) {
    return kResultFalse;
  }
  mEvents.push_back(event);
  return kResultOk;
}
