#pragma once

// The content of the phrase editor's horizontal scroller: the column header on top and the
// line grid below it, as wide as the grid. Scrolling it keeps the header's visible window and
// the grid's column cursor in step; a changed viewport scrolls the cursor's column into view.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"

class TInstrumentPhraseEditorContentView;
class TInstrumentPhraseEditorHeaderView;

class TInstrumentPhraseEditorContentScrollerView : public TScrollableContentView {
public:
  TInstrumentPhraseEditorContentScrollerView(TInstrumentPhraseEditorHeaderView* header,
                                             TInstrumentPhraseEditorContentView* grid);

  void OnResized() override;
  void OnChildResized(TView* child) override;
  // The grid's width with a phrase, else the viewport's; the viewport's height.
  TPointT<int> PreferredContentSize() const;
  void OnScrolledHorizontally() override;
  void OnViewportChanged() override;

private:
  TPtr<TInstrumentPhraseEditorHeaderView> mHeader;
  TPtr<TInstrumentPhraseEditorContentView> mGrid;
};
