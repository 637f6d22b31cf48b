#pragma once

// XML upgrade processors: small rewriting operations on a parsed document, addressed by XPath
// 1.0 expressions ("//Devices/Device/IsBypassed", with predicates and functions such as
// contains(), starts-with() and name()). The steps of a document translator
// (DocumentTranslator.h) are lists of them; every processor of one step runs against the same
// XPath context of the whole document.
//
// Every expression is evaluated as UTF-8 by the library's XPath engine. An expression that
// cannot be evaluated (a syntax error, an unknown function) throws TReadableException with the
// processor's message; a result that is no node set, or an empty one, leaves the document
// alone. The matches are taken in document order; "last match first" processors work from the
// end of the document backwards, so that a match inside another is handled before the outer
// one is replaced or removed.
//
// Only element matches receive new children or attributes: text, attribute and namespace
// nodes have no place for them. A node that an earlier part of the same processor already
// took out of the document (a match inside a moved or removed match) is skipped, and nodes
// taken out are freed when the processor has finished, so that no match is touched after it
// was freed.
//
// Processors are made at start-up and then only read: Process is const and may run on any
// thread, one document per thread.

#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"

struct _xmlXPathContext;

class TXmlProcessor : public TReferenceCountable {
public:
  // Rewrites the context's document. Throws TReadableException.
  virtual void Process(_xmlXPathContext* context) const = 0;
};

// Appends a new child element with the name and the value text (plain text, no markup) as its
// content to each match; an empty value makes an empty element. Last match first.
class TAddNodeXmlProcessor : public TXmlProcessor {
public:
  TAddNodeXmlProcessor(const TString& path, const TString& name, const TString& value);
  void Process(_xmlXPathContext* context) const override;

private:
  TString mPath;
  TString mName;
  TString mValue;
};

// Unlinks each match and frees it. Last match first.
class TRemoveNodeXmlProcessor : public TXmlProcessor {
public:
  explicit TRemoveNodeXmlProcessor(const TString& path);
  void Process(_xmlXPathContext* context) const override;

private:
  TString mPath;
};

// Gives each match (element or attribute) the new name. Last match first.
class TRenameNodeXmlProcessor : public TXmlProcessor {
public:
  TRenameNodeXmlProcessor(const TString& path, const TString& newName);
  void Process(_xmlXPathContext* context) const override;

private:
  TString mPath;
  TString mNewName;
};

// Sets the attribute to the value on each match, creating or overwriting it. First match first.
class TAddAttributeXmlProcessor : public TXmlProcessor {
public:
  TAddAttributeXmlProcessor(const TString& path, const TString& attribute, const TString& value);
  void Process(_xmlXPathContext* context) const override;

private:
  TString mPath;
  TString mAttribute;
  TString mValue;
};

// Removes the attribute from each match that has it. First match first.
class TDeleteAttributeXmlProcessor : public TXmlProcessor {
public:
  TDeleteAttributeXmlProcessor(const TString& path, const TString& attribute);
  void Process(_xmlXPathContext* context) const override;

private:
  TString mPath;
  TString mAttribute;
};

// Sets the attribute to the value on each match that has it; matches without it stay as they
// are. Last match first.
class TChangeAttributeValueXmlProcessor : public TXmlProcessor {
public:
  TChangeAttributeValueXmlProcessor(const TString& path, const TString& attribute, const TString& value);
  void Process(_xmlXPathContext* context) const override;

private:
  TString mPath;
  TString mAttribute;
  TString mValue;
};

// Replaces the content of each match (its children, or the text of an attribute or text node)
// by the value text. Last match first.
class TChangeNodeValueXmlProcessor : public TXmlProcessor {
public:
  TChangeNodeValueXmlProcessor(const TString& path, const TString& value);
  void Process(_xmlXPathContext* context) const override;

private:
  TString mPath;
  TString mValue;
};

// The conversion of an old value text into the new one.
using TXmlValueConversion = void (*)(TString& result, const TString& oldText);

// Converts a value of each match: an element with a "value" attribute has that attribute
// converted and its content left alone; otherwise a match that holds text (an element whose
// children are all text, an attribute, a text node) has that text converted, the result
// replacing its content. Last match first.
class TConvertNodeValueXmlProcessor : public TXmlProcessor {
public:
  TConvertNodeValueXmlProcessor(const TString& path, TXmlValueConversion conversion);
  void Process(_xmlXPathContext* context) const override;

private:
  TString mPath;
  TXmlValueConversion mConversion;
};

// When both paths match the same number of nodes, the text content of the i-th source becomes
// the content of the i-th target; otherwise nothing happens. All source texts are read before
// the first target is written, so a target that holds a later source copies the source as it
// was.
class TCopyNodeValueXmlProcessor : public TXmlProcessor {
public:
  TCopyNodeValueXmlProcessor(const TString& sourcePath, const TString& targetPath);
  void Process(_xmlXPathContext* context) const override;

private:
  TString mSourcePath;
  TString mTargetPath;
};

// When both paths match: each node in turn has a deep copy appended as the last child of every
// target, and is then taken out of the document.
class TMoveNodeXmlProcessor : public TXmlProcessor {
public:
  TMoveNodeXmlProcessor(const TString& nodesPath, const TString& targetPath);
  void Process(_xmlXPathContext* context) const override;

private:
  TString mNodesPath;
  TString mTargetPath;
};

// The two for-each processors: for each match of the for-each path, with it as the context
// node, when the nodes path and the target path both match, a deep copy of every node is
// appended as the last child of every target. Inner paths that cannot be evaluated skip that
// match silently. The context node is restored afterwards.
class TForEachNodeXmlProcessor : public TXmlProcessor {
public:
  void Process(_xmlXPathContext* context) const override;

protected:
  // `move`: each node is taken out of the document after its copies were made.
  TForEachNodeXmlProcessor(const TString& forEachPath, const TString& nodesPath, const TString& targetPath,
                           bool move);

private:
  TString mForEachPath;
  TString mNodesPath;
  TString mTargetPath;
  bool mMove;
};

class TCopyForEachNodeXmlProcessor : public TForEachNodeXmlProcessor {
public:
  TCopyForEachNodeXmlProcessor(const TString& forEachPath, const TString& nodesPath,
                               const TString& targetPath)
      : TForEachNodeXmlProcessor(forEachPath, nodesPath, targetPath, false) {}
};

class TMoveForEachNodeXmlProcessor : public TForEachNodeXmlProcessor {
public:
  TMoveForEachNodeXmlProcessor(const TString& forEachPath, const TString& nodesPath,
                               const TString& targetPath)
      : TForEachNodeXmlProcessor(forEachPath, nodesPath, targetPath, true) {}
};
