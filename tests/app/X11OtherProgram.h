#pragma once

// A second X client for the clipboard tests: it reads the CLIPBOARD selection as any other
// program does and can own it. Include after gtest (Xlib's None macro).

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <string>
#include <vector>

// Another program on the same X server, with a connection of its own that one thread at a time
// uses. It reads the CLIPBOARD selection as any client does, and can own it.
class TOtherX11Program {
public:
  explicit TOtherX11Program(const std::string& displayName) : mDisplay(XOpenDisplay(displayName.c_str())) {
    if (mDisplay) {
      mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1, 1, 0, 0, 0);
      XSelectInput(mDisplay, mWindow, PropertyChangeMask);
      mClipboard = XInternAtom(mDisplay, "CLIPBOARD", False);
      mProperty = XInternAtom(mDisplay, "OTHER_PROGRAM_PROPERTY", False);
      mIncr = XInternAtom(mDisplay, "INCR", False);
      mTargets = XInternAtom(mDisplay, "TARGETS", False);
      XSync(mDisplay, False);
    }
  }
  ~TOtherX11Program() {
    if (mDisplay) {
      XDestroyWindow(mDisplay, mWindow);
      XCloseDisplay(mDisplay);
    }
  }
  bool IsOpen() const { return mDisplay != nullptr; }
  Atom AtomOf(const char* name) const { return XInternAtom(mDisplay, name, False); }
  std::string NameOf(Atom atom) const {
    char* name = XGetAtomName(mDisplay, atom);
    std::string result = name ? name : "";
    if (name) {
      XFree(name);
    }
    return result;
  }

  // The selection converted to the target, following an incremental transfer; false on a
  // refusal or when no answer came in time.
  bool Read(const char* target, std::vector<uint8_t>& bytes, std::string& type, bool& incremental) {
    XConvertSelection(mDisplay, mClipboard, AtomOf(target), mProperty, mWindow, CurrentTime);
    XFlush(mDisplay);
    XEvent event;
    if (!WaitFor(SelectionNotify, event) || event.xselection.property == None) {
      return false;
    }
    Atom actual = None;
    incremental = false;
    bytes = TakeProperty(actual);
    if (actual == mIncr) {
      incremental = true;
      bytes.clear();
      for (;;) {
        if (!WaitFor(PropertyNotify, event)) {
          return false;
        }
        if (event.xproperty.atom != mProperty || event.xproperty.state != PropertyNewValue) {
          continue;
        }
        const std::vector<uint8_t> chunk = TakeProperty(actual);
        if (chunk.empty()) {
          break;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
      }
    }
    type = NameOf(actual);
    return true;
  }

  // Takes the clipboard with the text as UTF8_STRING; Serve answers for it.
  void Own(const std::string& text) {
    mText = text;
    XSetSelectionOwner(mDisplay, mClipboard, mWindow, CurrentTime);
    XSync(mDisplay, False);
  }
  // Answers the requests for the selection until told to stop.
  void Serve(const std::atomic<bool>& stop) {
    const Atom utf8 = AtomOf("UTF8_STRING");
    while (!stop.load()) {
      while (XPending(mDisplay) > 0) {
        XEvent event;
        XNextEvent(mDisplay, &event);
        if (event.type != SelectionRequest) {
          continue;
        }
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XSelectionEvent reply = ReplyTo(request);
        if (request.target == mTargets) {
          const Atom offered[] = {mTargets, utf8};
          XChangeProperty(mDisplay, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(offered), 2);
        } else if (request.target == utf8 && mIncrementalChunk > 0) {
          ServeIncrementally(request, utf8, stop);
          continue;
        } else if (request.target == utf8) {
          XChangeProperty(mDisplay, request.requestor, request.property, mReplyType ? mReplyType : utf8, 8,
                          PropModeReplace, reinterpret_cast<const unsigned char*>(mText.data()),
                          static_cast<int>(mText.size()));
        } else {
          reply.property = None;
        }
        XSendEvent(mDisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(mDisplay);
      }
      pollfd descriptor{ConnectionNumber(mDisplay), POLLIN, 0};
      poll(&descriptor, 1, 5);
    }
  }

  Display* XDisplay() const { return mDisplay; }
  // The type the text goes out with (UTF8_STRING when 0).
  Atom mReplyType = 0;
  // Above 0: the text goes out incrementally in chunks of this many bytes, announced with
  // mIncrementalAnnounced bytes (a lower bound, as the X conventions allow).
  size_t mIncrementalChunk = 0;
  long mIncrementalAnnounced = 0;
  // The incremental transfer never ends: after the text it starts over (a hostile owner).
  bool mIncrementalEndless = false;

private:
  // The answer to a request, with the property it asked for.
  static XSelectionEvent ReplyTo(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = request.property;
    return reply;
  }
  // The INCR protocol from the owner's side: the announcement, then one chunk each time the
  // requestor deletes the property, and an empty chunk at the end.
  void ServeIncrementally(const XSelectionRequestEvent& request, Atom type, const std::atomic<bool>& stop) {
    XSelectInput(mDisplay, request.requestor, PropertyChangeMask);
    XChangeProperty(mDisplay, request.requestor, request.property, mIncr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&mIncrementalAnnounced), 1);
    XSelectionEvent reply = ReplyTo(request);
    XSendEvent(mDisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(mDisplay);
    size_t offset = 0;
    bool done = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && !stop.load() && std::chrono::steady_clock::now() < deadline) {
      while (XPending(mDisplay) > 0) {
        XEvent event;
        XNextEvent(mDisplay, &event);
        if (event.type != PropertyNotify || event.xproperty.window != request.requestor ||
            event.xproperty.atom != request.property || event.xproperty.state != PropertyDelete) {
          continue;
        }
        if (mIncrementalEndless && offset >= mText.size()) {
          offset = 0;
        }
        const size_t count = std::min(mIncrementalChunk, mText.size() - offset);
        XChangeProperty(mDisplay, request.requestor, request.property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(mText.data() + offset), static_cast<int>(count));
        XFlush(mDisplay);
        offset += count;
        if (count == 0) {
          done = true;
          break;
        }
      }
      pollfd descriptor{ConnectionNumber(mDisplay), POLLIN, 0};
      poll(&descriptor, 1, 5);
    }
    XSelectInput(mDisplay, request.requestor, NoEventMask);
    XFlush(mDisplay);
  }
  bool WaitFor(int type, XEvent& event) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(mDisplay) > 0) {
        XNextEvent(mDisplay, &event);
        if (event.type == type && event.xany.window == mWindow) {
          return true;
        }
      }
      pollfd descriptor{ConnectionNumber(mDisplay), POLLIN, 0};
      poll(&descriptor, 1, 5);
    }
    return false;
  }
  std::vector<uint8_t> TakeProperty(Atom& type) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(mDisplay, mWindow, mProperty, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                       &count, &after, &data);
    const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    std::vector<uint8_t> bytes(data, data + count * unit);
    if (data) {
      XFree(data);
    }
    return bytes;
  }

  Display* mDisplay;
  Window mWindow = 0;
  Atom mClipboard = 0, mProperty = 0, mIncr = 0, mTargets = 0;
  std::string mText;
};
