/*
 * Keeps transposed notes inside a scale by looking them up in a constant table of twelve semitones
 * per scale, counted from the key. The note functions resolve the stored selection to a row and,
 * where they need it, a key of 0 .. 11; their sums run in 64 bits. TransposeNoteInScale ties the
 * parts together: it keeps a target that fits, else moves by degrees, else snaps downwards. No
 * state changes between calls, so they need no order.
 */
#include "dsp/converters/NoteScale.h"

#include <array>

namespace {

// RowOfScale indexes by the enumerator's number, so the rows must keep the order of TScaleType,
// and moving one changes what stored numbers mean. Entry 0 of each row must be nonzero, and
// nonzero entries must not fall from left to right: the walk down and the degree count rely on
// this.
constexpr std::array<TScaleTableRow, kNumberOfScaleTypes> kScaleTableRows = {{
    {"None", "None", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"Natural Major", "Natural Major", {1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 0, 7}},
    {"Natural Minor", "Natural Minor", {1, 0, 2, 3, 0, 4, 0, 5, 6, 0, 7, 0}},
    {"Pentatonic Major", "Penta. Major", {1, 0, 2, 0, 3, 0, 0, 4, 0, 5, 0, 0}},
    {"Pentatonic Minor", "Penta. Minor", {1, 0, 0, 2, 0, 3, 0, 4, 0, 0, 5, 0}},
    {"Pentatonic Egyptian", "Penta. Egypt", {1, 0, 2, 0, 0, 3, 0, 4, 0, 0, 5, 0}},
    {"Blues Major", "Blues Major", {1, 0, 2, 3, 4, 0, 0, 5, 0, 6, 0, 0}},
    {"Blues Minor", "Blues Minor", {1, 0, 0, 2, 0, 3, 4, 5, 0, 0, 6, 0}},
    {"Whole Tone", "Whole Tone", {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}},
    {"Augmented", "Augmented", {1, 0, 0, 2, 3, 0, 0, 4, 5, 0, 0, 6}},
    {"Prometheus", "Prometheus", {1, 0, 2, 0, 3, 0, 4, 0, 0, 5, 6, 0}},
    {"Tritone", "Tritone", {1, 2, 0, 0, 3, 0, 4, 5, 0, 0, 6, 0}},
    {"Harmonic Major", "Harm. Major", {1, 0, 2, 0, 3, 4, 0, 5, 6, 0, 0, 7}},
    {"Harmonic Minor", "Harm. Minor", {1, 0, 2, 3, 0, 4, 0, 5, 6, 0, 0, 7}},
    {"Melodic Minor", "Melodic Minor", {1, 0, 2, 3, 0, 4, 0, 5, 0, 6, 0, 7}},
    // Both the minor and the major sixth and seventh belong to it.
    {"All Minor", "All Minor", {1, 0, 2, 3, 0, 4, 0, 5, 6, 6, 7, 7}},
    {"Dorian", "Dorian", {1, 0, 2, 3, 0, 4, 0, 5, 0, 6, 7, 0}},
    {"Phrygian", "Phrygian", {1, 2, 0, 3, 0, 4, 0, 5, 6, 0, 7, 0}},
    {"Phrygian Dominant", "Phrygian Dom.", {1, 2, 0, 0, 3, 4, 0, 5, 6, 0, 7, 0}},
    {"Lydian", "Lydian", {1, 0, 2, 0, 3, 0, 4, 5, 0, 6, 0, 7}},
    {"Lydian Augmented", "Lydian Augm.", {1, 0, 2, 0, 3, 0, 4, 0, 5, 6, 0, 7}},
    {"Mixolydian", "Mixolydian", {1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 7, 0}},
    {"Locrian", "Locrian", {1, 2, 0, 3, 0, 4, 5, 0, 6, 0, 7, 0}},
    {"Locrian Major", "Locrian Major", {1, 0, 2, 0, 3, 4, 5, 0, 6, 0, 7, 0}},
    {"Super Locrian", "Super Locrian", {1, 2, 0, 3, 4, 0, 5, 0, 6, 0, 7, 0}},
    {"Neapolitan Major", "Neap. Major", {1, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7}},
    {"Neapolitan Minor", "Neap. Minor", {1, 2, 0, 3, 0, 4, 0, 5, 6, 0, 0, 7}},
    {"Romanian Minor", "Roman. Minor", {1, 0, 2, 3, 0, 0, 4, 5, 0, 6, 7, 0}},
    {"Spanish Gypsy", "Span. Gypsy", {1, 2, 0, 0, 3, 4, 0, 5, 6, 0, 0, 7}},
    {"Hungarian Gypsy", "Hung. Gypsy", {1, 0, 2, 3, 0, 0, 4, 5, 6, 0, 0, 7}},
    {"Enigmatic", "Enigmatic", {1, 2, 0, 0, 3, 0, 4, 0, 5, 0, 6, 7}},
    {"Overtone", "Overtone", {1, 0, 2, 0, 3, 0, 4, 5, 0, 6, 7, 0}},
    {"Diminished Half", "Dimin. Half", {1, 2, 0, 3, 4, 0, 5, 6, 0, 7, 8, 0}},
    {"Diminished Whole", "Dimin. Whole", {1, 0, 2, 3, 0, 4, 5, 0, 6, 7, 0, 8}},
    {"Spanish Eight-Tone", "Spanish Eight", {1, 2, 0, 3, 4, 5, 6, 0, 7, 0, 8, 0}},
    {"Nine-Tone Scale", "Nine-Tone", {1, 0, 2, 3, 4, 0, 5, 6, 7, 8, 0, 9}},
}};

constexpr int kHighestScaleNote = 119;

// The mathematical modulo: 0 .. 11 for every value, negative ones included.
int PitchClassOf(int64_t value) {
  const int64_t rest = value % 12;
  return static_cast<int>(rest < 0 ? rest + 12 : rest);
}

const TScaleTableRow& RowOfScale(const TNoteScale& scale) {
  const auto index = static_cast<int32_t>(scale.mScale);
  return kScaleTableRows[index >= 0 && index < kNumberOfScaleTypes ? index : 0];
}

int KeyOfScale(const TNoteScale& scale) { return PitchClassOf(static_cast<int32_t>(scale.mKey)); }

// The largest count among the row's degrees: its number of degrees.
int DegreeCountOf(const TScaleTableRow& row) {
  // Searching from the top finds the last member, which has the largest number: Pentatonic Major
  // stops at semitone 9 with 5.
  for (int semitone = 11; semitone >= 0; --semitone) {
    if (row.mDegrees[semitone] != 0) {
      return row.mDegrees[semitone];
    }
  }
  return 1;
}

// The arithmetic of the functions below in 64 bits, so that no note or interval a document
// carries can overflow; the results are brought back into the int range at the end.
int64_t SnapIntervalDownInRow(const TScaleTableRow& row, int64_t interval) {
  const int start = PitchClassOf(interval);
  int semitone = start;
  // Entry 0, the key, is always a member: the walk stops there at the latest.
  while (row.mDegrees[semitone] == 0) {
    // Adding 11 modulo 12 is one step down. In Natural Major, interval -2 starts at 10, stops at 9
    // and gives -3.
    semitone = (semitone + 11) % 12;
  }
  return interval - (start - semitone);
}

int64_t TransposeByDegreesInRow(const TScaleTableRow& row, int64_t note, int64_t offset, int64_t degree,
                                int64_t semitones) {
  const int64_t interval = SnapIntervalDownInRow(row, semitones);
  const int64_t count = DegreeCountOf(row);
  int64_t degrees = count * (interval / 12);
  if (interval < 0) {
    const int rest = static_cast<int>((-interval) % 12);
    // Counts members downward from the key: an interval of -3 in Natural Major passes 11, 10 and
    // 9, of which two are members, so degrees is -2.
    for (int k = 0; k < rest; ++k) {
      if (row.mDegrees[11 - k] != 0) {
        --degrees;
      }
    }
  } else {
    const int rest = static_cast<int>(interval % 12);
    for (int semitone = 1; semitone <= rest; ++semitone) {
      if (row.mDegrees[semitone] != 0) {
        ++degrees;
      }
    }
  }
  // Bring the target degree into 1 .. count, counting the octaves it passes.
  int64_t target = degree + degrees;
  int64_t octaves = 0;
  if (target > count) {
    // Subtracting 1 first keeps a multiple of the count on its last degree: with 7 degrees, 14
    // becomes 7 one octave up, not 0 two up.
    const int64_t up = (target - 1) / count;
    target -= up * count;
    octaves += up;
  } else if (target < 1) {
    // With 7 degrees, 0 gives 7 / 7 = 1 and becomes 7 an octave down; -7 gives 2 and also becomes
    // 7.
    const int64_t down = (count - target) / count;
    target += down * count;
    octaves -= down;
  }
  // The first match wins, which matters in All Minor: degree 6 sits at semitones 8 and 9, and 8 is
  // taken.
  int semitoneOfTarget = 0;
  for (int semitone = 0; semitone < 12; ++semitone) {
    if (row.mDegrees[semitone] == target) {
      semitoneOfTarget = semitone;
      break;
    }
  }
  // note - offset is the key at or below the note. B-5 (71, offset 11, degree 7) moved up one
  // degree in C major gives 71 - 11 + 12 + 0 = 72.
  return note - offset + 12 * octaves + semitoneOfTarget;
}

int ClampScaleResultToInt(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : static_cast<int>(value));
}

}  // namespace

std::span<const TScaleTableRow, kNumberOfScaleTypes> ScaleTable() {
  return std::span<const TScaleTableRow, kNumberOfScaleTypes>(kScaleTableRows);
}

TStringDeque GetScaleNames() {
  TStringDeque names;
  for (const TScaleTableRow& row : kScaleTableRows) {
    names.emplace_back(row.mName);
  }
  return names;
}

TStringDeque GetScaleShortNames() {
  TStringDeque names;
  for (const TScaleTableRow& row : kScaleTableRows) {
    names.emplace_back(row.mShortName);
  }
  return names;
}

bool IsNoteInScale(const TNoteScale& scale, int note) {
  return RowOfScale(scale).mDegrees[PitchClassOf(static_cast<int64_t>(note) - KeyOfScale(scale))] != 0;
}

int SnapIntervalDownToScale(const TNoteScale& scale, int interval) {
  // Snapping may go below INT32_MIN, so the result is limited before it becomes an int.
  return ClampScaleResultToInt(SnapIntervalDownInRow(RowOfScale(scale), interval));
}

int TransposeNoteByScaleDegrees(const TNoteScale& scale, int note, int offset, int degree, int semitones) {
  return ClampScaleResultToInt(TransposeByDegreesInRow(RowOfScale(scale), note, offset, degree, semitones));
}

int TransposeNoteInScale(const TNoteScale& scale, int note, int semitones) {
  const TScaleTableRow& row = RowOfScale(scale);
  const int key = KeyOfScale(scale);
  const int64_t target = static_cast<int64_t>(note) + semitones;
  const int offset = PitchClassOf(static_cast<int64_t>(note) - key);
  int64_t result = 0;
  if (row.mDegrees[PitchClassOf(target - key)] != 0) {
    result = target;
  } else if (offset != 0 && row.mDegrees[offset] != 0) {
    // In C major, 64 + 2 misses the scale; 64 has degree 3 and 2 semitones are one degree, so the
    // result is degree 4, note 65.
    result = TransposeByDegreesInRow(row, note, offset, row.mDegrees[offset], semitones);
  } else {
    // The key is taken off because the row counts from it, then added back: in D major, 63 with 0
    // semitones gives 61, snaps to 60 and ends at 62.
    result = SnapIntervalDownInRow(row, target - key) + key;
  }
  return static_cast<int>(result > kHighestScaleNote ? kHighestScaleNote : (result < 0 ? 0 : result));
}
