#include "gui/widgets/LinearNodeTreeRepresentation.h"

#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"

#include <vector>

namespace {

void AppendTreeEntries(const TNodeListViewNode& node, int depth, TString& text) {
  const TString name = node.Name();
  // "?" delimits the entries: a name holding one (a file name may) cannot be stored, so the
  // node and its subtree are left out and the rest of the text still reads back.
  if (name.Find(TString(u"?"), 0) >= 0) {
    return;
  }
  text += TString(u"?") + IntToString(depth) + TString(u"?") + name;
  if (node.IsFolded()) {
    return;
  }
  for (const TPtr<TNodeListViewNode>& child : node.Children()) {
    AppendTreeEntries(*child, depth + 1, text);
  }
}

}  // namespace

TLinearNodeTreeRepresentation::TLinearNodeTreeRepresentation() = default;

TLinearNodeTreeRepresentation::~TLinearNodeTreeRepresentation() = default;

void TLinearNodeTreeRepresentation::SetRoot(const TPtr<TNodeListViewNode>& root) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpRoot = root;
}

TString TLinearNodeTreeRepresentation::ToString() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TString text;
  if (mpRoot) {
    AppendTreeEntries(*mpRoot, 0, text);
  }
  return text;
}

void TLinearNodeTreeRepresentation::FromString(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPtr<TNodeListViewNode> root;
  // The open path from the root to the last node read: entry d is the node at depth d.
  std::vector<TNodeListViewNode*> path;
  const int length = text.Length();
  int at = 0;
  // An entry needs at least "?d?n": a shorter rest reads nothing.
  while (length - at > 3 && text[at] == u'?') {
    const int depthEnd = text.Find(TString(u"?"), at + 1);
    if (depthEnd < 0) {
      break;
    }
    int32_t depth = -1;
    if (!StringToInt(depth, text.SubString(at + 1, depthEnd)) || depth < 0 ||
        depth > static_cast<int32_t>(path.size()) || (depth == 0 && root)) {
      break;
    }
    int nameEnd = text.Find(TString(u"?"), depthEnd + 1);
    if (nameEnd < 0) {
      nameEnd = length;
    }
    if (nameEnd == depthEnd + 1) {
      break;
    }
    const TPtr<TNodeListViewNode> node(new TNodeListViewNode(text.SubString(depthEnd + 1, nameEnd)));
    path.resize(static_cast<std::size_t>(depth));
    if (depth == 0) {
      root = node;
    } else {
      path.back()->SetFolded(false);
      path.back()->AddChild(node);
    }
    path.push_back(node.Get());
    at = nameEnd;
  }
  Notify(kWillChange);
  mpRoot = root;
  Notify(kDidChange);
}
