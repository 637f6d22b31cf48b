#include "document/xml/XmlReadTree.h"

#include "base/core/Memory.h"
#include "document/xml/XmlLibrary.h"
#include "document/xml/XmlLibraryEntries.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a read tree's document holds as its application data; the library's tree holds none.
const char gXmlReadTreeMark = 0;

// The element-child count a read tree's element holds as its application data.
std::uintptr_t XmlReadTreeElementCount(const xmlNode* element) {
  return reinterpret_cast<std::uintptr_t>(element->_private);
}

void CountXmlReadTreeElementChild(xmlNode* parent) {
  parent->_private = reinterpret_cast<void*>(XmlReadTreeElementCount(parent) + 1);
}

}  // namespace

std::size_t CountElementChildren(const _xmlNode* element) {
  if (element->doc && element->doc->_private == &gXmlReadTreeMark) {
    return static_cast<std::size_t>(XmlReadTreeElementCount(element));
  }
  std::size_t count = 0;
  for (const xmlNode* child = element->children; child; child = child->next) {
    count += child->type == XML_ELEMENT_NODE ? 1 : 0;
  }
  return count;
}

// --- the arena ------------------------------------------------------------------------------

// Blocks that grow from a few pages (the texts of pattern lines and other small documents) to
// a MiB (whole songs); handed out in 16-byte steps, freed all at once.
class TXmlReadTree::TArena {
public:
  TArena() = default;
  ~TArena() {
    for (void* block : mBlocks) {
      FreeMemory(block);
    }
  }
  TArena(const TArena&) = delete;
  TArena& operator=(const TArena&) = delete;

  void* Allocate(std::size_t byteCount) {
    const std::size_t size = (byteCount + kFrameworkAlignment - 1) & ~(kFrameworkAlignment - 1);
    if (size > mRemaining) {
      return AllocateInNewBlock(size);
    }
    void* result = mCursor;
    mCursor += size;
    mRemaining -= size;
    return result;
  }

  template <class T>
  T* Zeroed() {
    void* memory = Allocate(sizeof(T));
    std::memset(memory, 0, sizeof(T));
    return static_cast<T*>(memory);
  }

  // A 0-terminated copy with room for `capacity` bytes (the text and its terminator).
  xmlChar* Copy(const xmlChar* text, std::size_t length, std::size_t capacity) {
    auto* copy = static_cast<xmlChar*>(Allocate(capacity));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
  }
  xmlChar* Copy(const xmlChar* text) {
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(text));
    return Copy(text, length, length + 1);
  }

private:
  static constexpr std::size_t kFirstBlockSize = 8 * 1024;
  static constexpr std::size_t kLargestBlockSize = 1024 * 1024;

  void* AllocateInNewBlock(std::size_t size) {
    mBlocks.reserve(mBlocks.size() + 1);
    if (size > kLargestBlockSize / 4) {
      // A long text gets a block of its own; the current block stays for what follows.
      void* block = AllocateMemory(size);
      mBlocks.push_back(block);
      return block;
    }
    const std::size_t blockSize = std::max(mNextBlockSize, size);
    mNextBlockSize = std::min(mNextBlockSize * 2, kLargestBlockSize);
    mCursor = static_cast<char*>(AllocateMemory(blockSize));
    mBlocks.push_back(mCursor);
    mRemaining = blockSize;
    void* result = mCursor;
    mCursor += size;
    mRemaining -= size;
    return result;
  }

  std::vector<void*> mBlocks;
  char* mCursor = nullptr;
  std::size_t mRemaining = 0;
  std::size_t mNextBlockSize = kFirstBlockSize;
};

// --- the builder ----------------------------------------------------------------------------

// The parser's event callbacks in place of the library's tree builder (SAX2.c), making the
// nodes that builder makes. The parser context's user data stays the context, as in a library
// parse; the builder is the context's private pointer.
class TXmlReadTree::TBuilder {
public:
  TBuilder(TArena& arena, xmlDoc* document, xmlParserCtxt* context, const TRootCheck& rootCheck)
      : mArena(arena), mDocument(document), mContext(context), mRootCheck(rootCheck) {}

  static void Install(xmlSAXHandler& handler) {
    handler.startDocument = &StartDocument;
    handler.endDocument = &EndDocument;
    handler.startElementNs = &StartElement;
    handler.endElementNs = &EndElement;
    handler.characters = &Characters;
    handler.cdataBlock = &CDataBlock;
    handler.comment = &Comment;
    handler.processingInstruction = &ProcessingInstruction;
    handler.internalSubset = &DocumentTypeDeclaration;
    handler.reference = &EntityReference;
  }

  std::exception_ptr Failure() const { return mFailure; }
  bool NeedsLibraryTree() const { return mNeedsLibraryTree; }

private:
  static TBuilder& Of(void* context) {
    return *static_cast<TBuilder*>(static_cast<xmlParserCtxt*>(context)->_private);
  }

  // Runs one event; nothing may be thrown through the parser, so a failure stops it and waits
  // for the end of the parse.
  template <class TEvent>
  static void Run(void* context, const TEvent& event) {
    TBuilder& builder = Of(context);
    try {
      event(builder);
    } catch (...) {
      builder.mFailure = std::current_exception();
      xmlStopParser(builder.mContext);
    }
  }

  void SendToLibraryTree() {
    mNeedsLibraryTree = true;
    xmlStopParser(mContext);
  }

  unsigned short CurrentLine() const {
    if (!mContext->linenumbers || !mContext->input) {
      return 0;
    }
    return mContext->input->line < USHRT_MAX ? static_cast<unsigned short>(mContext->input->line) : USHRT_MAX;
  }

  xmlNode* NewNode(xmlElementType type, const xmlChar* name) {
    auto* node = mArena.Zeroed<xmlNode>();
    node->type = type;
    node->name = name;
    node->doc = mDocument;
    return node;
  }

  // A text node as the tree builder makes one from parsed characters.
  xmlNode* NewText(const xmlChar* text, std::size_t length) {
    xmlNode* node = NewNode(XML_TEXT_NODE, XmlLibraryTextNodeName());
    node->content = mArena.Copy(text, length, length + 1);
    node->line = CurrentLine();
    return node;
  }

  // Appends a node as the last child (of an element or of the document).
  static void Link(xmlNode* parent, xmlNode* child) {
    child->parent = parent;
    if (!parent->children) {
      parent->children = child;
    } else {
      parent->last->next = child;
      child->prev = parent->last;
    }
    parent->last = child;
  }

  xmlNode* ParentOfNewNode() const {
    return mContext->node ? mContext->node : reinterpret_cast<xmlNode*>(mDocument);
  }

  // As the tree builder: characters after a text, or a CDATA section after a CDATA section,
  // extend that node; anything else makes a new one.
  void AddText(const xmlChar* text, int length, xmlElementType type) {
    xmlNode* parent = mContext->node;
    if (!parent || length < 0) {
      return;
    }
    const auto count = static_cast<std::size_t>(length);
    xmlNode* last = parent->last;
    if (last && last->type == type) {
      Extend(*last, text, count);
      return;
    }
    xmlNode* node;
    if (type == XML_TEXT_NODE) {
      node = NewText(text, count);
    } else {
      node = NewNode(XML_CDATA_SECTION_NODE, nullptr);
      node->content = mArena.Copy(text, count, count + 1);
    }
    Link(parent, node);
    mGrowingText = node;
    mGrowingLength = count;
    mGrowingCapacity = count + 1;
  }

  void Extend(xmlNode& node, const xmlChar* text, std::size_t count) {
    if (&node != mGrowingText) {
      mGrowingText = &node;
      mGrowingLength = std::strlen(reinterpret_cast<const char*>(node.content));
      mGrowingCapacity = mGrowingLength + 1;
    }
    const std::size_t length = mGrowingLength + count;
    if (length + 1 > mGrowingCapacity) {
      // Texts split by the parser's buffers or by references grow by doubling.
      mGrowingCapacity = 2 * (length + 1);
      node.content = mArena.Copy(node.content, mGrowingLength, mGrowingCapacity);
    }
    std::memcpy(node.content + mGrowingLength, text, count);
    node.content[length] = 0;
    mGrowingLength = length;
  }

  // One text child holding the value, as the tree builder gives every attribute. A value that
  // the parser copied (it ends with a 0, not with its quote) may hold references of '&', which
  // the library's text splitting undoes.
  void AddAttribute(xmlNode& element, xmlAttr*& last, const xmlChar* name, const xmlChar* value,
                    const xmlChar* end) {
    auto* attribute = mArena.Zeroed<xmlAttr>();
    attribute->type = XML_ATTRIBUTE_NODE;
    attribute->name = name;
    attribute->parent = &element;
    attribute->doc = mDocument;
    xmlNode* text = nullptr;
    if (*end != 0) {
      text = NewText(value, static_cast<std::size_t>(end - value));
    } else {
      xmlNode* split = xmlStringLenGetNodeList(nullptr, value, static_cast<int>(end - value));
      if (split && (split->next || split->type != XML_TEXT_NODE || !split->content)) {
        xmlFreeNodeList(split);
        SendToLibraryTree();
        return;
      }
      if (split) {
        text = NewNode(XML_TEXT_NODE, XmlLibraryTextNodeName());
        text->content = mArena.Copy(split->content);
        xmlFreeNodeList(split);
      }
    }
    if (text) {
      text->parent = reinterpret_cast<xmlNode*>(attribute);
      attribute->children = text;
      attribute->last = text;
    }
    if (last) {
      last->next = attribute;
      attribute->prev = last;
    } else {
      element.properties = attribute;
    }
    last = attribute;
  }

  // ---- the events

  static void StartDocument(void* context) {
    Run(context, [](TBuilder& builder) {
      if (const xmlChar* encoding = builder.mContext->encoding) {
        builder.mDocument->encoding = builder.mArena.Copy(encoding);
      }
      builder.mDocument->standalone = builder.mContext->standalone;
    });
  }

  // The encoding the library's document ends with.
  static void EndDocument(void* context) {
    Run(context, [](TBuilder& builder) {
      xmlParserCtxt* parser = builder.mContext;
      xmlDoc* document = builder.mDocument;
      if (!document->encoding && parser->encoding) {
        document->encoding = builder.mArena.Copy(parser->encoding);
      }
      if (!document->encoding && parser->inputTab && parser->inputNr > 0 && parser->inputTab[0] &&
          parser->inputTab[0]->encoding) {
        document->encoding = builder.mArena.Copy(parser->inputTab[0]->encoding);
      }
      if (parser->charset != XML_CHAR_ENCODING_NONE) {
        document->charset = parser->charset;
      }
    });
  }

  static void StartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                           int namespaceCount, const xmlChar**, int attributeCount, int defaultedCount,
                           const xmlChar** attributes) {
    Run(context, [&](TBuilder& builder) {
      bool prefixed = prefix || uri || namespaceCount > 0 || defaultedCount > 0;
      for (int i = 0; i < attributeCount && !prefixed; ++i) {
        prefixed = attributes[5 * i + 1] != nullptr;
      }
      if (prefixed) {
        builder.SendToLibraryTree();
        return;
      }
      xmlParserCtxt* parser = builder.mContext;
      const bool isRoot = parser->node == nullptr;
      xmlNode* element = builder.NewNode(XML_ELEMENT_NODE, localName);
      element->line = builder.CurrentLine();
      xmlNode* const parent = builder.ParentOfNewNode();
      Link(parent, element);
      if (!isRoot) {
        CountXmlReadTreeElementChild(parent);
      }
      if (nodePush(parser, element) < 0) {
        return;  // too deep: the parser has stopped with its error
      }
      xmlAttr* last = nullptr;
      for (int i = 0; i < attributeCount && !builder.mNeedsLibraryTree; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        builder.AddAttribute(*element, last, attribute[0], attribute[3], attribute[4]);
      }
      if (isRoot && !builder.mNeedsLibraryTree && builder.mRootCheck && builder.mRootCheck(element)) {
        builder.SendToLibraryTree();
      }
    });
  }

  static void EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    Run(context, [](TBuilder& builder) {
      builder.mGrowingText = nullptr;
      nodePop(builder.mContext);
    });
  }

  static void Characters(void* context, const xmlChar* text, int length) {
    Run(context, [&](TBuilder& builder) { builder.AddText(text, length, XML_TEXT_NODE); });
  }

  static void CDataBlock(void* context, const xmlChar* text, int length) {
    Run(context, [&](TBuilder& builder) { builder.AddText(text, length, XML_CDATA_SECTION_NODE); });
  }

  static void Comment(void* context, const xmlChar* value) {
    Run(context, [&](TBuilder& builder) {
      xmlNode* comment = builder.NewNode(XML_COMMENT_NODE, XmlLibraryCommentNodeName());
      comment->content = builder.mArena.Copy(value);
      comment->line = builder.CurrentLine();
      Link(builder.ParentOfNewNode(), comment);
    });
  }

  static void ProcessingInstruction(void* context, const xmlChar* target, const xmlChar* data) {
    Run(context, [&](TBuilder& builder) {
      xmlNode* instruction = builder.NewNode(XML_PI_NODE, builder.mArena.Copy(target));
      instruction->content = data ? builder.mArena.Copy(data) : nullptr;
      instruction->line = builder.CurrentLine();
      Link(builder.ParentOfNewNode(), instruction);
    });
  }

  static void DocumentTypeDeclaration(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    Run(context, [](TBuilder& builder) { builder.SendToLibraryTree(); });
  }

  static void EntityReference(void* context, const xmlChar*) {
    Run(context, [](TBuilder& builder) { builder.SendToLibraryTree(); });
  }

  TArena& mArena;
  xmlDoc* mDocument;
  xmlParserCtxt* mContext;
  const TRootCheck& mRootCheck;
  bool mNeedsLibraryTree = false;
  std::exception_ptr mFailure;
  // The text node that characters extend, with its length and room.
  xmlNode* mGrowingText = nullptr;
  std::size_t mGrowingLength = 0;
  std::size_t mGrowingCapacity = 0;
};

// --- the tree -------------------------------------------------------------------------------

namespace {

struct TParserContextFree {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using TParserContext = std::unique_ptr<xmlParserCtxt, TParserContextFree>;

}  // namespace

TXmlReadTree::TXmlReadTree() = default;

TXmlReadTree::~TXmlReadTree() { Reset(); }

void TXmlReadTree::Reset() {
  mDocument = nullptr;
  mArena.reset();
  if (mDictionary) {
    xmlDictFree(mDictionary);
    mDictionary = nullptr;
  }
}

TXmlReadTree::EParse TXmlReadTree::ParseFile(const TString& path, const TRootCheck& rootCheck) {
  Reset();
  ClearPendingXmlFileError();
  const std::string name = path.ToStdString(TString::kEncodingUtf8);
  // Set up as the library sets up a parse through callbacks (xmlReadIO).
  void* file = XmlInputOpen(name.c_str());
  if (!file) {
    RethrowPendingXmlFileError();
    return EParse::kFailed;
  }
  xmlParserInputBuffer* input =
      xmlParserInputBufferCreateIO(&XmlInputRead, &XmlStreamClose, file, XML_CHAR_ENCODING_NONE);
  if (!input) {
    XmlStreamClose(file);
    return EParse::kFailed;
  }
  TParserContext context(xmlNewParserCtxt());
  if (!context) {
    xmlFreeParserInputBuffer(input);
    return EParse::kFailed;
  }
  xmlParserInput* stream = xmlNewIOInputStream(context.get(), input, XML_CHAR_ENCODING_NONE);
  if (!stream) {
    xmlFreeParserInputBuffer(input);
    return EParse::kFailed;
  }
  inputPush(context.get(), stream);
  const EParse result = Parse(context.release(), name.c_str(), rootCheck);
  if (HasPendingXmlFileError()) {
    Reset();
    RethrowPendingXmlFileError();
  }
  return result;
}

TXmlReadTree::EParse TXmlReadTree::ParseMemory(const void* bytes, std::size_t count, const char* name,
                                               const TRootCheck& rootCheck) {
  Reset();
  if (!bytes || count > static_cast<std::size_t>(INT_MAX)) {
    return EParse::kFailed;
  }
  xmlInitParser();
  xmlParserCtxt* context = xmlCreateMemoryParserCtxt(static_cast<const char*>(bytes), static_cast<int>(count));
  if (!context) {
    return EParse::kFailed;
  }
  return Parse(context, name, rootCheck);
}

TXmlReadTree::EParse TXmlReadTree::Parse(void* parserContext, const char* name, const TRootCheck& rootCheck) {
  const TParserContext context(static_cast<xmlParserCtxt*>(parserContext));
  // The options and the name as a library parse has them (xmlDoRead).
  xmlCtxtUseOptions(context.get(), kXmlParseOptions);
  if (name && context->input && !context->input->filename) {
    context->input->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(name)));
  }
  mArena = std::make_unique<TArena>();
  auto* document = mArena->Zeroed<xmlDoc>();
  document->type = XML_DOCUMENT_NODE;
  document->doc = document;
  document->standalone = -1;
  document->compression = -1;
  document->charset = XML_CHAR_ENCODING_UTF8;
  document->_private = const_cast<char*>(&gXmlReadTreeMark);

  TBuilder builder(*mArena, document, context.get(), rootCheck);
  context->_private = &builder;
  TBuilder::Install(*context->sax);
  xmlParseDocument(context.get());
  context->_private = nullptr;
  const bool wellFormed = context->wellFormed != 0 || context->recovery != 0;
  // The names of the nodes live in the parser's dictionary.
  if (context->dict) {
    mDictionary = context->dict;
    xmlDictReference(mDictionary);
  }
  if (const std::exception_ptr failure = builder.Failure()) {
    Reset();
    std::rethrow_exception(failure);
  }
  if (builder.NeedsLibraryTree()) {
    Reset();
    return EParse::kNeedsLibraryTree;
  }
  if (!wellFormed) {
    Reset();
    return EParse::kFailed;
  }
  mDocument = document;
  return EParse::kParsed;
}
