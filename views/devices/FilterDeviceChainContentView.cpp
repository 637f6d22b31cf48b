#include "views/devices/FilterDeviceChainContentView.h"

#include "views/devices/FilterDeviceView.h"

TFilterDeviceChainContentView::TFilterDeviceChainContentView() = default;

TFilterDeviceChainContentView::~TFilterDeviceChainContentView() = default;

void TFilterDeviceChainContentView::ShowContextMenu(TFilterDeviceView* deviceView, const TPointT<int>& point) {
  if (deviceView) {
    deviceView->ShowContextMenu(point, ChainMenuEntries());
  }
}

TFilterDeviceChainContentView* TFilterDeviceChainContentView::Enclosing(const TView* view) {
  for (TView* ancestor = view ? view->Parent() : nullptr; ancestor; ancestor = ancestor->Parent()) {
    if (auto* content = dynamic_cast<TFilterDeviceChainContentView*>(ancestor)) {
      return content;
    }
  }
  return nullptr;
}
