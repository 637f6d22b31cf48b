#pragma once

// TNodeListPreset: the stored state of one tree view: the tree with its fold states
// ("TreeInfo", TLinearNodeTreeRepresentation) and the selected node's name
// ("SelectedNodeName"). The browsers keep their folder trees in these; an empty preset has no
// tree and no selected name. GUI thread.

#include "base/core/Ptr.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "gui/widgets/LinearNodeTreeRepresentation.h"

class TNodeListPreset : public TDocumentNode {
public:
  TNodeListPreset();
  TNodeListPreset(const TPtr<TNodeListViewNode>& root, const TString& selectedNodeName);

  TLinearNodeTreeRepresentation mTreeInfo;
  TObservableBaseType<TString> mSelectedNodeName;

private:
  void RegisterMembers();
};

// Registers TNodeListPreset and TDocumentList<TNodeListPreset> with the document classes, so
// that documents holding presets and lists of them read back.
void RegisterNodeListPresetClasses();
