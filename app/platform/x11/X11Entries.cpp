// The entry points of Xlib and the X extension and keyboard libraries that the X11 back end
// calls, defined here as forwarders to the libraries opened by the first of those calls (see
// base/platform/OptionalLibrary.h): the back end runs once a plug-in instance shows its
// editor, and a host's scan of the plug-in never opens a window, while these libraries and
// those they need would otherwise be mapped and relocated at every load. The plug-in library
// links with --as-needed (shell/CMakeLists.txt), so the libraries these forwarders replace are
// not named among those the loader maps with it. A program that calls Xlib itself (the tests)
// still links it; these calls then reach the same loaded libraries. Without the libraries,
// XOpenDisplay answers null, as it does without a display.

#include "base/platform/OptionalLibrary.h"

#include <X11/XKBlib.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdarg>

// Result, name, parameters, arguments; by the library that exports them. XCreateIC, which
// takes a list of named values, is forwarded on its own below.
#define LUMBO_X11_XLIB_FUNCTIONS(X) \
  X(XSizeHints *, XAllocSizeHints, (), ()) \
  X(int, XChangeProperty, (Display * a0, Window a1, Atom a2, Atom a3, int a4, int a5, const unsigned char * a6, int a7), (a0, a1, a2, a3, a4, a5, a6, a7)) \
  X(int, XCheckIfEvent, (Display * a0, XEvent * a1, int (*a2) (Display *, XEvent *, XPointer), XPointer a3), (a0, a1, a2, a3)) \
  X(int, XCloseDisplay, (Display * a0), (a0)) \
  X(int, XCloseIM, (XIM a0), (a0)) \
  X(int, XConvertSelection, (Display * a0, Atom a1, Atom a2, Atom a3, Window a4, Time a5), (a0, a1, a2, a3, a4, a5)) \
  X(Cursor, XCreateFontCursor, (Display * a0, unsigned int a1), (a0, a1)) \
  X(XImage *, XCreateImage, (Display * a0, Visual * a1, unsigned int a2, int a3, int a4, char * a5, unsigned int a6, unsigned int a7, int a8, int a9), (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9)) \
  X(Window, XCreateSimpleWindow, (Display * a0, Window a1, int a2, int a3, unsigned int a4, unsigned int a5, unsigned int a6, long unsigned int a7, long unsigned int a8), (a0, a1, a2, a3, a4, a5, a6, a7, a8)) \
  X(Window, XCreateWindow, (Display * a0, Window a1, int a2, int a3, unsigned int a4, unsigned int a5, unsigned int a6, int a7, unsigned int a8, Visual * a9, long unsigned int a10, XSetWindowAttributes * a11), (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11)) \
  X(int, XDefineCursor, (Display * a0, Window a1, Cursor a2), (a0, a1, a2)) \
  X(int, XDeleteProperty, (Display * a0, Window a1, Atom a2), (a0, a1, a2)) \
  X(void, XDestroyIC, (XIC a0), (a0)) \
  X(int, XDestroyWindow, (Display * a0, Window a1), (a0, a1)) \
  X(int, XEventsQueued, (Display * a0, int a1), (a0, a1)) \
  X(int, XFetchName, (Display * a0, Window a1, char ** a2), (a0, a1, a2)) \
  X(int, XFilterEvent, (XEvent * a0, Window a1), (a0, a1)) \
  X(int, XFlush, (Display * a0), (a0)) \
  X(int, XFree, (void * a0), (a0)) \
  X(int, XFreeCursor, (Display * a0, Cursor a1), (a0, a1)) \
  X(int, XGetClassHint, (Display * a0, Window a1, XClassHint * a2), (a0, a1, a2)) \
  X(int, XGetErrorText, (Display * a0, int a1, char * a2, int a3), (a0, a1, a2, a3)) \
  X(int, XGetGeometry, (Display * a0, Drawable a1, Window * a2, int * a3, int * a4, unsigned int * a5, unsigned int * a6, unsigned int * a7, unsigned int * a8), (a0, a1, a2, a3, a4, a5, a6, a7, a8)) \
  X(int, XGetInputFocus, (Display * a0, Window * a1, int * a2), (a0, a1, a2)) \
  X(Window, XGetSelectionOwner, (Display * a0, Atom a1), (a0, a1)) \
  X(int, XGetTransientForHint, (Display * a0, Window a1, Window * a2), (a0, a1, a2)) \
  X(int, XGetWMNormalHints, (Display * a0, Window a1, XSizeHints * a2, long int * a3), (a0, a1, a2, a3)) \
  X(int, XGetWindowAttributes, (Display * a0, Window a1, XWindowAttributes * a2), (a0, a1, a2)) \
  X(int, XGetWindowProperty, (Display * a0, Window a1, Atom a2, long int a3, long int a4, int a5, Atom a6, Atom * a7, int * a8, long unsigned int * a9, long unsigned int * a10, unsigned char ** a11), (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11)) \
  X(int, XGrabPointer, (Display * a0, Window a1, int a2, unsigned int a3, int a4, int a5, Window a6, Cursor a7, Time a8), (a0, a1, a2, a3, a4, a5, a6, a7, a8)) \
  X(int, XIconifyWindow, (Display * a0, Window a1, int a2), (a0, a1, a2)) \
  X(Atom, XInternAtom, (Display * a0, const char * a1, int a2), (a0, a1, a2)) \
  X(int, XInternAtoms, (Display * a0, char ** a1, int a2, int a3, Atom * a4), (a0, a1, a2, a3, a4)) \
  X(XPixmapFormatValues *, XListPixmapFormats, (Display * a0, int * a1), (a0, a1)) \
  X(Atom *, XListProperties, (Display * a0, Window a1, int * a2), (a0, a1, a2)) \
  X(int, XLookupString, (XKeyEvent * a0, char * a1, int a2, KeySym * a3, XComposeStatus * a4), (a0, a1, a2, a3, a4)) \
  X(int, XMapRaised, (Display * a0, Window a1), (a0, a1)) \
  X(int, XMapSubwindows, (Display * a0, Window a1), (a0, a1)) \
  X(int, XMapWindow, (Display * a0, Window a1), (a0, a1)) \
  X(long int, XMaxRequestSize, (Display * a0), (a0)) \
  X(int, XMoveResizeWindow, (Display * a0, Window a1, int a2, int a3, unsigned int a4, unsigned int a5), (a0, a1, a2, a3, a4, a5)) \
  X(int, XMoveWindow, (Display * a0, Window a1, int a2, int a3), (a0, a1, a2, a3)) \
  X(int, XNextEvent, (Display * a0, XEvent * a1), (a0, a1)) \
  X(Display *, XOpenDisplay, (const char * a0), (a0)) \
  X(XIM, XOpenIM, (Display * a0, struct _XrmHashBucketRec * a1, char * a2, char * a3), (a0, a1, a2, a3)) \
  X(int, XPeekEvent, (Display * a0, XEvent * a1), (a0, a1)) \
  X(int, XPending, (Display * a0), (a0)) \
  X(int, XPutImage, (Display * a0, Drawable a1, GC a2, XImage * a3, int a4, int a5, int a6, int a7, unsigned int a8, unsigned int a9), (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9)) \
  X(int, XQueryKeymap, (Display * a0, char * a1), (a0, a1)) \
  X(int, XQueryPointer, (Display * a0, Window a1, Window * a2, Window * a3, int * a4, int * a5, int * a6, int * a7, unsigned int * a8), (a0, a1, a2, a3, a4, a5, a6, a7, a8)) \
  X(int, XQueryTree, (Display * a0, Window a1, Window * a2, Window * a3, Window ** a4, unsigned int * a5), (a0, a1, a2, a3, a4, a5)) \
  X(int, XRaiseWindow, (Display * a0, Window a1), (a0, a1)) \
  X(int, XRefreshKeyboardMapping, (XMappingEvent * a0), (a0)) \
  X(int, XReparentWindow, (Display * a0, Window a1, Window a2, int a3, int a4), (a0, a1, a2, a3, a4)) \
  X(int, XResizeWindow, (Display * a0, Window a1, unsigned int a2, unsigned int a3), (a0, a1, a2, a3)) \
  X(char *, XResourceManagerString, (Display * a0), (a0)) \
  X(int, XSelectInput, (Display * a0, Window a1, long int a2), (a0, a1, a2)) \
  X(int, XSendEvent, (Display * a0, Window a1, int a2, long int a3, XEvent * a4), (a0, a1, a2, a3, a4)) \
  X(int, XSetClassHint, (Display * a0, Window a1, XClassHint * a2), (a0, a1, a2)) \
  X(XErrorHandler, XSetErrorHandler, (XErrorHandler a0), (a0)) \
  X(void, XSetICFocus, (XIC a0), (a0)) \
  X(int, XSetInputFocus, (Display * a0, Window a1, int a2, Time a3), (a0, a1, a2, a3)) \
  X(int, XSetSelectionOwner, (Display * a0, Atom a1, Window a2, Time a3), (a0, a1, a2, a3)) \
  X(int, XSetTransientForHint, (Display * a0, Window a1, Window a2), (a0, a1, a2)) \
  X(int, XSetWMHints, (Display * a0, Window a1, XWMHints * a2), (a0, a1, a2)) \
  X(void, XSetWMNormalHints, (Display * a0, Window a1, XSizeHints * a2), (a0, a1, a2)) \
  X(int, XSetWMProtocols, (Display * a0, Window a1, Atom * a2, int a3), (a0, a1, a2, a3)) \
  X(int, XStoreName, (Display * a0, Window a1, const char * a2), (a0, a1, a2)) \
  X(int, XSync, (Display * a0, int a1), (a0, a1)) \
  X(int, XTranslateCoordinates, (Display * a0, Window a1, Window a2, int a3, int a4, int * a5, int * a6, Window * a7), (a0, a1, a2, a3, a4, a5, a6, a7)) \
  X(int, XUndefineCursor, (Display * a0, Window a1), (a0, a1)) \
  X(int, XUngrabPointer, (Display * a0, Time a1), (a0, a1)) \
  X(void, XUnsetICFocus, (XIC a0), (a0)) \
  X(int, XWarpPointer, (Display * a0, Window a1, Window a2, int a3, int a4, unsigned int a5, unsigned int a6, int a7, int a8), (a0, a1, a2, a3, a4, a5, a6, a7, a8)) \
  X(int, XWithdrawWindow, (Display * a0, Window a1, int a2), (a0, a1, a2)) \
  X(int, XkbGetState, (Display * a0, unsigned int a1, XkbStatePtr a2), (a0, a1, a2)) \
  X(KeySym, XkbKeycodeToKeysym, (Display * a0, KeyCode a1, int a2, int a3), (a0, a1, a2, a3)) \
  X(int, XkbLockModifiers, (Display * a0, unsigned int a1, unsigned int a2, unsigned int a3), (a0, a1, a2, a3)) \
  X(int, XkbQueryExtension, (Display * a0, int * a1, int * a2, int * a3, int * a4, int * a5), (a0, a1, a2, a3, a4, a5)) \
  X(int, XkbSelectEventDetails, (Display * a0, unsigned int a1, unsigned int a2, long unsigned int a3, long unsigned int a4), (a0, a1, a2, a3, a4)) \
  X(int, XkbSelectEvents, (Display * a0, unsigned int a1, unsigned int a2, unsigned int a3), (a0, a1, a2, a3)) \
  X(void, XrmDestroyDatabase, (XrmDatabase a0), (a0)) \
  X(int, XrmGetResource, (XrmDatabase a0, const char * a1, const char * a2, char ** a3, XrmValue * a4), (a0, a1, a2, a3, a4)) \
  X(XrmDatabase, XrmGetStringDatabase, (const char * a0), (a0)) \
  X(void, XrmInitialize, (), ()) \
  X(int, Xutf8LookupString, (XIC a0, XKeyPressedEvent * a1, char * a2, int a3, KeySym * a4, int * a5), (a0, a1, a2, a3, a4, a5))

// Each table is an X-macro: the X passed in decides what a row becomes. Every table here is
// expanded three times, as lookups in the constructor of TX11Entries, as its members and as the
// forwarders at the end, so a new function needs one row and nothing else. This row gives the XCB
// connection under a Display. Xlib keeps owning that connection, so it ends with XCloseDisplay and
// is not to be disconnected through XCB.
#define LUMBO_X11_XLIB_XCB_FUNCTIONS(X) \
  X(xcb_connection_t *, XGetXCBConnection, (Display * a0), (a0))

// The rows write int where the Xlib headers say Bool or Status, which are macros for int, so the
// types still agree with the declarations. XShmCreateImage makes only the image header: the caller
// provides the shared segment, and it must stay attached for as long as XShmPutImage draws from
// it. The last argument of XShmPutImage asks for an event once the server has finished reading the
// pixels.
#define LUMBO_X11_XEXT_FUNCTIONS(X) \
  X(int, XShmAttach, (Display * a0, XShmSegmentInfo * a1), (a0, a1)) \
  X(XImage *, XShmCreateImage, (Display * a0, Visual * a1, unsigned int a2, int a3, char * a4, XShmSegmentInfo * a5, unsigned int a6, unsigned int a7), (a0, a1, a2, a3, a4, a5, a6, a7)) \
  X(int, XShmDetach, (Display * a0, XShmSegmentInfo * a1), (a0, a1)) \
  X(int, XShmPutImage, (Display * a0, Drawable a1, GC a2, XImage * a3, int a4, int a5, int a6, int a7, unsigned int a8, unsigned int a9, int a10), (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10)) \
  X(int, XShmQueryVersion, (Display * a0, int * a1, int * a2, int * a3), (a0, a1, a2, a3))

// XFixesSelectSelectionInput returns nothing, so a caller learns whether the server has the
// extension from XFixesQueryExtension, which has to be asked first. The selected changes of
// selection owner then arrive as ordinary events of the Display, numbered from the event base that
// the query gives.
#define LUMBO_X11_XFIXES_FUNCTIONS(X) \
  X(int, XFixesQueryExtension, (Display * a0, int * a1, int * a2), (a0, a1, a2)) \
  X(void, XFixesSelectSelectionInput, (Display * a0, Window a1, Atom a2, long unsigned int a3), (a0, a1, a2, a3))

// What the two Get functions return is released by the Free function of the same type, not by
// XFree. XRRGetScreenResourcesCurrent answers with what the server already knows, where
// XRRGetScreenResources may make it probe the outputs, which can take noticeably long.
// XRRUpdateConfiguration has to be handed the change events, since Xlib's own record of the screen
// size is brought up to date only through it.
#define LUMBO_X11_XRANDR_FUNCTIONS(X) \
  X(void, XRRFreeCrtcInfo, (XRRCrtcInfo * a0), (a0)) \
  X(void, XRRFreeScreenResources, (XRRScreenResources * a0), (a0)) \
  X(XRRCrtcInfo *, XRRGetCrtcInfo, (Display * a0, XRRScreenResources * a1, RRCrtc a2), (a0, a1, a2)) \
  X(XRRScreenResources *, XRRGetScreenResourcesCurrent, (Display * a0, Window a1), (a0, a1)) \
  X(int, XRRQueryExtension, (Display * a0, int * a1, int * a2), (a0, a1, a2)) \
  X(void, XRRSelectInput, (Display * a0, Window a1, int a2), (a0, a1, a2)) \
  X(int, XRRUpdateConfiguration, (XEvent * a0), (a0))

// An XcursorImage is only the client's pixels: once XcursorImageLoadCursor has made a cursor of
// it, the image can be destroyed. The cursor is a server resource of its own and is released with
// XFreeCursor, from the Xlib table.
#define LUMBO_X11_XCURSOR_FUNCTIONS(X) \
  X(XcursorImage *, XcursorImageCreate, (int a0, int a1), (a0, a1)) \
  X(void, XcursorImageDestroy, (XcursorImage * a0), (a0)) \
  X(Cursor, XcursorImageLoadCursor, (Display * a0, const XcursorImage * a1), (a0, a1))

// Contexts, keymaps and states are reference counted: each one made by a new function is matched
// by one unref, and a state keeps its keymap alive. The arguments of xkb_state_update_mask are the
// depressed, latched and locked modifiers, then the same three for the layout. All six are 32-bit
// integers, so two of them swapped in the row would still compile and give wrong keys.
#define LUMBO_X11_XKBCOMMON_FUNCTIONS(X) \
  X(struct xkb_context *, xkb_context_new, (enum xkb_context_flags a0), (a0)) \
  X(void, xkb_context_unref, (struct xkb_context * a0), (a0)) \
  X(xkb_mod_index_t, xkb_keymap_mod_get_index, (struct xkb_keymap * a0, const char * a1), (a0, a1)) \
  X(struct xkb_keymap *, xkb_keymap_new_from_names, (struct xkb_context * a0, const struct xkb_rule_names * a1, enum xkb_keymap_compile_flags a2), (a0, a1, a2)) \
  X(void, xkb_keymap_unref, (struct xkb_keymap * a0), (a0)) \
  X(xkb_keysym_t, xkb_state_key_get_one_sym, (struct xkb_state * a0, xkb_keycode_t a1), (a0, a1)) \
  X(uint32_t, xkb_state_key_get_utf32, (struct xkb_state * a0, xkb_keycode_t a1), (a0, a1)) \
  X(struct xkb_state *, xkb_state_new, (struct xkb_keymap * a0), (a0)) \
  X(xkb_layout_index_t, xkb_state_serialize_layout, (struct xkb_state * a0, enum xkb_state_component a1), (a0, a1)) \
  X(void, xkb_state_unref, (struct xkb_state * a0), (a0)) \
  X(enum xkb_state_component, xkb_state_update_mask, (struct xkb_state * a0, xkb_mod_mask_t a1, xkb_mod_mask_t a2, xkb_mod_mask_t a3, xkb_layout_index_t a4, xkb_layout_index_t a5, xkb_layout_index_t a6), (a0, a1, a2, a3, a4, a5, a6))

// These take the connection that XGetXCBConnection returns, and have an order: the extension is
// set up first, then the core keyboard's device id is asked for (-1 when that fails), then the
// keymap is made from the device, and the state from the keymap and the same device. The keymap
// and state are released by the unref functions of the table above.
#define LUMBO_X11_XKBCOMMON_X11_FUNCTIONS(X) \
  X(int32_t, xkb_x11_get_core_keyboard_device_id, (xcb_connection_t * a0), (a0)) \
  X(struct xkb_keymap *, xkb_x11_keymap_new_from_device, (struct xkb_context * a0, xcb_connection_t * a1, int32_t a2, enum xkb_keymap_compile_flags a3), (a0, a1, a2, a3)) \
  X(int, xkb_x11_setup_xkb_extension, (xcb_connection_t * a0, uint16_t a1, uint16_t a2, enum xkb_x11_setup_xkb_extension_flags a3, uint16_t * a4, uint16_t * a5, uint8_t * a6, uint8_t * a7), (a0, a1, a2, a3, a4, a5, a6, a7)) \
  X(struct xkb_state *, xkb_x11_state_new_from_device, (struct xkb_keymap * a0, xcb_connection_t * a1, int32_t a2), (a0, a1, a2))
namespace {

// Holds the opened libraries together with one pointer for each function found in them. The
// forwarders reach both through OptionalEntries().
struct TX11Entries {
  // The member initialisers further down run before this body although they are written after it,
  // so the library objects exist by the time the lookups use them.
  TX11Entries() {
    // Each table is paired with the library that exports its functions, so a row moved to another
    // table is looked up in another library. XCreateIC has no row and needs its own lookup after
    // the tables; there the plain name means the member, which hides the global function inside
    // this struct.
    LUMBO_OPTIONAL_LOOK_UP_IN(mXlib, LUMBO_X11_XLIB_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mXlibXcb, LUMBO_X11_XLIB_XCB_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mXext, LUMBO_X11_XEXT_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mXfixes, LUMBO_X11_XFIXES_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mXrandr, LUMBO_X11_XRANDR_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mXcursor, LUMBO_X11_XCURSOR_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mXkbCommon, LUMBO_X11_XKBCOMMON_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mXkbCommonX11, LUMBO_X11_XKBCOMMON_X11_FUNCTIONS)
    mXlib.LookUp(XCreateIC, "XCreateIC");
  }

  // The names carry the major version because that is the file a system has at run time; the plain
  // libX11.so usually comes with the development package only. The number also stands for the
  // binary interface that the signatures in the tables must fit, so the two change together.
  TOptionalLibrary mXlib{"libX11.so.6"};
  // A small library beside libX11, needed for XGetXCBConnection alone.
  TOptionalLibrary mXlibXcb{"libX11-xcb.so.1"};
  // The client side of MIT-SHM is exported by libXext, not by libX11.
  TOptionalLibrary mXext{"libXext.so.6"};
  TOptionalLibrary mXfixes{"libXfixes.so.3"};
  TOptionalLibrary mXrandr{"libXrandr.so.2"};
  TOptionalLibrary mXcursor{"libXcursor.so.1"};
  // libxkbcommon-x11 itself depends on this library. The loader maps one copy for a given name, so
  // a keymap made through mXkbCommonX11 can be used and released with the functions looked up
  // here.
  TOptionalLibrary mXkbCommon{"libxkbcommon.so.0"};
  TOptionalLibrary mXkbCommonX11{"libxkbcommon-x11.so.0"};
  // Every pointer member bears the name of the function it stands for. Inside the struct that name
  // is therefore the pointer, and the global function has to be written with a leading ::, as in
  // the declaration of XCreateIC below.
  LUMBO_X11_XLIB_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_X11_XLIB_XCB_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_X11_XEXT_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_X11_XFIXES_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_X11_XRANDR_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_X11_XCURSOR_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_X11_XKBCOMMON_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_X11_XKBCOMMON_X11_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  decltype(&::XCreateIC) XCreateIC = nullptr;
};

// Opened by the first call.
LUMBO_OPTIONAL_ENTRIES(TX11Entries)

// The most named values an input context is made with here.
constexpr int kInputContextValueCount = 8;

}  // namespace

extern "C" {
// C linkage gives these definitions the very symbols that the X headers declare, so the back end's
// ordinary calls bind to them. A signature in a row that differs from the header's is refused by
// the compiler here, as two C functions of one name cannot differ in their parameters.
LUMBO_X11_XLIB_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
LUMBO_X11_XLIB_XCB_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
LUMBO_X11_XEXT_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
LUMBO_X11_XFIXES_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
LUMBO_X11_XRANDR_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
LUMBO_X11_XCURSOR_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
LUMBO_X11_XKBCOMMON_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
LUMBO_X11_XKBCOMMON_X11_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)

// The pairs of name and value up to the null name, passed on with the null name after them; a
// longer list makes no context.
XIC XCreateIC(XIM method, ...) {
  // The pointer has the variadic type of the real function, which the call at the end relies on:
  // some platforms pass variadic arguments differently from fixed ones.
  const auto create = OptionalEntries().XCreateIC;
  // Null is also Xlib's own answer when it cannot make a context, so callers have one failure to
  // handle.
  if (!create) {
    return nullptr;
  }
  // C cannot hand a received "..." on to another variadic function, so the pairs are unpacked into
  // arrays and passed again one by one. The extra slot is never written: it stays null and ends
  // the list even when all eight pairs are used.
  char* names[kInputContextValueCount + 1] = {};
  // Needs no extra slot, since no value follows the final null name.
  void* values[kInputContextValueCount] = {};
  va_list list;
  va_start(list, method);
  int count = 0;
  // The caller must end the list with a null of pointer type, because a plain int 0 may be
  // narrower than what is read here. An empty list ends at once with count 0, and the real
  // function then gets a null first name.
  while (char* name = va_arg(list, char*)) {
    // Tested after a name is read and before it is stored. With eight pairs the ninth read gives
    // the null name and the loop ends normally; with nine it gives a real name while count is 8,
    // and the call is given up rather than passed on with a value missing.
    if (count == kInputContextValueCount) {
      // Every va_start needs its va_end in the same function, so this early return has one of its
      // own.
      va_end(list);
      return nullptr;
    }
    // Only the pointer is kept. The caller's strings outlive the call, so nothing is copied.
    names[count] = name;
    // Each value is taken as one pointer-sized argument, whatever its name calls for; a window id
    // or an input style is an unsigned long, as wide as a pointer on Linux. A nested list made by
    // XVaCreateNestedList is a single pointer too, so it counts as one pair however many values it
    // holds.
    values[count] = va_arg(list, void*);
    ++count;
  }
  va_end(list);
  // All the slots are passed whatever the count, and the real function stops at the first null
  // name. With two pairs, names[0] and names[1] are set and names[2] is null, so it reads four
  // arguments and that null; the rest are never looked at. A larger kInputContextValueCount needs
  // more arguments here, with the last name still closing the list.
  return create(method, names[0], values[0], names[1], values[1], names[2], values[2], names[3], values[3],
                names[4], values[4], names[5], values[5], names[6], values[6], names[7], values[7], names[8]);
}
}
