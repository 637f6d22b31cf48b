#pragma once

// TWindowingBackend: what the windowing start-up (app/services/WindowingStartUp.h) asks of the
// window system the program runs on: the process's system clipboard, and the per-instance
// objects that only the back end can make (the mouse cursors, the registry of its surfaces, the
// graph port). The X11 back end (app/platform/x11/X11WindowingBackend.h) is installed by the
// program's start-up before the first instance starts; without one the start-up makes none of
// these, and the layers below see no graph port, cursor or system clipboard.
//
//   InstallWindowingBackend(&backend);   // process-wide, kept until replaced
//   StartWindowingAndGraphics();         // asks InstalledWindowingBackend()
//
// No window system's types appear here. Process-wide; installed on the thread that starts the
// instances, before the first one.

class TSystemClipboard;

class TWindowingBackend {
public:
  virtual ~TWindowingBackend() = default;

  // The process's clipboard exchange with the desktop, or null.
  virtual TSystemClipboard* ProcessClipboard() = 0;

  // Each makes the current instance's object and registers its creator for later instances.
  virtual void RegisterCursor() = 0;
  virtual void RegisterSurfaceRegistry() = 0;
  virtual void RegisterGraphPort() = 0;

  virtual bool HasSurfaceRegistry() const = 0;
  virtual void DestroySurfaceRegistry() = 0;
};

// Null removes the back end.
void InstallWindowingBackend(TWindowingBackend* backend);
TWindowingBackend* InstalledWindowingBackend();
