#pragma once

// The theme colour a device view paints with, read at every paint so that a theme change shows
// at once; white where the instance has no theme yet (a view drawn before the preferences are
// made), so nothing paints in an undefined colour.

#include "base/values/Color.h"
#include "gui/skin/SkinColors.h"

inline TColor DeviceThemeColor(TObservableBaseType<TColor> TSkinColors::*member) {
  const TSkinColors* theme = TSkinColors::Instance();
  return theme ? (theme->*member).Value() : TColor(255, 255, 255);
}
