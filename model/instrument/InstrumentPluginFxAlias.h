#pragma once

// TInstrumentPluginFxAlias: the plug-in effect an instrument plays instead of a plug-in of its
// own: a track index and the device position in that track's chain, -1 each when unset. Saved
// as "track,device"; a text that is not exactly two ints leaves the value as it was.

#include "document/ObservableValue.h"

struct TInstrumentPluginFxAlias {
  int mTrackIndex = -1;
  int mDeviceIndex = -1;

  bool IsSet() const { return mTrackIndex >= 0 && mDeviceIndex >= 0; }
};

template <>
struct TValueText<TInstrumentPluginFxAlias>
    : TIntPairValueText<TInstrumentPluginFxAlias, &TInstrumentPluginFxAlias::mTrackIndex,
                        &TInstrumentPluginFxAlias::mDeviceIndex> {};
