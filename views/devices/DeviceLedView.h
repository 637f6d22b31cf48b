#pragma once

// TDeviceLedView: a status light of a device view, the skin's LED inset by one pixel with a
// black outline. A derived light reads its device state in OnUpdate and passes it to Follow,
// which does nothing while the light or an ancestor is hidden (so a hidden light keeps its
// colour and catches up with the pass that showing it runs) and invalidates only when the
// colour changes, so a steady state costs no redraw. GUI thread only.

#include "base/values/Color.h"
#include "gui/core/View.h"

class TDeviceLedView : public TView {
public:
  TDeviceLedView(const TColor& off, const TColor& on);

  void Draw(TSurface& port) override;

  TColor Colour() const { return mColour; }

protected:
  void Follow(bool lit);

private:
  TColor mColour;
  TColor mOff;
  TColor mOn;
};
