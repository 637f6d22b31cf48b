/*
 * Turns effect values into per-tick steps and offsets. The slides are pure functions of their
 * arguments, while the arpeggio and the oscillators read the caller's state, compute this call's
 * offset and then advance that state for the next one. All three oscillators take their sine from
 * one shared table.
 */
#include "player/voices/ColumnEffectSteps.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct TEffectSineTable {
  TEffectSineTable() {
    for (int index = 0; index < kEffectSineTableSize; ++index) {
      mValues[index] = std::sin(2.0 * M_PI * index / kEffectSineTableSize + M_PI);
    }
  }
  std::array<double, kEffectSineTableSize> mValues{};
};

// Built on the first call; the language makes that initialization thread-safe, and later calls
// only read.
const TEffectSineTable& EffectSineTable() {
  static const TEffectSineTable table;
  return table;
}

// The entry at the whole part of a phase (0 up to below 224).
double EffectSineAtPhase(double phase) { return EffectSineTableValue(static_cast<int>(std::trunc(phase))); }

// Keeps the fraction, so slow speeds still progress. From phase 210 with speed 45 and rate 0.5,
// 232.5 wraps to 8.5.
double EffectAdvancePhase(double phase, int speed, double rate) {
  return std::fmod(speed * rate + phase, static_cast<double>(kEffectSineTableSize));
}

// Non-zero nibbles replace the oscillator's depth and speed.
void EffectTakeNibbles(int value, int& depth, int& speed) {
  // 0x30 sets speed 9 and keeps the depth; 0x00 continues with both.
  if ((value & 0x0F) != 0) {
    depth = value & 0x0F;
  }
  if (((value >> 4) & 0x0F) != 0) {
    speed = 3 * ((value >> 4) & 0x0F);
  }
}

// 1 at 6 ticks per line and 0.5 at 12, so a line covers the same phase distance at either setting.
double EffectOscillatorRate(int ticksPerLine) { return 6.0 / std::max(ticksPerLine, 1); }

}  // namespace

double EffectSineTableValue(int index) {
  // The remainder of a negative index is negative in C++, hence the second step: -1 becomes 223.
  const int wrapped = ((index % kEffectSineTableSize) + kEffectSineTableSize) % kEffectSineTableSize;
  return EffectSineTable().mValues[wrapped];
}

bool EffectSlideAppliesOnTick(int tick, bool noNote, int ticksPerLine) {
  return tick > 0 || noNote || ticksPerLine == 1;
}

int EffectSlideDivisor(bool noNote, int ticksPerLine) {
  return noNote ? std::max(ticksPerLine, 1) : std::max(ticksPerLine - 1, 1);
}

float VolumeSlideStep(int amount, bool down, int tick, bool noNote, int ticksPerLine, int version) {
  if (amount == 0) {
    return 0.0f;
  }
  const float sign = down ? -1.0f : 1.0f;
  if (version < 4) {
    return sign * static_cast<float>(amount) * 0.0039062f;
  }
  if (!EffectSlideAppliesOnTick(tick, noNote, ticksPerLine)) {
    return 0.0f;
  }
  // Amount 8 at 12 ticks per line moves 0.5 per line: 0.5 / 12 on each of 12 ticks without a note,
  // 0.5 / 11 on each of 11 with one.
  return sign * static_cast<float>(amount * 0.0625 / EffectSlideDivisor(noNote, ticksPerLine));
}

float EffectVolumeSlideStep(int value, bool down, int tick, bool noNote, int ticksPerLine, int version) {
  if (value == 0) {
    return 0.0f;
  }
  const float sign = down ? -1.0f : 1.0f;
  if (version < 4) {
    // No tick check here: the first tick slides too, even under a new note.
    return sign * static_cast<float>(value) * (1.0f / 255.0f) / static_cast<float>(std::max(ticksPerLine, 1));
  }
  if (!EffectSlideAppliesOnTick(tick, noNote, ticksPerLine)) {
    return 0.0f;
  }
  return sign * static_cast<float>(value / 256.0 / EffectSlideDivisor(noNote, ticksPerLine));
}

int ArpeggioStep(int value, int tick, int ticksPerLine, int version, int& index) {
  const int entries[3] = {0, (value >> 4) & 0x0F, value & 0x0F};
  const int current = std::clamp(index, 0, 2);
  const int offset = entries[current];
  // The offset was read before this advance. For 0x37 at 12 ticks per line from version 4, ticks 0
  // to 6 give 0, 3, 3, 7, 7, 0, 0.
  if (version < 4 || ticksPerLine <= 8 || tick % 2 == 0) {
    index = current == 2 ? 0 : current + 1;
  } else {
    index = current;
  }
  return offset;
}

double VibratoStep(int value, int ticksPerLine, int version, int& depth, int& speed, double& phase) {
  EffectTakeNibbles(value, depth, speed);
  const double offset = depth * EffectSineAtPhase(phase) * 0.125;
  phase = EffectAdvancePhase(phase, speed, version >= 4 ? EffectOscillatorRate(ticksPerLine) : 1.0);
  return offset;
}

float TremoloStep(int value, int ticksPerLine, float volume, int& depth, int& speed, double& phase) {
  EffectTakeNibbles(value, depth, speed);
  const double half = volume / 2.0;
  // With volume 0.8 and depth 15 the offset is about -0.4 at phase 0, -0.8 at phase 56 and 0 at
  // phase 168.
  const auto offset = static_cast<float>(depth / 15.0 * half * EffectSineAtPhase(phase) - half);
  phase = EffectAdvancePhase(phase, speed, EffectOscillatorRate(ticksPerLine));
  return offset;
}

float AutoPanStep(int value, int ticksPerLine, float panning, int& depth, int& speed, double& phase) {
  EffectTakeNibbles(value, depth, speed);
  // Without the clamp, a panning outside 0..1 would make the room negative and invert the swing.
  // Panning 0.75 leaves room 0.25, so depth 15 swings between 0.5 and 1.
  const double clamped = std::clamp(static_cast<double>(panning), 0.0, 1.0);
  const double room = std::min(clamped, 1.0 - clamped);
  const auto offset = static_cast<float>(depth * room / 15.0 * EffectSineAtPhase(phase));
  phase = EffectAdvancePhase(phase, speed, EffectOscillatorRate(ticksPerLine));
  return offset;
}
