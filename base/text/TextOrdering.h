#pragma once

// Questions about texts that do not change them: how two names sort (by code units, ignoring
// case, or in natural order, so that "file2" comes before "file10"), how a name hashes when
// case must not matter, whether a name matches a wildcard pattern of a filter field, and where
// word-wise caret movement stops (TString::WordBoundary, implemented beside these).
//
// All of them work on UTF-16 code units with the project's locale-free character classes
// (base/text/CharacterClasses.h), so that results do not depend on the host's locale. None of
// them allocates (but TNaturalSortKeys::Add); all are safe on any thread for strings that
// thread may read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TString;

// -1, 0 or 1 by unsigned unit values; a string that is a prefix of the other sorts first.
// Fits sort callbacks.
int CompareStrings(const TString& a, const TString& b);

// Negative, 0 or positive: the units compared after case folding (FoldCase), a prefix first.
int CompareStringsNoCase(const TString& a, const TString& b);
// The same against a fixed text, without making a string of it (parsers compare every token
// with tables of names).
int CompareStringsNoCase(const TString& a, const char16_t* b);

// -1, 0 or 1 in natural order: runs of digits compare as numbers ("file2" < "file10"), runs
// that start with '0' compare as fractions ("x01" < "x1"), white space is skipped, letters
// compare upper-cased, and punctuation sorts before everything else.
int CompareNatural(const TString& a, const TString& b);

// The places in natural order of many texts, worked out once for a sort: each text's walk of
// CompareNatural (units skipped, classified, upper-cased, digit runs read as numbers) written
// out as symbols into one array, so that a sort compares two texts symbol by symbol instead of
// walking both at every comparison. Compare(a, b) gives what CompareNatural gives for the
// texts added as a and b. Adding allocates; comparing does not.
//
// The keys begin where every key so far shares its symbols (the names of one folder mostly
// do: "Take 1.wav" to "Take 9999.wav"), so a comparison starts behind that beginning and
// reads four symbols at a time.
class TNaturalSortKeys {
public:
  TNaturalSortKeys();
  // Room for that many texts of that many units in all, so that adding them does not move
  // the arrays again and again.
  void Reserve(size_t texts, size_t units);
  // The text's number: 0 for the first one added, then counting up.
  int Add(const TString& text);
  int Compare(int a, int b) const;
  // For a sort after the last Add: each text's first symbols behind the shared beginning,
  // numbered in their order among the symbols that occur and packed into one number, so that
  // two texts whose heads differ compare as their heads do (Compare would answer the same)
  // and only texts of equal heads need Compare.
  std::vector<uint64_t> Heads() const;

private:
  // Makes room for that many symbols, keeping those written.
  void MakeRoom(size_t room);

  // each unit's class bits and order, an end behind each text, then 0s that a comparison may
  // read past the last text; room for mRoom symbols, of which only those are written
  std::unique_ptr<uint32_t[]> mUnits;
  size_t mRoom = 0;
  std::vector<uint32_t> mStarts;  // where each text's units begin, then where the last ends
  uint32_t mCommon = 0;           // the symbols that every key begins with
};

// 64-bit FNV-1a over the little-endian bytes of the case-folded units: equal for texts that
// differ only in case. Meant for hash maps keyed by names that ignore case.
uint64_t HashNoCase(const TString& text);

// Wildcard match of a whole text against a filter pattern:
//   *      any run of units; a '*' that is not the last pattern unit leaves at least one unit
//          for the rest of the pattern, so "a*b" and "a**" never match "a";
//   ?      any one unit;
//   [set]  one unit of the set, "[!set]" or "[^set]" one unit outside it; "x-y" is the range
//          x to y; a '-' right after the bracket has no lower end and admits only units of 256
//          and above up to its upper end; a '-' before the closing bracket is a plain '-';
//   \c     the unit c itself; a '\' that ends the pattern stands for itself.
// With ignoreCase both sides are case-folded first.
bool WildcardMatch(const TString& text, const TString& pattern, bool ignoreCase);

// White space and @ " ' ( ) , . / : ; < > [ \ ] { | }: the ends of a word for text fields.
bool IsWordSeparator(char16_t unit);

// Punctuation except " ' ( ) [ ] _ { }: the units of operator runs such as "+=" that
// word-wise caret movement skips as one.
bool IsSymbolCharacter(char16_t unit);
