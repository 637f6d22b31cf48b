#include "document/SerializableProxy.h"

#include "document/DocumentNode.h"
#include "document/DocumentTypeRegistry.h"
#include "document/NamingRules.h"
#include "document/XmlDocument.h"

void TSerializableProxyBase::AttachXmlNode(TXmlNode* node) {
  if (node) {
    mElementName = node->Name();
  }
}

void TSerializableProxyBase::SetBindingTypeName(TDocumentNode& node) const {
  node.XmlBinding().SetTypeName(
      mElementName.IsEmpty() ? DocumentTypeNameFromClassName(DynamicTypeNameOf(&node)) : mElementName);
}

TString TSerializableProxyBase::ToString() const {
  TDocumentNode* node = ProxiedNode();
  if (!node) {
    return TString();
  }
  SetBindingTypeName(*node);
  OnBeforeReadingOrWriting();
  OnBeforeWriting();
  TString text;
  node->XmlBinding().WriteComponent(text);
  OnAfterWriting();
  return text;
}

void TSerializableProxyBase::FromString(const TString& text) {
  Notify(kWillChange);
  TDocumentNode* node = ProxiedNode();
  if (node) {
    OnBeforeReadingOrWriting();
    SetBindingTypeName(*node);
    node->XmlBinding().ReadComponent(text);
    OnAfterReading();
  }
  Notify(kDidChange);
}
