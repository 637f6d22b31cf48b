#pragma once

// The choices of the render dialogs that the player preferences keep as their defaults: how
// fast a song is rendered to disk, in which sample format and at which quality, and the bit
// depth of a rendering into an instrument (the same three formats).
//
// The option objects themselves: the API start-up makes one of each and holds it for the
// process's instances, and the render dialogs bind to their values. Nothing saves them and
// nothing here checks them: a dialog session starts from these values each time the process
// runs (the preference document's render defaults are separate values).

#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "document/ObservableEnum.h"

#include <utility>

struct TRenderToDiskOptions : public TReferenceCountable, public TWeakReferenceable {
  enum TRenderSection : int {
    kRenderSectionEntireSong = 0,
    kRenderSectionSequenceSelection = 1,
    kRenderSectionPatternSelection = 2,
  };
  enum TSampleRate : int {
    kSampleRate22050 = 0,
    kSampleRate44100 = 1,
    kSampleRate48000 = 2,
    kSampleRate88200 = 3,
    kSampleRate96000 = 4,
    kSampleRate192000 = 5,
  };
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

  TObservableEnum<TRenderSection> mRenderSection{kRenderSectionEntireSong};
  TObservableEnum<TQualityMode> mQualityMode{kQualityModeDefault};
  TObservableEnum<TSampleRate> mSampleRate{kSampleRate44100};
  TObservableEnum<TFormat> mFormat{kFormat16Bit};
  TObservableBaseType<bool> mRenderTracksIndividually{false};
  TObservableEnum<TRenderPriority> mRenderPriority{kRenderPriorityHigh};
  TObservableBaseType<bool> mRenderPatternsIndividually{false};
  TObservableBaseType<bool> mUseAutomaticNaming{false};
  TObservableBaseType<bool> mOpenDestinationFolder{false};
  TObservableBaseType<bool> mRenderIntoNewInstrument{false};
  TObservableBaseType<TDirectory> mDestinationDirectory;
  TObservableBaseType<TString> mFileName;
  TObservableBaseType<TString> mAutomaticNamingPattern;
  // The chosen sequence range (first and last sequence slot) and the sub-line offset at its start.
  std::pair<int, int> mSequenceSelectionRange{0, 0};
  int mSequenceSelectionLineOffset = 0;
  // The chosen pattern lines (first and last) and the pattern's sequence slot.
  std::pair<int, int> mPatternSelectionLineRange{0, 0};
  int mPatternSelectionSequenceIndex = 0;
  // The tracks that a pattern selection covers; -1 for no selected track.
  int mPatternSelectionFirstTrack = -1;
  int mPatternSelectionLastTrack = -1;
};

struct TRenderToInstrumentOptions : public TReferenceCountable {
  enum TBitDepthMode : int {
    kBitDepth16Bit = 0,
    kBitDepth24Bit = 1,
    kBitDepth32Bit = 2,
  };
  enum TChannels : int {
    kChannelsAuto = 0,
    kChannelsMono = 1,
    kChannelsStereo = 2,
  };

  TObservableEnum<TBitDepthMode> mBitDepthMode{kBitDepth16Bit};
  TObservableEnum<TChannels> mChannels{kChannelsAuto};
  TObservableBaseType<int> mFirstNote{36};
  TObservableBaseType<int> mLastNote{72};
  TObservableBaseType<int> mNoteStep{12};
  TObservableBaseType<int> mFirstVelocity{0};
  TObservableBaseType<int> mLastVelocity{127};
  TObservableBaseType<int> mVelocityLayerCount{1};
  TObservableBaseType<float> mNoteLengthMilliseconds{500.0f};
  TObservableBaseType<int> mMaxReleaseSeconds{8};
  TObservableBaseType<float> mSilenceThresholdMilliseconds{500.0f};
  TObservableBaseType<int> mRoundRobinCount{4};
  TObservableBaseType<bool> mNormalizeSamples{false};
  TObservableBaseType<bool> mTrimSilence{false};
  TObservableBaseType<bool> mCreateLoopedSamples{true};
  TObservableBaseType<int> mTargetInstrumentIndex{0};
  TObservableBaseType<int> mPluginProgramIndex{0};
};

template <>
struct TEnumValueNames<TRenderToDiskOptions::TRenderSection> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Entire Song", "Selection in Sequence", "Selection in Pattern"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TRenderToDiskOptions::TSampleRate> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"22050 Hz", "44100 Hz", "48000 Hz", "88200 Hz", "96000 Hz", "192000 Hz"};
    return kNames;
  }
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

template <>
struct TEnumValueNames<TRenderToInstrumentOptions::TChannels> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Auto", "Mono", "Stereo"};
    return kNames;
  }
};
