#pragma once

// TLfoDspDevice: the audio side of the "*LFO". Once per tick it runs the resets that fell
// due, computes the wave value at the phase, sends it through the link at the chain's line
// delay and advances the phase (frequency degrees per tick, or frequency x 6 / ticks per line
// when the song's playback engine version is 3 or higher). An inactive device (or one in an
// inactive container) sends nothing, shows phase 0 and keeps its phase.
//
// "Reset" sets the phase to value x 1.40625 degrees; with a chain line delay it waits that
// many ticks (ticks per line x delay / 256) on the device's own tick scheduler. The parameter
// then rests at -1 silently, so the same value triggers again.
//
// Audio role: made, notified and ticked there. Allocates nothing after construction: the
// custom wave arrives built (TLfoCustomWave) and the old one's last release hands its
// deletion to the GUI role; reset commands come from the command pool.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "player/routing/MetaDspDevice.h"

#include <cstdint>

class TCommandScheduler;
class TLfoCustomWave;
class TLfoDevice;

class TLfoDspDevice : public TMetaDspDevice {
public:
  explicit TLfoDspDevice(TLfoDevice* document);
  ~TLfoDspDevice() override;

  void OnTick() override;

  // Phase = r x 1.40625 degrees; the next "Random" value is drawn at the next tick.
  void ApplyReset(int patternValue);

  // The state, for the device's tests.
  double Phase() const { return mPhase; }
  const TLfoCustomWave* CustomWave() const { return mpWave.Get(); }

private:
  // False when the wave gives no value this tick.
  bool WaveValue(double& value);
  int TicksPerLine() const;
  bool UsesNewTiming() const;
  void OnParameterChanged(TObservable* sender, int code);
  void FollowOneShot();
  void OnCustomWaveChanged(TObservable* sender, int code);

  TLfoDevice* mpLfo;
  TPtr<TCommandScheduler> mpScheduler;
  int64_t mTicks = 0;
  float mAmplitude = 0.5f;
  float mOffset = 0.0f;
  float mFrequency = 0.0f;
  int mType = 0;
  double mPhase = 0.0;
  double mRandomCounter = 90.0;
  float mHeldRandom = 0.0f;
  TPtr<TLfoCustomWave> mpWave;
  bool mOneShot = false;
  bool mAdjustedLength = true;
};

// A phase reset waiting on the LFO's tick scheduler. The LFO outlives its scheduler's
// commands, so it is not counted.
class TLfoDeviceResetAutomationCommand : public TCommand {
public:
  TLfoDeviceResetAutomationCommand(TLfoDspDevice* device, int patternValue)
      : mpDevice(device), mPatternValue(patternValue) {}
  // The reset, while the LFO is still in a chain.
  void Execute() override;

private:
  TLfoDspDevice* mpDevice;
  int mPatternValue;
};
