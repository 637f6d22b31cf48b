#pragma once

// TPatternTrackEnvelope: one automation envelope of a pattern slot. It names its parameter by
// position, the device at mDeviceIndex in the chain of the song's sequencer track at the
// envelope's track index and the parameter at mParameterIndex of that device, resolved on
// demand; its curve's time unit is 1/256 line and its length the pattern's lines * 256.
//
// Everything runs on the document's GUI thread.

#include "base/core/Ptr.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "model/devices/Envelope.h"
#include "model/pattern/PatternTrackEnvelopeContentChangedObservable.h"

#include <vector>

class TFile;
class TFilterDevice;
class TFilterDeviceParameter;
class TPatternSongContext;

class TPatternTrackEnvelope : public TDocumentNode {
public:
  // Time units per pattern line.
  static constexpr int kUnitsPerLine = 256;

  // Both indices -1, a "Lines" curve (the form readers create).
  TPatternTrackEnvelope();
  // The curve with the settings, length lines * 256 and the points added (quantised).
  TPatternTrackEnvelope(int deviceIndex, int parameterIndex, TEnvelope::TPlayMode playMode,
                        TEnvelope::TPolarity polarity, float valueQuantum, int timeQuantum,
                        const std::vector<TEnvelopePoint>& points, int numberOfLines);
  ~TPatternTrackEnvelope() override;

  // The cached track index, else the owning automation's.
  int GetTrackIndex() const;
  int GetPatternIndex() const;
  void SetCachedIndices(int trackIndex, int patternIndex);
  // Null for a null song, an unset index or one outside the song's tracks or the chain.
  TFilterDevice* GetDevice(const TPatternSongContext* song) const;
  TFilterDeviceParameter* GetParameter(const TPatternSongContext* song) const;
  // Through the envelope's own document.
  TFilterDeviceParameter* GetParameter() const;

  // One envelope chunk of the old binary song format; a short read throws "Unexpected end of
  // file!".
  void ReadLegacy(TFile& file, int trackIndex, int patternIndex, int numberOfLines);

  TEnvelope& Envelope() const { return *mpEnvelope; }
  // Observers attach here; every curve change sends a fresh copy with the details.
  TPatternTrackEnvelopeContentChangedObservable& ContentChangedObservable() { return mContentChanged; }

  TObservableBaseType<int> mDeviceIndex{-1};
  TObservableBaseType<int> mParameterIndex{-1};

private:
  void Register();
  void OnCurveChanged(TObservable* sender, int code);

  TPtr<TEnvelope> mpEnvelope;
  int mCachedTrackIndex = -1;
  int mCachedPatternIndex = -1;
  TPatternTrackEnvelopeContentChangedObservable mContentChanged;
};
