/*
 * Exposes a preset's two members as observable XML elements and registers the preset and its list
 * type by name.
 */
#include "gui/widgets/NodeListPreset.h"

#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"
#include "document/NamingRules.h"

TNodeListPreset::TNodeListPreset() { RegisterMembers(); }

TNodeListPreset::TNodeListPreset(const TPtr<TNodeListViewNode>& root, const TString& selectedNodeName) {
  mTreeInfo.SetRoot(root);
  // Set silently, so filling a new preset reports no change of name.
  mSelectedNodeName.SetValueSilently(selectedNodeName);
  RegisterMembers();
}

void TNodeListPreset::RegisterMembers() {
  // The element name is derived from this string, so changing the string also changes the name the
  // member is stored under.
  AddObservableMember(mTreeInfo, MemberNameToElementName(TString(u"mTreeInfo")), kXmlReadWrite);
  AddObservableMember(mSelectedNodeName, MemberNameToElementName(TString(u"mSelectedNodeName")), kXmlReadWrite);
  InitTypeName();
}

void RegisterNodeListPresetClasses() {
  RegisterDocumentClass<TNodeListPreset>(TString(u"TNodeListPreset"));
  RegisterDocumentClass<TDocumentList<TNodeListPreset>>(TString(u"TDocumentList<TNodeListPreset>"));
}
