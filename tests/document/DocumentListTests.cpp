/*
 * Checks the list node, which has to keep its elements, its node members and its XML child
 * bindings in step while telling observers before and after a change. Nodes write their hooks to a
 * journal and a log observer turns list events into short lines, so the tests compare whole
 * sequences and the order counts. Elements enter by direct insertion, by name as the XML reader
 * does it, or from saved XML, and the tests follow naming, type attributes, paths and undo
 * recording through these routes. Classes made by name must be registered first, and the static
 * journal pointer decides where samples made by the registry write.
 */
#include "document/DocumentList.h"

#include "base/text/ReadableException.h"
#include "document/DocumentClassRegistry.h"
#include "document/XmlDocument.h"
#include "tests/document/DocumentTestNodes.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The default constructor exists for the class registry, whose creators pass no arguments; the
// journal therefore comes from a static pointer that a test sets around the load.
class TTestSample : public TJournalNode {
public:
  // Where samples made by the class registry write.
  static inline TJournal* sRegistryJournal = nullptr;

  TTestSample() : TTestSample(sRegistryJournal, "made") {}
  TTestSample(TJournal* journal, const char* label) : TJournalNode(journal, label) { InitTypeName(); }
};

class TTestSliceSample : public TTestSample {
public:
  // While the base constructor runs, the object's dynamic type is still TTestSample, so the name
  // is set again here and ends up as TestSliceSample.
  TTestSliceSample() { InitTypeName(); }
};

// Not derived from TTestSample, so the lists of samples below take it as an element after
// AddAllowedClass has named it.
class TTestEffect : public TJournalNode {
public:
  TTestEffect() : TJournalNode(nullptr, "effect") { InitTypeName(); }
};

// A list of samples with a value member of its own.
class TTestSampleListWithGain : public TDocumentList<TTestSample> {
public:
  TTestSampleListWithGain() {
    // Registered before the list has elements, yet its binding stays behind theirs: two samples
    // give the children Sample, Sample, Gain.
    AddObservableMember(mGain, TString(u"Gain"), kXmlReadWrite);
    InitTypeName();
  }
  TObservableBaseType<float> mGain;
};

// A sample with a few values, all undoable as a model's are.
class TTestTunedSample : public TDocumentNode {
public:
  // The lock test measures against this number of values per sample.
  static constexpr int kValueCount = 4;
  TTestTunedSample() {
    // The values share one element name, so on reading they are told apart by position: the fourth
    // Value element fills mValues[3].
    for (TObservableBaseType<int>& value : mValues) {
      AddObservableMember(value, TString(u"Value"), kXmlReadWrite | kUndoable);
    }
    InitTypeName();
  }
  TObservableBaseType<int> mValues[kValueCount];
};

class TTestTunedInstrument : public TDocumentNode {
public:
  TTestTunedInstrument() : mpSamples(new TDocumentList<TTestTunedSample>()) {
    // The member name also names the elements: a list registered as "Samples" reads and writes
    // "Sample" elements.
    AddNodeMember(mpSamples.Get(), TString(u"Samples"), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TPtr<TDocumentList<TTestTunedSample>> mpSamples;
};

// An instrument holding a list of samples under the member "Samples".
class TTestInstrument : public TJournalNode {
public:
  explicit TTestInstrument(TJournal* journal = nullptr) : TJournalNode(journal, "instrument") {
    mpSamples = new TDocumentList<TTestSample>();
    // MemberNameToElementName drops the "mp" prefix, which gives "Samples", the name seen in the
    // node paths below.
    AddNodeMember(mpSamples.Get(), MemberNameToElementName(TString(u"mpSamples")), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TPtr<TDocumentList<TTestSample>> mpSamples;
};

namespace {

// "added 2 @0", "removed 3 @1", "swapped 2 0<>1", "any 3 added".
class TListEventLog : public TObserver {
public:
  TListEventLog() : TObserver(kThreadRoleGui) {}

  // Registers for the three separate events. The combined event is left out, since its handler
  // OnAny is added by the one test that needs it.
  void Watch(TDocumentListBase& list) {
    list.AddedObservable().AddNotifier(this, &TListEventLog::OnAdded);
    list.RemovedObservable().AddNotifier(this, &TListEventLog::OnRemoved);
    list.SwappedObservable().AddNotifier(this, &TListEventLog::OnSwapped);
  }
  void OnAdded(TObservable* sender, int code) { LogElement("added", sender, code); }
  void OnRemoved(TObservable* sender, int code) { LogElement("removed", sender, code); }
  void OnSwapped(TObservable* sender, int code) {
    if (code < TObservable::kWillChange) {
      return;
    }
    const auto* event = static_cast<TDocumentListElementsSwappedObservable*>(sender);
    // The line holds the indices and then the labels of the nodes as the event names them, for
    // example "swapped 2 0<>2 a,c".
    mLines.push_back("swapped " + std::to_string(code) + " " + std::to_string(event->FirstIndex()) + "<>" +
                     std::to_string(event->SecondIndex()) + " " + Label(event->FirstNode()) + "," +
                     Label(event->SecondNode()));
  }
  void OnAny(TObservable* sender, int code) {
    if (code < TObservable::kWillChange) {
      return;
    }
    // The combined event carries the original one as its cause. The kind is found by casting that
    // cause, and what is neither an addition nor a removal counts as a swap.
    TObservableOneShotBang* cause =
        static_cast<TDocumentListAddedRemovedOrSwappedObservable*>(sender)->Cause();
    const char* kind = dynamic_cast<TDocumentWasAddedObservable*>(cause)     ? "added"
                       : dynamic_cast<TDocumentWasRemovedObservable*>(cause) ? "removed"
                                                                             : "swapped";
    mLines.push_back("any " + std::to_string(code) + " " + kind);
  }

  std::vector<std::string> Take() { return std::exchange(mLines, {}); }

private:
  static std::string Label(TDocumentNode* node) {
    // A node that is not a journal node has no label and shows as "?".
    auto* sample = dynamic_cast<TJournalNode*>(node);
    return sample ? sample->Label() : "?";
  }
  void LogElement(const char* kind, TObservable* sender, int code) {
    if (code < TObservable::kWillChange) {
      return;
    }
    // The cast relies on this method being reached from the added and removed events alone, whose
    // senders share this base; a swap event has two nodes and goes through OnSwapped.
    const auto* event = static_cast<TDocumentListElementEvent*>(sender);
    // The parent is looked up at the moment of the event, so "parented" shows on which side of the
    // event the node is attached or detached.
    mLines.push_back(std::string(kind) + " " + std::to_string(code) + " @" + std::to_string(event->Index()) +
                     " " + Label(event->Node()) + (event->Node()->Parent() ? " parented" : ""));
  }
  std::vector<std::string> mLines;
};

class DocumentListTest : public DocumentFrameworkTest {
protected:
  // Lists the names in binding order, so a comparison checks order as well as naming.
  static std::vector<std::string> ChildNames(const TXmlNode& binding) {
    std::vector<std::string> names;
    for (const TXmlNode::TChild& child : binding.Children()) {
      names.push_back(Utf8(child.Name()));
    }
    return names;
  }
  // A fixture member, so it outlives the nodes a test body holds, which keep a plain pointer to
  // it.
  TJournal mJournal;
};

}  // namespace

TEST_F(DocumentListTest, InsertionsAndRemovalsAreToldBeforeAndAfter) {
  const TPtr<TTestInstrument> instrument(new TTestInstrument());
  TDocumentList<TTestSample>& samples = *instrument->mpSamples;
  EXPECT_TRUE(samples.IsDocumentList());
  EXPECT_EQ(Utf8(samples.ItemName()), "Sample") << "named after its member";
  const TPtr<TListEventLog> log(new TListEventLog());
  log->Watch(samples);

  const TPtr<TTestSample> kick(new TTestSample(nullptr, "kick"));
  samples.AppendNode(kick.Get());
  EXPECT_EQ(log->Take(), (std::vector<std::string>{"added 2 @0 kick parented", "added 3 @0 kick parented"}))
      << "the undo notifier of the instrument parents the node before anybody hears of it";
  EXPECT_EQ(kick->Parent(), &samples);
  // Parent() is the list itself, while GetParentNode() gives the node that owns the list.
  EXPECT_EQ(kick->GetParentNode(), instrument.Get()) << "the parent node skips the list";
  EXPECT_EQ(samples.IndexOf(kick.Get()), 0);
  EXPECT_EQ(samples.At(0), kick.Get());

  samples.RemoveAt(0);
  // The first event comes while the node is still in the tree and the second after it has left, so
  // "parented" is missing from the second.
  EXPECT_EQ(log->Take(), (std::vector<std::string>{"removed 2 @0 kick parented", "removed 3 @0 kick"}));
  EXPECT_EQ(kick->Parent(), nullptr);
  EXPECT_EQ(samples.Count(), 0);
  EXPECT_EQ(samples.IndexOf(kick.Get()), -1) << "no element";
  EXPECT_EQ(samples.XmlBinding().ChildCount(), 0);
  // An index with no element behind it is ignored: no event and no exception.
  samples.RemoveAt(0);
  EXPECT_TRUE(log->Take().empty()) << "nothing to remove";
}

TEST_F(DocumentListTest, ElementsBecomeMembersWithBindingsInListOrder) {
  TDocumentList<TTestSample> samples;
  // No owner registers this list, so no member name supplies the item name and it is set by hand.
  samples.SetItemName(TString(u"Sample"));
  for (const char* label : {"a", "c"}) {
    samples.AppendNode(new TTestSample(nullptr, label));
  }
  // Inserting "b" at 1 turns a, c into a, b, c; the index 99 on the next insertion is beyond the
  // end, so "z" lands at 3.
  samples.InsertNode(new TTestSample(nullptr, "b"), 1);
  samples.InsertNode(new TTestSample(nullptr, "z"), 99);
  ASSERT_EQ(samples.Count(), 4);
  // One index must mean the same element in the sequence, the node members and the binding's
  // children. Code that changes one of the three has to change the others.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(samples.NodeMembers()[static_cast<std::size_t>(i)].mNode, samples.ElementAt(i));
    EXPECT_EQ(samples.NodeMembers()[static_cast<std::size_t>(i)].mFlags, TDocumentNode::kListElement);
    EXPECT_EQ(samples.XmlBinding().ChildAt(i), &samples.ElementAt(i)->XmlBinding());
  }
  EXPECT_EQ(static_cast<TTestSample*>(samples.ElementAt(1))->Label(), "b");
  EXPECT_EQ(static_cast<TTestSample*>(samples.ElementAt(3))->Label(), "z") << "an index beyond appends";
  EXPECT_EQ(ChildNames(samples.XmlBinding()),
            (std::vector<std::string>{"Sample", "Sample", "Sample", "Sample"}));
  EXPECT_FALSE(samples.XmlBinding().HasUniqueNames());

  const TPtr<TListEventLog> log(new TListEventLog());
  log->Watch(samples);
  // The order goes from a, b, c, z to c, b, a, z. The second event still says a,c although index 0
  // now holds c, so an observer must not look the nodes up by index to learn their roles.
  samples.SwapElements(0, 2);
  EXPECT_EQ(log->Take(), (std::vector<std::string>{"swapped 2 0<>2 a,c", "swapped 3 0<>2 a,c"}))
      << "both events hold the same nodes in the same roles";
  EXPECT_EQ(static_cast<TTestSample*>(samples.ElementAt(0))->Label(), "c");
  EXPECT_EQ(samples.NodeMembers()[0].mNode, samples.ElementAt(0));
  EXPECT_EQ(samples.XmlBinding().ChildAt(0), &samples.ElementAt(0)->XmlBinding());
  EXPECT_EQ(samples.XmlBinding().ChildAt(2), &samples.ElementAt(2)->XmlBinding());

  // Erasing "b" at 1 leaves c, a, z, and the returned iterator points at the element that moved
  // into its place, "a".
  auto next = samples.EraseNode(samples.Elements().cbegin() + 1);
  EXPECT_EQ(next->Get(), samples.ElementAt(1));
  EXPECT_EQ(log->Take(), (std::vector<std::string>{"removed 2 @1 b parented", "removed 3 @1 b"}));
  samples.Clear();
  // Clearing tells of each removal on its own. Going from the back, an index is right when it is
  // told and the remaining elements keep theirs: 2, 1, 0.
  EXPECT_EQ(log->Take(),
            (std::vector<std::string>{"removed 2 @2 z parented", "removed 3 @2 z", "removed 2 @1 a parented",
                                      "removed 3 @1 a", "removed 2 @0 c parented", "removed 3 @0 c"}))
      << "from the back";
}

TEST_F(DocumentListTest, TheCombinedEventRepeatsEveryChange) {
  TDocumentList<TTestSample> samples;
  const TPtr<TListEventLog> log(new TListEventLog());
  samples.GetAddedRemovedOrSwappedObservable().AddNotifier(log.Get(), &TListEventLog::OnAny);
  samples.AppendNode(new TTestSample());
  samples.AppendNode(new TTestSample());
  samples.SwapElements(0, 1);
  samples.RemoveAt(1);
  EXPECT_EQ(log->Take(),
            (std::vector<std::string>{"any 2 added", "any 3 added", "any 2 added", "any 3 added",
                                      "any 2 swapped", "any 3 swapped", "any 2 removed", "any 3 removed"}));
  // Repeated calls must return the same object, or observers added through an earlier call would
  // be cut off from later events.
  EXPECT_EQ(&samples.GetAddedRemovedOrSwappedObservable(), &samples.GetAddedRemovedOrSwappedObservable());
}

// A list of one class names its elements with its item name and gives an element of a
// subclass a "type" attribute; a list of several classes names each element after its class.
TEST_F(DocumentListTest, ElementsAreNamedAfterTheListOrAfterTheirClass) {
  TDocumentList<TTestSample> samples;
  samples.SetItemName(TString(u"Sample"));
  const TPtr<TTestSample> plain(new TTestSample());
  const TPtr<TTestSliceSample> slice(new TTestSliceSample());
  samples.AppendNode(plain.Get());
  samples.AppendNode(slice.Get());
  EXPECT_EQ(ChildNames(samples.XmlBinding()), (std::vector<std::string>{"Sample", "Sample"}));
  // An element of the list's own class needs no mark, because the item name already leads back to
  // that class.
  EXPECT_FALSE(plain->XmlBinding().HasAttribute(TString(u"type")));
  ASSERT_TRUE(slice->XmlBinding().HasAttribute(TString(u"type"))) << "a subclass element carries its type";
  EXPECT_EQ(Utf8(slice->TypeValue().Value()), "TestSliceSample");
  EXPECT_FALSE(samples.NeedsTypeAttributeFor(plain.Get()));
  EXPECT_TRUE(samples.NeedsTypeAttributeFor(slice.Get()));

  TDocumentList<TTestSample> mixed;
  mixed.SetItemName(TString(u"Item"));
  // A second allowed class switches the naming: the item name "Item" gives way to "TestSample" and
  // "TestEffect", and both elements carry a type.
  mixed.AddAllowedClass(StoredClassNameOf<TTestEffect>());
  const TPtr<TTestSample> sample(new TTestSample());
  const TPtr<TTestEffect> effect(new TTestEffect());
  mixed.AppendNode(sample.Get());
  mixed.AppendNode(effect.Get());
  EXPECT_EQ(ChildNames(mixed.XmlBinding()), (std::vector<std::string>{"TestSample", "TestEffect"}));
  EXPECT_TRUE(sample->XmlBinding().HasAttribute(TString(u"type")));
  EXPECT_TRUE(effect->XmlBinding().HasAttribute(TString(u"type")));
  // Without a node there is no class to name, so the item name is used.
  EXPECT_EQ(Utf8(mixed.ElementNameFor(nullptr)), "Item");
  EXPECT_FALSE(mixed.XmlBinding().HasUniqueNames()) << "several classes: found by position";

  TDocumentList<TTestSample> named;
  named.AddAllowedClass(StoredClassNameOf<TTestEffect>());
  // The names follow the order of the classes: the first belongs to the list's own class, the
  // second to the class added above. Such a name identifies the class, so no type attribute is
  // written.
  named.SetElementNames({TString(u"Sample"), TString(u"Effect")});
  const TPtr<TTestEffect> namedEffect(new TTestEffect());
  named.AppendNode(namedEffect.Get());
  EXPECT_EQ(ChildNames(named.XmlBinding()), std::vector<std::string>{"Effect"}) << "the per-class name";
  EXPECT_FALSE(namedEffect->XmlBinding().HasAttribute(TString(u"type")));
}

// A list of several classes whose owner asks for types on subclasses only: elements are named
// by their class, the list's own class carries no type, and both read back by their names.
TEST_F(DocumentListTest, AListOfSeveralClassesCanMarkOnlyItsSubclasses) {
  // Needed for the second half of the test, where elements are made from names; the nodes in the
  // first half are constructed directly.
  RegisterDocumentClass<TTestSample>(TString(u"TTestSample"));
  RegisterDocumentClass<TTestSliceSample>(TString(u"TTestSliceSample"));
  RegisterDocumentClass<TTestEffect>(TString(u"TTestEffect"));
  TDocumentList<TTestSample> mixed;
  mixed.AddAllowedClass(StoredClassNameOf<TTestSliceSample>());
  mixed.AddAllowedClass(StoredClassNameOf<TTestEffect>());
  // With this set, a list of several classes still names elements by class, but the plain sample
  // carries no type while the slice does.
  mixed.SetTypesOnlyForSubclasses(true);
  const TPtr<TTestSample> plain(new TTestSample());
  const TPtr<TTestSliceSample> slice(new TTestSliceSample());
  mixed.AppendNode(plain.Get());
  mixed.AppendNode(slice.Get());
  EXPECT_EQ(ChildNames(mixed.XmlBinding()), (std::vector<std::string>{"TestSample", "TestSliceSample"}));
  EXPECT_FALSE(plain->XmlBinding().HasAttribute(TString(u"type")));
  EXPECT_TRUE(slice->XmlBinding().HasAttribute(TString(u"type")));

  TDocumentList<TTestSample> read;
  read.AddAllowedClass(StoredClassNameOf<TTestSliceSample>());
  read.AddAllowedClass(StoredClassNameOf<TTestEffect>());
  read.SetTypesOnlyForSubclasses(true);
  // Puts the list into its loading state, as at the start of a read, before elements are requested
  // by name.
  read.RunBeforeLoadingPass();
  const struct {
    const char16_t* mName;
    const char* mClass;
  } byName[] = {{u"TestSample", "TTestSample"}, {u"TestEffect", "TTestEffect"}, {u"TestSliceSample", "TTestSliceSample"}};
  for (const auto& element : byName) {
    // The argument false says that the name is an element name. It is matched with the allowed
    // classes, so "TestEffect" leads to TTestEffect although no type is given.
    TDocumentNode* made = read.AppendElementForXml(TString(element.mName), false);
    ASSERT_NE(made, nullptr) << element.mClass;
    EXPECT_EQ(Utf8(DynamicTypeNameOf(made)), element.mClass);
  }
  EXPECT_THROW(read.AppendElementForXml(TString(u"TestUnknown"), false), TReadableException)
      << "a name of no allowed class";
  TDocumentList<TTestSample> copy;
  copy.AddAllowedClass(StoredClassNameOf<TTestEffect>());
  copy.SetTypesOnlyForSubclasses(true);
  EXPECT_TRUE(copy.TypesOnlyForSubclasses());
}

TEST_F(DocumentListTest, NestedListsAreNamedWhenInserted) {
  TDocumentList<TDocumentList<TTestSample>> groups;
  // The inner list takes over "Group" unchanged, because the outer list's element class is itself
  // a list.
  groups.SetItemName(TString(u"Group"));
  EXPECT_TRUE(groups.ElementsAreLists());
  auto* group = new TDocumentList<TTestSample>();
  groups.AppendNode(group);
  EXPECT_EQ(Utf8(group->ItemName()), "Group") << "lists of lists pass their item name on";

  // Here the element class is a plain node, so a list put in is treated like a member called
  // "Banks" and gets the singular, "Bank".
  TDocumentList<TDocumentNode> any;
  any.SetItemName(TString(u"Banks"));
  auto* bank = new TDocumentList<TTestSample>();
  auto* named = new TDocumentList<TTestSample>();
  // Named before the insertion, which fills in a name only where there is none.
  named->SetItemName(TString(u"Own"));
  any.AppendNode(bank);
  any.AppendNode(named);
  EXPECT_EQ(Utf8(bank->ItemName()), "Bank");
  EXPECT_EQ(Utf8(named->ItemName()), "Own") << "a name it has stays";
}

TEST_F(DocumentListTest, ElementsForTheReaderAreMadeByTypeOrElementName) {
  RegisterDocumentClass<TTestSample>(TString(u"TTestSample"));
  RegisterDocumentClass<TTestSliceSample>(TString(u"TTestSliceSample"));
  RegisterDocumentClass<TTestEffect>(TString(u"TTestEffect"));

  TDocumentList<TTestSample> samples;
  samples.SetItemName(TString(u"Sample"));
  samples.RunBeforeLoadingPass();
  // The journal is set for one creation and cleared at once, so the entries checked below come
  // from that element alone.
  TTestSample::sRegistryJournal = &mJournal;
  TDocumentNode* byName = samples.AppendElementForXml(TString(u"Sample"), false);
  TTestSample::sRegistryJournal = nullptr;
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(Utf8(DynamicTypeNameOf(byName)), "TTestSample");
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"made before loading", "made will attach", "made attached"}))
      << "its before-loading pass runs before it is appended";
  // The element joins a list that is loading and so counts as loading too.
  EXPECT_TRUE(byName->IsLoading());
  // As a type name this picks the subclass, although the list's item name and own class say
  // otherwise.
  TDocumentNode* byType = samples.AppendElementForXml(TString(u"TestSliceSample"), true);
  ASSERT_NE(byType, nullptr);
  EXPECT_EQ(Utf8(DynamicTypeNameOf(byType)), "TTestSliceSample");
  EXPECT_EQ(samples.IndexOf(byType), 1) << "appended";
  EXPECT_NE(samples.AppendElementForXml(TString(u"Anything"), false), nullptr) << "one class: any name";

  TDocumentList<TTestSample> named;
  named.AddAllowedClass(StoredClassNameOf<TTestEffect>());
  named.SetElementNames({TString(u"Sample"), TString(u"Effect")});
  TDocumentNode* effect = named.AppendElementForXml(TString(u"Effect"), false);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(Utf8(DynamicTypeNameOf(effect)), "TTestEffect");

  TDocumentList<TTestSample> mixed;
  mixed.AddAllowedClass(StoredClassNameOf<TTestEffect>());
  // A name can fail as an element name or as a type. Both must end in the same message, quoting
  // the name that was asked for, and leave the list empty.
  const struct {
    const char16_t* mName;
    bool mIsType;
  } failures[] = {{u"Unknown", false}, {u"TestUnknown", true}};
  for (const auto& failure : failures) {
    try {
      mixed.AppendElementForXml(TString(failure.mName), failure.mIsType);
      FAIL() << "no exception";
    } catch (const TReadableException& exception) {
      EXPECT_EQ(Utf8(exception.Message()),
                "Fatal error while reading a document. Failed to create an object of type '" +
                    Utf8(TString(failure.mName)) + "'!");
    }
  }
  EXPECT_EQ(mixed.Count(), 0);

  TTestSampleListWithGain withGain;
  withGain.AddAllowedClass(StoredClassNameOf<TTestEffect>());
  // A null result differs from the exception above: the name is known, but it belongs to a value
  // of the list, so no element is made and the count stays 0.
  EXPECT_EQ(withGain.AppendElementForXml(TString(u"Gain"), false), nullptr)
      << "the element of a value member of the list";
  EXPECT_EQ(withGain.Count(), 0);
}

TEST_F(DocumentListTest, AListWithValueMembersFindsElementsByOccurrence) {
  TTestSampleListWithGain samples;
  samples.SetItemName(TString(u"Sample"));
  samples.AppendNode(new TTestSample());
  samples.AppendNode(new TTestSample());
  const TXmlNode& binding = samples.XmlBinding();
  // The value's binding follows the elements, so element index and child index agree.
  EXPECT_EQ(ChildNames(binding), (std::vector<std::string>{"Sample", "Sample", "Gain"}));
  EXPECT_FALSE(binding.HasUniqueNames());
  // The last argument counts occurrences from 0, so 1 finds the second Sample even though the
  // middle argument points at index 2, where Gain stands.
  EXPECT_EQ(binding.FindChild(TString(u"Sample"), 2, 1), binding.ChildAt(1));
  // With -1 as the occurrence and 0 in the middle, the first Sample is found.
  EXPECT_EQ(binding.FindChild(TString(u"Sample"), 0, -1), binding.ChildAt(0));
  EXPECT_EQ(binding.FindChild(TString(u"Gain"), 0, 0), binding.ChildAt(2));
  EXPECT_EQ(binding.FindChild(TString(u"Sample"), 0, 2), nullptr) << "fewer occurrences";
}

TEST_F(DocumentListTest, ABringBackThatFailsTakesTheInsertionBack) {
  TDocumentList<TTestSample> samples;
  samples.SetItemName(TString(u"Sample"));
  samples.AppendNode(new TTestSample(nullptr, "kept"));
  const TPtr<TTestSample> back(new TTestSample());
  try {
    // Three bytes of white space hold no document, so parsing fails once the insertion at index 0
    // has begun. The checks below see that elements, members, bindings and the parent are back as
    // they were.
    samples.InsertNodeFromXml(back.Get(), "  \n", 3, 0);
    FAIL() << "no exception";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(Utf8(exception.Message()), "Failed to parse a memory XML file (The document is empty)!");
  }
  EXPECT_EQ(samples.Count(), 1);
  // A member left behind here would shift later indices, since element i has to be member i.
  EXPECT_EQ(samples.NodeMembers().size(), 1u) << "the element indices stay those of the members";
  EXPECT_EQ(samples.XmlBinding().ChildCount(), 1);
  EXPECT_EQ(back->Parent(), nullptr);
}

// A removed element comes back from its XML between the insertion's brackets: attached and
// loaded before it takes its place in the sequence.
TEST_F(DocumentListTest, ABringBackLoadsTheNodeFromItsXml) {
  // Loading makes the samples from their stored names, so both classes must be registered before
  // the bytes are read back.
  RegisterDocumentClass<TTestSample>(TString(u"TTestSample"));
  RegisterDocumentClass<TTestSliceSample>(TString(u"TTestSliceSample"));
  const TPtr<TTestInstrument> instrument(new TTestInstrument());
  instrument->mpSamples->AppendNode(new TTestSample(nullptr, "a"));
  instrument->mpSamples->AppendNode(new TTestSliceSample());
  std::vector<uint8_t> bytes;
  instrument->SaveToXmlMemory(bytes, 0);

  TDocumentList<TTestInstrument> instruments;
  instruments.SetItemName(TString(u"Instrument"));
  instruments.AppendNode(new TTestInstrument());
  const TPtr<TListEventLog> log(new TListEventLog());
  log->Watch(instruments);
  // Starts with an empty sample list, so the two samples found in it later can only come from the
  // XML.
  const TPtr<TTestInstrument> back(new TTestInstrument(&mJournal));
  instruments.InsertNodeFromXml(back.Get(), bytes.data(), bytes.size(), 0);
  // This list is not an undoable member of another node, so no undo notifier has parented the node
  // by the first event, unlike in the test of insertions above.
  EXPECT_EQ(log->Take(), (std::vector<std::string>{"added 2 @0 instrument", "added 3 @0 instrument parented"}));
  // The node is attached first and then goes through the loading passes, so its loading hooks can
  // already rely on its parent.
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"instrument will attach", "instrument attached", "instrument before loading",
                                      "instrument after loading true", "instrument resolve references"}));
  ASSERT_EQ(instruments.Count(), 2);
  EXPECT_EQ(instruments.ElementAt(0), back.Get());
  ASSERT_EQ(back->mpSamples->Count(), 2);
  // The slice comes back as its own class because its type attribute was saved with it.
  EXPECT_EQ(Utf8(DynamicTypeNameOf(back->mpSamples->ElementAt(1))), "TTestSliceSample");
  EXPECT_EQ(ChildNames(instruments.XmlBinding()), (std::vector<std::string>{"Instrument", "Instrument"}));
}

TEST_F(DocumentListTest, NodePathsCountTheElementsOfLists) {
  const TPtr<TJournalNode> song(new TJournalNode(nullptr, "song"));
  const TPtr<TDocumentList<TTestInstrument>> tracks(new TDocumentList<TTestInstrument>());
  song->AddNodeMember(tracks.Get(), TString(u"Tracks"), TDocumentNode::kXmlReadWrite);
  // The item name is the singular of the member name and is set by the registration, not by the
  // first element.
  EXPECT_EQ(Utf8(tracks->ItemName()), "Track");
  for (int i = 0; i < 3; ++i) {
    tracks->AppendNode(new TTestInstrument());
  }
  TTestInstrument* third = tracks->At(2);
  third->mpSamples->AppendNode(new TTestSample());
  TDocumentNode* sample = third->mpSamples->ElementAt(0);
  // Positions count from 0, so the third track is Track[2], and the path leaves out the name of
  // the node it starts from.
  EXPECT_EQ(Utf8(TDocumentNode::PathOfNode(song.Get(), third)), "/Tracks/Track[2]");
  EXPECT_EQ(Utf8(TDocumentNode::PathOfNode(song.Get(), sample)), "/Tracks/Track[2]/Samples/Sample[0]");
  // A path must lead back to the node it was made from, for lists and for elements, at both
  // depths.
  for (TDocumentNode* node : {static_cast<TDocumentNode*>(tracks.Get()), static_cast<TDocumentNode*>(third),
                              static_cast<TDocumentNode*>(third->mpSamples.Get()), sample}) {
    EXPECT_EQ(song->FindNodeByPath(TDocumentNode::PathOfNode(song.Get(), node)), node)
        << Utf8(TDocumentNode::PathOfNode(song.Get(), node));
  }
  // Three tracks end at index 2, so index 3 gives null, not the last track.
  EXPECT_EQ(song->FindNodeByPath(TString(u"/Tracks/Track[3]")), nullptr);
}

TEST_F(DocumentListTest, UndoableListsAreRecordedWithTheNodeAlreadyParented) {
  const TPtr<TRecordingRoot> root(new TRecordingRoot(&mJournal));
  const TPtr<TTestInstrument> instrument(new TTestInstrument(&mJournal));
  root->AddNodeMember(instrument.Get(), TString(u"Instrument"), TDocumentNode::kListElement);
  TDocumentList<TTestSample>& samples = *instrument->mpSamples;
  // Drops the entries from building the tree, so that the first expectation starts with the
  // insertion.
  mJournal.Take();

  const TPtr<TTestSample> first(new TTestSample(&mJournal, "first"));
  samples.AppendNode(first.Get());
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"first will attach", "first attached", "first attached to root",
                                      "root node will insert 0 (parented)", "instrument modified",
                                      "root modified", "root node inserted 0 (parented)"}))
      << "the node is parented before the root hears of it, and attached to the root once";
  samples.AppendNode(new TTestSample(nullptr, "second"));
  mJournal.Take();
  samples.SwapElements(0, 1);
  // A swap moves nodes that stay in the tree, so there is no attaching or detaching between the
  // root's two entries.
  EXPECT_EQ(mJournal.Take(), (std::vector<std::string>{"root nodes will swap 0 1", "instrument modified",
                                                       "root modified", "root nodes swapped 0 1"}));
  // The swap moved "first" from 0 to 1, so this removes the node that writes to the journal.
  samples.RemoveAt(1);
  // The root hears of the removal while the node still has its parent, and the detaching falls
  // between the root's two entries. An undo step can thus still find where the node stood.
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"root node will remove 1 (parented)", "first will detach",
                                      "first detached", "first detached from root", "instrument modified",
                                      "root modified", "root node removed 1"}));

  // With recording off, the insertion leaves neither the root's entries nor the modified calls.
  // The new sample has no journal, so its own hooks add nothing either.
  root->mRecording = false;
  samples.AppendNode(new TTestSample());
  EXPECT_TRUE(mJournal.Take().empty());
  // Switched on again, so that the silence below can only come from the removed registration.
  root->mRecording = true;

  // The instrument's mpSamples still holds the list, so the reference stays valid after the member
  // is gone.
  instrument->RemoveNodeMember(instrument->mpSamples.Get());
  samples.AppendNode(new TTestSample());
  EXPECT_TRUE(mJournal.Take().empty()) << "the undo notifiers go with the registration";
}

// While a file is read, a list announces the elements it makes to whoever watches it, as every
// insertion does. With nobody but the undo notifier of a node that no root records listening,
// it makes no events, and the elements go through the same hooks in the same order all the same.
TEST_F(DocumentListTest, ElementsReadFromAFileAreAnnouncedToWatchersAndHookedAlikeWithout) {
  RegisterDocumentClass<TTestSample>(TString(u"TTestSample"));
  // Both loads write to this journal through the samples the registry makes; the instrument itself
  // has none.
  TTestSample::sRegistryJournal = &mJournal;
  const std::string xml = "<TestInstrument><Samples><Sample/><Sample/></Samples></TestInstrument>";
  // Index 0 holds the hooks of the watched load and index 1 those of the unwatched one.
  std::vector<std::string> hooks[2];
  for (const bool watched : {true, false}) {
    const TPtr<TTestInstrument> instrument(new TTestInstrument());
    const TPtr<TListEventLog> log(new TListEventLog());
    if (watched) {
      log->Watch(*instrument->mpSamples);
    }
    instrument->LoadFromXmlMemory(xml.data(), xml.size());
    hooks[watched ? 0 : 1] = mJournal.Take();
    ASSERT_EQ(instrument->mpSamples->Count(), 2) << watched;
    for (int i = 0; i < 2; ++i) {
      // Without a watcher the elements must still end up with the list as parent and the
      // instrument as parent node, though no event was made on the way.
      EXPECT_EQ(instrument->mpSamples->At(i)->Parent(), instrument->mpSamples.Get()) << watched;
      EXPECT_EQ(instrument->mpSamples->At(i)->GetParentNode(), instrument.Get()) << watched;
    }
    if (watched) {
      EXPECT_EQ(log->Take(), (std::vector<std::string>{"added 2 @0 made parented", "added 3 @0 made parented",
                                                       "added 2 @1 made parented", "added 3 @1 made parented"}));
    } else {
      EXPECT_TRUE(log->Take().empty());
    }
  }
  // The pointer is static and the journal belongs to the fixture, so it is cleared before the
  // fixture goes.
  TTestSample::sRegistryJournal = nullptr;
  // Two empty journals would also be equal, so this makes sure that the comparison below has
  // something to compare.
  EXPECT_FALSE(hooks[0].empty());
  EXPECT_EQ(hooks[1], hooks[0]);
}

// The elements a list reads while nobody hears of their insertion are the reading thread's
// alone: their values take no lock until the load is done. Elements somebody hears of, and
// everything once the load is done, keep their locks.
TEST_F(DocumentListTest, ElementsNobodyHearsOfAreReadWithoutTheirLocks) {
  RegisterDocumentClass<TTestTunedSample>(TString(u"TTestTunedSample"));
  // Enough samples for the fixed locking cost of a load to weigh little in the average per sample.
  constexpr int kSamples = 50;
  std::string xml = "<TestTunedInstrument><Samples>";
  for (int i = 0; i < kSamples; ++i) {
    xml += "<Sample><Value>1</Value><Value>2</Value><Value>3</Value><Value>4</Value></Sample>";
  }
  xml += "</Samples></TestTunedInstrument>";
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched" : "unwatched");
    const TPtr<TTestTunedInstrument> instrument(new TTestTunedInstrument());
    const TPtr<TListEventLog> log(new TListEventLog());
    if (watched) {
      log->Watch(*instrument->mpSamples);
    }
    // The count belongs to the calling thread, so locks taken by other threads do not disturb it.
    const int64_t before = TCriticalSection::ThreadEnterCount();
    instrument->LoadFromXmlMemory(xml.data(), xml.size());
    // The division rounds down. With 50 samples of 4 values, the watched load must enter locks at
    // least 400 times (8 per sample) and the unwatched one fewer than 200 times (under 4 per
    // sample).
    const int64_t locksPerSample = (TCriticalSection::ThreadEnterCount() - before) / kSamples;
    ASSERT_EQ(instrument->mpSamples->Count(), kSamples);
    // The last value of the last sample shows that the values arrived in order whether or not
    // locks were taken.
    EXPECT_EQ(instrument->mpSamples->At(kSamples - 1)->mValues[3].Value(), 4);
    // Each value is given its undo notifier and read: two looks at its lock, at least.
    if (watched) {
      EXPECT_GE(locksPerSample, 2 * TTestTunedSample::kValueCount);
    } else {
      EXPECT_LT(locksPerSample, TTestTunedSample::kValueCount);
    }
    const int64_t afterLoad = TCriticalSection::ThreadEnterCount();
    // The same value may have been read without its lock during the load. Setting it now has to
    // enter one again, as other threads may reach the element from here on.
    instrument->mpSamples->At(0)->mValues[0].SetValue(7);
    EXPECT_GE(TCriticalSection::ThreadEnterCount() - afterLoad, 1);
  }
}
