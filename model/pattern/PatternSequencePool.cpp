// The sequence and the song's pattern pool (PatternSequence.h): the changes of the sequence's
// length and of the patterns its entries play, after which the pool holds every pattern the
// sequence names, and what the sequence reads of the pool (the current pattern, the highest
// pattern its entries and their slots' aliases name, the last pattern with content, the pool's
// current line kept inside a pattern). The pool reads the sequence's current pattern, so this
// lives above both.

#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSongContext.h"

#include <algorithm>
#include <optional>

namespace {

constexpr float kSequenceStepMergeMilliseconds = 2000.0f;

// Holds the GUI role's command queues, the role the sequence lives in, when there are queues.
class TSequenceQueueHold {
public:
  TSequenceQueueHold() {
    if (TThreadCommunicator::Instance()) {
      mHold.emplace(kThreadRoleGui);
    }
  }

private:
  // Stays empty when there is no communicator; the hold then does nothing.
  std::optional<TQueueFlushHold> mHold;
};

}  // namespace

void TPatternSequence::SetSongLength(int count) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Set Song Length in Sequencer")),
                  kSequenceStepMergeMilliseconds);
  const TEntryBatch batch(*this);
  while (mpSequenceEntries->Count() < count) {
    // The temporary TPtr keeps the new entry alive until AppendNode has returned.
    mpSequenceEntries->AppendNode(TPtr<TPatternSequenceEntry>(new TPatternSequenceEntry()).Get());
  }
  // The floor of 0 makes a negative count empty the list. Without it an empty list would still be
  // longer than -1, and the loop would go on to RemoveAt(-1).
  while (mpSequenceEntries->Count() > std::max(count, 0)) {
    mpSequenceEntries->RemoveAt(mpSequenceEntries->Count() - 1);
  }
}

void TPatternSequence::SetPatternAt(int position, int patternIndex) {
  TPatternSequenceEntry* entry = EntryAt(position);
  if (!entry) {
    return;
  }
  // The patterns other entries name and their slots alias count too: in a pool of 4, setting
  // pattern 2 while a used slot aliases pattern 6 grows the pool to 7.
  const int highest = std::max(patternIndex, HighestPatternIndex());
  const TPatternSongContext* song = mSong.Get();
  if (TPatternPool* pool = song ? song->FindPatternPool() : nullptr; pool && pool->NumberOfPatterns() <= highest) {
    pool->SetNumberOfPatterns(highest + 1);
  }
  // Assigned after the pool has grown, so whoever hears the change can already find the pattern.
  // Without a song or a pool the entry still takes the value.
  entry->mPattern = patternIndex;
}

void TPatternSequence::SetPatternsAt(const std::vector<int>& patterns) {
  // The shorter of the two lists decides: surplus patterns are ignored, and entries past the given
  // patterns keep theirs.
  const int count = std::min(static_cast<int>(patterns.size()), mpSequenceEntries->Count());
  if (count == 0) {
    return;
  }
  const TEntryBatch batch(*this);
  // Starts from what the entries name before the assignment, so the pool can grow here but does
  // not shrink. With patterns {1, 9}, entries naming at most 3 and a pool of 8, highest becomes 9
  // and the pool gets 10 patterns.
  int highest = HighestPatternIndex();
  for (int i = 0; i < count; ++i) {
    highest = std::max(highest, patterns[static_cast<std::size_t>(i)]);
  }
  const TPatternSongContext* song = mSong.Get();
  if (TPatternPool* pool = song ? song->FindPatternPool() : nullptr; pool && pool->NumberOfPatterns() <= highest) {
    pool->SetNumberOfPatterns(highest + 1);
  }
  for (int i = 0; i < count; ++i) {
    mpSequenceEntries->At(i)->mPattern = patterns[static_cast<std::size_t>(i)];
  }
}

void TPatternSequence::ChangePatternAt(int position, int patternIndex, bool trim) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Change Pattern in Sequencer")), kSequenceStepMergeMilliseconds);
  // Spans both steps, the assignment and the trim; TrimPatternPool takes a further hold of its own
  // because it can also be called alone.
  const TSequenceQueueHold hold;
  SetPatternAt(position, patternIndex);
  if (trim) {
    TrimPatternPool();
  }
}

void TPatternSequence::TrimPatternPool() {
  const TSequenceQueueHold hold;
  const TPatternSongContext* song = mSong.Get();
  if (TPatternPool* pool = song ? song->FindPatternPool() : nullptr) {
    // Both searches return at least 0, so one pattern remains even in an empty song. With content
    // up to pattern 5 and entries naming at most 3, the pool keeps 6 patterns.
    pool->SetNumberOfPatterns(std::max(LastNonEmptyPatternIndex(), HighestPatternIndex()) + 1);
  }
}

void TPatternSequence::ClampPatternIndexes() {
  const TPatternSongContext* song = mSong.Get();
  const TPatternPool* pool = song ? song->FindPatternPool() : nullptr;
  if (!pool) {
    return;
  }
  for (int i = 0; i < mpSequenceEntries->Count(); ++i) {
    const int count = pool->NumberOfPatterns();
    if (mpSequenceEntries->At(i)->mPattern.Value() >= count) {
      SetPatternAt(i, count - 1);
    }
  }
}

// Null without a song or a pool, so callers have to check.
TPattern* TPatternSequence::GetCurrentPattern() const {
  const TPatternSongContext* song = mSong.Get();
  const TPatternPool* pool = song ? song->FindPatternPool() : nullptr;
  return pool ? pool->PatternAt(GetCurrentPatternIndex()) : nullptr;
}

int TPatternSequence::HighestPatternIndex() const {
  const TPatternSongContext* song = mSong.Get();
  const TPatternPool* pool = song ? song->FindPatternPool() : nullptr;
  int highest = 0;
  for (int i = 0; i < mpSequenceEntries->Count(); ++i) {
    const int index = mpSequenceEntries->At(i)->PatternIndex();
    highest = std::max(highest, index);
    // An entry whose pattern the pool cannot give still counts with its own index; it just has no
    // slots whose aliases could be read.
    if (const TPattern* pattern = pool ? pool->PatternAt(index) : nullptr) {
      for (int t = 0; t < pattern->TrackCount(); ++t) {
        // A slot without an alias holds -1, which cannot win because highest starts at 0.
        highest = std::max(highest, pattern->Track(t)->mAliasPatternIndex.Value());
      }
    }
  }
  return highest;
}

int TPatternSequence::LastNonEmptyPatternIndex() const {
  const TPatternSongContext* song = mSong.Get();
  const TPatternPool* pool = song ? song->FindPatternPool() : nullptr;
  // Without a pool p starts at -1, so the loop body, which uses the pool unchecked, is not
  // entered. The search runs from the end, so the first hit is the last filled pattern. A result
  // of 0 does not tell whether pattern 0 has content.
  for (int p = pool ? pool->NumberOfPatterns() - 1 : -1; p >= 0; --p) {
    const TPattern* pattern = pool->PatternAt(p);
    if (pattern->HasContent() || pattern->HasAutomation()) {
      return p;
    }
  }
  return 0;
}

void TPatternSequence::ClampPoolLineTo(int patternIndex) {
  const TPatternSongContext* song = mSong.Get();
  TPatternPool* pool = song ? song->FindPatternPool() : nullptr;
  if (!pool) {
    return;
  }
  const int lines = pool->NumberOfLinesInPattern(patternIndex);
  const int line = pool->CurrentLine().Value();
  if (line > lines - 1) {
    pool->CurrentLine() = lines - 1;
  } else if (line < 0) {
    pool->CurrentLine() = 0;
  }
}
