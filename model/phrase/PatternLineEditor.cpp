// The line operations' drivers and the undo step names.

#include "model/phrase/PatternLineEditor.h"

#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "model/phrase/PatternLineEditorParts.h"

#include <algorithm>

using namespace PatternLineEditorParts;

// Must run on the GUI thread, which the assertion checks before the root is touched. Operations
// call it ahead of their first change, and with a null root they still run, only without a named
// step.
void TPatternLineEditor::NameUndoStep(const char16_t* name) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpRoot) {
    mpRoot->SetManeuverName(TString(name), 0.0f);
  }
}

// `columns` switches the two inner loops on or off; the effect range is still asked for when only
// notes are wanted, but not walked.
void TPatternLineEditor::ForEachSelectedColumn(const TLineIterator& iterator, TColumnFunction function,
                                               TColumnSelection columns, void* context,
                                               const TPatternSubColumnMask& parts) {
  const bool notes = columns == kNoteColumnsOnly || columns == kNoteAndEffectColumns;
  const bool effects = columns == kNoteAndEffectColumns;
  ForEachContainer(iterator, [&](TPatternLineContainer& container, int pattern, int track) {
    const auto [firstLine, endLine] = iterator.LineRange(pattern);
    const auto [firstNote, endNote] = iterator.NoteColumnRange(track);
    const auto [firstEffect, endEffect] = iterator.EffectColumnRange(track);
    // The selection may reach outside the container, so rows are cut to 0..kNumberOfRows - 1 here
    // and callbacks need no check of their own.
    for (int row = std::max(firstLine, 0); row < std::min(endLine, TPatternLineContainer::kNumberOfRows); ++row) {
      // One copy serves all columns of the row, so a callback sees what earlier ones changed, and
      // the effect columns come after the note columns.
      TPatternLine line = container.GetLine(row);
      for (int column = firstNote; notes && column < endNote; ++column) {
        function(container, line, column, kNoteColumn, context, iterator.NoteColumnParts(container, column, parts));
      }
      for (int column = firstEffect; effects && column < endEffect; ++column) {
        function(container, line, column, kEffectColumn, context,
                 iterator.EffectColumnParts(container, column, parts));
      }
      // Stored once after the last column, even when no callback changed anything.
      container.SetLine(row, line, false);
    }
  });
}

void TPatternLineEditor::ForEachSelectedNoteColumn(const TLineIterator& iterator, TColumnFunction function,
                                                   void* context) {
  ForEachSelectedColumn(iterator, function, kNoteColumnsOnly, context, TPatternSubColumnMask::All());
}
