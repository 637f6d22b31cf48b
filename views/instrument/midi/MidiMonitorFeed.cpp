/*
 * Moves MIDI messages from the threads that receive or send them to monitor views on the GUI
 * thread. A feed claims one slot of a static table and installs four handlers that get that slot
 * as their context. A handler counts itself into the slot, reads the monitor for its direction,
 * and posts a command that later calls the view if it is still fed. The filter switches are
 * mirrored into atomics, so handlers need not touch the preferences. Teardown order matters:
 * remove handlers, empty the monitors, wait for running calls, stop observing, free the slot.
 */
#include "views/instrument/midi/MidiMonitorFeed.h"

#include "audio_io/midi/MidiPorts.h"
#include "base/threads/ThreadCommunicator.h"
#include "views/common/FollowObservables.h"
#include "views/instrument/midi/MidiMonitorLines.h"
#include "views/instrument/midi/MidiMonitorView.h"
#include "views/prefs/MidiMonitorPrefs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace {

enum EFeedDirection : int { kFeedIncoming = 0, kFeedOutgoing = 1 };

// What a handler may read of a feed: the monitors and the two filters it applies itself.
// Lives as long as the program (see the header).
struct TFeedSlot {
  // Claimed by compare-exchange in the feed's constructor and given back as the last step of its
  // destructor.
  std::atomic<bool> mTaken{false};
  std::atomic<int> mCalls{0};
  // Indexed by EFeedDirection. Null means nobody listens in that direction, and handlers then drop
  // the message.
  std::atomic<TMidiMonitorView*> mMonitors[2]{nullptr, nullptr};
  std::atomic<bool> mShowsClock[2]{true, true};
  std::atomic<bool> mShowsActiveSensing[2]{false, false};
};

TFeedSlot gFeedSlots[TMidiMonitorFeed::kSlotCount];

// Counts a handler's call as in flight for the feed's destructor.
class TFeedCall {
public:
  // The count must rise before the handler loads a monitor. Both operations are sequentially
  // consistent, as are the destructor's store of null and its load of the count, so either the
  // destructor sees this call and waits, or the call sees null.
  explicit TFeedCall(void* context) : mSlot(static_cast<TFeedSlot*>(context)) { mSlot->mCalls.fetch_add(1); }
  ~TFeedCall() { mSlot->mCalls.fetch_sub(1); }
  TFeedCall(const TFeedCall&) = delete;
  TFeedCall& operator=(const TFeedCall&) = delete;
  TFeedSlot& Slot() const { return *mSlot; }

private:
  TFeedSlot* mSlot;
};

// 0xFE is tested first because IsMidiMonitorClockStatus also accepts it. So 0xF8 follows the clock
// switch, 0xFE the active-sensing switch, and 0x90 passes here to be filtered by the view. Relaxed
// loads suffice since each flag stands alone and guards no other data.
bool FeedShows(const TFeedSlot& slot, int direction, const TMidiMessage& message) {
  if (message.mStatus == 0xFE) {
    return slot.mShowsActiveSensing[direction].load(std::memory_order_relaxed);
  }
  if (IsMidiMonitorClockStatus(message.mStatus)) {
    return slot.mShowsClock[direction].load(std::memory_order_relaxed);
  }
  return true;
}

void FeedMessage(void* context, int direction, const TString& portName, const TMidiMessage& message) {
  // Must stay in scope until the command is built: the destructor's wait on this count keeps the
  // monitor usable while the command takes its reference.
  const TFeedCall call(context);
  TMidiMonitorView* monitor = call.Slot().mMonitors[direction].load();
  if (monitor && FeedShows(call.Slot(), direction, message)) {
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->PostCommand(kThreadRoleGui, new TMidiGeneratorViewAddMessageCommand(monitor, portName, message));
    }
  }
}

void FeedSysex(void* context, int direction, const TString& portName, const TMidiSysexMessage& sysex) {
  const TFeedCall call(context);
  TMidiMonitorView* monitor = call.Slot().mMonitors[direction].load();
  // Messages of 3 bytes or fewer would produce no line, so they cost no command. The system and
  // MMC switches are not checked here but in the view.
  if (monitor && sysex.mLength > 3) {
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->PostCommand(kThreadRoleGui, new TMidiGeneratorViewAddSysExMessageCommand(monitor, portName, sysex));
    }
  }
}

}  // namespace

TMidiMonitorFeed::TMidiMonitorFeed(TMidiMonitorView* incoming, TMidiMonitorView* outgoing,
                                   const TDoor<TMidiMonitorTaps>& taps)
    : TObserver(kThreadRoleGui), mIncoming(incoming), mOutgoing(outgoing), mTaps(taps) {
  for (int i = 0; i < kSlotCount; ++i) {
    // Reset on every pass, because a failed exchange overwrites it with true and the next slot
    // would then be compared against the wrong value.
    bool expected = false;
    if (gFeedSlots[i].mTaken.compare_exchange_strong(expected, true)) {
      mSlot = i;
      break;
    }
  }
  // With the table full, mSlot stays -1: no handler is installed and no filter observed, which is
  // why the destructor can return at once.
  if (mSlot < 0) {
    return;
  }
  TFeedSlot& slot = gFeedSlots[mSlot];
  // Needs mSlot set, since OnFiltersChanged ignores calls without a slot. The monitors are
  // published after this and the handlers are installed last.
  ObserveFilters(true);
  slot.mMonitors[kFeedIncoming].store(incoming);
  slot.mMonitors[kFeedOutgoing].store(outgoing);
  if (TMidiMonitorTaps* io = mTaps.Open()) {
    io->SetMessageReceivedHandler({&TMidiMonitorFeed::OnMessageReceived, &slot, this});
    io->SetSysexReceivedHandler({&TMidiMonitorFeed::OnSysexReceived, &slot, this});
    io->SetMessageSentHandler({&TMidiMonitorFeed::OnMessageSent, &slot, this});
    io->SetSysexSentHandler({&TMidiMonitorFeed::OnSysexSent, &slot, this});
  }
}

TMidiMonitorFeed::~TMidiMonitorFeed() {
  if (mSlot < 0) {
    return;
  }
  TFeedSlot& slot = gFeedSlots[mSlot];
  if (TMidiMonitorTaps* io = mTaps.Open()) {
    // Passes the same slot and feed that the constructor put into the handlers.
    io->ClearMessageReceivedHandler(&slot, this);
    io->ClearSysexReceivedHandler(&slot, this);
    io->ClearMessageSentHandler(&slot, this);
    io->ClearSysexSentHandler(&slot, this);
  }
  slot.mMonitors[kFeedIncoming].store(nullptr);
  slot.mMonitors[kFeedOutgoing].store(nullptr);
  // A call that began before the monitors were emptied may still be taking its reference.
  while (slot.mCalls.load() != 0) {
    std::this_thread::yield();
  }
  // Must come while mSlot is still valid. It also clears the fed mark, so commands still queued
  // find IsFed() false; the loop below extends that to monitors without filters, which
  // ObserveFilters skips.
  ObserveFilters(false);
  for (TMidiMonitorView* monitor : {mIncoming.Get(), mOutgoing.Get()}) {
    if (monitor) {
      monitor->SetFed(false);
    }
  }
  // Released last, so that a new feed cannot claim the slot while this one is still emptying it.
  slot.mTaken.store(false);
}

// Null for a feed without a slot. The handlers use their context unchecked, so that null must not
// be passed to them.
void* TMidiMonitorFeed::HandlerContext() const { return mSlot >= 0 ? &gFeedSlots[mSlot] : nullptr; }

void TMidiMonitorFeed::ObserveFilters(bool observe) {
  for (TMidiMonitorView* monitor : {mIncoming.Get(), mOutgoing.Get()}) {
    if (!monitor || !monitor->Filters()) {
      continue;
    }
    monitor->SetFed(observe);
    TMidiMonitorPrefs& filters = *monitor->Filters();
    // Only the two switches that handlers apply are followed; the view reads the others itself
    // when a command runs.
    FollowObservables({&filters.mClockFilterEnabled, &filters.mActiveSensingFilterEnabled}, observe, this,
                      &TMidiMonitorFeed::OnFiltersChanged, TObservable::kDeliverDirect);
  }
}

// Refreshes both directions whichever switch changed. A direction without a monitor or filters
// keeps its earlier flags.
void TMidiMonitorFeed::OnFiltersChanged(TObservable*, int) {
  if (mSlot < 0) {
    return;
  }
  TFeedSlot& slot = gFeedSlots[mSlot];
  const TMidiMonitorView* monitors[2] = {mIncoming.Get(), mOutgoing.Get()};
  for (int direction = 0; direction < 2; ++direction) {
    if (monitors[direction] && monitors[direction]->Filters()) {
      const TMidiMonitorPrefs& filters = *monitors[direction]->Filters();
      slot.mShowsClock[direction].store(filters.mClockFilterEnabled.Value(), std::memory_order_relaxed);
      slot.mShowsActiveSensing[direction].store(filters.mActiveSensingFilterEnabled.Value(),
                                                std::memory_order_relaxed);
    }
  }
}

void TMidiMonitorFeed::OnMessageReceived(void* context, const TString& portName, const TMidiMessage& message) {
  FeedMessage(context, kFeedIncoming, portName, message);
}
void TMidiMonitorFeed::OnSysexReceived(void* context, const TString& portName, const TMidiSysexMessage& sysex) {
  FeedSysex(context, kFeedIncoming, portName, sysex);
}
void TMidiMonitorFeed::OnMessageSent(void* context, const TString& portName, const TMidiMessage& message) {
  FeedMessage(context, kFeedOutgoing, portName, message);
}
void TMidiMonitorFeed::OnSysexSent(void* context, const TString& portName, const TMidiSysexMessage& sysex) {
  FeedSysex(context, kFeedOutgoing, portName, sysex);
}

// ---- commands

TMidiGeneratorViewAddMessageCommand::TMidiGeneratorViewAddMessageCommand(TMidiMonitorView* monitor,
                                                                         const TString& deviceName,
                                                                         const TMidiMessage& message)
    : mMonitor(monitor), mDeviceName(deviceName), mMessage(message) {}

void TMidiGeneratorViewAddMessageCommand::Execute() {
  // The feed may have gone between posting and running, so the mark is tested here and not when
  // posting.
  if (mMonitor->IsFed()) {
    mMonitor->AddMessage(mDeviceName, mMessage);
  }
}

TMidiGeneratorViewAddSysExMessageCommand::TMidiGeneratorViewAddSysExMessageCommand(TMidiMonitorView* monitor,
                                                                                   const TString& deviceName,
                                                                                   const TMidiSysexMessage& sysex)
    : mMonitor(monitor), mDeviceName(deviceName), mSysex(sysex), mFullLength(sysex.mLength) {
  // For a 3000-byte message, kept is 1024, mSysex.mLength becomes 1024 and mFullLength stays 3000,
  // from which the header line gets its "first 1024 of 3000" note.
  const uint64_t kept = std::min<uint64_t>(sysex.mLength, static_cast<uint64_t>(TMidiMonitorFeed::kSysexBound));
  if (kept > 0) {
    std::memcpy(mBytes, sysex.mData, static_cast<size_t>(kept));
  }
  // The copied structure still points at the sender's buffer until this line turns it to the
  // command's own array. A memberwise copy of the command would point into the original's array.
  mSysex.mData = mBytes;
  mSysex.mLength = kept;
}

void TMidiGeneratorViewAddSysExMessageCommand::Execute() {
  if (mMonitor->IsFed()) {
    mMonitor->AddSysExMessage(mDeviceName, mSysex, mFullLength);
  }
}
