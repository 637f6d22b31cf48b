#pragma once

// TInstrumentPluginFxAlias: the plug-in effect an instrument plays instead of a plug-in of its
// own: a track index and the device position in that track's chain, -1 each when unset. Saved
// as "track,device"; a text that is not exactly two ints leaves the value as it was.

#include "document/ObservableValue.h"

struct TInstrumentPluginFxAlias {
  int mTrackIndex = -1;
  int mDeviceIndex = -1;

  // -1 in either half is no alias; other indices outside the song lead to no device.
  bool IsSet() const { return mTrackIndex != -1 && mDeviceIndex != -1; }
};

template <>
struct TValueText<TInstrumentPluginFxAlias>
    : TIntPairValueText<TInstrumentPluginFxAlias, &TInstrumentPluginFxAlias::mTrackIndex,
                        &TInstrumentPluginFxAlias::mDeviceIndex> {};
