#pragma once

// The records the language-server client writes into its requests and notifications and reads
// out of the server's replies, each with its one conversion to or from a JSON value. The
// conversions are the JSON library's per-type hooks (found through the records' namespace), so
// records nest in each other and in lists:
//
//   lsp::CompletionList list = reply.get<lsp::CompletionList>();   // may throw json::exception
//   nlohmann::json params = lsp::CompletionParams{uri, {line, character}, std::nullopt};
//
// Reading: a record starts at its defaults and takes only the keys present, and only when the
// value is an object; a value of the wrong JSON type raises the library's type error (302,
// "type must be number, but is boolean"). The caller drops the record and logs the error's
// text: every reply is outside input. The server capabilities are the one strict reader (a
// missing required key raises error 403, "key '…' not found").
// Writing: exactly the listed keys; an absent optional member is written as null.
//
// Integers are 32-bit. A number read as an integer may be an integer, an unsigned integer or a
// floating-point value (truncated toward zero); positions also take a boolean (1 or 0), the
// enumeration-valued fields (kind, insertTextFormat) do not.
//
// Values only: built on the thread that sends, read on the thread that receives.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

using json = nlohmann::json;

struct Position {
  int32_t line = 0;
  int32_t character = 0;
  bool operator==(const Position&) const = default;
};

struct Range {
  Position start;
  Position end;
  bool operator==(const Range&) const = default;
};

struct Location {
  std::string uri;
  Range range;
};

struct TextEdit {
  Range range;
  std::string newText;
};

// Written and read as the strings "plaintext" and "markdown", never as the number; any other
// value reads as, and is written as, PlainText.
enum MarkupKind : int32_t { PlainText = 0, Markdown = 1 };

struct MarkupContent {
  MarkupKind kind = PlainText;
  std::string value;
};

struct Hover {
  MarkupContent contents;
  std::optional<Range> range;
};

struct CompletionItem {
  std::string label;
  // The protocol's completion item kind (1 to 25); 0 when the server gives none.
  int32_t kind = 0;
  std::string detail;
  MarkupContent documentation;
  bool preselect = false;
  std::string sortText;
  std::string filterText;
  std::string insertText;
  // 1 plain text, 2 snippet; 0 when the server gives none.
  int32_t insertTextFormat = 0;
  TextEdit textEdit;
  std::vector<TextEdit> additionalTextEdits;
  bool deprecated = false;
};

struct CompletionList {
  bool isIncomplete = false;
  std::deque<CompletionItem> items;
};

// The texts are the caller's, valid while the record is turned into JSON: opening a document
// copies its text once, into the message.
struct TextDocumentItem {
  std::string uri;
  std::string_view languageId;
  int32_t version = 0;
  std::string_view text;
};

// Without a range the change stands for the whole document.
struct TextDocumentContentChangeEvent {
  std::optional<Range> range;
  std::optional<int32_t> rangeLength;
  std::string text;
};

struct DidChangeTextDocumentParams {
  std::string uri;
  std::vector<TextDocumentContentChangeEvent> contentChanges;
  std::optional<bool> wantDiagnostics;
};

struct TextDocumentPositionParams {
  std::string uri;
  Position position;
};

struct CompletionContext {
  // 1 invoked, 2 trigger character, 3 re-trigger.
  int32_t triggerKind = 1;
  std::optional<std::string_view> triggerCharacter;
};

struct CompletionParams {
  std::string uri;
  Position position;
  std::optional<CompletionContext> context;
};

struct WorkspaceFolder {
  std::string name;
  std::string uri;
};

// Read from the strings "none", "full" and "incremental"; anything else is None.
enum TextDocumentSyncKind : int32_t { None = 0, Full = 1, Incremental = 2 };

struct ServerCapabilities {
  // A copy of the whole "capabilities" value.
  nlohmann::json json;
  TextDocumentSyncKind textDocumentSync = None;
  std::vector<std::string> executeCommands;
  std::string firstTriggerCharacter;
  std::vector<std::string> moreTriggerCharacters;
  std::vector<std::string> completionTriggerCharacters;
  bool completionResolveProvider = false;
};

struct ServerInfo {
  std::string name;
  std::string version;
};

struct InitializeResult {
  ServerCapabilities capabilities;
  std::optional<ServerInfo> serverInfo;
};

NLOHMANN_JSON_SERIALIZE_ENUM(MarkupKind, {{PlainText, "plaintext"}, {Markdown, "markdown"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TextDocumentSyncKind,
                             {{None, "none"}, {Full, "full"}, {Incremental, "incremental"}})

// ---- written and read
void to_json(json& j, const Position& value);
void from_json(const json& j, Position& value);
void to_json(json& j, const Range& value);
void from_json(const json& j, Range& value);

// ---- read
void from_json(const json& j, Location& value);
void from_json(const json& j, TextEdit& value);
void from_json(const json& j, MarkupContent& value);
// A reply that is not an object (null: no hover) leaves the defaults; a null range is absent.
void from_json(const json& j, Hover& value);
// "documentation" may be an object (read as markup) or a string (plain text).
void from_json(const json& j, CompletionItem& value);
void from_json(const json& j, CompletionList& value);
// Strict: see the file's comment.
void from_json(const json& j, ServerCapabilities& value);
void from_json(const json& j, ServerInfo& value);
// A null "serverInfo" leaves the server info absent.
void from_json(const json& j, InitializeResult& value);

// ---- written
void to_json(json& j, const TextDocumentItem& value);
void to_json(json& j, const TextDocumentContentChangeEvent& value);
void to_json(json& j, const DidChangeTextDocumentParams& value);
void to_json(json& j, const TextDocumentPositionParams& value);
void to_json(json& j, const CompletionContext& value);
void to_json(json& j, const CompletionParams& value);
void to_json(json& j, const WorkspaceFolder& value);

// The one character a completion pop-up row starts with for the item's kind; a blank for the
// kinds without one (0, Text, Unit, Keyword, Color, Folder, Event, and values outside 1..25).
char16_t CompletionItemKindToGlyph(int32_t kind);

}  // namespace lsp
