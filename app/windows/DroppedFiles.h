#pragma once

// The file list of a desktop drag: the "text/uri-list" another program offers when files are
// dragged onto one of our windows, turned into local paths for TApplication::CanOpenFiles and
// ProcessDroppedFiles.
//
//   ParseDroppedUriList("file:///tmp/a%20b.xkvi\r\nfile://localhost/x\r\n")   {"/tmp/a b.xkvi", "/x"}
//
// The list is outside input. Only "file://" URIs with an empty host or "localhost" name local
// files; a line of another scheme or host, a percent sign not followed by two hex digits, or a
// decoded path that is not UTF-8 is skipped with a log line under "Application". A list larger
// than kMaxDroppedUriListBytes is refused whole. Comment lines ("#") and empty lines are
// ignored, as the format allows. Paths are handed over whole, in list order.

#include "base/text/String.h"

#include <cstddef>
#include <string_view>

inline constexpr size_t kMaxDroppedUriListBytes = 1024 * 1024;

inline constexpr const char* kUriListMimeType = "text/uri-list";

TStringDeque ParseDroppedUriList(std::string_view list);

// The path a single "file://" URI names; empty (and logged) when it names no local file.
TString DroppedUriToPath(std::string_view uri);
