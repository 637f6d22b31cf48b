#include "formats/tuning/ScalaScale.h"

#include "base/files/File.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"

#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// The C library's white space in the "C" locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view SkipLeadingSpace(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) {
    ++at;
  }
  return text.substr(at);
}

// Formatted stream input in the "C" locale, whatever the process's global locale is: white
// space before a number is skipped and reading stops at the first character that does not
// belong to it.
class TPitchInput {
public:
  explicit TPitchInput(std::string_view text) : mStream(std::string(text)) { mStream.imbue(std::locale::classic()); }

  template <class T>
  bool Read(T& value) {
    return static_cast<bool>(mStream >> value);
  }
  // The character right behind what was read; kEndOfPitchLine at the end of the line.
  int Peek() { return mStream.peek(); }
  // The first character after the white space there.
  int PeekPastSpace() {
    mStream >> std::ws;
    return mStream.peek();
  }
  static constexpr int kEndOfPitchLine = std::char_traits<char>::eof();

private:
  std::istringstream mStream;
};

double ParsePitch(std::string_view line) {
  const std::string_view text = SkipLeadingSpace(line);
  std::size_t fieldEnd = 0;
  while (fieldEnd < text.size() && !IsSpace(text[fieldEnd])) {
    ++fieldEnd;
  }
  TPitchInput input(text);
  if (text.substr(0, fieldEnd).find('.') != std::string_view::npos) {
    double cents = 0;
    if (!input.Read(cents)) {
      return -1;
    }
    // One cent is 1/1200 of an octave.
    return std::pow(2.0, cents * 0.0008333333333333334);
  }

  int numerator = 0;
  if (!input.Read(numerator)) {
    return -1;
  }
  // Text behind the pitch is ignored, as behind a value in cents ("2 ! octave", "3 three",
  // "3/2 fifth"); a '/' behind the numerator, white space around it or not, starts the
  // denominator. A number with something else glued to it ("3:2") is no pitch.
  const int behind = input.Peek();
  if (behind != TPitchInput::kEndOfPitchLine && behind != '/' && !IsSpace(static_cast<char>(behind))) {
    return -1;
  }
  int denominator = 1;
  if (input.PeekPastSpace() == '/') {
    char separator = 0;
    if (!input.Read(separator) || !input.Read(denominator)) {
      return -1;
    }
  }
  if (numerator <= 0 || denominator <= 0) {
    return -1;
  }
  return static_cast<double>(numerator) / static_cast<double>(denominator);
}

// The file's lines as the C library's text mode gives them: LF ends a line, a CR before it
// belongs to the line end.
std::vector<std::string_view> SplitTextLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) {
      end = bytes.size();
    }
    std::string_view line = bytes.substr(start, end - start);
    if (end < bytes.size() && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    start = next;
  }
  return lines;
}

[[noreturn]] void ThrowScaleError(const char16_t* text) {
  throw TReadableException(ExpandProductPlaceholders(TString(text)));
}

std::string ReadWholeFile(const TString& path) {
  TFile file(path);
  if (!FileExists(path) || !file.Open(TFile::kModeRead)) {
    throw TReadableException(FormatWithString(TString(u"Failed to open scale file '%s' for reading."), path));
  }
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  file.ReadExactly(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

TScaleRatios ReadScaleFile(const TString& path) {
  const std::string bytes = ReadWholeFile(path);

  TScaleRatios ratios;
  bool haveDescription = false;
  bool haveCount = false;
  long count = 0;
  for (const std::string_view line : SplitTextLines(bytes)) {
    const std::string_view text = SkipLeadingSpace(line);
    if (!text.empty() && text.front() == '!') {
      continue;
    }
    if (!haveDescription) {
      haveDescription = true;
      continue;
    }
    if (text.empty()) {
      continue;
    }
    if (!haveCount) {
      haveCount = true;
      TPitchInput input(text);
      if (!input.Read(count)) {
        count = 0;
      }
      if (count < 0) {
        ThrowScaleError(u"Failed to read scale file. Scale entry contains an invalid size.");
      }
      continue;
    }
    ratios.push_back(ParsePitch(text));
  }

  if (!haveDescription || count == 0) {
    ThrowScaleError(u"Failed to read scale file. No scale entries present in file.");
  }
  if (!haveCount || static_cast<std::size_t>(count) != ratios.size()) {
    ThrowScaleError(u"Failed to read scale file. Mismatch in scale count and actual scales in file.");
  }
  return ratios;
}

double ParseScalePitch(const TString& line) { return ParsePitch(line.ToStdString(TString::kEncodingUtf8)); }

TScaleRatios EqualTemperedScale() {
  TScaleRatios ratios;
  ratios.reserve(12);
  for (int i = 1; i <= 12; ++i) {
    ratios.push_back(std::pow(2.0, i / 12.0));
  }
  return ratios;
}
