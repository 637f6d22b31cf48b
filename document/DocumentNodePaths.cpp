// The paths of document nodes and of their members.

#include "base/text/NumberFormatting.h"
#include "document/DocumentNode.h"
#include "document/ObservableList.h"
#include "document/Serializable.h"

namespace {

// One step of a path walk: the lookups match mText against their members and hand mRest on to
// whatever they found.
struct TComponent {
  TString mText;
  // The rest of the path after the component, starting with its "/"; empty at the end.
  TString mRest;
};

// The text between the leading "/" and the next one (or the end).
TComponent FirstComponent(const TString& path) {
  // For "/Tracks/Track[2]/Name" start is 1 and next is 7, giving "Tracks" and the rest
  // "/Track[2]/Name". A path without the leading slash works too. Callers rule out the empty path
  // first.
  const int start = path.CharAt(0) == u'/' ? 1 : 0;
  const int next = path.FindChar(u'/', start);
  return {path.SubString(start, next), next < 0 ? TString() : path.SubString(next)};
}

// The number between "[" and "]" of a component; -1 without "[", 0 when it does not parse.
int ComponentIndex(const TString& component) {
  // In "Track[2]" the brackets are at 5 and 7, so the text between them is "2". Indexes count from
  // 0.
  const int open = component.FindChar(u'[');
  if (open < 0) {
    return -1;
  }
  int index = 0;
  const int close = component.FindChar(u']', open + 1);
  StringToInt(index, component.SubString(open + 1, close));
  return index;
}

}  // namespace

// Built from the node upwards, each component put in front: "/Track[2]" first, then
// "/Tracks/Track[2]". If top is no ancestor, the walk ends at the topmost node and the path starts
// below that one.
TString TDocumentNode::PathOfNode(const TDocumentNode* top, const TDocumentNode* node) {
  if (node == top) {
    return TString(u"/");
  }
  TString path;
  for (const TDocumentNode* current = node; current && current != top;) {
    const TDocumentNode* parent = current->Parent();
    if (!parent) {
      break;
    }
    const int index = parent->NodeMemberIndexOf(current);
    // A node whose parent is set but which is not registered there adds no component; the walk
    // simply goes on.
    if (index >= 0) {
      TString component(u"/");
      component += parent->NodeMembers()[static_cast<std::size_t>(index)].mElementName;
      if (parent->IsDocumentList()) {
        component += FormatInt(index, TString(u"[%d]"));
      }
      path = component + path;
    }
    current = parent;
  }
  return path;
}

// Consumes one component and lets the found node resolve the rest. A trailing slash does no harm,
// as the rest "/" means the found node itself.
TDocumentNode* TDocumentNode::FindNodeByPath(const TString& path) const {
  if (path.IsEmpty()) {
    return nullptr;
  }
  if (path == u"/") {
    return const_cast<TDocumentNode*>(this);
  }
  const TComponent component = FirstComponent(path);
  TDocumentNode* found = nullptr;
  const int index = ComponentIndex(component.mText);
  if (index >= 0) {
    found = index < static_cast<int>(mNodeMembers.size())
                ? mNodeMembers[static_cast<std::size_t>(index)].mNode
                : nullptr;
  } else {
    // The first member with the name wins, so elements sharing one name can be told apart only by
    // index.
    for (const TNodeMember& member : mNodeMembers) {
      if (member.mElementName == component.mText) {
        found = member.mNode;
        break;
      }
    }
  }
  if (!found || component.mRest.IsEmpty()) {
    return found;
  }
  return found->FindNodeByPath(component.mRest);
}

// The path starts anew for each member because FindElementPath is handed it to extend: from
// "/Notes" it becomes "/Notes/Note[3]" when the element is found.
TString TDocumentNode::ObservablePathOf(const TSerializable* observable) const {
  for (const TObservableMember& member : mObservableMembers) {
    TString path(u"/");
    path += member.mElementName;
    if (member.mMember == observable) {
      return path;
    }
    if (member.mMember->IsObservableList() &&
        static_cast<const TObservableListBase*>(member.mMember)->FindElementPath(path, observable)) {
      return path;
    }
  }
  return TString();
}

TSerializable* TDocumentNode::FindObservableByPath(const TString& path) const {
  if (path.IsEmpty()) {
    return nullptr;
  }
  const TComponent component = FirstComponent(path);
  // The first member with a matching name decides; later ones are not tried. A plain value has
  // nothing below it, so "/Name/X" gives null, while for "/Notes/Note[3]" the list resolves
  // "/Note[3]".
  for (const TObservableMember& member : mObservableMembers) {
    if (!(member.mElementName == component.mText)) {
      continue;
    }
    if (!member.mMember->IsObservableList()) {
      return component.mRest.IsEmpty() ? member.mMember : nullptr;
    }
    auto* list = static_cast<TObservableListBase*>(member.mMember);
    return component.mRest.IsEmpty() ? list : TObservableListBase::FindElementByPath(list, component.mRest);
  }
  return nullptr;
}

TString TDocumentNode::MemberNameOf(const TSerializable* observable) const {
  for (const TObservableMember& member : mObservableMembers) {
    if (member.mMember == observable) {
      return member.mElementName;
    }
    if (member.mMember->IsObservableList()) {
      const auto* list = static_cast<const TObservableListBase*>(member.mMember);
      // FindElementPath is used only for its yes or no here; the path it builds is dropped.
      TString ignored;
      if (list->FindElementPath(ignored, observable)) {
        return list->Name();
      }
    }
  }
  return TString();
}
