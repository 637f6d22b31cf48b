// The generic XML form of documents: the writer turns a binding tree into library elements,
// the reader stores parsed elements into a binding tree (XmlNode.h).
//
// The form follows the binding tree one to one: one element per member binding, named after
// it, in the order of the binding's children; attributes from the binding's attribute entries;
// values as character data (free texts with the units XML cannot hold escaped as references);
// lists as one element per list element; a slot as the element of the node it holds, under
// the slot's name (written even when all the node's members are left out); comments and the
// Base64 CDATA of byte bags at their place.

#include "document/XmlNode.h"

#include "base/text/Base64.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/DocumentSlot.h"
#include "document/ObservableList.h"
#include "document/Serializable.h"
#include "document/XmlDocument.h"
#include "document/xml/XmlLibrary.h"
#include "document/xml/XmlReadTree.h"
#include "document/xml/XmlText.h"

#include <libxml/tree.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

TString FromUtf8(const xmlChar* text) {
  return text ? TString(reinterpret_cast<const char*>(text), TString::kEncodingUtf8) : TString();
}

// The text of a value from its UTF-8 bytes, up to the first 0 byte, as the UTF-8 decoding gives
// it. ASCII, which decodes unit for unit, is widened here: the decoding's own steps cost a few
// more counted copies, and a file holds one such text for every value.
TString ValueTextFromUtf8(std::string_view bytes) {
  constexpr std::size_t kWidened = 128;
  char16_t units[kWidened];
  std::size_t count = 0;
  for (; count < bytes.size() && count < kWidened; ++count) {
    const auto byte = static_cast<unsigned char>(bytes[count]);
    if (byte == 0 || byte >= 0x80) {
      break;
    }
    units[count] = byte;
  }
  if (count == bytes.size() || (count < kWidened && bytes[count] == 0)) {
    return TString(units, static_cast<int>(count));
  }
  return TString(std::string(bytes).c_str(), TString::kEncodingUtf8);
}

// The value read from the UTF-8 text of its element. A plain text has no references to undo:
// the value reads the bytes (numbers without a TString). The binding keeps no text of a read.
void XmlSerialisationReadValue(TSerializable& value, std::string_view bytes) {
  if (value.IsPlainText()) {
    value.FromUtf8(bytes);
  } else if (bytes.find('&') == std::string_view::npos) {
    value.FromString(ValueTextFromUtf8(bytes));  // no reference to undo
  } else {
    value.FromString(UnescapeXmlCharReferences(ValueTextFromUtf8(bytes)));
  }
}

struct TXmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
// The text of the element's attribute; none when the element has no such attribute.
std::optional<std::string> AttributeText(xmlNode* element, const xmlChar* name) {
  if (!xmlHasProp(element, name)) {
    return std::nullopt;
  }
  const std::unique_ptr<xmlChar, TXmlFree> value(xmlGetProp(element, name));
  return std::string(value ? reinterpret_cast<const char*>(value.get()) : "");
}

const xmlChar* const kTypeAttribute = reinterpret_cast<const xmlChar*>("type");
const xmlChar* const kDocVersionAttribute = reinterpret_cast<const xmlChar*>("doc_version");

// The element that an XML fragment value stands for: the fragment's root element, deep-copied
// into the document under the member's name and without the "doc_version" of a document.
xmlNode* CopyFragmentRoot(const TString& fragment, xmlDoc* document, const std::string& name) {
  const std::string bytes = XmlUtf8(fragment);
  const TLibraryDocument parsed(ParseXmlMemory(bytes.data(), bytes.size(), nullptr));
  xmlNode* root = parsed ? xmlDocGetRootElement(parsed.get()) : nullptr;
  xmlNode* copy = root ? xmlDocCopyNode(root, document, 1) : nullptr;
  if (!copy) {
    throw TReadableException(ExpandProductPlaceholders(TString(u"Failed to parse a nested XML structure!")));
  }
  xmlNodeSetName(copy, XmlChars(name));
  xmlUnsetProp(copy, kDocVersionAttribute);
  return copy;
}

// The element as a document of its own: the XML declaration line and the element, indented.
std::string SerialisedElement(xmlNode* element) {
  const std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
  if (!buffer) {
    return std::string();
  }
  xmlNodeDump(buffer.get(), element->doc, element, 0, 1);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
         std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

// The node a slot element makes: the slot is emptied and gets a new node of the class the
// element's "type" attribute names, else of the class its element name stands for.
TDocumentNode* RefillSlot(TDocumentSlotBase& slot, xmlNode* slotElement) {
  slot.SetNode(nullptr);
  if (const std::optional<std::string> type = AttributeText(slotElement, kTypeAttribute)) {
    return slot.OptionalNodes().AppendElementForXml(TString(type->c_str(), TString::kEncodingUtf8), true);
  }
  return slot.OptionalNodes().AppendElementForXml(FromUtf8(slotElement->name), false);
}

}  // namespace

// --- writing --------------------------------------------------------------------------------

void TXmlNode::WriteTo(const TXmlNode* parent, _xmlNode* element, bool writeAll) const {
  xmlNode* container = element;
  if (!parent) {
    // The document's own binding: the caller made the root element.
    for (const TAttribute& attribute : Attributes()) {
      if (const TSerializable* value = attribute.mValue.Get()) {
        xmlSetProp(element, XmlChars(XmlUtf8(attribute.mName)), XmlChars(XmlUtf8(value->ToString())));
      }
    }
  } else {
    if ((mFlags & TDocumentNode::kXmlReadWrite) == 0) {
      return;
    }
    if (const TDocumentNode* owner = DocumentNode(); owner && owner->IsExcludedFromSaving()) {
      return;
    }
    if (IsCommentNode()) {
      xmlAddChild(element, xmlNewDocComment(element->doc, XmlChars(XmlUtf8(Text()))));
      return;
    }
    if (IsCDataNode()) {
      const std::vector<char> encoded = Base64Encode(std::span<const uint8_t>(BinaryContent()));
      xmlAddChild(element, xmlNewCDataBlock(element->doc, reinterpret_cast<const xmlChar*>(encoded.data()),
                                            static_cast<int>(encoded.size() - 1)));
      return;
    }
    if (mSlot) {
      // The held node stands in the slot's place, under the slot's name. Its element is
      // written even when every member of the node is left out: the element and its "type"
      // are what make the node again when the file is read.
      const TDocumentNode* held = mSlot->Node();
      if (!held) {
        return;
      }
      const TXmlNode& binding = held->XmlBinding();
      xmlNode* const lastBefore = element->last;
      if (binding.mSlot) {
        binding.WriteTo(parent, element, writeAll);
      } else if ((binding.mFlags & TDocumentNode::kXmlReadWrite) != 0 && !held->IsExcludedFromSaving()) {
        xmlNode* const own = binding.WriteOwnElement(element);
        for (const TChild& child : binding.mChildren) {
          child.mNode->WriteTo(&binding, own, writeAll);
        }
      }
      xmlNode* const appended = element->last;
      if (appended && appended != lastBefore && appended->type == XML_ELEMENT_NODE) {
        xmlNodeSetName(appended, XmlChars(XmlUtf8(mName)));
      }
      return;
    }
    if (writeAll || !IsOmissible(parent)) {
      container = WriteOwnElement(element);
    }
  }
  for (const TChild& child : mChildren) {
    child.mNode->WriteTo(this, container, writeAll);
  }
}

_xmlNode* TXmlNode::WriteOwnElement(_xmlNode* parentElement) const {
  const std::string name = XmlUtf8(mName);
  xmlNode* own = xmlNewChild(parentElement, nullptr, XmlChars(name), nullptr);
  for (const TAttribute& attribute : Attributes()) {
    if (const TSerializable* value = attribute.mValue.Get()) {
      xmlSetProp(own, XmlChars(XmlUtf8(attribute.mName)), XmlChars(XmlUtf8(value->ToString())));
    }
  }
  const TString& text = Text();
  if (!mValue || text.IsEmpty()) {
    return own;
  }
  if (mValue->IsXmlFragment()) {
    xmlNode* copy = CopyFragmentRoot(text, parentElement->doc, name);
    xmlReplaceNode(own, copy);
    xmlFreeNode(own);
    return copy;
  }
  // Added as a text node, never parsed: the references of escaped units reach the file with
  // their ampersand as an entity and come back from the parser as text.
  const std::string bytes = XmlUtf8(mValue->IsPlainText() ? text : EscapeInvalidXmlChars(text));
  xmlNodeAddContentLen(own, XmlChars(bytes), static_cast<int>(bytes.size()));
  return own;
}

bool TXmlNode::HasStructuredContent() const {
  if (IsCDataNode() || (ChildCount() == 1 && ChildAt(0)->IsCDataNode())) {
    return false;
  }
  return mObservableList || mDocumentList || !mValue || !Attributes().empty() || mValue->IsXmlFragment();
}

bool TXmlNode::IsOmissible(const TXmlNode* parent) const {
  if (mName.IsEmpty()) {
    return true;
  }
  if (mObservableList) {
    return mObservableList->Count() == 0 && !(parent && parent->mObservableList);
  }
  if (mDocumentList) {
    // The list's own value members live in its element: they keep an empty list written.
    return mDocumentList->Count() == 0 && !(parent && parent->mDocumentList) && AreChildrenOmissible();
  }
  if (mSlot) {
    return mSlot->Node() == nullptr;
  }
  if (parent && (parent->mDocumentList || parent->mObservableList)) {
    return false;  // a list element keeps its place in the list
  }
  if (IsCommentNode() || IsCDataNode()) {
    return false;
  }
  if (HasStructuredContent()) {
    if (mValue && mValue->IsXmlFragment() && !Text().IsEmpty()) {
      return false;  // the fragment is the content, there are no child bindings
    }
    return AreChildrenOmissible();
  }
  return mValue && Text().IsEmpty();
}

bool TXmlNode::AreChildrenOmissible() const {
  for (const TChild& child : mChildren) {
    if (!child.mNode->IsOmissible(this)) {
      return false;
    }
  }
  return true;
}

// --- reading --------------------------------------------------------------------------------

void TXmlNode::ReadAttributesFrom(_xmlNode* element) {
  for (const TAttribute& attribute : Attributes()) {
    TSerializable* value = attribute.mValue.Get();
    if (!value) {
      continue;
    }
    if (const std::optional<std::string> text = AttributeText(element, XmlChars(XmlUtf8(attribute.mName)))) {
      value->FromString(TString(text->c_str(), TString::kEncodingUtf8));
    }
  }
}

void TXmlNode::ReadContentFrom(_xmlNode* element) {
  const bool fragment = mValue && mValue->IsXmlFragment();
  if (ChildCount() == 1 && ChildAt(0)->IsCDataNode()) {
    const std::string text = GetXmlNodeText(element, fragment);
    TXmlNode& data = *ChildAt(0);
    // No observable yet: nobody to tell.
    TExtras& extras = data.Extras();
    if (extras.mDataChanged) {
      extras.mDataChanged->Notify(TObservable::kWillChange);
    }
    extras.mBinaryContent = Base64Decode(std::span<const char>(text.data(), text.size()));
    if (extras.mDataChanged) {
      extras.mDataChanged->Notify(TObservable::kDidChange);
    }
  } else if (mValue && !mObservableList && !mDocumentList) {
    const xmlNode* first = element->children;
    if (!fragment && first && !first->next && (first->type == XML_TEXT_NODE || first->type == XML_CDATA_SECTION_NODE)) {
      // A lone text child's content is the element's text (GetXmlNodeText): read in place.
      XmlSerialisationReadValue(*mValue, first->content ? reinterpret_cast<const char*>(first->content) : "");
      return;
    }
    std::string bytes = GetXmlNodeText(element, fragment);
    if (fragment && bytes.empty()) {
      // The element of a node whose members were all left out (<Line/>, <Line><Name/></Line>)
      // is still a document of that node; an empty text is none.
      bytes = SerialisedElement(element);
    }
    XmlSerialisationReadValue(*mValue, bytes);
  }
}

void TXmlNode::ReadMemberContentFrom(_xmlNode* element, const TDocumentNode* owner) {
  // The owner's undo notifier, when it is all the value tells, hears nothing it would act on.
  // Not around a value that stands for a whole node: reading that runs the node's own hooks.
  if (owner && mValue && !mObservableList && !mDocumentList && !mValue->IsXmlFragment() &&
      owner->ValueChangesWouldGoUnrecorded()) {
    const TQuietNotifierScope quiet(owner->ValueUndoNotifier());
    ReadContentFrom(element);
    return;
  }
  ReadContentFrom(element);
}

void TXmlNode::ReadFrom(TXmlNode* parent, _xmlNode* node) {
  TXmlNode* target = this;
  if (!parent) {
    if (!node) {
      return;
    }
    ReadAttributesFrom(node);
    if (ChildCount() == 1 && ChildAt(0)->IsCDataNode()) {
      // A byte bag that is the document itself: its bytes are the root's content.
      ReadContentFrom(node);
    }
    node = node->children;
  }
  // A slot element's children are the members of the node it holds, made at the first child
  // element. A slot that is the document itself was written with its internal list and is read
  // the same way; and a slot node made from a file never makes another one from the same
  // element.
  bool slotFilled = !parent;
  // Element counts by name, for lists whose own value members share the element names.
  std::unordered_map<std::string, int> occurrences;
  int position = 0;
  // The decoded name of the last list element: the elements of a list mostly share one name.
  // Made at the first one (most walks are of a node's members, not of a list).
  const xmlChar* lastListName = nullptr;
  std::optional<TString> lastListNameText;
  // Opened at the first element of a list whose insertions nobody hears of: the elements it
  // makes, and all they are read with, are this thread's alone until the walk is done. A list
  // that somebody watches is asked once.
  std::optional<TUnpublishedLoad> unpublished;
  bool askedForUnpublished = false;
  for (xmlNode* element = node; element; element = element->next) {
    if (element->type != XML_ELEMENT_NODE) {
      continue;
    }
    if (target->mSlot && !slotFilled) {
      slotFilled = true;
      TDocumentNode* held = RefillSlot(*target->mSlot, element->parent);
      if (!held) {
        return;
      }
      target = &held->XmlBinding();
      // The held node's own attributes were written on the slot's element.
      target->ReadAttributesFrom(element->parent);
      position = 0;
    }
    TDocumentNode* appended = nullptr;
    if (TDocumentListBase* list = target->mDocumentList) {
      if (!askedForUnpublished) {
        askedForUnpublished = true;
        if (list->MakesUnpublishedElements()) {
          unpublished.emplace();
        }
      }
      if (const std::optional<std::string> type = AttributeText(element, kTypeAttribute)) {
        appended = list->AppendElementForXml(TString(type->c_str(), TString::kEncodingUtf8), true);
      } else {
        if (!lastListName || !xmlStrEqual(lastListName, element->name)) {
          lastListName = element->name;
          lastListNameText = FromUtf8(element->name);
        }
        appended = list->AppendElementForXml(*lastListNameText, false);
      }
    } else if (target->mObservableList) {
      target->mObservableList->AppendNewElement();
    }
    int occurrence = -1;
    if (target->IsBoundToListWithValueMembers()) {
      occurrence = occurrences[reinterpret_cast<const char*>(element->name)]++;
    }
    TXmlNode* binding = target->FindChildUtf8(reinterpret_cast<const char*>(element->name), position, occurrence);
    if (!binding && appended && target->mDocumentList->ReadsRenamedElements()) {
      binding = &appended->XmlBinding();
    }
    ++position;
    if (!binding) {
      continue;  // unknown: the element and everything in it are passed over
    }
    if (binding->mDocumentList) {
      binding->mDocumentList->Clear();
      // What the list will hold (or a little more, when the list's own value members share its
      // element).
      binding->mDocumentList->ReserveForXml(CountElementChildren(element));
    } else if (binding->mObservableList) {
      binding->mObservableList->Clear();
    }
    binding->ReadAttributesFrom(element);
    binding->ReadMemberContentFrom(element, target->DocumentNode());
    if (binding->mSlot && !xmlFirstElementChild(element)) {
      // The element of a held node whose members were all left out: its "type" makes the
      // node. Without one, the slot stays as it was.
      if (AttributeText(element, kTypeAttribute)) {
        if (TDocumentNode* held = RefillSlot(*binding->mSlot, element)) {
          held->XmlBinding().ReadAttributesFrom(element);
        }
      }
      continue;
    }
    // A binding without children, list or slot finds nothing in the element's children (the
    // text of a value, mostly): no walk over them.
    const bool holdsNothingMore =
        binding->mChildren.empty() && !binding->mDocumentList && !binding->mObservableList && !binding->mSlot;
    if (!holdsNothingMore && !(binding->mValue && binding->mValue->IsXmlFragment())) {
      binding->ReadFrom(target, element->children);
    }
  }
}
