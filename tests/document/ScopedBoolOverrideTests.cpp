// The scoped override of an observable bool: the value it holds for the scope and what comes
// back afterwards.

#include "document/ScopedBoolOverride.h"
#include "tests/document/ObservationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// The code-3 notifications the observer received.
int OverrideChangeCount(const TRecordingObserver& observer) {
  const std::vector<int> codes = observer.Codes();
  return static_cast<int>(std::count(codes.begin(), codes.end(), static_cast<int>(TObservable::kDidChange)));
}

TEST(ScopedBoolOverride, HoldsTheValueForTheScopeAndRestoresIt) {
  struct TOverrideCase {
    bool mStart;
    bool mOverride;
    bool mThrow;
    // Each change of a bool flips it: two changes are the override and the restore.
    int mChanges;
  };
  const TOverrideCase cases[] = {
      {true, false, false, 2},
      {true, false, true, 2},
      {false, false, false, 0},
      {false, true, true, 2},
  };
  for (const TOverrideCase& overrideCase : cases) {
    SCOPED_TRACE(testing::Message() << overrideCase.mStart << overrideCase.mOverride << overrideCase.mThrow);
    TObservableBaseType<bool> value{overrideCase.mStart};
    const TPtr<TRecordingObserver> recorder(new TRecordingObserver(kThreadRoleNone));
    value.AddNotifier(recorder.Get(), &TRecordingObserver::OnNotify);
    try {
      const TScopedBoolOverride scope(&value, overrideCase.mOverride);
      EXPECT_EQ(value.Value(), overrideCase.mOverride);
      if (overrideCase.mThrow) {
        throw std::runtime_error("load failed");
      }
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(value.Value(), overrideCase.mStart);
    EXPECT_EQ(OverrideChangeCount(*recorder), overrideCase.mChanges);
    value.RemoveNotifier(recorder.Get(), &TRecordingObserver::OnNotify);
  }
}

}  // namespace
