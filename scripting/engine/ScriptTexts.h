#pragma once

// Stateless helpers on script texts for the script editors and previews: the position of an
// error in Lua's "file:line: message" form, the next Lua long comment, and the description a
// script gives in its leading comment. Any thread.

#include "base/text/String.h"

#include <cstdint>

// A Lua error split up: the file (or chunk name), the zero-based line and the message.
struct TScriptError {
  TString mFile;
  int32_t mLine = -1;
  TString mMessage;
};

// Reads the first line of the error as "file:line:message" ("main.lua:12: attempt to call a
// nil value" gives "main.lua", 11 and " attempt to call a nil value"). Without that form, or
// with a line number beyond 32 bits, the file and message are empty, the line -1 and the
// answer false.
bool ParseScriptError(const TString& errorText, TScriptError& error);

// The position of the next long-comment opener ("--[", any number of '=', "[") at or after
// `start`, its closing bracket ("]", as many '=', "]") in `closeBracket`; -1 when none. A
// "--[" without the second bracket is passed over.
int FindLuaLongCommentOpen(const TString& text, int start, TString& closeBracket);

// The description a script gives at its top: a block of "--" line comments, or else one long
// comment, without the comment marks, leading and trailing blank lines and the indentation
// the lines share. Empty when the script starts with neither.
TString ExtractScriptDescription(const TString& script);

// A path made fit for a single-quoted Lua string inside a module search path: backslashes,
// ';', '?', '\'' and '"' get a backslash. Lua takes no escape before ';' and '?', so a path
// that holds either makes the search-path chunk fail, which is then reported.
TString EscapeLuaPathLiteral(const TString& path);
