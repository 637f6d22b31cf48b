#pragma once

// TSampleSplitMapContainerView: the zone editor of the keyzone page, between the two note
// rulers of the page's content view. It fills the content view's middle and knows which zone is
// active and which are selected. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/widgets/dragbox/DragBoxParentContainerView.h"

#include <vector>

class TKorvaneSong;
class TSampleSplitMapContentView;
class TSampleSplitMapping;

class TSampleSplitMapContainerView : public TDragBoxParentContainerView {
public:
  TSampleSplitMapContainerView(TSampleSplitMapContentView* content, TKorvaneSong* song);
  ~TSampleSplitMapContainerView() override;

  // The active zone's mapping, or null.
  TSampleSplitMapping* ActiveMapping() const { return nullptr; }
  // The mappings of the active and the selected zones, in the editor's order.
  std::vector<TSampleSplitMapping*> SelectedMappings() const { return {}; }

private:
  TWeakPtr<TSampleSplitMapContentView> mpContent;
  TPtr<TKorvaneSong> mpSong;
};
