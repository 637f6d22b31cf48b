/*
 * Checks in which order an event queue delivers sent and posted events, and what becomes of a
 * running dispatch when listeners join, leave, throw or send again. Listeners write what they hear
 * into the fixture's journal and the tests compare it as a whole, so a missing, doubled or
 * reordered delivery shows. A test interferes through a listener's reaction, which runs in the
 * middle of a dispatch. Taking the journal empties it, so a comparison covers the deliveries since
 * the last one.
 */
#include "app/events/ApplicationEventQueueImpl.h"

#include "app/events/ApplicationEventListener.h"
#include "app/events/ApplicationEvents.h"
#include "base/text/ReadableException.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Every delivery, as "<listener>:<event>", in the order it happened.
using TDeliveryJournal = std::vector<std::string>;

// An event that knows its name and tells when it dies.
class TNamedTestEvent : public TApplicationEvent {
public:
  TNamedTestEvent(std::string name, int* alive = nullptr)
      : TApplicationEvent(kApplicationEvents), mName(std::move(name)), mAlive(alive) {
    if (mAlive) {
      ++*mAlive;
    }
  }
  ~TNamedTestEvent() override {
    if (mAlive) {
      --*mAlive;
    }
  }
  const std::string mName;

private:
  // Borrowed and optional. The destructor writes through it, so the counter has to outlive the
  // event, even one that still waits in the queue.
  int* mAlive;
};

// Writes each event it receives into the journal, then runs its reaction (if any) and answers
// its result: 0 consumes.
class TJournalListener : public TApplicationEventListener {
public:
  TJournalListener(std::string name, TDeliveryJournal& journal) : mName(std::move(name)), mJournal(journal) {}

  int32_t EventMask() const override { return TApplicationEvent::kApplicationEvents; }
  int32_t HandleEvent(TApplicationEvent* event) override {
    auto* named = dynamic_cast<TNamedTestEvent*>(event);
    // Written before the reaction runs, so a handler that throws has its delivery on record, and
    // one that sends again has its own entry ahead of the nested ones.
    mJournal.push_back(mName + ":" + (named ? named->mName : std::string("?")));
    if (mReaction) {
      mReaction(event);
    }
    // Read only after the reaction, which may set it for this very event. A reaction that drops
    // the listener needs the dispatch to keep the object alive up to this line.
    return mResult;
  }

  std::function<void(TApplicationEvent*)> mReaction;
  int32_t mResult = 1;

private:
  std::string mName;
  TDeliveryJournal& mJournal;
};

class ApplicationEventQueueTest : public AppFrameworkTest {
public:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    mStartUpListeners = Queue().ListenerCount();
  }

  static TApplicationEventQueueImpl& Queue() {
    return static_cast<TApplicationEventQueueImpl&>(*TApplicationEventQueue::Instance());
  }

  // Making the listener is what enters it into the queue, and letting its last pointer go takes
  // that entry out again. The caller therefore has to keep the result.
  TPtr<TJournalListener> Listen(const std::string& name) { return TPtr<TJournalListener>(new TJournalListener(name, mJournal)); }
  // Registration order equals vector order, so listeners[1] is the second one made.
  TPtr<TJournalListener> Listen(const std::string& name, std::vector<TPtr<TJournalListener>>& into) {
    into.push_back(Listen(name));
    return into.back();
  }

  TDeliveryJournal TakeJournal() { return std::exchange(mJournal, {}); }

  TDeliveryJournal mJournal;
  // The listeners the start-up made (the clipboards): the tests count theirs on top.
  int mStartUpListeners = 0;
};

TEST_F(ApplicationEventQueueTest, ListenersHearSentEventsInTheOrderTheyWereMade) {
  const TPtr<TJournalListener> a = Listen("a"), b = Listen("b"), c = Listen("c");
  Queue().SendEvent(new TNamedTestEvent("e"));
  EXPECT_EQ(TakeJournal(), (TDeliveryJournal{"a:e", "b:e", "c:e"}));
  EXPECT_EQ(Queue().DispatchPosition(), -1);
}

// Changes of the listener list while an event is being dispatched: a table of what one
// listener does while it handles the event, and who hears the event then and next time.
TEST_F(ApplicationEventQueueTest, ChangesDuringADispatchSkipNoListener) {
  struct TListChangeCase {
    const char* mName;
    // Listener "b" runs this while it handles the first event.
    std::function<void(std::vector<TPtr<TJournalListener>>& listeners, ApplicationEventQueueTest& test)> mChange;
    TDeliveryJournal mFirst;
    TDeliveryJournal mSecond;
  };
  // Positions must follow a removal. Counting from a, take b at 1 removing a at 0: b moves to 0
  // and c to 1, so a dispatch still at 1 would step to 2, which is now d, and skip c. Removing the
  // later c needs no shift. An added listener goes to the end and still hears the running event.
  const std::vector<TListChangeCase> cases = {
      {"b removes itself",
       [](auto& listeners, auto&) { listeners.erase(listeners.begin() + 1); },
       {"a:1", "b:1", "c:1", "d:1"},
       {"a:2", "c:2", "d:2"}},
      {"b removes the earlier a",
       [](auto& listeners, auto&) { listeners.erase(listeners.begin()); },
       {"a:1", "b:1", "c:1", "d:1"},
       {"b:2", "c:2", "d:2"}},
      {"b removes the later c",
       [](auto& listeners, auto&) { listeners.erase(listeners.begin() + 2); },
       {"a:1", "b:1", "d:1"},
       {"a:2", "b:2", "d:2"}},
      {"b removes a and itself",
       [](auto& listeners, auto&) { listeners.erase(listeners.begin(), listeners.begin() + 2); },
       {"a:1", "b:1", "c:1", "d:1"},
       {"c:2", "d:2"}},
      {"b adds e",
       [](auto& listeners, auto& test) { test.Listen("e", listeners); },
       {"a:1", "b:1", "c:1", "d:1", "e:1"},
       {"a:2", "b:2", "c:2", "d:2", "e:2"}},
  };
  for (const TListChangeCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    std::vector<TPtr<TJournalListener>> listeners;
    for (const char* name : {"a", "b", "c", "d"}) {
      Listen(name, listeners);
    }
    // b may hear event "2" as well. Without the flag the change would then run again: after c is
    // removed the list is a, b, d, and a second erase at index 2 would take d out.
    bool changed = false;
    listeners[1]->mReaction = [&](TApplicationEvent*) {
      if (!changed) {
        changed = true;
        testCase.mChange(listeners, *this);
      }
    };
    Queue().SendEvent(new TNamedTestEvent("1"));
    EXPECT_EQ(TakeJournal(), testCase.mFirst);
    Queue().SendEvent(new TNamedTestEvent("2"));
    EXPECT_EQ(TakeJournal(), testCase.mSecond);
    listeners.clear();
    EXPECT_EQ(Queue().ListenerCount(), mStartUpListeners);
  }
}

TEST_F(ApplicationEventQueueTest, AConsumingListenerStopsOnlyThatEvent) {
  const TPtr<TJournalListener> a = Listen("a"), b = Listen("b"), c = Listen("c");
  // The result is set inside the handler, before HandleEvent returns it: 0 for "1", which
  // therefore does not reach c, and 1 for "2", which does.
  b->mReaction = [&](TApplicationEvent* event) {
    b->mResult = static_cast<TNamedTestEvent*>(event)->mName == "1" ? 0 : 1;
  };
  Queue().PostEvent(new TNamedTestEvent("1"));
  Queue().PostEvent(new TNamedTestEvent("2"));
  Queue().FlushEvents();
  EXPECT_EQ(TakeJournal(), (TDeliveryJournal{"a:1", "b:1", "a:2", "b:2", "c:2"}));
  EXPECT_EQ(Queue().PostedEventCount(), 0);
}

TEST_F(ApplicationEventQueueTest, ANestedSendRestoresTheOuterPosition) {
  std::vector<TPtr<TJournalListener>> listeners;
  for (const char* name : {"a", "b", "c"}) {
    Listen(name, listeners);
  }
  std::vector<int32_t> positionsAfterNestedSend;
  listeners[1]->mReaction = [&](TApplicationEvent* event) {
    // b hears the inner event too, so without this check it would send without end.
    if (static_cast<TNamedTestEvent*>(event)->mName == "outer") {
      Queue().SendEvent(new TNamedTestEvent("inner"));
      positionsAfterNestedSend.push_back(Queue().DispatchPosition());
    }
  };
  Queue().SendEvent(new TNamedTestEvent("outer"));
  EXPECT_EQ(TakeJournal(), (TDeliveryJournal{"a:outer", "b:outer", "a:inner", "b:inner", "c:inner", "c:outer"}));
  // Positions start at 0 with the start-up listeners in front, so a is at mStartUpListeners and b
  // one further. The inner send went on to c, yet the outer dispatch has to find itself at b again
  // to reach c next.
  EXPECT_EQ(positionsAfterNestedSend, (std::vector<int32_t>{mStartUpListeners + 1}));
  EXPECT_EQ(Queue().DispatchPosition(), -1);
}

// A removal inside a nested send moves the positions of the outer dispatches too.
TEST_F(ApplicationEventQueueTest, ARemovalInsideANestedSendSkipsNoListenerOfTheOuterDispatch) {
  std::vector<TPtr<TJournalListener>> listeners;
  for (const char* name : {"a", "b", "c", "d"}) {
    Listen(name, listeners);
  }
  listeners[2]->mReaction = [&](TApplicationEvent* event) {
    if (static_cast<TNamedTestEvent*>(event)->mName == "outer") {
      Queue().SendEvent(new TNamedTestEvent("inner"));
    }
  };
  listeners[1]->mReaction = [&](TApplicationEvent* event) {
    if (static_cast<TNamedTestEvent*>(event)->mName == "inner") {
      listeners.erase(listeners.begin());  // a, before both running positions
    }
  };
  // Counting from a, the outer dispatch stands at c (2) and the inner one at b (1) when a goes, so
  // they have to become 1 and 0. An outer position left at 2 would already be d's, and the next
  // step would leave out "d:outer".
  Queue().SendEvent(new TNamedTestEvent("outer"));
  EXPECT_EQ(TakeJournal(), (TDeliveryJournal{"a:outer", "b:outer", "c:outer", "a:inner", "b:inner", "c:inner",
                                             "d:inner", "d:outer"}));
}

TEST_F(ApplicationEventQueueTest, ASentEventOvertakesPostedOnes) {
  const TPtr<TJournalListener> a = Listen("a");
  Queue().PostEvent(new TNamedTestEvent("posted"));
  Queue().SendEvent(new TNamedTestEvent("sent"));
  EXPECT_EQ(TakeJournal(), (TDeliveryJournal{"a:sent"}));
  Queue().FlushEvents();
  EXPECT_EQ(TakeJournal(), (TDeliveryJournal{"a:posted"}));
}

TEST_F(ApplicationEventQueueTest, FlushingWithoutListenersDropsThePostedEvents) {
  int alive = 0;
  Queue().PostEvent(new TNamedTestEvent("1", &alive));
  Queue().PostEvent(new TNamedTestEvent("2", &alive));
  EXPECT_EQ(alive, 2);
  // The queue owns what was posted: the flush destroys events that no test listener took and does
  // not keep them for one made later.
  Queue().FlushEvents();
  EXPECT_EQ(alive, 0);
  const TPtr<TJournalListener> a = Listen("a");
  Queue().FlushEvents();
  EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(ApplicationEventQueueTest, EventsPostedDuringAFlushArriveAtTheNextFlush) {
  const TPtr<TJournalListener> a = Listen("a");
  a->mReaction = [&](TApplicationEvent* event) {
    if (static_cast<TNamedTestEvent*>(event)->mName == "1") {
      Queue().PostEvent(new TNamedTestEvent("posted during the flush"));
    }
  };
  Queue().PostEvent(new TNamedTestEvent("1"));
  Queue().PostEvent(new TNamedTestEvent("2"));
  Queue().FlushEvents();
  // A flush ends with the events that waited when it began, so a handler that posts anew each time
  // cannot keep it running forever.
  EXPECT_EQ(TakeJournal(), (TDeliveryJournal{"a:1", "a:2"}));
  EXPECT_EQ(Queue().PostedEventCount(), 1);
  Queue().FlushEvents();
  EXPECT_EQ(TakeJournal(), (TDeliveryJournal{"a:posted during the flush"}));
}

TEST_F(ApplicationEventQueueTest, AFailingHandlerLeavesTheUndeliveredEventsForTheNextFlush) {
  const TPtr<TJournalListener> a = Listen("a");
  a->mReaction = [&](TApplicationEvent* event) {
    const std::string& name = static_cast<TNamedTestEvent*>(event)->mName;
    if (name == "2") {
      Queue().PostEvent(new TNamedTestEvent("4"));
      throw std::runtime_error("handler failed");
    }
  };
  for (const char* name : {"1", "2", "3"}) {
    Queue().PostEvent(new TNamedTestEvent(name));
  }
  EXPECT_THROW(Queue().FlushEvents(), std::runtime_error);
  EXPECT_EQ(Queue().DispatchPosition(), -1);
  // Should "2" be delivered a second time, it would now appear in the journal. It counts as
  // delivered although its handler threw.
  a->mReaction = nullptr;
  Queue().FlushEvents();
  EXPECT_EQ(TakeJournal(), (TDeliveryJournal{"a:1", "a:2", "a:3", "a:4"}));
}

TEST_F(ApplicationEventQueueTest, ADeadListenerIsSkipped) {
  const TPtr<TJournalListener> a = Listen("a");
  TPtr<TJournalListener> b = Listen("b");
  const TPtr<TJournalListener> c = Listen("c");
  // A second registration of b outlives b: its entry turns null when b dies.
  Queue().AddListener(b.Get());
  b = nullptr;
  // The queue held a, b, c and b again, four entries. The death of b removed one of its two and
  // left the other as null, which still counts but is passed over.
  EXPECT_EQ(Queue().ListenerCount(), mStartUpListeners + 3);
  Queue().SendEvent(new TNamedTestEvent("e"));
  EXPECT_EQ(TakeJournal(), (TDeliveryJournal{"a:e", "c:e"}));
}

TEST_F(ApplicationEventQueueTest, RunningOutOfMemoryInAHandlerEndsThatDispatchWithAnErrorMessage) {
  int alive = 0;
  const TPtr<TJournalListener> a = Listen("a"), b = Listen("b"), c = Listen("c");
  b->mReaction = [](TApplicationEvent*) { throw TOutOfMemoryException(); };
  PrepareOutOfMemoryMessage();
  TakeStatusMessages();
  // Unlike the std::runtime_error in the failing-handler test, this exception does not leave the
  // queue: the dispatch stops before c, and the event is destroyed all the same.
  Queue().SendEvent(new TNamedTestEvent("e", &alive));
  EXPECT_EQ(TakeJournal(), (TDeliveryJournal{"a:e", "b:e"}));
  SetOutOfMemoryMessage(TString());
  EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{
                                      {"Out of Memory! Please try to free up some memory and try again.", 2}}));
  EXPECT_EQ(Queue().DispatchPosition(), -1);
  EXPECT_EQ(alive, 0);
  b->mReaction = nullptr;
  Queue().SendEvent(new TNamedTestEvent("next"));
  EXPECT_EQ(TakeJournal(), (TDeliveryJournal{"a:next", "b:next", "c:next"}));
}

TEST_F(ApplicationEventQueueTest, AListenerDroppedByItsOwnHandlerLeavesTheQueueAndSkipsNoOne) {
  std::vector<TPtr<TJournalListener>> listeners;
  for (const char* name : {"a", "b", "c"}) {
    Listen(name, listeners);
  }
  // b's last counted owner lets it go while b runs; the dispatch's own hold keeps b alive until
  // b returns.
  bool destroyedDuringItsHandler = false;
  // A plain pointer, because a counted one would be a further owner and keep b alive past the
  // erase.
  TJournalListener* b = listeners[1].Get();
  b->mReaction = [&](TApplicationEvent*) {
    listeners.erase(listeners.begin() + 1);
    // Had the erase destroyed b, its entry would be gone and the count down to mStartUpListeners +
    // 2. That number is expected only after b has returned.
    destroyedDuringItsHandler = Queue().ListenerCount() < mStartUpListeners + 3;
  };
  Queue().SendEvent(new TNamedTestEvent("e"));
  EXPECT_FALSE(destroyedDuringItsHandler);
  EXPECT_EQ(TakeJournal(), (TDeliveryJournal{"a:e", "b:e", "c:e"}));
  EXPECT_EQ(Queue().ListenerCount(), mStartUpListeners + 2);
}

TEST_F(ApplicationEventQueueTest, AListenerLeavesTheQueueOfItsOwnInstance) {
  const TPtr<TJournalListener> a = Listen("a");
  const TApplicationEventQueueImpl* const ownQueue = &Queue();
  const int32_t other = CreateGlobalStorage();
  const auto otherQueue = [] { return static_cast<TApplicationEventQueueImpl*>(TApplicationEventQueue::Instance()); };
  TPtr<TJournalListener> inOther;
  int otherStartUpListeners = 0;
  {
    const TGlobalStorageScope otherInstance(other);
    ASSERT_NE(otherQueue(), nullptr);
    EXPECT_NE(otherQueue(), ownQueue);
    otherStartUpListeners = otherQueue()->ListenerCount();
    inOther = Listen("other");
    EXPECT_EQ(otherQueue()->ListenerCount(), otherStartUpListeners + 1);
  }
  EXPECT_EQ(Queue().ListenerCount(), mStartUpListeners + 1);
  // Released while the first instance is current.
  inOther = nullptr;
  {
    const TGlobalStorageScope otherInstance(other);
    // The listener left the queue it had joined, not that of the instance current at its release.
    EXPECT_EQ(otherQueue()->ListenerCount(), otherStartUpListeners);
  }
  EXPECT_EQ(Queue().ListenerCount(), mStartUpListeners + 1);
  DestroyGlobalStorage(other);
}

}  // namespace
