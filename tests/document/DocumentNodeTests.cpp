/*
 * Exercises document nodes by building small trees, acting on them and comparing what happened
 * with literal expectations. The helper nodes and a recording root write labelled lines into one
 * shared journal, so a single ordered list shows which node was called, when, and relative to
 * which other node. Registration order and flags in the helper constructors determine the expected
 * bindings, pass orders and path indices, so a change there shifts many expected lists. Tests take
 * the journal once after setup to drop those lines, then take it again after each step they check.
 */
#include "document/DocumentNode.h"

#include "base/text/ReadableException.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"
#include "document/DocumentTypeRegistry.h"
#include "document/ObservableList.h"
#include "document/ValueTextFormatting.h"
#include "document/XmlDocument.h"
#include "tests/base/FileTestSupport.h"
#include "tests/document/DocumentTestNodes.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A node with one member of each kind and flag.
class TTestTrack : public TJournalNode {
public:
  // Members are bound in the order they are registered here, and the expected binding lists and
  // child indices rely on that order. The journal may be null; such a track contributes no lines
  // of its own.
  explicit TTestTrack(TJournal* journal = nullptr, const char* label = "track")
      : TJournalNode(journal, label) {
    // The element name is the member name without its prefix, so "mName" becomes "Name". The flags
    // add up: 2 for reading and writing plus 4 for undo gives the 6 seen in "Name:6".
    AddObservableMember(mName, MemberNameToElementName(TString(u"mName")), kXmlReadWrite | kUndoable);
    AddObservableMember(mGain, MemberNameToElementName(TString(u"mGain")), kXmlReadWrite);
    AddObservableMember(mVersion, MemberNameToElementName(TString(u"mVersion")), kXmlRead);
    // Flag 4 without an XML flag gives the member a path and undo recording but no child in the
    // binding, so the list registered next takes binding index 3, not 4.
    AddObservableMember(mSelection, MemberNameToElementName(TString(u"mSelection")), kUndoable);
    AddObservableListMember(mNotes, MemberNameToElementName(TString(u"mNotes")), kXmlReadWrite | kUndoable);
    AddObservableListMember(mRows, MemberNameToElementName(TString(u"mRows")), kXmlReadWrite);
    // Has to run in the body of the most derived constructor: while a base constructor runs, the
    // object's dynamic type is still the base class, so the final class name can't be found
    // earlier.
    InitTypeName();
  }

  TObservableBaseType<TString> mName;
  // The default differs from the values the tests load or clone (0.5 and 0.25), so a value that
  // was never transferred would show up as 1.
  TObservableBaseType<float> mGain{1.0f};
  TObservableBaseType<int> mVersion;
  TObservableBaseType<int> mSelection;
  TObservableList<TObservableBaseType<int>> mNotes;
  // The inner lists are elements of the outer one, which gives paths with two indices, such as
  // "/Rows/Row[1]/Row[1]".
  TObservableList<TObservableList<TObservableBaseType<int>>> mRows;
};

// A node with child nodes registered with different flags.
class TTestMixer : public TJournalNode {
public:
  explicit TTestMixer(TJournal* journal = nullptr, const char* label = "mixer")
      : TJournalNode(journal, label) {
    // The children share the mixer's journal but carry their own labels, so the order of calls
    // across parent and children can be read from one list.
    mpMain = new TTestTrack(journal, "main");
    mpMonitor = new TTestTrack(journal, "monitor");
    mpScratch = new TTestTrack(journal, "scratch");
    // The three registrations cover the flag combinations 6, 1 and 4. Their order also fixes the
    // member indices main 0, monitor 1 and scratch 2, which the pass orders and the indexed path
    // lookups depend on.
    AddNodeMember(mpMain.Get(), MemberNameToElementName(TString(u"mpMain")), kXmlReadWrite | kUndoable);
    AddNodeMember(mpMonitor.Get(), MemberNameToElementName(TString(u"mpMonitor")), kXmlRead);
    AddNodeMember(mpScratch.Get(), MemberNameToElementName(TString(u"mpScratch")), kUndoable);
    InitTypeName();
  }

  TPtr<TTestTrack> mpMain;
  TPtr<TTestTrack> mpMonitor;
  TPtr<TTestTrack> mpScratch;
};

// Saving fails before the binding is reached.
class TTestUnsavable : public TDocumentNode {
public:
  TTestUnsavable() { InitTypeName(); }
  // Preparing is the first saving pass, so the exception leaves before anything is written. Its
  // message is expected again inside the status text that a failed clone reports.
  void OnPrepareSaving() override { throw TReadableException(TString(u"The disk went away.")); }
};

namespace {

// A list class whose constructor leaves the binding's name as the framework's list made it.
class TUnnamedTestList : public TDocumentListBase {
public:
  bool ElementsAreLists() const override { return false; }
  bool NeedsTypeAttribute(const TDocumentNode*) const override { return false; }
};

class DocumentNodeTest : public DocumentFrameworkTest {
protected:
  // Lists the direct children of a binding as "name:flags", for example "Gain:2". Members
  // registered with flag 4 alone have no child and so don't appear, and neither do attributes or
  // deeper levels.
  static std::vector<std::string> BindingNames(const TXmlNode& binding) {
    std::vector<std::string> names;
    for (const TXmlNode::TChild& child : binding.Children()) {
      names.push_back(Utf8(child.Name()) + ":" + std::to_string(child.mNode->Flags()));
    }
    return names;
  }

  // GoogleTest builds a new fixture object for each test, so the journal starts empty. It also
  // outlives the nodes held by a test's local variables, which keep a plain pointer to it.
  TJournal mJournal;
};

}  // namespace

TEST_F(DocumentNodeTest, NodesAreNamedAfterTheirClass) {
  const TPtr<TTestTrack> track(new TTestTrack());
  EXPECT_EQ(Utf8(DynamicTypeNameOf(track.Get())), "TTestTrack");
  // A null node is accepted and yields the name of the base node class.
  EXPECT_EQ(Utf8(DynamicTypeNameOf(nullptr)), "TDocumentNode");
  EXPECT_EQ(Utf8(track->CppTypeName()), "TTestTrack");
  // The document type name is the C++ class name without its leading T: "TTestTrack" becomes
  // "TestTrack", and the base class gives "DocumentNode" below.
  EXPECT_EQ(Utf8(track->DocumentTypeName()), "TestTrack");
  EXPECT_EQ(Utf8(track->XmlBinding().TypeName()), "TestTrack") << "the final class names the binding";
  // Until then the binding has the names of the framework's own classes.
  const TPtr<TDocumentNode> plain(new TDocumentNode());
  EXPECT_EQ(Utf8(plain->XmlBinding().TypeName()), "DocumentNode");
  // This class doesn't call InitTypeName, so its binding shows the name set by the framework's
  // list class.
  const TPtr<TDocumentListBase> list(new TUnnamedTestList());
  EXPECT_EQ(Utf8(list->XmlBinding().TypeName()), "DocumentListBase");
  EXPECT_EQ(track->XmlBinding().DocumentNode(), track.Get());
  EXPECT_TRUE(track->XmlBinding().Name().IsEmpty()) << "a top node's binding has no name";
  EXPECT_FALSE(track->IsDocumentRoot());
  EXPECT_FALSE(track->IsDocumentList());
  EXPECT_FALSE(track->IsByteBag());
  EXPECT_TRUE(track->AcceptsXmlDocument());
  EXPECT_FALSE(track->IsExcludedFromSaving());
}

// Flag 2 binds a member for reading and writing, flag 1 for reading only, and flag 4 alone
// binds nothing; undoable members set the modified flags when the root records them.
TEST_F(DocumentNodeTest, MemberFlagsDecideBindingAndUndo) {
  const TPtr<TTestTrack> track(new TTestTrack(&mJournal));
  EXPECT_EQ(BindingNames(track->XmlBinding()),
            (std::vector<std::string>{"Name:6", "Gain:2", "Version:1", "Notes:6", "Rows:2"}));
  // The binding refers to the member objects themselves and not to copies. Index 3 is the notes
  // list because the selection, registered before it, has no binding child.
  EXPECT_EQ(track->XmlBinding().ChildAt(0)->Value(), &track->mName);
  EXPECT_EQ(track->XmlBinding().ChildAt(3)->Value(), &track->mNotes);
  EXPECT_EQ(track->XmlBinding().ChildAt(3)->ObservableList(), &track->mNotes);
  EXPECT_EQ(Utf8(track->mNotes.Name()), "Note") << "a list is named after its member";
  EXPECT_EQ(track->mNotes.Owner(), track.Get());

  const TPtr<TRecordingRoot> root(new TRecordingRoot(&mJournal));
  // The root is needed because recording goes through it. The lines written while attaching are
  // dropped right after, so the next list holds only the effects of the change.
  root->AddNodeMember(track.Get(), TString(u"Track"), TDocumentNode::kListElement);
  mJournal.Take();

  // The expected order is the rule to keep: the root hears of the change before it happens, then
  // the modified state travels from the track up to the root, and the root hears of the change
  // again afterwards.
  track->mSelection = 3;
  EXPECT_EQ(mJournal.Take(), (std::vector<std::string>{"root value will change /Selection", "track modified",
                                                       "root modified", "root value changed /Selection"}))
      << "flag 4 alone: no binding, but recorded";
  EXPECT_TRUE(track->IsModified());
  EXPECT_TRUE(track->IsBackupModified());
  EXPECT_TRUE(root->IsModified());

  track->mGain = 0.5f;
  EXPECT_TRUE(mJournal.Take().empty()) << "a member without flag 4 is not recorded";

  // With recording off, the change sets no modified flags and writes no lines. The value itself
  // still changes, so the next assignment uses a different text.
  root->mRecording = false;
  track->mName = TString(u"Lead");
  EXPECT_TRUE(mJournal.Take().empty()) << "nothing happens while the root records nothing";
  root->mRecording = true;
  track->mName = TString(u"Bass");
  // The four lines are will change, track modified, root modified and changed.
  EXPECT_EQ(mJournal.Take().size(), 4u) << "recorded again";

  // One recorded change sets both flags, but they are cleared separately, so clearing the modified
  // flag must leave the backup flag set.
  track->ClearModified();
  EXPECT_FALSE(track->IsModified());
  EXPECT_TRUE(track->IsBackupModified());
  track->ClearBackupModified();
  EXPECT_FALSE(track->IsBackupModified());
  EXPECT_TRUE(root->IsModified()) << "clearing goes down, not up";
  mJournal.Take();
}

TEST_F(DocumentNodeTest, UndoableListsAreRecordedAndTheirNewElementsToo) {
  const TPtr<TRecordingRoot> root(new TRecordingRoot(&mJournal));
  // Created without a journal, so the track writes no "track modified" line and each recorded step
  // below has three lines where the flag test has four.
  const TPtr<TTestTrack> track(new TTestTrack());
  root->AddNodeMember(track.Get(), TString(u"Track"), TDocumentNode::kListElement);
  mJournal.Take();

  // Each insertion is reported with the index it gets, 0 and then 1, with the modified line
  // between the two notices.
  track->mNotes.Append(60);
  track->mNotes.Append(64);
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"root observable will insert Note 0", "root modified",
                                      "root observable inserted Note 0", "root observable will insert Note 1",
                                      "root modified", "root observable inserted Note 1"}));
  *track->mNotes.At(1) = 65;
  EXPECT_EQ(mJournal.Take(), (std::vector<std::string>{"root value will change /Notes/Note[1]",
                                                       "root modified", "root value changed /Notes/Note[1]"}))
      << "an inserted element gets the value notifier";
  // Afterwards the element holding 65 is at index 0 and the one holding 60 at index 1. A swap is
  // reported as one operation and not as a removal and an insertion.
  track->mNotes.SwapElements(0, 1);
  EXPECT_EQ(mJournal.Take(), (std::vector<std::string>{"root observables will swap Note 0 1", "root modified",
                                                       "root observables swapped Note 0 1"}));
  // This is the element holding 65 after the swap. The count shows that elements added after
  // registration are observed too, and it is read before the element is removed.
  TObservableBaseType<int>* removed = track->mNotes.At(0);
  EXPECT_TRUE(track->ObservedCount(removed) > 0);
  track->mNotes.RemoveAt(0);
  EXPECT_EQ(mJournal.Take(), (std::vector<std::string>{"root observable will remove Note 0", "root modified",
                                                       "root observable removed Note 0"}));

  track->mRows.AppendNewElement();
  EXPECT_TRUE(mJournal.Take().empty()) << "a list without flag 4";

  // From here the checks concern the registration bookkeeping and not the journal.
  root->RemoveNodeMember(track.Get());
  // Removing a member hands back its element name and flags, here "Notes" and 6. For something
  // that isn't a member the flags are 0, which the last line of the test relies on.
  const TDocumentNode::TMemberRegistration registration = track->RemoveObservableMember(track->mNotes);
  EXPECT_EQ(Utf8(registration.mElementName), "Notes");
  EXPECT_EQ(registration.mFlags, 6);
  EXPECT_EQ(track->ObservedCount(track->mNotes.At(0)), 0) << "the element notifiers go with the member";
  // The node also observes the list's own insertion notifier; that has to go with the member, or
  // later insertions would still reach the node.
  EXPECT_EQ(track->ObservedCount(&track->mNotes.AddedObservable()), 0);
  EXPECT_EQ(BindingNames(track->XmlBinding()),
            (std::vector<std::string>{"Name:6", "Gain:2", "Version:1", "Rows:2"}));
  EXPECT_EQ(track->mNotes.XmlBinding(), nullptr);
  EXPECT_FALSE(track->HasObservableMember(track->mNotes));
  EXPECT_TRUE(track->HasObservableMember(track->mRows));
  EXPECT_EQ(track->RemoveObservableMember(track->mNotes).mFlags, 0) << "no member any more";
}

TEST_F(DocumentNodeTest, RemovingAValueMemberUndoesItsRegistration) {
  const TPtr<TRecordingRoot> root(new TRecordingRoot(&mJournal));
  const TPtr<TTestTrack> track(new TTestTrack());
  root->AddNodeMember(track.Get(), TString(u"Track"), TDocumentNode::kListElement);
  const TDocumentNode::TMemberRegistration registration = track->RemoveObservableMember(track->mName);
  EXPECT_EQ(Utf8(registration.mElementName), "Name");
  EXPECT_EQ(registration.mFlags, 6);
  mJournal.Take();
  // The track is still attached to a recording root, so the silence comes from the removed
  // registration and not from a missing root.
  track->mName = TString(u"Gone");
  EXPECT_TRUE(mJournal.Take().empty());
  EXPECT_EQ(BindingNames(track->XmlBinding()),
            (std::vector<std::string>{"Gain:2", "Version:1", "Notes:6", "Rows:2"}));
  EXPECT_TRUE(track->ObservablePathOf(&track->mName).IsEmpty());
}

// Moving a subtree into a rooted document calls OnAttachedToRoot once on every node, parents
// first; leaving calls OnDetachedFromRoot the same way.
TEST_F(DocumentNodeTest, AttachingToARootReachesEveryNodeOnceParentsFirst) {
  const TPtr<TRecordingRoot> root(new TRecordingRoot(&mJournal));
  const TPtr<TJournalNode> group(new TJournalNode(&mJournal, "group"));
  const TPtr<TTestMixer> mixer(new TTestMixer(&mJournal, "mixer"));
  mJournal.Take();
  // Attaching below a node that has no root calls only the two attach hooks, and only on the node
  // being added.
  group->AddNodeMember(mixer.Get(), TString(u"Mixer"), TDocumentNode::kXmlReadWrite);
  EXPECT_EQ(mJournal.Take(), (std::vector<std::string>{"mixer will attach", "mixer attached"}))
      << "no root yet";

  // The added node gets its own attach hooks first, then the walk goes depth first in registration
  // order. It includes scratch, which has no XML flag, so the walk covers node members and not the
  // binding.
  root->AddNodeMember(group.Get(), TString(u"Group"), TDocumentNode::kListElement);
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"group will attach", "group attached", "group attached to root",
                                      "mixer attached to root", "main attached to root",
                                      "monitor attached to root", "scratch attached to root"}));
  EXPECT_EQ(mixer->mpMain->GetDocumentRoot(), root.Get());
  EXPECT_EQ(root->GetDocumentRoot(), root.Get());
  EXPECT_EQ(group->Parent(), root.Get());

  const TPtr<TTestTrack> late(new TTestTrack(&mJournal, "late"));
  // The last argument is the insertion index. At 0 the new node goes ahead of main both in the
  // member list and in the binding, which is why late comes before main when the group is detached
  // below.
  mixer->AddNodeMember(late.Get(), TString(u"Late"), TDocumentNode::kXmlReadWrite, 0);
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"late will attach", "late attached", "late attached to root"}));
  EXPECT_EQ(mixer->NodeMembers()[0].mNode, late.Get()) << "inserted at its index";
  EXPECT_EQ(Utf8(mixer->XmlBinding().ChildAt(0)->Name()), "Late");

  const TDocumentNode::TMemberRegistration registration = root->RemoveNodeMember(group.Get());
  EXPECT_EQ(Utf8(registration.mElementName), "Group");
  // The group was added as a list element, and that constant comes back as 6, the same as reading
  // and writing plus undo.
  EXPECT_EQ(registration.mFlags, 6);
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"group will detach", "group detached", "group detached from root",
                                      "mixer detached from root", "late detached from root",
                                      "main detached from root", "monitor detached from root",
                                      "scratch detached from root"}));
  EXPECT_EQ(group->Parent(), nullptr);
  EXPECT_EQ(mixer->GetDocumentRoot(), nullptr);
  EXPECT_EQ(root->XmlBinding().ChildCount(), 0);
  // A second removal finds no member and reports flags of 0 instead of failing.
  EXPECT_EQ(root->RemoveNodeMember(group.Get()).mFlags, 0);
}

TEST_F(DocumentNodeTest, LoadingAndUndoFlagsFollowTheRegistrationsDownTheTree) {
  const TPtr<TJournalNode> parent(new TJournalNode(nullptr, "parent"));
  const TPtr<TTestMixer> mixer(new TTestMixer());
  // The parent is deliberately left in both states, without the matching closing calls, so that a
  // node added now has states to take over.
  parent->RunBeforeLoadingPass();
  parent->BeginUndoRedo();
  parent->AddNodeMember(mixer.Get(), TString(u"Mixer"), TDocumentNode::kXmlReadWrite);
  // The added node takes both states although its own registration has only flag 2. Below it the
  // registrations decide: main with 6 takes undo only, monitor with 1 takes loading only, and
  // scratch with 4 takes undo only.
  EXPECT_TRUE(mixer->IsLoading());
  EXPECT_TRUE(mixer->IsInUndoRedo());
  EXPECT_FALSE(mixer->mpMain->IsLoading()) << "registered without flag 1";
  EXPECT_TRUE(mixer->mpMonitor->IsLoading()) << "registered with flag 1";
  EXPECT_TRUE(mixer->mpMain->IsInUndoRedo()) << "registered with flag 4";
  EXPECT_FALSE(mixer->mpMonitor->IsInUndoRedo());
  EXPECT_TRUE(mixer->mpScratch->IsInUndoRedo());
}

TEST_F(DocumentNodeTest, LoadingRunsItsPassesAndAFailurePassesThrough) {
  const TSandbox sandbox;
  const TPtr<TTestMixer> mixer(new TTestMixer(&mJournal));
  // Sets the modified flags first, so the checks that loading cleared them can't pass by default.
  mixer->SetModified();
  mJournal.Take();
  const TString missing = sandbox.Path("missing.xml");
  // A try block is used here because the exact message is compared. FAIL returns from the test at
  // once, so the journal checks below run only after the expected exception.
  try {
    mixer->LoadFromXmlFile(missing);
    FAIL() << "no exception";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(Utf8(exception.Message()), "The XML file '" + Utf8(missing) + "' does not exist!");
  }
  // The closing pass still runs when loading fails and is told so by false. Scratch doesn't take
  // part because flag 4 alone doesn't bind it.
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"mixer before loading", "main before loading", "monitor before loading",
                                      "main after loading false", "monitor after loading false",
                                      "mixer after loading false"}))
      << "XML members only: parents first before, children first after";
  EXPECT_FALSE(mixer->IsLoading());
  EXPECT_FALSE(mixer->mpMain->IsLoading());
  EXPECT_FALSE(mixer->IsModified()) << "the after-loading pass clears both flags";
  EXPECT_FALSE(mixer->IsBackupModified());

  // The five bytes are space, carriage return, line feed, tab and space. Input with nothing but
  // white space is an error, and it still ends with the closing pass.
  EXPECT_THROW(mixer->LoadFromXmlMemory(" \r\n\t ", 5), TReadableException);
  EXPECT_EQ(mJournal.Take().back(), "mixer after loading false");
}

TEST_F(DocumentNodeTest, SavingRunsItsPassesOverTheWrittenMembers) {
  const TSandbox sandbox;
  const TPtr<TTestMixer> mixer(new TTestMixer(&mJournal));
  mixer->mpMain->AddTypeAttribute();
  // Puts in a wrong value so that the check below proves saving writes the current class name into
  // it.
  mixer->mpMain->TypeValue().SetValue(TString(u"Stale"));
  mJournal.Take();
  // The directory doesn't exist, so writing fails after the preparing passes have run.
  EXPECT_THROW(mixer->SaveToXmlFile(sandbox.Path("missing/out.xml"), TDocumentNode::kSaveAllMembers),
               TReadableException);
  // Preparing reaches the whole tree, while the passes before and after saving visit only the
  // mixer and main, the nodes that are written. Unlike after loading, the closing pass goes
  // parents first.
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"mixer prepare saving", "main prepare saving", "monitor prepare saving",
                                      "scratch prepare saving", "mixer before saving", "main before saving",
                                      "mixer after saving false", "main after saving false"}));
  EXPECT_EQ(Utf8(mixer->mpMain->TypeValue().Value()), "TestTrack") << "the type attribute is refreshed";
  // The file path is stored only by a successful save, as the next save shows.
  EXPECT_TRUE(mixer->XmlFilePath().IsEmpty());

  mixer->SaveToXmlFile(sandbox.Path("out.xml"), TDocumentNode::kSaveAllMembers);
  EXPECT_EQ(mJournal.Take().back(), "main after saving true");
  EXPECT_EQ(Utf8(mixer->XmlFilePath()), Utf8(sandbox.Path("out.xml")));

  std::vector<uint8_t> bytes;
  // Saving to memory runs the same closing pass with true, and the bytes can be read directly as
  // text.
  mixer->SaveToXmlMemory(bytes, 0);
  EXPECT_EQ(mJournal.Take().back(), "main after saving true");
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("<Main type=\"TestTrack\">"), std::string::npos) << text;
  EXPECT_EQ(text.find("<Monitor"), std::string::npos) << "read only";
  EXPECT_EQ(text.find("<Scratch"), std::string::npos) << "not bound";

  // References are resolved on monitor and scratch as well, whatever flags they were registered
  // with.
  mixer->RunResolveReferencesPass();
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"mixer resolve references", "main resolve references",
                                      "monitor resolve references", "scratch resolve references"}));
}

// A successful load runs the after-loading pass with true and then resolves references.
TEST_F(DocumentNodeTest, ASuccessfulLoadReadsTheMembersAndResolvesReferences) {
  const TPtr<TTestMixer> mixer(new TTestMixer(&mJournal));
  mixer->SetModified();
  mJournal.Take();
  // The text leaves out several bound members, such as the rows and main's version, and loading
  // still succeeds. The outer element carries the document type name of the mixer.
  const std::string text =
      "<TestMixer><Main><Name>Lead</Name><Gain>0.5</Gain><Notes><Note>4</Note></Notes></Main>"
      "<Monitor><Version>2</Version></Monitor></TestMixer>";
  mixer->LoadFromXmlMemory(text.data(), text.size());
  // Children finish loading before their parent, and references are resolved only after the whole
  // tree has loaded. That last pass also reaches scratch, which has no element in the text.
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"mixer before loading", "main before loading", "monitor before loading",
                                      "main after loading true", "monitor after loading true",
                                      "mixer after loading true", "mixer resolve references",
                                      "main resolve references", "monitor resolve references",
                                      "scratch resolve references"}));
  EXPECT_EQ(Utf8(mixer->mpMain->mName.Value()), "Lead");
  // Exact comparison works because 0.5 has an exact binary form; the same holds for 0.25 in the
  // clone test.
  EXPECT_EQ(mixer->mpMain->mGain.Value(), 0.5f);
  EXPECT_EQ(mixer->mpMain->mNotes.Count(), 1);
  EXPECT_EQ(mixer->mpMonitor->mVersion.Value(), 2) << "read-only members are read";
  EXPECT_FALSE(mixer->IsModified());
  EXPECT_TRUE(mixer->XmlFilePath().IsEmpty()) << "memory leaves the path";
}

TEST_F(DocumentNodeTest, UndoAndRedoPassesGoOverTheUndoableMembers) {
  const TPtr<TTestMixer> mixer(new TTestMixer(&mJournal));
  mJournal.Take();
  mixer->BeginUndoRedo();
  EXPECT_TRUE(mixer->mpScratch->IsInUndoRedo());
  EXPECT_FALSE(mixer->mpMonitor->IsInUndoRedo());
  mixer->EndUndoRedo();
  // Beginning goes parents first and ending goes children first. Monitor is left out because it
  // was registered without flag 4.
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"mixer begin undo", "main begin undo", "scratch begin undo",
                                      "main end undo", "scratch end undo", "mixer end undo"}));
  EXPECT_FALSE(mixer->mpMain->IsInUndoRedo());
  mixer->BeginUndoRedo();
  mJournal.Take();
  // Aborting resets the state over the same members but calls no end hooks, so code that relies on
  // those hooks must not expect them here.
  mixer->AbortUndoRedo();
  EXPECT_TRUE(mJournal.Take().empty()) << "no hooks";
  EXPECT_FALSE(mixer->IsInUndoRedo());
  EXPECT_FALSE(mixer->mpScratch->IsInUndoRedo());
}

TEST_F(DocumentNodeTest, ModifiedGoesUpToTheTop) {
  const TPtr<TTestMixer> mixer(new TTestMixer(&mJournal));
  mJournal.Take();
  // The change starts at the child and is reported upwards; the sibling monitor stays unmodified.
  mixer->mpMain->SetModified();
  EXPECT_EQ(mJournal.Take(), (std::vector<std::string>{"main modified", "mixer modified"}));
  EXPECT_TRUE(mixer->IsModified());
  EXPECT_FALSE(mixer->mpMonitor->IsModified());
  // Clearing goes the other way, parents first, and reaches monitor and scratch although they were
  // not modified.
  mixer->ClearModified();
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"mixer modified cleared", "main modified cleared",
                                      "monitor modified cleared", "scratch modified cleared"}));
  EXPECT_FALSE(mixer->mpMain->IsModified());
}

TEST_F(DocumentNodeTest, ManeuverNamesGoToTheRoot) {
  const TPtr<TRecordingRoot> root(new TRecordingRoot(&mJournal));
  const TPtr<TTestTrack> track(new TTestTrack());
  // Without a root there is nowhere to send the name, so the call is dropped silently and not kept
  // for a later attachment.
  track->SetManeuverName(TString(u"Rename"), 2000.0f);
  EXPECT_TRUE(mJournal.Take().empty()) << "no root";
  root->AddNodeMember(track.Get(), TString(u"Track"), TDocumentNode::kListElement);
  mJournal.Take();
  track->SetManeuverName(TString(u"Rename"), 2000.0f);
  EXPECT_EQ(mJournal.Take(), std::vector<std::string>{"root maneuver Rename 2000"});
}

TEST_F(DocumentNodeTest, NodePathsResolveAndRoundTrip) {
  const TPtr<TJournalNode> top(new TJournalNode(nullptr, "top"));
  const TPtr<TTestMixer> mixer(new TTestMixer());
  top->AddNodeMember(mixer.Get(), TString(u"Mixer"), TDocumentNode::kXmlReadWrite);
  EXPECT_EQ(Utf8(TDocumentNode::PathOfNode(top.Get(), top.Get())), "/");
  EXPECT_EQ(Utf8(TDocumentNode::PathOfNode(top.Get(), mixer->mpMonitor.Get())), "/Mixer/Monitor");
  EXPECT_EQ(Utf8(TDocumentNode::PathOfNode(mixer.Get(), mixer->mpMonitor.Get())), "/Monitor")
      << "below the top given";
  // The casts give the list one element type, which the braces need for deduction. Scratch is
  // among the nodes to show that paths also work for members without an XML binding.
  for (TDocumentNode* node :
       {static_cast<TDocumentNode*>(mixer.Get()), static_cast<TDocumentNode*>(mixer->mpMain.Get()),
        static_cast<TDocumentNode*>(mixer->mpScratch.Get())}) {
    EXPECT_EQ(top->FindNodeByPath(TDocumentNode::PathOfNode(top.Get(), node)), node);
  }
  EXPECT_EQ(top->FindNodeByPath(TString(u"/")), top.Get());
  EXPECT_EQ(top->FindNodeByPath(TString(u"/Mixer/Nothing")), nullptr);
  EXPECT_EQ(top->FindNodeByPath(TString(u"/Nothing")), nullptr);
  // With an index in brackets the name before it isn't compared: [2] picks the third node member,
  // scratch. An unreadable index counts as 0 and picks main, and [3] is past the end and gives
  // null.
  EXPECT_EQ(top->FindNodeByPath(TString(u"/Mixer/Any[2]")), mixer->mpScratch.Get())
      << "an index ignores the name";
  EXPECT_EQ(top->FindNodeByPath(TString(u"/Mixer/Any[x]")), mixer->mpMain.Get())
      << "an index that does not parse is 0";
  EXPECT_EQ(top->FindNodeByPath(TString(u"/Mixer/Any[3]")), nullptr) << "an index beyond the members";
}

TEST_F(DocumentNodeTest, MemberPathsResolveAndRoundTrip) {
  const TPtr<TTestTrack> track(new TTestTrack());
  track->mNotes.Append(1);
  TObservableBaseType<int>* second = track->mNotes.Append(2);
  auto* row = static_cast<TObservableList<TObservableBaseType<int>>*>(track->mRows.AppendNewElement());
  track->mRows.AppendNewElement();
  // The second row is filled and the first stays empty, so a path that picked the wrong row could
  // not find the cell.
  auto* lastRow = track->mRows.At(1);
  lastRow->Append(7);
  TObservableBaseType<int>* cell = lastRow->Append(8);

  // Each entry is checked in both directions, from member to path and back. Elements are named
  // after their list, so a cell in the second row at index 1 is "/Rows/Row[1]/Row[1]", and the
  // selection has a path although it isn't bound.
  const struct {
    TSerializable* mMember;
    const char* mPath;
    const char* mName;
  } cases[] = {
      {&track->mName, "/Name", "Name"},    {&track->mSelection, "/Selection", "Selection"},
      {&track->mNotes, "/Notes", "Notes"}, {second, "/Notes/Note[1]", "Note"},
      {row, "/Rows/Row[0]", "Row"},        {cell, "/Rows/Row[1]/Row[1]", "Row"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(track->ObservablePathOf(c.mMember)), c.mPath);
    EXPECT_EQ(track->FindObservableByPath(TString(c.mPath, TString::kEncodingUtf8)), c.mMember) << c.mPath;
    EXPECT_EQ(Utf8(track->MemberNameOf(c.mMember)), c.mName) << c.mPath;
  }
  // An observable that was never registered gives an empty path and an empty name, not an error.
  TObservableBaseType<int> stranger;
  EXPECT_TRUE(track->ObservablePathOf(&stranger).IsEmpty());
  EXPECT_TRUE(track->MemberNameOf(&stranger).IsEmpty());
  EXPECT_EQ(track->FindObservableByPath(TString(u"/Nothing")), nullptr);
  // A plain value has nothing below it, so a longer path ends in null and not in the value itself.
  EXPECT_EQ(track->FindObservableByPath(TString(u"/Name/More")), nullptr);
}

TEST_F(DocumentNodeTest, TypeAttributesAndCommentsExtendTheBinding) {
  const TPtr<TTestTrack> track(new TTestTrack());
  track->AddTypeAttribute();
  // The second call must add nothing, so callers needn't check whether the attribute is already
  // there.
  track->AddTypeAttribute();
  ASSERT_EQ(track->XmlBinding().Attributes().size(), 1u) << "one \"type\" attribute";
  EXPECT_EQ(Utf8(track->XmlBinding().Attributes()[0].mName), "type");
  // The attribute refers to the node's own type value, so a refresh of that value before saving
  // reaches the written text.
  EXPECT_EQ(track->XmlBinding().Attributes()[0].mValue.Get(), &track->TypeValue());
  EXPECT_EQ(Utf8(track->TypeValue().Value()), "TestTrack");

  // The comment becomes the last child of the binding with its outer spaces kept, and it has flag
  // 2 like a member that is written.
  track->AddXmlComment(TString(u" Levels in dB "));
  const TXmlNode* comment = track->XmlBinding().ChildAt(track->XmlBinding().ChildCount() - 1);
  EXPECT_TRUE(comment->IsCommentNode());
  EXPECT_EQ(Utf8(comment->Text()), " Levels in dB ");
  EXPECT_EQ(comment->Flags(), 2);
}

TEST_F(DocumentNodeTest, InstancesAndClonesNeedARegisteredClass) {
  const TPtr<TTestTrack> track(new TTestTrack());
  // These checks need the class to be unregistered when the test starts. The missing class is
  // answered with an empty pointer and no status message.
  EXPECT_FALSE(track->CreateInstance());
  EXPECT_FALSE(track->Clone()) << "an unregistered class gives none";
  EXPECT_TRUE(TakeStatusMessages().empty());

  RegisterDocumentClass<TTestTrack>(TString(u"TTestTrack"));
  EXPECT_TRUE(IsDocumentClassRegistered(TString(u"TTestTrack")));
  const TPtr<TDocumentNode> instance = track->CreateInstance();
  ASSERT_TRUE(instance);
  EXPECT_EQ(Utf8(DynamicTypeNameOf(instance.Get())), "TTestTrack");

  RegisterDocumentClass<TTestUnsavable>(TString(u"TTestUnsavable"));
  const TPtr<TTestUnsavable> unsavable(new TTestUnsavable());
  // Cloning goes through saving, where this class throws. The exception doesn't reach the caller:
  // the result is empty and the reason is put into a status message.
  EXPECT_FALSE(unsavable->Clone());
  EXPECT_EQ(
      TakeStatusMessages(),
      (std::vector<TRecordedStatus>{
          {"Fatal Error: Failed to create an object of type 'TTestUnsavable' (The disk went away.).", 2}}));
}

// A clone is a new node of the class with the written members' content; what is not written
// (flag 1, flag 4 alone) keeps the new node's defaults.
TEST_F(DocumentNodeTest, ClonesCopyTheWrittenMembers) {
  RegisterDocumentClass<TTestTrack>(TString(u"TTestTrack"));
  const TPtr<TTestTrack> track(new TTestTrack());
  // The values all differ from the defaults of a new track, so a copied member can be told from
  // one that was left alone.
  track->mName.SetValue(TString(u"Bass"));
  track->mGain.SetValue(0.25f);
  track->mVersion.SetValue(5);
  track->mSelection.SetValue(2);
  track->mNotes.Append(36);
  track->mRows.AppendNewElement();
  // Fills the nested list too, so the clone has to rebuild both levels and not just the number of
  // rows.
  static_cast<TObservableList<TObservableBaseType<int>>*>(track->mRows.ElementAt(0))->Append(9);
  const TPtr<TDocumentNode> clone = track->Clone();
  ASSERT_TRUE(clone);
  ASSERT_NE(clone.Get(), track.Get());
  const auto* copy = dynamic_cast<const TTestTrack*>(clone.Get());
  // Asserted and not merely expected, because the lines below dereference the pointer.
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Utf8(copy->mName.Value()), "Bass");
  EXPECT_EQ(copy->mGain.Value(), 0.25f);
  EXPECT_EQ(copy->mVersion.Value(), 0) << "read, but not written";
  EXPECT_EQ(copy->mSelection.Value(), 0) << "not bound";
  ASSERT_EQ(copy->mNotes.Count(), 1);
  EXPECT_EQ(copy->mNotes.At(0)->Value(), 36);
  ASSERT_EQ(copy->mRows.Count(), 1);
  EXPECT_EQ(copy->mRows.At(0)->At(0)->Value(), 9);
  // The clone belongs to no tree; the caller has to add it where it is wanted.
  EXPECT_EQ(copy->Parent(), nullptr);
  EXPECT_TRUE(TakeStatusMessages().empty());
}

TEST_F(DocumentNodeTest, ObservableStringsFillFormattingMarkers) {
  TObservableBaseType<TString> name(TString(u"Lead"));
  EXPECT_EQ(Utf8(FormatWithValueText(TString(u"Change %s"), name)), "Change Lead");
  // The markers are filled from left to right, the value's text first and then the extra string,
  // and the product marker is replaced in the same call.
  EXPECT_EQ(
      Utf8(FormatWithValueTextString(TString(u"'%s' of $MProductString in %s"), name, TString(u"Bank"))),
      "'Lead' of Korvane Lumbo in Bank");
}
