/*
 * Checks the conversion of paths to file URIs and back, including malformed escapes, and which
 * pairs of URIs count as one document.
 */
#include "gui/text/lsp/DocumentUri.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(DocumentUriTests, PathsBecomeFileUris) {
  // A doubled slash collapses to one, and a plus has to become %2B because decoding reads a bare
  // "+" as a space. A relative path gains a leading slash, so it would not come back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/a b/x.lua", "file:///home/a%20b/x.lua"},
      {"/tmp//a+b", "file:///tmp/a%2Bb"},
      {"/s/\xC3\xA9.lua", "file:///s/%C3%A9.lua"},
      {"/t/x~1.lua", "file:///t/x%7E1.lua"},
      {"/t/50%:x", "file:///t/50%25%3Ax"},
      {"/a/_b-c*.d", "file:///a/_b-c*.d"},
      {"rel/x.lua", "file:///rel/x.lua"},
      {"", ""},
  };
  for (const auto& [path, uri] : cases) {
    EXPECT_EQ(lsp::PathToUri(path), uri) << path;
  }
}

TEST(DocumentUriTests, UrisBecomePaths) {
  // The pairs hold std::string because "%zz" decodes to a NUL byte, at which a C string would end.
  // An escape with fewer than two characters after it is kept as it stands.
  const std::pair<std::string, std::string> cases[] = {
      {"file:///home/a%20b/x.lua", "/home/a b/x.lua"},
      {"file:///home/a+b/x.lua", "/home/a b/x.lua"},     // older URIs wrote a space as "+"
      {"file:////home/x.lua", "/home/x.lua"},            // and put a fourth slash
      {"file:///s/%C3%a9.lua", "/s/\xC3\xA9.lua"},
      {"untitled:x", "untitled:x"},
      {"file:///x%zz", std::string("/x") + '\0'},
      {"abc%", "abc%"},
      {"abc%4", "abc%4"},
      {"%41%", "A%"},
      {"file:///", "/"},
  };
  for (const auto& [uri, path] : cases) {
    EXPECT_EQ(lsp::UriToPath(uri), path) << uri;
  }
}

TEST(DocumentUriTests, DecodingNeverReadsPastTheEnd) {
  // Copies without a terminator after them, so that a read past the end is a heap overflow.
  for (const std::string text : {"abc%", "abc%4", "%", "+%"}) {
    const auto bytes = std::make_unique<char[]>(text.size());
    text.copy(bytes.get(), text.size());
    EXPECT_EQ(lsp::PercentDecode(std::string_view(bytes.get(), text.size())).back(), text.back() == '%' ? '%' : text.back());
  }
}

TEST(DocumentUriTests, PathsComeBackAndDocumentsCompareExactly) {
  for (const char* path : {"/home/a b/x+y.lua", "/s/\xC3\xA9~%.lua", "/"}) {
    EXPECT_EQ(lsp::UriToPath(lsp::PathToUri(path)), path);
  }
  // Both spellings decode to "/home/a b.lua", so different URI texts can name one document, while
  // letter case and undecodable bytes still tell documents apart.
  EXPECT_TRUE(lsp::IsSameDocumentUri("file:///home/a%20b.lua", "file:///home/a+b.lua"));
  EXPECT_TRUE(lsp::IsSameDocumentUri("file:///home/x.lua", "file:////home/x.lua"));
  EXPECT_FALSE(lsp::IsSameDocumentUri("file:///home/x.lua", "file:///home/X.LUA"));
  EXPECT_FALSE(lsp::IsSameDocumentUri("file:///a%FF", "file:///a%FE"));
}

}  // namespace
