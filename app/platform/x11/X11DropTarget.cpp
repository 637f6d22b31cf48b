#include "app/platform/x11/X11DropTarget.h"

#include "app/application/Application.h"
#include "app/platform/x11/X11Clipboard.h"
#include "app/platform/x11/X11Display.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/windows/DroppedFiles.h"
#include "app/windows/Window.h"
#include "base/files/File.h"
#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <string_view>
#include <vector>

namespace {

struct TXdndAtoms {
  Atom mAware, mProxy, mEnter, mPosition, mStatus, mLeave, mDrop, mFinished, mSelection, mTypeList, mActionCopy, mUriList;
};

// Interned per message: every test (and every reconnection) may talk to another server.
TXdndAtoms XdndAtoms(Display* display) {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  const char* names[] = {"XdndAware",    "XdndProxy",      "XdndEnter",      "XdndPosition", "XdndStatus",
                         "XdndLeave",    "XdndDrop",       "XdndFinished", "XdndSelection",
                         "XdndTypeList", "XdndActionCopy", kUriListMimeType};
  Atom atoms[std::size(names)];
  XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
  return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5],
          atoms[6], atoms[7], atoms[8], atoms[9], atoms[10], atoms[11]};
}

// The host's top-level windows that name one of our editor windows as their proxy.
std::unordered_map<Window, Window>& DropProxies() {
  static std::unordered_map<Window, Window> sProxies;
  return sProxies;
}

Window TopLevelOf(Display* display, Window window) {
  for (int depth = 0; depth < 64 && window != 0; ++depth) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
      return 0;
    }
    if (children) {
      XFree(children);
    }
    if (parent == root) {
      return window;
    }
    window = parent;
  }
  return 0;
}

bool HasProperty(Display* display, Window window, Atom property) {
  int count = 0;
  Atom* properties = XListProperties(display, window, &count);
  const bool has = properties && std::find(properties, properties + count, property) != properties + count;
  if (properties) {
    XFree(properties);
  }
  return has;
}

struct TDrag {
  Window mTarget = 0;
  Window mSource = 0;
  // The application opens the files (asked once, at the enter).
  bool mAccepted = false;
  // A view under the pointer takes them there (asked at every position).
  bool mViewTakes = false;
  // Where the last position was, in the window's UI units.
  TPointT<int> mPosition;
  // The files offered, in list order, and the pipes, devices and sockets among them, left out.
  TStringDeque mPaths;
  TStringDeque mSkipped;
};

TDrag& CurrentDrag() {
  static TDrag sDrag;
  return sDrag;
}

void LogDrop(const char16_t* text) { WriteLogEntry(TString(u"Application"), TString(text)); }

// The types the source offers: three in the message, or its XdndTypeList.
std::vector<Atom> OfferedTypes(Display* display, const XClientMessageEvent& message, const TXdndAtoms& atoms) {
  std::vector<Atom> types;
  const Window source = static_cast<Window>(message.data.l[0]);
  if (message.data.l[1] & 1) {
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, source, atoms.mTypeList, 0, 1024, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (type == XA_ATOM && format == 32) {
        const auto* list = reinterpret_cast<const long*>(data);
        types.assign(list, list + count);
      }
      XFree(data);
    }
  } else {
    for (int index = 2; index <= 4; ++index) {
      if (message.data.l[index] != 0) {
        types.push_back(static_cast<Atom>(message.data.l[index]));
      }
    }
  }
  return types;
}

// The files of the drag, read from the source, and the names among them that are no file to
// read: a pipe, a device or a socket named like a file is offered to no view and not to the
// application (any reader of it could block for ever). The enter and the drop part their lists
// alike, so that the files the drop reads again compare with those the enter kept.
struct TDraggedPaths {
  TStringDeque mFiles;
  TStringDeque mSkipped;
};

TDraggedPaths FetchPaths(Display* display, const TXdndAtoms& atoms, Time time) {
  std::vector<uint8_t> bytes;
  if (!ReadX11Selection(display, atoms.mSelection, atoms.mUriList, time, bytes)) {
    LogDrop(u"The dragged files could not be read from the drag source");
    return {};
  }
  TDraggedPaths paths;
  for (TString& path :
       ParseDroppedUriList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    (IsSpecialFile(path) ? paths.mSkipped : paths.mFiles).push_back(std::move(path));
  }
  return paths;
}

// The dropped names left out, each logged as the application logs one it does not open. The
// user is told in one error message beside a drop that goes ahead; a refused drag showed its
// refusal while it was dragged, and a box over the window would only stand in the next drag's way.
void NameSkippedFiles(const TStringDeque& skipped, bool dropped) {
  TString text;
  for (const TString& path : skipped) {
    const TString line = NoRegularFileText(path);
    WriteLogEntry(TString(u"Application"), line);
    if (!text.IsEmpty()) {
      text += u"\n";
    }
    text += line;
  }
  if (dropped && !text.IsEmpty()) {
    ShowStatusMessage(text, 2);
  }
}

// The application decides, unless a modal dialog is open over its main window.
bool ApplicationAccepts(const TStringDeque& paths) {
  TApplication* application = GetApplication();
  if (!application || paths.empty()) {
    return false;
  }
  TWindow* main = application->MainWindow();
  if (main && TWindow::FindModalDialog(main)) {
    return false;
  }
  return application->CanOpenFiles(paths);
}

void SendToSource(Display* display, Window source, Atom type, const long (&data)[5]) {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = source;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  std::copy(std::begin(data), std::end(data), event.xclient.data.l);
  // The source may have gone meanwhile.
  TX11ErrorTrap trap(display);
  XSendEvent(display, source, False, NoEventMask, &event);
  trap.Finish();
}

}  // namespace

void OfferX11DropProxy(Display* display, Window hostParent, Window editor) {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  const TXdndAtoms atoms = XdndAtoms(display);
  // The host's windows may go at any time: their errors are caught.
  TX11ErrorTrap trap(display);
  const Window topLevel = TopLevelOf(display, hostParent);
  if (topLevel == 0 || HasProperty(display, topLevel, atoms.mAware)) {
    trap.Finish();
    return;
  }
  const long version = kXdndVersion;
  const long proxy = static_cast<long>(editor);
  XChangeProperty(display, topLevel, atoms.mAware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
  XChangeProperty(display, topLevel, atoms.mProxy, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&proxy), 1);
  // The proxy names itself, so that a source can tell a stale proxy property from a live one.
  XChangeProperty(display, editor, atoms.mProxy, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&proxy), 1);
  if (trap.Finish() == 0) {
    DropProxies()[topLevel] = editor;
  }
}

void WithdrawX11DropProxy(Display* display, Window editor) {
  auto& proxies = DropProxies();
  for (auto entry = proxies.begin(); entry != proxies.end();) {
    if (entry->second != editor) {
      ++entry;
      continue;
    }
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    const TXdndAtoms atoms = XdndAtoms(display);
    TX11ErrorTrap trap(display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, entry->first, atoms.mProxy, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (count == 1 && static_cast<Window>(*reinterpret_cast<long*>(data)) == editor) {
        XDeleteProperty(display, entry->first, atoms.mProxy);
        XDeleteProperty(display, entry->first, atoms.mAware);
      }
      XFree(data);
    }
    trap.Finish();
    entry = proxies.erase(entry);
  }
}

Window X11DropProxyTarget(Window topLevel) {
  const auto found = DropProxies().find(topLevel);
  return found == DropProxies().end() ? 0 : found->second;
}

void AnnounceX11DropTarget(Display* display, Window window) {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  const long version = kXdndVersion;
  XChangeProperty(display, window, XdndAtoms(display).mAware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
}

namespace {

// The pointer of a position message (root coordinates) in the window's UI units.
TPointT<int> PositionInWindow(Display* display, const XClientMessageEvent& message, Window window, TWindow& owner) {
  const long packed = message.data.l[2];
  const int rootX = static_cast<int>((packed >> 16) & 0xFFFF);
  const int rootY = static_cast<int>(packed & 0xFFFF);
  int x = 0, y = 0;
  Window child = 0;
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  TX11ErrorTrap trap(display);
  XTranslateCoordinates(display, DefaultRootWindow(display), window, rootX, rootY, &x, &y, &child);
  trap.Finish();
  return ScaleByRatio({x, y}, owner.UIScale());
}

void LeaveViews(TWindow* owner, TDrag& drag) {
  if (owner && drag.mViewTakes) {
    owner->OnFileDragLeave();
  }
  drag.mViewTakes = false;
}

}  // namespace

bool TranslateX11DropMessage(Display* display, const XClientMessageEvent& message, Window window, TWindow* owner) {
  if (message.format != 32) {
    return false;
  }
  const TXdndAtoms atoms = XdndAtoms(display);
  const Atom type = message.message_type;
  if (type != atoms.mEnter && type != atoms.mPosition && type != atoms.mLeave && type != atoms.mDrop) {
    return false;
  }
  TDrag& drag = CurrentDrag();
  const Window source = static_cast<Window>(message.data.l[0]);
  // The window the source found: ours, or the host's top-level window we are the proxy of.
  const Window target = message.window;
  if (type == atoms.mEnter) {
    LeaveViews(owner, drag);
    drag = TDrag{target, source};
    const std::vector<Atom> offered = OfferedTypes(display, message, atoms);
    if (std::find(offered.begin(), offered.end(), atoms.mUriList) == offered.end()) {
      return true;
    }
    TDraggedPaths paths = FetchPaths(display, atoms, CurrentTime);
    drag.mPaths = std::move(paths.mFiles);
    drag.mSkipped = std::move(paths.mSkipped);
    drag.mAccepted = ApplicationAccepts(drag.mPaths);
    return true;
  }
  if (drag.mTarget != target || drag.mSource != source) {
    // A step of a drag that never entered here: refused, so the source does not wait.
    LeaveViews(owner, drag);
    drag = TDrag{target, source};
  }
  if (type == atoms.mPosition) {
    const TApplication* application = GetApplication();
    TWindow* main = application ? application->MainWindow() : nullptr;
    const bool modal = main && TWindow::FindModalDialog(main);
    if (owner && !drag.mPaths.empty() && !modal) {
      drag.mPosition = PositionInWindow(display, message, window, *owner);
      const bool takes = owner->OnFileDragOver(drag.mPosition, drag.mPaths);
      if (!takes) {
        LeaveViews(owner, drag);
      }
      drag.mViewTakes = takes;
    }
    const bool accepts = drag.mViewTakes || drag.mAccepted;
    // Status: the target, whether it takes the drop (bit 0), no quiet rectangle, the action.
    const long status[5] = {static_cast<long>(target), accepts ? 1L : 0L, 0, 0,
                            accepts ? static_cast<long>(atoms.mActionCopy) : 0L};
    SendToSource(display, source, atoms.mStatus, status);
    return true;
  }
  if (type == atoms.mLeave) {
    LeaveViews(owner, drag);
    drag = TDrag{};
    return true;
  }
  // The drop: the files of the accepted drag, read again when the source drops them; a list
  // that changed since the application accepted it is not opened. The names left out are named
  // once the source has its answer: those of a drop that goes ahead, or of a refused drag.
  bool performed = false;
  bool toView = false;
  TStringDeque paths;
  TStringDeque skipped;
  if (drag.mAccepted || drag.mViewTakes) {
    TDraggedPaths dropped = FetchPaths(display, atoms, static_cast<Time>(message.data.l[2]));
    paths = std::move(dropped.mFiles);
    if (paths.empty() && dropped.mSkipped.empty()) {
      LogDrop(u"The dropped file list was empty");
    } else if (paths != drag.mPaths || dropped.mSkipped != drag.mSkipped) {
      LogDrop(u"The dropped file list differs from the one dragged in: nothing is opened");
    } else if (drag.mViewTakes && owner) {
      toView = true;
      performed = true;
    } else if (TApplication* application = GetApplication()) {
      application->ProcessDroppedFiles(paths);
      performed = true;
    }
    if (performed) {
      skipped = std::move(dropped.mSkipped);
    }
  } else {
    skipped = drag.mSkipped;
  }
  const long finished[5] = {static_cast<long>(target), performed ? 1L : 0L,
                            performed ? static_cast<long>(atoms.mActionCopy) : 0L, 0, 0};
  SendToSource(display, source, atoms.mFinished, finished);
  const TDrag ended = drag;
  drag = TDrag{};
  NameSkippedFiles(skipped, performed);
  if (toView) {
    const TPtr<TWindow> keep(owner);
    if (!owner->OnFilesDropped(ended.mPosition, paths)) {
      owner->OnFileDragLeave();
    }
  } else if (ended.mViewTakes && owner) {
    owner->OnFileDragLeave();
  }
  return true;
}
