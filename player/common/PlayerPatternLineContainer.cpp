/*
 * Keeps lines in a vector that grows only as far as the highest non-empty line written. SetLine
 * turns an empty line into a null entry, so readers need only test the pointer, and it calls
 * OnLineChanged after the store has been updated.
 */
#include "player/common/PlayerPatternLineContainer.h"

#include "player/common/PlayerPatternLine.h"

#include <algorithm>

// Reserved where the container is made (GUI role) rather than at the first write, which may come
// through a line command on the audio thread.
TPlayerPatternLineContainer::TPlayerPatternLineContainer() {
  mLines.reserve(kReservedLines);
}

TPlayerPatternLineContainer::~TPlayerPatternLineContainer() = default;

const TPlayerPatternLine& TPlayerPatternLineContainer::Line(int index) const {
  if (index < 0 || index >= StorageSize() || !mLines[static_cast<std::size_t>(index)]) {
    return TPlayerPatternLine::SharedEmptyLine();
  }
  return *mLines[static_cast<std::size_t>(index)];
}

void TPlayerPatternLineContainer::SetLine(int index, const TPlayerPatternLine& line, bool notify,
                                          TPtr<TPlayerPatternLine>* spare) {
  if (index < 0) {
    return;
  }
  const std::size_t at = static_cast<std::size_t>(index);
  if (line.IsEmpty()) {
    if (at < mLines.size() && mLines[at]) {
      // Copied first, because the release below may destroy the stored line while the listener
      // still needs its content.
      const TPlayerPatternLine old(*mLines[at]);
      // Released through the GUI role when this was its last reference.
      mLines[at] = nullptr;
      if (notify) {
        OnLineChanged(index, old, TPlayerPatternLine::SharedEmptyLine());
      }
    }
    return;
  }
  // Writing index 5 into an empty store makes six entries, 0 to 4 of them null.
  if (mLines.size() <= at) {
    mLines.resize(at + 1);
  }
  TPtr<TPlayerPatternLine>& stored = mLines[at];
  if (!stored) {
    // The spare is taken only here; for an empty line or an occupied row it stays with the caller.
    if (spare && *spare) {
      stored = std::move(*spare);
      stored->Assign(line);
    } else {
      stored = new TPlayerPatternLine(line);
    }
    if (notify) {
      OnLineChanged(index, TPlayerPatternLine::SharedEmptyLine(), line);
    }
    return;
  }
  if (!stored->Differs(line)) {
    return;
  }
  const TPlayerPatternLine old(*stored);
  stored->Assign(line);
  if (notify) {
    OnLineChanged(index, old, line);
  }
}

void TPlayerPatternLineContainer::TrimTrailingEmptyLines() {
  // Only the tail goes, so the remaining lines keep their indices.
  while (!mLines.empty() && !mLines.back()) {
    mLines.pop_back();
  }
}

bool TPlayerPatternLineContainer::HasStoredLines() const {
  return std::any_of(mLines.begin(), mLines.end(), [](const TPtr<TPlayerPatternLine>& line) { return line.Get(); });
}
