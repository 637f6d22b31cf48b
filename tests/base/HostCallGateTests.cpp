// The host call gate on one thread: its owner enters it again, the notifications queued while it
// owns the gate go to the host in their order once its outermost entry ended, and nothing is
// queued without the gate; an instance that goes drops its queued ones.

#include "base/threads/HostCallGate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HostCallGateTest, TheOwnersNoticesGoToTheHostInOrderAfterItsOutermostEntryEnded) {
  std::vector<std::string> sent;
  const int sender = 0;
  EXPECT_FALSE(THostCallGate::QueueHostNotice(&sender, [&] { sent.push_back("outside"); }));
  EXPECT_TRUE(sent.empty()) << "a notice made outside the gate is the caller's to send";
  THostCallGate::Enter();
  EXPECT_TRUE(THostCallGate::TryEnter()) << "the owner enters again";
  THostCallGate::Enter();
  EXPECT_TRUE(THostCallGate::IsOwnedByCallingThread());
  EXPECT_FALSE(THostCallGate::IsOwnedElsewhere());
  EXPECT_TRUE(THostCallGate::QueueHostNotice(&sender, [&] { sent.push_back("begin"); }));
  EXPECT_TRUE(THostCallGate::QueueHostNotice(&sender, [&] { sent.push_back("value"); }));
  THostCallGate::Leave();
  THostCallGate::Leave();
  EXPECT_TRUE(THostCallGate::QueueHostNotice(&sender, [&] { sent.push_back("end"); }));
  EXPECT_TRUE(sent.empty()) << "nothing goes out before the outermost entry ended";
  EXPECT_EQ(THostCallGate::QueuedHostNotices(), 3);
  THostCallGate::Leave();
  EXPECT_EQ(sent, (std::vector<std::string>{"begin", "value", "end"}));
  EXPECT_FALSE(THostCallGate::IsOwnedByCallingThread());
  EXPECT_EQ(THostCallGate::QueuedHostNotices(), 0);
}

TEST(HostCallGateTest, AGoneInstancesQueuedNoticesAreNeverSent) {
  std::vector<std::string> sent;
  const int gone = 0;
  const int staying = 0;
  {
    const TScopedHostCallGate call;
    THostCallGate::QueueHostNotice(&gone, [&] { sent.push_back("gone"); });
    THostCallGate::QueueHostNotice(&staying, [&] { sent.push_back("staying"); });
    THostCallGate::DropHostNotices(&gone);
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"staying"}));
}

}  // namespace
