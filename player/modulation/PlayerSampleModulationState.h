#pragma once

// TPlayerSampleModulationState: the modulation state of one sample voice: for each of the six
// targets the voice's processors of the attached set's devices, the voice's filter bank and
// its filter ramps.
//
// This form is what the processors reach through their owner: the time base (modulation ticks
// per line, the engine's samples per line and rate), the attached set's pitch modulation range
// and the engine's trigger stamp, as values its user sets. Audio role.

#include <cstdint>

class TPlayerSampleModulationState {
public:
  // Modulation ticks per pattern line.
  double ModulationTicksPerLine() const { return mModulationTicksPerLine; }
  double SamplesPerLine() const { return mSamplesPerLine; }
  int SampleRate() const { return mSampleRate; }
  // The mixer device's range, in semitones.
  float PitchModulationRange() const { return mPitchModulationRange; }
  // The engine's stamp of the note being triggered.
  int64_t TriggerStamp() const { return mTriggerStamp; }
  // Processors of a state that computes previews never write display values.
  bool SuppressesDisplay() const { return mNoDisplay; }

  void SetTimeBase(double modulationTicksPerLine, double samplesPerLine, int sampleRate) {
    mModulationTicksPerLine = modulationTicksPerLine;
    mSamplesPerLine = samplesPerLine;
    mSampleRate = sampleRate;
  }
  void SetPitchModulationRange(float semitones) { mPitchModulationRange = semitones; }
  void SetTriggerStamp(int64_t stamp) { mTriggerStamp = stamp; }
  void SetSuppressesDisplay(bool suppresses) { mNoDisplay = suppresses; }

private:
  // 256 ticks per beat at 4 lines per beat, 44.1 kHz at 120 BPM.
  double mModulationTicksPerLine = 64.0;
  double mSamplesPerLine = 5512.5;
  int mSampleRate = 44100;
  float mPitchModulationRange = 12.0f;
  int64_t mTriggerStamp = 0;
  bool mNoDisplay = false;
};
