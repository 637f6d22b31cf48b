#pragma once

// TDelayDevice ("Delay"): a stereo echo with two independent lines, one fed by each input
// channel. Each line has its own delay time (milliseconds, or whole song lines plus a
// fraction of a line while "Line Sync" is on), its own feedback and its own output pan; a
// common send level feeds both lines and the dry signal can be muted. "Sync L DelayTime" and
// "Sync R DelayTime" are one-shot commands: a number of lines that the audio side turns into
// the line's milliseconds, after which they rest at -1 again.
//
// Saved members after "IsActive": "LDelay", "RDelay", "LFeedback", "RFeedback", "TrackSend",
// "LineSync", "LSetSyncedDelay", "RSetSyncedDelay" (their values are not saved), "LTapPan",
// "RTapPan", "MuteDrySignal", "LSyncTime", "RSyncTime", "LSyncOffset", "RSyncOffset".
//
// The default delay is one song line of the running engine, read once at construction
// (1 .. 2000 ms), or 100 ms without an engine. GUI thread.

#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;
class TNonContinuesDeviceParameter;

// The display of the sync offsets of the delays: -100 .. 100 %, whole percents.
TValueConverter<float>* NewDelayOffsetConverter();
// One line of the registered engine in milliseconds within 1 .. maximum; 100 without one.
float EngineLineMilliseconds(float maximum);

class TDelayDevice : public TEffectDevice {
public:
  static constexpr float kMinimumDelay = 1.0f;
  static constexpr float kMaximumDelay = 2000.0f;
  static constexpr float kMaximumSend = 127.0f;

  // "Delay", device name and display name of the kind.
  static TString DeviceName();
  // One line of the registered engine in milliseconds within 1 .. 2000; 100 without one.
  static float DefaultDelay();

  TDelayDevice();

  // "Delay01" (delays in milliseconds) or the unnamed older layout (delays in samples at
  // 44.1 kHz): active byte, left and right feedback, left and right delay, a skipped field and
  // the send. Each value is applied as soon as it was read, so a short read ("Unexpected end
  // of file!") keeps the values before it.
  void ReadLegacyChunk(TFile& file) override;

  TFilterDeviceParameter& LDelay() const { return *mpLDelay; }
  TFilterDeviceParameter& RDelay() const { return *mpRDelay; }
  TFilterDeviceParameter& LFeedback() const { return *mpLFeedback; }
  TFilterDeviceParameter& RFeedback() const { return *mpRFeedback; }
  TFilterDeviceParameter& TrackSend() const { return *mpTrackSend; }
  TFilterDeviceParameter& LineSync() const { return *mpLineSync; }
  TNonContinuesDeviceParameter& LSetSyncedDelay() const { return *mpLSetSyncedDelay; }
  TNonContinuesDeviceParameter& RSetSyncedDelay() const { return *mpRSetSyncedDelay; }
  TFilterDeviceParameter& LTapPan() const { return *mpLTapPan; }
  TFilterDeviceParameter& RTapPan() const { return *mpRTapPan; }
  TFilterDeviceParameter& MuteDrySignal() const { return *mpMuteDrySignal; }
  TFilterDeviceParameter& LSyncTime() const { return *mpLSyncTime; }
  TFilterDeviceParameter& RSyncTime() const { return *mpRSyncTime; }
  TFilterDeviceParameter& LSyncOffset() const { return *mpLSyncOffset; }
  TFilterDeviceParameter& RSyncOffset() const { return *mpRSyncOffset; }

private:
  TPtr<TFilterDeviceParameter> mpLDelay;
  TPtr<TFilterDeviceParameter> mpRDelay;
  TPtr<TFilterDeviceParameter> mpLFeedback;
  TPtr<TFilterDeviceParameter> mpRFeedback;
  TPtr<TFilterDeviceParameter> mpTrackSend;
  TPtr<TFilterDeviceParameter> mpLineSync;
  TPtr<TNonContinuesDeviceParameter> mpLSetSyncedDelay;
  TPtr<TNonContinuesDeviceParameter> mpRSetSyncedDelay;
  TPtr<TFilterDeviceParameter> mpLTapPan;
  TPtr<TFilterDeviceParameter> mpRTapPan;
  TPtr<TFilterDeviceParameter> mpMuteDrySignal;
  TPtr<TFilterDeviceParameter> mpLSyncTime;
  TPtr<TFilterDeviceParameter> mpRSyncTime;
  TPtr<TFilterDeviceParameter> mpLSyncOffset;
  TPtr<TFilterDeviceParameter> mpRSyncOffset;
};
