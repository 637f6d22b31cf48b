/*
 * Answers questions about an XML file before it is loaded: what its root element and version are,
 * and whether it satisfies a schema. ReadXmlFileInfo only brings the bytes into memory and leaves
 * the rest to ParseXmlInfo, while ValidateXmlFile lets the library read both files. The work runs
 * in a lambda under AnswerWithoutThrowing, which turns failures into the caller's error text.
 * Inside it an XML scope is opened first and the message stores are emptied, so an error text can
 * only quote messages of the current call. Library objects sit in owning pointers, so every early
 * return frees them.
 */
#include "document/xml/XmlFileInfo.h"

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "document/xml/XmlLibrary.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

// The deleters in this group let std::unique_ptr call the matching libxml2 free function;
// unique_ptr skips the call for null, so a failed creation needs no special care.
struct TXmlDocDeleter {
  void operator()(xmlDocPtr document) const { xmlFreeDoc(document); }
};
using TXmlDocHolder = std::unique_ptr<xmlDoc, TXmlDocDeleter>;

struct TSchemaParserDeleter {
  void operator()(xmlSchemaParserCtxtPtr context) const { xmlSchemaFreeParserCtxt(context); }
};
struct TSchemaDeleter {
  void operator()(xmlSchemaPtr schema) const { xmlSchemaFree(schema); }
};
struct TSchemaValidationDeleter {
  void operator()(xmlSchemaValidCtxtPtr context) const { xmlSchemaFreeValidCtxt(context); }
};

// Empties the thread's schema messages when a validation ends, however it ends.
struct TSchemaMessagesScope {
  TSchemaMessagesScope() = default;
  TSchemaMessagesScope(const TSchemaMessagesScope&) = delete;
  TSchemaMessagesScope& operator=(const TSchemaMessagesScope&) = delete;
  // Needs no text saved beforehand: ValidateXmlFile copies the messages into its error text before
  // this runs.
  ~TSchemaMessagesScope() { ClearSchemaMessages(); }
};

bool IsXmlWhiteSpace(uint8_t byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}

// The message with the last XML error in its "(%s)" variant, or the plain one when the library
// recorded no error text.
TString WithLastXmlError(const char16_t* withError, const char16_t* withoutError, const TString& argument) {
  // With a last error of "bad tag" and the argument /a.xsd, the schema template yields "Failed to
  // parse the schema '/a.xsd' (bad tag)!".
  const std::string& lastError = LastXmlErrorText();
  if (lastError.empty()) {
    return FormatWithString(TString(withoutError), argument);
  }
  return FormatWithStrings2(TString(withError), argument, TString(lastError.c_str(), TString::kEncodingUtf8));
}

// Runs the operation; a readable failure or exhausted memory on the way becomes the error text
// and the answer false: these functions never throw.
template <class TOperation>
bool AnswerWithoutThrowing(TString& error, TOperation operation) {
  try {
    // The operation may also return false by itself after setting the error text; that text is
    // then left alone.
    return operation();
  } catch (const TReadableException& exception) {
    error = exception.Message();
  } catch (const std::bad_alloc&) {
    error = TOutOfMemoryException().Message();
  }
  return false;
}

}  // namespace

std::size_t LeadingXmlWhiteSpace(const void* bytes, std::size_t count) {
  // Null counts as all blank, so a caller comparing the result with count treats it as empty input
  // and never touches the pointer.
  if (!bytes) {
    return count;
  }
  const uint8_t* first = static_cast<const uint8_t*>(bytes);
  // For the six bytes of "  <a/>" the result is 2; when nothing but blanks is found, find_if_not
  // stops at the end and the result equals count.
  return static_cast<std::size_t>(std::find_if_not(first, first + count, &IsXmlWhiteSpace) - first);
}

int ReadDocumentVersion(const _xmlNode* root) {
  if (!root || root->type != XML_ELEMENT_NODE) {
    return 0;
  }
  // Matches only an attribute without a namespace, and returns a copy that has to be released with
  // xmlFree.
  xmlChar* text = xmlGetNoNsProp(root, reinterpret_cast<const xmlChar*>("doc_version"));
  if (!text) {
    return 0;
  }
  const char* begin = reinterpret_cast<const char*>(text);
  char* end = nullptr;
  const long value = std::strtol(begin, &end, 10);
  // strtol leaves end at begin when it finds no digits. The comparison is made before xmlFree
  // because both pointers point into the freed text.
  const bool parsed = end != begin;
  xmlFree(text);
  if (!parsed) {
    return 0;
  }
  // "12abc" gives 12 and "-3" gives -3. Where long has 64 bits, "3000000000" is clamped to
  // 2147483647 instead of wrapping in the cast.
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

bool ReadXmlFileInfo(const TString& path, TString& rootName, int& version, TString& error) {
  if (!FileExists(path)) {
    error = ExpandProductPlaceholders(TString(u"File does not exist!"));
    return false;
  }
  error = TString();
  return AnswerWithoutThrowing(error, [&] {
    std::vector<uint8_t> bytes;
    {
      // The inner block ends the file object's life before parsing starts, so only the byte copy
      // is needed from there on.
      TFile file(path);
      if (!file.Open(TFile::kModeRead)) {
        throw TReadableException(ExpandProductPlaceholders(TString(u"File I/O Error")));
      }
      bytes.resize(static_cast<std::size_t>(file.Size()));
      // An empty file skips the read and goes on with count 0, which ParseXmlInfo reports as an
      // empty document.
      if (!bytes.empty()) {
        file.ReadExactly(bytes.data(), bytes.size());
      }
    }
    return ParseXmlInfo(bytes.data(), bytes.size(), rootName, version, error);
  });
}

bool ParseXmlInfo(const void* bytes, std::size_t count, TString& rootName, int& version, TString& error) {
  error = TString();
  return AnswerWithoutThrowing(error, [&] {
    // Declared before the document holder and therefore destroyed after it, so the tree is freed
    // while the scope is still open.
    const TXmlScope scope;
    ClearLastXmlError();
    const std::size_t blanks = LeadingXmlWhiteSpace(bytes, count);
    // On this path and on the parse failure below, rootName and version keep the values the caller
    // passed in.
    if (blanks >= count) {
      error = TString(u"XML document is empty!");
      return false;
    }
    // Parsing starts behind the blanks because an XML declaration is only accepted at the very
    // beginning of a document; "\n<?xml ...?>" would otherwise fail.
    const TXmlDocHolder document(
        ParseXmlMemory(static_cast<const uint8_t*>(bytes) + blanks, count - blanks, "[BinStream]"));
    if (!document) {
      error = TString(u"Not a valid XML document!");
      return false;
    }
    const xmlNode* root = xmlDocGetRootElement(document.get());
    if (!root) {
      rootName = TString();
      version = 0;
      return false;
    }
    // The name belongs to the tree, so it is converted into the caller's string before the holder
    // frees the document.
    rootName = TString(reinterpret_cast<const char*>(root->name), TString::kEncodingUtf8);
    version = ReadDocumentVersion(root);
    return true;
  });
}

bool ValidateXmlFile(const TString& schemaPath, const TString& xmlPath, TString& error) {
  const TString missingFile(u"Failed to open the file '%s'!");
  if (!FileExists(schemaPath)) {
    error = FormatWithString(missingFile, ExtractFileName(schemaPath));
    return false;
  }
  if (!FileExists(xmlPath)) {
    error = FormatWithString(missingFile, ExtractFileName(xmlPath));
    return false;
  }
  return AnswerWithoutThrowing(error, [&] {
    const TXmlScope scope;
    // Destruction runs in reverse order of declaration: document, validation context, schema,
    // schema parser, then messages and scope. The validation context refers to the schema and must
    // go before it, so keep this order.
    const TSchemaMessagesScope messages;
    ClearSchemaMessages();
    ClearLastXmlError();

    const std::string schemaName = schemaPath.ToStdString(TString::kEncodingUtf8);
    const std::unique_ptr<xmlSchemaParserCtxt, TSchemaParserDeleter> parser(
        xmlSchemaNewParserCtxt(schemaName.c_str()));
    if (parser) {
      xmlSchemaSetParserErrors(parser.get(), &XmlSchemaErrorHandler, &XmlSchemaErrorHandler, nullptr);
    }
    // Each step passes null on when the one before failed, so the single test of validation covers
    // all three.
    const std::unique_ptr<xmlSchema, TSchemaDeleter> schema(parser ? xmlSchemaParse(parser.get()) : nullptr);
    const std::unique_ptr<xmlSchemaValidCtxt, TSchemaValidationDeleter> validation(
        schema ? xmlSchemaNewValidCtxt(schema.get()) : nullptr);
    if (!validation) {
      error = WithLastXmlError(u"Failed to parse the schema '%s' (%s)!", u"Failed to parse the schema '%s'!",
                               schemaPath);
      return false;
    }
    xmlSchemaSetValidErrors(validation.get(), &XmlSchemaErrorHandler, &XmlSchemaErrorHandler, nullptr);

    // May also throw a failure kept by the file glue, which the wrapper turns into the error text.
    const TXmlDocHolder document(ParseXmlFile(xmlPath));
    if (!document) {
      error = WithLastXmlError(u"Failed to parse the XML file '%s' (%s)!",
                               u"Failed to parse the XML file '%s'!", xmlPath);
      return false;
    }
    // Zero means valid; a positive code for an invalid document and -1 for an internal error both
    // count as failure.
    if (xmlSchemaValidateDoc(validation.get(), document.get()) != 0) {
      error =
          FormatWithStrings3(TString(u"Failed to validate the XML file '%s' agains the Schema '%s':\n\n%s"),
                             ExtractFileName(xmlPath), ExtractFileName(schemaPath),
                             TString(SchemaMessages().c_str(), TString::kEncodingUtf8));
      return false;
    }
    return true;
  });
}
