#pragma once

// TCursor: the mouse cursor of one plug-in instance (a per-instance singleton): the shape shown
// by index with its pin, the pointer's position in screen pixels, which buttons are held, and
// whether a drag cursor is shown. The statics are what views and windows call; they act on the
// current instance's cursor, and without one no button counts as held, the pointer sits at
// (0, 0) and nothing is shown.
//
// This class is the platform-neutral part: it keeps the shape and the pin, and its platform
// operations do nothing (a cursor without a display). The X11 implementation (TCursorImpl,
// app/platform/x11/X11Cursor.h) loads the skin's cursors and talks to the server.
//
// Shapes by index: 0 the default arrow, 1 to 7 the drag and drop shapes, 8 busy, 9 the empty
// (hidden) cursor, 10 the text cursor ... 34 (kCursorFileNames below); -1 is no cursor image.
// GUI thread only.

#include "app/events/AppGlobalStorageSlots.h"
#include "base/globals/Singleton.h"
#include "base/values/Point.h"

class TCursor : public TSingleton<TCursor> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotCursor;

  enum TButton : int {
    kPrimaryButton = 0,
    kSecondaryButton = 1,
    kMiddleButton = 2,
  };

  // How SetCursor treats the pin: 0 sets and pins the shape, 1 sets it and unpins, 2 sets it
  // only while no shape is pinned; other modes do nothing.
  enum TSetMode : int {
    kSetAndPin = 0,
    kSetAndUnpin = 1,
    kSetUnlessPinned = 2,
  };

  static constexpr int kNoCursor = -1;
  static constexpr int kBusyCursor = 8;
  static constexpr int kEmptyCursor = 9;
  static constexpr int kCursorCount = 35;
  // The files of the shapes, by index, in the folder "Skin/Cursors" of the resources.
  static const char* const kCursorFileNames[kCursorCount];
  // The order in which they load: the index order, except that 6 comes before 5 and 17 last.
  static const int kCursorLoadOrder[kCursorCount];

  TCursor() = default;
  ~TCursor() override = default;
  TCursor(const TCursor&) = delete;
  TCursor& operator=(const TCursor&) = delete;

  // ---- what views and windows call (the current instance's cursor)
  static void SetCursor(int shape, int mode);
  // The shape shown (0 at start).
  static int ShownCursor();
  static bool IsCursorPinned();
  static bool IsPrimaryButtonDown();
  static bool IsSecondaryButtonDown();
  static bool IsMiddleButtonDown();
  static TPointT<int> ScreenPosition();
  static void SetScreenPosition(const TPointT<int>& point);
  // Set while the mouse handler shows a drag cursor.
  static bool IsDragCursorShown();
  static void SetDragCursorShown(bool shown);

  // Tests: answer the button questions with this function instead of the platform; null
  // uninstalls.
  using TButtonQuery = bool (*)(TButton button);
  static void InstallButtonQuery(TButtonQuery query);

  // ---- the instance
  void Set(int shape, int mode);
  int CurrentIndex() const { return mCurrentIndex; }
  bool IsPinned() const { return mPinned; }

  // ---- the platform's operations
  virtual TPointT<int> GetMousePosition() const { return {0, 0}; }
  virtual void SetMousePosition(const TPointT<int>& point) {}
  // Shows the shape; the current index is still the previous one while it runs.
  virtual void ApplyCursor(int index) {}
  // Whether the button is held now (with swapped buttons the primary one is the right one).
  virtual bool IsButtonDown(TButton button) const { return false; }

private:
  static bool ButtonDown(TButton button);

  int mCurrentIndex = 0;
  bool mPinned = false;
  bool mDragCursorShown = false;
};
