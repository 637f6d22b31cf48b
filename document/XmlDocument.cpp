/*
 * Turns a document node's members into XML and back by way of libxml2 trees. Writing has
 * WriteDocument build a whole tree, then dumps it to text or a file. Loading parses the bytes,
 * checks and upgrades the root, lets ReadFrom fill the members and runs the fix-ups last;
 * components go straight to ReadFrom. The public readers and writers first open a TXmlScope and
 * clear the last XML error, because a leftover error would be reported as the cause of a later
 * failure. Output arguments and the file path are set last, so a failure leaves them as they were.
 */
#include "document/XmlDocument.h"

#include "base/files/File.h"
#include "base/files/FolderChanges.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "document/ClassNames.h"
#include "document/xml/DocumentTranslator.h"
#include "document/xml/XmlFileInfo.h"
#include "document/xml/XmlLibrary.h"
#include "document/xml/XmlReadTree.h"

#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Used when LoadFromMemory is given no name; it is then also the URL handed to the parser.
const char16_t* const kMemoryDocumentName = u"[BinStream]";

TString LastErrorText() { return TString(LastXmlErrorText().c_str(), TString::kEncodingUtf8); }

// The one-argument message with the last XML error when there is one, else the message without.
[[noreturn]] void ThrowWithLastError(const char16_t* withError, const char16_t* withoutError) {
  if (LastXmlErrorText().empty()) {
    throw TReadableException(ExpandProductPlaceholders(TString(withoutError)));
  }
  throw TReadableException(FormatWithString(TString(withError), LastErrorText()));
}

// The first text takes two values, the path and then the error; the second takes the path alone.
[[noreturn]] void ThrowWithPathAndLastError(const char16_t* withError, const char16_t* withoutError,
                                            const TString& path) {
  if (LastXmlErrorText().empty()) {
    throw TReadableException(FormatWithString(TString(withoutError), path));
  }
  throw TReadableException(FormatWithStrings2(TString(withError), path, LastErrorText()));
}

// The root is dereferenced, so callers test it for null first.
TString RootName(xmlNode* root) { return TString(reinterpret_cast<const char*>(root->name), TString::kEncodingUtf8); }

// The texts of a binding tree are filled only while a write runs (a read keeps none).
class TTextsOfWalk {
public:
  // Tied to a scope so that the texts are cleared even when WriteTo throws halfway, as it does for
  // a malformed XML fragment. The binding is held by reference and must outlive this object.
  explicit TTextsOfWalk(TXmlNode& binding) : mBinding(binding) { mBinding.UpdateTexts(); }
  ~TTextsOfWalk() { mBinding.ClearTexts(); }
  TTextsOfWalk(const TTextsOfWalk&) = delete;
  TTextsOfWalk& operator=(const TTextsOfWalk&) = delete;

private:
  TXmlNode& mBinding;
};

// The parsed document a read works on: the read tree's, or the library's tree when the read tree
// does not hold the document or the upgrade steps have to change it before it is read (they
// work on the library's tree only). Made again from the same bytes, the library's tree starts
// with an empty last XML error, as if the first parse had not been.
class TParsedForReading {
public:
  // `parseLibraryTree` () -> _xmlDoc*: the library's parse of the same bytes, null on failure.
  template <class TParseLibraryTree>
  TParsedForReading(TXmlReadTree::EParse parsed, TXmlReadTree& tree, const TXmlReadTree::TRootCheck& upgrades,
                    TParseLibraryTree parseLibraryTree) {
    // Document() stays null and no second parse is tried, so the last XML error still describes
    // the first failure for the caller's message.
    if (parsed == TXmlReadTree::EParse::kFailed) {
      return;
    }
    // An empty check function means that no upgrade is wanted, as for components. The tree is then
    // only borrowed, so callers declare it before this object and it is destroyed after it.
    if (parsed == TXmlReadTree::EParse::kParsed &&
        !(upgrades && upgrades(xmlDocGetRootElement(tree.Document())))) {
      mDocument = tree.Document();
      return;
    }
    ClearLastXmlError();
    // Called at most once, and within this constructor, so the callers' lambdas may capture their
    // locals by reference.
    mLibraryTree.reset(parseLibraryTree());
    mDocument = mLibraryTree.get();
  }

  // Null when the parse failed.
  _xmlDoc* Document() const { return mDocument; }

private:
  // Owns the second parse; empty while mDocument points into the caller's read tree.
  TLibraryDocument mLibraryTree;
  _xmlDoc* mDocument = nullptr;
};

}  // namespace

TXmlDocument::TXmlDocument(TDocumentNode* owner) : mOwner(owner) {}

void TXmlDocument::SetTypeNameOfClass(const std::type_info& type) { AssignDocumentTypeNameOfType(type, mTypeName); }

TObservableBaseType<TString>& TXmlDocument::FilePath() {
  if (!mFilePath) {
    mFilePath = std::make_unique<TObservableBaseType<TString>>();
  }
  return *mFilePath;
}

// Does not create the observable. Before the non-const overload has made one, the result is an
// empty path shared by all documents, so a reference kept from here would not follow a later load
// or save.
const TObservableBaseType<TString>& TXmlDocument::FilePath() const {
  static const TObservableBaseType<TString> kNoFilePath;
  return mFilePath ? *mFilePath : kNoFilePath;
}

// With three steps, a document of version 1 gives true and one of version 3 false. A negative
// version counts as 0. A version above the step count also gives false: such a document stays on
// the read tree and CheckRootAndUpgrade judges it there.
bool TXmlDocument::WouldUpgrade(_xmlNode* root) const {
  if (!root || !OwnerAcceptsUpgrades()) {
    return false;
  }
  const TPtr<TDocumentTranslator> translator = FindDocumentTranslator(RootName(root));
  return translator && std::max(ReadDocumentVersion(root), 0) < translator->StepCount();
}

// --- writing --------------------------------------------------------------------------------

_xmlDoc* TXmlDocument::WriteDocument(bool withVersion, bool writeAll, const TString& stylesheetReference) {
  // Held by an owner until the release at the end, so a throw from WriteTo frees the half-built
  // tree. The caller takes over the returned pointer.
  TLibraryDocument document(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  // Added before the root because the document's children are written out in the order they were
  // added.
  if (!stylesheetReference.IsEmpty()) {
    const std::string content = "type=\"text/xsl\" href=\"" + XmlUtf8(stylesheetReference) + "\"";
    xmlAddChild(reinterpret_cast<xmlNode*>(document.get()),
                xmlNewDocPI(document.get(), reinterpret_cast<const xmlChar*>("xml-stylesheet"), XmlChars(content)));
  }
  // libxml2 copies names and values, so the temporary UTF-8 strings here and below may die with
  // their statements.
  xmlNode* root = xmlNewDocNode(document.get(), nullptr, XmlChars(XmlUtf8(mTypeName)), nullptr);
  xmlAddChild(reinterpret_cast<xmlNode*>(document.get()), root);
  // The number is the type's current version, not that of a file loaded earlier: with three steps
  // "3" is written, and a later load finds no step left to apply.
  if (withVersion) {
    xmlSetProp(root, reinterpret_cast<const xmlChar*>("doc_version"),
               XmlChars(XmlUtf8(IntToString(CurrentDocumentVersion(mTypeName)))));
  }
  // Must come before WriteTo, which takes the values from these texts.
  const TTextsOfWalk texts(*this);
  WriteTo(nullptr, root, writeAll);
  return document.release();
}

void TXmlDocument::SaveToFile(const TString& path, bool writeAll) {
  const TXmlScope scope;
  ClearLastXmlError();
  // The tree is complete before the file is opened, so a binding that cannot be written leaves an
  // existing file alone.
  const TLibraryDocument document(WriteDocument(true, writeAll, StylesheetReference()));
  // A result of 0 counts as a failure, just like a negative one.
  if (SaveXmlFile(document.get(), path, true) < 1) {
    ThrowWithPathAndLastError(u"Failed to write the XML file '%s' (%s)!", u"Failed to write the XML file '%s'!",
                              path);
  }
  NotifyFolderChanged(ExtractDirectory(path));
  FilePath().SetValue(path);
}

// An empty dump is the sign of failure, since even a document without members has a root element.
// The stylesheet reference is left out here, while the version is written.
void TXmlDocument::SaveToMemory(std::vector<uint8_t>& bytes, bool writeAll) {
  const TXmlScope scope;
  ClearLastXmlError();
  const TLibraryDocument document(WriteDocument(true, writeAll, TString()));
  const std::string text = DumpXmlDocument(document.get(), true);
  if (text.empty()) {
    ThrowWithLastError(u"Error while writing a XML file (%s)!", u"Unknown error while writing a XML file.");
  }
  bytes.assign(text.begin(), text.end());
}

// Omissible bindings are left out, as writeAll is false; neither a version nor a stylesheet
// reference is written.
void TXmlDocument::WriteComponent(TString& text) {
  const TXmlScope scope;
  ClearLastXmlError();
  const TLibraryDocument document(WriteDocument(false, false, TString()));
  const std::string dumped = DumpXmlDocument(document.get(), true);
  if (dumped.empty()) {
    ThrowWithLastError(u"Error while writing a XML file component (%s)!",
                       u"Unknown error while writing a XML file component.");
  }
  text = TString(dumped.c_str(), TString::kEncodingUtf8);
}

// --- reading --------------------------------------------------------------------------------

_xmlNode* TXmlDocument::CheckRootAndUpgrade(_xmlDoc* document, const TString& nameInMessages) {
  xmlNode* root = xmlDocGetRootElement(document);
  if (!root) {
    throw TReadableException(FormatWithString(TString(u"The XML file '%s' is empty."), nameInMessages));
  }
  // An owner that declines upgrades also skips the version test, so a newer file is not refused
  // for it; the root name is still compared below.
  if (OwnerAcceptsUpgrades()) {
    // Looked up by the name found in the document, not by mTypeName. The names are compared only
    // after the steps have run, so a step may rename the root.
    if (const TPtr<TDocumentTranslator> translator = FindDocumentTranslator(RootName(root))) {
      const int fileVersion = ReadDocumentVersion(root);
      // With a current version of 3, a document of version 4 is refused and one of version 3
      // passes.
      if (fileVersion > CurrentDocumentVersion(mTypeName)) {
        throw TReadableException(FormatWithString(
            TString(u"'%s' was saved with an incompatible, more recent version of $MProductString."),
            nameInMessages));
      }
      translator->ApplyStepsFrom(document, fileVersion);
      // Fetched again because a step may have replaced or removed the root, which would leave the
      // old pointer dangling.
      root = xmlDocGetRootElement(document);
      if (!root) {
        throw TReadableException(FormatWithString(TString(u"The XML file '%s' is empty."), nameInMessages));
      }
    }
  }
  const TString rootName = RootName(root);
  if (!(rootName == mTypeName)) {
    throw TReadableException(FormatWithStrings4(
        TString(u"'%s' is not a $MProductString %s file. Expected a '%s' root node, but found a '%s' root node."),
        nameInMessages, mTypeName, mTypeName, rootName));
  }
  return root;
}

void TXmlDocument::RunPostLoadFixups(_xmlDoc* document, const TString& nameInMessages) {
  xmlNode* root = xmlDocGetRootElement(document);
  if (!root) {
    throw TReadableException(FormatWithString(TString(u"The XML file '%s' is empty."), nameInMessages));
  }
  if (!OwnerAcceptsUpgrades()) {
    return;
  }
  // Root name and version are taken from the tree as the upgrade steps left it. The owner is
  // dereferenced, so it must still be there.
  if (const TPtr<TDocumentTranslator> translator = FindDocumentTranslator(RootName(root))) {
    translator->RunPostLoadFixupsFrom(*mOwner, ReadDocumentVersion(root));
  }
}

// The root check throws before any member is touched; a throw from the later two calls can leave
// members already changed.
void TXmlDocument::ReadDocument(_xmlDoc* document, const TString& nameInMessages) {
  xmlNode* root = CheckRootAndUpgrade(document, nameInMessages);
  ReadFrom(nullptr, root);
  RunPostLoadFixups(document, nameInMessages);
}

void TXmlDocument::LoadFromFile(const TString& path) {
  const TXmlScope scope;
  ClearLastXmlError();
  // Tested ahead of the parser so that a missing file gets its own message rather than a parse
  // error.
  if (!FileExists(path)) {
    throw TReadableException(FormatWithString(TString(u"The XML file '%s' does not exist!"), path));
  }
  // Declared before the parsed document, which may point into it.
  TXmlReadTree tree;
  const TXmlReadTree::TRootCheck upgrades = [this](_xmlNode* root) { return WouldUpgrade(root); };
  const TParsedForReading document(tree.ParseFile(path, upgrades), tree, upgrades,
                                   [&path] { return ParseXmlFile(path); });
  if (!document.Document()) {
    // With the parser's reason, as a load from memory and a validation give it.
    ThrowWithPathAndLastError(u"Failed to parse the XML file '%s' (%s)!", u"Failed to parse the XML file '%s'!",
                              path);
  }
  ReadDocument(document.Document(), path);
  // Reached only when reading and fix-ups succeeded, so observers of the path find the members
  // already loaded.
  FilePath().SetValue(path);
}

void TXmlDocument::LoadFromMemory(const void* bytes, std::size_t count, const TString& nameInMessages) {
  const TXmlScope scope;
  ClearLastXmlError();
  const TString name = nameInMessages.IsEmpty() ? TString(kMemoryDocumentName) : nameInMessages;
  const auto* text = static_cast<const unsigned char*>(bytes);
  // An XML declaration is allowed only at the very start, so the parser must not see white space
  // before it. With 10 bytes of which 3 lead as white space, it gets 7 bytes from offset 3.
  const std::size_t start = LeadingXmlWhiteSpace(bytes, count);
  // Catches a null pointer, a count of 0 and bytes that are all white space. The caller's own
  // name, not the replaced one, chooses the message.
  if (!text || start >= count) {
    if (!nameInMessages.IsEmpty()) {
      ThrowWithPathAndLastError(u"Failed to parse the XML file '%s' (%s)!", u"Failed to parse the XML file '%s'!",
                                name);
    }
    throw TReadableException(TString(u"Failed to parse a memory XML file (The document is empty)!"));
  }
  // Kept in a local because both parses use its characters.
  const std::string url = XmlUtf8(name);
  TXmlReadTree tree;
  const TXmlReadTree::TRootCheck upgrades = [this](_xmlNode* root) { return WouldUpgrade(root); };
  const TParsedForReading document(tree.ParseMemory(text + start, count - start, url.c_str(), upgrades), tree,
                                   upgrades,
                                   [&] { return ParseXmlMemory(text + start, count - start, url.c_str()); });
  if (!document.Document()) {
    if (!nameInMessages.IsEmpty()) {
      ThrowWithPathAndLastError(u"Failed to parse the XML file '%s' (%s)!", u"Failed to parse the XML file '%s'!",
                                name);
    }
    ThrowWithLastError(u"Failed to parse a memory XML file (%s)!", u"Failed to parse a memory XML file!");
  }
  ReadDocument(document.Document(), name);
}

// Unlike LoadFromMemory, this does not skip leading white space.
void TXmlDocument::ReadComponent(const TString& text) {
  const TXmlScope scope;
  ClearLastXmlError();
  if (text.IsEmpty()) {
    throw TReadableException(TString(u"Failed to parse a XML file component (component is empty)!"));
  }
  const std::string bytes = XmlUtf8(text);
  TXmlReadTree tree;
  // Without an upgrade check, the library's parse is used just when the read tree does not hold
  // the document.
  const TParsedForReading document(tree.ParseMemory(bytes.data(), bytes.size(), nullptr), tree, nullptr,
                                   [&bytes] { return ParseXmlMemory(bytes.data(), bytes.size(), nullptr); });
  if (!document.Document()) {
    ThrowWithLastError(u"Failed to parse a XML file component (%s)!", u"Failed to parse a XML file component!");
  }
  xmlNode* root = xmlDocGetRootElement(document.Document());
  if (!root) {
    throw TReadableException(TString(u"The XML file component is empty!"));
  }
  // The root's name is not compared, so text written under another type name is read too, with
  // unknown elements passed over.
  ReadFrom(nullptr, root);
}
