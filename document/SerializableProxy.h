#pragma once

// TSerializableProxyBase: a serialisable that stands for a whole document node which is not
// itself observable, so that the node can be stored where a value is expected (the pattern
// lines of a pattern track). Its text is an XML document: the node's members rooted at the
// proxy's element name (the name of the binding node it is attached to) or, before it is
// attached, at the document type name of the node's class.
//
//   class TPatternLineProxy : public TSerializableProxy<TPatternLineNode> { ... };
//
// ToString calls OnBeforeReadingOrWriting, OnBeforeWriting, writes, then OnAfterWriting;
// FromString notifies 2, calls OnBeforeReadingOrWriting, reads, calls OnAfterReading and
// notifies 3.

#include "base/text/String.h"
#include "document/Serializable.h"

class TDocumentNode;

class TSerializableProxyBase : public TSerializable {
public:
  bool IsPlainText() const override { return false; }
  bool IsXmlFragment() const override { return true; }
  TString ToString() const override;
  void FromString(const TString& text) override;
  // Keeps the binding node's name as the element name.
  void AttachXmlNode(TXmlNode* node) override;

  const TString& ElementName() const { return mElementName; }

protected:
  virtual void OnAfterReading() = 0;
  virtual void OnBeforeWriting() const = 0;
  virtual void OnBeforeReadingOrWriting() const = 0;
  virtual void OnAfterWriting() const {}
  virtual TDocumentNode* ProxiedNode() const = 0;

private:
  // The binding's type name: the element name, or the class's document type name.
  void SetBindingTypeName(TDocumentNode& node) const;

  TString mElementName;
};

// The proxy of one node class; the instance gives the node and the hooks.
template <class TNode>
class TSerializableProxy : public TSerializableProxyBase {
public:
  TNode* Node() const { return static_cast<TNode*>(ProxiedNode()); }
};
