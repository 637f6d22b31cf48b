// Flip, shrink and expand: operations that move the selected parts between lines.

#include "model/phrase/PatternLineEditor.h"
#include "model/phrase/PatternLineEditorParts.h"

#include <algorithm>
#include <type_traits>

using namespace PatternLineEditorParts;

namespace {

constexpr int kRows = TPatternLineContainer::kNumberOfRows;

// Drops rows outside the container, so the loops below can work out partner rows that fall past
// the end without testing each one before storing.
void StoreLine(TPatternLineContainer& container, int row, const TPatternLine& line) {
  if (row >= 0 && row < kRows) {
    container.SetLine(row, line, false);
  }
}

}  // namespace

// Swaps the masked parts of line pairs from the outside in; unmasked parts and unselected columns
// stay on their lines.
void TPatternLineEditor::FlipPatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts) {
  NameUndoStep(u"Flip Pattern Lines");
  ForEachContainer(iterator, [&](TPatternLineContainer& container, int pattern, int track) {
    const auto [first, end] = iterator.LineRange(pattern);
    for (int k = first; k < first + (end - first) / 2; ++k) {
      const int g = first + end - 1 - k;
      TPatternLine upper = container.GetLine(k);
      TPatternLine lower = container.GetLine(g);
      // The first MovePart below overwrites `upper`, so the second needs the old values from this
      // copy; without it both lines would end up with the lower line's parts.
      const TPatternLine keptUpper = upper;
      ForEachSelectedPart(iterator, container, track, parts, [&](auto kind, int column, int part) {
        using TKind = decltype(kind);
        MovePart<TKind>(upper, lower, column, part);
        MovePart<TKind>(lower, keptUpper, column, part);
      });
      StoreLine(container, k, upper);
      StoreLine(container, g, lower);
    }
  });
}

void TPatternLineEditor::ShrinkPatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts) {
  NameUndoStep(u"Shrink Pattern Lines");
  ForEachContainer(iterator, [&](TPatternLineContainer& container, int pattern, int track) {
    const auto [first, end] = iterator.LineRange(pattern);
    // Rounded up, so an odd block keeps its last line. Five lines from 0 give three: 0 from 0 and
    // 1, 1 from 2 and 3, 2 from 4 alone.
    const int half = first + (end - first + 1) / 2;
    const bool oddCount = (end - first) % 2 != 0;
    for (int c = first; c < half; ++c) {
      const int e = first + 2 * (c - first);
      // The odd block's last line pairs with nothing: an empty line that is never stored.
      const bool alone = oddCount && c == half - 1;
      // The target is never after its source, so walking forwards overwrites only lines that an
      // earlier step has already read and emptied.
      TPatternLine target = container.GetLine(c);
      TPatternLine source = container.GetLine(e);
      TPatternLine next = alone ? TPatternLine() : container.GetLine(e + 1);
      ForEachSelectedPart(iterator, container, track, parts, [&](auto kind, int column, int part) {
        using TKind = decltype(kind);
        const auto a = TKind::Get(source, column);
        const auto b = TKind::Get(next, column);
        // Decided for each part separately: a note on the first line can be joined by a volume
        // from the second when the first has none. If both lines have a value, the first line's
        // wins.
        bool takeNext = TKind::IsPartEmpty(a, part);
        if constexpr (std::is_same_v<TKind, TNoteColumns>) {
          // A note-off gives way to a note, so that halving keeps what sounds.
          takeNext |= part == TMask::kNote && a.mNote == TPatternLineNoteColumn::kNoteOff && IsRealNote(b.mNote);
        }
        MovePart<TKind>(target, takeNext ? next : source, column, part);
        // Emptied only after the move has read them; this clears the lines the block no longer
        // needs.
        EmptyPart<TKind>(source, column, part);
        EmptyPart<TKind>(next, column, part);
      });
      StoreLine(container, c, target);
      // On the first pass source and target are the same row, and storing the emptied source would
      // wipe the merged line.
      if (e != c) {
        StoreLine(container, e, source);
      }
      if (!alone) {
        StoreLine(container, e + 1, next);
      }
    }
    if (iterator.IsWholeContainer(track)) {
      // Halves upwards and never below one line: 65 becomes 33, and 1 stays 1.
      container.SetNumberOfLines(std::clamp((container.NumberOfLines() + 1) / 2, 1, kRows));
    }
  });
}

void TPatternLineEditor::ExpandPatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts) {
  NameUndoStep(u"Expand Pattern Lines");
  ForEachContainer(iterator, [&](TPatternLineContainer& container, int pattern, int track) {
    if (iterator.IsWholeContainer(track)) {
      // The length is changed before any line moves, because `lines` below is read from the new
      // length. Doubling stops at kRows.
      container.SetNumberOfLines(std::clamp(2 * container.NumberOfLines(), 1, kRows));
    }
    const auto [first, end] = iterator.LineRange(pattern);
    const int lines = container.NumberOfLines();
    for (int e = std::min(lines, end - 1); e >= first; --e) {
      const int f = first + 2 * (e - first);
      // Lines that would move past the last row stay where they are.
      if (f >= kRows) {
        continue;
      }
      // The first line stays in place; only the line after it empties.
      const bool moves = f != e;
      TPatternLine source = container.GetLine(e);
      TPatternLine moved = container.GetLine(f);
      TPatternLine after = container.GetLine(f + 1);
      ForEachSelectedPart(iterator, container, track, parts, [&](auto kind, int column, int part) {
        using TKind = decltype(kind);
        if (moves) {
          MovePart<TKind>(moved, source, column, part);
          EmptyPart<TKind>(source, column, part);
        }
        EmptyPart<TKind>(after, column, part);
      });
      if (moves) {
        StoreLine(container, e, source);
        StoreLine(container, f, moved);
      }
      StoreLine(container, f + 1, after);
    }
  });
}
