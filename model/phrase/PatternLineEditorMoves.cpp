// Flip, shrink and expand: operations that move the selected parts between lines.

#include "model/phrase/PatternLineEditor.h"
#include "model/phrase/PatternLineEditorParts.h"

#include <algorithm>

using namespace PatternLineEditorParts;

namespace {

constexpr int kRows = TPatternLineContainer::kNumberOfRows;

void StoreLine(TPatternLineContainer& container, int row, const TPatternLine& line) {
  if (row >= 0 && row < kRows) {
    container.SetLine(row, line, false);
  }
}

}  // namespace

void TPatternLineEditor::FlipPatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts) {
  NameUndoStep(u"Flip Pattern Lines");
  ForEachContainer(iterator, [&](TPatternLineContainer& container, int pattern, int track) {
    const auto [first, end] = iterator.LineRange(pattern);
    for (int k = first; k < first + (end - first) / 2; ++k) {
      const int g = first + end - 1 - k;
      TPatternLine upper = container.GetLine(k);
      TPatternLine lower = container.GetLine(g);
      ForEachSelectedPart(
          iterator, container, track, parts,
          [&](int column, int part) {
            TPatternLineNoteColumn a = upper.NoteColumn(column);
            TPatternLineNoteColumn b = lower.NoteColumn(column);
            const TPatternLineNoteColumn keptA = a;
            CopyNotePart(a, b, part);
            CopyNotePart(b, keptA, part);
            upper.SetNoteColumn(column, a, false);
            lower.SetNoteColumn(column, b, false);
          },
          [&](int column, int part) {
            TPatternLineEffectColumn a = upper.EffectColumn(column);
            TPatternLineEffectColumn b = lower.EffectColumn(column);
            const TPatternLineEffectColumn keptA = a;
            CopyEffectPart(a, b, part);
            CopyEffectPart(b, keptA, part);
            upper.SetEffectColumn(column, a, false);
            lower.SetEffectColumn(column, b, false);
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
    const int half = first + (end - first + 1) / 2;
    const bool oddCount = (end - first) % 2 != 0;
    for (int c = first; c < half; ++c) {
      const int e = first + 2 * (c - first);
      // The odd block's last line pairs with nothing: an empty line that is never stored.
      const bool alone = oddCount && c == half - 1;
      TPatternLine target = container.GetLine(c);
      TPatternLine source = container.GetLine(e);
      TPatternLine next = alone ? TPatternLine() : container.GetLine(e + 1);
      ForEachSelectedPart(
          iterator, container, track, parts,
          [&](int column, int part) {
            const TPatternLineNoteColumn& a = source.NoteColumn(column);
            const TPatternLineNoteColumn& b = next.NoteColumn(column);
            // A note-off gives way to a note, so that halving keeps what sounds.
            const bool takeNext = IsNotePartEmpty(a, part) ||
                                  (part == TMask::kNote && a.mNote == TPatternLineNoteColumn::kNoteOff &&
                                   IsRealNote(b.mNote));
            TPatternLineNoteColumn taken = target.NoteColumn(column);
            CopyNotePart(taken, takeNext ? b : a, part);
            TPatternLineNoteColumn emptied = source.NoteColumn(column);
            ClearNotePart(emptied, part);
            source.SetNoteColumn(column, emptied, false);
            emptied = next.NoteColumn(column);
            ClearNotePart(emptied, part);
            next.SetNoteColumn(column, emptied, false);
            target.SetNoteColumn(column, taken, false);
          },
          [&](int column, int part) {
            const TPatternLineEffectColumn& a = source.EffectColumn(column);
            const TPatternLineEffectColumn& b = next.EffectColumn(column);
            TPatternLineEffectColumn taken = target.EffectColumn(column);
            CopyEffectPart(taken, IsEffectPartEmpty(a, part) ? b : a, part);
            TPatternLineEffectColumn emptied = source.EffectColumn(column);
            ClearEffectPart(emptied, part);
            source.SetEffectColumn(column, emptied, false);
            emptied = next.EffectColumn(column);
            ClearEffectPart(emptied, part);
            next.SetEffectColumn(column, emptied, false);
            target.SetEffectColumn(column, taken, false);
          });
      StoreLine(container, c, target);
      if (e != c) {
        StoreLine(container, e, source);
      }
      if (!alone) {
        StoreLine(container, e + 1, next);
      }
    }
    if (iterator.IsWholeContainer(track)) {
      container.SetNumberOfLines(std::clamp((container.NumberOfLines() + 1) / 2, 1, kRows));
    }
  });
}

void TPatternLineEditor::ExpandPatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts) {
  NameUndoStep(u"Expand Pattern Lines");
  ForEachContainer(iterator, [&](TPatternLineContainer& container, int pattern, int track) {
    if (iterator.IsWholeContainer(track)) {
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
      ForEachSelectedPart(
          iterator, container, track, parts,
          [&](int column, int part) {
            if (moves) {
              TPatternLineNoteColumn taken = moved.NoteColumn(column);
              CopyNotePart(taken, source.NoteColumn(column), part);
              moved.SetNoteColumn(column, taken, false);
              TPatternLineNoteColumn emptied = source.NoteColumn(column);
              ClearNotePart(emptied, part);
              source.SetNoteColumn(column, emptied, false);
            }
            TPatternLineNoteColumn emptied = after.NoteColumn(column);
            ClearNotePart(emptied, part);
            after.SetNoteColumn(column, emptied, false);
          },
          [&](int column, int part) {
            if (moves) {
              TPatternLineEffectColumn taken = moved.EffectColumn(column);
              CopyEffectPart(taken, source.EffectColumn(column), part);
              moved.SetEffectColumn(column, taken, false);
              TPatternLineEffectColumn emptied = source.EffectColumn(column);
              ClearEffectPart(emptied, part);
              source.SetEffectColumn(column, emptied, false);
            }
            TPatternLineEffectColumn emptied = after.EffectColumn(column);
            ClearEffectPart(emptied, part);
            after.SetEffectColumn(column, emptied, false);
          });
      if (moves) {
        StoreLine(container, e, source);
        StoreLine(container, f, moved);
      }
      StoreLine(container, f + 1, after);
    }
  });
}
