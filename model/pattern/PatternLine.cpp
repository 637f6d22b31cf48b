/*
 * Stores and edits one pattern row and converts it to and from XML or a compact text. Edits funnel
 * through StoreLineColumn, which keeps the column runs padded and trimmed, while comparison and
 * reads treat absent columns as empty. For XML, the serialization hooks carry data between the
 * line and a node owned by the current thread, found through ThreadLineNode. Every constructor
 * must count the line in and the destructor counts it out, because that count decides when the
 * per-thread nodes are freed.
 */
#include "model/pattern/PatternLine.h"

#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"
#include "model/pattern/PatternLineMnemonics.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// ---- the node each thread converts its lines through

// Lines alive in the process. The per-thread nodes go when the last line goes; the nodes are
// made when a thread first converts a line.
std::atomic<int32_t> sLivePatternLines{0};
// Guards the pointer sLineNodes, not the nodes: a conversion works on its own thread's node and
// runs without the lock.
std::mutex sLineNodesLock;
TThreadLocalValue* sLineNodes = nullptr;

// The reference added here is the one ReleaseLineNode drops, so the two must stay paired.
void* NewLineNode() {
  auto* node = new TPatternLineNode();
  node->AddReference();
  return node;
}

void ReleaseLineNode(void* node) { static_cast<TPatternLineNode*>(node)->Release(); }

TPatternLineNode& ThreadLineNode() {
  TThreadLocalValue* nodes = nullptr;
  {
    const std::lock_guard<std::mutex> lock(sLineNodesLock);
    if (!sLineNodes) {
      sLineNodes = new TThreadLocalValue(&NewLineNode, &ReleaseLineNode);
    }
    // Copied out under the lock so that Get, which may have to build this thread's node, runs
    // after the lock is released.
    nodes = sLineNodes;
  }
  // A line of this thread is alive while it converts, so the nodes stay.
  return *static_cast<TPatternLineNode*>(nodes->Get());
}

void CountLineIn() { sLivePatternLines.fetch_add(1, std::memory_order_acq_rel); }

void CountLineOut() {
  // fetch_sub returns the count before the subtraction, so 1 means this was the last line alive.
  if (sLivePatternLines.fetch_sub(1, std::memory_order_acq_rel) != 1) {
    return;
  }
  TThreadLocalValue* unused = nullptr;
  {
    const std::lock_guard<std::mutex> lock(sLineNodesLock);
    // A line made since the count reached 0 keeps the nodes.
    if (sLivePatternLines.load(std::memory_order_acquire) == 0) {
      unused = sLineNodes;
      sLineNodes = nullptr;
    }
  }
  // Deleted outside the lock, so releasing nodes never happens while it is held. The pointer is
  // null when no line was ever converted, when a new line kept the nodes, or when another thread
  // took them first; deleting null does nothing.
  delete unused;
}

// ---- columns

template <class TColumn>
const TColumn& ColumnOrEmpty(const std::vector<TColumn>& columns, int index) {
  // The sign test comes before the cast, which would turn a negative index into a huge one.
  return index >= 0 && index < static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(index)]
                                                                : TColumn::Empty();
}

// The five steps of storing a column: an empty one overwrites and trims without a word; any
// other pads the run up to its index and is notified on request.
template <class TColumn>
void StoreLineColumn(TObservable& line, std::vector<TColumn>& columns, int index, const TColumn& column,
                     bool notify) {
  if (index < 0) {
    return;
  }
  const auto at = static_cast<std::size_t>(index);
  if (column == TColumn::Empty()) {
    if (at < columns.size()) {
      columns[at] = column;
    }
    // Runs even when the index lies past the end, so it also drops empty columns left by an XML
    // read. With columns A, empty, B, storing an empty column at 2 removes both 2 and 1 and leaves
    // just A.
    while (!columns.empty() && columns.back() == TColumn::Empty()) {
      columns.pop_back();
    }
    return;
  }
  // With one column stored and index 3, this pads to three columns and the push_back below adds
  // the fourth. Padding can reallocate the vector, so `column` must not refer to an element of the
  // same run.
  while (columns.size() < at) {
    columns.push_back(TColumn());
  }
  if (notify) {
    line.Notify(TObservable::kWillChange);
  }
  if (at < columns.size()) {
    columns[at] = column;
  } else {
    columns.push_back(column);
  }
  if (notify) {
    line.Notify(TObservable::kDidChange);
  }
}

// Compares a fixed number of positions instead of the run lengths, so a run A equals a run A,
// empty. Columns from `count` on are not looked at.
template <class TColumn>
bool ColumnsEqual(const std::vector<TColumn>& a, const std::vector<TColumn>& b, int count) {
  for (int i = 0; i < count; ++i) {
    if (!(ColumnOrEmpty(a, i) == ColumnOrEmpty(b, i))) {
      return false;
    }
  }
  return true;
}

// Column nodes added or removed at the end until the list holds `count`.
template <class TColumnNode>
void ResizeColumnNodes(TDocumentList<TColumnNode>& nodes, int count) {
  while (nodes.Count() < count) {
    nodes.AppendNode(new TColumnNode());
  }
  while (nodes.Count() > count) {
    nodes.RemoveAt(nodes.Count() - 1);
  }
}

// The compact reader tells note from effect columns by length alone, so these two widths must
// differ.
constexpr int kCompactNoteColumnWidth = 9;
constexpr int kCompactEffectColumnWidth = 4;

}  // namespace

// ---- construction and comparison

TPatternLine::TPatternLine() { CountLineIn(); }

// The base is built fresh instead of copied, so state held there does not pass to the copy.
TPatternLine::TPatternLine(const TPatternLine& other)
    : TSerializableProxy<TPatternLineNode>(),
      mNoteColumns(other.mNoteColumns),
      mEffectColumns(other.mEffectColumns),
      mLineIndex(other.mLineIndex) {
  CountLineIn();
}

TPatternLine::TPatternLine(const TPatternLine& other, int lineIndex)
    : TSerializableProxy<TPatternLineNode>(),
      mNoteColumns(other.mNoteColumns),
      mEffectColumns(other.mEffectColumns),
      mLineIndex(lineIndex) {
  CountLineIn();
}

TPatternLine::~TPatternLine() { CountLineOut(); }

TPatternLine& TPatternLine::operator=(const TPatternLine& other) {
  if (this == &other) {
    return *this;
  }
  // Asked once, so that both notifications are sent or neither, even if an observer comes or goes
  // during the first.
  const bool notify = HasNotifiers();
  if (notify) {
    Notify(kWillChange);
  }
  mNoteColumns = other.mNoteColumns;
  mEffectColumns = other.mEffectColumns;
  if (notify) {
    Notify(kDidChange);
  }
  return *this;
}

// The index takes no part: equal content in different rows compares equal.
bool TPatternLine::operator==(const TPatternLine& other) const {
  return this == &other || (ColumnsEqual(mNoteColumns, other.mNoteColumns, kMaxNoteColumns) &&
                            ColumnsEqual(mEffectColumns, other.mEffectColumns, kMaxEffectColumns));
}

// Looks at every stored column, also those beyond the compared limits. A line whose only content
// sits in note column 12 is therefore not empty, yet equals an empty line.
bool TPatternLine::IsEmpty() const {
  return std::all_of(mNoteColumns.begin(), mNoteColumns.end(), IsNoteColumnEmpty) &&
         std::all_of(mEffectColumns.begin(), mEffectColumns.end(),
                     [](const TPatternLineEffectColumn& column) { return column.IsEmpty(); });
}

const TPatternLineNoteColumn& TPatternLine::NoteColumn(int index) const {
  return ColumnOrEmpty(mNoteColumns, index);
}

const TPatternLineEffectColumn& TPatternLine::EffectColumn(int index) const {
  return ColumnOrEmpty(mEffectColumns, index);
}

// ---- changes

void TPatternLine::SetNoteColumn(int index, const TPatternLineNoteColumn& column, bool notify) {
  StoreLineColumn(*this, mNoteColumns, index, column, notify);
}

void TPatternLine::SetEffectColumn(int index, const TPatternLineEffectColumn& column, bool notify) {
  StoreLineColumn(*this, mEffectColumns, index, column, notify);
}

void TPatternLine::ClearNoteColumn(int index) { SetNoteColumn(index, TPatternLineNoteColumn::Empty(), true); }

void TPatternLine::Clear() {
  if (!HasNotifiers()) {
    mNoteColumns.clear();
    mEffectColumns.clear();
    return;
  }
  // Empty columns that are still stored stay in place here, so the column counts may be above zero
  // after a Clear.
  if (IsEmpty()) {
    return;
  }
  Notify(kWillChange);
  mNoteColumns.clear();
  mEffectColumns.clear();
  Notify(kDidChange);
}

namespace {

template <class TField, class TColumn>
bool WithField(TColumn& column, TField TColumn::*field, TField value) {
  if (column.*field == value) {
    return false;
  }
  column.*field = value;
  return true;
}

}  // namespace

// `auto` makes `column` a copy, so the stored one stays untouched until the Set call, which does
// the padding, trimming and notifying. On a line with one note column, setting a field of column 2
// starts from the empty column, pads column 1 and stores at 2. A negative index also reads as
// empty, and the store then ignores it.
#define LUMBO_PATTERN_LINE_FIELD_SETTER(Setter, Kind, ValueType, Field) \
  void TPatternLine::Setter(int index, ValueType value) {               \
    auto column = Kind##Column(index);                                  \
    if (WithField(column, &decltype(column)::Field, value)) {           \
      Set##Kind##Column(index, column, true);                           \
    }                                                                   \
  }

LUMBO_PATTERN_LINE_FIELD_SETTER(SetNoteColumnNote, Note, uint8_t, mNote)
LUMBO_PATTERN_LINE_FIELD_SETTER(SetNoteColumnInstrument, Note, uint8_t, mInstrument)
LUMBO_PATTERN_LINE_FIELD_SETTER(SetNoteColumnVolume, Note, TCharacterPair, mVolume)
LUMBO_PATTERN_LINE_FIELD_SETTER(SetNoteColumnPanning, Note, TCharacterPair, mPanning)
LUMBO_PATTERN_LINE_FIELD_SETTER(SetNoteColumnDelay, Note, uint8_t, mDelay)
LUMBO_PATTERN_LINE_FIELD_SETTER(SetNoteColumnEffectNumber, Note, TCharacterPair, mEffectNumber)
LUMBO_PATTERN_LINE_FIELD_SETTER(SetNoteColumnEffectValue, Note, uint8_t, mEffectValue)
LUMBO_PATTERN_LINE_FIELD_SETTER(SetEffectColumnNumber, Effect, TCharacterPair, mNumber)
LUMBO_PATTERN_LINE_FIELD_SETTER(SetEffectColumnValue, Effect, uint8_t, mValue)

#undef LUMBO_PATTERN_LINE_FIELD_SETTER

// ---- the node form

void TPatternLine::ResetNode(TPatternLineNode& node) {
  node.mIndex = -1;
  for (int i = 0; i < node.NoteColumns().Count(); ++i) {
    node.NoteColumns().At(i)->Assign(TPatternLineNoteColumn::Empty());
  }
  for (int i = 0; i < node.EffectColumns().Count(); ++i) {
    node.EffectColumns().At(i)->Assign(TPatternLineEffectColumn::Empty());
  }
}

void TPatternLine::WriteToNode(TPatternLineNode& node) const {
  node.mIndex = mLineIndex;
  // Sizing comes first so that At(i) is valid for each column. If the node still holds three
  // columns from the previous line and this one has one, two are removed and the first is
  // overwritten.
  ResizeColumnNodes(node.NoteColumns(), NoteColumnCount());
  for (int i = 0; i < NoteColumnCount(); ++i) {
    node.NoteColumns().At(i)->Assign(mNoteColumns[static_cast<std::size_t>(i)]);
  }
  ResizeColumnNodes(node.EffectColumns(), EffectColumnCount());
  for (int i = 0; i < EffectColumnCount(); ++i) {
    node.EffectColumns().At(i)->Assign(mEffectColumns[static_cast<std::size_t>(i)]);
  }
}

void TPatternLine::ReadFromNode(const TPatternLineNode& node) {
  mLineIndex = node.mIndex.Value();
  mNoteColumns.resize(static_cast<std::size_t>(node.NoteColumns().Count()));
  for (int i = 0; i < node.NoteColumns().Count(); ++i) {
    mNoteColumns[static_cast<std::size_t>(i)] = node.NoteColumns().At(i)->Column();
  }
  mEffectColumns.resize(static_cast<std::size_t>(node.EffectColumns().Count()));
  for (int i = 0; i < node.EffectColumns().Count(); ++i) {
    mEffectColumns[static_cast<std::size_t>(i)] = node.EffectColumns().At(i)->Column();
  }
}

void TPatternLine::OnBeforeReadingOrWriting() const { ResetNode(ThreadLineNode()); }

void TPatternLine::OnBeforeWriting() const { WriteToNode(ThreadLineNode()); }

void TPatternLine::OnAfterReading() { ReadFromNode(ThreadLineNode()); }

// The node is shared with the next line this thread converts, so its content holds only until
// then.
TDocumentNode* TPatternLine::ProxiedNode() const { return &ThreadLineNode(); }

// ---- text forms

TString TPatternLine::ToString() const {
  // An empty line's index is not written, and reading the empty text back leaves the target's
  // index as it is.
  return IsEmpty() ? TString() : TSerializableProxy<TPatternLineNode>::ToString();
}

void TPatternLine::FromString(const TString& text) {
  if (text.IsEmpty()) {
    Clear();
  } else if (text.StartsWithNoCase(TString(u"<?xml"))) {
    // The reader fills only the column lists the text holds, and the thread's node still has
    // the columns of the line it converted last: without emptying them, a line without note
    // columns would read the previous line's, emptied, and write them back on the next save.
    // Writing needs no such step, it sizes both lists itself.
    TPatternLineNode& node = ThreadLineNode();
    ResizeColumnNodes(node.NoteColumns(), 0);
    ResizeColumnNodes(node.EffectColumns(), 0);
    TSerializableProxy<TPatternLineNode>::FromString(text);
  } else {
    Notify(kWillChange);
    ReadCompactText(text);
    Notify(kDidChange);
  }
}

// "index:column,column,...": exactly one ':'; the columns replace all of the line's.
void TPatternLine::ReadCompactText(const TString& text) {
  const TStringDeque parts = text.SplitAtChar(u':');
  if (parts.size() != 2) {
    return;
  }
  int32_t index = 0;
  // An unreadable index becomes 0, not the -1 of a line without a row, and the columns are still
  // read.
  if (!StringToInt(index, parts[0])) {
    index = 0;
  }
  mLineIndex = index;
  mNoteColumns.clear();
  mEffectColumns.clear();
  int noteColumn = 0;
  int effectColumn = 0;
  for (const TString& piece : parts[1].SplitAtChar(u',')) {
    int position = 0;
    if (piece.Length() == kCompactNoteColumnWidth) {
      TPatternLineNoteColumn column;
      // The parsers share `position`, so their calls must follow the order of the fields in the
      // text. Fields the compact form lacks, such as the delay, keep their defaults.
      column.mNote = ParseNoteMnemonic(piece, position);
      column.mInstrument = ParseInstrumentMnemonic(piece, position);
      column.mVolume = ParseVolPanMnemonic(piece, position);
      column.mPanning = ParseVolPanMnemonic(piece, position);
      // Not notified per column, since FromString brackets the whole replacement. The counter
      // advances for an empty column too: if the first is empty nothing is stored, and the second
      // then pads index 0 and lands at 1. A piece of any other length is skipped without using up
      // an index.
      SetNoteColumn(noteColumn++, column, false);
    } else if (piece.Length() == kCompactEffectColumnWidth) {
      TPatternLineEffectColumn column;
      column.mNumber = ParseEffectNumberMnemonic(piece, position);
      column.mValue = ParseEffectValueMnemonic(piece, position);
      // Effects count separately, so note, effect, note fills note columns 0 and 1 and effect
      // column 0.
      SetEffectColumn(effectColumn++, column, false);
    }
  }
}
