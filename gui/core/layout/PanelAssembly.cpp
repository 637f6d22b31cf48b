/*
 * Both helpers forward to the view's own methods; FixViewSize sizes the view first, then pins both
 * axes.
 */
#include "gui/core/layout/PanelAssembly.h"

#include "gui/core/View.h"
#include "gui/core/layout/SizePolicy.h"

void AppendChildView(TView& parent, TView* child) { parent.InsertChild(child, parent.ChildCount()); }

void FixViewSize(TView& view, int width, int height) {
  view.SetSize(width, height);
  view.SetLengthPolicies(new TFixedLength(width), new TFixedLength(height));
}
