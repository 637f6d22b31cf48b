/*
 * Exercises the layer between the program and libxml2: turning URIs into paths, switching the
 * library's state for a scope, collecting its errors, and parsing and saving through the program's
 * file streams. Failures travel by different roads: parser errors become the thread's last error,
 * schema messages add up until they are cleared, files that cannot be opened are recorded as
 * status messages, and a failed flush is thrown. Where a test holds both a scope and documents,
 * the documents are declared after the scope, so they are freed while its allocator is still held.
 */
#include "document/xml/XmlLibrary.h"

#include "base/files/File.h"
#include "base/files/FolderChanges.h"
#include "base/text/ReadableException.h"
#include "document/DocumentTypeRegistry.h"
#include "document/XmlNode.h"
#include "document/xml/DocumentTranslator.h"
#include "tests/base/FileTestSupport.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using TXmlDocumentPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Hands the parsed tree to an owner that frees it with xmlFreeDoc. Refused text gives an empty
// owner, which calls no deleter, so tests may compare the result with nullptr.
TXmlDocumentPtr ParseLibraryInput(const std::string& text) {
  return TXmlDocumentPtr(ParseXmlMemory(text.data(), text.size(), "test"), &xmlFreeDoc);
}

// The document must have a root element, since the result of the lookup is dereferenced unchecked.
std::string RootName(xmlDoc* document) {
  return reinterpret_cast<const char*>(xmlDocGetRootElement(document)->name);
}

class XmlLibraryTest : public DocumentFrameworkTest {};

}  // namespace

TEST(XmlUriTest, FileUrisBecomePaths) {
  // Scheme and "localhost" are matched without regard to case. Escapes are decoded in file URIs
  // alone: "/home/user/My%20Song.xml" has no scheme and keeps its "%20", as a file may really bear
  // that name. "%25" becomes "%", while "%zz" is no hexadecimal pair and stays as written.
  const struct {
    const char* mUri;
    const char* mPath;
  } cases[] = {
      {"file:///home/user/My%20Song.xml", "/home/user/My Song.xml"},
      {"FILE:///home/user/My%20Song.xml", "/home/user/My Song.xml"},
      {"file://localhost/home/user/My%20Song.xml", "/home/user/My Song.xml"},
      {"File://LocalHost/home/a.xml", "/home/a.xml"},
      {"file:///home/%C3%A9t%C3%A9.xml", "/home/\u00e9t\u00e9.xml"},
      {"file:///home/100%25.xml", "/home/100%.xml"},
      {"file:///home/bad%zz.xml", "/home/bad%zz.xml"},
      {"/home/user/plain.xml", "/home/user/plain.xml"},
      {"/home/user/My%20Song.xml", "/home/user/My%20Song.xml"},
      {"relative/song.xml", "relative/song.xml"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XmlUriToPath(c.mUri, TString::kEncodingUtf8).ToStdString(TString::kEncodingUtf8), c.mPath)
        << c.mUri;
  }
  EXPECT_TRUE(XmlUriToPath(nullptr, TString::kEncodingUtf8).IsEmpty());
}

TEST_F(XmlLibraryTest, TheFrameworkStartUpMakesTheReservedNodeNames) {
  EXPECT_EQ(Utf8(XmlCommentNodeName()), "<Comment>");
  EXPECT_EQ(Utf8(XmlCDataNodeName()), "<CData>");
  EXPECT_EQ(Utf8(SingleSpaceText()), " ");
  EXPECT_EQ(Utf8(EscapedSpaceText()), "\\ ");
  EXPECT_FALSE(FindDocumentTranslator(TString(u"KorvaneSong"))) << "no translator is registered";
  // The reserved texts live from start-up to shutdown of the framework, so after this call the
  // single space reads as empty. The framework is then started again to leave it running as the
  // test found it.
  FinalizeDocumentFramework();
  EXPECT_TRUE(SingleSpaceText().IsEmpty());
  InitDocumentFramework();
}

TEST_F(XmlLibraryTest, ScopesNestSwitchTheNumberFormatAndHoldTheArena) {
  // A character locale other than "C" has to be in force first; otherwise neither the switch to
  // "C" nor the way back would show.
  const TScopedCLocale utf8(LC_CTYPE, "C.utf8");
  // These names stand for state that libxml2 keeps per thread. The values are remembered because
  // the scope has to give back whatever the host had installed, not the library's defaults.
  const xmlGenericErrorFunc hostHandler = xmlGenericError;
  const xmlStructuredErrorFunc hostStructuredHandler = xmlStructuredError;
  EXPECT_EQ(TXmlScope::Depth(), 0);
  EXPECT_FALSE(TXmlScope::HoldsLocalAllocator());
  {
    const TXmlScope outer;
    EXPECT_EQ(TXmlScope::Depth(), 1);
    EXPECT_STREQ(CurrentLocaleName(LC_CTYPE), "C");
    EXPECT_STREQ(CurrentLocaleName(LC_NUMERIC), "C");
    EXPECT_TRUE(TXmlScope::HoldsLocalAllocator());
    EXPECT_EQ(xmlGenericError, &XmlGenericErrorHandler);
    {
      const TXmlScope inner;
      EXPECT_EQ(TXmlScope::Depth(), 2);
    }
    EXPECT_EQ(TXmlScope::Depth(), 1);
    // The end of the inner scope lowers the depth from 2 to 1 and nothing more. Giving up the
    // allocator here would pull it away from documents of the outer scope.
    EXPECT_TRUE(TXmlScope::HoldsLocalAllocator());
  }
  EXPECT_EQ(TXmlScope::Depth(), 0);
  EXPECT_FALSE(TXmlScope::HoldsLocalAllocator());
  // Asks whether the name starts with "C.", which accepts different spellings of the UTF-8 locale
  // but not the plain "C" that was set inside the scope.
  EXPECT_EQ(std::string(CurrentLocaleName(LC_CTYPE)).rfind("C.", 0), 0u) << "the thread's locale is back";
  EXPECT_EQ(xmlGenericError, hostHandler) << "the handlers of the thread are back";
  EXPECT_EQ(xmlStructuredError, hostStructuredHandler);
}

TEST_F(XmlLibraryTest, ErrorsOfTheLibraryBecomeTheLastErrorOfTheThread) {
  const TXmlScope scope;
  ClearLastXmlError();
  // The end tag "</a>" closes b with a mismatch error, then the text ends while a is still open.
  // The second error is the one that remains.
  EXPECT_TRUE(ParseLibraryInput("<a><b></a>") == nullptr);
  EXPECT_EQ(LastXmlErrorText(), "Premature end of data in tag a line 1")
      << "each error replaces the one before";
  // Messages of libxml2 end in a line break, which is dropped so that the text can be put inside a
  // sentence.
  EXPECT_NE(LastXmlErrorText().back(), '\n');

  ClearLastXmlError();
  const TXmlDocumentPtr good = ParseLibraryInput("<a>  <b>1</b>\n  </a>");
  ASSERT_TRUE(good);
  EXPECT_TRUE(LastXmlErrorText().empty());
  EXPECT_EQ(xmlChildElementCount(xmlDocGetRootElement(good.get())), 1u);
  EXPECT_EQ(xmlDocGetRootElement(good.get())->children->next, nullptr) << "blank text nodes are dropped";

  XmlGenericErrorHandler(nullptr, "value %d of %s", 3, "x");
  EXPECT_EQ(LastXmlErrorText(), "value 3 of x") << "the generic handler replaces the last error";
  // A message of 5000 characters is cut to 4095; it is neither dropped nor kept in full.
  const std::string longText(5000, 'e');
  XmlGenericErrorHandler(nullptr, "%s", longText.c_str());
  EXPECT_EQ(LastXmlErrorText().size(), 4095u);
}

TEST_F(XmlLibraryTest, SchemaMessagesAreCollected) {
  const TXmlScope scope;
  // Schema messages are appended, unlike the last error, which is replaced. Anything left over
  // from earlier would stand in front of the two messages expected below.
  ClearSchemaMessages();
  XmlSchemaErrorHandler(nullptr, "first %s\n", "message");
  XmlSchemaErrorHandler(nullptr, "second\n");
  EXPECT_EQ(SchemaMessages(), "first message\nsecond\n");
  ClearSchemaMessages();

  const std::string schema =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
      "<xs:element name=\"a\"><xs:complexType><xs:sequence><xs:element name=\"b\" type=\"xs:int\"/>"
      "</xs:sequence></xs:complexType></xs:element></xs:schema>";
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewMemParserCtxt(schema.data(), static_cast<int>(schema.size()));
  xmlSchemaPtr parsed = xmlSchemaParse(parser);
  ASSERT_TRUE(parsed);
  xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(parsed);
  // Neither schema context was given an error function of its own, so the message for 'x' must
  // arrive through the handlers that are installed for the library at large.
  const TXmlDocumentPtr invalid = ParseLibraryInput("<a><b>x</b></a>");
  EXPECT_NE(xmlSchemaValidateDoc(validation, invalid.get()), 0);
  EXPECT_NE(SchemaMessages().find("'x' is not a valid value"), std::string::npos) << SchemaMessages();
  // The validation context refers to the schema, so it is freed first.
  xmlSchemaFreeValidCtxt(validation);
  xmlSchemaFree(parsed);
  xmlSchemaFreeParserCtxt(parser);
}

TEST_F(XmlLibraryTest, DocumentsAreWrittenAndReadThroughTheFileStream) {
  const TSandbox sandbox;
  std::vector<std::string> folders;
  // The listener is a plain function with a context pointer, so the lambda captures nothing and
  // gets the list through that pointer. It must be removed before the list goes out of scope.
  AddFolderChangeListener(
      [](void* context, const TString& folder) {
        static_cast<std::vector<std::string>*>(context)->push_back(Utf8(folder));
      },
      &folders, 0);
  const TXmlScope scope;
  const TXmlDocumentPtr written =
      ParseLibraryInput("<Song doc_version=\"2\"><Name>\u00c4rger &amp; \u00e9</Name><Tracks/></Song>");
  ASSERT_TRUE(written);
  const TString path = sandbox.Path("My Song.xml");
  EXPECT_GT(SaveXmlFile(written.get(), path, true), 0);
  const std::vector<uint8_t> bytes = sandbox.ReadBytes("My Song.xml");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Song doc_version=\"2\">\n  <Name>\u00c4rger &amp; "
            "\u00e9</Name>\n"
            "  <Tracks/>\n</Song>\n");
  // Comparing the whole list also proves that one save announces its folder once, and with a slash
  // at the end.
  EXPECT_EQ(folders, std::vector<std::string>{sandbox.Root().string() + "/"}) << "the folder is announced";
  RemoveFolderChangeListener(&folders, 0);

  const TXmlDocumentPtr read(ParseXmlFile(path), &xmlFreeDoc);
  ASSERT_TRUE(read);
  EXPECT_EQ(RootName(read.get()), "Song");
  // Reading drops the indentation as blank text, so it does not pile up: a formatted dump equals
  // the file byte for byte, and an unformatted one puts the elements on one line again.
  EXPECT_EQ(DumpXmlDocument(read.get(), true), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(DumpXmlDocument(read.get(), false),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Song doc_version=\"2\"><Name>\u00c4rger &amp; "
            "\u00e9</Name>"
            "<Tracks/></Song>\n");
  EXPECT_TRUE(TakeStatusMessages().empty());
}

TEST_F(XmlLibraryTest, FilesThatCannotBeOpenedAreReportedAsErrors) {
  const TSandbox sandbox;
  const TXmlScope scope;
  const TString missing = sandbox.Path("missing.xml");
  EXPECT_EQ(ParseXmlFile(missing), nullptr);
  const TString folderless = sandbox.Path("no/such/folder/out.xml");
  const TXmlDocumentPtr document = ParseLibraryInput("<a/>");
  // A failed save may give 0 or a negative number, so callers have to test for a result below 1
  // rather than for -1.
  EXPECT_LT(SaveXmlFile(document.get(), folderless, true), 1);
  EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{
                                      {"Failed to open the file '" + Utf8(missing) + "' for reading!", 2},
                                      {"Failed to open the file '" + Utf8(folderless) + "' for writing!", 2},
                                  }));
}

TEST_F(XmlLibraryTest, AFailingFlushOnCloseReachesTheCallerOfTheSave) {
  const TXmlScope scope;
  // Text this short stays in memory until the stream is closed, so the full disk shows up inside
  // the library's close callback. The error has to be kept there and thrown once control is back
  // in the save.
  const TXmlDocumentPtr document = ParseLibraryInput("<a>small enough to stay in the stream's buffer</a>");
  const TSandbox sandbox;
  // A disk that is full from the first byte on.
  const TFileSizeLimit full(0);
  try {
    SaveXmlFile(document.get(), sandbox.Path("Full.xml"), true);
    FAIL() << "no exception";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(Utf8(exception.Message()), "Failed to flush the file to disk. Probably the disk is full.");
  }
  // The save has already used up the pending error. If it stayed, a later call that has nothing to
  // do with this file would throw it.
  EXPECT_NO_THROW(RethrowPendingXmlFileError()) << "the failure is thrown once";
}

TEST_F(XmlLibraryTest, TheGlueReportsReadAndWriteFailures) {
  const TSandbox sandbox;
  sandbox.WriteText("data.bin", "0123456789");
  void* input = XmlInputOpen(sandbox.Path("data.bin").ToStdString(TString::kEncodingUtf8).c_str());
  ASSERT_NE(input, nullptr);
  char buffer[8];
  // Ten bytes read in steps of eight give 8, then 2, then 0. The end of the data is thus no error;
  // -1 is kept for failures, as libxml2 expects of its read callbacks.
  EXPECT_EQ(XmlInputRead(input, buffer, 8), 8);
  EXPECT_EQ(std::string(buffer, 8), "01234567");
  EXPECT_EQ(XmlInputRead(input, buffer, 8), 2);
  EXPECT_EQ(XmlInputRead(input, buffer, 8), 0) << "0 at the end";
  EXPECT_EQ(XmlInputRead(nullptr, buffer, 8), -1);
  EXPECT_EQ(XmlStreamClose(input), 0);
  EXPECT_EQ(XmlStreamClose(nullptr), -1);

  // A stream open for writing only cannot be read.
  const TString path = sandbox.Path("write-only.bin");
  // No delete follows, because XmlStreamClose takes over the stream just as it does the handle
  // from XmlInputOpen.
  auto* writeOnly = new TFile(path);
  ASSERT_TRUE(writeOnly->Open(TFile::kModeWrite));
  EXPECT_EQ(XmlOutputWrite(writeOnly, "abcdef", 6), 6);
  EXPECT_EQ(XmlOutputWrite(writeOnly, nullptr, 6), -1);
  // Back at the start there are six bytes ahead, so the -1 comes from the open mode and not from
  // having reached the end.
  writeOnly->Seek(0);
  EXPECT_EQ(XmlInputRead(writeOnly, buffer, 4), -1);
  EXPECT_EQ(XmlStreamClose(writeOnly), 0);
  EXPECT_EQ(sandbox.ReadBytes("write-only.bin").size(), 6u);

  // A stream open for reading only cannot be written.
  void* readOnly = XmlInputOpen(path.ToStdString(TString::kEncodingUtf8).c_str());
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(XmlOutputWrite(readOnly, "x", 1), -1);
  EXPECT_EQ(XmlStreamClose(readOnly), 0);
  // One message for each failure on a real stream, in the order of the calls. The calls with a
  // null stream or null data returned -1 without recording any.
  EXPECT_EQ(TakeStatusMessages(), (std::vector<TRecordedStatus>{
                                      {"Unexpected end of file '" + Utf8(path) + "'!", 2},
                                      {"Failed to write file '" + Utf8(path) + "'!", 2},
                                  }));
}

TEST_F(XmlLibraryTest, ParsingNeitherLoadsDtdsNorExpandsExternalEntities) {
  const TSandbox sandbox;
  sandbox.WriteText("secret.txt", "do not read me");
  const TXmlScope scope;
  // The entity names a file that exists and can be read, so its text can be missing from the
  // result only because the parser did not fetch it.
  const std::string text = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e SYSTEM \"" +
                           sandbox.Native("secret.txt").string() + "\">]><a>&e;</a>";
  const TXmlDocumentPtr document = ParseLibraryInput(text);
  ASSERT_TRUE(document);
  // The content is a copy that the caller must release through xmlFree. That name is a variable
  // holding a function, so the lambda looks it up when the copy is released, which happens inside
  // the scope.
  const std::unique_ptr<xmlChar, void (*)(xmlChar*)> content(
      xmlNodeGetContent(xmlDocGetRootElement(document.get())), [](xmlChar* p) { xmlFree(p); });
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(content.get())).find("do not read me"),
            std::string::npos);
}

// A host may close its last instance from an exit handler, after the C library destroyed the
// main thread's thread-local objects: the XML state that a refused document left behind must
// still be usable there (the settings are saved on that road).
static void UseXmlStateAtExit() {
  const TXmlScope scope;
  ClearLastXmlError();
  const TXmlDocumentPtr refused = ParseLibraryInput("<Instrument><Zone>");
  const TXmlDocumentPtr good = ParseLibraryInput("<a/>");
  // Ends the process at once with the verdict as its status, 0 or 3. Calling std::exit again from
  // an exit handler would be undefined, and with _Exit no destructor runs that could disturb the
  // answer.
  std::_Exit(refused == nullptr && good != nullptr && !LastXmlErrorText().empty() ? 0 : 3);
}

TEST(XmlLibraryExitDeathTest, TheThreadsXmlStateOutlivesItsThreadLocalDestructors) {
  EXPECT_EXIT(
      {
        {
          const TXmlScope scope;
          ASSERT_TRUE(ParseLibraryInput("<Instrument><Zone>") == nullptr);
          ASSERT_GT(LastXmlErrorText().size(), 16u) << "a text of its own on the heap";
        }
        std::atexit(&UseXmlStateAtExit);
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}
