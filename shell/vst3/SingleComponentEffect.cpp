/*
 * Answers the host's bus, set-up and interface queries for an object that is controller and
 * component at once. A derived class fills four bus lists through the Add methods; the count, info
 * and activation calls pick their list through Buses and check the index before using it.
 * Reference counting and interfaces not matched here go to the controller base.
 */
#include "shell/vst3/SingleComponentEffect.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

TSingleComponentEffect::TSingleComponentEffect()
    : mAudioInputs(kAudio, kInput),
      mAudioOutputs(kAudio, kOutput),
      mEventInputs(kEvent, kInput),
      mEventOutputs(kEvent, kOutput) {}

tresult PLUGIN_API TSingleComponentEffect::initialize(FUnknown* context) {
  return EditControllerEx1::initialize(context);
}

tresult PLUGIN_API TSingleComponentEffect::terminate() {
  // Dropping the buses here lets a later initialise add them again without duplicates. Bus
  // pointers kept from the Add methods must not be used after this.
  mAudioInputs.clear();
  mAudioOutputs.clear();
  mEventInputs.clear();
  mEventOutputs.clear();
  return EditControllerEx1::terminate();
}

tresult PLUGIN_API TSingleComponentEffect::getControllerClassId(TUID) { return kNotImplemented; }

tresult PLUGIN_API TSingleComponentEffect::setIoMode(IoMode) { return kNotImplemented; }

tresult PLUGIN_API TSingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

// The returned pointer refers to a member list, so callers change the effect's own buses through
// it.
BusList* TSingleComponentEffect::Buses(MediaType type, BusDirection dir) {
  if (type == kAudio) {
    return dir == kInput ? &mAudioInputs : &mAudioOutputs;
  }
  if (type == kEvent) {
    return dir == kInput ? &mEventInputs : &mEventOutputs;
  }
  return nullptr;
}

int32 PLUGIN_API TSingleComponentEffect::getBusCount(MediaType type, BusDirection dir) {
  const BusList* list = Buses(type, dir);
  return list ? static_cast<int32>(list->size()) : 0;
}

tresult PLUGIN_API TSingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
  BusList* list = Buses(type, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size())) {
    return kInvalidArgument;
  }
  // The bus object's getInfo does not fill in media type and direction, so they are set here
  // first.
  bus.mediaType = type;
  bus.direction = dir;
  return (*list)[static_cast<std::size_t>(index)]->getInfo(bus) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API TSingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
  BusList* list = Buses(type, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size())) {
    return kInvalidArgument;
  }
  (*list)[static_cast<std::size_t>(index)]->setActive(state);
  return kResultTrue;
}

tresult PLUGIN_API TSingleComponentEffect::setActive(TBool) { return kResultOk; }

tresult PLUGIN_API TSingleComponentEffect::getBusArrangement(BusDirection dir, int32 index,
                                                             SpeakerArrangement& arrangement) {
  BusList& list = dir == kInput ? mAudioInputs : mAudioOutputs;
  if (index < 0 || index >= static_cast<int32>(list.size())) {
    return kInvalidArgument;
  }
  // The cast is unchecked: a derived class must put nothing but AudioBus objects into the two
  // audio lists.
  arrangement = static_cast<AudioBus*>(list[static_cast<std::size_t>(index)].get())->getArrangement();
  return kResultTrue;
}

tresult PLUGIN_API TSingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize) {
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API TSingleComponentEffect::setupProcessing(ProcessSetup& setup) {
  // Checked before storing, so a refused set-up leaves the previous one in place.
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) {
    return kInvalidArgument;
  }
  mProcessSetup = setup;
  return kResultOk;
}

tresult PLUGIN_API TSingleComponentEffect::setProcessing(TBool) { return kNotImplemented; }

tresult PLUGIN_API TSingleComponentEffect::queryInterface(const TUID iid, void** object) {
  // The macro returns on a match, with a reference added. The cast to the named base matters
  // because each interface base has its own address inside the object.
  QUERY_INTERFACE(iid, object, IComponent::iid, IComponent)
  QUERY_INTERFACE(iid, object, IAudioProcessor::iid, IAudioProcessor)
  return EditControllerEx1::queryInterface(iid, object);
}

// Several bases declare addRef and release; forwarding both to the controller gives every
// interface the same count.
uint32 PLUGIN_API TSingleComponentEffect::addRef() { return EditControllerEx1::addRef(); }

uint32 PLUGIN_API TSingleComponentEffect::release() { return EditControllerEx1::release(); }

namespace {

// A main bus, active by default, added to the list, which owns it.
template <class TBus, class TShape>
TBus* AddMainBus(BusList& list, const TChar* name, TShape shape) {
  auto* bus = new TBus(name, kMain, BusInfo::kDefaultActive, shape);
  // The false makes the smart pointer adopt the reference the new bus starts with; adding another
  // would leak the bus. The returned raw pointer is borrowed from the list.
  list.push_back(IPtr<Vst::Bus>(bus, false));
  return bus;
}

}  // namespace

AudioBus* TSingleComponentEffect::AddAudioInput(const TChar* name, SpeakerArrangement arrangement) {
  return AddMainBus<AudioBus>(mAudioInputs, name, arrangement);
}

AudioBus* TSingleComponentEffect::AddAudioOutput(const TChar* name, SpeakerArrangement arrangement) {
  return AddMainBus<AudioBus>(mAudioOutputs, name, arrangement);
}

EventBus* TSingleComponentEffect::AddEventInput(const TChar* name, int32 channels) {
  return AddMainBus<EventBus>(mEventInputs, name, channels);
}

EventBus* TSingleComponentEffect::AddEventOutput(const TChar* name, int32 channels) {
  return AddMainBus<EventBus>(mEventOutputs, name, channels);
}

void TSingleComponentEffect::KeepBuses(BusList& list, int32 count) {
  // Only shrinks: with four buses, a count of 2 drops the last two and 0 drops all, while -1 or 4
  // changes nothing. Growing would append null entries that the bus calls dereference.
  if (count >= 0 && count < static_cast<int32>(list.size())) {
    list.resize(static_cast<std::size_t>(count));
  }
}
