/*
 * Turns the framework's virtual calls into lines of text, so a test can compare the order of calls
 * as a list of strings. Nodes and root write into a journal that the test supplies by raw pointer,
 * and their lines start with the node's label or with "root", which keeps calls from several
 * objects apart in one list. The test acts on the tree, then takes the lines and compares them.
 */
#pragma once

// Document nodes for the framework's tests: a root that records what its tree asks of it, and
// nodes that log their hooks into one shared journal.

#include "base/core/Ptr.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "document/ObservableList.h"

#include <string>
#include <vector>

// One line per hook or record call, in call order.
class TJournal {
public:
  void Add(const std::string& line) { mLines.push_back(line); }
  // Leaves an empty list behind, so each call returns just the lines added since the one before.
  std::vector<std::string> Take() { return std::exchange(mLines, {}); }

private:
  std::vector<std::string> mLines;
};

inline std::string JournalText(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// A node whose hooks write "<label> <hook>" lines.
class TJournalNode : public TDocumentNode {
public:
  // The journal may be null for nodes whose hooks do not matter. InitTypeName sees a TJournalNode
  // here, so a derived class has to call it again in its own constructor.
  TJournalNode(TJournal* journal, const char* label) : mJournal(journal), mLabel(label) { InitTypeName(); }

  // The hooks from here on replace the inherited ones and do not call them; a test node does
  // nothing but log.
  void OnModified() override { Log("modified"); }
  void OnAttachedToRoot(TDocumentRoot*) override { Log("attached to root"); }
  void OnDetachedFromRoot(TDocumentRoot*) override { Log("detached from root"); }
  void OnWillAttach() override { Log("will attach"); }
  void OnAttached() override { Log("attached"); }
  void OnWillDetach() override { Log("will detach"); }
  void OnDetached() override { Log("detached"); }
  // The suffix shows whether the loading flag was set while the hook ran: a node labelled "a"
  // writes "a before loading (loading)" or plain "a before loading".
  void OnBeforeLoading() override { Log(std::string("before loading") + (IsLoading() ? " (loading)" : "")); }
  // Combines the outcome with the loading flag, for example "a after loading false (loading)" when
  // a load fails and the flag is still set.
  void OnAfterLoading(bool succeeded) override {
    Log(std::string("after loading ") + (succeeded ? "true" : "false") + (IsLoading() ? " (loading)" : ""));
  }
  void OnPrepareSaving() override { Log("prepare saving"); }
  void OnBeforeSaving() override { Log("before saving"); }
  void OnAfterSaving(bool succeeded) override {
    Log(std::string("after saving ") + (succeeded ? "true" : "false"));
  }
  void OnResolveReferences() override { Log("resolve references"); }
  void OnBeginUndoRedo() override { Log("begin undo"); }
  void OnEndUndoRedo() override { Log("end undo"); }
  void OnModifiedCleared() override { Log("modified cleared"); }

  const std::string& Label() const { return mLabel; }

protected:
  // Protected, so that a derived node can add lines of its own under the same label.
  void Log(const std::string& hook) {
    if (mJournal) {
      mJournal->Add(mLabel + " " + hook);
    }
  }

private:
  // Not owned: a journal that was passed in has to outlive every hook call on this node.
  TJournal* mJournal;
  std::string mLabel;
};

// A root whose record operations write "root <operation> ..." lines; it records while told to.
class TRecordingRoot : public TDocumentRoot {
public:
  // The journal must not be null here, unlike for TJournalNode, because this class's Log writes to
  // it without asking.
  explicit TRecordingRoot(TJournal* journal) : mJournal(journal) { InitTypeName(); }

  // Public so that a test can switch it in the middle. It changes just the answer of
  // IsRecordingChangesOf, which is the same for every node; the logging overrides do not look at
  // it.
  bool mRecording = true;

  bool IsRecordingChangesOf(const TDocumentNode*) const override { return mRecording; }
  // Like the other record operations below, this replaces the TDocumentRoot version without
  // calling it, so a test sees the request and nothing is stored for undo by that version.
  void OnValueWillChange(TDocumentNode* node, TSerializable* observable) override {
    Log("value will change " + Path(node, observable));
  }
  void OnValueChanged(TDocumentNode* node, TSerializable* observable) override {
    Log("value changed " + Path(node, observable));
  }
  // List operations are logged with the list's name and the index, as in "root observable will
  // insert Points 2" for a list named Points. The value itself is left out.
  void OnObservableWillInsert(TObservableListBase* list, int index, TSerializable*) override {
    Log("observable will insert " + JournalText(list->Name()) + " " + std::to_string(index));
  }
  void OnObservableInserted(TObservableListBase* list, int index, TSerializable*) override {
    Log("observable inserted " + JournalText(list->Name()) + " " + std::to_string(index));
  }
  void OnObservableWillRemove(TObservableListBase* list, int index, TSerializable*) override {
    Log("observable will remove " + JournalText(list->Name()) + " " + std::to_string(index));
  }
  void OnObservableRemoved(TObservableListBase* list, int index, TSerializable*) override {
    Log("observable removed " + JournalText(list->Name()) + " " + std::to_string(index));
  }
  // A swap names the list once and then both indices in the order they were passed, so a test also
  // notices exchanged arguments.
  void OnObservablesWillSwap(TDocumentNode*, TObservableListBase* list, int a, int b) override {
    Log("observables will swap " + JournalText(list->Name()) + " " + std::to_string(a) + " " +
        std::to_string(b));
  }
  void OnObservablesSwapped(TDocumentNode*, TObservableListBase* list, int a, int b) override {
    Log("observables swapped " + JournalText(list->Name()) + " " + std::to_string(a) + " " +
        std::to_string(b));
  }
  // Lists of nodes are logged without a name. The mark from Parented tells instead whether the
  // element already had a parent when the call came, which pins the call to before or after the
  // attaching.
  void OnNodeWillInsert(TDocumentListBase*, int index, TDocumentNode* element) override {
    Log("node will insert " + std::to_string(index) + Parented(element));
  }
  void OnNodeInserted(TDocumentListBase*, int index, TDocumentNode* element) override {
    Log("node inserted " + std::to_string(index) + Parented(element));
  }
  void OnNodeWillRemove(TDocumentListBase*, int index, TDocumentNode* element) override {
    Log("node will remove " + std::to_string(index) + Parented(element));
  }
  void OnNodeRemoved(TDocumentListBase*, int index, TDocumentNode* element) override {
    Log("node removed " + std::to_string(index) + Parented(element));
  }
  void OnNodesWillSwap(TDocumentListBase*, int a, int b) override {
    Log("nodes will swap " + std::to_string(a) + " " + std::to_string(b));
  }
  void OnNodesSwapped(TDocumentListBase*, int a, int b) override {
    Log("nodes swapped " + std::to_string(a) + " " + std::to_string(b));
  }
  void OnByteBagWillChange(TDocumentByteBag*) override { Log("byte bag will change"); }
  void OnByteBagChanged(TDocumentByteBag*) override { Log("byte bag changed"); }
  // The interval is cut to a whole number: name "Move", mergeable, 2.9 gives "root maneuver Move
  // mergeable 2", and the same without merging gives "root maneuver Move 2".
  void SetManeuverName(const TString& name, bool mergeable, float interval) override {
    Log("maneuver " + JournalText(name) + (mergeable ? " mergeable " : " ") +
        std::to_string(static_cast<int>(interval)));
  }
  // These two are the root's own node hooks, not record operations; they share the "root" prefix.
  void OnAttachedToRoot(TDocumentRoot*) override { Log("attached to root"); }
  void OnModified() override { Log("modified"); }

private:
  void Log(const std::string& line) { mJournal->Add("root " + line); }
  // Asks the node for the path of its observable, so the line tells which value changed and not
  // just whose.
  static std::string Path(TDocumentNode* node, TSerializable* observable) {
    return JournalText(node->ObservablePathOf(observable));
  }
  // The text brings its own leading space, so a caller can append it directly after the index.
  static std::string Parented(TDocumentNode* element) { return element->Parent() ? " (parented)" : ""; }

  TJournal* mJournal;
};
