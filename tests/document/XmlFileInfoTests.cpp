/*
 * Checks how the root name and version of an XML document are read, from bytes in memory and from
 * a file, and how a file is validated against a schema. The helpers fill the out parameters with
 * marker values before the call and gather the answer in one comparable record, so an expectation
 * also shows what a failed call left alone. Parsing empties the error text on success, while
 * validation keeps the caller's text. Validation is tested twice: its verdict against the exit
 * status of xmllint, and its messages word for word.
 */
#include "document/xml/XmlFileInfo.h"

#include "document/xml/XmlLibrary.h"
#include "tests/base/FileTestSupport.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/document/XmllintSupport.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kSchemas = std::string(LUMBO_TEST_DATA_DIR) + "/document/schemas/";

TString Path(const std::string& path) { return TString(path.c_str(), TString::kEncodingUtf8); }

// The return value and the three out parameters of one call, compared as a whole, so a case cannot
// pass while one of the outputs is wrong.
struct TInfo {
  bool mResult;
  std::string mRootName;
  int mVersion;
  std::string mError;
  bool operator==(const TInfo&) const = default;
};

// GoogleTest finds this operator through the namespace of TInfo; without it a failed comparison
// would print the raw bytes of the record.
std::ostream& operator<<(std::ostream& out, const TInfo& info) {
  return out << "{" << info.mResult << ", '" << info.mRootName << "', " << info.mVersion << ", '"
             << info.mError << "'}";
}

std::string Utf8Of(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// The markers differ from each value that a successful case expects. "unchanged" and -99 in a
// result therefore mean that the parser did not write there, and "old error" would mean that it
// forgot to set the error text.
TInfo ParsedInfo(const std::string& bytes) {
  TString rootName(u"unchanged");
  int version = -99;
  TString error(u"old error");
  const bool result = ParseXmlInfo(bytes.data(), bytes.size(), rootName, version, error);
  return {result, Utf8Of(rootName), version, Utf8Of(error)};
}

// Uses the same markers as ParsedInfo, so both ways of reading are held to the same rule: a
// failure replaces the error text and leaves root name and version as they were.
TInfo FileInfo(const TString& path) {
  TString rootName(u"unchanged");
  int version = -99;
  TString error(u"old error");
  const bool result = ReadXmlFileInfo(path, rootName, version, error);
  return {result, Utf8Of(rootName), version, Utf8Of(error)};
}

// The validation's answer and error text; the text starts as "untouched".
std::pair<bool, std::string> Validated(const std::string& schema, const std::string& file) {
  TString error(u"untouched");
  const bool result = ValidateXmlFile(Path(schema), Path(file), error);
  return {result, Utf8Of(error)};
}

class XmlFileInfoTest : public DocumentFrameworkTest {};

}  // namespace

TEST_F(XmlFileInfoTest, ParsingGivesTheRootNameAndVersion) {
  // The version is the decimal number at the start of doc_version: " 7th" gives 7, "x" and an
  // empty value give 0, and 99999999999 stops at INT_MAX instead of wrapping. An attribute with
  // another name, such as version, does not count. White space before the XML declaration is
  // accepted here, although XML itself wants the declaration at the very start.
  const struct {
    std::string mBytes;
    TInfo mInfo;
  } cases[] = {
      {"<SongDocument doc_version=\"3\"><Name/></SongDocument>", {true, "SongDocument", 3, ""}},
      {" \t\r\n\n<?xml version=\"1.0\"?><Song/>", {true, "Song", 0, ""}},
      {"\xEF\xBB\xBF<Song doc_version=\"1\"/>", {true, "Song", 1, ""}},
      {"<S\xC3\xB6ng doc_version=\"12\"/>", {true, "S\u00f6ng", 12, ""}},
      {"<Song doc_version=\"x\"/>", {true, "Song", 0, ""}},
      {"<Song doc_version=\"\"/>", {true, "Song", 0, ""}},
      {"<Song doc_version=\" 7th\"/>", {true, "Song", 7, ""}},
      {"<Song doc_version=\"-2\"/>", {true, "Song", -2, ""}},
      {"<Song doc_version=\"99999999999\"/>", {true, "Song", INT_MAX, ""}},
      {"<Song version=\"4\"/>", {true, "Song", 0, ""}},
      {"", {false, "unchanged", -99, "XML document is empty!"}},
      {" \n \r\n\t", {false, "unchanged", -99, "XML document is empty!"}},
      {"<Song>", {false, "unchanged", -99, "Not a valid XML document!"}},
      {"no XML at all", {false, "unchanged", -99, "Not a valid XML document!"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParsedInfo(c.mBytes), c.mInfo) << c.mBytes;
  }
  TString rootName;
  int version = 5;
  TString error;
  // A null buffer counts as empty even though the length says 3.
  EXPECT_FALSE(ParseXmlInfo(nullptr, 3, rootName, version, error));
  EXPECT_EQ(Utf8(error), "XML document is empty!");
}

TEST_F(XmlFileInfoTest, ReadingAFileGivesItsRootNameAndVersion) {
  const TSandbox sandbox;
  sandbox.WriteText("song.xml", "<?xml version=\"1.0\"?>\n<SongDocument doc_version=\"2\"/>\n");
  sandbox.WriteText("empty.xml", "");
  sandbox.WriteText("broken.xml", "<SongDocument>");
  // A folder with the name of a document gets the same answer as a missing file, not an I/O error.
  sandbox.MakeFolder("folder.xml");
  EXPECT_EQ(FileInfo(sandbox.Path("song.xml")), (TInfo{true, "SongDocument", 2, ""}));
  EXPECT_EQ(FileInfo(sandbox.Path("empty.xml")), (TInfo{false, "unchanged", -99, "XML document is empty!"}));
  EXPECT_EQ(FileInfo(sandbox.Path("broken.xml")),
            (TInfo{false, "unchanged", -99, "Not a valid XML document!"}));
  EXPECT_EQ(FileInfo(sandbox.Path("missing.xml")), (TInfo{false, "unchanged", -99, "File does not exist!"}));
  EXPECT_EQ(FileInfo(sandbox.Path("folder.xml")), (TInfo{false, "unchanged", -99, "File does not exist!"}));
  EXPECT_EQ(FileInfo(Path(kSchemas + "valid.xml")), (TInfo{true, "SongDocument", 2, ""}));

  // Something that exists but cannot be opened as a file, whoever runs the test.
  const std::filesystem::path socketPath = sandbox.Native("socket.xml");
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The name must be shorter than the fixed array, not just as long: copy() writes no terminator,
  // so the last zero of the zero-initialised address has to remain.
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
  // Binding is what creates the entry in the folder, so it has to happen before the path is read.
  // Opening a socket entry as a file fails even for root, which a file without read permission
  // would not do.
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(FileInfo(sandbox.Path("socket.xml")), (TInfo{false, "unchanged", -99, "File I/O Error"}));
  ::close(socket);
}

TEST_F(XmlFileInfoTest, TheVersionOfARootElement) {
  // The version is taken out as a plain number before the document is freed, as the root element
  // belongs to the document.
  const auto versionOf = [](const std::string& xml) {
    xmlDoc* document = ParseXmlMemory(xml.data(), xml.size(), "test");
    const int version = ReadDocumentVersion(xmlDocGetRootElement(document));
    xmlFreeDoc(document);
    return version;
  };
  EXPECT_EQ(versionOf("<A doc_version=\"5\"/>"), 5);
  EXPECT_EQ(versionOf("<A doc_version=\"+6\"/>"), 6);
  EXPECT_EQ(versionOf("<A doc_version=\"0x10\"/>"), 0) << "decimal only";
  EXPECT_EQ(versionOf("<A doc_version=\"-99999999999\"/>"), INT_MIN);
  EXPECT_EQ(versionOf("<A/>"), 0);
  EXPECT_EQ(ReadDocumentVersion(nullptr), 0);
  // Six characters stand before the "<", vertical tab and form feed among them, which XML does not
  // count as white space but this function does. The blank after the element is not counted, and
  // with a length of 3 the scan stops at 3.
  const std::string blanks = " \t\n\v\f\r<A/> ";
  EXPECT_EQ(LeadingXmlWhiteSpace(blanks.data(), blanks.size()), 6u);
  EXPECT_EQ(LeadingXmlWhiteSpace(blanks.data(), 3), 3u);
}

// The answer of the validation is the one xmllint gives for every pair of schema and file.
TEST_F(XmlFileInfoTest, ValidationAgreesWithXmllint) {
  std::vector<std::string> schemas;
  std::vector<std::string> files;
  // The iteration order is unspecified, which does no harm because each schema is paired with each
  // file. Whatever is not an .xsd counts as a document, so a file added to this folder joins the
  // test.
  for (const auto& entry : std::filesystem::directory_iterator(kSchemas)) {
    (entry.path().extension() == ".xsd" ? schemas : files).push_back(entry.path().string());
  }
  ASSERT_EQ(schemas.size(), 3u);
  ASSERT_GE(files.size(), 10u);
  int valid = 0;
  for (const std::string& schema : schemas) {
    for (const std::string& file : files) {
      SCOPED_TRACE(schema + " " + file);
      // A negative status means that the tool did not run. Each status above 0 counts as a
      // refusal, so a broken schema and a malformed file must also make the validation answer
      // false.
      const int status = XmllintExitStatus({"--noout", "--schema", schema, file});
      ASSERT_GE(status, 0) << "xmllint could not be run";
      const auto [result, error] = Validated(schema, file);
      EXPECT_EQ(result, status == 0) << error;
      valid += result ? 1 : 0;
    }
  }
  // Agreement alone would also hold if both sides refused everything. With 3 schemas and at least
  // 10 files there are 30 pairs or more, and exactly two of them must pass.
  EXPECT_EQ(valid, 2) << "valid.xml and valid-blanks.xml against the song schema";
}

TEST_F(XmlFileInfoTest, ValidationNamesWhatFailed) {
  const std::string schema = kSchemas + "SongDocument2.xsd";
  EXPECT_EQ(Validated(schema, kSchemas + "valid.xml"), std::make_pair(true, std::string("untouched")))
      << "success leaves the caller's text alone";
  EXPECT_EQ(Validated(schema, kSchemas + "invalid-type.xml"),
            std::make_pair(false,
                           std::string("Failed to validate the XML file 'invalid-type.xml' agains the Schema "
                                       "'SongDocument2.xsd':\n\nElement 'Tempo': 'fast' is not a valid value "
                                       "of the local atomic type.\n")));
  // Both errors appear, in document order and one to a line, so the messages are gathered and not
  // cut off after the first.
  EXPECT_EQ(
      Validated(schema, kSchemas + "invalid-two-errors.xml"),
      std::make_pair(false, std::string("Failed to validate the XML file 'invalid-two-errors.xml' agains the "
                                        "Schema 'SongDocument2.xsd':\n\n"
                                        "Element 'Track': The attribute 'type' is required but missing.\n"
                                        "Element 'Volume': 'loud' is not a valid value of the atomic type "
                                        "'xs:float'.\n")));
  EXPECT_TRUE(SchemaMessages().empty()) << "the messages are emptied when the validation ends";

  // Failures to parse give the whole path and the library's own error in brackets, unlike the
  // failures to validate or to open, which give the bare file name.
  EXPECT_EQ(Validated(kSchemas + "broken.xsd", kSchemas + "valid.xml"),
            std::make_pair(false,
                           "Failed to parse the schema '" + kSchemas +
                               "broken.xsd' (element decl. 'SongDocument', attribute 'type': The QName value "
                               "'UndefinedType' does not resolve to a(n) type definition.)!"));
  EXPECT_EQ(Validated(kSchemas + "not-xml.xsd", kSchemas + "valid.xml"),
            std::make_pair(false, "Failed to parse the schema '" + kSchemas +
                                      "not-xml.xsd' (Failed to parse the XML resource '" + kSchemas +
                                      "not-xml.xsd'.)!"));
  EXPECT_EQ(
      Validated(schema, kSchemas + "malformed.xml"),
      std::make_pair(false, "Failed to parse the XML file '" + kSchemas +
                                "malformed.xml' (Opening and ending tag mismatch: Name line 3 and Tempo)!"));
  // Both files are missing and the message names the schema, so the schema is looked at before the
  // document.
  EXPECT_EQ(Validated(kSchemas + "Missing.xsd", kSchemas + "missing.xml"),
            std::make_pair(false, std::string("Failed to open the file 'Missing.xsd'!")));
  EXPECT_EQ(Validated(schema, kSchemas + "missing.xml"),
            std::make_pair(false, std::string("Failed to open the file 'missing.xml'!")));
  EXPECT_TRUE(SchemaMessages().empty());
  // The failures above are told through the error parameter alone; none of them is also recorded
  // as a status message.
  EXPECT_TRUE(TakeStatusMessages().empty());
}
