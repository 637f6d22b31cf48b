#pragma once

// TFilterDeviceDragDestView: the insertion bar of a device drag, which stands where a dragged
// device would land between the devices of a chain row (or of an effects mixer row). Its owner
// creates it hidden, places, sizes and shows it while a device is dragged over the row; the bar
// fills itself in the skin's selection colour, so that it reads as a mark of its own on every
// theme. GUI thread only.

#include "gui/core/View.h"

class TFilterDeviceDragDestView : public TView {
public:
  TFilterDeviceDragDestView(int width, int height);

  void Draw(TSurface& port) override;
};
