#pragma once

// TTuningTable: the frequency of every MIDI key from a scale and a keyboard mapping.
//
// The mapping assigns scale degrees to the keys of one repetition, starting at the first key;
// each further repetition advances by the mapping period. A degree beyond the scale wraps
// into the next period (the last ratio of the scale): with the built-in mapping (one entry 0,
// period 1) key k plays degree k. The base factor is the frequency of degree 0 of period 0,
// chosen so that the reference key sounds at the reference frequency.
//
// A table starts as twelve-tone equal temperament with A4 (key 69) at 440 Hz. Every change of
// the scale resets the mapping to middle C (key 60) at 261.6255653005986 Hz.
//
// Frequencies are in Hz. The table is a plain value without locks: its owner changes it on
// one thread and hands copies to the voices.

#include "formats/tuning/ScalaScale.h"

#include <array>
#include <cstdint>
#include <vector>

class TTuningTable {
public:
  static constexpr int kKeyCount = 128;
  static constexpr int kDefaultReferenceKey = 69;
  static constexpr double kDefaultReferenceFrequency = 440.0;
  static constexpr int kScaleReferenceKey = 60;
  static constexpr double kScaleReferenceFrequency = 261.6255653005986;

  // The default table (SetDefault).
  TTuningTable();

  // Equal temperament with key 69 at 440 Hz; both parts count as the built-in ones again.
  void SetDefault();
  // Nothing when the ratios equal the current scale; else the scale is replaced and the
  // mapping reset to key 60 at 261.6255653005986 Hz.
  void SetScale(const TScaleRatios& ratios);
  // A mapping of scale degrees per key, starting at key 0, advancing one degree per
  // repetition; a negative entry leaves its keys unmapped. Keys 0 to 126 are flagged as
  // played, key 127 not.
  void SetKeyboardMapping(int referenceKey, double referenceFrequency, const std::vector<int32_t>& mapping);

  // The key's frequency in Hz, or -1 when the mapping leaves it unmapped (or no scale or
  // mapping is set).
  double NoteToFrequency(int key) const;

  bool IsDefaultScale() const { return mIsDefaultScale; }
  bool IsDefaultMapping() const { return mIsDefaultMapping; }
  const TScaleRatios& Scale() const { return mScale; }
  int FirstKey() const { return mFirstKey; }
  int ReferenceKey() const { return mReferenceKey; }
  double ReferenceFrequency() const { return mReferenceFrequency; }
  double BaseFactor() const { return mBaseFactor; }
  int MappingPeriod() const { return mMappingPeriod; }
  const std::vector<int32_t>& KeyboardMapping() const { return mKeyboardMapping; }
  // Whether the voices play the key (0 .. 127).
  bool IsKeyPlayed(int key) const { return key >= 0 && key < kKeyCount && mKeyFlags[static_cast<std::size_t>(key)]; }

private:
  bool mIsDefaultScale = false;
  bool mIsDefaultMapping = false;
  TScaleRatios mScale;
  int32_t mFirstKey = 0;
  int32_t mReferenceKey = 0;
  double mReferenceFrequency = 0;
  double mBaseFactor = 1;
  int32_t mMappingPeriod = 1;
  std::vector<int32_t> mKeyboardMapping;
  std::array<bool, kKeyCount> mKeyFlags{};
};

// The names it also goes by, so that a search under either finds it.
using TTuningMap = TTuningTable;
