#pragma once

// TAudioMeterDbLegendView: the dB scale beside an audio meter, a tick and a number per entry of
// 3, 0, -3 ... -96 dB that fits without its label touching the one above. The owner copies its
// meter's range and bar length into it; "0" is always shown, "-INF" stands for -100 dB and
// below.
//
//   legend->SetRange(meter->Range());
//   legend->SetMeterLength(meter->BarLength());
//
// GUI thread only.

#include "dsp/audio/MeterScales.h"
#include "gui/core/View.h"

#include <vector>

class TString;

class TAudioMeterDbLegendView : public TView {
public:
  struct TScaleEntry {
    float mDb = 0.0f;
    int mY = 0;
    bool operator==(const TScaleEntry&) const = default;
  };

  TAudioMeterDbLegendView();

  const TMeterScale& Range() const { return mRange; }
  void SetRange(const TMeterScale& range);
  // -1 uses the legend's own height; a shorter meter is centred on it.
  int MeterLength() const { return mMeterLength; }
  void SetMeterLength(int length);

  // The entries from the top, y relative to the view; two labels of `lineHeight` never overlap.
  std::vector<TScaleEntry> ComputeScaleEntries(int lineHeight) const;
  // The number of an entry: the dB cut to a whole number, "-INF" at -100 and below.
  static TString EntryLabel(float db);
  // Where entry `index` at `y` puts its label of that height, relative to the view.
  TRectT<int> LabelRect(int index, int y, int textHeight) const;

  void Draw(TSurface& port) override;

private:
  TMeterScale mRange{-48.0f, 0.0f, 1};
  int mMeterLength = -1;
};
