/*
 * Converts between bytes and Base64 text by gathering 24 bits at a time, three bytes against four
 * digits.
 */
#include "base/text/Base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

uint32_t DigitValue(char c) {
  if (c >= 'A' && c <= 'Z') {
    return static_cast<uint32_t>(c - 'A');
  }
  if (c >= 'a' && c <= 'z') {
    return static_cast<uint32_t>(c - 'a' + 26);
  }
  if (c >= '0' && c <= '9') {
    return static_cast<uint32_t>(c - '0' + 52);
  }
  if (c == '+') {
    return 62;
  }
  if (c == '/') {
    return 63;
  }
  return 0;
}

}  // namespace

std::vector<char> Base64Encode(std::span<const uint8_t> bytes) {
  std::vector<char> result;
  // Four characters for each started group of three bytes, plus the final 0: 5 bytes need 7 / 3 *
  // 4 + 1 = 9.
  result.reserve((bytes.size() + 2) / 3 * 4 + 1);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The bytes of "Man" form 0x4D616E, whose 6-bit pieces 19, 22, 5 and 46 give "TWFu".
    const uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    result.push_back(kAlphabet[(group >> 18) & 63]);
    result.push_back(kAlphabet[(group >> 12) & 63]);
    result.push_back(kAlphabet[(group >> 6) & 63]);
    result.push_back(kAlphabet[group & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Absent bytes count as zero bits, and '=' stands for the digits they would have filled: "M"
    // becomes "TQ==" and "Ma" becomes "TWE=".
    const uint32_t group = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
    result.push_back(kAlphabet[(group >> 18) & 63]);
    result.push_back(kAlphabet[(group >> 12) & 63]);
    result.push_back(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
    result.push_back('=');
  }
  result.push_back(0);
  return result;
}

std::vector<uint8_t> Base64Decode(std::span<const char> characters) {
  std::vector<uint8_t> result;
  result.reserve(characters.size() * 3 / 4);
  uint32_t bits = 0;
  int pending = 0;
  for (const char c : characters) {
    if (c == '\r' || c == '\n') {
      continue;
    }
    if (c == '=') {
      // Three digits hold 18 bits, two bytes and 2 spare bits; two digits hold 12, one byte and 4
      // spare. The shifts drop the spare bits, so "TWE=" gives 0x4D and 0x61. A single digit
      // cannot fill a byte and gives nothing.
      if (pending == 3) {
        result.push_back(static_cast<uint8_t>(bits >> 10));
        result.push_back(static_cast<uint8_t>(bits >> 2));
      } else if (pending == 2) {
        result.push_back(static_cast<uint8_t>(bits >> 4));
      }
      return result;
    }
    bits = (bits << 6) | DigitValue(c);
    if (++pending == 4) {
      result.push_back(static_cast<uint8_t>(bits >> 16));
      result.push_back(static_cast<uint8_t>(bits >> 8));
      result.push_back(static_cast<uint8_t>(bits));
      bits = 0;
      pending = 0;
    }
  }
  return result;
}
