/*
 * Serves a plug-in's view as its frame and as its run loop. The plug-in registers descriptors and
 * timers here, and each RunLoopOnce on the GUI role polls the descriptors, then calls the timers
 * that are due. One recursive mutex guards both lists, the view and the requested size, so a
 * handler called during a turn can register or unregister from the same thread. Handler callbacks
 * run under the plug-in's crash guard. The frame is reference counted and deletes itself at the
 * last release.
 */
#include "hosting/vst3/Vst3PlugFrame.h"

#include "base/threads/ThreadManager.h"
#include "hosting/vst3/Vst3Plug.h"

#include <poll.h>

#include <algorithm>

using namespace Steinberg;

TVst3PlugFrame::TVst3PlugFrame(TVst3Plug& plug, int32_t storageIndex)
    : mPlug(plug), mStorageIndex(storageIndex) {}

TVst3PlugFrame::~TVst3PlugFrame() {
  // Handlers the plug-in left registered keep the references the frame took.
  for (const TEventHandler& entry : mEventHandlers) {
    mPlug.GuardedFunctionCall("IEventHandler::release", [&] { entry.mHandler->release(); });
  }
  for (const TTimerHandler& entry : mTimers) {
    mPlug.GuardedFunctionCall("ITimerHandler::release", [&] { entry.mHandler->release(); });
  }
}

// resizeView answers only for the view set here; after a null it refuses every request.
void TVst3PlugFrame::SetView(IPlugView* view) {
  const std::lock_guard<std::recursive_mutex> lock(mLock);
  mView = view;
}

ViewRect TVst3PlugFrame::RequestedSize() const {
  const std::lock_guard<std::recursive_mutex> lock(mLock);
  return mRequestedSize;
}

int TVst3PlugFrame::EventHandlerCount() const {
  const std::lock_guard<std::recursive_mutex> lock(mLock);
  return static_cast<int>(mEventHandlers.size());
}

int TVst3PlugFrame::TimerCount() const {
  const std::lock_guard<std::recursive_mutex> lock(mLock);
  return static_cast<int>(mTimers.size());
}

tresult PLUGIN_API TVst3PlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
  if (view == nullptr || newSize == nullptr) {
    return kInvalidArgument;
  }
  const std::lock_guard<std::recursive_mutex> lock(mLock);
  if (view != mView) {
    return kInvalidArgument;
  }
  mRequestedSize = *newSize;
  // The plug-in gets a copy, so whatever onSize writes into the rectangle leaves mRequestedSize
  // and the caller's rectangle as they were.
  ViewRect size = *newSize;
  mPlug.GuardedFunctionCall("IPlugView::onSize", [&] { view->onSize(&size); });
  return kResultTrue;
}

tresult PLUGIN_API TVst3PlugFrame::registerEventHandler(Linux::IEventHandler* handler,
                                                        Linux::FileDescriptor fd) {
  if (handler == nullptr || fd < 0) {
    return kInvalidArgument;
  }
  const std::lock_guard<std::recursive_mutex> lock(mLock);
  // One reference per entry: a handler registered for two descriptors is held twice and released
  // twice.
  handler->addRef();
  mEventHandlers.push_back({handler, fd});
  return kResultTrue;
}

tresult PLUGIN_API TVst3PlugFrame::unregisterEventHandler(Linux::IEventHandler* handler) {
  // Entries are collected under the lock and released after it, because release may destroy the
  // handler and run plug-in code. All descriptors of the handler go at once.
  std::vector<Linux::IEventHandler*> removed;
  {
    const std::lock_guard<std::recursive_mutex> lock(mLock);
    for (auto entry = mEventHandlers.begin(); entry != mEventHandlers.end();) {
      if (entry->mHandler == handler) {
        removed.push_back(entry->mHandler);
        entry = mEventHandlers.erase(entry);
      } else {
        ++entry;
      }
    }
  }
  for (Linux::IEventHandler* entry : removed) {
    entry->release();
  }
  return removed.empty() ? kInvalidArgument : kResultTrue;
}

tresult PLUGIN_API TVst3PlugFrame::registerTimer(Linux::ITimerHandler* handler,
                                                 Linux::TimerInterval milliseconds) {
  if (handler == nullptr || milliseconds == 0) {
    return kInvalidArgument;
  }
  const std::lock_guard<std::recursive_mutex> lock(mLock);
  handler->addRef();
  const std::chrono::milliseconds interval(milliseconds);
  // The first call comes one full interval after registration. A zero interval is refused above,
  // as it would be due on every turn.
  mTimers.push_back({handler, interval, std::chrono::steady_clock::now() + interval});
  return kResultTrue;
}

tresult PLUGIN_API TVst3PlugFrame::unregisterTimer(Linux::ITimerHandler* handler) {
  Linux::ITimerHandler* removed = nullptr;
  {
    const std::lock_guard<std::recursive_mutex> lock(mLock);
    // Takes out the first match only, so a handler with two timers needs two calls, unlike the
    // event handlers.
    const auto entry = std::find_if(mTimers.begin(), mTimers.end(), [handler](const TTimerHandler& timer) {
      return timer.mHandler == handler;
    });
    if (entry == mTimers.end()) {
      return kInvalidArgument;
    }
    removed = entry->mHandler;
    mTimers.erase(entry);
  }
  removed->release();
  return kResultTrue;
}

void TVst3PlugFrame::RunLoopOnce() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const std::lock_guard<std::recursive_mutex> lock(mLock);
  // The descriptors first: one poll without waiting, then the handlers of the readable ones
  // that are still registered (a handler may unregister another).
  std::vector<pollfd> descriptors;
  descriptors.reserve(mEventHandlers.size());
  for (const TEventHandler& entry : mEventHandlers) {
    descriptors.push_back({entry.mDescriptor, POLLIN, 0});
  }
  if (!descriptors.empty() && ::poll(descriptors.data(), descriptors.size(), 0) > 0) {
    // Callbacks may change mEventHandlers; the copy keeps each index in step with its descriptor.
    const std::vector<TEventHandler> handlers = mEventHandlers;
    for (size_t index = 0; index < descriptors.size(); ++index) {
      // poll reports hang-ups and errors unasked; they are passed on too, so the handler hears of
      // a closed peer.
      if ((descriptors[index].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        continue;
      }
      const TEventHandler& entry = handlers[index];
      if (std::any_of(mEventHandlers.begin(), mEventHandlers.end(),
                      [&](const TEventHandler& now) { return now.mHandler == entry.mHandler; })) {
        mPlug.GuardedFunctionCall("IEventHandler::onFDIsSet",
                                  [&] { entry.mHandler->onFDIsSet(entry.mDescriptor); });
      }
    }
  }
  // Then the timers that are due, each once per turn.
  const auto now = std::chrono::steady_clock::now();
  // Due handlers are gathered first, since onTimer may add or remove timers and so invalidate a
  // walk over mTimers.
  std::vector<Linux::ITimerHandler*> due;
  for (TTimerHandler& timer : mTimers) {
    if (timer.mDue <= now) {
      due.push_back(timer.mHandler);
      // Counted from now, so missed intervals are dropped: a 10 ms timer due at 100 and served at
      // 135 runs once and is next due at 145.
      timer.mDue = now + timer.mInterval;
    }
  }
  for (Linux::ITimerHandler* handler : due) {
    // An earlier onTimer of this turn may have unregistered this one, and its reference is then
    // gone.
    if (std::any_of(mTimers.begin(), mTimers.end(),
                    [&](const TTimerHandler& timer) { return timer.mHandler == handler; })) {
      mPlug.GuardedFunctionCall("ITimerHandler::onTimer", [&] { handler->onTimer(); });
    }
  }
}

bool TVst3PlugFrame::RunEditorIdle() { return RunEditorIdleInGuiRole(&TVst3PlugFrame::RunLoopOnceOf, this); }

tresult PLUGIN_API TVst3PlugFrame::queryInterface(const TUID iid, void** object) {
  if (object == nullptr) {
    return kInvalidArgument;
  }
  // FUnknown is always answered through the IPlugFrame base, so the object keeps one identity
  // although it also has the IRunLoop base.
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame_iid)) {
    addRef();
    *object = static_cast<IPlugFrame*>(this);
    return kResultOk;
  }
  if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid)) {
    addRef();
    *object = static_cast<Linux::IRunLoop*>(this);
    return kResultOk;
  }
  *object = nullptr;
  return kNoInterface;
}

// Answers for the run loop alone; even IPlugFrame gets kNoInterface here.
tresult TVst3PlugFrame::QueryRunLoop(const TUID iid, void** object) {
  if (!FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid)) {
    if (object != nullptr) {
      *object = nullptr;
    }
    return kNoInterface;
  }
  return queryInterface(iid, object);
}

uint32 PLUGIN_API TVst3PlugFrame::addRef() { return static_cast<uint32>(++mReferenceCount); }

uint32 PLUGIN_API TVst3PlugFrame::release() {
  // The count is kept in a local because the member is gone after the delete.
  const int32_t count = --mReferenceCount;
  if (count == 0) {
    delete this;
  }
  return static_cast<uint32>(count);
}
