/*
 * Defines the default constructor; the drag callbacks have empty bodies inline.
 */
#include "gui/widgets/dragbox/DragBoxParentContainerView.h"

TDragBoxParentContainerView::TDragBoxParentContainerView() = default;
