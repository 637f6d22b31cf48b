#pragma once

// Host objects over the SDK's interface headers alone, for the shell's tests and for the VST3
// test host programs (which link nothing of ours): making an instance and asking it for an
// interface, a host application with a name, an event list, parameter changes of fixed queues,
// and the parameters written back as hosts do after restoring a project.

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace test_host {

// A new instance of the class as a component, or null.
inline Steinberg::Vst::IComponent* Create(Steinberg::IPluginFactory* factory, const Steinberg::TUID classId) {
  void* object = nullptr;
  if (factory->createInstance(classId, Steinberg::Vst::IComponent::iid, &object) != Steinberg::kResultOk) {
    return nullptr;
  }
  return static_cast<Steinberg::Vst::IComponent*>(object);
}

// The instrument file as a component state, written into the stream and the stream put back
// to its start: the file's byte count (32-bit little-endian), then the file.
inline void WriteInstrumentState(Steinberg::IBStream& stream, const std::vector<uint8_t>& instrument) {
  const auto count = static_cast<uint32_t>(instrument.size());
  uint8_t header[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                       static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
  Steinberg::int32 written = 0;
  stream.write(header, 4, &written);
  stream.write(const_cast<uint8_t*>(instrument.data()), static_cast<Steinberg::int32>(count), &written);
  stream.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
}

// The object's interface with a reference added, or null.
template <class T>
T* Query(Steinberg::FUnknown* object) {
  void* found = nullptr;
  if (object->queryInterface(T::iid, &found) != Steinberg::kResultOk) {
    return nullptr;
  }
  return static_cast<T*>(found);
}

}  // namespace test_host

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

class TVst3TestParameterQueue final : public Steinberg::Vst::IParamValueQueue {
public:
  struct TPoint {
    Steinberg::int32 mOffset;
    Steinberg::Vst::ParamValue mValue;
  };
  TVst3TestParameterQueue(Steinberg::Vst::ParamID id, std::vector<TPoint> points)
      : mId(id), mPoints(std::move(points)) {}
  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                         Steinberg::Vst::ParamValue& value) override {
    if (index < 0 || index >= getPointCount() || index == mUnreadable) {
      return Steinberg::kResultFalse;
    }
    offset = mPoints[static_cast<std::size_t>(index)].mOffset;
    value = mPoints[static_cast<std::size_t>(index)].mValue;
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override {
    return Steinberg::kResultFalse;
  }
  LUMBO_VST3_TEST_UNKNOWN(Steinberg::Vst::IParamValueQueue)

  // A point the queue refuses to give.
  Steinberg::int32 mUnreadable = -1;

private:
  Steinberg::tresult QueryMore(const Steinberg::TUID, void** object) {
    *object = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::Vst::ParamID mId;
  std::vector<TPoint> mPoints;
};

class TVst3TestParameterChanges final : public Steinberg::Vst::IParameterChanges {
public:
  Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mQueues.size()); }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override {
    return index >= 0 && index < getParameterCount() ? &mQueues[static_cast<std::size_t>(index)] : nullptr;
  }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                Steinberg::int32& index) override {
    index = -1;
    return nullptr;
  }
  LUMBO_VST3_TEST_UNKNOWN(Steinberg::Vst::IParameterChanges)

  std::vector<TVst3TestParameterQueue> mQueues;

private:
  Steinberg::tresult QueryMore(const Steinberg::TUID, void** object) {
    *object = nullptr;
    return Steinberg::kNoInterface;
  }
};

namespace test_host {

// What a host does after restoring a project: every parameter's value, as read from the
// controller, written back to it and queued for the next block.
inline TVst3TestParameterChanges WriteEveryParameterBack(Steinberg::Vst::IEditController& controller) {
  TVst3TestParameterChanges changes;
  for (Steinberg::int32 index = 0; index < controller.getParameterCount(); ++index) {
    Steinberg::Vst::ParameterInfo info{};
    controller.getParameterInfo(index, info);
    const Steinberg::Vst::ParamValue value = controller.getParamNormalized(info.id);
    controller.setParamNormalized(info.id, value);
    changes.mQueues.emplace_back(info.id, std::vector<TVst3TestParameterQueue::TPoint>{{0, value}});
  }
  return changes;
}

}  // namespace test_host
