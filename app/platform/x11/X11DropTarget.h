#pragma once

// The desktop's file drops over XDND (version 5): the main window and the plug-in editor window
// announce themselves with XdndAware when they are made; the client messages of a drag
// (XdndEnter, XdndPosition, XdndLeave, XdndDrop) are answered here. A drag is accepted only
// when it offers "text/uri-list", no modal dialog is open over the application's main window and
// the application can open the files (TApplication::CanOpenFiles, asked once when the drag
// enters; that answer stays for the drag). First, though, each position asks the window whether
// a view under the pointer takes the files there (TWindow::OnFileDragOver): a drop on such a
// view is that view's (the keyzone grid places samples at the note under the pointer), and
// only a drop elsewhere goes to the application. Each position is answered with XdndStatus,
// copy or none; a drop of an accepted drag goes to the view, else posts one ProcessDroppedFiles
// with the paths in list order, and every drop is answered with XdndFinished (before the view
// loads the files, so that the source does not wait for the load). A pipe, a device or a socket
// among the dragged names is left out of the list at the enter and at the drop alike (no view and
// not the application is offered one, nor asked about one); the drop names those it left out in
// the log, after its answer to the source, and beside files that it opens in one error status
// message too.
//
// One drag at a time for the process (there is one pointer). GUI thread, under the window's
// instance.

#include <X11/Xlib.h>

class TWindow;

inline constexpr long kXdndVersion = 5;

// Sets XdndAware on the window.
void AnnounceX11DropTarget(Display* display, Window window);

// An editor embedded in a host's window is out of reach of drag sources, which look for
// XdndAware on the top-level window under the pointer only. When that top-level window of the
// host takes no drops itself (it has no XdndAware), it is made to name the editor window as its
// XdndProxy; a host that takes drops keeps them (nothing of its window is changed). Withdrawn
// when the editor window goes, unless the host's window names another proxy by then.
void OfferX11DropProxy(Display* display, Window hostParent, Window editor);
void WithdrawX11DropProxy(Display* display, Window editor);
// The editor window that takes the drags sent for the host's top-level window; 0 for none.
Window X11DropProxyTarget(Window topLevel);

// Takes the client message when it is a step of a drag onto the window (the X window of the
// owner's native window; the message sent to it, or to a host window it is the proxy of),
// translated under that window's instance; true when it was.
bool TranslateX11DropMessage(Display* display, const XClientMessageEvent& message, Window window, TWindow* owner);
