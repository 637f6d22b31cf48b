#include "shell/vst3/Vst3HostRunLoop.h"

#include "shell/vst3/Vst3ShellCall.h"

#include <algorithm>
#include <atomic>

using namespace Steinberg;

// The host's view of one descriptor registration.
class TVst3RunLoopEventAdapter final : public Linux::IEventHandler {
public:
  TVst3RunLoopEventAdapter(THostRunLoop::TFileDescriptorHandler* handler, int32_t storageIndex)
      : mHandler(handler), mStorageIndex(storageIndex) {}

  void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override {
    if (!mHandler) {
      return;
    }
    // The handler may remove this registration from inside its call.
    const IPtr<TVst3RunLoopEventAdapter> keep(this);
    const TVst3ShellCall call(mStorageIndex);
    try {
      if (THostRunLoop::TFileDescriptorHandler* handler = mHandler) {
        handler->OnFileDescriptorReady(fd);
      }
    } catch (...) {
      // Nothing may leave into the host.
    }
  }
  void Detach() { mHandler = nullptr; }

  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override {
    QUERY_INTERFACE(iid, object, FUnknown::iid, Linux::IEventHandler)
    QUERY_INTERFACE(iid, object, Linux::IEventHandler::iid, Linux::IEventHandler)
    *object = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++mCount; }
  uint32 PLUGIN_API release() override {
    const uint32 left = --mCount;
    if (left == 0) {
      delete this;
    }
    return left;
  }

private:
  std::atomic<uint32> mCount{1};
  THostRunLoop::TFileDescriptorHandler* mHandler;
  int32_t mStorageIndex;
};

// The host's view of one timer registration.
class TVst3RunLoopTimerAdapter final : public Linux::ITimerHandler {
public:
  TVst3RunLoopTimerAdapter(THostRunLoop::TTimerHandler* handler, int32_t storageIndex)
      : mHandler(handler), mStorageIndex(storageIndex) {}

  void PLUGIN_API onTimer() override {
    if (!mHandler) {
      return;
    }
    const IPtr<TVst3RunLoopTimerAdapter> keep(this);
    const TVst3ShellCall call(mStorageIndex);
    try {
      if (THostRunLoop::TTimerHandler* handler = mHandler) {
        handler->OnTimer();
      }
    } catch (...) {
      // Nothing may leave into the host.
    }
  }
  void Detach() { mHandler = nullptr; }

  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override {
    QUERY_INTERFACE(iid, object, FUnknown::iid, Linux::ITimerHandler)
    QUERY_INTERFACE(iid, object, Linux::ITimerHandler::iid, Linux::ITimerHandler)
    *object = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++mCount; }
  uint32 PLUGIN_API release() override {
    const uint32 left = --mCount;
    if (left == 0) {
      delete this;
    }
    return left;
  }

private:
  std::atomic<uint32> mCount{1};
  THostRunLoop::TTimerHandler* mHandler;
  int32_t mStorageIndex;
};

TVst3HostRunLoop::TVst3HostRunLoop(Linux::IRunLoop* loop, int32_t storageIndex)
    : mLoop(loop), mStorageIndex(storageIndex) {}

TVst3HostRunLoop::~TVst3HostRunLoop() {
  while (!mTimers.empty()) {
    RemoveTimer(*mTimers.back().first);
  }
  while (!mEvents.empty()) {
    RemoveFileDescriptorHandler(*mEvents.back().first);
  }
}

bool TVst3HostRunLoop::AddFileDescriptorHandler(TFileDescriptorHandler& handler, int fileDescriptor) {
  RemoveFileDescriptorHandler(handler);
  IPtr<TVst3RunLoopEventAdapter> adapter(new TVst3RunLoopEventAdapter(&handler, mStorageIndex), false);
  if (!mLoop || mLoop->registerEventHandler(adapter, fileDescriptor) != kResultOk) {
    adapter->Detach();
    return false;
  }
  mEvents.emplace_back(&handler, adapter);
  return true;
}

void TVst3HostRunLoop::RemoveFileDescriptorHandler(TFileDescriptorHandler& handler) {
  const auto found = std::find_if(mEvents.begin(), mEvents.end(), [&](const auto& entry) { return entry.first == &handler; });
  if (found == mEvents.end()) {
    return;
  }
  const IPtr<TVst3RunLoopEventAdapter> adapter = found->second;
  mEvents.erase(found);
  adapter->Detach();
  mLoop->unregisterEventHandler(adapter);
}

bool TVst3HostRunLoop::AddTimer(TTimerHandler& handler, uint32_t periodMilliseconds) {
  RemoveTimer(handler);
  IPtr<TVst3RunLoopTimerAdapter> adapter(new TVst3RunLoopTimerAdapter(&handler, mStorageIndex), false);
  if (!mLoop || mLoop->registerTimer(adapter, periodMilliseconds) != kResultOk) {
    adapter->Detach();
    return false;
  }
  mTimers.emplace_back(&handler, adapter);
  return true;
}

void TVst3HostRunLoop::RemoveTimer(TTimerHandler& handler) {
  const auto found = std::find_if(mTimers.begin(), mTimers.end(), [&](const auto& entry) { return entry.first == &handler; });
  if (found == mTimers.end()) {
    return;
  }
  const IPtr<TVst3RunLoopTimerAdapter> adapter = found->second;
  mTimers.erase(found);
  adapter->Detach();
  mLoop->unregisterTimer(adapter);
}
