#pragma once

// TString: the text type of the whole system.
//
// A small value that shares a buffer of UTF-16 code units between copies and copies it only
// when one holder changes it (copy on write). All empty strings share one global empty buffer,
// so default construction, clearing and empty results never allocate. The length is the
// number of units before the first 0 unit (the buffer caches it, see mKnownLength). Indices,
// lengths and counts are UTF-16 code units (a surrogate pair counts as two) held in 32-bit
// signed integers.
//
// Buffers are reference-counted, so strings can be handed between threads: distinct TString
// objects that share a buffer may live on different threads, but one TString variable must
// not be changed by one thread while another reads or copies it. A buffer released last on a
// thread other than the GUI thread is deleted on the GUI role, like every counted object.
//
// Inserting into a string whose buffer it holds alone and that has no room left doubles the
// buffer (a small one, or one grown before, keeps its object and moves its units to a bigger
// block), and the buffer remembers the length that its last edit left, so that building a
// text piece by piece costs linear time; a shared buffer (a copy, the empty one) is replaced
// by one of exactly the size needed. Callers that know the final size pre-size with
// ClearAndReserve or collect a deque and Join it.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class TString;

using TStringDeque = std::deque<TString>;

class TString {
public:
  class TStringBuffer;
  class TEmptyStringBuffer;

  // Construction and assignment.
  TString() noexcept;
  // From 0-terminated 7-bit text (literals, numbers, format strings): one unit per byte.
  // Text in any other 8-bit encoding goes through the encoding conversions.
  TString(const char* text);
  TString(const char16_t* text);
  TString(const char16_t* units, int count);
  TString(const TString& other) noexcept;
  TString(TString&& other) noexcept;
  ~TString();

  TString& operator=(const char16_t* text);
  TString& operator=(const TString& other) noexcept;
  TString& operator=(TString&& other) noexcept;
  void AssignSpan(const char16_t* units, int count);
  // Drops the text and replaces the buffer by an empty one with room for n units.
  void ClearAndReserve(int n);

  // Access.
  inline int Length() const;
  const char16_t* Chars() const;
  char16_t CharAt(int index) const { return Chars()[index]; }
  char16_t operator[](int index) const { return Chars()[index]; }
  int Capacity() const;
  // True when this string holds the one global empty buffer.
  bool IsSharedEmptyBuffer() const;
  const TStringBuffer* Buffer() const { return mBuffer.Get(); }

  // Queries.
  bool IsEmpty() const { return Chars()[0] == 0; }
  bool IsWhiteSpace() const;
  bool IsAscii() const;
  bool StartsWith(const TString& prefix) const;
  bool StartsWithNoCase(const TString& prefix) const;
  bool EndsWith(const TString& suffix) const;
  bool EndsWithNoCase(const TString& suffix) const;
  bool StartsWithCharNoCase(char16_t unit) const;
  bool EndsWithChar(char16_t unit) const;
  int CountChar(char16_t unit) const;
  int CountOccurrences(const TString& text) const;
  int CountLines() const;

  // Index of the first match, or -1. Backward searches try start, start - 1, ..., 0.
  int Find(const TString& text, int start = 0, bool backward = false) const;
  int FindNoCase(const TString& text, int start = 0, bool backward = false) const;
  int FindChar(char16_t unit, int start = 0, bool backward = false) const;
  int FindFirstColon() const;

  // Units [from, to); to < 0 means up to the end. The whole string shares the buffer.
  TString SubString(int from, int to = -1) const;
  // The same range as a pointer into the buffer and a count; null and 0 when empty.
  struct TView {
    const char16_t* mUnits;
    int mCount;
  };
  TView View(int from, int to = -1) const;

  bool operator==(const TString& other) const;
  bool operator==(const char16_t* other) const;
  bool operator==(const char* other) const;

  // Building new strings.
  static TString Join(const TStringDeque& parts, const TString& separator);
  TStringDeque SplitLines() const;
  TStringDeque SplitAtChar(char16_t unit) const;
  TStringDeque SplitAtAnyOf(const char16_t* units, int count) const;
  TStringDeque SplitAtString(const TString& separator) const;

  // In-place editing. Indices passed to Insert, Erase, EraseAt and SetCharAt must lie inside
  // the text; no bounds test is made.
  inline TString& Append(const TString& text);
  TString& operator+=(const TString& text) { return Append(text); }
  TString& operator+=(const char16_t* text);
  TString& AppendChar(char16_t unit);
  TString& Insert(int index, const char16_t* text);
  TString& Insert(int index, const TString& text) { return Insert(index, text.Chars()); }
  void Clear();
  void EraseAt(int index);
  void Erase(int from, int to);
  void SetCharAt(int index, char16_t unit);
  void ReplaceChar(char16_t from, char16_t to);
  void ReplaceAll(const TString& search, const TString& replacement);
  void ReplaceAllNoCase(const TString& search, const TString& replacement);
  void ReplaceFirst(const TString& search, const TString& replacement);
  void RemoveAll(const TString& text);
  void RemoveAllNoCase(const TString& text);
  void RemoveFirst(const TString& text);
  void RemoveFirstNoCase(const TString& text);
  void RemoveLast(const TString& text);
  void RemoveLastNoCase(const TString& text);
  void ReplaceLineBreaksWithSpaces();
  void ExpandTabs(int n);
  void ToLower();
  void ToUpper();
  void TrimLeft();
  void TrimRight();
  void Trim();
  // Copy on write: gives this string a buffer that nobody else holds.
  void MakeUnique();

  // Text that stays empty for the whole process (the global empty string).
  static const TString& Empty();

  // Text fields: where word-wise caret movement from position stops, forward or backward.
  // Forward, a word run (letters, digits, '_') or a symbol run (such as "+=") is skipped with
  // the white space behind it. Backward, the caret goes to the start of the word run before it,
  // or over the symbol run and the white space before that; from behind white space it skips
  // the spaces and the word or symbol run before them. A bracket, a quote or any other unit is
  // one step. Implemented in base/text/TextOrdering.cpp.
  int WordBoundary(int position, bool backward) const;

  // ---- 8-bit text (StringEncoding.cpp)
  //
  // The encoding code of the 8-bit conversions, a plain integer: every value other than
  // kEncodingAscii and kEncodingUtf8 means the system code page, which is UTF-8 here.
  // Undecodable bytes become U+FFFD; unencodable units (lone surrogates) become the code
  // page's default character U+FFFD; ASCII turns everything above 126 into '?'.
  using TEncoding = int;
  static constexpr TEncoding kEncodingSystem = 0;
  static constexpr TEncoding kEncodingAscii = 2;
  static constexpr TEncoding kEncodingUtf8 = 3;

  // From 0-terminated 8-bit text; null or "" gives the empty string.
  TString(const char* text, TEncoding encoding);
  // Replaces the string by `count` decoded bytes (no terminator needed). A count of 0 or
  // less gives the empty string; bytes that decode to nothing give "???".
  void AssignBytes(const void* bytes, int count, TEncoding encoding);

  // The text as 0-terminated 8-bit text: UTF-8 for kEncodingUtf8, the system code page for
  // every other code. The pointer lives in the calling thread's ring of four buffers: it
  // stays valid until the same thread has made four more CString calls. The empty string
  // gives a static "" without touching the ring. Allocates nothing once the ring's buffers
  // have grown to the sizes needed.
  const char* CString(TEncoding encoding = kEncodingSystem) const;
  // The 8-bit bytes without a terminator (ASCII: one byte per unit, above 126 '?').
  std::vector<uint8_t> ToBytes(TEncoding encoding = kEncodingSystem) const;
  std::string ToStdString(TEncoding encoding = kEncodingSystem) const;
  // The bytes in any character set that iconv knows ("UTF-8" is taken as it is).
  // Characters the set cannot hold give one '?' per byte of their UTF-8 form. An unknown
  // set throws TReadableException.
  std::vector<uint8_t> ToEncodedBytes(const TString& characterSet) const;

  // Writes the text in the system code page and a new line to standard output (the C
  // library's line output); nothing is reported. The log's console echo uses it.
  // Implemented in base/text/StringConsole.cpp.
  void PrintToConsole() const;

private:
  explicit TString(TStringBuffer* buffer) noexcept;
  char16_t* MutableChars();
  // The length by scanning the text; remembered in the buffer.
  int MeasureLength() const;
  // Insert with the text's length known (it holds no 0 unit in [0, textLength)).
  TString& InsertUnits(int index, const char16_t* text, int textLength);
  // Copies byteCount bytes (at least 2; the blocks do not overlap).
  static inline void CopyBlock(void* target, const void* source, std::size_t byteCount);
  void ReplaceAllImpl(const TString& search, const TString& replacement, bool ignoreCase);

  TPtr<TStringBuffer> mBuffer;
};

// The buffer shared between copies: a 0-terminated array of capacity units.
class TString::TStringBuffer : public TReferenceCountable {
public:
  // capacity -1 means the source's length + 1. Allocation failure leaves the buffer on the
  // static empty text with capacity 0; callers that asked for room check for that.
  TStringBuffer(const char16_t* source, int capacity);
  ~TStringBuffer() override;
  // The same buffer with its units in the block of the object itself, right behind it: one
  // allocation instead of two, for the buffers that strings make as they grow. Allocation
  // failure throws TOutOfMemoryException; capacity -1 means the source's length + 1.
  static TStringBuffer* MakeWithUnitsBehind(const char16_t* source, int capacity);

  char16_t* mText;
  int32_t mCapacity;
  // The length of the text when it is known, else -1: a cache of the scan, never a second
  // truth. Writes through TString::MutableChars forget it; the operations that know the new
  // length store it again. Atomic because strings on several threads may share the buffer and
  // fill in the same value at once.
  std::atomic<int32_t> mKnownLength;
  void SetKnownLength(int length) { mKnownLength.store(length, std::memory_order_relaxed); }

private:
  struct TUnitsBehind {};
  TStringBuffer(TUnitsBehind, const char16_t* source, int sourceLength, int capacity) noexcept;

protected:
  // The permanent empty buffer: the static empty text, capacity 0, one reference held forever.
  struct TPermanent {};
  static constexpr TPermanent kPermanent{};
  constexpr explicit TStringBuffer(TPermanent) noexcept
      : TReferenceCountable(kPermanentReference),
        mText(const_cast<char16_t*>(kEmptyText)),
        mCapacity(0),
        mKnownLength(0) {}

public:
  // The static empty text of failed and empty buffers.
  static constexpr char16_t kEmptyText[1] = {0};
};

inline int TString::Length() const {
#ifdef NDEBUG
  const int known = mBuffer->mKnownLength.load(std::memory_order_relaxed);
  if (known >= 0) {
    return known;
  }
#endif
  return MeasureLength();
}

inline TString& TString::Append(const TString& text) {
  // The common case first, in line: appending to a text that this string alone holds and
  // that has room.
  TStringBuffer* own = mBuffer.Get();
  const int length = Length();
  const int textLength = text.Length();
  if (length + textLength < own->mCapacity && text.mBuffer.Get() != own && own->ReferenceCount() == 1) {
    // The text's terminator comes along and ends this one.
    CopyBlock(own->mText + length, text.mBuffer->mText, static_cast<std::size_t>(textLength + 1) * sizeof(char16_t));
    own->SetKnownLength(length + textLength);
    return *this;
  }
  return InsertUnits(length, text.mBuffer->mText, textLength);
}

inline void TString::CopyBlock(void* target, const void* source, std::size_t byteCount) {
  // Two loads that may overlap in the middle, then two stores: the pieces that texts are built
  // from are mostly this short, and a call to the library copy would cost more than the copy.
  auto* to = static_cast<unsigned char*>(target);
  const auto* from = static_cast<const unsigned char*>(source);
  const auto copyEnds = [&](auto word) {
    constexpr std::size_t kSize = sizeof(word);
    decltype(word) tail;
    __builtin_memcpy(&word, from, kSize);
    __builtin_memcpy(&tail, from + byteCount - kSize, kSize);
    __builtin_memcpy(to, &word, kSize);
    __builtin_memcpy(to + byteCount - kSize, &tail, kSize);
  };
  struct TPair {
    uint64_t mFirst;
    uint64_t mSecond;
  };
  if (byteCount > 32) {
    __builtin_memcpy(to, from, byteCount);
  } else if (byteCount > 16) {
    copyEnds(TPair{});
  } else if (byteCount > 8) {
    copyEnds(uint64_t{});
  } else if (byteCount > 4) {
    copyEnds(uint32_t{});
  } else {
    copyEnds(uint16_t{});
  }
}

// Equal when both hold the same number of strings and each pair is equal unit by unit.
bool StringDequesEqual(const TStringDeque& a, const TStringDeque& b);

TString operator+(const TString& left, const TString& right);
TString operator+(TString&& left, const TString& right);
TString operator+(const char16_t* left, const TString& right);
TString operator+(const TString& left, const char16_t* right);
TString operator+(TString&& left, const char16_t* right);

// count copies of text, joined without a separator.
TString RepeatString(const TString& text, int count);

// Length of a 0-terminated UTF-16 text (0 for null).
int StringLength(const char16_t* text);
