#include "document/ObservableList.h"

#include "base/core/Ptr.h"
#include "tests/document/ObservationTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using TIntValue = TObservableBaseType<int>;
using TIntList = TObservableList<TIntValue>;

// Sums, on the audio thread, the values it is told about.
class TAudioSum : public TObserver {
public:
  TAudioSum() : TObserver(kThreadRoleAudio) {}
  void OnNotify(TObservable* sender, int code) {
    if (code == TObservable::kDidChange) {
      if (CurrentThreadRole() != kThreadRoleAudio) {
        ++mWrongThread;
      }
      mSum += static_cast<TIntValue*>(sender)->Value();
    }
  }
  std::atomic<int> mSum{0};
  std::atomic<int> mWrongThread{0};
};

using ObservableListConcurrencyTest = ObservationTest;

// The GUI thread changes elements that an object of the running audio thread observes and
// removes them at once: each removal waits until the audio thread ran what was posted about
// the element, so every change is seen and no notification reaches a dead element.
TEST_F(ObservableListConcurrencyTest, RemovalWaitsForTheServedAudioRoleToRunTheElementsNotifications) {
  TIntList list;
  TPtr<TAudioSum> audio(new TAudioSum());
  TServingRoleThread audioThread(kThreadRoleAudio);
  constexpr int kRounds = 40;
  int expected = 0;
  for (int round = 1; round <= kRounds; ++round) {
    TIntValue* element = list.Append(0);
    element->AddNotifier(audio.Get(), &TAudioSum::OnNotify);
    *element = round;
    expected += round;
    list.RemoveAt(0);
  }
  EXPECT_EQ(audio->mSum.load(), expected);
  audioThread.Stop();
  EXPECT_EQ(audio->mWrongThread.load(), 0);
}

}  // namespace
