/*
 * Gives a document node's XML binding its load, save and component calls. Each one ends in an
 * exception: the load and read calls first test their input and report bad input in words of their
 * own, and all other paths meet in one helper that throws.
 */
#include "document/xml/XmlDocument.h"

#include "base/core/ReadableException.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"

#include <cctype>

namespace {

[[noreturn]] void ThrowSerialisationMissing() { throw TReadableException(XmlSerialisationMissingText()); }

}  // namespace

TString XmlSerialisationMissingText() {
  return TString(u"Reading and writing XML documents is not available in this build.");
}

// The owner is kept as a plain pointer that this object never deletes, so ForgetOwner has to run
// before the owner dies if the binding lives on.
TXmlDocument::TXmlDocument(TDocumentNode* owner) : TXmlNode(TString()), mOwner(owner) {}

TXmlDocument::~TXmlDocument() = default;

// The checks of the input come first; the walk between the binding tree and the library's tree
// (the XML serialisation) is what the build lacks.

void TXmlDocument::LoadFromFile(const TString& path) {
  if (!FileExists(path)) {
    throw TReadableException(FormatWithString(TString(u"The XML file '%s' does not exist!"), path));
  }
  ThrowSerialisationMissing();
}

void TXmlDocument::SaveToFile(const TString&, bool) { ThrowSerialisationMissing(); }

void TXmlDocument::LoadFromMemory(const void* bytes, std::size_t count) {
  const auto* text = static_cast<const unsigned char*>(bytes);
  std::size_t start = 0;
  // Reading the bytes as unsigned char matters, because std::isspace is undefined for negative
  // values.
  while (start < count && (std::isspace(text[start]) || text[start] == '\n' || text[start] == '\r')) {
    ++start;
  }
  // Also true for a count of 0, where the loop never runs.
  if (start == count) {
    throw TReadableException(TString(u"Failed to parse a memory XML file (The document is empty)!"));
  }
  ThrowSerialisationMissing();
}

void TXmlDocument::SaveToMemory(std::vector<uint8_t>&, bool) { ThrowSerialisationMissing(); }

void TXmlDocument::ReadComponent(const TString& text) {
  if (text.IsEmpty()) {
    throw TReadableException(TString(u"Failed to parse a XML file component (component is empty)!"));
  }
  ThrowSerialisationMissing();
}

void TXmlDocument::WriteComponent(TString&) { ThrowSerialisationMissing(); }
