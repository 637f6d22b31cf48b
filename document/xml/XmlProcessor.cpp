#include "document/xml/XmlProcessor.h"

#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "document/xml/XmlLibrary.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using TNodes = std::vector<xmlNodePtr>;

template <class... TArguments>
[[noreturn]] void ThrowUpgradeError(const char16_t* messageTemplate, const TArguments&... arguments) {
  throw TReadableException(FormatWithArguments(TString(messageTemplate), arguments...));
}

struct TXPathObjectDeleter {
  void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};

// The nodes the expression selects in the context, in document order; empty when the result is
// no node set. Namespace nodes are left out: the library hands out copies of them that die with
// the result, and they have no place in the tree to rewrite. Nothing when the expression cannot
// be evaluated. The result object is freed before anything changes the tree.
std::optional<TNodes> Evaluate(xmlXPathContextPtr context, const TString& path) {
  const std::string expression = XmlUtf8(path);
  const std::unique_ptr<xmlXPathObject, TXPathObjectDeleter> result(
      xmlXPathEvalExpression(XmlChars(expression), context));
  if (!result) {
    return std::nullopt;
  }
  TNodes nodes;
  if (result->type == XPATH_NODESET && result->nodesetval && result->nodesetval->nodeNr > 0) {
    xmlXPathNodeSetSort(result->nodesetval);
    nodes.reserve(static_cast<std::size_t>(result->nodesetval->nodeNr));
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlNodePtr node = result->nodesetval->nodeTab[i];
      if (node && node->type != XML_NAMESPACE_DECL) {
        nodes.push_back(node);
      }
    }
  }
  return nodes;
}

// The matches of a path that must be evaluated: the processor's message when it cannot be.
template <class... TArguments>
TNodes Matches(xmlXPathContextPtr context, const TString& path, const char16_t* messageTemplate,
               const TArguments&... arguments) {
  std::optional<TNodes> nodes = Evaluate(context, path);
  if (!nodes) {
    ThrowUpgradeError(messageTemplate, arguments...);
  }
  return std::move(*nodes);
}

bool IsElement(const xmlNode* node) { return node->type == XML_ELEMENT_NODE; }

bool IsDocument(const xmlNode* node) {
  return node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE;
}

// The element matches of a target path: only elements take children.
TNodes ElementsOf(const TNodes& nodes) {
  TNodes elements;
  std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(elements), &IsElement);
  return elements;
}

// Whether the node still hangs in its document (and was not taken out with an ancestor).
bool IsInDocument(const xmlNode* node) {
  const xmlNode* top = node;
  while (top->parent) {
    top = top->parent;
  }
  return IsDocument(top);
}

// The attribute of the element with this name: "prefix:name" names a namespaced attribute by
// its prefix, a plain name one without a namespace. Declarations of a document type never
// count, only attributes the element holds.
xmlAttrPtr FindAttribute(xmlNodePtr element, const std::string& name) {
  const std::size_t colon = name.find(':');
  const std::string prefix = colon == std::string::npos ? std::string() : name.substr(0, colon);
  const std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
  for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
    if (!xmlStrEqual(attribute->name, XmlChars(local))) {
      continue;
    }
    const bool prefixed = attribute->ns && attribute->ns->prefix;
    if (prefix.empty() ? !prefixed : prefixed && xmlStrEqual(attribute->ns->prefix, XmlChars(prefix))) {
      return attribute;
    }
  }
  return nullptr;
}

// Gives an existing attribute a new value in place (the attribute node stays the same object).
void SetAttributeValue(xmlAttrPtr attribute, const std::string& value) {
  xmlSetNsProp(attribute->parent, attribute->ns, attribute->name, XmlChars(value));
}

// The node's text: all text below an element, the value of an attribute, the text of a text
// node.
std::string TextContent(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// Whether the node holds a text that a conversion can replace: an element whose children are
// all text, an attribute, or a text node itself.
bool HoldsText(const xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE: {
      if (!node->children) {
        return false;
      }
      for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) {
          return false;
        }
      }
      return true;
    }
    case XML_ATTRIBUTE_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      return true;
    default:
      return false;
  }
}

// Replaces what the node holds by the plain text (no markup is read from it).
void ReplaceContent(xmlNodePtr node, const std::string& text) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
      xmlNodeSetContent(node, nullptr);
      if (!text.empty()) {
        xmlNodeAddContentLen(node, XmlChars(text), static_cast<int>(text.size()));
      }
      break;
    case XML_ATTRIBUTE_NODE:
      SetAttributeValue(reinterpret_cast<xmlAttrPtr>(node), text);
      break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      xmlNodeSetContent(node, XmlChars(text));
      break;
    default:
      break;
  }
}

// Appends a deep copy of the node as the last child of the element. An attribute is copied as
// the element's attribute of that name; an existing one is given the copy's value in place,
// never replaced, so that a node still to be visited is never freed underneath.
void AppendCopy(xmlNodePtr element, xmlNodePtr node) {
  if (node->type == XML_ATTRIBUTE_NODE) {
    const std::string value = TextContent(node);
    xmlSetNsProp(element, node->ns, node->name, XmlChars(value));
    return;
  }
  if (IsDocument(node)) {
    return;
  }
  xmlNodePtr copy = xmlDocCopyNode(node, element->doc, 1);
  if (!copy) {
    throw TOutOfMemoryException();
  }
  if (!xmlAddChild(element, copy)) {
    xmlFreeNode(copy);
  }
}

// Nodes taken out of the document by one processor. They are freed when the processor is done,
// so that every pointer its node lists hold stays valid until then.
class TTakenNodes {
public:
  TTakenNodes() = default;
  TTakenNodes(const TTakenNodes&) = delete;
  TTakenNodes& operator=(const TTakenNodes&) = delete;
  ~TTakenNodes() {
    for (auto node = mNodes.rbegin(); node != mNodes.rend(); ++node) {
      xmlFreeNode(*node);
    }
  }

  // The document node itself cannot be taken out.
  void Take(xmlNodePtr node) {
    if (IsDocument(node)) {
      return;
    }
    mNodes.push_back(node);
    xmlUnlinkNode(node);
  }

private:
  TNodes mNodes;
};

// Appends copies of every node still in the document to every target element still in it.
// When `taken` is given, each node is taken out after its copies were made.
void CopyNodesTo(const TNodes& nodes, const TNodes& targets, TTakenNodes* taken) {
  for (xmlNodePtr node : nodes) {
    if (!IsInDocument(node)) {
      continue;
    }
    for (xmlNodePtr target : targets) {
      if (IsInDocument(target)) {
        AppendCopy(target, node);
      }
    }
    if (taken) {
      taken->Take(node);
    }
  }
}

// Restores the XPath context's node and position when a for-each processor ends.
class TContextNodeScope {
public:
  explicit TContextNodeScope(xmlXPathContextPtr context)
      : mContext(context),
        mNode(context->node),
        mSize(context->contextSize),
        mPosition(context->proximityPosition) {}
  ~TContextNodeScope() {
    mContext->node = mNode;
    mContext->contextSize = mSize;
    mContext->proximityPosition = mPosition;
  }
  TContextNodeScope(const TContextNodeScope&) = delete;
  TContextNodeScope& operator=(const TContextNodeScope&) = delete;

private:
  xmlXPathContextPtr mContext;
  xmlNodePtr mNode;
  int mSize;
  int mPosition;
};

}  // namespace

// --- TAddNodeXmlProcessor ---------------------------------------------------------------------

TAddNodeXmlProcessor::TAddNodeXmlProcessor(const TString& path, const TString& name, const TString& value)
    : mPath(path), mName(name), mValue(value) {}

void TAddNodeXmlProcessor::Process(xmlXPathContextPtr context) const {
  const TNodes matches =
      Matches(context, mPath,
              u"There was an error while upgrading a document:\nFailed to add a node at '%s'.", mPath);
  const std::string name = XmlUtf8(mName);
  const std::string value = XmlUtf8(mValue);
  for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
    if (IsElement(*match) &&
        !xmlNewTextChild(*match, nullptr, XmlChars(name), value.empty() ? nullptr : XmlChars(value))) {
      throw TOutOfMemoryException();
    }
  }
}

// --- TRemoveNodeXmlProcessor ------------------------------------------------------------------

TRemoveNodeXmlProcessor::TRemoveNodeXmlProcessor(const TString& path) : mPath(path) {}

void TRemoveNodeXmlProcessor::Process(xmlXPathContextPtr context) const {
  const TNodes matches =
      Matches(context, mPath,
              u"There was an error while upgrading a document:\nFailed to remove the node(s) '%s'.", mPath);
  TTakenNodes taken;
  for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
    if (IsInDocument(*match)) {
      taken.Take(*match);
    }
  }
}

// --- TRenameNodeXmlProcessor ------------------------------------------------------------------

TRenameNodeXmlProcessor::TRenameNodeXmlProcessor(const TString& path, const TString& newName)
    : mPath(path), mNewName(newName) {}

void TRenameNodeXmlProcessor::Process(xmlXPathContextPtr context) const {
  const TNodes matches =
      Matches(context, mPath,
              u"There was an error while upgrading a document:\nFailed to rename the node(s) '%s'.", mPath);
  const std::string name = XmlUtf8(mNewName);
  for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
    if (IsElement(*match) || (*match)->type == XML_ATTRIBUTE_NODE) {
      xmlNodeSetName(*match, XmlChars(name));
    }
  }
}

// --- TAddAttributeXmlProcessor ----------------------------------------------------------------

TAddAttributeXmlProcessor::TAddAttributeXmlProcessor(const TString& path, const TString& attribute,
                                                     const TString& value)
    : mPath(path), mAttribute(attribute), mValue(value) {}

void TAddAttributeXmlProcessor::Process(xmlXPathContextPtr context) const {
  const TNodes matches = Matches(
      context, mPath,
      u"There was an error while upgrading a document:\nFailed to add the node(s) '%s' attribute(s) '%s'.",
      mPath, mAttribute);
  const std::string attribute = XmlUtf8(mAttribute);
  const std::string value = XmlUtf8(mValue);
  for (xmlNodePtr match : matches) {
    if (!IsElement(match)) {
      continue;
    }
    if (xmlAttrPtr existing = FindAttribute(match, attribute)) {
      SetAttributeValue(existing, value);
    } else if (!xmlSetProp(match, XmlChars(attribute), XmlChars(value))) {
      throw TOutOfMemoryException();
    }
  }
}

// --- TDeleteAttributeXmlProcessor -------------------------------------------------------------

TDeleteAttributeXmlProcessor::TDeleteAttributeXmlProcessor(const TString& path, const TString& attribute)
    : mPath(path), mAttribute(attribute) {}

void TDeleteAttributeXmlProcessor::Process(xmlXPathContextPtr context) const {
  const TNodes matches = Matches(
      context, mPath,
      u"There was an error while upgrading a document:\nFailed to delete the node(s) '%s' attribute(s) %s.",
      mPath, mAttribute);
  const std::string attribute = XmlUtf8(mAttribute);
  for (xmlNodePtr match : matches) {
    if (!IsElement(match)) {
      continue;
    }
    if (xmlAttrPtr existing = FindAttribute(match, attribute)) {
      xmlRemoveProp(existing);
    }
  }
}

// --- TChangeAttributeValueXmlProcessor --------------------------------------------------------

TChangeAttributeValueXmlProcessor::TChangeAttributeValueXmlProcessor(const TString& path,
                                                                     const TString& attribute,
                                                                     const TString& value)
    : mPath(path), mAttribute(attribute), mValue(value) {}

void TChangeAttributeValueXmlProcessor::Process(xmlXPathContextPtr context) const {
  const TNodes matches = Matches(context, mPath,
                                 u"There was an error while upgrading a document:\nFailed to change the "
                                 u"attribute value of '%s' in node(s) "
                                 u"'%s'.",
                                 mAttribute, mPath);
  const std::string attribute = XmlUtf8(mAttribute);
  const std::string value = XmlUtf8(mValue);
  for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
    if (!IsElement(*match)) {
      continue;
    }
    if (xmlAttrPtr existing = FindAttribute(*match, attribute)) {
      SetAttributeValue(existing, value);
    }
  }
}

// --- TChangeNodeValueXmlProcessor -------------------------------------------------------------

TChangeNodeValueXmlProcessor::TChangeNodeValueXmlProcessor(const TString& path, const TString& value)
    : mPath(path), mValue(value) {}

void TChangeNodeValueXmlProcessor::Process(xmlXPathContextPtr context) const {
  const TNodes matches = Matches(
      context, mPath,
      u"There was an error while upgrading a document:\nFailed to change the value of the node(s) '%s'.",
      mPath);
  const std::string value = XmlUtf8(mValue);
  // Last first: a match inside another is written before the outer one replaces it.
  for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
    ReplaceContent(*match, value);
  }
}

// --- TConvertNodeValueXmlProcessor ------------------------------------------------------------

TConvertNodeValueXmlProcessor::TConvertNodeValueXmlProcessor(const TString& path,
                                                             TXmlValueConversion conversion)
    : mPath(path), mConversion(conversion) {}

void TConvertNodeValueXmlProcessor::Process(xmlXPathContextPtr context) const {
  const TNodes matches = Matches(
      context, mPath,
      u"There was an error while upgrading a document:\nFailed to convert the value of the node(s) '%s'.",
      mPath);
  if (!mConversion) {
    return;
  }
  const auto convert = [this](const std::string& oldText) {
    TString result;
    mConversion(result, TString(oldText.c_str(), TString::kEncodingUtf8));
    return XmlUtf8(result);
  };
  for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
    xmlNodePtr node = *match;
    xmlAttrPtr valueAttribute = IsElement(node) ? FindAttribute(node, "value") : nullptr;
    if (valueAttribute) {
      SetAttributeValue(valueAttribute, convert(TextContent(reinterpret_cast<xmlNodePtr>(valueAttribute))));
    } else if (HoldsText(node)) {
      ReplaceContent(node, convert(TextContent(node)));
    }
  }
}

// --- TCopyNodeValueXmlProcessor ---------------------------------------------------------------

TCopyNodeValueXmlProcessor::TCopyNodeValueXmlProcessor(const TString& sourcePath, const TString& targetPath)
    : mSourcePath(sourcePath), mTargetPath(targetPath) {}

void TCopyNodeValueXmlProcessor::Process(xmlXPathContextPtr context) const {
  const char16_t* message =
      u"There was an error while upgrading a document:\nFailed to copy the node(s) '%s' value to '%s'.";
  const TNodes sources = Matches(context, mSourcePath, message, mSourcePath, mTargetPath);
  const TNodes targets = Matches(context, mTargetPath, message, mSourcePath, mTargetPath);
  if (sources.empty() || sources.size() != targets.size()) {
    return;
  }
  std::vector<std::string> texts;
  texts.reserve(sources.size());
  for (xmlNodePtr source : sources) {
    texts.push_back(TextContent(source));
  }
  // Each target gets its own source's text; writing the last first keeps a target inside
  // another alive until it was written.
  for (std::size_t index = targets.size(); index-- > 0;) {
    ReplaceContent(targets[index], texts[index]);
  }
}

// --- TMoveNodeXmlProcessor --------------------------------------------------------------------

TMoveNodeXmlProcessor::TMoveNodeXmlProcessor(const TString& nodesPath, const TString& targetPath)
    : mNodesPath(nodesPath), mTargetPath(targetPath) {}

void TMoveNodeXmlProcessor::Process(xmlXPathContextPtr context) const {
  const char16_t* message =
      u"There was an error while upgrading a document:\nFailed to move the node(s) '%s' to '%s'.";
  const TNodes nodes = Matches(context, mNodesPath, message, mNodesPath, mTargetPath);
  const TNodes elements = ElementsOf(Matches(context, mTargetPath, message, mNodesPath, mTargetPath));
  if (nodes.empty() || elements.empty()) {
    return;
  }
  TTakenNodes taken;
  CopyNodesTo(nodes, elements, &taken);
}

// --- TForEachNodeXmlProcessor -----------------------------------------------------------------

TForEachNodeXmlProcessor::TForEachNodeXmlProcessor(const TString& forEachPath, const TString& nodesPath,
                                                   const TString& targetPath, bool move)
    : mForEachPath(forEachPath), mNodesPath(nodesPath), mTargetPath(targetPath), mMove(move) {}

void TForEachNodeXmlProcessor::Process(xmlXPathContextPtr context) const {
  const char16_t* message = mMove ? u"There was an error while upgrading a document:\nFailed to move the "
                                    u"node(s) '%s' to '%s' for each "
                                    u"'%s'."
                                  : u"There was an error while upgrading a document:\nFailed to copy the "
                                    u"node(s) '%s' to '%s' for each "
                                    u"'%s'.";
  const TNodes matches = Matches(context, mForEachPath, message, mNodesPath, mTargetPath, mForEachPath);
  TTakenNodes taken;
  const TContextNodeScope restore(context);
  const int count = static_cast<int>(matches.size());
  for (int index = 0; index < count; ++index) {
    xmlNodePtr match = matches[static_cast<std::size_t>(index)];
    if (!IsInDocument(match)) {
      continue;
    }
    context->node = match;
    context->contextSize = count;
    context->proximityPosition = index + 1;
    const std::optional<TNodes> nodes = Evaluate(context, mNodesPath);
    if (!nodes || nodes->empty()) {
      continue;
    }
    const std::optional<TNodes> targets = Evaluate(context, mTargetPath);
    if (!targets) {
      continue;
    }
    const TNodes elements = ElementsOf(*targets);
    if (!elements.empty()) {
      CopyNodesTo(*nodes, elements, mMove ? &taken : nullptr);
    }
  }
}
