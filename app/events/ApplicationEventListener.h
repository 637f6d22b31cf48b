#pragma once

// TApplicationEventListener: the base of whatever hears the application events of its plug-in
// instance (windows, the timer dispatcher, the clipboard, the keyboard and mouse handlers, the
// file handler, hosted plug-in editors). A listener registers with its instance's event queue
// when it is made and leaves it when it dies, so the order of construction is the order in
// which listeners see an event, and that order decides who can consume it.
//
// The queue must exist before a listener is made (the windowing start-up creates it). Made and
// destroyed on the GUI thread.

#include "app/events/GuiObject.h"
#include "base/globals/Singleton.h"

#include <cstdint>

class TApplicationEvent;

class TApplicationEventListener : public TGuiObject, public TGlobalStorageAware {
public:
  TApplicationEventListener();
  ~TApplicationEventListener() override;

  // The categories the listener cares about (TApplicationEvent::TCategory bits). The queue
  // does not filter by it: every listener tests the category of what it receives.
  virtual int32_t EventMask() const = 0;
  // Non-zero passes the event on to the next listener, 0 consumes it.
  virtual int32_t HandleEvent(TApplicationEvent* event) = 0;
};
