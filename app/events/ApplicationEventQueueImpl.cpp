#include "app/events/ApplicationEventQueueImpl.h"

#include "app/events/ApplicationEvent.h"
#include "app/events/ApplicationEventListener.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"

#include <iterator>
#include <utility>

namespace {

// Nested dispatches seldom go deeper than a few levels; the reserve keeps a send from
// allocating in the common case.
constexpr std::size_t kDispatchDepthReserve = 8;

}  // namespace

TApplicationEventQueueImpl::TApplicationEventQueueImpl() { mDispatchPositions.reserve(kDispatchDepthReserve); }

TApplicationEventQueueImpl::~TApplicationEventQueueImpl() = default;

void TApplicationEventQueueImpl::PostEvent(TApplicationEvent* event) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mPostedEvents.emplace_back(event);
}

void TApplicationEventQueueImpl::SendEvent(TApplicationEvent* event) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TApplicationEvent> heldEvent(event);
  mDispatchPositions.push_back(0);
  const std::size_t depth = mDispatchPositions.size() - 1;
  // Leaves this dispatch's position on every way out; the event reference goes after it.
  struct TDispatchPositionPop {
    std::vector<int32_t>& mPositions;
    ~TDispatchPositionPop() { mPositions.pop_back(); }
  } pop{mDispatchPositions};

  try {
    while (mDispatchPositions[depth] < static_cast<int32_t>(mListeners.size())) {
      TApplicationEventListener* listener = mListeners[mDispatchPositions[depth]].Get();
      if (!listener) {
        ++mDispatchPositions[depth];
        continue;
      }
      // A listener in its destructor has no reference left to hold.
      TPtr<TApplicationEventListener> hold;
      if (listener->ReferenceCount() > 0) {
        hold = listener;
      }
      const int32_t result = listener->HandleEvent(event);
      // Dropping the hold may destroy the listener, whose removal moves the position back.
      hold = nullptr;
      if (result == 0) {
        break;
      }
      ++mDispatchPositions[depth];
    }
  } catch (const TOutOfMemoryException& exception) {
    ShowStatusMessage(exception.Message(), 2);
  }
}

void TApplicationEventQueueImpl::FlushEvents() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mListeners.empty()) {
    mPostedEvents.clear();
    return;
  }
  std::deque<TPtr<TApplicationEvent>> flushing;
  flushing.swap(mPostedEvents);
  // Should a handler throw, what was not delivered yet goes back before the events posted
  // meanwhile, so that the next flush delivers everything in posting order.
  struct TUndeliveredKeeper {
    std::deque<TPtr<TApplicationEvent>>& mFlushing;
    std::deque<TPtr<TApplicationEvent>>& mPosted;
    ~TUndeliveredKeeper() {
      if (!mFlushing.empty()) {
        mPosted.insert(mPosted.begin(), std::make_move_iterator(mFlushing.begin()),
                       std::make_move_iterator(mFlushing.end()));
      }
    }
  } keeper{flushing, mPostedEvents};
  while (!flushing.empty()) {
    const TPtr<TApplicationEvent> event = flushing.front();
    flushing.pop_front();
    SendEvent(event.Get());
  }
}

void TApplicationEventQueueImpl::AddListener(TApplicationEventListener* listener) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mListeners.emplace_back(listener);
}

void TApplicationEventQueueImpl::RemoveListener(TApplicationEventListener* listener) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (std::size_t index = mListeners.size(); index-- > 0;) {
    if (mListeners[index].Get() != listener) {
      continue;
    }
    mListeners.erase(mListeners.begin() + static_cast<std::ptrdiff_t>(index));
    for (int32_t& position : mDispatchPositions) {
      if (position >= static_cast<int32_t>(index)) {
        --position;
      }
    }
    return;
  }
}
