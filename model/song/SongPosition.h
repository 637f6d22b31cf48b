#pragma once

// TSongPosition: a place in the song: a sequence index, a line of the pattern there, and the
// part of that line already passed (a held line may carry more than 1). Positions compare and
// step by sequence index and line.

struct TSongPosition {
  int mSequenceIndex = 0;
  int mLine = 0;
  double mFraction = 0.0;

  bool operator==(const TSongPosition&) const = default;
};

// A time signature; {0, 0} for none.
struct TTimeSignature {
  int mNumerator = 0;
  int mDenominator = 0;

  bool operator==(const TTimeSignature&) const = default;
};
