#pragma once

// TXmlDocument: the root of a document node's XML binding. It knows its owner node, the
// node's document type name (which names the root element of written files and selects the
// document translator), the path of the file last loaded or saved, and an optional stylesheet
// that written files refer to. Its own binding name is the element name under which the owner
// is registered in its parent (empty for a top node).
//
// Loading and saving read and write the owner's members through the binding tree in the
// generic XML form (XmlNode.h, XmlSerialisation.cpp). Files and memory documents carry a root
// element named after the type name, whose "doc_version" is the type's current version (the
// step count of its document translator, 0 without one). Loading checks the root, applies the
// upgrade steps from the file's version on before the members are read and calls the post-load
// fix-ups of the same steps afterwards; a file of a newer version is refused. Components are
// the bare form used for values that stand for whole nodes: no version, no root check, no
// upgrades.
//
// Every operation runs in an XML scope (C number formats) and raises TReadableException on
// failure; the owner's members may then be partly read. The file path changes only after a
// successful load or save of a file.
//
//   document.SaveToFile(u"/home/me/Song.xml", false);   // <Song doc_version="3"> ...
//   document.LoadFromFile(u"/home/me/Song.xml");

#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "document/XmlNode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

class TDocumentNode;
struct _xmlDoc;
struct _xmlNode;

class TXmlDocument : public TXmlNode {
public:
  explicit TXmlDocument(TDocumentNode* owner);

  TDocumentNode* DocumentNode() const override { return mOwner; }
  // The owner is going: the binding may outlive it in its parent's binding.
  void ForgetOwner() { mOwner = nullptr; }

  // Changes after every successful load or save of a file; observers hear of each change.
  // Made with the first call (most bindings are never a file of their own); read before, it is
  // the empty path.
  TObservableBaseType<TString>& FilePath();
  const TObservableBaseType<TString>& FilePath() const;
  const TString& TypeName() const { return mTypeName; }
  void SetTypeName(const TString& typeName) { mTypeName = typeName; }
  // The document type name of the class (DocumentTypeNameOfType, document/ClassNames.h).
  void SetTypeNameOfClass(const std::type_info& type);
  const TString& StylesheetReference() const {
    return mStylesheetReference ? *mStylesheetReference : TString::Empty();
  }
  void SetStylesheetReference(const TString& reference) { mStylesheetReference = reference; }

  // Written formatted (one element per line, indented), UTF-8 with the declaration; with a
  // stylesheet reference the "xml-stylesheet" processing instruction comes first. The folder is
  // announced as changed.
  void LoadFromFile(const TString& path);
  void SaveToFile(const TString& path, bool writeAll);
  // Leading white space is skipped; the name (without one "[BinStream]") names the bytes in
  // messages, a named document's as a file's are. Saving replaces the vector's content with the
  // formatted document; neither touches the file path.
  void LoadFromMemory(const void* bytes, std::size_t count, const TString& nameInMessages = TString());
  void SaveToMemory(std::vector<uint8_t>& bytes, bool writeAll);
  // The owner's members from an XML text, without root check, upgrades or fix-ups; and as an
  // XML text rooted at the type name, without "doc_version".
  void ReadComponent(const TString& text);
  void WriteComponent(TString& text);

private:
  // The root element after the type's upgrade steps from the document's version on; throws when
  // the document is empty, newer than the type or not of the type.
  _xmlNode* CheckRootAndUpgrade(_xmlDoc* document, const TString& nameInMessages);
  // The post-load fix-ups of the same steps, with the owner.
  void RunPostLoadFixups(_xmlDoc* document, const TString& nameInMessages);
  // The upgrade, the reading and the fix-ups of a parsed document.
  void ReadDocument(_xmlDoc* document, const TString& nameInMessages);
  // A new library document with the root element named after the type name, holding the
  // written members; with the current version unless it is a component.
  _xmlDoc* WriteDocument(bool withVersion, bool writeAll, const TString& stylesheetReference);
  // Whether the owner wants upgrades and fix-ups for documents it reads.
  // Built beside the node (DocumentNode.cpp), which this file does not include.
  bool OwnerAcceptsUpgrades() const;
  // Whether upgrade steps would change the document of that root element before it is read.
  bool WouldUpgrade(_xmlNode* root) const;

  TDocumentNode* mOwner;
  std::unique_ptr<TObservableBaseType<TString>> mFilePath;
  TString mTypeName;
  // Only key bindings have one.
  std::optional<TString> mStylesheetReference;
};
