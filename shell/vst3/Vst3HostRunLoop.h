#pragma once

// TVst3HostRunLoop: the host frame's Linux run loop (Steinberg::Linux::IRunLoop) as the
// application framework's THostRunLoop. Each registration is a counted adapter object of ours
// (an IEventHandler or ITimerHandler) that calls the framework's handler in the instance's
// storage and GUI role; removing the handler unregisters the adapter and cuts it loose, so a
// host that calls it late (or still holds it) reaches nothing of the editor. The host's own
// pass over its handlers may unregister and register within a callback.
//
// Host's GUI thread only.

#include "app/platform/HostRunLoop.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>

#include <cstdint>
#include <utility>
#include <vector>

class TVst3RunLoopEventAdapter;
class TVst3RunLoopTimerAdapter;

class TVst3HostRunLoop : public THostRunLoop {
public:
  TVst3HostRunLoop(Steinberg::Linux::IRunLoop* loop, int32_t storageIndex);
  // Unregisters what is still registered.
  ~TVst3HostRunLoop() override;
  TVst3HostRunLoop(const TVst3HostRunLoop&) = delete;
  TVst3HostRunLoop& operator=(const TVst3HostRunLoop&) = delete;

  bool AddFileDescriptorHandler(TFileDescriptorHandler& handler, int fileDescriptor) override;
  void RemoveFileDescriptorHandler(TFileDescriptorHandler& handler) override;
  bool AddTimer(TTimerHandler& handler, uint32_t periodMilliseconds) override;
  void RemoveTimer(TTimerHandler& handler) override;

  int RegistrationCount() const { return static_cast<int>(mEvents.size() + mTimers.size()); }

private:
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mLoop;
  int32_t mStorageIndex;
  std::vector<std::pair<TFileDescriptorHandler*, Steinberg::IPtr<TVst3RunLoopEventAdapter>>> mEvents;
  std::vector<std::pair<TTimerHandler*, Steinberg::IPtr<TVst3RunLoopTimerAdapter>>> mTimers;
};
