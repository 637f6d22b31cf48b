/*
 * Supplies the headless graph port, the plain cursor and the headless window system; what has no
 * headless counterpart answers null, false or does nothing.
 */
#include "app/platform/headless/HeadlessWindowingBackend.h"

#include "app/platform/WindowingBackend.h"
#include "app/platform/headless/HeadlessGraphPort.h"
#include "app/platform/headless/HeadlessWindowImpl.h"
#include "app/windows/Cursor.h"

namespace {

class THeadlessWindowingBackend final : public TWindowingBackend {
public:
  TSystemClipboard* ProcessClipboard() override { return nullptr; }
  void RegisterCursor() override { TCursor::CreateInstance()->OnCreated(); }
  void RegisterSurfaceRegistry() override {}
  void RegisterGraphPort() override { TGraphPort::CreateInstanceOf<THeadlessGraphPort>()->OnCreated(); }
  bool HasSurfaceRegistry() const override { return false; }
  void DestroySurfaceRegistry() override {}
};

}  // namespace

void InstallHeadlessWindowingBackend() {
  // Static, because the installers are given bare pointers: both objects live until the program
  // exits, and a second call installs the same two again.
  static THeadlessWindowingBackend backend;
  static THeadlessWindowSystem windowSystem;
  InstallWindowingBackend(&backend);
  InstallNativeWindowSystem(&windowSystem);
}
