#pragma once

// TCursorImpl: the mouse cursor of an instance over the process's X11 connection
// (X11Display.h). Construction loads the skin's 35 cursors from "Skin/Cursors" of the resource
// folder, in TCursor's load order, into X cursors (Xcursor images); a missing file gives the
// standard left pointer, and a file that cannot be read ends the construction with a
// TReadableException naming it. The shape is defined on every window of the instance (those of
// the installed X11 window system made for it); applying the index already shown sends nothing
// unless a window is new.
//
// The pointer: XQueryPointer for its position and buttons (the primary button is logical
// button 1, which the server's pointer mapping puts on the physical right button for swapped
// buttons), XWarpPointer to move it, only while a window of the program holds the pointer.
// Without a display every answer is "no button, (0, 0)" and nothing is shown.
//
// RegisterCursor creates the current instance's cursor and registers it for later instances
// (TSingleton's creator and destroyer). GUI thread only.

#include "app/windows/Cursor.h"
#include "base/text/String.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TX11Display;
struct TCursorImage;

class TCursorImpl : public TCursor {
public:
  TCursorImpl();
  ~TCursorImpl() override;

  TPointT<int> GetMousePosition() const override;
  void SetMousePosition(const TPointT<int>& point) override;
  void ApplyCursor(int index) override;
  bool IsButtonDown(TButton button) const override;

  // The X cursor of an index (the cursor without an image for -1); 0 without a display.
  unsigned long CursorHandle(int index) const;
  // Tests: how many window cursor definitions were sent.
  int DefinitionCount() const { return mDefinitionCount; }

  // The path of a skin cursor file: the resource folder, "Skin/Cursors/" and the name.
  static TString SkinCursorPath(const char* fileName);
  // Reads a cursor file into an image; throws the resource error naming the path when the file
  // cannot be read or is no cursor file the reader takes.
  static TCursorImage ReadSkinCursorFile(const TString& path);

private:
  // The X cursor of one skin file (the left pointer when it does not exist).
  unsigned long LoadSkinCursor(const char* fileName);
  void Unload();

  TX11Display* mDisplay = nullptr;
  unsigned long mCursors[kCursorCount] = {};
  unsigned long mNoImageCursor = 0;
  // The index last defined and the windows that have it.
  int mDefinedIndex = -2;
  std::vector<unsigned long> mDefinedWindows;
  int mDefinitionCount = 0;
};

void RegisterCursor();
