/*
 * Climbs the parent chain with dynamic_cast, starting above the view, so a host never finds
 * itself.
 */
#include "views/devices/FilterDeviceViewHost.h"

#include "gui/core/View.h"

TFilterDeviceViewHost* TFilterDeviceViewHost::Enclosing(const TView* view) {
  for (TView* ancestor = view ? view->Parent() : nullptr; ancestor; ancestor = ancestor->Parent()) {
    if (auto* host = dynamic_cast<TFilterDeviceViewHost*>(ancestor)) {
      return host;
    }
  }
  return nullptr;
}
