/*
 * Checks a remembered position against the nearest work area and writes the observable only when
 * it is forgotten.
 */
#include "views/prefs/PreferenceMembers.h"

#include "app/graphics/port/ScreenGeometry.h"

void ForgetPositionOutsideWorkArea(TObservableBaseType<TPointT<int>>& position) {
  const TPointT<int> stored = position.Value();
  if (stored != TPointT<int>(-1, -1) && IsScreenKnown() && !GetScreenWorkArea(stored).ContainsPoint(stored)) {
    position.SetValue(TPointT<int>(-1, -1));
  }
}
