#pragma once

// TXmlDocument: the root of a document node's XML binding. It knows its owner node, the
// node's document type name (which names the root element of written files and selects the
// document translator), the path of the file last loaded or saved, and an optional stylesheet
// that written files refer to. Its own binding name is the element name under which the owner
// is registered in its parent (empty for a top node).
//
// Loading and saving read and write the owner's members through the binding tree. Every
// operation raises TReadableException on failure.
//
// Not complete yet: the walk between the binding tree and the library's tree, the root check,
// upgrades and fix-ups are still to come. Until then each operation checks its input (a
// missing file, empty bytes, an empty component) and otherwise raises
// XmlSerialisationMissingText(); nothing is read or written.

#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "document/xml/XmlNode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TDocumentNode;

class TXmlDocument : public TXmlNode {
public:
  explicit TXmlDocument(TDocumentNode* owner);
  ~TXmlDocument() override;

  TDocumentNode* DocumentNode() const override { return mOwner; }
  // The owner is going: the binding may outlive it in its parent's binding.
  void ForgetOwner() { mOwner = nullptr; }

  // Changes after every successful load or save of a file; observers hear of each change.
  TObservableBaseType<TString>& FilePath() { return mFilePath; }
  const TObservableBaseType<TString>& FilePath() const { return mFilePath; }
  const TString& TypeName() const { return mTypeName; }
  void SetTypeName(const TString& typeName) { mTypeName = typeName; }
  const TString& StylesheetReference() const { return mStylesheetReference; }
  void SetStylesheetReference(const TString& reference) { mStylesheetReference = reference; }

  void LoadFromFile(const TString& path);
  void SaveToFile(const TString& path, bool writeAll);
  void LoadFromMemory(const void* bytes, std::size_t count);
  void SaveToMemory(std::vector<uint8_t>& bytes, bool writeAll);
  // The owner's members from an XML text, without root check, upgrades or fix-ups; and as an
  // XML text rooted at the type name, without "doc_version".
  void ReadComponent(const TString& text);
  void WriteComponent(TString& text);

private:
  TDocumentNode* mOwner;
  TObservableBaseType<TString> mFilePath;
  TString mTypeName;
  TString mStylesheetReference;
};

// The failure text of the reading and writing of documents while the XML serialisation is not
// part of the build.
TString XmlSerialisationMissingText();
