#include "document/ClassNames.h"

#include "document/NamingRules.h"
#include "document/containers/FrameworkContainers.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace {

// --- the conversion -------------------------------------------------------------------------

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// The index of the bracket that closes the one at `open` ('<' or '('), or npos.
std::size_t MatchingBracket(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<' || c == '(' || c == '[') {
      ++depth;
    } else if (c == '>' || c == ')' || c == ']') {
      if (--depth == 0) {
        return i;
      }
    }
  }
  return std::string_view::npos;
}

// Splits the text between two brackets at its commas of depth 0.
std::vector<std::string_view> SplitAtTopLevelCommas(std::string_view inner) {
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (c == '<' || c == '(' || c == '[') {
      ++depth;
    } else if (c == '>' || c == ')' || c == ']') {
      --depth;
    } else if (c == ',' && depth == 0) {
      parts.push_back(inner.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(inner.substr(start));
  return parts;
}

bool IsDigits(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

// An integral template argument as the demangler writes it ("3", "-3", "3u", "5l", "(char)97",
// "(TKind)2", "true") becomes the plain number; anything else gives false.
bool IntegralArgument(std::string_view argument, std::string& number) {
  if (argument == "true" || argument == "false") {
    number = argument == "true" ? "1" : "0";
    return true;
  }
  if (!argument.empty() && argument.front() == '(') {
    const std::size_t close = MatchingBracket(argument, 0);
    if (close == std::string_view::npos) {
      return false;
    }
    argument.remove_prefix(close + 1);
  }
  std::string_view digits = argument;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) {
    digits.remove_prefix(1);
  }
  while (!digits.empty() &&
         (digits.back() == 'u' || digits.back() == 'l' || digits.back() == 'U' || digits.back() == 'L')) {
    digits.remove_suffix(1);
  }
  if (!IsDigits(digits)) {
    return false;
  }
  number = negative ? "-" : "";
  number += digits;
  return true;
}

std::string ConvertType(std::string_view type);

std::string ConvertTemplateArguments(std::string_view inner) {
  std::string result = "<";
  bool first = true;
  for (const std::string_view part : SplitAtTopLevelCommas(inner)) {
    if (!first) {
      result += ',';
    }
    first = false;
    const std::string_view argument = Trim(part);
    std::string number;
    std::string converted = IntegralArgument(argument, number) ? number : ConvertType(argument);
    // A qualifier that ends an argument keeps a space before the separator: "int const ,".
    if (converted.ends_with(" const") || converted.ends_with(" volatile")) {
      converted += ' ';
    }
    result += converted;
  }
  // Consecutive closing brackets are spaced.
  if (result.back() == '>') {
    result += ' ';
  }
  result += '>';
  return result;
}

// A parenthesised part of a type: the pointer of a function pointer type, or a parameter list.
std::string ConvertParenthesised(std::string_view inner) {
  const std::string_view trimmed = Trim(inner);
  if (trimmed == "*" || trimmed == "&") {
    return std::string("(__cdecl") + std::string(trimmed) + ")";
  }
  std::string result = "(";
  bool first = true;
  for (const std::string_view part : SplitAtTopLevelCommas(inner)) {
    if (!first) {
      result += ',';
    }
    first = false;
    result += ConvertType(Trim(part));
  }
  result += ')';
  return result;
}

// The words of the 64-bit integer types and of the UTF-16 character type.
void RenameFundamentalWords(std::vector<std::string>& tokens) {
  std::vector<std::string> renamed;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    const bool nextIsLong = i + 1 < tokens.size() && tokens[i + 1] == "long";
    if (token == "long" && nextIsLong) {
      // "long long"
      renamed.emplace_back("__int64");
      ++i;
    } else if (token == "long" && !(i + 1 < tokens.size() && tokens[i + 1] == "double")) {
      // A 64-bit long is the 64-bit integer of the other compiler.
      renamed.emplace_back("__int64");
    } else if (token == "char16_t") {
      renamed.emplace_back("wchar_t");
    } else {
      renamed.push_back(token);
    }
  }
  tokens.swap(renamed);
}

std::string ConvertType(std::string_view type) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < type.size()) {
    const char c = type[i];
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    if (c == '*' || c == '&') {
      std::string pointer(1, c);
      if (c == '&' && i + 1 < type.size() && type[i + 1] == '&') {
        pointer = "&&";
        ++i;
      }
      tokens.push_back(pointer + " __ptr64");
      ++i;
      continue;
    }
    if (c == '(' || c == '[') {
      const std::size_t close = MatchingBracket(type, i);
      if (close == std::string_view::npos) {
        tokens.emplace_back(type.substr(i));
        break;
      }
      const std::string_view inner = type.substr(i + 1, close - i - 1);
      tokens.push_back(c == '(' ? ConvertParenthesised(inner) : "[" + std::string(Trim(inner)) + "]");
      i = close + 1;
      continue;
    }
    // A name, with its template argument lists and nested parts ("A<B>::C<D>").
    std::string name;
    while (i < type.size() && !IsSpace(type[i]) && type[i] != '*' && type[i] != '&' && type[i] != '(' &&
           type[i] != '[') {
      if (type[i] == '`') {
        // "`anonymous namespace'" holds a space.
        const std::size_t end = type.find('\'', i);
        const std::size_t stop = end == std::string_view::npos ? type.size() : end + 1;
        name += type.substr(i, stop - i);
        i = stop;
        continue;
      }
      if (type[i] == '<') {
        const std::size_t close = MatchingBracket(type, i);
        if (close == std::string_view::npos) {
          name += type.substr(i);
          i = type.size();
          break;
        }
        name += ConvertTemplateArguments(type.substr(i + 1, close - i - 1));
        i = close + 1;
        continue;
      }
      name += type[i];
      ++i;
    }
    tokens.push_back(std::move(name));
  }
  RenameFundamentalWords(tokens);
  std::string result;
  for (const std::string& token : tokens) {
    // A parameter list follows the pointer of a function pointer type directly.
    if (!result.empty() && !(token.front() == '(' && result.back() == ')')) {
      result += ' ';
    }
    result += token;
  }
  return result;
}

void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement) {
  for (std::size_t at = text.find(search); at != std::string::npos; at = text.find(search, at)) {
    text.replace(at, search.size(), replacement);
    at += replacement.size();
  }
}

TString ComputeStoredName(const char* runTimeTypeName) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(runTimeTypeName, nullptr, nullptr, &status), &std::free);
  const std::string converted =
      StoredClassNameFromDemangledName(status == 0 && demangled ? demangled.get() : runTimeTypeName);
  return TString(converted.c_str(), TString::kEncodingUtf8);
}

// --- the cache ------------------------------------------------------------------------------

using TNameCache = TFrameworkHashMap<const char*, TString>;

std::shared_mutex gCacheLock;
std::optional<TNameCache> gCache;
// The document type names of the same types, under the same lock, made and dropped with the
// cache; a declaration drops the declared type's entry. Counted up by every change, so that a
// name computed across a change is not kept.
std::optional<TNameCache> gDocumentTypeCache;
uint64_t gCacheGeneration = 0;

}  // namespace

std::string StoredClassNameFromDemangledName(std::string_view demangledName) {
  std::string name(Trim(demangledName));
  ReplaceAll(name, "(anonymous namespace)", "`anonymous namespace'");
  // The library's inline namespace of its strings and lists is no part of their names.
  ReplaceAll(name, "__cxx11::", "");
  std::string converted = ConvertType(name);
  // The same words the other compiler's names lose.
  ReplaceAll(converted, "class ", "");
  ReplaceAll(converted, "struct ", "");
  ReplaceAll(converted, "enum ", "");
  return converted;
}

TString CppTypeNameOf(const char* runTimeTypeName) {
  {
    const std::shared_lock<std::shared_mutex> lock(gCacheLock);
    if (gCache) {
      const auto hit = gCache->find(runTimeTypeName);
      if (hit != gCache->end()) {
        return hit->second;
      }
    }
  }
  const TString name = ComputeStoredName(runTimeTypeName);
  const std::unique_lock<std::shared_mutex> lock(gCacheLock);
  if (!gCache) {
    return name;
  }
  // Another thread may have entered it meanwhile (or declared it): the first entry stays.
  return gCache->emplace(runTimeTypeName, name).first->second;
}

TString DocumentTypeNameOfType(const std::type_info& type) {
  const char* key = type.name();
  uint64_t generation = 0;
  {
    const std::shared_lock<std::shared_mutex> lock(gCacheLock);
    if (gDocumentTypeCache) {
      const auto hit = gDocumentTypeCache->find(key);
      if (hit != gDocumentTypeCache->end()) {
        return hit->second;
      }
    }
    generation = gCacheGeneration;
  }
  const TString name = DocumentTypeNameFromClassName(CppTypeNameOf(key));
  const std::unique_lock<std::shared_mutex> lock(gCacheLock);
  if (!gCache || generation != gCacheGeneration) {
    return name;
  }
  if (!gDocumentTypeCache) {
    gDocumentTypeCache.emplace();
  }
  return gDocumentTypeCache->emplace(key, name).first->second;
}

void AssignDocumentTypeNameOfType(const std::type_info& type, TString& name) {
  {
    const std::shared_lock<std::shared_mutex> lock(gCacheLock);
    if (gDocumentTypeCache) {
      const auto hit = gDocumentTypeCache->find(type.name());
      if (hit != gDocumentTypeCache->end()) {
        name = hit->second;
        return;
      }
    }
  }
  name = DocumentTypeNameOfType(type);
}

void DeclareClassName(const std::type_info& type, const TString& className) {
  const std::unique_lock<std::shared_mutex> lock(gCacheLock);
  if (!gCache) {
    gCache.emplace();
  }
  (*gCache)[type.name()] = className;
  if (gDocumentTypeCache) {
    gDocumentTypeCache->erase(type.name());
  }
  ++gCacheGeneration;
}

void CreateClassNameCache() {
  const std::unique_lock<std::shared_mutex> lock(gCacheLock);
  gCache.emplace();
  gDocumentTypeCache.reset();
  ++gCacheGeneration;
}

void DestroyClassNameCache() {
  const std::unique_lock<std::shared_mutex> lock(gCacheLock);
  gCache.reset();
  gDocumentTypeCache.reset();
  ++gCacheGeneration;
}
