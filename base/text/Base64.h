#pragma once

// Base64 of binary data inside text documents, in the alphabet of RFC 4648 ("A".."Z",
// "a".."z", "0".."9", "+", "/") with '=' padding and no line breaks.

#include <cstdint>
#include <span>
#include <vector>

// The characters of the encoding followed by one 0 character, so that the result's data()
// is a C string; an empty input gives a vector holding only the 0.
std::vector<char> Base64Encode(std::span<const uint8_t> bytes);

// Accepts any input: CR and LF are skipped, characters outside the alphabet count as digit
// 0, the first '=' ends the data (with its pending digits), and digits that do not complete
// a byte at the end are dropped.
std::vector<uint8_t> Base64Decode(std::span<const char> characters);
