#pragma once

// The host's frame around a VST3 editor view, over the SDK's interface headers alone (the test
// host programs link nothing of ours, the shell's tests link everything): a granted resize is
// handed to the host's window (the resize callback) and then told to the view (onSize), as
// hosts do. With a run loop, a small poll loop of the host's: descriptors polled, timers fired
// once a pass (the period is not kept), from copies of the lists, so that handlers may
// unregister and register within the pass.

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace test_host {

class TVst3TestHostFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
public:
  using TResize = std::function<void(int width, int height)>;

  TVst3TestHostFrame(TResize resize, bool offersRunLoop)
      : mResize(std::move(resize)), mOffersRunLoop(offersRunLoop) {}
  virtual ~TVst3TestHostFrame() {
    mEvents.clear();
    mTimers.clear();
  }
  TVst3TestHostFrame(const TVst3TestHostFrame&) = delete;
  TVst3TestHostFrame& operator=(const TVst3TestHostFrame&) = delete;

  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                           Steinberg::ViewRect* newSize) override {
    ++mResizes;
    if (!newSize) {
      return Steinberg::kInvalidArgument;
    }
    if (mResize) {
      mResize(newSize->getWidth(), newSize->getHeight());
    }
    return view->onSize(newSize);
  }
  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override {
    mEvents.push_back({Steinberg::IPtr<Steinberg::Linux::IEventHandler>(handler), fd});
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override {
    std::erase_if(mEvents, [&](const TEvent& entry) { return entry.mHandler.get() == handler; });
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override {
    mTimers.push_back({Steinberg::IPtr<Steinberg::Linux::ITimerHandler>(handler), milliseconds});
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override {
    std::erase_if(mTimers, [&](const TTimer& entry) { return entry.mHandler.get() == handler; });
    return Steinberg::kResultOk;
  }

  // One pass: the ready descriptors' handlers, then every timer once; the timer ticks fired.
  int Pass(int pollMilliseconds, const std::function<void()>& insideFirstTimer = {}) {
    std::vector<pollfd> watched;
    const std::vector<TEvent> events = mEvents;
    for (const TEvent& entry : events) {
      watched.push_back({entry.mDescriptor, POLLIN, 0});
    }
    if (!watched.empty() && ::poll(watched.data(), watched.size(), pollMilliseconds) > 0) {
      for (std::size_t index = 0; index < events.size(); ++index) {
        if (watched[index].revents & POLLIN) {
          events[index].mHandler->onFDIsSet(events[index].mDescriptor);
        }
      }
    } else if (watched.empty() && pollMilliseconds > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pollMilliseconds));
    }
    // Copies: the list may change inside a call, and a handler removed meanwhile is still
    // called once from the copy, as loops that iterate a snapshot do.
    const std::vector<TTimer> timers = mTimers;
    int ticks = 0;
    for (const TTimer& timer : timers) {
      if (ticks == 0 && insideFirstTimer) {
        insideFirstTimer();
      }
      timer.mHandler->onTimer();
      ++ticks;
    }
    return ticks;
  }
  // Passes until the timers ticked so often (or the passes run out).
  int RunTicks(int ticks) {
    int ticked = 0;
    for (int pass = 0; pass < 4 * ticks && ticked < ticks; ++pass) {
      ticked += Pass(15);
    }
    return ticked;
  }
  int RegisteredCount() const { return static_cast<int>(mEvents.size() + mTimers.size()); }
  // Counted on whichever thread asks: the shells' timer's without a run loop.
  std::atomic<int> mResizes{0};

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override {
    QUERY_INTERFACE(iid, object, Steinberg::FUnknown::iid, Steinberg::IPlugFrame)
    QUERY_INTERFACE(iid, object, Steinberg::IPlugFrame::iid, Steinberg::IPlugFrame)
    if (mOffersRunLoop) {
      QUERY_INTERFACE(iid, object, Steinberg::Linux::IRunLoop::iid, Steinberg::Linux::IRunLoop)
    }
    *object = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  struct TEvent {
    Steinberg::IPtr<Steinberg::Linux::IEventHandler> mHandler;
    int mDescriptor;
  };
  struct TTimer {
    Steinberg::IPtr<Steinberg::Linux::ITimerHandler> mHandler;
    Steinberg::Linux::TimerInterval mPeriod;
  };
  TResize mResize;
  bool mOffersRunLoop;
  std::vector<TEvent> mEvents;
  std::vector<TTimer> mTimers;
};

}  // namespace test_host
