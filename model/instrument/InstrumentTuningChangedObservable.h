#pragma once

// TInstrumentTuningChangedObservable: one change of an instrument's tuning. The global
// properties keep one without data as the holder of everyone's notifiers; each change is a
// fresh event that carries its own copy of the frequency ratios (empty for equal
// temperament), so a receiver on another thread never reads the document's list.

#include "document/Observable.h"

#include <utility>
#include <vector>

class TInstrumentTuningChangedObservable : public TObservableOneShotBang {
public:
  TInstrumentTuningChangedObservable() = default;
  explicit TInstrumentTuningChangedObservable(std::vector<double> ratios) : mRatios(std::move(ratios)) {}

  const std::vector<double>& Ratios() const { return mRatios; }

private:
  std::vector<double> mRatios;
};
