#include "base/threads/HostCallGate.h"

#include "base/threads/ThreadManager.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// A thread's mark: its address names the thread while it lives.
thread_local char tGateThreadMark;

struct THostNotice {
  const void* mSender;
  std::function<void()> mSend;
};

struct TGate {
  std::mutex mLock;
  std::condition_variable mChanged;
  // Written under the lock; the owner reads its own mark without it.
  std::atomic<const void*> mOwner{nullptr};
  // The owner's entries; touched by the owner only.
  int mDepth = 0;
  // Under the lock: the owner's queued notifications, and the senders whose notifications are
  // being sent on threads that released the gate.
  std::vector<THostNotice> mNotices;
  std::vector<const void*> mSending;
};

// Made on first use and never destroyed: a host may call into the library while its static
// objects end.
TGate& Gate() {
  static TGate* const gate = new TGate();
  return *gate;
}

const void* CallingThreadMark() { return &tGateThreadMark; }

void TakeGate(TGate& gate) {
  gate.mOwner.store(CallingThreadMark(), std::memory_order_release);
  gate.mDepth = 1;
}

// The notices were listed as being sent when the gate went; each leaves the list once sent.
void SendNotices(TGate& gate, std::vector<THostNotice>& notices) {
  for (THostNotice& notice : notices) {
    try {
      notice.mSend();
    } catch (...) {
      // Nothing may leave into the host.
    }
    {
      const std::lock_guard<std::mutex> lock(gate.mLock);
      gate.mSending.erase(std::find(gate.mSending.begin(), gate.mSending.end(), notice.mSender));
    }
    gate.mChanged.notify_all();
  }
}

}  // namespace

void THostCallGate::Enter() {
  TGate& gate = Gate();
  if (gate.mOwner.load(std::memory_order_acquire) == CallingThreadMark()) {
    ++gate.mDepth;
    return;
  }
  if (kThreadRoleAssertionsActive && IsRealTimeThread()) {
    std::fprintf(stderr, "the host call gate was entered on a real-time thread, which never waits\n");
    std::abort();
  }
  std::unique_lock<std::mutex> lock(gate.mLock);
  gate.mChanged.wait(lock, [&] { return gate.mOwner.load(std::memory_order_relaxed) == nullptr; });
  TakeGate(gate);
}

bool THostCallGate::TryEnter() {
  TGate& gate = Gate();
  if (gate.mOwner.load(std::memory_order_acquire) == CallingThreadMark()) {
    ++gate.mDepth;
    return true;
  }
  const std::unique_lock<std::mutex> lock(gate.mLock, std::try_to_lock);
  if (!lock.owns_lock() || gate.mOwner.load(std::memory_order_relaxed) != nullptr) {
    return false;
  }
  TakeGate(gate);
  return true;
}

void THostCallGate::Leave() {
  TGate& gate = Gate();
  if (gate.mOwner.load(std::memory_order_acquire) != CallingThreadMark() || --gate.mDepth > 0) {
    return;
  }
  std::vector<THostNotice> notices;
  {
    const std::lock_guard<std::mutex> lock(gate.mLock);
    notices.swap(gate.mNotices);
    // Listed as being sent before the gate goes: an instance that goes on the next owner's
    // thread waits for them.
    for (const THostNotice& notice : notices) {
      gate.mSending.push_back(notice.mSender);
    }
    gate.mOwner.store(nullptr, std::memory_order_release);
  }
  gate.mChanged.notify_all();
  SendNotices(gate, notices);
}

bool THostCallGate::IsOwnedByCallingThread() {
  return Gate().mOwner.load(std::memory_order_acquire) == CallingThreadMark();
}

bool THostCallGate::IsOwnedElsewhere() {
  const void* owner = Gate().mOwner.load(std::memory_order_acquire);
  return owner != nullptr && owner != CallingThreadMark();
}

bool THostCallGate::QueueHostNotice(const void* sender, std::function<void()> notice) {
  if (!IsOwnedByCallingThread()) {
    return false;
  }
  TGate& gate = Gate();
  const std::lock_guard<std::mutex> lock(gate.mLock);
  gate.mNotices.push_back({sender, std::move(notice)});
  return true;
}

void THostCallGate::DropHostNotices(const void* sender) {
  TGate& gate = Gate();
  std::unique_lock<std::mutex> lock(gate.mLock);
  std::erase_if(gate.mNotices, [sender](const THostNotice& notice) { return notice.mSender == sender; });
  gate.mChanged.wait(lock, [&] {
    return std::find(gate.mSending.begin(), gate.mSending.end(), sender) == gate.mSending.end();
  });
}

int THostCallGate::QueuedHostNotices() {
  TGate& gate = Gate();
  const std::lock_guard<std::mutex> lock(gate.mLock);
  return static_cast<int>(gate.mNotices.size());
}
