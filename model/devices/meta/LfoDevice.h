#pragma once

// TLfoDevice ("*LFO"): a meta device that, once per engine tick, writes the value of a
// low-frequency oscillator into one parameter of another device (its single destination
// link). Waves: "Sin", "Saw", "Pulse", "Random" and "Custom" (a drawn envelope, one envelope
// step per line of the cycle). The frequency is a phase step in degrees per tick, shown as
// lines per cycle (TLfoDeviceTpcConverter); "Reset" sets the phase to value x 1.40625 degrees,
// after the chain's line delay.
//
// Saved members after "IsActive": "DestTrack", "DestEffect", "DestParameter" (the link; its
// range and scaling are neither saved nor used), "Amplitude", "Offset", "Frequency", "Type",
// "Reset" (only its MIDI mappings), "CustomEnvelope", "CustomEnvelopeOneShot",
// "UseAdjustedEnvelopeLength" (not undoable).
//
// The custom wave reaches the audio side as one immutable TLfoCustomWave (points, play mode,
// length and the rendered step table), built here on every change of the envelope, so that
// the audio thread allocates nothing for an edit. GUI thread; the displayed phase is written
// by the audio thread and read without locking (a stale value only affects the display).

#include "document/EnvelopePoint.h"
#include "document/ObservableValue.h"
#include "model/devices/MetaDevice.h"

#include <functional>
#include <vector>

class TEnvelope;
class TFilterDeviceParameter;
class TNonContinuesDeviceParameter;

// The custom wave as the audio side reads it. Immutable once made.
class TLfoCustomWave : public TReferenceCountable {
public:
  TLfoCustomWave(int playMode, int length, std::vector<TEnvelopePoint> points);
  ~TLfoCustomWave() override;

  int PlayMode() const { return mPlayMode; }
  int Length() const { return mLength; }
  const std::vector<TEnvelopePoint>& Points() const { return mPoints; }
  const std::vector<float>& Table() const { return mTable; }
  // The envelope step of the table's first entry.
  int TableFirstTime() const { return mTableFirstTime; }

private:
  const int mPlayMode;
  const int mLength;
  const std::vector<TEnvelopePoint> mPoints;
  std::vector<float> mTable;
  int mTableFirstTime = 0;
};

// Sent with each new custom wave; the persistent one carries none.
class TLfoCustomWaveChangedObservable : public TObservableOneShotBang {
public:
  TLfoCustomWaveChangedObservable() : mWave() {}
  explicit TLfoCustomWaveChangedObservable(const TPtr<TLfoCustomWave>& wave) : mWave(wave) {}
  const TPtr<TLfoCustomWave>& Wave() const { return mWave; }

private:
  const TPtr<TLfoCustomWave> mWave;
};

class TLfoDevice : public TMetaDevice {
public:
  enum TWave : int { kSin, kSaw, kPulse, kRandom, kCustom };
  // One step of "Reset" in degrees.
  static constexpr double kResetDegreesPerStep = 1.40625;

  // "*LFO".
  static TString DeviceName();

  TLfoDevice();
  ~TLfoDevice() override;

  // "*LFO>" and the destination parameter's name ("None" without one).
  void UpdateDisplayName() override;
  // "LFO01" (optional): active byte; then destination device and parameter, amplitude,
  // offset, frequency and type. Values are written only after every field was read; the
  // destination track becomes the LFO's own chain, and the adjusted envelope length is
  // switched off as in old songs.
  void ReadLegacyChunk(TFile& file) override;

  // The view's envelope editor window: both callbacks, or none.
  void SetExternalEditorCallbacks(std::function<bool()> isVisible, std::function<void(bool)> show);
  bool HasExternalEditor() const override;
  bool IsExternalEditorOpen() const override;
  void SetExternalEditorOpen(bool open) override;

  TFilterDeviceParameter& Amplitude() const { return *mpAmplitude; }
  TFilterDeviceParameter& Offset() const { return *mpOffset; }
  TFilterDeviceParameter& Frequency() const { return *mpFrequency; }
  TFilterDeviceParameter& Type() const { return *mpType; }
  TNonContinuesDeviceParameter& ResetParameter() const { return *mpReset; }
  TEnvelope& CustomEnvelope() const { return *mpCustomEnvelope; }

  // The custom wave of the envelope's latest content, and the event that brings each new one.
  const TPtr<TLfoCustomWave>& CustomWave() const { return mpCustomWave; }
  TLfoCustomWaveChangedObservable& CustomWaveChangedObservable() { return mCustomWaveChanged; }

  // Degrees, written by the audio side at every tick.
  float DisplayedPhase() const;
  void SetDisplayedPhase(float phase);

  TObservableBaseType<bool> mCustomEnvelopeOneShot{false};
  TObservableBaseType<bool> mUseAdjustedEnvelopeLength{true};

private:
  void OnEnvelopeChanged(TObservable* sender, int code);
  void MakeCustomWave();

  TPtr<TFilterDeviceParameter> mpAmplitude;
  TPtr<TFilterDeviceParameter> mpOffset;
  TPtr<TFilterDeviceParameter> mpFrequency;
  TPtr<TFilterDeviceParameter> mpType;
  TPtr<TNonContinuesDeviceParameter> mpReset;
  TPtr<TEnvelope> mpCustomEnvelope;
  TPtr<TLfoCustomWave> mpCustomWave;
  TLfoCustomWaveChangedObservable mCustomWaveChanged;
  float mDisplayedPhase = 0.0f;
  std::function<bool()> mIsEditorVisible;
  std::function<void(bool)> mShowEditor;
};
