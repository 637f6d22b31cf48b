/*
 * Turns class and member names into XML names by text substitution and remembers the results. The
 * public functions hand Cached a rule number and a function that computes the name; one lock
 * guards the caches of all rules. The caches exist between CreateNamingRuleCaches and
 * DestroyNamingRuleCaches, and outside that span each call computes its result afresh.
 */
#include "document/NamingRules.h"

#include "document/containers/FrameworkContainers.h"

#include <array>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

// The values index the cache array, so kRuleCount has to stay last.
enum TRule : int {
  kDocumentTypeName,
  kTypeKey,
  kItemName,
  kElementName,
  kAttributeName,
  kRuleCount,
};

using TRuleCache = TStringHashMap<TString>;

std::shared_mutex gCachesLock;
std::optional<std::array<TRuleCache, kRuleCount>> gCaches;

// Looks the input up in the rule's cache; on a miss computes the result and enters it.
template <class TCompute>
TString Cached(TRule rule, const TString& input, TCompute compute) {
  {
    const std::shared_lock<std::shared_mutex> lock(gCachesLock);
    if (gCaches) {
      const TRuleCache& cache = (*gCaches)[rule];
      const auto hit = cache.find(input);
      if (hit != cache.end()) {
        return hit->second;
      }
    }
  }
  // Computed with no lock held: ComputeElementName calls ItemNameFromListName, which enters Cached
  // again on the same thread and would otherwise meet its own lock.
  const TString result = compute(input);
  const std::unique_lock<std::shared_mutex> lock(gCachesLock);
  // Tested again because the caches may have been destroyed while no lock was held.
  if (!gCaches) {
    return result;
  }
  // Two threads may compute the same input; emplace keeps the first entry, and both return that
  // one.
  return (*gCaches)[rule].emplace(input, result).first->second;
}

TString WithoutLeadingT(const TString& className) {
  return className.StartsWith(TString(u"T")) ? className.SubString(1) : className;
}

bool HasUpperCaseLetter(const TString& text) {
  TString lower = text;
  lower.ToLower();
  return !(lower == text);
}

bool EqualsNoCase(const TString& a, const char16_t* b) {
  const TString other(b);
  return a.Length() == other.Length() && a.StartsWithNoCase(other);
}

// The text without its last `count` units.
TString CutTail(const TString& text, int count) { return text.SubString(0, text.Length() - count); }

// The first matching rule wins and cuts one ending only: "SamplesList" gives "Samples", not
// "Sample". A name that is nothing but the ending skips that rule, so no result is empty for it:
// "List" falls through to "ListItem".
TString ComputeItemName(const TString& listName) {
  TString name = listName;
  if (name.EndsWithChar(u'_')) {
    name = CutTail(name, 1);
  }
  const bool upper = HasUpperCaseLetter(name);

  const TString indices(u"Indices");
  if (name.EndsWithNoCase(indices) && !EqualsNoCase(name, u"Indices")) {
    return CutTail(name, indices.Length()) + TString(upper ? u"Index" : u"index");
  }
  for (const char16_t* word : {u"Sequence", u"List", u"Map", u"Palette"}) {
    const TString suffix(word);
    if (name.EndsWithNoCase(suffix) && !EqualsNoCase(name, word)) {
      return CutTail(name, suffix.Length());
    }
  }
  // Has to come before the plain "s" rule, which would turn "Entries" into "Entrie".
  if (name.EndsWith(TString(u"ies")) && !EqualsNoCase(name, u"ies")) {
    return CutTail(name, 3) + TString(u"y");
  }
  if (name.EndsWith(TString(u"s")) && !EqualsNoCase(name, u"s")) {
    return CutTail(name, 1);
  }
  return name + TString(upper ? u"Item" : u"_item");
}

// An index moves behind the singular before the prefix goes: "mGains[3]" splits into "mGains" and
// "3", becomes "mGain3", then "Gain3".
TString ComputeElementName(const TString& memberName) {
  TString name = memberName;
  const int open = name.FindChar(u'[');
  if (open >= 0) {
    const int close = name.FindChar(u']', open + 1);
    name = ItemNameFromListName(name.SubString(0, open)) + name.SubString(open + 1, close);
  }
  // Tested before the single "m", which would leave "pTracks" of "mpTracks".
  if (name.StartsWith(TString(u"mp"))) {
    name = name.SubString(2);
  } else {
    name.RemoveFirst(TString(u"m"));
  }
  return name;
}

// Case in the "C" locale: only the 7-bit letters have another case.
char16_t CUpper(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
}
char16_t CLower(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
}

// Only "m" is removed here, so "mpTracks" gives "p_tracks". Each capital starts a word of its own:
// "mURL" gives "u_r_l".
TString ComputeAttributeName(const TString& memberName) {
  TString name = memberName;
  name.RemoveFirst(TString(u"m"));
  TString result;
  // Enough for the worst case, an underscore before each unit but the first.
  result.ClearAndReserve(name.Length() * 2);
  for (int i = 0; i < name.Length(); ++i) {
    const char16_t unit = name.CharAt(i);
    // Upper-case letters, digits, '_' and everything else without case start a new word.
    if (unit == CUpper(unit)) {
      if (i > 0) {
        result.AppendChar(u'_');
      }
      result.AppendChar(CLower(unit));
    } else {
      result.AppendChar(unit);
    }
  }
  return result;
}

}  // namespace

TString DocumentTypeNameFromClassName(const TString& className) {
  return Cached(kDocumentTypeName, className, [](const TString& input) {
    TString name = WithoutLeadingT(input);
    // Only a nested name with a "T" matches: "TOuter::Inner" keeps its colons and gives
    // "Outer::Inner".
    name.ReplaceAll(TString(u"::T"), TString(u"."));
    name.ReplaceAll(TString(u"<T"), TString(u"_of_"));
    name.ReplaceAll(TString(u">"), TString(u"_"));
    return name;
  });
}

TString TypeKeyFromClassName(const TString& className) {
  return Cached(kTypeKey, className, [](const TString& input) {
    TString name = WithoutLeadingT(input);
    name.ReplaceAll(TString(u"::T"), TString(u"."));
    name.ReplaceAll(TString(u"<T"), TString(u"<"));
    return name;
  });
}

TString ItemNameFromListName(const TString& listName) {
  return Cached(kItemName, listName, &ComputeItemName);
}

TString MemberNameToElementName(const TString& memberName) {
  return Cached(kElementName, memberName, &ComputeElementName);
}

TString AttributeNameFromMemberName(const TString& memberName) {
  return Cached(kAttributeName, memberName, &ComputeAttributeName);
}

void CreateNamingRuleCaches() {
  const std::unique_lock<std::shared_mutex> lock(gCachesLock);
  // A repeated call replaces the existing caches with empty ones.
  gCaches.emplace();
}

void DestroyNamingRuleCaches() {
  // Waits for lookups in progress; Cached returns strings by value, so no caller keeps a reference
  // into the maps.
  const std::unique_lock<std::shared_mutex> lock(gCachesLock);
  gCaches.reset();
}
