#pragma once

// TApplicationEvent: something that happened to the editor side of one plug-in instance (a
// frame begins or ends, the GUI is idle, a document is released, created or saved, the
// clipboard or the hardware changed, a key or the mouse was used). Events travel through the
// instance's event queue (ApplicationEventQueue.h) to its listeners, which tell the kinds apart
// by class (ApplicationEvents.h) and by category.
//
// Events are counted and come from the framework allocator; whoever holds the last reference
// deletes them. A new event has no reference yet: SendEvent may be given one straight from new.

#include "base/core/ReferenceCountable.h"
#include "base/globals/Singleton.h"

#include <cstdint>

class TApplicationEvent : public TReferenceCountable, public TGlobalStorageAware {
public:
  // Bit values, so that a listener can name a set of them (EventMask).
  enum TCategory : int32_t {
    kKeyboardEvents = 1,
    kMouseEvents = 2,
    kApplicationEvents = 4,
  };

  explicit TApplicationEvent(int32_t category) : mCategory(category) {}
  ~TApplicationEvent() override = default;
  TApplicationEvent(const TApplicationEvent&) = delete;
  TApplicationEvent& operator=(const TApplicationEvent&) = delete;

  int32_t Category() const { return mCategory; }

private:
  const int32_t mCategory;
};
