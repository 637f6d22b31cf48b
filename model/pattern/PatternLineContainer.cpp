/*
 * Keeps the rows that were given content in the list `mLines`, in row order, with `mLineTable`
 * leading from a row straight to its line. Reads of a row without a line get one empty line shared
 * by all containers. Writes go through `SetLine`, which inserts, overwrites or removes the stored
 * line. The events of the list and of its lines are delivered directly and then bring the table
 * and the content flag up to date and call the line-change callbacks. The editing methods change a
 * copy of a line and hand it back to `SetLine`.
 */
#include "model/pattern/PatternLineContainer.h"

#include "base/core/ScopedFlag.h"
#include "base/text/Placeholders.h"
#include "document/NamingRules.h"
#include "document/Observable.h"
#include "document/ObservableListEvents.h"
#include "model/pattern/PatternLineMnemonics.h"

#include <atomic>
#include <cassert>
#include <mutex>

namespace {

// ---- shared by all containers: made with the first, released with the last. Containers are
// built on the GUI thread and on the file threads of several instances.

std::mutex sContainerSharedLock;
std::atomic<int32_t> sLiveContainers{0};
const TPatternLine* sSharedEmptyLine = nullptr;
const TString* sChangePatternlineName = nullptr;

void AcquireContainerShared() {
  // The lock spans the count and the creation together. Otherwise a second thread could see a
  // count of 1 and go on while the shared pointers are still null.
  const std::lock_guard<std::mutex> lock(sContainerSharedLock);
  if (sLiveContainers.fetch_add(1, std::memory_order_acq_rel) == 0) {
    sSharedEmptyLine = new TPatternLine();
    sChangePatternlineName = new TString(ExpandProductPlaceholders(TString(u"Change Patternline")));
  }
}

void ReleaseContainerShared() {
  const std::lock_guard<std::mutex> lock(sContainerSharedLock);
  // `fetch_sub` returns the count before the subtraction, so 1 means the last container. The
  // pointers go back to null and the next container makes both objects anew.
  if (sLiveContainers.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete sSharedEmptyLine;
    sSharedEmptyLine = nullptr;
    delete sChangePatternlineName;
    sChangePatternlineName = nullptr;
  }
}

bool IsValidRow(int row) { return row >= 0 && row < TPatternLineContainer::kNumberOfRows; }

constexpr int kHighestBase36Digit = 35;
constexpr int kHighestHexDigit = 15;

// The first character alone decides, so "C0" and "CF" are both cuts.
bool IsCut(TCharacterPair pair) { return FirstCharacter(pair) == 'C'; }

bool IsMidiCommandPanning(TCharacterPair panning) {
  return FirstCharacter(panning) == 'M' && SecondCharacter(panning) >= '0' && SecondCharacter(panning) <= '3';
}

// A hex digit typed into a byte field: the first character sets the high nibble, the second the
// low one; the empty value counts as 0; -1 clears; digits above 15 change nothing.
uint8_t TypedHexDigit(uint8_t current, uint8_t empty, bool firstCharacter, int digit) {
  if (digit == -1) {
    return empty;
  }
  if (digit < 0 || digit > kHighestHexDigit) {
    return current;
  }
  // With 0x4A in the field, a 7 typed as first character gives 7 * 16 + 0x0A = 0x7A, and as second
  // character 0x40 + 7 = 0x47. In an empty field the other nibble becomes 0.
  const int m = current == empty ? 0 : current;
  return static_cast<uint8_t>(firstCharacter ? digit * 16 + (m & 0x0F) : (m & 0xF0) + digit);
}

// A base-36 digit typed into a character pair: the first character takes 0..35, the second
// 0..`secondLimit`; the empty pair counts as 0; -1 clears.
TCharacterPair TypedPairDigit(TCharacterPair current, TCharacterPair empty, bool firstCharacter, int digit,
                              int secondLimit) {
  if (digit == -1) {
    return empty;
  }
  // The second character's limit depends on the column: callers pass 15 for volume and panning, 35
  // for effect numbers.
  const int limit = firstCharacter ? kHighestBase36Digit : secondLimit;
  if (digit < 0 || digit > limit) {
    return current;
  }
  // The pair is handled as first * 36 + second. "A3" is 363; typing 2 as first character gives 72
  // + 3 = 75, "23", and typing 5 as second gives 363 - 3 + 5 = 365, "A5".
  const int m = current == empty ? 0 : DecodeBase36Mnemonic(current);
  return EncodeBase36Mnemonic(firstCharacter ? digit * 36 + m % 36 : m - m % 36 + digit);
}

}  // namespace

// ---- construction

TPatternLineContainer::TPatternLineContainer() {
  // Comes before the notifiers are added, because their handlers use the shared empty line.
  AcquireContainerShared();
  AddObservableListMember(mLines, LUMBO_MEMBER_ELEMENT_NAME(mLines), kXmlReadWrite | kUndoable);
  InitTypeName();
  // Followed directly, whichever thread changes the rows, so that the row table is right at
  // once.
  mLines.AddedObservable().AddNotifier(this, &TPatternLineContainer::OnLineAdded,
                                       TObservable::kDeliverDirect);
  mLines.RemovedObservable().AddNotifier(this, &TPatternLineContainer::OnLineRemoved,
                                         TObservable::kDeliverDirect);
}

TPatternLineContainer::~TPatternLineContainer() {
  // A container that dies by its last release has detached from everything already; asking
  // every stored line again would only find nothing.
  if (ReferenceCount() >= 0) {
    mLines.AddedObservable().RemoveNotifier(this, &TPatternLineContainer::OnLineAdded);
    mLines.RemovedObservable().RemoveNotifier(this, &TPatternLineContainer::OnLineRemoved);
    for (int i = 0; i < mLines.Count(); ++i) {
      mLines.At(i)->RemoveNotifier(this, &TPatternLineContainer::OnStoredLineChanged);
    }
  }
  // Comes after the notifiers are detached, since a handler running later could meet a shared line
  // that is already deleted.
  ReleaseContainerShared();
}

// The pointer is set as long as one container lives, so the reference must not be kept beyond the
// last one.
const TPatternLine& TPatternLineContainer::SharedEmptyLine() { return *sSharedEmptyLine; }

void TPatternLineContainer::OnAfterLoading(bool succeeded) {
  TPresetDocumentNode::OnAfterLoading(succeeded);
  // Lines inserted during loading leave the flag alone, so it is worked out once here for all of
  // them.
  UpdateContentFlag();
}

// ---- rows

bool TPatternLineContainer::HasContent() const {
  // The number of stored lines is not enough, because a stored line can itself be empty.
  for (int i = 0; i < mLines.Count(); ++i) {
    if (!mLines.At(i)->IsEmpty()) {
      return true;
    }
  }
  return false;
}

// The table ends at the highest stored row. A row beyond its end and a gap within it both give
// null, so callers need no range check of their own.
TPatternLine* TPatternLineContainer::StoredLine(int row) const {
  return row >= 0 && row < static_cast<int>(mLineTable.size()) ? mLineTable[static_cast<std::size_t>(row)]
                                                               : nullptr;
}

bool TPatternLineContainer::IsLineEmpty(int row) const {
  const TPatternLine* stored = StoredLine(row);
  return !stored || stored->IsEmpty();
}

// Gives a reference and no copy, so a later change of the row can show through it. Methods that
// edit a line therefore copy it first.
const TPatternLine& TPatternLineContainer::GetLine(int row) const {
  const TPatternLine* stored = StoredLine(row);
  return stored ? *stored : SharedEmptyLine();
}

// Four cases: a stored row is removed by an empty line and overwritten by any other; a row not
// stored is inserted for a line with content and left alone for an empty one. The table is not
// touched here, as the events of the list and the line see to it.
void TPatternLineContainer::SetLine(int row, const TPatternLine& line, bool notify) {
  assert(IsValidRow(row) && "a row outside the container");
  // The assertion vanishes in builds with `NDEBUG`; this test then still turns the row away.
  if (!IsValidRow(row)) {
    return;
  }
  TPatternLine* stored = StoredLine(row);
  SetManeuverName(*sChangePatternlineName, 2000.0f);
  if (stored) {
    if (line.IsEmpty()) {
      // A row number is no list position: with rows 0, 4 and 8 stored, row 4 sits at position 1.
      // So the element is searched by its line index.
      for (int i = 0; i < mLines.Count(); ++i) {
        if (mLines.At(i)->LineIndex() == row) {
          mLines.RemoveAt(i);
          break;
        }
      }
    } else {
      *stored = line;
    }
  } else if (!line.IsEmpty()) {
    InsertStoredLine(row, line);
  }
  if (notify) {
    // The loop walks a copy, so a listener may add or remove listeners during the call. One
    // removed in this round is still called in it. Listeners are also told when the line was set
    // without any real change.
    const std::vector<TSetLineListener> listeners = mSetLineListeners;
    for (const TSetLineListener& listener : listeners) {
      listener.mFunction(listener.mReceiver, this, row);
    }
  }
}

// Keeps `mLines` in ascending row order; a row that has no gap to go into is stored already.
void TPatternLineContainer::InsertStoredLine(int row, const TPatternLine& line) {
  const int count = mLines.Count();
  int position = -1;
  // The ends are tried first, so filling rows in ascending order needs no search. With rows 0, 4
  // and 8 stored, row 6 fits between positions 1 and 2 and goes to position 2; row 4 finds no gap
  // and leaves the position at -1.
  if (count == 0 || mLines.At(count - 1)->LineIndex() < row) {
    position = count;
  } else if (row < mLines.At(0)->LineIndex()) {
    position = 0;
  } else {
    for (int p = 0; p + 1 < count; ++p) {
      if (mLines.At(p)->LineIndex() < row && mLines.At(p + 1)->LineIndex() > row) {
        position = p + 1;
        break;
      }
    }
  }
  if (position < 0) {
    return;
  }
  auto* element = static_cast<TPatternLine*>(mLines.NewElement());
  *element = line;
  // Set after the assignment, so the element carries its target row whichever row `line` was taken
  // from.
  element->SetLineIndex(row);
  // A song that its load or import still builds unpublished stores many lines that nobody else
  // hears of: no events for them, whose copies of the line cost more than the line itself.
  if (TUnpublishedLoad::IsOpen() &&
      ListInsertionWouldGoUnrecorded(mLines, TObservable::Bind(this, &TPatternLineContainer::OnLineAdded))) {
    // `OnLineAdded` gets no event on this path, so the function passed in calls `OnLineInserted`
    // itself. Without that the row table would miss the line and later changes to it would go
    // unnoticed.
    mLines.InsertElementUnheard(
        element, position,
        [](void* container, TSerializable* inserted) {
          // The lambda captures nothing so that it converts to a plain function pointer; the
          // container comes in through the last argument instead.
          auto* self = static_cast<TPatternLineContainer*>(container);
          self->AttachUnheardElementUndoNotifiers(*inserted);
          self->OnLineInserted(static_cast<TPatternLine*>(inserted));
        },
        this);
    return;
  }
  mLines.InsertElement(element, position);
}

void TPatternLineContainer::Reset() { ClearLines(); }

void TPatternLineContainer::CopyAllLinesFrom(const TPatternLineContainer& other) {
  // Runs over every row, including those empty in `other`, so that old content of this container
  // is cleared as well.
  for (int row = 0; row < kNumberOfRows; ++row) {
    SetLine(row, other.GetLine(row), false);
  }
}

void TPatternLineContainer::CopyLinesFrom(const TPatternLineContainer& other, int firstRow) {
  // Copies only the rows within the other container's length; the remaining rows here keep their
  // content. `firstRow` must leave room for them all, since `SetLine` asserts each row.
  for (int i = 0; i < other.NumberOfLines(); ++i) {
    SetLine(firstRow + i, other.GetLine(i), false);
  }
}

void TPatternLineContainer::ClearLines() {
  while (mLines.Count() > 0) {
    // Taking the last element each time shifts no others, and the row table shrinks from its end
    // along with the list. Line-change callbacks hear of each removal, set-line listeners do not.
    mLines.RemoveAt(mLines.Count() - 1);
  }
}

// Returns copies so that a caller can loop over them while `SetLine` inserts into or removes from
// `mLines`. Lines without a valid row are left out because they could not be written back.
std::vector<TPatternLine> TPatternLineContainer::StoredLinesSnapshot() const {
  std::vector<TPatternLine> snapshot;
  snapshot.reserve(static_cast<std::size_t>(mLines.Count()));
  for (int i = 0; i < mLines.Count(); ++i) {
    if (IsValidRow(mLines.At(i)->LineIndex())) {
      snapshot.push_back(*mLines.At(i));
    }
  }
  return snapshot;
}

void TPatternLineContainer::SwapNoteColumns(int first, int second) {
  for (TPatternLine& line : StoredLinesSnapshot()) {
    // Both columns are copied before either is written; otherwise the first write would destroy
    // what the second one needs.
    const TPatternLineNoteColumn formerFirst = line.NoteColumn(first);
    const TPatternLineNoteColumn formerSecond = line.NoteColumn(second);
    line.SetNoteColumn(second, formerFirst, false);
    line.SetNoteColumn(first, formerSecond, false);
    SetLine(line.LineIndex(), line, false);
  }
}

void TPatternLineContainer::SwapEffectColumns(int first, int second) {
  for (TPatternLine& line : StoredLinesSnapshot()) {
    const TPatternLineEffectColumn formerFirst = line.EffectColumn(first);
    const TPatternLineEffectColumn formerSecond = line.EffectColumn(second);
    line.SetEffectColumn(second, formerFirst, false);
    line.SetEffectColumn(first, formerSecond, false);
    SetLine(line.LineIndex(), line, false);
  }
}

void TPatternLineContainer::InsertLine(int row) {
  // Goes from the bottom up so that each row is read before it is overwritten. Inserting at row 2
  // moves row 3 to 4 before row 2 goes to 3. The content of the last row drops out.
  for (int r = kNumberOfRows - 2; r >= row; --r) {
    SetLine(r + 1, GetLine(r), false);
  }
  SetLine(row, SharedEmptyLine(), false);
}

void TPatternLineContainer::DeleteLine(int row) {
  // Goes downwards through the rows, the reverse of inserting, for the same reason. Nothing
  // follows the last row, so it is emptied at the end.
  for (int r = row + 1; r < kNumberOfRows; ++r) {
    SetLine(r - 1, GetLine(r), false);
  }
  SetLine(kNumberOfRows - 1, SharedEmptyLine(), false);
}

// ---- callbacks and listeners

void TPatternLineContainer::AddLineChangeCallback(void* receiver, TLineChangeFunction function) {
  const TCriticalSection::TScopedLock lock(mLineChangeLock);
  // `OnLineChanged` may be walking this vector on the same thread, and growing it could move the
  // elements under that loop.
  assert(!mCallingLineChangeCallbacks && "a line-change callback adds a callback");
  mLineChangeCallbacks.push_back({receiver, function});
}

void TPatternLineContainer::RemoveLineChangeCallback(void* receiver, TLineChangeFunction function) {
  // `OnLineChanged` holds the same lock for its whole round. A removal from another thread
  // therefore waits for the round to end, and the receiver is not called for this registration
  // afterwards.
  const TCriticalSection::TScopedLock lock(mLineChangeLock);
  assert(!mCallingLineChangeCallbacks && "a line-change callback removes a callback");
  for (auto it = mLineChangeCallbacks.begin(); it != mLineChangeCallbacks.end(); ++it) {
    // Removes one entry only, so a pair that was added twice has to be removed twice.
    if (it->mReceiver == receiver && it->mFunction == function) {
      mLineChangeCallbacks.erase(it);
      return;
    }
  }
}

void TPatternLineContainer::OnLineChanged(int row, const TPatternLine& oldLine, const TPatternLine& newLine) {
  // A line that has no row yet concerns no row a callback could be told about.
  if (row == -1) {
    return;
  }
  const TCriticalSection::TScopedLock lock(mLineChangeLock);
  // Marks the round for the assertions in the add and remove methods, which must not change the
  // vector during the loop.
  const TScopedFlag calling(mCallingLineChangeCallbacks);
  for (const TLineChangeCallback& callback : mLineChangeCallbacks) {
    callback.mFunction(callback.mReceiver, this, row, oldLine, newLine);
  }
}

void TPatternLineContainer::AddSetLineListener(void* receiver, TSetLineFunction function) {
  mSetLineListeners.push_back({receiver, function});
}

void TPatternLineContainer::RemoveSetLineListener(void* receiver, TSetLineFunction function) {
  for (auto it = mSetLineListeners.begin(); it != mSetLineListeners.end(); ++it) {
    if (it->mReceiver == receiver && it->mFunction == function) {
      mSetLineListeners.erase(it);
      return;
    }
  }
}

// ---- following `mLines` and its lines

void TPatternLineContainer::RebuildLineTable() {
  const int count = mLines.Count();
  // A last line with row -1 is still waiting for its number, so the table stays empty until
  // `OnStoredLineChanged` finds the mismatch and rebuilds it. Swapping with a temporary vector
  // also frees the memory, which `clear` would not.
  if (count == 0 || mLines.At(count - 1)->LineIndex() == -1) {
    std::vector<TPatternLine*>().swap(mLineTable);
    return;
  }
  // The first pass finds the size, the second fills the table. Rows 0 and 5 give six entries, of
  // which 1 to 4 are null.
  int highest = -1;
  for (int i = 0; i < count; ++i) {
    if (const int row = mLines.At(i)->LineIndex(); IsValidRow(row) && row > highest) {
      highest = row;
    }
  }
  mLineTable.assign(static_cast<std::size_t>(highest + 1), nullptr);
  for (int i = 0; i < count; ++i) {
    if (const int row = mLines.At(i)->LineIndex(); IsValidRow(row)) {
      // Should two lines claim one row, the later one in the list wins.
      mLineTable[static_cast<std::size_t>(row)] = mLines.At(i);
    }
  }
}

void TPatternLineContainer::PlaceStoredLine(TPatternLine* line) {
  const int row = line->LineIndex();
  // Row -1 turns into a huge number here, which does no harm because `IsValidRow` is asked before
  // `at` is used.
  const auto at = static_cast<std::size_t>(row);
  // A line of no row yet (a document being read) or a second line of one row: the full rules.
  if (!IsValidRow(row) || (at < mLineTable.size() && mLineTable[at] && mLineTable[at] != line)) {
    RebuildLineTable();
    return;
  }
  // The usual case, handled without walking the list: the table grows just far enough for this
  // row, with null for the gaps.
  if (at >= mLineTable.size()) {
    mLineTable.resize(at + 1, nullptr);
  }
  mLineTable[at] = line;
}

void TPatternLineContainer::UnplaceStoredLine(const TPatternLine* line) {
  const int row = line->LineIndex();
  const auto at = static_cast<std::size_t>(row);
  // If the table does not show this line at its row, clearing the entry could hide another line.
  // The list no longer holds the removed line at this point, so a rebuild gives the right table.
  if (!IsValidRow(row) || at >= mLineTable.size() || mLineTable[at] != line) {
    RebuildLineTable();
    return;
  }
  mLineTable[at] = nullptr;
  // Trims the end so that the table again stops at the highest stored row. With rows 0 and 5
  // stored, removing 5 shrinks it from six entries to one.
  while (!mLineTable.empty() && !mLineTable.back()) {
    mLineTable.pop_back();
  }
}

void TPatternLineContainer::UpdateContentFlag() { mHasContent = HasContent(); }

void TPatternLineContainer::OnLineAdded(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TObservableWasAddedObservable*>(sender);
  // Acts once the change is done and passes over the other codes.
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  OnLineInserted(static_cast<TPatternLine*>(event->Element()));
}

void TPatternLineContainer::OnLineInserted(TPatternLine* line) {
  // Acts on changes only: no call with code 0.
  line->AddNotifierWithoutAttachCall(TObservable::Bind(this, &TPatternLineContainer::OnStoredLineChanged),
                                     TObservable::kDeliverDirect);
  // The table comes first, so that a callback asking this container for the row already gets the
  // new line.
  PlaceStoredLine(line);
  OnLineChanged(line->LineIndex(), SharedEmptyLine(), *line);
  // The flag needs a walk over the stored lines, which during loading would be repeated for each
  // inserted line; `OnAfterLoading` does it once.
  if (!IsLoading()) {
    UpdateContentFlag();
  }
}

void TPatternLineContainer::OnLineRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TObservableWasRemovedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  auto* line = static_cast<TPatternLine*>(event->Element());
  // Detached first, so that later changes to the removed line no longer reach this container.
  line->RemoveNotifier(this, &TPatternLineContainer::OnStoredLineChanged);
  UnplaceStoredLine(line);
  // The element still holds its content during the event and serves as the old line; the shared
  // empty line is the new one.
  OnLineChanged(line->LineIndex(), *line, SharedEmptyLine());
  if (!IsLoading()) {
    UpdateContentFlag();
  }
}

void TPatternLineContainer::OnStoredLineChanged(TObservable* sender, int code) {
  const auto* line = static_cast<const TPatternLine*>(static_cast<TSerializable*>(sender));
  if (code == TObservable::kWillChange) {
    // The old content is saved before the change, as the callbacks get both versions. There is one
    // such copy for the whole container, so the change of one line has to finish before that of
    // another begins.
    mPreviousLine = *line;
  } else if (code == TObservable::kDidChange) {
    // While a document is read a stored line learns its row only after it was added.
    if (StoredLine(line->LineIndex()) != line) {
      RebuildLineTable();
    }
    OnLineChanged(line->LineIndex(), mPreviousLine, *line);
  }
}

// ---- editing by cursor position

int TPatternLineContainer::NoteColumnWidth() const {
  // The flags count as 0 or 1. With instrument, volume and sample effects visible the width is 1 +
  // 2 * 2 + 4 = 9: one position for the note, two for each part and four for effect number and
  // value.
  const int parts = InstrumentColumnIsVisible() + VolumeColumnIsVisible() + PanningColumnIsVisible() +
                    DelayColumnIsVisible();
  return 1 + 2 * parts + (SampleEffectsColumnIsVisible() ? 4 : 0);
}

int TPatternLineContainer::LineWidth() const {
  return VisibleNoteColumns() * NoteColumnWidth() + VisibleEffectColumns() * kEffectColumnPositions;
}

// A part starts after all visible parts before it. With the instrument hidden and the volume
// visible, panning starts at 1 + 2 * (0 + 1) = 3. A hidden part still gets a start, the same as
// that of the next part.
int TPatternLineContainer::NoteColumnPartStart(int part) const {
  const int i = InstrumentColumnIsVisible();
  const int v = VolumeColumnIsVisible();
  const int p = PanningColumnIsVisible();
  const int d = DelayColumnIsVisible();
  switch (part) {
    case kPartNote:
      return 0;
    case kPartInstrument:
      return 1;
    case kPartVolume:
      return 1 + 2 * i;
    case kPartPanning:
      return 1 + 2 * (i + v);
    case kPartDelay:
      return 1 + 2 * (i + v + p);
    case kPartEffectNumber:
      return 1 + 2 * (i + v + p + d);
    case kPartEffectValue:
      return 3 + 2 * (i + v + p + d);
    default:
      return -1;
  }
}

int TPatternLineContainer::GetNoteColumnPartAt(int position) const {
  if (position == 0) {
    return kPartNote;
  }
  const bool visible[] = {InstrumentColumnIsVisible(), VolumeColumnIsVisible(), PanningColumnIsVisible(),
                          DelayColumnIsVisible()};
  for (int part = kPartInstrument; part <= kPartDelay; ++part) {
    const int start = NoteColumnPartStart(part);
    // Visibility must be tested along with the range, because a hidden part shares its start with
    // the part that follows it.
    if (visible[part - kPartInstrument] && position >= start && position < start + 2) {
      return part;
    }
  }
  if (SampleEffectsColumnIsVisible()) {
    for (int part = kPartEffectNumber; part <= kPartEffectValue; ++part) {
      const int start = NoteColumnPartStart(part);
      if (position >= start && position < start + 2) {
        return part;
      }
    }
  }
  return -1;
}

void TPatternLineContainer::SetNoteColumnDigit(int row, int noteColumn, int position, int digit) {
  // A row without a line yields the shared empty line, so the digit goes into a copy; `SetLine`
  // then stores it, or removes the row if the copy has become empty.
  TPatternLine copy = GetLine(row);
  TPatternLineNoteColumn column = copy.NoteColumn(noteColumn);
  // Every part starts at an odd position: odd is its first character, even its second.
  const bool first = position % 2 == 1;
  using TColumn = TPatternLineNoteColumn;
  switch (GetNoteColumnPartAt(position)) {
    case kPartInstrument:
      column.mInstrument = TypedHexDigit(column.mInstrument, TColumn::kEmptyInstrument, first, digit);
      break;
    case kPartVolume:
      column.mVolume = TypedPairDigit(column.mVolume, TColumn::kEmptyVolPan, first, digit, kHighestHexDigit);
      break;
    case kPartPanning:
      column.mPanning =
          TypedPairDigit(column.mPanning, TColumn::kEmptyVolPan, first, digit, kHighestHexDigit);
      break;
    case kPartDelay:
      column.mDelay = TypedHexDigit(column.mDelay, TColumn::kEmptyDelay, first, digit);
      break;
    case kPartEffectNumber:
      column.mEffectNumber = TypedPairDigit(column.mEffectNumber, TColumn::kEmptyEffectNumber, first, digit,
                                            kHighestBase36Digit);
      // Clearing either character of the number clears the whole effect, so that no value is left
      // behind without a number.
      if (digit == -1) {
        column.mEffectValue = TColumn::kEmptyEffectValue;
      }
      break;
    case kPartEffectValue:
      column.mEffectValue = TypedHexDigit(column.mEffectValue, TColumn::kEmptyEffectValue, first, digit);
      break;
    // The note itself takes no digits here. The column stays as it was, yet the row is still set
    // and its listeners are told.
    default:
      break;
  }
  copy.SetNoteColumn(noteColumn, column, false);
  SetLine(row, copy, true);
}

void TPatternLineContainer::SetEffectColumnDigit(int row, int effectColumn, int position, int digit) {
  TPatternLine copy = GetLine(row);
  TPatternLineEffectColumn column = copy.EffectColumn(effectColumn);
  using TColumn = TPatternLineEffectColumn;
  // Effect columns start with the number at position 0, so here the even positions are first
  // characters, unlike in the note columns. Other positions change nothing.
  if (position == 0 || position == 1) {
    column.mNumber =
        TypedPairDigit(column.mNumber, TColumn::kEmptyNumber, position == 0, digit, kHighestBase36Digit);
    if (digit == -1) {
      column.mValue = TColumn::kEmptyValue;
    }
  } else if (position == 2 || position == 3) {
    column.mValue = TypedHexDigit(column.mValue, TColumn::kEmptyValue, position == 2, digit);
  }
  copy.SetEffectColumn(effectColumn, column, false);
  SetLine(row, copy, true);
}

// ---- note events

TPatternLineContainer::TNoteEvent TPatternLineContainer::FindNoteEvent(int noteColumn, int startRow,
                                                                       int& foundRow, bool backwards) const {
  const int end = NumberOfLines();
  for (int row = startRow;; row += backwards ? -1 : 1) {
    // Written before the end test, so after `kNoteEventEnd` it holds the row just outside: -1
    // going backwards, the first row past the end going forwards.
    foundRow = row;
    if (backwards ? row <= -1 : row >= end) {
      return kNoteEventEnd;
    }
    const TPatternLineNoteColumn& column = GetLine(row).NoteColumn(noteColumn);
    const bool hasNote = column.mNote != TPatternLineNoteColumn::kEmptyNote;
    const TNoteEvent note =
        column.mNote == TPatternLineNoteColumn::kNoteOff ? kNoteEventNoteOff : kNoteEventNote;
    // Within a row the note counts as earlier than the cuts. Going forwards it is therefore
    // reported first, going backwards only after the panning cut and the volume cut.
    if (!backwards && hasNote) {
      return note;
    }
    if (IsCut(column.mPanning)) {
      return kNoteEventPanningCut;
    }
    if (IsCut(column.mVolume)) {
      return kNoteEventVolumeCut;
    }
    if (hasNote) {
      return note;
    }
  }
}

TPatternLineContainer::TNoteEvent TPatternLineContainer::RemoveNoteOffs(int noteColumn, int startRow,
                                                                        bool backwards) {
  int from = startRow;
  // Each pass deletes at least the event it found, so the search can resume on the same row and
  // still comes to an end. A note stops it: going forwards the cuts in the note's own row stay,
  // going backwards they are removed before the note is reached.
  for (;;) {
    int found = from;
    const TNoteEvent event = FindNoteEvent(noteColumn, from, found, backwards);
    if (event == kNoteEventNote || event == kNoteEventEnd) {
      return event;
    }
    TPatternLine copy = GetLine(found);
    TPatternLineNoteColumn column = copy.NoteColumn(noteColumn);
    // A note-off takes the cuts of its row with it, which going forwards saves further passes over
    // the same row.
    if (event == kNoteEventNoteOff) {
      column.mNote = TPatternLineNoteColumn::kEmptyNote;
      if (IsCut(column.mVolume)) {
        column.mVolume = TPatternLineNoteColumn::kEmptyVolPan;
      }
      if (IsCut(column.mPanning)) {
        column.mPanning = TPatternLineNoteColumn::kEmptyVolPan;
      }
    } else if (event == kNoteEventPanningCut) {
      column.mPanning = TPatternLineNoteColumn::kEmptyVolPan;
    } else {
      column.mVolume = TPatternLineNoteColumn::kEmptyVolPan;
    }
    copy.SetNoteColumn(noteColumn, column, false);
    SetLine(found, copy, false);
    // The same row may hold a further cut.
    from = found;
  }
}

TPatternLineContainer::TNoteEvent TPatternLineContainer::RemoveNoteOffsAfter(int noteColumn, int row) {
  return RemoveNoteOffs(noteColumn, row + 1, false);
}

// Starts one row above, so `row` itself stays untouched. For row 0 the search starts at -1 and
// ends at once.
TPatternLineContainer::TNoteEvent TPatternLineContainer::RemoveNoteOffsBefore(int noteColumn, int row) {
  return RemoveNoteOffs(noteColumn, row - 1, true);
}

// ---- MIDI commands

bool TPatternLineContainer::IsMidiCommandLine(const TPatternLine& line, int effectColumn) const {
  // Only the first effect column can belong to a MIDI command, and its other half sits in the last
  // visible note column. Without this test a count of 0 would ask for note column -1.
  if (effectColumn != 0 || VisibleNoteColumns() < 1 || !PanningColumnIsVisible()) {
    return false;
  }
  const TPatternLineNoteColumn& last = line.NoteColumn(VisibleNoteColumns() - 1);
  if (!IsMidiCommandPanning(last.mPanning)) {
    return false;
  }
  // An instrument is demanded only while its column is visible; with the column hidden the panning
  // alone decides.
  return !InstrumentColumnIsVisible() || last.mInstrument != TPatternLineNoteColumn::kEmptyInstrument;
}

void TPatternLineContainer::MoveMidiCommandColumn(int sourceColumn, int targetColumn) {
  // Equal columns must stop here: the source is written last and would undo what was put into the
  // target.
  if (sourceColumn == targetColumn || sourceColumn < 0 || targetColumn < 0) {
    return;
  }
  for (TPatternLine& line : StoredLinesSnapshot()) {
    TPatternLineNoteColumn source = line.NoteColumn(sourceColumn);
    if (!IsMidiCommandPanning(source.mPanning)) {
      continue;
    }
    TPatternLineNoteColumn target = line.NoteColumn(targetColumn);
    // Instrument, panning and delay move over; the target keeps its own note, volume and effect.
    target.mInstrument = source.mInstrument;
    target.mPanning = source.mPanning;
    target.mDelay = source.mDelay;
    source.mPanning = TPatternLineNoteColumn::kEmptyVolPan;
    // A note value below `kNoteOff` still needs its instrument and delay, so then they are copied
    // and stay in the source as well. Otherwise they leave the source along with the panning.
    if (source.mNote >= TPatternLineNoteColumn::kNoteOff) {
      source.mInstrument = TPatternLineNoteColumn::kEmptyInstrument;
      source.mDelay = TPatternLineNoteColumn::kEmptyDelay;
    }
    line.SetNoteColumn(targetColumn, target, false);
    line.SetNoteColumn(sourceColumn, source, false);
    SetLine(line.LineIndex(), line, false);
  }
}
