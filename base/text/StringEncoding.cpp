// The 8-bit conversions of TString and the iconv handles. The system code page is UTF-8, so
// kEncodingSystem and kEncodingUtf8 share one codec: decoding replaces each maximal invalid
// subsequence by U+FFFD (as the Unicode standard recommends), encoding writes a lone
// surrogate as U+FFFD.

#include "base/text/StringEncoding.h"

#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"

#include <iconv.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <type_traits>

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

bool IsAsciiEncoding(TString::TEncoding encoding) { return encoding == TString::kEncodingAscii; }

// ---- UTF-16 to UTF-8

// Writes the UTF-8 form of `count` units to `out` (when not null) and returns its byte count.
std::size_t EncodeUtf8(const char16_t* units, int count, char* out) {
  std::size_t size = 0;
  auto put = [&](uint32_t byte) {
    if (out) {
      out[size] = static_cast<char>(byte);
    }
    ++size;
  };
  for (int i = 0; i < count; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
        ++i;
      } else {
        c = kReplacementCharacter;
      }
    }
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | (c >> 6));
      put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      put(0xE0 | (c >> 12));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | (c >> 18));
      put(0x80 | ((c >> 12) & 0x3F));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }
  return size;
}

// ---- UTF-8 to UTF-16

// Writes the UTF-16 form of `count` bytes to `out` (when not null) and returns its unit count.
std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t count, char16_t* out) {
  std::size_t size = 0;
  auto put = [&](uint32_t c) {
    if (c >= 0x10000) {
      if (out) {
        out[size] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out[size + 1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
      size += 2;
    } else {
      if (out) {
        out[size] = static_cast<char16_t>(c);
      }
      ++size;
    }
  };
  std::size_t i = 0;
  while (i < count) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      put(lead);
      ++i;
      continue;
    }
    // The number of continuation bytes and the allowed range of the first one, which rules
    // out overlong forms, UTF-16 surrogates and code points above U+10FFFF.
    int needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    uint32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      c = lead & 0x0F;
      lower = lead == 0xE0 ? 0xA0 : 0x80;
      upper = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      c = lead & 0x07;
      lower = lead == 0xF0 ? 0x90 : 0x80;
      upper = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      put(kReplacementCharacter);
      ++i;
      continue;
    }
    std::size_t next = i + 1;
    bool complete = true;
    for (int k = 0; k < needed; ++k, ++next) {
      if (next >= count || bytes[next] < lower || bytes[next] > upper) {
        complete = false;
        break;
      }
      c = (c << 6) | (bytes[next] & 0x3F);
      lower = 0x80;
      upper = 0xBF;
    }
    put(complete ? c : kReplacementCharacter);
    i = next;
  }
  return size;
}

iconv_t ToIconv(TCharsetConverterHandle handle) { return reinterpret_cast<iconv_t>(handle); }

// The whole input through the converter, then one more call without input for the reset
// sequence of stateful sets. Each input byte the converter cannot take (of a character the
// target cannot hold, or of no character of the source) becomes one '?'; a failing converter
// ends the bytes there. The first chunk of output has room for at least `firstChunk` bytes.
std::vector<uint8_t> ConvertAllBytes(const TScopedCharsetConverter& converter, const uint8_t* bytes,
                                     std::size_t count, std::size_t firstChunk) {
  const char* input = reinterpret_cast<const char*>(bytes);
  std::size_t inputLeft = count;
  std::vector<uint8_t> result;
  std::size_t minimumChunk = 16;
  bool first = true;
  for (bool flushed = false; !flushed;) {
    // After the input, one more call writes the reset sequence of stateful sets.
    const bool flush = inputLeft == 0;
    const std::size_t chunkSize = std::max({minimumChunk, inputLeft, first ? firstChunk : 0});
    std::vector<uint8_t> chunk(chunkSize);
    char* output = reinterpret_cast<char*>(chunk.data());
    std::size_t outputLeft = chunkSize;
    const ECharsetConversionResult step =
        ConvertCharset(converter.Handle(), flush ? nullptr : &input, &inputLeft, &output, &outputLeft);
    const std::size_t written = chunkSize - outputLeft;
    if (first && step == ECharsetConversionResult::kComplete) {
      chunk.resize(written);
      result = std::move(chunk);
    } else {
      result.insert(result.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(written));
    }
    first = false;
    switch (step) {
      case ECharsetConversionResult::kComplete:
        flushed = flush;
        break;
      case ECharsetConversionResult::kOutputFull:
        // A chunk too small for even one character's bytes grows; otherwise go on as it is.
        if (written == 0) {
          minimumChunk *= 2;
        }
        break;
      case ECharsetConversionResult::kInvalidSequence:
      case ECharsetConversionResult::kIncompleteSequence:
        result.push_back('?');
        ++input;
        --inputLeft;
        break;
      case ECharsetConversionResult::kFailed:
        flushed = true;
        break;
    }
  }
  return result;
}

}  // namespace

// ---- TString's 8-bit conversions

TString::TString(const char* text, TEncoding encoding) : TString() {
  if (text && *text) {
    AssignBytes(text, static_cast<int>(std::strlen(text)), encoding);
  }
}

void TString::AssignBytes(const void* data, int count, TEncoding encoding) {
  if (!data || count <= 0) {
    *this = TString();
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (IsAsciiEncoding(encoding)) {
    TString result;
    result.ClearAndReserve(count);
    char16_t* units = result.MutableChars();
    for (int i = 0; i < count; ++i) {
      units[i] = bytes[i] > 126 ? u'?' : bytes[i];
    }
    units[count] = 0;
    *this = std::move(result);
    return;
  }
  const std::size_t unitCount = DecodeUtf8(bytes, static_cast<std::size_t>(count), nullptr);
  if (unitCount < 1 || unitCount >= static_cast<std::size_t>(INT32_MAX)) {
    *this = TString(u"???");
    return;
  }
  TString result;
  result.ClearAndReserve(static_cast<int>(unitCount));
  char16_t* units = result.MutableChars();
  DecodeUtf8(bytes, static_cast<std::size_t>(count), units);
  units[unitCount] = 0;
  *this = std::move(result);
}

const char* TString::CString(TEncoding) const {
  // UTF-8 and the system code page are the same codec here, and ASCII asks for the system
  // code page too.
  const int length = Length();
  if (length == 0) {
    return "";
  }
  const std::size_t size = EncodeUtf8(Chars(), length, nullptr);
  char* buffer = TakeNarrowStringBuffer(size + 1);
  EncodeUtf8(Chars(), length, buffer);
  buffer[size] = 0;
  return buffer;
}

std::vector<uint8_t> TString::ToBytes(TEncoding encoding) const {
  const int length = Length();
  std::vector<uint8_t> bytes;
  if (length == 0) {
    return bytes;
  }
  const char16_t* units = Chars();
  if (IsAsciiEncoding(encoding)) {
    bytes.resize(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
      bytes[i] = units[i] > 126 ? '?' : static_cast<uint8_t>(units[i]);
    }
    return bytes;
  }
  bytes.resize(EncodeUtf8(units, length, nullptr));
  EncodeUtf8(units, length, reinterpret_cast<char*>(bytes.data()));
  return bytes;
}

std::string TString::ToStdString(TEncoding encoding) const {
  const int length = Length();
  if (IsAsciiEncoding(encoding) || length == 0) {
    const std::vector<uint8_t> bytes = ToBytes(encoding);
    return std::string(bytes.begin(), bytes.end());
  }
  std::string bytes(EncodeUtf8(Chars(), length, nullptr), '\0');
  EncodeUtf8(Chars(), length, bytes.data());
  return bytes;
}

std::vector<uint8_t> TString::ToEncodedBytes(const TString& characterSet) const {
  if (characterSet == "UTF-8") {
    return ToBytes(kEncodingUtf8);
  }
  const TScopedCharsetConverter converter(TString(u"UTF-8"), characterSet);
  const std::vector<uint8_t> utf8 = ToBytes(kEncodingUtf8);
  return ConvertAllBytes(converter, utf8.data(), utf8.size(), 0);
}

std::vector<uint8_t> ConvertCharsetToUtf8(const uint8_t* bytes, std::size_t count, const TString& sourceSet) {
  const TScopedCharsetConverter converter(sourceSet, TString(u"UTF-8"));
  // A first chunk that holds the whole text in the common case.
  return ConvertAllBytes(converter, bytes, count, 4 * count + 1);
}

TString DecodeCharsetBytes(const uint8_t* bytes, std::size_t count, const TString& sourceSet) {
  const std::vector<uint8_t> utf8 = ConvertCharsetToUtf8(bytes, count, sourceSet);
  TString text;
  text.AssignBytes(utf8.data(), static_cast<int>(std::min<std::size_t>(utf8.size(), INT32_MAX)),
                   TString::kEncodingUtf8);
  return text;
}

// ---- iconv handles

TCharsetConverterHandle OpenCharsetConverter(const TString& sourceSet, const TString& targetSet) {
  const iconv_t handle = iconv_open(targetSet.ToStdString(TString::kEncodingUtf8).c_str(),
                                    sourceSet.ToStdString(TString::kEncodingUtf8).c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) {
    throw TReadableException(FormatWithStrings2(
        TString(u"Unable to convert a string from encoding '%s' to '%s'"), sourceSet, targetSet));
  }
  return reinterpret_cast<TCharsetConverterHandle>(handle);
}

bool CloseCharsetConverter(TCharsetConverterHandle& handle) {
  if (handle == kInvalidCharsetConverter) {
    return true;
  }
  const int savedErrno = errno;
  const bool closed = iconv_close(ToIconv(handle)) == 0;
  handle = kInvalidCharsetConverter;
  errno = savedErrno;
  return closed;
}

ECharsetConversionResult ConvertCharset(TCharsetConverterHandle handle, const char** input,
                                        std::size_t* inputLeft, char** output, std::size_t* outputLeft) {
  // iconv takes the input as char** without writing through it.
  char** in = input ? const_cast<char**>(input) : nullptr;
  std::size_t* inLeft = input ? inputLeft : nullptr;
  if (iconv(ToIconv(handle), in, inLeft, output, outputLeft) != static_cast<std::size_t>(-1)) {
    return ECharsetConversionResult::kComplete;
  }
  switch (errno) {
    case E2BIG:
      return ECharsetConversionResult::kOutputFull;
    case EILSEQ:
      return ECharsetConversionResult::kInvalidSequence;
    case EINVAL:
      return ECharsetConversionResult::kIncompleteSequence;
    default:
      return ECharsetConversionResult::kFailed;
  }
}

TScopedCharsetConverter::TScopedCharsetConverter(const TString& sourceSet, const TString& targetSet)
    : mHandle(OpenCharsetConverter(sourceSet, targetSet)) {}
