#pragma once

// The death test of role-bound functions: each call, made on this thread acting in another
// role, must end the process with the role assertion's message. Skipped in builds without role
// assertions.

#include "base/threads/ThreadManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct TRoleBoundCall {
  const char* mName;
  std::function<void()> mCall;
};

inline void ExpectEachStopsOutsideItsRole(const std::vector<TRoleBoundCall>& calls, EThreadRole ownRole,
                                          EThreadRole callingRole) {
  if (!kThreadRoleAssertionsActive) {
    GTEST_SKIP() << "role assertions are compiled out of this build";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string message =
      std::string("must run in the ") + ThreadRoleName(ownRole) + " role, runs in " + ThreadRoleName(callingRole);
  for (const TRoleBoundCall& call : calls) {
    SCOPED_TRACE(call.mName);
    EXPECT_DEATH(
        {
          const TScopedThreadRole other(callingRole);
          call.mCall();
        },
        message);
  }
}
