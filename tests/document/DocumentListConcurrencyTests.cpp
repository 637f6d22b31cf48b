#include "document/DocumentList.h"

#include "base/core/Ptr.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

class TTestVoice : public TDocumentNode {
public:
  explicit TTestVoice(int note) : mNote(note) { InitTypeName(); }
  ~TTestVoice() override {
    ++sDestroyed;
    if (CurrentThreadRole() != kThreadRoleGui) {
      ++sDestroyedOutsideGui;
    }
  }
  int mNote;
  static inline std::atomic<int> sDestroyed{0};
  static inline std::atomic<int> sDestroyedOutsideGui{0};
};

namespace {

// Reads, on the audio thread, the nodes of the removal events it is told about.
class TAudioVoiceReader : public TObserver {
public:
  TAudioVoiceReader() : TObserver(kThreadRoleAudio) {}
  void OnRemoved(TObservable* sender, int code) {
    if (code != TObservable::kDidChange) {
      return;
    }
    if (CurrentThreadRole() != kThreadRoleAudio) {
      ++mWrongThread;
    }
    mSum += static_cast<TTestVoice*>(static_cast<TDocumentWasRemovedObservable*>(sender)->Node())->mNote;
  }
  std::atomic<int> mSum{0};
  std::atomic<int> mWrongThread{0};
};

using DocumentListConcurrencyTest = DocumentFrameworkTest;

// The GUI thread removes voices that the running audio thread hears about later: the posted
// events keep the removed nodes alive until the audio thread has read them, and the last
// release there hands each node back to the GUI thread to die.
TEST_F(DocumentListConcurrencyTest, RemovedNodesLiveUntilThePostedEventsHaveRun) {
  TTestVoice::sDestroyed = 0;
  TTestVoice::sDestroyedOutsideGui = 0;
  TDocumentList<TTestVoice> voices;
  const TPtr<TAudioVoiceReader> audio(new TAudioVoiceReader());
  voices.RemovedObservable().AddNotifier(audio.Get(), &TAudioVoiceReader::OnRemoved);
  TServingRoleThread audioThread(kThreadRoleAudio);
  constexpr int kRounds = 40;
  int expected = 0;
  for (int round = 1; round <= kRounds; ++round) {
    voices.AppendNode(new TTestVoice(round));
    expected += round;
    voices.RemoveAt(0);
  }
  audioThread.Stop();
  PumpUntilIdle();
  EXPECT_EQ(audio->mSum.load(), expected) << "every removed node was read";
  EXPECT_EQ(audio->mWrongThread.load(), 0);
  EXPECT_EQ(TTestVoice::sDestroyed.load(), kRounds);
  EXPECT_EQ(TTestVoice::sDestroyedOutsideGui.load(), 0) << "nodes die on the GUI thread";
}

}  // namespace
