#pragma once

// The options button of the response graphs: "Icons/Options.bmp" in the theme's colours (the
// font half blended into the background), a quarter brighter under the pointer, 18 pixels
// square, 2 pixels in from the graph's bottom right corner; its menu opens 14 pixels into the
// button. Each graph class keeps its own copy of the picture, as every owner of the bitmap
// cache does. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/widgets/menus/ContextMenu.h"

#include <functional>
#include <typeinfo>

class TRecolorableBitmapView;
class TView;

inline constexpr int kGraphOptionsButtonSize = 18;

// The button, coloured, showing the menu on a release of the left button or, with
// `everyButton`, of any button; the graph inserts it among its children.
TPtr<TRecolorableBitmapView> NewGraphOptionsButton(const char* ownerClass, std::function<void()> showMenu,
                                                   bool everyButton);
template <class TGraph>
TPtr<TRecolorableBitmapView> NewGraphOptionsButton(std::function<void()> showMenu, bool everyButton) {
  return NewGraphOptionsButton(typeid(TGraph).name(), std::move(showMenu), everyButton);
}

// Again after a theme change.
void ColourGraphOptionsButton(TRecolorableBitmapView& button);
// After the graph's resize.
void PlaceGraphOptionsButton(const TView& graph, TView& button);
void ShowGraphOptionsMenu(TView& graph, const TView& button, const TContextMenuEntries& entries);
