#pragma once

// Small enumerations of the audio side that documents store by name: the transport's play
// mode, the channels taken from an input pair and the source of tempo and transport.

#include "document/ObservableEnum.h"

struct TAudioTypes {
  // Whether the transport plays the pattern sequence or loops the current pattern.
  enum TPlayMode : int {
    kPlayModeSong = 0,
    kPlayModePattern = 1,
  };

  // The channels of an input pair that a recording takes.
  enum TChannelMixMode : int {
    kChannelMixLeft = 0,
    kChannelMixRight = 1,
    kChannelMixLeftAndRight = 2,
  };

  // Where tempo and transport come from. The plug-in follows its host whatever is chosen; the
  // other sources only name the outside clocks of the transport sync agents.
  enum TClockSource : int {
    kClockSourceInternal = 0,
    kClockSourceMidiClock = 1,
    kClockSourceAbletonLink = 2,
    kClockSourceJackTransport = 3,
  };

  // The curve that shapes a normalised value (a macro mapping's): see dsp/converters/ScalingCurves.h.
  enum TSignalScaling : int {
    kSignalScalingLogFast = 0,
    kSignalScalingLogSlow = 1,
    kSignalScalingLinear = 2,
    kSignalScalingExpSlow = 3,
    kSignalScalingExpFast = 4,
  };

  // How a level meter shows its range, and how a spectrum is drawn, scaled, summed and coloured.
  enum TMeterMode : int {
    kMeterModeDisabled = 0,
    kMeterModeMinus24Db = 1,
    kMeterModeMinus48Db = 2,
    kMeterModeMinus96Db = 3,
    kMeterModeLinear = 4,
  };
  enum TSpectrumMode : int {
    kSpectrumModeCurve = 0,
    kSpectrumModeFilledCurve = 1,
    kSpectrumModeThirdOctave = 2,
    kSpectrumModeSpectrogram = 3,
  };
  enum TSpectrumScale : int {
    kSpectrumScaleLinear = 0,
    kSpectrumScaleLogarithmic = 1,
  };
  enum TSpectrumSumming : int {
    kSpectrumSummingCombined = 0,
    kSpectrumSummingSeparately = 1,
    kSpectrumSummingMid = 2,
    kSpectrumSummingSide = 3,
  };
  enum TSpectrogramPalette : int {
    kSpectrogramPaletteDefault = 0,
    kSpectrogramPaletteRainbow = 1,
    kSpectrogramPaletteRed = 2,
    kSpectrogramPaletteGreen = 3,
    kSpectrogramPaletteBlue = 4,
  };

  // A sample loop's direction.
  enum TLoopMode : int {
    kLoopModeOff = 0,
    kLoopModeForward = 1,
    kLoopModeBackward = 2,
    kLoopModePingPong = 3,
  };

  // The resampling kernel of a sample.
  enum TSampleInterpolationMode : int {
    kSampleInterpolationNone = 0,
    kSampleInterpolationLinear = 1,
    kSampleInterpolationCubic = 2,
    kSampleInterpolationSinc = 3,
  };

  // How beat sync changes a sample's length.
  enum TSampleTimeStretchMode : int {
    kSampleTimeStretchRepitch = 0,
    kSampleTimeStretchPercussion = 1,
    kSampleTimeStretchTexture = 2,
  };

  // The song grid that note triggers snap to.
  enum TTransportQuantizationMode : int {
    kTransportQuantizationNone = 0,
    kTransportQuantizationLine = 1,
    kTransportQuantizationBeat = 2,
    kTransportQuantizationBar = 3,
  };
  // How pasted sample data meets the data under it.
  enum TSampleMixMode : int {
    kSampleMixModeAdd = 0,
    kSampleMixModeMultiply = 1,
  };
};

template <>
struct TEnumValueNames<TAudioTypes::TSampleMixMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Mix (Add)", "Modulate (Multiply)"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TMeterMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Disabled", "-24dB To 0dB", "-48dB To 0dB", "-96dB To 0dB", "Linear"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TSpectrumMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Curve", "Filled Curve", "1/3 Octave", "Spectrogram"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TSpectrumScale> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Linear", "Logarithmic"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TSpectrumSumming> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"L+R combined", "L+R separately", "M/S mid", "M/S side"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TSpectrogramPalette> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Default", "Rainbow", "Red", "Green", "Blue"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TPlayMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Song", "Pattern"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TChannelMixMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"L", "R", "L+R"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TClockSource> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Internal Clock", "MIDI Clock", "Ableton Link", "Jack Transport"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TTransportQuantizationMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"None", "Line", "Beat", "Bar"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TSignalScaling> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Log Fast", "Log Slow", "Linear", "Exp Slow", "Exp Fast"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TLoopMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Off", "Forward", "Backward", "PingPong"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TSampleInterpolationMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"None", "Linear", "Cubic", "Sinc"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TAudioTypes::TSampleTimeStretchMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Repitch", "Time-Stretch (Percussion)", "Time-Stretch (Texture)"};
    return kNames;
  }
};
