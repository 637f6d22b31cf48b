#include "shell/vst3/Vst3HostRunLoop.h"

#include "shell/vst3/Vst3ShellCall.h"

#include <algorithm>
#include <atomic>

using namespace Steinberg;

// What both kinds of registration share: the host holds the adapter counted, asks it for its one
// interface and calls it; the adapter hands the call to the framework's handler in the
// instance's storage until it is detached. TSelf is the adapter itself, which the count deletes.
template <class TSelf, class TInterface, class THandler>
class TVst3RunLoopAdapter : public TInterface {
public:
  TVst3RunLoopAdapter(THandler* handler, int32_t storageIndex) : mHandler(handler), mStorageIndex(storageIndex) {}

  void Detach() { mHandler = nullptr; }

  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override {
    QUERY_INTERFACE(iid, object, FUnknown::iid, TInterface)
    QUERY_INTERFACE(iid, object, TInterface::iid, TInterface)
    *object = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++mCount; }
  uint32 PLUGIN_API release() override {
    const uint32 left = --mCount;
    if (left == 0) {
      delete static_cast<TSelf*>(this);
    }
    return left;
  }

protected:
  // Calls deliver(handler) while attached.
  template <class TDeliver>
  void Deliver(TDeliver deliver) {
    if (!mHandler) {
      return;
    }
    // The handler may remove this registration from inside its call.
    const IPtr<TSelf> keep(static_cast<TSelf*>(this));
    const TVst3ShellCall call(mStorageIndex);
    try {
      if (THandler* handler = mHandler) {
        deliver(*handler);
      }
    } catch (...) {
      // Nothing may leave into the host.
    }
  }

private:
  std::atomic<uint32> mCount{1};
  THandler* mHandler;
  int32_t mStorageIndex;
};

namespace {

// A registration's adapter made and offered to the host (register_ says whether the host took
// it); a refused one is cut loose at once.
template <class TAdapter, class THandler, class TRegister>
bool AddRegistration(std::vector<std::pair<THandler*, IPtr<TAdapter>>>& registrations, THandler& handler,
                     int32_t storageIndex, TRegister register_) {
  IPtr<TAdapter> adapter(new TAdapter(&handler, storageIndex), false);
  if (!register_(adapter)) {
    adapter->Detach();
    return false;
  }
  registrations.emplace_back(&handler, adapter);
  return true;
}

// The handler's registration taken out of the list and cut loose; its adapter, for the host to
// unregister, or null when the handler has none.
template <class TAdapter, class THandler>
IPtr<TAdapter> TakeRegistration(std::vector<std::pair<THandler*, IPtr<TAdapter>>>& registrations,
                                const THandler& handler) {
  const auto found = std::find_if(registrations.begin(), registrations.end(),
                                  [&](const auto& entry) { return entry.first == &handler; });
  if (found == registrations.end()) {
    return nullptr;
  }
  const IPtr<TAdapter> adapter = found->second;
  registrations.erase(found);
  adapter->Detach();
  return adapter;
}

}  // namespace

// The host's view of one descriptor registration.
class TVst3RunLoopEventAdapter final
    : public TVst3RunLoopAdapter<TVst3RunLoopEventAdapter, Linux::IEventHandler,
                                 THostRunLoop::TFileDescriptorHandler> {
public:
  using TVst3RunLoopAdapter::TVst3RunLoopAdapter;

  void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override {
    Deliver([fd](THostRunLoop::TFileDescriptorHandler& handler) { handler.OnFileDescriptorReady(fd); });
  }
};

// The host's view of one timer registration.
class TVst3RunLoopTimerAdapter final
    : public TVst3RunLoopAdapter<TVst3RunLoopTimerAdapter, Linux::ITimerHandler, THostRunLoop::TTimerHandler> {
public:
  using TVst3RunLoopAdapter::TVst3RunLoopAdapter;

  void PLUGIN_API onTimer() override {
    Deliver([](THostRunLoop::TTimerHandler& handler) { handler.OnTimer(); });
  }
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
  return AddRegistration(mEvents, handler, mStorageIndex, [&](TVst3RunLoopEventAdapter* adapter) {
    return mLoop && mLoop->registerEventHandler(adapter, fileDescriptor) == kResultOk;
  });
}

void TVst3HostRunLoop::RemoveFileDescriptorHandler(TFileDescriptorHandler& handler) {
  if (const IPtr<TVst3RunLoopEventAdapter> adapter = TakeRegistration(mEvents, handler)) {
    mLoop->unregisterEventHandler(adapter);
  }
}

bool TVst3HostRunLoop::AddTimer(TTimerHandler& handler, uint32_t periodMilliseconds) {
  RemoveTimer(handler);
  return AddRegistration(mTimers, handler, mStorageIndex, [&](TVst3RunLoopTimerAdapter* adapter) {
    return mLoop && mLoop->registerTimer(adapter, periodMilliseconds) == kResultOk;
  });
}

void TVst3HostRunLoop::RemoveTimer(TTimerHandler& handler) {
  if (const IPtr<TVst3RunLoopTimerAdapter> adapter = TakeRegistration(mTimers, handler)) {
    mLoop->unregisterTimer(adapter);
  }
}
