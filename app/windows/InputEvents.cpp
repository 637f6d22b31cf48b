/*
 * The constructors hand their event class to TApplicationEvent, store the repeat flag as 0 or 1
 * and keep the target window behind a weak pointer.
 */
#include "app/windows/InputEvents.h"

#include "app/windows/Window.h"

TKeyboardEvent::TKeyboardEvent(const TKeyboardKey& key, int32_t keyUp, bool repeat, TWindow* window)
    : TApplicationEvent(kKeyboardEvents), mKey(key), mKeyUp(keyUp), mRepeat(repeat ? 1 : 0), mWindow(window) {}

TKeyboardEvent::~TKeyboardEvent() = default;

TMouseEvent::TMouseEvent(int32_t type, const TPointT<int>& position, bool repeat, TWindow* window)
    : TApplicationEvent(kMouseEvents), mType(type), mPosition(position), mRepeat(repeat ? 1 : 0), mWindow(window) {}

TMouseEvent::~TMouseEvent() = default;
