/*
 * Splits, trims and loads text purely as bytes, without regard to locale or encoding.
 */
#include "base/system/NarrowText.h"

#include <fstream>
#include <iterator>

std::vector<std::string> SplitNarrowText(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      end = text.size();
    }
    fields.push_back(text.substr(start, end - start));
    // An unterminated last field sets start past the size, which ends the loop. "a::b" split at
    // ':' gives "a", "" and "b", but a separator at the very end adds no empty field: "a:" gives
    // just "a".
    start = end + 1;
  }
  return fields;
}

std::string TrimNarrowText(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) {
    return std::string();
  }
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string ReadNarrowTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
