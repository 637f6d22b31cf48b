#pragma once

// Host objects over the SDK's interface headers alone, for the shell's tests and for the VST3
// test host program (which links nothing of ours): a host application with a name and an event
// list.

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <cstring>
#include <string>
#include <vector>

// The host objects live on the caller's stack: their counts do nothing.
#define LUMBO_VST3_TEST_UNKNOWN(Interface)                                                       \
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override { \
    QUERY_INTERFACE(iid, object, Steinberg::FUnknown::iid, Interface)                          \
    QUERY_INTERFACE(iid, object, Interface::iid, Interface)                                    \
    return QueryMore(iid, object);                                                             \
  }                                                                                            \
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }                                 \
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

class TVst3TestHostApplication final : public Steinberg::Vst::IHostApplication {
public:
  explicit TVst3TestHostApplication(const char16_t* name) : mName(name) {}
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override {
    std::memset(name, 0, sizeof(Steinberg::Vst::String128));
    std::memcpy(name, mName.c_str(), mName.size() * sizeof(char16_t));
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** object) override {
    *object = nullptr;
    return Steinberg::kNoInterface;
  }
  LUMBO_VST3_TEST_UNKNOWN(Steinberg::Vst::IHostApplication)

private:
  Steinberg::tresult QueryMore(const Steinberg::TUID, void** object) {
    *object = nullptr;
    return Steinberg::kNoInterface;
  }
  std::u16string mName;
};

class TVst3TestEventList final : public Steinberg::Vst::IEventList {
public:
  TVst3TestEventList() { mEvents.reserve(2048); }
  Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& event) override {
    if (index < 0 || index >= getEventCount()) {
      return Steinberg::kInvalidArgument;
    }
    event = mEvents[static_cast<std::size_t>(index)];
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& event) override {
    mEvents.push_back(event);
    return Steinberg::kResultOk;
  }
  LUMBO_VST3_TEST_UNKNOWN(Steinberg::Vst::IEventList)

  // A note on of the given pitch at the offset, channel 0.
  void AddNoteOn(int pitch, int offset, float velocity = 0.8f) {
    Steinberg::Vst::Event event{};
    event.type = Steinberg::Vst::Event::kNoteOnEvent;
    event.sampleOffset = offset;
    event.noteOn.pitch = static_cast<Steinberg::int16>(pitch);
    event.noteOn.velocity = velocity;
    event.noteOn.noteId = -1;
    mEvents.push_back(event);
  }

  std::vector<Steinberg::Vst::Event> mEvents;

private:
  Steinberg::tresult QueryMore(const Steinberg::TUID, void** object) {
    *object = nullptr;
    return Steinberg::kNoInterface;
  }
};
