#pragma once

// Character-set conversion beyond the three encodings that TString converts itself (UTF-8,
// the system code page and 7-bit ASCII): handles of the C library's iconv, which knows every
// named character set ("ISO-8859-1", "CP1252", "UTF-16LE", ...). TString::ToEncodedBytes
// and the file stream's text reading and writing use them.
//
// The per-thread ring of 8-bit buffers behind TString::CString is NarrowStringRing.h's, named
// here for the callers of the conversions.

#include "base/text/NarrowStringRing.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TString;

// An open conversion, or kInvalidCharsetConverter (all bits set) when closed.
using TCharsetConverterHandle = std::uintptr_t;
inline constexpr TCharsetConverterHandle kInvalidCharsetConverter = ~TCharsetConverterHandle{0};

// Opens a conversion from the source set to the target set. Throws TReadableException
// "Unable to convert a string from encoding '<source>' to '<target>'" when either set is
// unknown.
TCharsetConverterHandle OpenCharsetConverter(const TString& sourceSet, const TString& targetSet);

// Closes a valid handle and sets it to kInvalidCharsetConverter. True unless closing reported
// an error. errno is the same after the call as before.
bool CloseCharsetConverter(TCharsetConverterHandle& handle);

enum class ECharsetConversionResult {
  kComplete,            // every input byte was converted
  kOutputFull,          // the output space ran out; call again with more
  kInvalidSequence,     // the input holds a sequence the source set does not know, or one the
                        // target set cannot hold; the input points at it
  kIncompleteSequence,  // the input ends inside a sequence
  kFailed               // any other error
};

// One step of a conversion: converts from *input (inputLeft bytes) into *output (outputLeft
// bytes) and advances both. A null input flushes the state of stateful target sets.
ECharsetConversionResult ConvertCharset(TCharsetConverterHandle handle, const char** input,
                                        std::size_t* inputLeft, char** output, std::size_t* outputLeft);

// The bytes in the source set as UTF-8: a byte the set cannot take (an invalid sequence, or one
// cut off at the end) becomes one '?', and any other converter failure ends the text where it
// is. An unknown set throws as OpenCharsetConverter does.
std::vector<uint8_t> ConvertCharsetToUtf8(const uint8_t* bytes, std::size_t count, const TString& sourceSet);
// The same bytes as a string.
TString DecodeCharsetBytes(const uint8_t* bytes, std::size_t count, const TString& sourceSet);

// Closes the handle when the scope ends, on every path.
class TScopedCharsetConverter {
 public:
  TScopedCharsetConverter(const TString& sourceSet, const TString& targetSet);
  ~TScopedCharsetConverter() { CloseCharsetConverter(mHandle); }
  TScopedCharsetConverter(const TScopedCharsetConverter&) = delete;
  TScopedCharsetConverter& operator=(const TScopedCharsetConverter&) = delete;

  TCharsetConverterHandle Handle() const { return mHandle; }

 private:
  TCharsetConverterHandle mHandle;
};
