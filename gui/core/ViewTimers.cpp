// The views' timers: registrations with the instance's timer dispatcher, keyed by the view and
// its tick slot, so a view holds one at most.

#include "gui/core/View.h"

#include "app/application/TimerDispatcher.h"
#include "base/threads/ThreadManager.h"

namespace {

TTimerHandler ViewTimerHandler(TView* view) { return TTimerHandler(view, &TView::OnTimerTick); }

}  // namespace

void TView::StartFrameTimer(int frames) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TTimerDispatcher* timers = TTimerDispatcher::Instance();
  if (timers && !timers->HasTimer(ViewTimerHandler(this))) {
    timers->AddFrameTimer(ViewTimerHandler(this), frames);
  }
}

void TView::StartTimer(int milliseconds) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TTimerDispatcher* timers = TTimerDispatcher::Instance();
  if (timers && !timers->HasTimer(ViewTimerHandler(this))) {
    timers->AddTimer(ViewTimerHandler(this), milliseconds);
  }
}

void TView::StopTimer() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    timers->RemoveTimer(ViewTimerHandler(this));
  }
}

bool TView::HasTimer() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TTimerDispatcher* timers = TTimerDispatcher::Instance();
  return timers && timers->HasTimer(ViewTimerHandler(const_cast<TView*>(this)));
}
