#include "views/common/ApplicationBusyCursor.h"

#include "app/application/BusyCursor.h"
#include "base/threads/ThreadManager.h"

TApplicationBusyCursor::TApplicationBusyCursor() { TBusyCursorHook::Register(this); }

TApplicationBusyCursor::~TApplicationBusyCursor() {
  TBusyCursorHook::Unregister(this);
  // A scope still open at the end gives the cursor back with its guard.
  while (!mGuards.empty()) {
    mGuards.pop_back();
  }
}

void TApplicationBusyCursor::BeginBusyCursor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mGuards.push_back(std::make_unique<TBusyCursor>());
}

void TApplicationBusyCursor::EndBusyCursor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mGuards.empty()) {
    mGuards.pop_back();
  }
}
