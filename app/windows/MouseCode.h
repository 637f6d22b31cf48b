#pragma once

// EMouseCode: the one set of mouse codes, from the window system's translated events
// (TMouseEvent, InputEvents.h) through the window tree to every mouse call of the toolkit's
// views. A button's release follows its press by three (kMouseLeftDown + 3 is kMouseLeftUp),
// its double click by six.

#include <cstdint>

enum EMouseCode : int32_t {
  kMouseMove = 0,
  kMouseLeftDown = 1,
  kMouseRightDown = 2,
  kMouseMiddleDown = 3,
  kMouseLeftUp = 4,
  kMouseRightUp = 5,
  kMouseMiddleUp = 6,
  kMouseLeftDoubleClick = 7,
  kMouseRightDoubleClick = 8,
  kMouseMiddleDoubleClick = 9,
  kMouseWheelUp = 10,
  kMouseWheelDown = 11,
  kMouseWheelLeft = 12,
  kMouseWheelRight = 13,
};
