#pragma once

// TTextPosition: a place in a multi-line text, as a paragraph index and a UTF-16 code unit
// index inside that paragraph (0 .. its length; the length is the place after the last unit).
// Positions order by paragraph, then character. (-1, -1) stands for no position; an empty
// text has only the position (0, 0).

#include <compare>
#include <cstdint>

struct TTextPosition {
  int32_t Paragraph = 0;
  int32_t Character = 0;

  static constexpr TTextPosition None() { return {-1, -1}; }
  constexpr bool IsNone() const { return Paragraph == -1 && Character == -1; }

  constexpr auto operator<=>(const TTextPosition&) const = default;
};
