#pragma once

// The host's frame around an attached VST3 view: IPlugFrame (a resize request sizes the view at
// once and is remembered) and the Linux IRunLoop a plug-in asks its frame for. Until the GUI
// subsystems' run loop lands, the loop is served by the shell idle timer (ShellIdleTimers.h):
// while the frame is registered there, each tick polls the plug-in's file descriptors (without
// waiting) and calls the handlers of the readable ones, then the timers that are due. The
// handler lists have a lock of their own (recursive: a handler may unregister itself); the
// calls into the plug-in run under the plug-in's guard.

#include "hosting/host/Vst3EditorPort.h"
#include "hosting/shell/ShellIdleTimers.h"

#include <pluginterfaces/gui/iplugview.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

class TVst3Plug;

class TVst3PlugFrame final : public Steinberg::IPlugFrame,
                             public Steinberg::Linux::IRunLoop,
                             public TVst3EditorFrame {
public:
  // The frame of plug's view; the view is set with SetView. Starts with one reference.
  TVst3PlugFrame(TVst3Plug& plug, int32_t storageIndex);
  TVst3PlugFrame(const TVst3PlugFrame&) = delete;
  TVst3PlugFrame& operator=(const TVst3PlugFrame&) = delete;

  void SetView(Steinberg::IPlugView* view) override;
  // TVst3EditorFrame
  Steinberg::tresult QueryRunLoop(const Steinberg::TUID iid, void** object) override;
  void ReleaseFrame() override { release(); }
  // The size the view asked for last (0×0 before any request).
  Steinberg::ViewRect RequestedSize() const;
  int EventHandlerCount() const;
  int TimerCount() const;
  // One turn of the loop (the shell idle timer's editor step, acting as the GUI role); GUI
  // role only.
  void RunLoopOnce();

  // IPlugFrame
  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
  // IRunLoop
  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;
  // FUnknown (one count for both interfaces)
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;
  // TShellIdleClient
  int32_t IdleStorageIndex() const override { return mStorageIndex; }
  bool RunEditorIdle() override;

private:
  static void RunLoopOnceOf(void* frame) { static_cast<TVst3PlugFrame*>(frame)->RunLoopOnce(); }
  ~TVst3PlugFrame();
  struct TEventHandler {
    Steinberg::Linux::IEventHandler* mHandler;
    int mDescriptor;
  };
  struct TTimerHandler {
    Steinberg::Linux::ITimerHandler* mHandler;
    std::chrono::milliseconds mInterval;
    std::chrono::steady_clock::time_point mDue;
  };

  TVst3Plug& mPlug;
  const int32_t mStorageIndex;
  std::atomic<int32_t> mReferenceCount{1};
  mutable std::recursive_mutex mLock;
  Steinberg::IPlugView* mView = nullptr;
  Steinberg::ViewRect mRequestedSize{};
  std::vector<TEventHandler> mEventHandlers;
  std::vector<TTimerHandler> mTimers;
};
