#pragma once

// TPatternTrackAutomationCache: the per-track table that finds the first and last command of
// every effect number fast. This form holds the switch and the two updates its track calls:
// a changed effect column and a rebuild. While switched off (a clipboard copy of a track) the
// updates do nothing.

#include "base/core/ReferenceCountable.h"
#include "model/pattern/PatternLineEffectColumn.h"

class TPatternTrackAutomationCache : public TReferenceCountable {
public:
  TPatternTrackAutomationCache() = default;
  ~TPatternTrackAutomationCache() override = default;

  bool IsEnabled() const { return mEnabled; }
  void SetEnabled(bool enabled) { mEnabled = enabled; }

  // An effect column of a line changed from the old to the new value.
  void OnEffectColumnChanged(int column, const TPatternLineEffectColumn& oldValue,
                             const TPatternLineEffectColumn& newValue) {}
  // Recomputes the whole table.
  void Rebuild() {}

private:
  bool mEnabled = true;
};
