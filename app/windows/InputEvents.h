#pragma once

// The keyboard and mouse events of the application event queue. Both are addressed to one
// window by a weak pointer: a window that died meanwhile leaves the event without a target.
//
//   queue->SendEvent(new TMouseEvent(kMouseLeftDown, {10, 4}, false, window));

#include "app/events/ApplicationEvent.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/MouseCode.h"
#include "base/core/WeakPtr.h"
#include "base/values/Point.h"

#include <cstdint>

class TWindow;

class TKeyboardEvent : public TApplicationEvent {
public:
  // keyUp: 0 the key went down, 1 it went up; repeat: a held key's system repeat.
  TKeyboardEvent(const TKeyboardKey& key, int32_t keyUp, bool repeat, TWindow* window);
  ~TKeyboardEvent() override;

  TKeyboardKey Key() const { return mKey; }

  TKeyboardKey mKey;
  int32_t mKeyUp;
  uint8_t mRepeat;
  TWeakPtr<TWindow> mWindow;
};

class TMouseEvent : public TApplicationEvent {
public:
  // The codes are the toolkit's own (MouseCode.h).
  using TType = EMouseCode;

  // position: in the window's UI units; (-1, -1) tells a window that the mouse left it.
  TMouseEvent(int32_t type, const TPointT<int>& position, bool repeat, TWindow* window);
  ~TMouseEvent() override;

  int32_t mType;
  TPointT<int> mPosition;
  uint8_t mRepeat;
  TWeakPtr<TWindow> mWindow;
};
