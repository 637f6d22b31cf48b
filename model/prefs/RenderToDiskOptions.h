#pragma once

// The choices of the render dialogs that the player preferences keep as their defaults: how
// fast a song is rendered to disk, in which sample format and at which quality, and the bit
// depth of a rendering into an instrument (the same three formats).
//
// The option objects themselves: the API start-up makes one of each and holds it for the
// process's instances, and the render dialogs will bind to their values; they hold no values
// yet, since no dialog exists.

#include "base/core/ReferenceCountable.h"
#include "document/ObservableEnum.h"

struct TRenderToDiskOptions : public TReferenceCountable {
  enum TRenderPriority : int {
    kRenderPriorityLow = 0,
    kRenderPriorityHigh = 1,
  };
  enum TFormat : int {
    kFormat16Bit = 0,
    kFormat24Bit = 1,
    kFormat32Bit = 2,
  };
  enum TQualityMode : int {
    kQualityModeDefault = 0,
    kQualityModePrecise = 1,
  };
};

struct TRenderToInstrumentOptions : public TReferenceCountable {
  enum TBitDepthMode : int {
    kBitDepth16Bit = 0,
    kBitDepth24Bit = 1,
    kBitDepth32Bit = 2,
  };
};

template <>
struct TEnumValueNames<TRenderToDiskOptions::TRenderPriority> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Low (render in background)", "High (as fast as possible)"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TRenderToDiskOptions::TFormat> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"16 Bit", "24 Bit", "32 Bit"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TRenderToDiskOptions::TQualityMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Default (as played)", "Precise (HQ, but slow)"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TRenderToInstrumentOptions::TBitDepthMode> {
  static TObservableEnumBase::TNames Names() { return TEnumValueNames<TRenderToDiskOptions::TFormat>::Names(); }
};
