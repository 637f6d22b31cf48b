#pragma once

// The reference counting and interface lookup that every host-side VST3 object shares: an
// atomic count that starts at 1 (the creator's reference), addRef and release answering the
// new count, deletion at 0, and queryInterface answering the object for FUnknown and its own
// interface only. Plug-ins call these from any thread and with any interface id.

#include <pluginterfaces/base/funknown.h>

#include <atomic>

template <typename Interface>
class TVst3RefCounted : public Interface {
public:
  TVst3RefCounted() = default;
  TVst3RefCounted(const TVst3RefCounted&) = delete;
  TVst3RefCounted& operator=(const TVst3RefCounted&) = delete;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override {
    if (object == nullptr) {
      return Steinberg::kInvalidArgument;
    }
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid)) {
      addRef();
      *object = static_cast<Interface*>(this);
      return Steinberg::kResultOk;
    }
    *object = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32>(++mReferenceCount); }
  Steinberg::uint32 PLUGIN_API release() override {
    const int32_t count = --mReferenceCount;
    if (count == 0) {
      delete this;
    }
    return static_cast<Steinberg::uint32>(count);
  }

protected:
  virtual ~TVst3RefCounted() = default;

private:
  std::atomic<int32_t> mReferenceCount{1};
};
