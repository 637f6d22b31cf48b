/*
 * Reads small JSON texts into protocol records and writes records back to JSON, comparing fields,
 * library error ids and dumped text. Positions, completion records and hover replies accept
 * missing keys and keep defaults, while a wrong type usually raises the library's error. Server
 * capabilities are stricter and insist on certain keys. Tables of cases carry most of the checks,
 * and ReadError turns a raised error into a text and an id that they can compare.
 */
#include "gui/text/lsp/LspProtocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lsp::json;

// The text of the library error that reading the record from the JSON text raises, or "" when
// reading succeeds.
template <typename T>
std::string ReadError(const char* text, int* id = nullptr) {
  // The parse is inside the try as well, so a malformed test text comes back as an error message
  // instead of ending the test.
  try {
    (void)json::parse(text).get<T>();
  } catch (const json::exception& error) {
    // The id is written on failure alone, so callers set it to 0 first and can tell that nothing
    // was raised.
    if (id) {
      *id = error.id;
    }
    return error.what();
  }
  return std::string();
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The library puts a prefix with the error id, and possibly further context, before its message,
  // so just the end is compared. The size check comes first because the unsigned subtraction would
  // wrap for a shorter text, such as the "" of a successful read.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(LspProtocolTests, NumbersOfPositionsAreTruncatedAndTakeBooleans) {
  struct TCase {
    const char* json;
    int32_t line;
    int32_t character;
  };
  // Fractions are cut toward zero, so -3.7 gives -3 and not -4. Numbers outside the range are
  // pinned to its ends: 4294967296 is 2 to the power 32 and would wrap to 0 in a plain 32-bit
  // conversion. An array or null in place of the object gives the default position and raises
  // nothing.
  const TCase cases[] = {
      {R"({"line": 2.9, "character": -3.7})", 2, -3},
      {R"({"line": true, "character": false})", 1, 0},
      {R"({"line": 7})", 7, 0},
      {R"({"line": 4294967296, "character": -1e30})", INT32_MAX, INT32_MIN},
      {R"({"line": 1e300})", INT32_MAX, 0},
      {R"([1, 2])", 0, 0},
      {R"(null)", 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.json);
    const auto position = json::parse(c.json).get<lsp::Position>();
    EXPECT_EQ(position.line, c.line);
    EXPECT_EQ(position.character, c.character);
  }
}

TEST(LspProtocolTests, WrongTypesRaiseTheLibraryErrorWithItsText) {
  struct TCase {
    const char* json;
    const char* error;
  };
  // Booleans are refused for these numbers, although positions take them. A null documentation is
  // an error too, whereas a missing key is not. The last case shows that an error deep inside a
  // nested range comes out unchanged.
  const TCase items[] = {
      {R"({"kind": true})", "type must be number, but is boolean"},
      {R"({"kind": "3"})", "type must be number, but is string"},
      {R"({"insertTextFormat": false})", "type must be number, but is boolean"},
      {R"({"documentation": null})", "type must be string, but is null"},
      {R"({"preselect": 1})", "type must be boolean, but is number"},
      {R"({"additionalTextEdits": {}})", "type must be array, but is object"},
      {R"({"label": 5})", "type must be string, but is number"},
      {R"({"textEdit": {"range": {"start": {"line": "1"}}}})", "type must be number, but is string"},
  };
  for (const TCase& c : items) {
    SCOPED_TRACE(c.json);
    int id = 0;
    EXPECT_TRUE(EndsWith(ReadError<lsp::CompletionItem>(c.json, &id), c.error));
    // 302 is the library's id for a value of the wrong type, and it holds for the nested case as
    // well.
    EXPECT_EQ(id, 302);
  }
  EXPECT_TRUE(EndsWith(ReadError<lsp::CompletionList>(R"({"items": {"a": 1}})"), "type must be array, but is object"));
  EXPECT_TRUE(EndsWith(ReadError<lsp::CompletionList>(R"({"isIncomplete": null})"), "type must be boolean, but is null"));
  // The first item is valid and the second is not; one bad item fails the whole list rather than
  // being skipped.
  EXPECT_TRUE(EndsWith(ReadError<lsp::CompletionList>(R"({"items": [{}, {"kind": true}]})"),
                       "type must be number, but is boolean"));
}

TEST(LspProtocolTests, CompletionItemsReadTheirDocumentationAndDefaults) {
  // No key is required, so an empty object has to leave every field checked here at its default.
  const auto empty = json::parse("{}").get<lsp::CompletionItem>();
  EXPECT_EQ(empty.label, "");
  EXPECT_EQ(empty.kind, 0);
  EXPECT_EQ(empty.detail, "");
  EXPECT_EQ(empty.documentation.kind, lsp::PlainText);
  EXPECT_EQ(empty.documentation.value, "");
  EXPECT_FALSE(empty.preselect);
  EXPECT_FALSE(empty.deprecated);
  EXPECT_EQ(empty.insertTextFormat, 0);
  EXPECT_EQ(empty.textEdit.range, lsp::Range());
  EXPECT_EQ(empty.textEdit.newText, "");
  EXPECT_TRUE(empty.additionalTextEdits.empty());

  struct TCase {
    const char* json;
    lsp::MarkupKind kind;
    const char* value;
  };
  // A bare string counts as plain text. In the object form an unknown, missing or non-string kind
  // falls back to plain text and the value is kept, so odd markup is still shown as written.
  const TCase documentation[] = {
      {R"({"documentation": "plain words"})", lsp::PlainText, "plain words"},
      {R"({"documentation": {"kind": "markdown", "value": "**b**"}})", lsp::Markdown, "**b**"},
      {R"({"documentation": {"kind": "html", "value": "<b>"}})", lsp::PlainText, "<b>"},
      {R"({"documentation": {"value": "v"}})", lsp::PlainText, "v"},
      {R"({"documentation": {"kind": 1, "value": "v"}})", lsp::PlainText, "v"},
  };
  for (const TCase& c : documentation) {
    SCOPED_TRACE(c.json);
    const auto item = json::parse(c.json).get<lsp::CompletionItem>();
    EXPECT_EQ(item.documentation.kind, c.kind);
    EXPECT_EQ(item.documentation.value, c.value);
  }

  // The ~ in the raw string delimiter is needed because the text contains )" after print($1, which
  // would end the plain form early. The kind is written as 3.0 to show that a floating-point
  // number is accepted for an integer field.
  const auto full = json::parse(R"~({"label": "print", "kind": 3.0, "preselect": true, "deprecated": true,
      "insertTextFormat": 2, "insertText": "print($1)",
      "textEdit": {"range": {"start": {"line": 1, "character": 2}, "end": {"line": 1, "character": 5}},
                   "newText": "print"},
      "additionalTextEdits": [{"newText": "a"}, {"newText": "b"}]})~")
                        .get<lsp::CompletionItem>();
  EXPECT_EQ(full.label, "print");
  EXPECT_EQ(full.kind, 3);
  EXPECT_TRUE(full.preselect);
  EXPECT_TRUE(full.deprecated);
  EXPECT_EQ(full.insertTextFormat, 2);
  EXPECT_EQ(full.textEdit.range, (lsp::Range{{1, 2}, {1, 5}}));
  ASSERT_EQ(full.additionalTextEdits.size(), 2u);
  EXPECT_EQ(full.additionalTextEdits[1].newText, "b");

  const auto list = json::parse(R"({"isIncomplete": true, "items": []})").get<lsp::CompletionList>();
  EXPECT_TRUE(list.isIncomplete);
  EXPECT_TRUE(list.items.empty());
}

TEST(LspProtocolTests, HoverRepliesOfEveryShape) {
  // A bare string is accepted here without an error but its text is not taken over, unlike in a
  // completion item's documentation.
  const auto plainString = json::parse(R"({"contents": "just text"})").get<lsp::Hover>();
  EXPECT_EQ(plainString.contents.kind, lsp::PlainText);
  EXPECT_EQ(plainString.contents.value, "");
  const auto markdown =
      json::parse(R"({"contents": {"kind": "markdown", "value": "# T"}, "range": null})").get<lsp::Hover>();
  EXPECT_EQ(markdown.contents.kind, lsp::Markdown);
  EXPECT_EQ(markdown.contents.value, "# T");
  // A null range reads the same as a missing one.
  EXPECT_FALSE(markdown.range.has_value());
  // A range that names just its end still counts as present, with the rest at default values.
  const auto ranged = json::parse(R"({"range": {"end": {"line": 3}}})").get<lsp::Hover>();
  ASSERT_TRUE(ranged.range.has_value());
  EXPECT_EQ(ranged.range->end.line, 3);
  // A server may answer a hover request with null, which gives an empty record and no exception.
  const auto none = json(nullptr).get<lsp::Hover>();
  EXPECT_EQ(none.contents.value, "");
  EXPECT_FALSE(none.range.has_value());
  const auto location = json::parse(R"({"uri": "file:///a.lua", "range": {"start": {"line": 9}}})").get<lsp::Location>();
  EXPECT_EQ(location.uri, "file:///a.lua");
  EXPECT_EQ(location.range.start.line, 9);
}

TEST(LspProtocolTests, WrittenRecordsHoldExactlyTheirKeys) {
  struct TCase {
    // Holding json here makes the initialiser convert each record when the table is built, so
    // records of different types fit in one table.
    json written;
    const char* expected;
  };
  const std::string script = "print(1)";
  // Objects are dumped with their keys in alphabetical order, so character comes before line
  // whatever order the fields have. Unset optional fields are written as null and not left out. A
  // bare uri is wrapped in a textDocument object for the parameter records, and a markup kind
  // outside the known values, here 7, is written as plaintext.
  const TCase cases[] = {
      {lsp::TextDocumentContentChangeEvent{std::nullopt, std::nullopt, "whole"},
       R"({"range":null,"rangeLength":null,"text":"whole"})"},
      {lsp::TextDocumentContentChangeEvent{lsp::Range{{0, 1}, {2, 3}}, 4, "x"},
       R"({"range":{"end":{"character":3,"line":2},"start":{"character":1,"line":0}},"rangeLength":4,"text":"x"})"},
      {lsp::CompletionParams{"file:///a.lua", {1, 2}, std::nullopt},
       R"({"context":null,"position":{"character":2,"line":1},"textDocument":{"uri":"file:///a.lua"}})"},
      {lsp::CompletionParams{"u", {0, 0}, lsp::CompletionContext{2, "."}},
       R"({"context":{"triggerCharacter":".","triggerKind":2},"position":{"character":0,"line":0},"textDocument":{"uri":"u"}})"},
      {lsp::TextDocumentItem{"u", "lua", 3, script},
       R"~({"languageId":"lua","text":"print(1)","uri":"u","version":3})~"},
      {lsp::DidChangeTextDocumentParams{"u", {{std::nullopt, std::nullopt, "t"}}, true},
       R"({"contentChanges":[{"range":null,"rangeLength":null,"text":"t"}],"textDocument":{"uri":"u"},"wantDiagnostics":true})"},
      {lsp::DidChangeTextDocumentParams{"u", {}, std::nullopt},
       R"({"contentChanges":[],"textDocument":{"uri":"u"},"wantDiagnostics":null})"},
      {lsp::TextDocumentPositionParams{"u", {5, 6}}, R"({"position":{"character":6,"line":5},"textDocument":{"uri":"u"}})"},
      {lsp::WorkspaceFolder{"Scripts", "file:///s"}, R"({"name":"Scripts","uri":"file:///s"})"},
      {std::vector<lsp::MarkupKind>{lsp::Markdown, lsp::PlainText, static_cast<lsp::MarkupKind>(7)},
       R"(["markdown","plaintext","plaintext"])"},
  };
  for (const TCase& c : cases) {
    // A dump without an indent has no spaces or line breaks, so the expected texts must have none
    // between their tokens.
    EXPECT_EQ(c.written.dump(), c.expected);
  }
}

TEST(LspProtocolTests, ServerCapabilitiesAreReadStrictly) {
  const char* complete = R"({"textDocumentSync": "incremental",
      "completionProvider": {"resolveProvider": true, "triggerCharacters": [".", ":"]},
      "executeCommandProvider": {"commands": ["lua.fix"]},
      "documentOnTypeFormattingProvider": {"firstTriggerCharacter": "\n", "moreTriggerCharacter": [";"]}})";
  const auto capabilities = json::parse(complete).get<lsp::ServerCapabilities>();
  EXPECT_EQ(capabilities.textDocumentSync, lsp::Incremental);
  EXPECT_TRUE(capabilities.completionResolveProvider);
  EXPECT_EQ(capabilities.completionTriggerCharacters, (std::vector<std::string>{".", ":"}));
  EXPECT_EQ(capabilities.executeCommands, (std::vector<std::string>{"lua.fix"}));
  EXPECT_EQ(capabilities.firstTriggerCharacter, "\n");
  EXPECT_EQ(capabilities.moreTriggerCharacters, (std::vector<std::string>{";"}));
  // The record also keeps the whole source object, so settings that have no field of their own
  // stay reachable.
  EXPECT_EQ(capabilities.json, json::parse(complete));

  // The required command key, shared as the tail of the texts below so that each can vary the part
  // before it.
  const char* rest = R"("executeCommandProvider": {"commands": []})";
  const std::string withSyncNumber = std::string(R"({"textDocumentSync": 2, "completionProvider": {"resolveProvider": false, "triggerCharacters": []}, )") + rest + "}";
  // Given as a number or as an object with a change entry, the sync kind reads as None and raises
  // nothing; the text "incremental" above is what gives Incremental.
  EXPECT_EQ(json::parse(withSyncNumber).get<lsp::ServerCapabilities>().textDocumentSync, lsp::None);
  const std::string withSyncObject = std::string(R"({"textDocumentSync": {"change": 2}, "completionProvider": {"resolveProvider": false, "triggerCharacters": []}, )") + rest + "}";
  EXPECT_EQ(json::parse(withSyncObject).get<lsp::ServerCapabilities>().textDocumentSync, lsp::None);

  struct TCase {
    // Several texts are joined at run time, so the table owns them as strings instead of pointing
    // at temporaries.
    std::string json;
    int id;
    const char* error;
  };
  // The ids tell the failures apart: 403 for a missing key, 302 for a wrong type and 304 for a
  // keyed lookup in something that is not an object. The object texts hold one fault each, so the
  // expected message does not depend on the order in which keys are read. The on-type formatting
  // entry may be absent, but once present it needs its first trigger character.
  const TCase failures[] = {
      {std::string("{") + rest + "}", 403, "key 'completionProvider' not found"},
      {R"({"completionProvider": {"triggerCharacters": []}, )" + std::string(rest) + "}", 403,
       "key 'resolveProvider' not found"},
      {R"({"completionProvider": {"resolveProvider": true, "triggerCharacters": []}})", 403,
       "key 'executeCommandProvider' not found"},
      {R"({"completionProvider": {"resolveProvider": 1, "triggerCharacters": []}, )" + std::string(rest) + "}", 302,
       "type must be boolean, but is number"},
      {R"({"completionProvider": true, )" + std::string(rest) + "}", 302, "type must be object, but is boolean"},
      {R"({"documentOnTypeFormattingProvider": {}, "completionProvider": {"resolveProvider": true, "triggerCharacters": []}, )" +
           std::string(rest) + "}",
       403, "key 'firstTriggerCharacter' not found"},
      {"[1]", 304, "cannot use at() with array"},
  };
  for (const TCase& c : failures) {
    SCOPED_TRACE(c.json);
    // Reset for each case, so an id from the previous failure cannot pass for this one.
    int id = 0;
    EXPECT_TRUE(EndsWith(ReadError<lsp::ServerCapabilities>(c.json.c_str(), &id), c.error));
    EXPECT_EQ(id, c.id);
  }

  // Wraps the complete text from above, so the nested capabilities go through the same strict
  // reading.
  const auto result = json::parse(std::string(R"({"capabilities": )") + complete + R"(, "serverInfo": null})")
                          .get<lsp::InitializeResult>();
  EXPECT_FALSE(result.serverInfo.has_value());
  EXPECT_TRUE(result.capabilities.completionResolveProvider);
  // At this level the capabilities key itself may be missing, although an empty capabilities
  // object would raise 403. A server that gives no version gets an empty one.
  const auto named = json::parse(R"({"serverInfo": {"name": "LuaLS"}})").get<lsp::InitializeResult>();
  ASSERT_TRUE(named.serverInfo.has_value());
  EXPECT_EQ(named.serverInfo->name, "LuaLS");
  EXPECT_EQ(named.serverInfo->version, "");
}

TEST(LspProtocolTests, KindGlyphs) {
  // Several kinds share a glyph, such as 2 and 9 with M. Kinds 1 and 14 have none and give a
  // blank, and so do 0, 26 and -1, which lie outside the protocol's range of 1 to 25; a server can
  // send any number, so these must not fail.
  const std::pair<int32_t, char16_t> cases[] = {
      {2, u'M'}, {9, u'M'},  {3, u'f'},  {4, u'm'},  {24, u'm'}, {5, u'T'}, {6, u'l'},  {7, u'C'},
      {22, u'C'}, {10, u'.'}, {20, u'.'}, {12, u'c'}, {13, u'g'}, {15, u'S'}, {17, u'>'}, {18, u'&'},
      {21, u'v'}, {25, u'p'}, {0, u' '},  {1, u' '},  {14, u' '}, {26, u' '}, {-1, u' '},
  };
  for (const auto& [kind, glyph] : cases) {
    // The kind is printed on failure, because the glyph alone would not tell which of the sharing
    // entries went wrong.
    EXPECT_EQ(lsp::CompletionItemKindToGlyph(kind), glyph) << kind;
  }
}

}  // namespace
