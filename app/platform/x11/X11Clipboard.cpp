/*
 * Exchanges content with other programs through the X11 CLIPBOARD selection, using one small
 * unseen window per connection as both owner and requestor. Writing keeps the bytes in memory and
 * claims the selection; requests from other programs then reach HandleEvent, from the window
 * system's dispatch or from ProcessPendingEvents, and are answered whole or in chunks. Reading
 * runs the other way: the owner's target list is fetched, a target chosen and converted, with
 * bounded waits that go on serving requests. The change counter mSequence ties this together,
 * since the cached target list, the cached read and the note of a silent owner hold only while it
 * stands still. EnsureWindow has to succeed before the window or the atoms are used. A
 * process-wide wrapper at the end follows the shared connection as it closes and reopens.
 */
#include "app/platform/x11/X11Clipboard.h"

#include "app/application/Clipboard.h"
#include "app/platform/x11/X11Display.h"
#include "base/core/LogEntry.h"
#include "base/text/String.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>

#include <poll.h>

namespace {

using TClipboardLock = std::lock_guard<std::recursive_mutex>;
using TClipboardClock = std::chrono::steady_clock;

// The clipboards of the open connections (one per connection); GUI thread only.
std::vector<TX11SystemClipboard*>& ClipboardsOfConnections() {
  // The vector is never deleted, so a clipboard destroyed during process exit can still take
  // itself out of it.
  static std::vector<TX11SystemClipboard*>* clipboards = new std::vector<TX11SystemClipboard*>();
  return *clipboards;
}

// An incremental transfer that gets no answer for this long is given up.
constexpr int kClipboardTransferTimeoutMilliseconds = 5000;

// What one XCheckIfEvent call looks for; it lives on the caller's stack and reaches the predicate
// through the XPointer argument.
struct TClipboardEventMatch {
  Window mWindow;
  int mType;
  int mXFixesType;
};

// Xlib's event predicate: the clipboard's own events, nothing else is taken off the queue.
Bool ClipboardEventPredicate(Display*, XEvent* event, XPointer argument) {
  const auto* match = reinterpret_cast<const TClipboardEventMatch*>(argument);
  // A SelectionNotify event has its requestor where xany.window reads, so the same comparison
  // serves both selection answers and property notices.
  if (event->type == match->mType && event->xany.window == match->mWindow) {
    return True;
  }
  return False;
}

}  // namespace

// One outgoing incremental transfer, identified by requestor and property together. It shares
// ownership of the bytes, so a later Write or the loss of the selection can replace mContent
// without disturbing a transfer under way.
struct TX11SystemClipboard::TTransfer {
  Window mRequestor = 0;
  Atom mProperty = 0;
  Atom mType = 0;
  std::shared_ptr<const std::vector<uint8_t>> mData;
  // Bytes already handed over. It never passes the size of the data; once equal to it, the next
  // step writes the empty property that ends the transfer.
  size_t mOffset = 0;
  TClipboardClock::time_point mLastStep;
};

TX11SystemClipboard::TX11SystemClipboard(Display* display) : mDisplay(display) {
  // The hook is a plain function that gets only the display and finds the clipboards through the
  // registry, so setting it again for a further clipboard changes nothing.
  SetX11ConnectionClosingHook(&ForgetClipboardsOfConnection);
  ClipboardsOfConnections().push_back(this);
}

TX11SystemClipboard::~TX11SystemClipboard() { OnConnectionClosing(); }

// Runs from the closing hook and again from the destructor. The second run finds no window and no
// display and does nothing more, so the order of the two does not matter.
void TX11SystemClipboard::OnConnectionClosing() {
  auto& clipboards = ClipboardsOfConnections();
  clipboards.erase(std::remove(clipboards.begin(), clipboards.end(), this), clipboards.end());
  mTransfers.clear();
  mContent.reset();
  mOwnsSelection = false;
  // Destroying the window also makes the server drop its ownership of the selection. This needs a
  // display that is still open, hence the work before mDisplay is cleared.
  if (mWindow && mDisplay) {
    const TClipboardLock lock(TX11Display::Lock());
    XDestroyWindow(mDisplay, mWindow);
    XFlush(mDisplay);
  }
  mWindow = 0;
  mDisplay = nullptr;
}

void TX11SystemClipboard::Log(const char16_t* text) const { WriteLogEntry(TString(u"Clipboard"), TString(text)); }

// Creates the window and interns the atoms on first use; later calls return at once. After the
// connection has closed mDisplay is null, so it keeps returning false and no new window is made.
bool TX11SystemClipboard::EnsureWindow() {
  if (mWindow) {
    return true;
  }
  if (!mDisplay) {
    return false;
  }
  const TClipboardLock lock(TX11Display::Lock());
  XSetWindowAttributes attributes{};
  // Incremental reads wait for the owner's property changes on this window, and without this mask
  // those notices would not be delivered.
  attributes.event_mask = PropertyChangeMask;
  // The window is never mapped. An InputOnly window must have border width and depth 0.
  mWindow = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                          CWEventMask, &attributes);
  if (!mWindow) {
    return false;
  }
  mClipboard = XInternAtom(mDisplay, "CLIPBOARD", False);
  mTargets = XInternAtom(mDisplay, "TARGETS", False);
  mIncr = XInternAtom(mDisplay, "INCR", False);
  mUtf8String = XInternAtom(mDisplay, "UTF8_STRING", False);
  mTextPlainUtf8 = XInternAtom(mDisplay, "text/plain;charset=utf-8", False);
  mPrivateText = XInternAtom(mDisplay, "application/x-korvane-lumbo-text", False);
  mAudioWav = XInternAtom(mDisplay, "audio/wav", False);
  mImagePng = XInternAtom(mDisplay, "image/png", False);
  mProperty = XInternAtom(mDisplay, "LUMBO_CLIPBOARD_TRANSFER", False);
  mAtomType = XA_ATOM;
  mTimestamp = XInternAtom(mDisplay, "TIMESTAMP", False);
  int errorBase = 0;
  // With XFixes the server reports each new owner, even when the same window claims the selection
  // again. A base of -1 marks the extension as missing and switches SequenceNumber to comparing
  // owners.
  if (XFixesQueryExtension(mDisplay, &mXFixesEventBase, &errorBase)) {
    XFixesSelectSelectionInput(mDisplay, mWindow, mClipboard,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  } else {
    mXFixesEventBase = -1;
  }
  if (mChunkBytes == 0) {
    // A property of the server's plain request size, less room for the request itself.
    const long requestBytes = XMaxRequestSize(mDisplay) * 4;
    // XMaxRequestSize counts units of four bytes. With 65535 units the request holds 262140 bytes,
    // less 1024 gives 261116, which lies below the 262144 cap and is used as it is; a larger limit
    // is cut to the cap, and a tiny one is raised to 4096.
    mChunkBytes = static_cast<size_t>(std::max(4096L, std::min(requestBytes - 1024, 256L * 1024)));
  }
  // The owner found at the start is the baseline, so content that was there before does not count
  // as a change.
  mLastSeenOwner = XGetSelectionOwner(mDisplay, mClipboard);
  XFlush(mDisplay);
  return true;
}

bool TX11SystemClipboard::CanOpen() { return EnsureWindow(); }

int32_t TX11SystemClipboard::SequenceNumber() {
  if (!EnsureWindow()) {
    return mSequence;
  }
  const TClipboardLock lock(TX11Display::Lock());
  if (mXFixesEventBase < 0) {
    // Without the extension an owner change is all that can be seen.
    const Window owner = XGetSelectionOwner(mDisplay, mClipboard);
    // Taking the selection ourselves is remembered below but not counted. If another program's
    // window A owned it, then we did, then A again, a poll at each stage counts only the return to
    // A.
    if (owner != mLastSeenOwner && owner != mWindow) {
      ++mSequence;
    }
    mLastSeenOwner = owner;
    return mSequence;
  }
  // The round trip brings in the notices the server has already generated, so the count is up to
  // date when the queue is read next.
  XSync(mDisplay, False);
  ProcessPendingEvents();
  return mSequence;
}

void TX11SystemClipboard::ProcessPendingEvents() {
  if (!mWindow) {
    return;
  }
  const TClipboardLock lock(TX11Display::Lock());
  // Only the clipboard's events leave the queue (XCheckIfEvent also reads what the connection
  // has waiting); everything else stays for the window system.
  XEvent event;
  while (XCheckIfEvent(mDisplay, &event, &TX11SystemClipboard::IsClipboardEventOf, reinterpret_cast<XPointer>(this))) {
    HandleEvent(event);
  }
  DropStaleTransfers();
}

// Xlib calls this while it walks the event queue, so the test must stay free of Xlib calls;
// IsClipboardEvent only compares fields.
int TX11SystemClipboard::IsClipboardEventOf(Display*, XEvent* event, char* argument) {
  return reinterpret_cast<const TX11SystemClipboard*>(argument)->IsClipboardEvent(*event) ? True : False;
}

bool TX11SystemClipboard::IsClipboardEvent(const XEvent& event) const {
  if (!mWindow || event.xany.display != mDisplay) {
    return false;
  }
  // Extension event numbers are assigned by the server at run time, so this type cannot be a case
  // label in the switch below.
  if (mXFixesEventBase >= 0 && event.type == mXFixesEventBase + XFixesSelectionNotify) {
    const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    return notify.window == mWindow && notify.selection == mClipboard;
  }
  switch (event.type) {
    case SelectionRequest: return event.xselectionrequest.owner == mWindow;
    case SelectionClear:
      return event.xselectionclear.window == mWindow && event.xselectionclear.selection == mClipboard;
    case PropertyNotify:
      // Property changes on our own window belong to a read in progress. They stay queued for
      // WaitForClipboardEvent; if taken here, ProcessPendingEvents would swallow the chunk notices
      // that the read is waiting for.
      if (event.xproperty.window == mWindow) {
        return false;
      }
      return std::any_of(mTransfers.begin(), mTransfers.end(), [&](const std::unique_ptr<TTransfer>& transfer) {
        return transfer->mRequestor == event.xproperty.window && transfer->mProperty == event.xproperty.atom;
      });
    default: return false;
  }
}

// Returns true when the event was the clipboard's and is used up, false when the caller should
// pass it on.
bool TX11SystemClipboard::HandleEvent(XEvent& event) {
  if (!IsClipboardEvent(event)) {
    return false;
  }
  if (mXFixesEventBase >= 0 && event.type == mXFixesEventBase + XFixesSelectionNotify) {
    const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    // Our own claim leaves the count alone. An owner that vanishes arrives here as None and does
    // count, which retires the caches kept for its content.
    if (notify.owner != mWindow) {
      ++mSequence;
    }
    mLastSeenOwner = notify.owner;
    return true;
  }
  switch (event.type) {
    case SelectionRequest: ServeRequest(event.xselectionrequest); break;
    case SelectionClear: {
      const TClipboardLock lock(TX11Display::Lock());
      // A late clear of an earlier ownership must not drop the current one.
      if (XGetSelectionOwner(mDisplay, mClipboard) != mWindow) {
        // Only new requests are refused from here on; transfers already begun hold their own
        // reference to the bytes and run to their end.
        mOwnsSelection = false;
        mContent.reset();
      }
      break;
    }
    case PropertyNotify: ContinueTransfer(event.xproperty); break;
    default: break;
  }
  return true;
}

// Decides both what the target list names and what a request may fetch, so the two cannot
// disagree. Empty content is still offered, because the test is on the pointer and not on the
// size.
bool TX11SystemClipboard::OffersTarget(Atom target) const {
  if (!mOwnsSelection || !mContent) {
    return false;
  }
  switch (mOwnFormat) {
    case TSystemClipboardFormat::kText:
      return target == mUtf8String || target == mTextPlainUtf8 ||
             (target == mPrivateText && ClipboardUsesPrivateFormat());
    case TSystemClipboardFormat::kWave: return target == mAudioWav;
    case TSystemClipboardFormat::kPng: return target == mImagePng;
  }
  return false;
}

// Answers each request it is given with a SelectionNotify, also when nothing can be supplied: the
// reply's property then stays None, which is the protocol's refusal. The property is written
// before the reply goes out, since the requestor reads it as soon as the reply arrives.
void TX11SystemClipboard::ServeRequest(const XSelectionRequestEvent& request) {
  const TClipboardLock lock(TX11Display::Lock());
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = mDisplay;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  // Clients from before the convention name no property: the target stands for it.
  const Atom property = request.property != None ? request.property : request.target;
  // The requestor's window belongs to another program and may disappear at any moment; the trap
  // collects the resulting X errors.
  TX11ErrorTrap trap(mDisplay);
  if (request.selection == mClipboard && mOwnsSelection && mContent) {
    if (request.target == mTargets) {
      // Xlib takes format 32 data as an array of long, whatever the machine's word size, and Atom
      // has that width, so the vector can be passed directly.
      std::vector<Atom> targets = {mTargets};
      for (Atom candidate : {mUtf8String, mTextPlainUtf8, mPrivateText, mAudioWav, mImagePng}) {
        if (OffersTarget(candidate)) {
          targets.push_back(candidate);
        }
      }
      XChangeProperty(mDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
      reply.property = property;
    } else if (OffersTarget(request.target)) {
      const std::vector<uint8_t>& data = *mContent;
      // Content of exactly mChunkBytes still goes out in one piece; one byte more starts an
      // incremental transfer.
      if (data.size() > mChunkBytes) {
        auto transfer = std::make_unique<TTransfer>();
        transfer->mRequestor = request.requestor;
        transfer->mProperty = property;
        transfer->mType = request.target;
        transfer->mData = mContent;
        transfer->mLastStep = TClipboardClock::now();
        // Selected before the reply is sent: the requestor asks for the next chunk by deleting the
        // property, and a deletion made before the selection would go unnoticed. The mask is that
        // of our connection only.
        XSelectInput(mDisplay, request.requestor, PropertyChangeMask);
        const long size = static_cast<long>(data.size());
        // The announcement carries the total size instead of data. The first bytes follow once the
        // requestor has deleted this property.
        XChangeProperty(mDisplay, request.requestor, property, mIncr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        mTransfers.push_back(std::move(transfer));
      } else {
        XChangeProperty(mDisplay, request.requestor, property, request.target, 8, PropModeReplace, data.data(),
                        static_cast<int>(data.size()));
      }
      reply.property = property;
    }
  }
  XSendEvent(mDisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  if (trap.Finish() != 0) {
    // The requestor went away meanwhile: forget what was started for it.
    mTransfers.erase(std::remove_if(mTransfers.begin(), mTransfers.end(),
                                    [&](const std::unique_ptr<TTransfer>& transfer) {
                                      return transfer->mRequestor == request.requestor &&
                                             transfer->mProperty == property;
                                    }),
                     mTransfers.end());
  }
}

// Sends one chunk each time the requestor deletes the property. For 600000 bytes in chunks of
// 261116 the steps write 261116, 261116, 77768 and finally 0 bytes.
bool TX11SystemClipboard::ContinueTransfer(const XPropertyEvent& event) {
  // Our own write to the property is reported too, as a new value, and must not trigger another
  // chunk.
  if (event.state != PropertyDelete) {
    return false;
  }
  const auto found = std::find_if(mTransfers.begin(), mTransfers.end(), [&](const std::unique_ptr<TTransfer>& t) {
    return t->mRequestor == event.window && t->mProperty == event.atom;
  });
  if (found == mTransfers.end()) {
    return false;
  }
  TTransfer& transfer = **found;
  const TClipboardLock lock(TX11Display::Lock());
  const std::vector<uint8_t>& data = *transfer.mData;
  const size_t count = std::min(mChunkBytes, data.size() - transfer.mOffset);
  TX11ErrorTrap trap(mDisplay);
  // The last, empty step ends the transfer.
  XChangeProperty(mDisplay, transfer.mRequestor, transfer.mProperty, transfer.mType, 8, PropModeReplace,
                  data.data() + transfer.mOffset, static_cast<int>(count));
  const bool failed = trap.Finish() != 0;
  transfer.mOffset += count;
  transfer.mLastStep = TClipboardClock::now();
  // After an error the window is taken as gone, so its event selection is not touched. The
  // reference transfer dangles once the entry is erased and must not be used below.
  if (count == 0 || failed) {
    if (!failed) {
      XSelectInput(mDisplay, transfer.mRequestor, NoEventMask);
    }
    mTransfers.erase(found);
  }
  XFlush(mDisplay);
  return true;
}

void TX11SystemClipboard::DropStaleTransfers() {
  const auto now = TClipboardClock::now();
  mTransfers.erase(std::remove_if(mTransfers.begin(), mTransfers.end(),
                                  [&](const std::unique_ptr<TTransfer>& transfer) {
                                    // The time counts from the last step and not from the start,
                                    // so a slow requestor that keeps taking chunks is not cut off.
                                    return now - transfer->mLastStep >
                                           std::chrono::milliseconds(kClipboardTransferTimeoutMilliseconds);
                                  }),
                   mTransfers.end());
}

// Takes over the bytes and claims the selection. On a refused claim the content is dropped and
// false returned, so nothing is offered that we do not own.
bool TX11SystemClipboard::Write(TSystemClipboardFormat format, std::vector<uint8_t> bytes) {
  if (!EnsureWindow()) {
    return false;
  }
  const TClipboardLock lock(TX11Display::Lock());
  mContent = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  mOwnFormat = format;
  XSetSelectionOwner(mDisplay, mClipboard, mWindow, CurrentTime);
  // XSetSelectionOwner reports no result; asking the server for the owner is how a refused claim
  // shows.
  if (XGetSelectionOwner(mDisplay, mClipboard) != mWindow) {
    mOwnsSelection = false;
    mContent.reset();
    return false;
  }
  // Set before the queue is processed, because a request from a program that noticed the new owner
  // may already wait there and would be refused without the flag.
  mOwnsSelection = true;
  // The owner change of our own export must not count as a change of another program.
  XSync(mDisplay, False);
  ProcessPendingEvents();
  return true;
}

// The order is the order of preference, as OfferedTargetFor takes the first one the owner has. The
// private text target is offered to others but not asked for here.
std::vector<Atom> TX11SystemClipboard::TargetsFor(TSystemClipboardFormat format) const {
  switch (format) {
    case TSystemClipboardFormat::kText: return {mUtf8String, mTextPlainUtf8};
    case TSystemClipboardFormat::kWave: return {mAudioWav};
    case TSystemClipboardFormat::kPng: return {mImagePng};
  }
  return {};
}

// Takes the first event of this type on our window off the queue, or returns false at the
// deadline. The queue is looked at before the time is checked, so even a timeout of 0 gets one
// look.
bool TX11SystemClipboard::WaitForClipboardEvent(XEvent& event, int type, int timeoutMilliseconds) {
  TClipboardEventMatch match{mWindow, type, mXFixesEventBase};
  const auto deadline = TClipboardClock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    {
      const TClipboardLock lock(TX11Display::Lock());
      XEventsQueued(mDisplay, QueuedAfterReading);
      if (XCheckIfEvent(mDisplay, &event, &ClipboardEventPredicate, reinterpret_cast<XPointer>(&match))) {
        return true;
      }
      // Requests of other programs for what we offer are served while we wait.
      ProcessPendingEvents();
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClipboardClock::now()).count();
    if (left <= 0) {
      return false;
    }
    // The connection's lock is not held while waiting (unless a caller holds it).
    pollfd descriptor{ConnectionNumber(mDisplay), POLLIN, 0};
    // The wait is cut into slices of at most 20 ms. Another thread may move our event from the
    // socket into Xlib's queue, where poll cannot see it, and the next look at the queue finds it.
    // With 3 ms left it waits 3.
    poll(&descriptor, 1, static_cast<int>(std::min<long long>(left, 20)));
  }
}

// Discards the queued notices for any property of our window. Both callers hold the display lock.
void TX11SystemClipboard::DropPropertyEvents() {
  TClipboardEventMatch match{mWindow, PropertyNotify, mXFixesEventBase};
  XEvent stale;
  while (XCheckIfEvent(mDisplay, &stale, &ClipboardEventPredicate, reinterpret_cast<XPointer>(&match))) {
  }
}

// Also serves selections other than CLIPBOARD. The data must come back in the very type that was
// asked for.
bool TX11SystemClipboard::ReadSelection(Atom selection, Atom target, Time time, std::vector<uint8_t>& bytes) {
  return EnsureWindow() && ConvertSelection(selection, target, time, {target}, bytes);
}

// Asks the owner to write the target into mProperty on our window, waits for its answer, then
// reads the property whole or chunk by chunk. The display lock is taken for the separate steps and
// not across the waits, so other threads can use the connection meanwhile.
bool TX11SystemClipboard::ConvertSelection(Atom selection, Atom target, Time time, std::vector<Atom> acceptedTypes,
                                           std::vector<uint8_t>& bytes) {
  // Only the clipboard's own owner is given up on after a silence; a drag source answers anew.
  const bool isClipboard = selection == mClipboard;
  // The clipboard's owner that fails to answer is asked nothing more at this sequence number.
  const auto ignoreOwner = [&](const char16_t* why) {
    Log(why);
    if (isClipboard) {
      // New content raises mSequence, so the silence ends by itself with the next change of owner.
      mSilentSequence = mSequence;
    }
    return false;
  };
  {
    const TClipboardLock lock(TX11Display::Lock());
    XDeleteProperty(mDisplay, mWindow, mProperty);
    // A leftover property gives a deletion notice; the round trip gets it into the queue so that
    // the next line can discard it.
    XSync(mDisplay, False);
    DropPropertyEvents();
    XConvertSelection(mDisplay, selection, target, mProperty, mWindow, time);
    XFlush(mDisplay);
  }
  XEvent event;
  if (!WaitForClipboardEvent(event, SelectionNotify, kReadTimeoutMilliseconds)) {
    return ignoreOwner(u"The system clipboard's owner did not answer in time: its content is ignored");
  }
  // A refusal is still an answer: the owner is not marked silent and may be asked for another
  // target.
  if (event.xselection.property == None) {
    return false;
  }
  // The owner wrote the property before it answered: those notices are queued already, and
  // the steps of an incremental transfer must not be mistaken for them.
  {
    const TClipboardLock lock(TX11Display::Lock());
    DropPropertyEvents();
  }
  // Reads the whole property and deletes it in the same request. During an incremental transfer
  // that deletion is the signal for the owner to send the next chunk, so no separate
  // acknowledgement is needed.
  const auto readProperty = [&](Atom& type, int& formatBits, std::vector<uint8_t>& out) {
    const TClipboardLock lock(TX11Display::Lock());
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(mDisplay, mWindow, mProperty, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &formatBits,
                           &count, &after, &data) != Success) {
      return false;
    }
    // Format 32 items arrive as long, 8 bytes each on 64-bit Linux, so three atoms make 24 bytes.
    // A property that does not exist has format 0 and no items, and gives an empty result.
    const size_t unit = formatBits == 32 ? sizeof(long) : static_cast<size_t>(formatBits / 8);
    out.assign(data, data + count * unit);
    if (data) {
      XFree(data);
    }
    return true;
  };
  Atom type = None;
  int formatBits = 0;
  std::vector<uint8_t> first;
  if (!readProperty(type, formatBits, first)) {
    Log(u"The system clipboard's content could not be read");
    return false;
  }
  if (type == mIncr) {
    // The owner's announced size is a lower bound of the transfer (the X conventions): room
    // for it ahead, within reason, and the chunks taken for as long as they come.
    const long announced = first.size() >= sizeof(long) ? *reinterpret_cast<long*>(first.data()) : 0;
    bytes.clear();
    // Only the reservation is limited, to between 0 and 64 MiB; a negative or huge announcement
    // does no harm to memory, and longer content still grows the vector.
    bytes.reserve(static_cast<size_t>(std::clamp(announced, 0L, 64L * 1024 * 1024)));
    // The whole transfer has a bound too: an owner that sends chunk after chunk without end (or
    // other notices in between) would hold the GUI thread for ever, each step in time.
    const auto transferDeadline =
        TClipboardClock::now() + std::chrono::milliseconds(kClipboardTransferTimeoutMilliseconds);
    for (;;) {
      XEvent step;
      bool gotValue = false;
      while (!gotValue) {
        if (TClipboardClock::now() > transferDeadline) {
          bytes.clear();
          return ignoreOwner(
              u"The system clipboard's owner did not end its transfer in time: its content is ignored");
        }
        if (!WaitForClipboardEvent(step, PropertyNotify, kReadTimeoutMilliseconds)) {
          return ignoreOwner(
              u"The system clipboard's owner stopped answering during a transfer: its content is ignored");
        }
        // Our own deletions are reported on the same window and are skipped here; only a new value
        // of the transfer property means a chunk is ready.
        gotValue = step.xproperty.atom == mProperty && step.xproperty.state == PropertyNewValue;
      }
      std::vector<uint8_t> chunk;
      Atom chunkType = None;
      int chunkBits = 0;
      if (!readProperty(chunkType, chunkBits, chunk)) {
        Log(u"The system clipboard's content could not be read");
        return false;
      }
      // A property of zero length is the protocol's end mark.
      if (chunk.empty()) {
        break;
      }
      // The chunks carry the content's real type.
      type = chunkType;
      bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
  } else {
    bytes = std::move(first);
  }
  // The owner may answer with a type of its own choosing, so the caller names those it can use. A
  // transfer that ended before its first chunk still has the INCR type here and is ignored as
  // well.
  if (std::find(acceptedTypes.begin(), acceptedTypes.end(), type) == acceptedTypes.end()) {
    Log(u"The system clipboard's content has an unexpected type: it is ignored");
    bytes.clear();
    return false;
  }
  return true;
}

// Asks the owner once per sequence number and keeps the answer, a failed one included: an empty
// list then stands until the content changes.
const std::vector<Atom>& TX11SystemClipboard::OwnerTargets() {
  if (mTargetsSequence == mSequence) {
    return mOwnerTargets;
  }
  // Recorded before asking: the wait below can process a change of owner, and the list then
  // carries the older number and is fetched again next time.
  mTargetsSequence = mSequence;
  mOwnerTargets.clear();
  // An owner that already let a request time out would only cost the GUI thread another full wait.
  if (mSilentSequence == mSequence) {
    return mOwnerTargets;
  }
  std::vector<uint8_t> bytes;
  if (Convert(mTargets, {XA_ATOM, mTargets}, bytes)) {
    const size_t count = bytes.size() / sizeof(long);
    for (size_t index = 0; index < count; ++index) {
      mOwnerTargets.push_back(static_cast<Atom>(reinterpret_cast<const long*>(bytes.data())[index]));
    }
  }
  return mOwnerTargets;
}

bool TX11SystemClipboard::IsFormatAvailable(TSystemClipboardFormat format) {
  if (!EnsureWindow()) {
    return false;
  }
  const Window owner = SelectionOwner();
  // Our own content is judged from memory; the selection protocol is not used to ask ourselves.
  if (owner == mWindow) {
    return mOwnsSelection && mContent && mOwnFormat == format;
  }
  if (owner == None) {
    return false;
  }
  return OfferedTargetFor(format) != None;
}

Window TX11SystemClipboard::SelectionOwner() {
  const TClipboardLock lock(TX11Display::Lock());
  return XGetSelectionOwner(mDisplay, mClipboard);
}

// Goes through our preferences and not the owner's list, so an owner with both text targets is
// asked for UTF8_STRING whatever order it names them in.
Atom TX11SystemClipboard::OfferedTargetFor(TSystemClipboardFormat format) {
  const std::vector<Atom>& offered = OwnerTargets();
  for (Atom target : TargetsFor(format)) {
    if (std::find(offered.begin(), offered.end(), target) != offered.end()) {
      return target;
    }
  }
  return None;
}

bool TX11SystemClipboard::Read(TSystemClipboardFormat format, std::vector<uint8_t>& bytes) {
  if (!EnsureWindow()) {
    return false;
  }
  const Window owner = SelectionOwner();
  if (owner == mWindow) {
    // Our own content (another instance of this process exported it): no round trip.
    if (!mOwnsSelection || !mContent || mOwnFormat != format) {
      return false;
    }
    bytes = *mContent;
    return true;
  }
  if (owner == None || mSilentSequence == mSequence) {
    return false;
  }
  // The clipboards of one activation ask in turn: the owner answers once per content.
  if (mReadSequence == mSequence && mReadFormat == format) {
    bytes = mReadBytes;
    return mReadSucceeded;
  }
  mReadSequence = mSequence;
  mReadFormat = format;
  mReadSucceeded = false;
  mReadBytes.clear();
  if (const Atom target = OfferedTargetFor(format); target != None) {
    mReadSucceeded = Convert(target, {target}, mReadBytes);
  }
  if (!mReadSucceeded) {
    mReadBytes.clear();
  }
  bytes = mReadBytes;
  return mReadSucceeded;
}

// Window ids are unique only within one server, so the display is compared before a clipboard may
// look at the event.
bool DispatchClipboardEvent(XEvent& event) {
  for (TX11SystemClipboard* clipboard : ClipboardsOfConnections()) {
    if (clipboard->XDisplay() == event.xany.display && clipboard->HandleEvent(event)) {
      return true;
    }
  }
  return false;
}

// Reads through the clipboard window of the given connection. If none is registered, the first
// pass creates the process's clipboard and the second finds it; a display other than the shared
// one still has no match then, and the result is false.
bool ReadX11Selection(Display* display, Atom selection, Atom target, Time time, std::vector<uint8_t>& bytes) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (TX11SystemClipboard* clipboard : ClipboardsOfConnections()) {
      if (clipboard->XDisplay() == display && clipboard->IsConnectionOpen()) {
        return clipboard->ReadSelection(selection, target, time, bytes);
      }
    }
    // The process's clipboard is made over the shared connection on first use.
    ProcessX11Clipboard()->CanOpen();
  }
  return false;
}

void ForgetClipboardsOfConnection(Display* display) {
  std::vector<TX11SystemClipboard*> doomed;
  for (TX11SystemClipboard* clipboard : ClipboardsOfConnections()) {
    if (clipboard->XDisplay() == display) {
      // Collected first, because OnConnectionClosing erases the clipboard from the registry and
      // would invalidate a loop running over it.
      doomed.push_back(clipboard);
    }
  }
  for (TX11SystemClipboard* clipboard : doomed) {
    clipboard->OnConnectionClosing();
  }
}

namespace {

// Follows the shared connection: a clipboard over the open one, none without.
class TX11SharedConnectionClipboard : public TSystemClipboard {
public:
  bool CanOpen() override { return Current() && Current()->CanOpen(); }
  int32_t SequenceNumber() override {
    // A new connection starts counting again: keep the numbers moving forward.
    TX11SystemClipboard* clipboard = Current();
    return clipboard ? mBase + clipboard->SequenceNumber() : mBase;
  }
  bool IsFormatAvailable(TSystemClipboardFormat format) override {
    TX11SystemClipboard* clipboard = Current();
    return clipboard && clipboard->IsFormatAvailable(format);
  }
  bool Read(TSystemClipboardFormat format, std::vector<uint8_t>& bytes) override {
    TX11SystemClipboard* clipboard = Current();
    return clipboard && clipboard->Read(format, bytes);
  }
  bool Write(TSystemClipboardFormat format, std::vector<uint8_t> bytes) override {
    TX11SystemClipboard* clipboard = Current();
    return clipboard && clipboard->Write(format, std::move(bytes));
  }

private:
  // Each public method comes through here, so a closed or replaced connection is noticed at the
  // next use. Null means there is no shared connection at present, and the callers then report
  // failure.
  TX11SystemClipboard* Current() {
    const TClipboardLock lock(TX11Display::Lock());
    TX11Display* display = TX11Display::Current();
    if (mClipboard && (!mClipboard->IsConnectionOpen() || !display || mClipboard->XDisplay() != display->Handle())) {
      // The extra 1 makes the change of connection itself count as new content. With a base of 0
      // and an old count of 5 the base becomes 6, so a new clipboard that counts from 0 reports 6
      // and no earlier number is repeated.
      mBase += mClipboard->SequenceNumberSoFar() + 1;
      mClipboard.reset();
    }
    if (!mClipboard && display) {
      mClipboard = std::make_unique<TX11SystemClipboard>(display->Handle());
    }
    return mClipboard.get();
  }

  std::unique_ptr<TX11SystemClipboard> mClipboard;
  int32_t mBase = 0;
};

}  // namespace

TSystemClipboard* ProcessX11Clipboard() {
  // Created on the first call and never deleted, so the pointer stays valid for callers that run
  // during process exit.
  static TX11SharedConnectionClipboard* clipboard = new TX11SharedConnectionClipboard();
  return clipboard;
}
