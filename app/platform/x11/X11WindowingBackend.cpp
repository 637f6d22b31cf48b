/*
 * Gathers the X11 clipboard, cursor, surface and graph port functions behind the windowing
 * interface and installs them along with the keyboard layout compiler.
 */
#include "app/platform/x11/X11WindowingBackend.h"

#include "app/keyboard/KeyboardLayout.h"
#include "app/platform/WindowingBackend.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "app/platform/x11/SurfaceImpl.h"
#include "app/platform/x11/X11Clipboard.h"
#include "app/platform/x11/X11Cursor.h"
#include "app/platform/x11/XkbKeyboardLayout.h"

namespace {

// Holds no state of its own; each method forwards to a free function or to the surface registry.
class TX11WindowingBackend final : public TWindowingBackend {
public:
  TSystemClipboard* ProcessClipboard() override { return ProcessX11Clipboard(); }
  // The leading :: is needed: without it the name would find this method and call itself forever.
  // The same goes for RegisterGraphPort.
  void RegisterCursor() override { ::RegisterCursor(); }
  void RegisterSurfaceRegistry() override { RegisterSurfaceImplGlobals(); }
  void RegisterGraphPort() override { ::RegisterGraphPort(); }
  bool HasSurfaceRegistry() const override { return TSurfaceImplGlobals::Instance() != nullptr; }
  void DestroySurfaceRegistry() override { TSurfaceImplGlobals::DestroyInstance(); }
};

std::unique_ptr<TKeyboardLayout> X11CompileKeyboardLayout(const char* name) { return TXkbKeyboardLayout::Compile(name); }

}  // namespace

// Repeated calls pass the same two pointers, since the static object is built only once.
void InstallX11WindowingBackend() {
  // Made on first use and kept for the process, like the connection it stands for.
  static TX11WindowingBackend backend;
  InstallWindowingBackend(&backend);
  SetKeyboardLayoutCompiler(&X11CompileKeyboardLayout);
}
