#pragma once

// TXmlReadTree: a parsed XML document for reading only, built from the parser's events into
// one arena instead of the library's own tree.
//
// The library builds its tree node by node on the heap and frees it node by node again; for a
// document of a few hundred thousand elements that is most of what parsing costs. A read tree
// holds the same nodes, the library's own node structs with the same links, names, texts and
// attributes as the library's tree of the same bytes, so that everything the reader asks of a
// tree (attributes, texts, first children, the serialised form of a fragment) answers the same.
// It is made by the parser with its event callbacks in place of the library's tree builder,
// with the tree builder's rules: adjacent texts and adjacent CDATA sections become one node,
// blanks between elements are dropped where the library drops them (the parser looks at the
// read tree's current node to decide, as it looks at its own tree's), attributes hold one text
// node each. Nodes, texts and attributes come from one arena, freed at once with the tree.
//
// A read tree must never reach library functions that change or free nodes (the upgrade
// processors do); nothing else tells it from the library's tree, except the application data
// of its nodes: the document's marks it as a read tree, and each element's counts its element
// children (CountElementChildren), so that a reader sizing a list of many elements finds the
// count without walking them. Documents the read tree does
// not cover are parsed again into the library's tree (kNeedsLibraryTree): those with a document
// type declaration (entities, defaulted attributes), with namespaces or prefixed names, and
// those the caller's root check refuses (a document the upgrade steps must change first). The
// parse stops where it meets them, before anything was read from it.
//
// Runs inside an XML scope; the parser's messages reach the last XML error as in a library
// parse with the same options.

#include "base/text/String.h"

#include <cstddef>
#include <functional>
#include <memory>

struct _xmlDict;
struct _xmlDoc;
struct _xmlNode;

// The element children of an element: counted while a read tree was built, else by walking
// the children (an element of the library's tree).
std::size_t CountElementChildren(const _xmlNode* element);

class TXmlReadTree {
public:
  enum class EParse {
    kParsed,
    // Not well-formed, or the file could not be read: the last XML error tells why.
    kFailed,
    // Parse it into the library's tree instead.
    kNeedsLibraryTree,
  };
  // Asked with the root element as soon as it was read (attributes included, no content yet):
  // true sends the document to the library's tree.
  using TRootCheck = std::function<bool(_xmlNode* root)>;

  TXmlReadTree();
  ~TXmlReadTree();
  TXmlReadTree(const TXmlReadTree&) = delete;
  TXmlReadTree& operator=(const TXmlReadTree&) = delete;

  // Parses a file through the file glue (XmlLibrary.h), with the options of every parse. A
  // failure of the glue is thrown as ParseXmlFile throws it.
  EParse ParseFile(const TString& path, const TRootCheck& rootCheck = nullptr);
  // Parses bytes; `name` is the document's name in the library's messages.
  EParse ParseMemory(const void* bytes, std::size_t count, const char* name,
                     const TRootCheck& rootCheck = nullptr);

  // The parsed document after kParsed; null otherwise. Lives as long as the tree (or the next
  // parse).
  _xmlDoc* Document() const { return mDocument; }

private:
  class TArena;
  class TBuilder;
  EParse Parse(void* parserContext, const char* name, const TRootCheck& rootCheck);
  void Reset();

  std::unique_ptr<TArena> mArena;
  _xmlDict* mDictionary = nullptr;
  _xmlDoc* mDocument = nullptr;
};
