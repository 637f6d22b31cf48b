#pragma once

// CopyObservableValues: the assignment of a node whose members are plain observable values
// (preferences that a dialog edits on a copy and then hands back). Each named member takes the
// other's value through SetValue, so observers hear of each change and an equal value notifies
// nothing; assigning a node to itself changes nothing.
//
//   TWavImportPrefs& TWavImportPrefs::operator=(const TWavImportPrefs& other) {
//     return CopyObservableValues(*this, other, &TWavImportPrefs::mImportLoops,
//                                 &TWavImportPrefs::mAutoGuessBeatSync);
//   }

template <class TNode, class... TMembers>
TNode& CopyObservableValues(TNode& to, const TNode& from, TMembers TNode::*... members) {
  if (&to != &from) {
    ((to.*members).SetValue((from.*members).Value()), ...);
  }
  return to;
}
