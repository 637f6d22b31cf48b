#pragma once

// Musical scales and transposition that keeps a note inside its scale.
//
// ScaleTable holds the 36 scales; each row gives, per semitone above the key (0 = the key ..
// 11), 0 when that semitone is not in the scale, else the number of its scale degree (1 = the
// key, the highest number the scale's count of degrees). Row 0, "None", holds all twelve
// semitones and so accepts every note. Notes are semitones; the playable range is 0 .. 119.
//
// A TNoteScale is a selection {scale, key}, as instruments store it. Documents carry both
// numbers, so every function takes any value: a scale outside 0 .. 35 acts as "None" and a key
// outside 0 .. 11 is taken modulo 12. All functions are pure: safe on every thread, the audio
// thread included (no allocation, no lock), except the two that build name lists.

#include "base/text/String.h"

#include <cstdint>
#include <span>

struct TNoteScale {
  enum class TScaleType : int32_t {
    kNone,
    kNaturalMajor,
    kNaturalMinor,
    kPentatonicMajor,
    kPentatonicMinor,
    kPentatonicEgyptian,
    kBluesMajor,
    kBluesMinor,
    kWholeTone,
    kAugmented,
    kPrometheus,
    kTritone,
    kHarmonicMajor,
    kHarmonicMinor,
    kMelodicMinor,
    kAllMinor,
    kDorian,
    kPhrygian,
    kPhrygianDominant,
    kLydian,
    kLydianAugmented,
    kMixolydian,
    kLocrian,
    kLocrianMajor,
    kSuperLocrian,
    kNeapolitanMajor,
    kNeapolitanMinor,
    kRomanianMinor,
    kSpanishGypsy,
    kHungarianGypsy,
    kEnigmatic,
    kOvertone,
    kDiminishedHalf,
    kDiminishedWhole,
    kSpanishEightTone,
    kNineToneScale,
  };
  // The semitone of the key: 0 = C .. 11 = B.
  enum class TScaleKey : int32_t { kC, kCSharp, kD, kDSharp, kE, kF, kFSharp, kG, kGSharp, kA, kASharp, kB };

  TScaleType mScale = TScaleType::kNone;
  TScaleKey mKey = TScaleKey::kC;
};

// The names it also goes by, so that a search under either finds it.
using TScaleSelection = TNoteScale;

inline constexpr int kNumberOfScaleTypes = 36;

struct TScaleTableRow {
  const char* mName;
  // For narrow displays.
  const char* mShortName;
  int8_t mDegrees[12];
};

// The 36 rows in the order of TNoteScale::TScaleType.
std::span<const TScaleTableRow, kNumberOfScaleTypes> ScaleTable();

// The names and short names of the 36 scales, in table order.
TStringDeque GetScaleNames();
TStringDeque GetScaleShortNames();

// True when the semitone of the note above the key ((note − key) modulo 12, always 0 .. 11,
// also for notes below the key) is in the scale.
bool IsNoteInScale(const TNoteScale& scale, int note);

// The note that a transposition by `semitones` gives when the result must stay in the scale,
// limited to 0 .. 119. A target outside the scale moves by scale degrees from a note inside the
// scale (other than the key), else snaps down to the scale; with 0 semitones a note outside the
// scale moves down to the nearest scale note.
int TransposeNoteInScale(const TNoteScale& scale, int note, int semitones);

// The largest interval ≤ `interval` whose semitone (interval modulo 12) lies in the scale,
// counted from the key.
int SnapIntervalDownToScale(const TNoteScale& scale, int interval);

// Moves `note`, which lies `offset` semitones above the key of its octave on scale degree
// `degree`, by the transposition interval snapped down to the scale, counted in scale degrees.
int TransposeNoteByScaleDegrees(const TNoteScale& scale, int note, int offset, int degree, int semitones);
