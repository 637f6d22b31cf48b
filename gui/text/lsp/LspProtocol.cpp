/*
 * Converts the protocol's structs to and from JSON and maps completion kinds to glyphs. The
 * to_json and from_json overloads stand in the namespace of their types, where the JSON library
 * finds them by argument-dependent lookup, and nested values convert through each other. Reading
 * is mostly lenient: a missing key leaves the target as it was, but a value of the wrong type
 * raises the library's error. The server capabilities are stricter and demand some members.
 * Writing keeps each key and gives an absent optional as null.
 */
#include "gui/text/lsp/LspProtocol.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace lsp {

namespace {

// The value of the key when the JSON value is an object holding it, else null: on any other
// value every key counts as absent.
const json* Member(const json& j, const char* key) {
  if (!j.is_object()) {
    return nullptr;
  }
  const auto found = j.find(key);
  return found == j.end() ? nullptr : &*found;
}

template <typename T>
void ReadIfPresent(const json& j, const char* key, T& target) {
  // A key that is present with null is not absent: a std::string target then raises the type
  // error, while a struct read through Member finds no keys in the null and stays as it was.
  if (const json* value = Member(j, key)) {
    value->get_to(target);
  }
}

// A number of any JSON kind as a 32-bit integer: floating-point values are truncated toward
// zero, and values beyond the range (a server's 1e30) are held at its ends rather than turned
// into an undefined conversion. A boolean reads as 1 or 0 only where allowed; every other type
// raises the library's type error.
int32_t ReadInt32(const json& value, bool acceptBoolean) {
  // Both limits are exact as doubles, so a clamped value fits the cast to int32_t.
  constexpr double kLowest = -2147483648.0;
  constexpr double kHighest = 2147483647.0;
  switch (value.type()) {
    case json::value_t::number_integer: {
      const auto number = value.get<json::number_integer_t>();
      // Clamped in the wide type before the cast; casting first would keep only the low 32 bits.
      return static_cast<int32_t>(std::clamp<json::number_integer_t>(number, INT32_MIN, INT32_MAX));
    }
    case json::value_t::number_unsigned: {
      const auto number = value.get<json::number_unsigned_t>();
      // The parser gives non-negative integers this kind, so only the upper end needs a limit:
      // 4294967296 becomes 2147483647, where a bare cast would give 0.
      return static_cast<int32_t>(std::min<json::number_unsigned_t>(number, INT32_MAX));
    }
    case json::value_t::number_float: {
      // -3.7 becomes -3, and 1e30 becomes 2147483647.
      const double number = std::trunc(value.get<json::number_float_t>());
      return static_cast<int32_t>(std::clamp(number, kLowest, kHighest));
    }
    case json::value_t::boolean:
      if (acceptBoolean) {
        return value.get<bool>() ? 1 : 0;
      }
      break;
    default:
      break;
  }
  // Uses the library's own id 302, so callers see the same kind of error as from its built-in
  // conversions. Null and numeric strings such as "5" end here as well.
  throw json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(), &value);
}

void ReadInt32IfPresent(const json& j, const char* key, int32_t& target, bool acceptBoolean) {
  if (const json* value = Member(j, key)) {
    target = ReadInt32(*value, acceptBoolean);
  }
}

json DocumentIdentifier(const std::string& uri) { return json{{"uri", uri}}; }

template <typename T>
json OptionalValue(const std::optional<T>& value) {
  // The null is written under its key, so a change without a range goes out with "range": null.
  return value ? json(*value) : json(nullptr);
}

// Required members of the capabilities: 403 when missing, 302 when not an object.
const json& RequiredObject(const json& j, const char* key) {
  const json& value = j.at(key);
  if (!value.is_object()) {
    throw json::type_error::create(302, std::string("type must be object, but is ") + value.type_name(), &value);
  }
  // Refers into j, so it must not outlive it.
  return value;
}

}  // namespace

// ---- written and read

void to_json(json& j, const Position& value) {
  j = json{{"line", value.line}, {"character", value.character}};
}

void from_json(const json& j, Position& value) {
  // The members are independent: {"line": 4} sets the line and leaves the character as it was.
  ReadInt32IfPresent(j, "line", value.line, true);
  ReadInt32IfPresent(j, "character", value.character, true);
}

void to_json(json& j, const Range& value) { j = json{{"start", value.start}, {"end", value.end}}; }

void from_json(const json& j, Range& value) {
  ReadIfPresent(j, "start", value.start);
  ReadIfPresent(j, "end", value.end);
}

// ---- read

void from_json(const json& j, Location& value) {
  ReadIfPresent(j, "uri", value.uri);
  ReadIfPresent(j, "range", value.range);
}

void from_json(const json& j, TextEdit& value) {
  ReadIfPresent(j, "range", value.range);
  ReadIfPresent(j, "newText", value.newText);
}

void from_json(const json& j, MarkupContent& value) {
  ReadIfPresent(j, "kind", value.kind);
  ReadIfPresent(j, "value", value.value);
}

void from_json(const json& j, Hover& value) {
  ReadIfPresent(j, "contents", value.contents);
  // Null counts as absent here. Without the test it would convert to a default Range, and the
  // hover would seem to cover a real place in the text.
  if (const json* range = Member(j, "range"); range && !range->is_null()) {
    value.range = range->get<Range>();
  }
}

void from_json(const json& j, CompletionItem& value) {
  ReadIfPresent(j, "label", value.label);
  ReadInt32IfPresent(j, "kind", value.kind, false);
  ReadIfPresent(j, "detail", value.detail);
  // Two forms are accepted: an object is read as markup content, anything else must be a string.
  // "abc" gives the kind PlainText and the value "abc"; null is no string and raises the type
  // error.
  if (const json* documentation = Member(j, "documentation")) {
    if (documentation->is_object()) {
      documentation->get_to(value.documentation);
    } else {
      value.documentation.kind = PlainText;
      documentation->get_to(value.documentation.value);
    }
  }
  ReadIfPresent(j, "preselect", value.preselect);
  ReadIfPresent(j, "deprecated", value.deprecated);
  ReadIfPresent(j, "sortText", value.sortText);
  ReadIfPresent(j, "filterText", value.filterText);
  ReadIfPresent(j, "insertText", value.insertText);
  ReadInt32IfPresent(j, "insertTextFormat", value.insertTextFormat, false);
  ReadIfPresent(j, "textEdit", value.textEdit);
  ReadIfPresent(j, "additionalTextEdits", value.additionalTextEdits);
}

void from_json(const json& j, CompletionList& value) {
  ReadIfPresent(j, "isIncomplete", value.isIncomplete);
  // Items are converted one after the other, and an error in one of them ends the reading of the
  // whole list.
  ReadIfPresent(j, "items", value.items);
}

void from_json(const json& j, ServerCapabilities& value) {
  // The raw JSON is kept before any of the checks below can raise.
  value.json = j;
  if (const json* sync = Member(j, "textDocumentSync")) {
    // Only the strings name a kind; a number or an object reads as None without an error.
    value.textDocumentSync = sync->get<TextDocumentSyncKind>();
  }
  // Member returns null for a non-object, so nothing above has complained about it yet.
  if (!j.is_object()) {
    j.at("completionProvider");  // raises the library's error 304 for this type
  }
  // The provider itself may be missing, but once present it must hold firstTriggerCharacter:
  // without it at() raises 403, and a provider given as null raises 304.
  if (const json* onType = Member(j, "documentOnTypeFormattingProvider")) {
    onType->at("firstTriggerCharacter").get_to(value.firstTriggerCharacter);
    ReadIfPresent(*onType, "moreTriggerCharacter", value.moreTriggerCharacters);
  }
  // From here on the members are required: a server that leaves out completionProvider, its
  // resolveProvider or its triggerCharacters, or the command list, makes the whole conversion
  // fail.
  const json& completion = RequiredObject(j, "completionProvider");
  completion.at("resolveProvider").get_to(value.completionResolveProvider);
  completion.at("triggerCharacters").get_to(value.completionTriggerCharacters);
  RequiredObject(j, "executeCommandProvider").at("commands").get_to(value.executeCommands);
}

void from_json(const json& j, ServerInfo& value) {
  ReadIfPresent(j, "name", value.name);
  ReadIfPresent(j, "version", value.version);
}

void from_json(const json& j, InitializeResult& value) {
  // Capabilities missing altogether are accepted and leave the defaults; the required members are
  // checked only when the key is there.
  ReadIfPresent(j, "capabilities", value.capabilities);
  // Null is treated like a missing key, so serverInfo is not set to an empty ServerInfo.
  if (const json* info = Member(j, "serverInfo"); info && !info->is_null()) {
    value.serverInfo = info->get<ServerInfo>();
  }
}

// ---- written

void to_json(json& j, const TextDocumentItem& value) {
  j = json{{"uri", value.uri}, {"languageId", value.languageId}, {"version", value.version}, {"text", value.text}};
}

void to_json(json& j, const TextDocumentContentChangeEvent& value) {
  // A full-text change thus carries null for both range and rangeLength next to its text.
  j = json{{"range", OptionalValue(value.range)}, {"rangeLength", OptionalValue(value.rangeLength)},
           {"text", value.text}};
}

void to_json(json& j, const DidChangeTextDocumentParams& value) {
  j = json{{"textDocument", DocumentIdentifier(value.uri)},
           {"contentChanges", value.contentChanges},
           {"wantDiagnostics", OptionalValue(value.wantDiagnostics)}};
}

void to_json(json& j, const TextDocumentPositionParams& value) {
  j = json{{"textDocument", DocumentIdentifier(value.uri)}, {"position", value.position}};
}

void to_json(json& j, const CompletionContext& value) {
  j = json{{"triggerKind", value.triggerKind}, {"triggerCharacter", OptionalValue(value.triggerCharacter)}};
}

void to_json(json& j, const CompletionParams& value) {
  j = json{{"context", OptionalValue(value.context)},
           {"textDocument", DocumentIdentifier(value.uri)},
           {"position", value.position}};
}

void to_json(json& j, const WorkspaceFolder& value) { j = json{{"name", value.name}, {"uri", value.uri}}; }

// Several kinds share a glyph, so a kind cannot be told from its glyph: 7, 8 and 22 all give 'C'.
// The letters are case-sensitive, as 'M' and 'm' stand for different groups.
char16_t CompletionItemKindToGlyph(int32_t kind) {
  switch (kind) {
    case 2:   // Method
    case 9:   // Module
      return u'M';
    case 3:   // Function
      return u'f';
    case 4:   // Constructor
    case 24:  // Operator
      return u'm';
    case 5:   // Field
      return u'T';
    case 6:   // Variable
      return u'l';
    case 7:   // Class
    case 8:   // Interface
    case 22:  // Struct
      return u'C';
    case 10:  // Property
    case 20:  // EnumMember
      return u'.';
    case 12:  // Value
      return u'c';
    case 13:  // Enum
      return u'g';
    case 15:  // Snippet
      return u'S';
    case 17:  // File
      return u'>';
    case 18:  // Reference
      return u'&';
    case 21:  // Constant
      return u'v';
    case 25:  // TypeParameter
      return u'p';
    // Reached by 0, 1, 11, 14, 16, 19 and 23 and by numbers outside 0 to 25, which a server may
    // send since the kind is read without a range check.
    default:
      return u' ';
  }
}

}  // namespace lsp
