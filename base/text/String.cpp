#include "base/text/String.h"

#include "base/core/Memory.h"
#include "base/text/CharacterClasses.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <unordered_map>
#include <vector>

namespace {

// The units before the first 0, eight at a time: the scan behind a buffer's remembered length,
// and the length of every C string handed in. The loads are aligned to 16 bytes, so none crosses into another page,
// but the first and the last may read units around the array that belong to no string (the
// bits of those before the text are masked off). The sanitizers check each byte a load
// touches, so they are told not to look here; the text itself is read the same either way.
#define LUMBO_UNCHECKED_BLOCK_READ __attribute__((no_sanitize("address", "thread")))

// One bit per byte of the aligned block of eight units at `at`; a 0 unit sets both of its bits.
LUMBO_UNCHECKED_BLOCK_READ inline unsigned ZeroUnitBits(std::uintptr_t at) {
  const __m128i units = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_setzero_si128())));
}

LUMBO_UNCHECKED_BLOCK_READ int LengthOf(const char16_t* text) {
  if (!text) {
    return 0;
  }
  const auto start = reinterpret_cast<std::uintptr_t>(text);
  if (start % alignof(char16_t) != 0) {
    const char16_t* end = text;
    while (*end) {
      ++end;
    }
    return static_cast<int>(end - text);
  }
  std::uintptr_t block = start & ~std::uintptr_t{15};
  unsigned bits = ZeroUnitBits(block) & (~0u << (start - block));
  while (bits == 0) {
    block += 16;
    bits = ZeroUnitBits(block);
  }
  const std::uintptr_t end = block + static_cast<unsigned>(__builtin_ctz(bits));
  return static_cast<int>((end - start) / sizeof(char16_t));
}

#undef LUMBO_UNCHECKED_BLOCK_READ

// The capacity for a text of `length` units in a buffer of `capacity` that is too small.
// A buffer this string alone holds grows to at least twice its size (and at least
// kSmallestGrownCapacity units), so that a text built by appending piece by piece is copied a
// logarithmic number of times, not once per piece; a text started on the empty buffer begins
// at that smallest size too, since it is most likely being built. A buffer shared with other
// strings (the left side of a concatenation) is replaced by one of exactly the size needed:
// most such results are never appended to again.
constexpr int kSmallestGrownCapacity = 32;

int GrownCapacity(int length, int capacity, bool ownBuffer) {
  const int needed = length + 1;
  if (capacity <= 0) {
    return needed > kSmallestGrownCapacity ? needed : kSmallestGrownCapacity;
  }
  if (!ownBuffer) {
    return needed;
  }
  constexpr int kLargest = INT32_MAX;
  int grown = capacity > kLargest / 2 ? kLargest : capacity * 2;
  grown = grown < kSmallestGrownCapacity ? kSmallestGrownCapacity : grown;
  return grown > needed ? grown : needed;
}

void CopyUnits(char16_t* target, const char16_t* source, int count) {
  if (count > 0) {
    std::memcpy(target, source, static_cast<std::size_t>(count) * sizeof(char16_t));
  }
}

void MoveUnits(char16_t* target, const char16_t* source, int count) {
  if (count > 0) {
    std::memmove(target, source, static_cast<std::size_t>(count) * sizeof(char16_t));
  }
}

// Writes units [0, index) of old, then text, then the rest of old and a terminator into
// target, which has room for all of them and overlaps neither.
void SpliceUnits(char16_t* target, const char16_t* old, int length, int index, const char16_t* text,
                 int textLength) {
  CopyUnits(target, old, index);
  CopyUnits(target + index, text, textLength);
  CopyUnits(target + index + textLength, old + index, length - index);
  target[length + textLength] = 0;
}

bool HasUnitsBehind(const TString::TStringBuffer& buffer) {
  return buffer.mText == reinterpret_cast<const char16_t*>(&buffer + 1);
}

// Whether a buffer that this string alone holds and that has run out of room keeps its object
// and takes a bigger block for its units alone. Swapping the units touches no reference count
// and releases no counted object (an atomic exchange and a last release each time otherwise),
// which is most of the cost of growing a short text piece by piece. Units behind the object
// stay there unused, so only the small buffers do this (at most kSmallestGrownCapacity units
// lie idle); a bigger buffer with its units behind is replaced by a new one.
bool GrowsUnitsInPlace(const TString::TStringBuffer& buffer) {
  return buffer.mCapacity > 0 && (buffer.mCapacity <= kSmallestGrownCapacity || !HasUnitsBehind(buffer));
}

// A new buffer that must have room, its units behind it in the same block; throws when the
// memory cannot be had.
TString::TStringBuffer* NewBuffer(const char16_t* source, int capacity) {
  return TString::TStringBuffer::MakeWithUnitsBehind(source, capacity);
}

bool IsTrimmable(char16_t unit) { return unit == u'\t' || IsWhiteSpaceChar(unit); }

bool UnitsEqual(const char16_t* a, const char16_t* b, int count, bool ignoreCase) {
  if (!ignoreCase) {
    return std::memcmp(a, b, static_cast<std::size_t>(count) * sizeof(char16_t)) == 0;
  }
  for (int i = 0; i < count; ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) {
      return false;
    }
  }
  return true;
}

// Boyer-Moore-Horspool over [start, length) with the given skip table, keyed by the unit
// itself; a unit past the table's end is in no pattern and skips the whole pattern.
int HorspoolFindWith(std::span<int> skip, const char16_t* text, int length, const char16_t* pattern,
                     int patternLength, int start) {
  const int last = patternLength - 1;
  std::fill(skip.begin(), skip.end(), patternLength);
  for (int i = 0; i < last; ++i) {
    skip[pattern[i]] = last - i;
  }
  for (int position = start; position + patternLength <= length;) {
    const char16_t tail = text[position + last];
    if (tail == pattern[last] && UnitsEqual(text + position, pattern, last, false)) {
      return position;
    }
    position += tail < skip.size() ? skip[tail] : patternLength;
  }
  return -1;
}

// Long forward searches. The skip table covers the units below 256 when every unit of the
// pattern is one of them, else the whole 16-bit range.
int HorspoolFind(const char16_t* text, int length, const char16_t* pattern, int patternLength, int start) {
  const bool narrow = std::all_of(pattern, pattern + patternLength, [](char16_t unit) { return unit < 256; });
  if (narrow) {
    std::array<int, 256> skip;
    return HorspoolFindWith(skip, text, length, pattern, patternLength, start);
  }
  std::vector<int> skip(65536);
  return HorspoolFindWith(skip, text, length, pattern, patternLength, start);
}

// FNV-1a over the unit's two bytes: the key of the case-free skip table.
struct TUnitHash {
  std::size_t operator()(char16_t unit) const noexcept {
    uint32_t hash = 2166136261u;
    hash = (hash ^ (unit & 0xFFu)) * 16777619u;
    hash = (hash ^ (unit >> 8)) * 16777619u;
    return hash;
  }
};

int HorspoolFindNoCase(const char16_t* text, int length, const char16_t* pattern, int patternLength,
                       int start) {
  const int last = patternLength - 1;
  std::vector<char16_t> folded(static_cast<std::size_t>(patternLength));
  for (int i = 0; i < patternLength; ++i) {
    folded[i] = FoldCase(pattern[i]);
  }
  std::unordered_map<char16_t, int, TUnitHash> skip;
  for (int i = 0; i < last; ++i) {
    skip[folded[i]] = last - i;
  }
  for (int position = start; position + patternLength <= length;) {
    const char16_t tail = FoldCase(text[position + last]);
    if (tail == folded[last] && UnitsEqual(text + position, pattern, last, true)) {
      return position;
    }
    const auto it = skip.find(tail);
    position += it == skip.end() ? patternLength : it->second;
  }
  return -1;
}

constexpr int kHorspoolMinPatternLength = 3;
constexpr int kHorspoolMinTextLength = 257;

int FindImpl(const char16_t* text, int length, const char16_t* pattern, int patternLength, int start,
             bool backward, bool ignoreCase) {
  if (length == 0 || patternLength == 0 || start < 0 || start > length) {
    return -1;
  }
  if (ignoreCase && start >= length) {
    return -1;
  }
  if (!backward && patternLength >= kHorspoolMinPatternLength && length >= kHorspoolMinTextLength) {
    return ignoreCase ? HorspoolFindNoCase(text, length, pattern, patternLength, start)
                      : HorspoolFind(text, length, pattern, patternLength, start);
  }
  if (backward) {
    for (int position = start; position >= 0; --position) {
      if (position + patternLength <= length && UnitsEqual(text + position, pattern, patternLength, ignoreCase)) {
        return position;
      }
    }
    return -1;
  }
  for (int position = start; position + patternLength <= length; ++position) {
    if (UnitsEqual(text + position, pattern, patternLength, ignoreCase)) {
      return position;
    }
  }
  return -1;
}

// Whether two zero-terminated texts hold the same code units; a narrow text's bytes compare as
// the code units they widen to.
template <typename TUnitA, typename TUnitB>
bool SameTerminatedText(const TUnitA* a, const TUnitB* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

}  // namespace

// ---- the buffers

TString::TStringBuffer::TStringBuffer(const char16_t* source, int capacity)
    : mText(const_cast<char16_t*>(TString::TStringBuffer::kEmptyText)), mCapacity(0), mKnownLength(0) {
  const int sourceLength = LengthOf(source);
  if (capacity < 0) {
    capacity = sourceLength + 1;
  }
  if (capacity <= 0) {
    return;
  }
  auto* const text = static_cast<char16_t*>(TryAllocateMemory(static_cast<std::size_t>(capacity) * sizeof(char16_t)));
  if (!text) {
    return;
  }
  mText = text;
  mCapacity = capacity;
  if (source) {
    const int copied = sourceLength + 1 <= capacity ? sourceLength + 1 : capacity;
    CopyUnits(mText, source, copied);
    const int length = capacity - 1 < sourceLength ? capacity - 1 : sourceLength;
    mText[length] = 0;
    mKnownLength.store(length, std::memory_order_relaxed);
  } else {
    // The maker of an empty buffer writes its text straight into it and then stores the length.
    mText[0] = 0;
    mKnownLength.store(-1, std::memory_order_relaxed);
  }
}


TString::TStringBuffer::TStringBuffer(TUnitsBehind, const char16_t* source, int sourceLength, int capacity) noexcept
    : mText(reinterpret_cast<char16_t*>(this + 1)), mCapacity(capacity), mKnownLength(-1) {
  if (source) {
    const int length = capacity - 1 < sourceLength ? capacity - 1 : sourceLength;
    CopyUnits(mText, source, length);
    mText[length] = 0;
    mKnownLength.store(length, std::memory_order_relaxed);
  } else {
    mText[0] = 0;
  }
}

TString::TStringBuffer* TString::TStringBuffer::MakeWithUnitsBehind(const char16_t* source, int capacity) {
  const int sourceLength = LengthOf(source);
  if (capacity < 0) {
    capacity = sourceLength + 1;
  }
  if (capacity <= 0) {
    ThrowOutOfMemory();
  }
  static_assert(sizeof(TStringBuffer) % alignof(char16_t) == 0);
  void* block = AllocateMemory(sizeof(TStringBuffer) + static_cast<std::size_t>(capacity) * sizeof(char16_t));
  return new (block) TStringBuffer(TUnitsBehind{}, source, sourceLength, capacity);
}

TString::TStringBuffer::~TStringBuffer() {
  // Units behind the object go with its block (the counted objects' operator delete).
  if (mText != TString::TStringBuffer::kEmptyText && !HasUnitsBehind(*this)) {
    FreeMemory(mText);
  }
}

// The one empty buffer of the process. It is constant-initialised, so strings work even in
// static initialisers that run before the library's load initialisers, and it is never
// destroyed: strings that outlive everything else may still point at it. It starts with the
// reference of the global empty string and is never deleted through its count.
class TString::TEmptyStringBuffer : public TString::TStringBuffer {
public:
  constexpr TEmptyStringBuffer() noexcept : TStringBuffer(kPermanent) {}
  bool MayBeDeletedNow() override { return false; }
};

namespace {

union TEmptyBufferHolder {
  constexpr TEmptyBufferHolder() : mBuffer() {}
  ~TEmptyBufferHolder() {}
  TString::TEmptyStringBuffer mBuffer;
};

constinit TEmptyBufferHolder gEmptyBufferHolder;

TString::TStringBuffer* EmptyBuffer() noexcept { return &gEmptyBufferHolder.mBuffer; }

}  // namespace

const TString& TString::Empty() {
  static const TString empty;
  return empty;
}

// ---- construction and assignment

TString::TString(TStringBuffer* buffer) noexcept : mBuffer(buffer) {}

TString::TString() noexcept : mBuffer(EmptyBuffer()) {}

TString::TString(const char* text) : mBuffer(EmptyBuffer()) {
  if (!text || !*text) {
    return;
  }
  const int length = static_cast<int>(std::strlen(text));
  TStringBuffer* buffer = NewBuffer(nullptr, length + 1);
  for (int i = 0; i <= length; ++i) {
    buffer->mText[i] = static_cast<unsigned char>(text[i]);
  }
  buffer->SetKnownLength(length);
  mBuffer = buffer;
}

TString::TString(const char16_t* text) : mBuffer(EmptyBuffer()) { *this = text; }

TString::TString(const char16_t* units, int count) : mBuffer(EmptyBuffer()) { AssignSpan(units, count); }

TString::TString(const TString& other) noexcept : mBuffer(other.mBuffer) {}

TString::TString(TString&& other) noexcept : mBuffer(std::move(other.mBuffer)) {
  other.mBuffer = EmptyBuffer();
}

TString::~TString() = default;

TString& TString::operator=(const char16_t* text) {
  if (!text || !*text) {
    mBuffer = EmptyBuffer();
    return *this;
  }
  mBuffer = NewBuffer(text, -1);
  return *this;
}

TString& TString::operator=(const TString& other) noexcept {
  if (this != &other) {
    mBuffer = other.mBuffer;
  }
  return *this;
}

TString& TString::operator=(TString&& other) noexcept {
  if (mBuffer.Get() != other.mBuffer.Get()) {
    mBuffer = std::move(other.mBuffer);
    other.mBuffer = EmptyBuffer();
  }
  return *this;
}

void TString::AssignSpan(const char16_t* units, int count) {
  if (count <= 0 || !units) {
    mBuffer = EmptyBuffer();
    return;
  }
  TStringBuffer* buffer = NewBuffer(nullptr, count + 1);
  CopyUnits(buffer->mText, units, count);
  buffer->mText[count] = 0;
  // The span may hold a 0 unit: then the text ends there.
  buffer->SetKnownLength(LengthOf(buffer->mText));
  mBuffer = buffer;
}

void TString::ClearAndReserve(int n) {
  if (n <= 0) {
    mBuffer = new TStringBuffer(nullptr, 1);
    if (mBuffer->mCapacity == 0) {
      mBuffer = EmptyBuffer();
    }
    return;
  }
  mBuffer = NewBuffer(nullptr, n + 1);
}

// ---- access

int TString::MeasureLength() const {
  const int known = mBuffer->mKnownLength.load(std::memory_order_relaxed);
  const int length = LengthOf(mBuffer->mText);
  // Debug builds come here on every call and prove that the cache agrees with the scan.
  assert(known < 0 || known == length);
  if (known < 0 && mBuffer.Get() != EmptyBuffer()) {
    mBuffer->mKnownLength.store(length, std::memory_order_relaxed);
  }
  return length;
}

const char16_t* TString::Chars() const { return mBuffer->mText; }

int TString::Capacity() const { return mBuffer->mCapacity; }

bool TString::IsSharedEmptyBuffer() const { return mBuffer.Get() == EmptyBuffer(); }

char16_t* TString::MutableChars() {
  mBuffer->SetKnownLength(-1);
  return mBuffer->mText;
}

void TString::MakeUnique() {
  if (mBuffer->ReferenceCount() == 1) {
    return;
  }
  const int oldCapacity = mBuffer->mCapacity;
  mBuffer = new TStringBuffer(mBuffer->mText, oldCapacity);
  if (oldCapacity > 0 && mBuffer->mCapacity == 0) {
    ThrowOutOfMemory();
  }
}

// ---- queries

bool TString::IsWhiteSpace() const {
  for (const char16_t* p = Chars(); *p; ++p) {
    if (!IsWhiteSpaceChar(*p)) {
      return false;
    }
  }
  return true;
}

bool TString::IsAscii() const {
  for (const char16_t* p = Chars(); *p; ++p) {
    if (*p > 126) {
      return false;
    }
  }
  return true;
}

bool TString::StartsWith(const TString& prefix) const {
  const int length = Length();
  const int prefixLength = prefix.Length();
  return length && prefixLength && prefixLength <= length &&
         UnitsEqual(Chars(), prefix.Chars(), prefixLength, false);
}

bool TString::StartsWithNoCase(const TString& prefix) const {
  const int length = Length();
  const int prefixLength = prefix.Length();
  return length && prefixLength && prefixLength <= length &&
         UnitsEqual(Chars(), prefix.Chars(), prefixLength, true);
}

bool TString::EndsWith(const TString& suffix) const {
  const int length = Length();
  const int suffixLength = suffix.Length();
  return length && suffixLength && suffixLength <= length &&
         UnitsEqual(Chars() + length - suffixLength, suffix.Chars(), suffixLength, false);
}

bool TString::EndsWithNoCase(const TString& suffix) const {
  const int length = Length();
  const int suffixLength = suffix.Length();
  return length && suffixLength && suffixLength <= length &&
         UnitsEqual(Chars() + length - suffixLength, suffix.Chars(), suffixLength, true);
}

bool TString::StartsWithCharNoCase(char16_t unit) const {
  return !IsEmpty() && FoldCase(Chars()[0]) == FoldCase(unit);
}

bool TString::EndsWithChar(char16_t unit) const {
  const int length = Length();
  return length && Chars()[length - 1] == unit;
}

int TString::CountChar(char16_t unit) const {
  int count = 0;
  for (const char16_t* p = Chars(); *p; ++p) {
    count += *p == unit;
  }
  return count;
}

int TString::CountOccurrences(const TString& text) const {
  const int textLength = text.Length();
  if (textLength == 0) {
    return 0;
  }
  int count = 0;
  for (int hit = Find(text, 0); hit >= 0; hit = Find(text, hit + textLength)) {
    ++count;
  }
  return count;
}

int TString::CountLines() const {
  int breaks = 0;
  for (const char16_t* p = Chars(); *p; ++p) {
    if (*p == u'\r') {
      ++breaks;
      if (p[1] == u'\n') {
        ++p;
      }
    } else if (*p == u'\n') {
      ++breaks;
    }
  }
  return breaks + 1;
}

int TString::Find(const TString& text, int start, bool backward) const {
  return FindImpl(Chars(), Length(), text.Chars(), text.Length(), start, backward, false);
}

int TString::FindNoCase(const TString& text, int start, bool backward) const {
  return FindImpl(Chars(), Length(), text.Chars(), text.Length(), start, backward, true);
}

int TString::FindChar(char16_t unit, int start, bool backward) const {
  const int length = Length();
  if (length == 0 || start < 0 || start > length) {
    return -1;
  }
  const char16_t* text = Chars();
  if (backward) {
    for (int i = start < length ? start : length - 1; i >= 0; --i) {
      if (text[i] == unit) {
        return i;
      }
    }
    return -1;
  }
  for (int i = start; i < length; ++i) {
    if (text[i] == unit) {
      return i;
    }
  }
  return -1;
}

int TString::FindFirstColon() const { return FindChar(u':'); }

TString TString::SubString(int from, int to) const {
  const int length = Length();
  if (length == 0 || from > length) {
    return TString();
  }
  if (to < 0 || to > length) {
    to = length;
  }
  if (from <= 0 && to == length) {
    return *this;
  }
  if (from < 0) {
    from = 0;
  }
  if (from >= to) {
    return TString();
  }
  return TString(Chars() + from, to - from);
}

TString::TView TString::View(int from, int to) const {
  const int length = Length();
  if (length == 0 || from > length) {
    return {nullptr, 0};
  }
  if (to < 0 || to > length) {
    to = length;
  }
  if (from < 0) {
    from = 0;
  }
  if (from >= to) {
    return {nullptr, 0};
  }
  return {Chars() + from, to - from};
}

bool TString::operator==(const TString& other) const {
  if (mBuffer.Get() == other.mBuffer.Get()) {
    return true;
  }
  return SameTerminatedText(Chars(), other.Chars());
}

bool TString::operator==(const char16_t* other) const {
  return SameTerminatedText(Chars(), other ? other : TString::TStringBuffer::kEmptyText);
}

bool TString::operator==(const char* other) const {
  return SameTerminatedText(Chars(), reinterpret_cast<const unsigned char*>(other ? other : ""));
}

// ---- building

TString TString::Join(const TStringDeque& parts, const TString& separator) {
  const int separatorLength = separator.Length();
  int64_t total = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    total += parts[i].Length();
    if (i + 1 < parts.size()) {
      total += separatorLength;
    }
  }
  if (total == 0) {
    return TString();
  }
  if (total >= INT32_MAX) {
    ThrowOutOfMemory();
  }
  TStringBuffer* buffer = NewBuffer(nullptr, static_cast<int>(total) + 1);
  char16_t* target = buffer->mText;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const int length = parts[i].Length();
    CopyUnits(target, parts[i].Chars(), length);
    target += length;
    if (i + 1 < parts.size()) {
      CopyUnits(target, separator.Chars(), separatorLength);
      target += separatorLength;
    }
  }
  *target = 0;
  buffer->SetKnownLength(LengthOf(buffer->mText));
  return TString(buffer);
}

TStringDeque TString::SplitLines() const {
  TStringDeque lines;
  const char16_t* text = Chars();
  const int length = Length();
  int begin = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      lines.push_back(SubString(begin, i));
      if (text[i] == u'\r' && i + 1 < length && text[i + 1] == u'\n') {
        ++i;
      }
      begin = i + 1;
    }
  }
  lines.push_back(SubString(begin, length));
  return lines;
}

TStringDeque TString::SplitAtChar(char16_t unit) const { return SplitAtAnyOf(&unit, 1); }

TStringDeque TString::SplitAtAnyOf(const char16_t* units, int count) const {
  TStringDeque pieces;
  const char16_t* text = Chars();
  const int length = Length();
  int begin = 0;
  for (int i = 0; i < length; ++i) {
    bool isSeparator = false;
    for (int k = 0; k < count; ++k) {
      if (text[i] == units[k]) {
        isSeparator = true;
        break;
      }
    }
    if (isSeparator) {
      pieces.push_back(SubString(begin, i));
      begin = i + 1;
    }
  }
  pieces.push_back(SubString(begin, length));
  return pieces;
}

TStringDeque TString::SplitAtString(const TString& separator) const {
  TStringDeque pieces;
  const char16_t* text = Chars();
  const int length = Length();
  const int separatorLength = separator.Length();
  if (separatorLength == 0) {
    pieces.push_back(*this);
    return pieces;
  }
  int begin = 0;
  for (int i = 0; i + separatorLength <= length;) {
    if (UnitsEqual(text + i, separator.Chars(), separatorLength, false)) {
      pieces.push_back(SubString(begin, i));
      i += separatorLength;
      begin = i;
    } else {
      ++i;
    }
  }
  pieces.push_back(SubString(begin, length));
  return pieces;
}

// ---- editing

TString& TString::operator+=(const char16_t* text) { return Insert(Length(), text); }

TString& TString::AppendChar(char16_t unit) {
  const char16_t text[2] = {unit, 0};
  return InsertUnits(Length(), text, unit == 0 ? 0 : 1);
}

TString& TString::Insert(int index, const char16_t* text) { return InsertUnits(index, text, LengthOf(text)); }

TString& TString::InsertUnits(int index, const char16_t* text, int textLength) {
  if (textLength == 0) {
    return *this;
  }
  const int length = Length();
  const int newLength = length + textLength;
  if (mBuffer->mCapacity < newLength + 1) {
    const bool ownBuffer = mBuffer->ReferenceCount() == 1;
    const int capacity = GrownCapacity(newLength, mBuffer->mCapacity, ownBuffer);
    // The text may point into this string's own units: fill the new ones before letting go.
    const char16_t* old = Chars();
    if (ownBuffer && GrowsUnitsInPlace(*mBuffer)) {
      auto* units = static_cast<char16_t*>(AllocateMemory(static_cast<std::size_t>(capacity) * sizeof(char16_t)));
      SpliceUnits(units, old, length, index, text, textLength);
      const bool oldUnitsBehind = HasUnitsBehind(*mBuffer);
      mBuffer->mText = units;
      mBuffer->mCapacity = capacity;
      mBuffer->SetKnownLength(newLength);
      if (!oldUnitsBehind) {
        FreeMemory(const_cast<char16_t*>(old));
      }
      return *this;
    }
    TStringBuffer* buffer = NewBuffer(nullptr, capacity);
    SpliceUnits(buffer->mText, old, length, index, text, textLength);
    buffer->SetKnownLength(newLength);
    mBuffer = buffer;
    return *this;
  }
  // Keep the inserted text alive and apart when it lives in the buffer that is about to move.
  const char16_t* ownStart = Chars();
  if (text >= ownStart && text < ownStart + mBuffer->mCapacity) {
    const TString copy(text, textLength);
    return InsertUnits(index, copy.Chars(), textLength);
  }
  MakeUnique();
  char16_t* units = MutableChars();
  MoveUnits(units + index + textLength, units + index, length - index);
  CopyUnits(units + index, text, textLength);
  units[newLength] = 0;
  mBuffer->SetKnownLength(newLength);
  return *this;
}

void TString::Clear() {
  if (IsEmpty()) {
    return;
  }
  MakeUnique();
  MutableChars()[0] = 0;
  mBuffer->SetKnownLength(0);
}

void TString::EraseAt(int index) {
  const int length = Length();
  MakeUnique();
  char16_t* units = MutableChars();
  MoveUnits(units + index, units + index + 1, length - index);
  if (0 <= index && index < length) {
    mBuffer->SetKnownLength(length - 1);
  }
}

void TString::Erase(int from, int to) {
  if (from == to) {
    return;
  }
  const int length = Length();
  MakeUnique();
  char16_t* units = MutableChars();
  MoveUnits(units + from, units + to, length - to + 1);
  if (0 <= from && from < to && to <= length) {
    mBuffer->SetKnownLength(length - (to - from));
  }
}

void TString::SetCharAt(int index, char16_t unit) {
  if (Chars()[index] == unit) {
    return;
  }
  const int known = mBuffer->mKnownLength.load(std::memory_order_relaxed);
  MakeUnique();
  MutableChars()[index] = unit;
  // Another unit that is no terminator inside the text leaves the length as it was.
  if (unit != 0 && 0 <= index && index < known) {
    mBuffer->SetKnownLength(known);
  }
}

void TString::ReplaceChar(char16_t from, char16_t to) {
  if (from == to || IsSharedEmptyBuffer() || FindChar(from) < 0) {
    return;
  }
  const int known = mBuffer->mKnownLength.load(std::memory_order_relaxed);
  MakeUnique();
  for (char16_t* p = MutableChars(); *p; ++p) {
    if (*p == from) {
      *p = to;
    }
  }
  if (to != 0) {
    mBuffer->SetKnownLength(known);
  }
}

void TString::ReplaceAllImpl(const TString& searchText, const TString& replacementText, bool ignoreCase) {
  // Either argument may be this very string: work on copies that the edits cannot change.
  const TString search(searchText);
  const TString replacement(replacementText);
  const int searchLength = search.Length();
  if (searchLength == 0) {
    return;
  }
  const int replacementLength = replacement.Length();
  int position = 0;
  for (;;) {
    const char16_t* text = Chars();
    const int length = Length();
    int hit = -1;
    for (int i = position; i + searchLength <= length; ++i) {
      if (UnitsEqual(text + i, search.Chars(), searchLength, ignoreCase)) {
        hit = i;
        break;
      }
    }
    if (hit < 0) {
      return;
    }
    Erase(hit, hit + searchLength);
    if (replacementLength) {
      Insert(hit, replacement.Chars());
    }
    position = hit + replacementLength;
  }
}

void TString::ReplaceAll(const TString& search, const TString& replacement) {
  if (search == replacement) {
    return;
  }
  ReplaceAllImpl(search, replacement, false);
}

void TString::ReplaceAllNoCase(const TString& search, const TString& replacement) {
  if (search == replacement) {
    return;
  }
  ReplaceAllImpl(search, replacement, true);
}

void TString::ReplaceFirst(const TString& search, const TString& replacement) {
  if (search == replacement) {
    return;
  }
  const int hit = Find(search, 0);
  if (hit < 0) {
    return;
  }
  // The replacement may share this string's buffer: keep it alive across the edit.
  const TString keep(replacement);
  Erase(hit, hit + search.Length());
  Insert(hit, keep.Chars());
}

void TString::RemoveAll(const TString& text) { ReplaceAll(text, TString()); }

void TString::RemoveAllNoCase(const TString& text) { ReplaceAllNoCase(text, TString()); }

void TString::RemoveFirst(const TString& text) {
  const int hit = Find(text, 0);
  if (hit >= 0) {
    Erase(hit, hit + text.Length());
  }
}

void TString::RemoveFirstNoCase(const TString& text) {
  const int hit = FindNoCase(text, 0);
  if (hit >= 0) {
    Erase(hit, hit + text.Length());
  }
}

void TString::RemoveLast(const TString& text) {
  const int hit = Find(text, Length() - 1, true);
  if (hit >= 0) {
    Erase(hit, hit + text.Length());
  }
}

void TString::RemoveLastNoCase(const TString& text) {
  const int hit = FindNoCase(text, Length() - 1, true);
  if (hit >= 0) {
    Erase(hit, hit + text.Length());
  }
}

void TString::ReplaceLineBreaksWithSpaces() {
  ReplaceChar(u'\r', u' ');
  ReplaceChar(u'\n', u' ');
}

void TString::ExpandTabs(int n) {
  // Most texts hold no tab: nothing to make then.
  if (FindChar(u'\t') >= 0) {
    ReplaceAll(TString(u"\t"), RepeatString(TString(u" "), n));
  }
}

void TString::ToLower() {
  if (IsSharedEmptyBuffer()) {
    return;
  }
  MakeUnique();
  for (char16_t* p = MutableChars(); *p; ++p) {
    *p = ToLowerCase(*p);
  }
}

void TString::ToUpper() {
  if (IsSharedEmptyBuffer()) {
    return;
  }
  MakeUnique();
  for (char16_t* p = MutableChars(); *p; ++p) {
    *p = ToUpperCase(*p);
  }
}

void TString::TrimLeft() {
  const char16_t* text = Chars();
  int count = 0;
  while (text[count] && IsTrimmable(text[count])) {
    ++count;
  }
  if (count > 0) {
    Erase(0, count);
  }
}

void TString::TrimRight() {
  if (IsSharedEmptyBuffer()) {
    return;
  }
  int end = Length();
  const char16_t* text = Chars();
  if (end == 0 || !IsTrimmable(text[end - 1])) {
    return;
  }
  MakeUnique();
  char16_t* units = MutableChars();
  while (end > 0 && IsTrimmable(units[end - 1])) {
    units[--end] = 0;
  }
  mBuffer->SetKnownLength(end);
}

void TString::Trim() {
  ExpandTabs(2);
  TrimRight();
  TrimLeft();
}

// ---- free functions

bool StringDequesEqual(const TStringDeque& a, const TStringDeque& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) {
      return false;
    }
  }
  return true;
}

TString operator+(const TString& left, const TString& right) {
  TString result(left);
  result.Append(right);
  return result;
}

TString operator+(TString&& left, const TString& right) {
  left.Append(right);
  return std::move(left);
}

TString operator+(const char16_t* left, const TString& right) {
  TString result(left);
  result.Append(right);
  return result;
}

TString operator+(const TString& left, const char16_t* right) {
  TString result(left);
  result += right;
  return result;
}

TString operator+(TString&& left, const char16_t* right) {
  left += right;
  return std::move(left);
}

TString RepeatString(const TString& text, int count) {
  if (count <= 0) {
    return TString();
  }
  if (count == 1) {
    return text;
  }
  TStringDeque copies;
  for (int i = 0; i < count; ++i) {
    copies.push_back(text);
  }
  return TString::Join(copies, TString());
}

int StringLength(const char16_t* text) { return LengthOf(text); }
