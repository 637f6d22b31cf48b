#pragma once

// TCursor: the mouse pointer as the windows ask about it: which buttons are held, where it is
// (screen pixels) and which shape is shown. The window system installs the queries that answer
// it; without them no button counts as held, the pointer sits at (-1, -1) and moving it does
// nothing. The shape shown is kept here (a native cursor follows it once the window system
// installs a shape hook). GUI thread only.

#include "base/values/Point.h"

class TCursor {
public:
  enum TButton : int {
    kPrimaryButton = 0,
    kSecondaryButton = 1,
    kMiddleButton = 2,
  };
  // Whether the button is held now; null uninstalls.
  using TButtonQuery = bool (*)(TButton button);

  static bool IsPrimaryButtonDown();
  static bool IsSecondaryButtonDown();
  static bool IsMiddleButtonDown();

  static void InstallButtonQuery(TButtonQuery query);

  // How SetCursor treats the pin: 0 sets and pins the shape, 1 sets it and unpins, 2 sets it
  // only while no shape is pinned.
  enum TSetMode : int {
    kSetAndPin = 0,
    kSetAndUnpin = 1,
    kSetUnlessPinned = 2,
  };
  // Shapes by index (0 the arrow, 9 the hidden cursor); -1 sets nothing.
  static void SetCursor(int shape, int mode);
  // The shape shown (0 at start).
  static int ShownCursor();
  static bool IsCursorPinned();
  // Called with each shape set; null uninstalls.
  using TShapeHook = void (*)(int shape);
  static void InstallShapeHook(TShapeHook hook);

  using TPositionQuery = TPointT<int> (*)();
  using TPositionSetter = void (*)(const TPointT<int>& point);
  static TPointT<int> Position();
  static void SetPosition(const TPointT<int>& point);
  static void InstallPositionQuery(TPositionQuery query, TPositionSetter setter);
};
