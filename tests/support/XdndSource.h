/*
 * Plays the source side of an XDND drag against a window of another client, so that a drop test
 * sees real protocol traffic. Drag runs the exchange in order: it takes the selection, finds the
 * target, sends enter and position, waits for the status, then sends leave or drop. Await is the
 * only place where events are read, so the target's requests for the data are answered only while
 * Drag waits there. Serve answers them from mTypes and mData, which Drag sets before any message
 * goes out.
 */
#pragma once

// A drag source for drop tests: what a desktop file manager does, on an X connection of its own.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

// The protocol version the source speaks.
inline constexpr long kSourceXdndVersion = 5;

// What a desktop file manager does as a drag source, over a connection of its own: it finds the
// top-level window under the pointer from the root, looks for XdndAware there (following
// XdndProxy), offers its types, moves, and drops or leaves, answering the requests for its
// XdndSelection with the list.
class TXdndSource {
public:
  // Filled stage by stage. Fields beyond the point where Drag returned keep their defaults, so
  // mFinished is also false after a leave or when no status came.
  struct TResult {
    bool mFoundTarget = false;
    bool mStatusAccepts = false;
    std::string mStatusAction;
    bool mFinished = false;
    bool mFinishedAccepts = false;
  };

  // displayName has to name a running server, since the window is created on it at once. The
  // window is never mapped: it only identifies the source and owns the selection.
  explicit TXdndSource(const std::string& displayName) : mDisplay(XOpenDisplay(displayName.c_str())) {
    mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1, 1, 0, 0, 0);
    XSync(mDisplay, False);
  }
  ~TXdndSource() {
    XDestroyWindow(mDisplay, mWindow);
    XCloseDisplay(mDisplay);
  }

  Display* XDisplay() const { return mDisplay; }

  // Drags the data offered as the types to the point and drops it there (or leaves).
  TResult Drag(int x, int y, std::vector<std::string> types, std::string data, bool drop) {
    TResult result;
    // Types and data are replaced before the selection is claimed, so a request is never answered
    // with the previous drag's list.
    mTypes.clear();
    for (const std::string& type : types) {
      mTypes.push_back(AtomOf(type.c_str()));
    }
    mData = std::move(data);
    XSetSelectionOwner(mDisplay, AtomOf("XdndSelection"), mWindow, CurrentTime);
    const Window root = DefaultRootWindow(mDisplay);
    Window topLevel = 0;
    int childX = 0, childY = 0;
    // Translating from the root to the root leaves the point unchanged. The call is made for its
    // last result, the child of the root at that point, or 0 where there is only the root.
    XTranslateCoordinates(mDisplay, root, root, x, y, &childX, &childY, &topLevel);
    if (topLevel == 0 || Property(topLevel, "XdndAware").empty()) {
      return result;
    }
    Window target = topLevel;
    if (const std::vector<long> proxy = Property(topLevel, "XdndProxy"); !proxy.empty()) {
      target = static_cast<Window>(proxy[0]);
    }
    result.mFoundTarget = true;
    // XdndEnter has room for three types. With four or more, the full list goes into XdndTypeList
    // on the source window, which must be set before the enter message tells the target to read
    // it.
    const bool many = mTypes.size() > 3;
    if (many) {
      std::vector<long> list(mTypes.begin(), mTypes.end());
      XChangeProperty(mDisplay, mWindow, AtomOf("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
    }
    // The second value holds the version in its top byte and the "more than three types" flag in
    // bit 0: version 5 with four types gives 0x05000001. Unused type slots stay 0, which is None.
    long enter[5] = {static_cast<long>(mWindow), (kSourceXdndVersion << 24) | (many ? 1 : 0), 0, 0, 0};
    for (size_t i = 0; i < mTypes.size() && i < 3; ++i) {
      enter[2 + i] = static_cast<long>(mTypes[i]);
    }
    Send(target, topLevel, "XdndEnter", enter);
    // The point is in root coordinates, x in the high 16 bits and y in the low ones: (100, 50)
    // becomes 0x00640032.
    const long position[5] = {static_cast<long>(mWindow), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
                              static_cast<long>(AtomOf("XdndActionCopy"))};
    Send(target, topLevel, "XdndPosition", position);
    XEvent status;
    if (!Await("XdndStatus", status)) {
      return result;
    }
    // Bit 0 of the second value says whether the target would take the drop. The fifth is the
    // action it chose, 0 for none, which must not be passed on as an atom to be named.
    result.mStatusAccepts = (status.xclient.data.l[1] & 1) != 0;
    result.mStatusAction = status.xclient.data.l[4] ? Name(static_cast<Atom>(status.xclient.data.l[4])) : "";
    const long end[5] = {static_cast<long>(mWindow), 0, CurrentTime, 0, 0};
    if (!drop) {
      Send(target, topLevel, "XdndLeave", end);
      return result;
    }
    // Sent even if the status refused, so a test can see what the target does with such a drop.
    Send(target, topLevel, "XdndDrop", end);
    XEvent finished;
    result.mFinished = Await("XdndFinished", finished);
    // After a timeout the event holds no XdndFinished, so its data is read only when one arrived.
    result.mFinishedAccepts = result.mFinished && (finished.xclient.data.l[1] & 1) != 0;
    return result;
  }

private:
  Atom AtomOf(const char* name) const { return XInternAtom(mDisplay, name, False); }
  std::string Name(Atom atom) const {
    char* name = XGetAtomName(mDisplay, atom);
    std::string text = name ? name : "";
    if (name) XFree(name);
    return text;
  }
  // Reads at most 16 values. A property that is absent or not of format 32 gives an empty list,
  // which Drag takes as "not set".
  std::vector<long> Property(Window window, const char* name) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(mDisplay, window, AtomOf(name), 0, 16, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
      // Xlib hands out format 32 data as an array of long, even where long has 64 bits.
      values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    }
    if (data) XFree(data);
    return values;
  }
  // The event goes to one window and names another: with a proxy, it is delivered to the proxy
  // while its window field still names the top-level the drag is over.
  void Send(Window to, Window named, const char* type, const long (&data)[5]) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = named;
    event.xclient.message_type = AtomOf(type);
    event.xclient.format = 32;
    std::copy(std::begin(data), std::end(data), event.xclient.data.l);
    XSendEvent(mDisplay, to, False, NoEventMask, &event);
    XFlush(mDisplay);
  }
  // Serves the selection while it waits for the target's message.
  bool Await(const char* type, XEvent& event) {
    // The limit covers the whole wait, not the gap between events. Other events, such as an
    // XdndStatus that comes in while XdndFinished is awaited, are taken off the queue and dropped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(mDisplay) > 0) {
        XNextEvent(mDisplay, &event);
        if (event.type == SelectionRequest) {
          Serve(event.xselectionrequest);
        } else if (event.type == ClientMessage && event.xclient.message_type == AtomOf(type)) {
          return true;
        }
      }
      // Sleeps until the connection has input, for 5 ms at most, so the deadline is checked
      // regularly.
      pollfd descriptor{ConnectionNumber(mDisplay), POLLIN, 0};
      poll(&descriptor, 1, 5);
    }
    return false;
  }
  void Serve(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // None tells the requestor that the conversion was refused. It is replaced only for an offered
    // type, after the data is in the requestor's property, because the notification is its cue to
    // read it.
    reply.property = None;
    if (std::find(mTypes.begin(), mTypes.end(), request.target) != mTypes.end()) {
      XChangeProperty(mDisplay, request.requestor, request.property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(mData.data()), static_cast<int>(mData.size()));
      reply.property = request.property;
    }
    XSendEvent(mDisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(mDisplay);
  }

  Display* mDisplay;
  Window mWindow = 0;
  std::vector<Atom> mTypes;
  std::string mData;
};
