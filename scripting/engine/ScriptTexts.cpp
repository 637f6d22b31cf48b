/*
 * Works on Lua source and error texts without running Lua: it splits an error message into its
 * parts, finds long comments, extracts the comment at the head of a script as its description, and
 * escapes paths. The description comes from splitting the script into lines, collecting either
 * line comments or one long comment, then trimming blank lines and common indentation. The
 * long-comment search also hands back the matching close bracket, which the collecting step relies
 * on.
 */
#include "scripting/engine/ScriptTexts.h"

#include <charconv>
#include <regex>
#include <string>
#include <vector>

bool ParseScriptError(const TString& errorText, TScriptError& error) {
  // Reset first, so that a false answer leaves no parts of an earlier error behind.
  error = TScriptError();
  // Lua writes "chunk:line:message"; only the first line counts ('.' does not cross a line end).
  static const std::regex kErrorPattern(R"(^\s*(.*?):(\d+):(.+))", std::regex::ECMAScript);
  const std::string text = errorText.ToStdString(TString::kEncodingUtf8);
  std::smatch match;
  // The file part is matched lazily up to the first colon, digits, colon: "a.lua:12:oops" gives
  // "a.lua", 12 and "oops", and a drive colon as in "C:\a.lua:12:oops" stays in the file name.
  if (!std::regex_search(text, match, kErrorPattern, std::regex_constants::match_continuous)) {
    return false;
  }
  const std::string digits = match[2].str();
  int32_t line = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), line);
  if (failure != std::errc() || end != digits.data() + digits.size()) {
    // A line beyond 32 bits names no line of any script an editor can show.
    return false;
  }
  error.mFile = TString(match[1].str().c_str(), TString::kEncodingUtf8);
  error.mLine = line - 1;
  error.mMessage = TString(match[3].str().c_str(), TString::kEncodingUtf8);
  return true;
}

// Answers the position of the first "--[", any number of "=", "[" from start on, or -1, in which
// case closeBracket keeps its old value. For "--[==[" the close is "]==]"; a text such as "--[=x"
// is passed over and the search goes on behind its bracket.
int FindLuaLongCommentOpen(const TString& text, int start, TString& closeBracket) {
  const TString opener(u"--[");
  const int length = text.Length();
  for (int position = text.Find(opener, start < 0 ? 0 : start); position >= 0;
       position = text.Find(opener, position + 3)) {
    int index = position + 3;
    while (index < length && text[index] == u'=') {
      ++index;
    }
    if (index < length && text[index] == u'[') {
      TString close(u"]");
      for (int level = position + 3; level < index; ++level) {
        close.AppendChar(u'=');
      }
      closeBracket = close.AppendChar(u']');
      return position;
    }
  }
  return -1;
}

namespace {

// Accepts CR, LF and CRLF, the last as one break: "a\r\nb" gives two lines. The rest after the
// last break is added even when empty, so the result has at least one line.
std::vector<TString> SplitScriptLines(const TString& script) {
  std::vector<TString> lines;
  const int length = script.Length();
  int lineStart = 0;
  for (int index = 0; index < length; ++index) {
    const char16_t unit = script[index];
    if (unit == u'\r' || unit == u'\n') {
      lines.push_back(script.SubString(lineStart, index));
      if (unit == u'\r' && index + 1 < length && script[index + 1] == u'\n') {
        ++index;
      }
      lineStart = index + 1;
    }
  }
  lines.push_back(script.SubString(lineStart));
  return lines;
}

bool IsBlankLine(const TString& line) { return line.IsEmpty() || line.IsWhiteSpace(); }

int LeadingWhiteSpace(const TString& line) {
  int count = 0;
  while (count < line.Length() && (line[count] == u' ' || line[count] == u'\t')) {
    ++count;
  }
  return count;
}

// The long comment that begins on lines[first], without its brackets.
std::vector<TString> LongCommentLines(const std::vector<TString>& lines, std::size_t first) {
  std::vector<TString> taken;
  TString close;
  // With "--[==[ text" the close has length 4, so the comment's text starts 3 + 2 + 1 = 6 units
  // after the opener.
  const int opener = FindLuaLongCommentOpen(lines[first], 0, close);
  if (opener < 0) {
    return taken;
  }
  // The opener is "--[", the '=' of the level (one fewer than the close has) and "[".
  TString rest = lines[first].SubString(opener + 3 + (close.Length() - 2) + 1);
  const TString dashedClose = TString(u"--") + close;
  for (std::size_t index = first; index < lines.size(); ++index) {
    const TString& line = index == first ? rest : lines[index];
    // The form with dashes is tried first; otherwise a closing line "--]]" would leave "--" in the
    // text.
    int end = line.Find(dashedClose);
    if (end < 0) {
      end = line.Find(close);
    }
    if (end >= 0) {
      taken.push_back(line.SubString(0, end));
      break;
    }
    // Without a close bracket, the comment runs to the end of the script.
    taken.push_back(line);
  }
  return taken;
}

}  // namespace

TString ExtractScriptDescription(const TString& script) {
  const std::vector<TString> lines = SplitScriptLines(script);
  std::size_t first = 0;
  while (first < lines.size() && IsBlankLine(lines[first])) {
    ++first;
  }
  std::vector<TString> taken;
  TString close;
  for (std::size_t index = first; index < lines.size(); ++index) {
    const TString& line = lines[index];
    // Only lines with "--" in their first column belong to the run; an indented comment, a blank
    // line, code or a long comment ends it.
    if (!line.StartsWith(TString(u"--")) || FindLuaLongCommentOpen(line, 0, close) >= 0) {
      break;
    }
    taken.push_back(line.SubString(2));
  }
  // The long comment is a fallback: line comments at the head win, and a long comment after them
  // is ignored.
  if (taken.empty() && first < lines.size()) {
    taken = LongCommentLines(lines, first);
  }

  while (!taken.empty() && IsBlankLine(taken.front())) {
    taken.erase(taken.begin());
  }
  while (!taken.empty() && IsBlankLine(taken.back())) {
    taken.pop_back();
  }
  // The smallest indentation of the lines with text is removed from all of them, so indents of 2
  // and 4 become 0 and 2. After the trimming above, a list that is not empty holds such a line, so
  // -1 never reaches SubString.
  int indentation = -1;
  for (const TString& line : taken) {
    if (!IsBlankLine(line)) {
      const int leading = LeadingWhiteSpace(line);
      indentation = indentation < 0 || leading < indentation ? leading : indentation;
    }
  }
  TString description;
  for (std::size_t index = 0; index < taken.size(); ++index) {
    if (index > 0) {
      description.AppendChar(u'\n');
    }
    // Blank lines stay as they are, since they may be shorter than the indentation.
    description += IsBlankLine(taken[index]) ? taken[index] : taken[index].SubString(indentation);
  }
  return description;
}

TString EscapeLuaPathLiteral(const TString& path) {
  TString escaped = path;
  // Backslashes must be doubled first; later, this step would also double the ones added by the
  // other replacements, turning it's into it\\'s instead of it\'s.
  escaped.ReplaceAll(TString(u"\\"), TString(u"\\\\"));
  escaped.ReplaceAll(TString(u";"), TString(u"\\;"));
  escaped.ReplaceAll(TString(u"?"), TString(u"\\?"));
  escaped.ReplaceAll(TString(u"'"), TString(u"\\'"));
  escaped.ReplaceAll(TString(u"\""), TString(u"\\\""));
  return escaped;
}
