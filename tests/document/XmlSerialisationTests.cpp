// The generic XML form: what the writer makes of each member kind, what it leaves out, and
// how the reader stores a parsed file back into a document.

#include "base/text/ReadableException.h"
#include "document/DocumentByteBag.h"
#include "document/XmlDocument.h"
#include "tests/base/FileTestSupport.h"
#include "tests/base/GoldenFiles.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/document/SerialisationTestNodes.h"
#include "tests/document/XmllintSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Excluded from written documents, read like any other node.
class TSerialScratch : public TDocumentNode {
public:
  TSerialScratch() {
    AddObservableMember(mValue, MemberElement(u"mValue"), kXmlReadWrite);
    InitTypeName();
  }
  bool IsExcludedFromSaving() const override { return mExcluded; }
  bool mExcluded = true;
  TObservableBaseType<int> mValue{5};
};

// A list of two element classes with a value member of its own: its elements and its member
// share the list's element, and elements of one name are told apart by their occurrence.
class TSerialBank : public TDocumentList<TSerialDevice> {
public:
  TSerialBank() {
    AddAllowedClass(TString(u"TSerialDelay"));
    AddObservableMember(mName, MemberElement(u"mName"), kXmlReadWrite);
    InitTypeName();
  }
  TObservableBaseType<TString> mName;
};

// A node whose members are a read-only value, a scratch node and a bank.
class TSerialRack : public TDocumentNode {
public:
  TSerialRack() : mpScratch(new TSerialScratch()), mpBank(new TSerialBank()) {
    AddObservableMember(mVersion, MemberElement(u"mVersion"), kXmlRead);
    AddObservableMember(mLabel, MemberElement(u"mLabel"), kXmlReadWrite);
    AddNodeMember(mpScratch.Get(), MemberElement(u"mpScratch"), kXmlReadWrite);
    AddNodeMember(mpBank.Get(), MemberElement(u"mpBank"), kXmlReadWrite);
    InitTypeName();
  }
  TObservableBaseType<int> mVersion{3};
  TObservableBaseType<TString> mLabel;
  TPtr<TSerialScratch> mpScratch;
  TPtr<TSerialBank> mpBank;
};

namespace {

class XmlSerialisationTest : public DocumentFrameworkTest {
protected:
  void SetUp() override {
    DocumentFrameworkTest::SetUp();
    RegisterSerialisationTestClasses();
  }

  static std::string Saved(TDocumentNode& node, bool writeAll) {
    std::vector<uint8_t> bytes;
    node.SaveToXmlMemory(bytes, writeAll ? TDocumentNode::kSaveAllMembers : 0);
    return std::string(bytes.begin(), bytes.end());
  }
  static void Load(TDocumentNode& node, const std::string& text) { node.LoadFromXmlMemory(text.data(), text.size()); }

  static std::vector<int> Ints(const TObservableList<TObservableBaseType<int>>& list) {
    std::vector<int> values;
    for (int i = 0; i < list.Count(); ++i) {
      values.push_back(list.At(i)->Value());
    }
    return values;
  }
  static std::vector<std::string> Texts(const TObservableList<TObservableBaseType<TString>>& list) {
    std::vector<std::string> values;
    for (int i = 0; i < list.Count(); ++i) {
      values.push_back(Utf8(list.At(i)->Value()));
    }
    return values;
  }

  // Every member of the two songs holds the same value.
  static void ExpectSameSong(const TSerialSong& expected, const TSerialSong& actual) {
    EXPECT_EQ(actual.mId.Value(), expected.mId.Value());
    EXPECT_EQ(Utf8(actual.mTitle.Value()), Utf8(expected.mTitle.Value()));
    EXPECT_TRUE(actual.mTitle.Value() == expected.mTitle.Value()) << "every UTF-16 unit";
    EXPECT_EQ(actual.mTempo.Value(), expected.mTempo.Value());
    EXPECT_EQ(actual.mGain.Value(), expected.mGain.Value());
    EXPECT_EQ(actual.mBars.Value(), expected.mBars.Value());
    EXPECT_EQ(actual.mLooping.Value(), expected.mLooping.Value());
    EXPECT_EQ(actual.mWaveform.Value(), expected.mWaveform.Value());
    EXPECT_EQ(Ints(actual.mNotes), Ints(expected.mNotes));
    EXPECT_EQ(Texts(actual.mLabels), Texts(expected.mLabels));
    ASSERT_EQ(actual.mRows.Count(), expected.mRows.Count());
    for (int i = 0; i < expected.mRows.Count(); ++i) {
      EXPECT_EQ(Ints(*actual.mRows.At(i)), Ints(*expected.mRows.At(i))) << "row " << i;
    }
    EXPECT_EQ(actual.mLine.Proxied().mNote.Value(), expected.mLine.Proxied().mNote.Value());
    EXPECT_TRUE(actual.mLine.Proxied().mText.Value() == expected.mLine.Proxied().mText.Value());
    ASSERT_EQ(actual.mpDevices->Count(), expected.mpDevices->Count());
    for (int i = 0; i < expected.mpDevices->Count(); ++i) {
      const TSerialDevice* want = expected.mpDevices->At(i);
      const TSerialDevice* got = actual.mpDevices->At(i);
      EXPECT_EQ(Utf8(DynamicTypeNameOf(got)), Utf8(DynamicTypeNameOf(want))) << "device " << i;
      EXPECT_EQ(Utf8(got->mName.Value()), Utf8(want->mName.Value()));
      EXPECT_EQ(got->mAmount.Value(), want->mAmount.Value());
      if (const auto* delay = dynamic_cast<const TSerialDelay*>(want)) {
        EXPECT_EQ(static_cast<const TSerialDelay*>(got)->mTime.Value(), delay->mTime.Value());
      }
    }
    const auto* wantInsert = dynamic_cast<const TSerialDelay*>(expected.mpInsert->Node());
    const auto* gotInsert = dynamic_cast<const TSerialDelay*>(actual.mpInsert->Node());
    ASSERT_EQ(gotInsert == nullptr, wantInsert == nullptr);
    if (wantInsert) {
      EXPECT_EQ(Utf8(gotInsert->mName.Value()), Utf8(wantInsert->mName.Value()));
      EXPECT_EQ(gotInsert->mTime.Value(), wantInsert->mTime.Value());
    }
    EXPECT_EQ(std::vector<uint8_t>(actual.mpSample->Data(), actual.mpSample->Data() + actual.mpSample->Size()),
              std::vector<uint8_t>(expected.mpSample->Data(), expected.mpSample->Data() + expected.mpSample->Size()));
  }
};

}  // namespace

// A song with every member kind goes through a file and comes back equal; xmllint accepts
// the file, and the song read back writes the same bytes again.
TEST_F(XmlSerialisationTest, EveryMemberKindRoundTrips) {
  const TSandbox sandbox;
  for (const bool writeAll : {false, true}) {
    SCOPED_TRACE(writeAll ? "write all" : "omissions");
    const TPtr<TSerialSong> song(new TSerialSong());
    FillSerialSong(*song);
    const std::string file = writeAll ? "all.xml" : "song.xml";
    song->SaveToXmlFile(sandbox.Path(file), writeAll ? TDocumentNode::kSaveAllMembers : 0);
    ExpectXmllintAccepts(sandbox.Native(file).string());

    const TPtr<TSerialSong> copy(new TSerialSong());
    copy->LoadFromXmlFile(sandbox.Path(file));
    ExpectSameSong(*song, *copy);
    EXPECT_EQ(Saved(*copy, writeAll), Saved(*song, writeAll));
    EXPECT_EQ(Utf8(copy->mTitle.Value()), "Tab\tand \u0001 <b>&amp;</b> \U0001F600 \u00e4 \r\n");
  }
}

// The texts XML cannot hold travel as escaped character references, markup as entities,
// carriage returns as references; numbers as they are.
TEST_F(XmlSerialisationTest, FreeTextsAreEscapedAndPlainTextsAreNot) {
  const TPtr<TSerialSong> song(new TSerialSong());
  FillSerialSong(*song);
  const std::string text = Saved(*song, false);
  EXPECT_NE(text.find("<Title>Tab\tand &amp;#1; &lt;b&gt;&amp;amp;&lt;/b&gt; &amp;#55357;&amp;#56832; \u00e4 &#13;\n"
                      "</Title>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<Label>&amp;#31; end</Label>"), std::string::npos);
  EXPECT_NE(text.find("<Tempo>133.5</Tempo>"), std::string::npos);
}

// The omission rules on a song in its default state and a filled one, against golden texts;
// written with every member, nothing is left out.
TEST_F(XmlSerialisationTest, OmissionRulesGiveTheGoldenTexts) {
  const TSandbox sandbox;
  const struct {
    const char* mName;
    void (*mPrepare)(TSerialSong& song);
    bool mWriteAll;
  } cases[] = {
      {"default-song", [](TSerialSong&) {}, false},
      {"default-song-all", [](TSerialSong&) {}, true},
      {"filled-song", &FillSerialSong, false},
      // Emptied again: the empty title, the enumeration without a value, the empty list and
      // slot and the device's empty name go.
      {"emptied-song",
       [](TSerialSong& song) {
         FillSerialSong(song);
         song.mTitle.SetValue(TString());
         song.mWaveform.SetValue(-1);
         song.mNotes.Clear();
         song.mpInsert->SetNode(nullptr);
         song.mpDevices->At(1)->mName.SetValue(TString());
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TSerialSong> song(new TSerialSong());
    c.mPrepare(*song);
    const std::string text = Saved(*song, c.mWriteAll);
    ExpectMatchesGoldenFile(std::string("document/serialisation/") + c.mName + ".xml", text);
    sandbox.WriteText(std::string(c.mName) + ".xml", text);
    ExpectXmllintAccepts(sandbox.Native(std::string(c.mName) + ".xml").string());
  }
}

// Each golden document, read from its file into a new song, writes the same bytes again.
TEST_F(XmlSerialisationTest, TheGoldenDocumentsReadBackWriteTheSameBytes) {
  const struct {
    const char* mName;
    bool mWriteAll;
  } cases[] = {{"default-song", false}, {"default-song-all", true}, {"filled-song", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mName);
    const std::filesystem::path path =
        std::filesystem::path(LUMBO_TEST_DATA_DIR) / "document/serialisation" / (std::string(c.mName) + ".xml");
    const std::string golden = ReadFileBytes(path);
    ASSERT_FALSE(golden.empty()) << path;
    const TPtr<TSerialSong> song(new TSerialSong());
    song->LoadFromXmlFile(TString(path.string().c_str(), TString::kEncodingUtf8));
    EXPECT_EQ(Saved(*song, c.mWriteAll), golden);
    const TPtr<TSerialSong> fromMemory(new TSerialSong());
    Load(*fromMemory, golden);
    EXPECT_EQ(Saved(*fromMemory, c.mWriteAll), golden);
    // A namespace declaration sends the document to the library's tree (XmlReadTree.h); read
    // from there it is the same document.
    std::string declared = golden;
    declared.insert(declared.find("<SerialSong") + 11, " xmlns:x=\"urn:x\"");
    const TPtr<TSerialSong> fromLibraryTree(new TSerialSong());
    Load(*fromLibraryTree, declared);
    EXPECT_EQ(Saved(*fromLibraryTree, c.mWriteAll), golden);
  }
}

// A value read from a file tells whoever watches it of the change, as every change does; what
// the loading song's own undo notifier would make of it (nothing, no root records the song)
// is the same whether it hears it or not.
TEST_F(XmlSerialisationTest, ValuesReadFromAFileAreAnnouncedToTheirWatchers) {
  const TPtr<TSerialSong> source(new TSerialSong());
  FillSerialSong(*source);
  const std::string text = Saved(*source, false);
  std::string savedAgain[2];
  for (const bool watched : {true, false}) {
    const TPtr<TSerialSong> song(new TSerialSong());
    const TPtr<TRecordingObserver> watcher(new TRecordingObserver(kThreadRoleGui));
    if (watched) {
      song->mTitle.AddNotifier(watcher.Get(), &TRecordingObserver::OnNotify);
      song->mTempo.AddNotifier(watcher.Get(), &TRecordingObserver::OnOther);
      watcher->Clear();
    }
    Load(*song, text);
    const std::vector<int> heard = watched ? std::vector<int>{2, 3, 102, 103} : std::vector<int>();
    EXPECT_EQ(watcher->Codes(), heard);
    EXPECT_FALSE(song->IsModified());
    ExpectSameSong(*source, *song);
    savedAgain[watched ? 0 : 1] = Saved(*song, false);
    if (watched) {
      song->mTitle.RemoveNotifier(watcher.Get(), &TRecordingObserver::OnNotify);
      song->mTempo.RemoveNotifier(watcher.Get(), &TRecordingObserver::OnOther);
    }
  }
  EXPECT_EQ(savedAgain[0], text);
  EXPECT_EQ(savedAgain[1], text);
}

// Free texts read back unit for unit: ASCII texts (which the reader widens itself) up to and
// past the length it widens, and texts with characters beyond ASCII anywhere.
TEST_F(XmlSerialisationTest, FreeTextsReadBackUnitForUnit) {
  const std::u16string texts[] = {
      u"",
      u"Note 12",
      std::u16string(127, u'a'),
      std::u16string(128, u'b'),
      std::u16string(129, u'c'),
      std::u16string(300, u'd'),
      u"\u00e4 first",
      std::u16string(127, u'e') + u"\u00e4",
      std::u16string(128, u'f') + u"\U0001F600",
      u"tab\tline\nend",
  };
  const TPtr<TSerialSong> song(new TSerialSong());
  const TPtr<TSerialSong> copy(new TSerialSong());
  for (const std::u16string& text : texts) {
    song->mTitle.SetValue(TString(text.c_str()));
    Load(*copy, Saved(*song, true));
    EXPECT_TRUE(copy->mTitle.Value() == song->mTitle.Value()) << Utf8(song->mTitle.Value());
    EXPECT_EQ(copy->mTitle.Value().Length(), static_cast<int>(text.size()));
  }
}

TEST_F(XmlSerialisationTest, EmptyTextsAreLeftOutAndNumbersAlwaysWritten) {
  const TPtr<TSerialSong> song(new TSerialSong());
  song->mWaveform.SetValue(-1);
  const std::string text = Saved(*song, false);
  EXPECT_EQ(text.find("<Title"), std::string::npos) << "an empty string";
  EXPECT_EQ(text.find("<Waveform"), std::string::npos) << "an enumeration without a value";
  EXPECT_EQ(text.find("<Notes"), std::string::npos) << "an empty list";
  EXPECT_EQ(text.find("<Insert"), std::string::npos) << "an empty slot";
  EXPECT_NE(text.find("<Bars>0</Bars>"), std::string::npos) << "a number 0";
  EXPECT_NE(text.find("<Looping>false</Looping>"), std::string::npos);
  EXPECT_NE(text.find("<Sample><![CDATA[]]></Sample>"), std::string::npos) << "an empty byte bag";

  // Read into a song whose members hold other values: what the file lacks stays.
  const TPtr<TSerialSong> other(new TSerialSong());
  other->mTitle.SetValue(TString(u"Kept"));
  other->mWaveform.SetEnumValue(TTestWaveform::kSquare);
  other->mNotes.Append(1);
  other->mBars.SetValue(9);
  Load(*other, text);
  EXPECT_EQ(Utf8(other->mTitle.Value()), "Kept");
  EXPECT_EQ(other->mWaveform.EnumValue(), TTestWaveform::kSquare);
  EXPECT_EQ(Ints(other->mNotes), std::vector<int>{1}) << "no list element, the list stays";
  EXPECT_EQ(other->mBars.Value(), 0);

  // With every member written, the empty elements are there and empty the members.
  Load(*other, Saved(*song, true));
  EXPECT_TRUE(other->mTitle.Value().IsEmpty());
  EXPECT_TRUE(Ints(other->mNotes).empty()) << "an empty list element empties the list";
  EXPECT_EQ(other->mWaveform.EnumValue(), TTestWaveform::kSquare) << "an empty name does not parse";
}

// Members without flag 2 and nodes excluded from saving are not written, but read.
TEST_F(XmlSerialisationTest, ReadOnlyMembersAndExcludedNodesAreReadButNotWritten) {
  const TPtr<TSerialRack> rack(new TSerialRack());
  rack->mLabel.SetValue(TString(u"Rack"));
  const std::string text = Saved(*rack, true);
  EXPECT_EQ(text.find("<Version"), std::string::npos);
  EXPECT_EQ(text.find("<Scratch"), std::string::npos);
  EXPECT_NE(text.find("<Label>Rack</Label>"), std::string::npos);

  Load(*rack, "<SerialRack><Version>8</Version><Scratch><Value>6</Value></Scratch></SerialRack>");
  EXPECT_EQ(rack->mVersion.Value(), 8);
  EXPECT_EQ(rack->mpScratch->mValue.Value(), 6);
  rack->mpScratch->mExcluded = false;
  EXPECT_NE(Saved(*rack, false).find("<Scratch>\n    <Value>6</Value>\n  </Scratch>"), std::string::npos);
}

TEST_F(XmlSerialisationTest, ListsWithValueMembersMatchElementsByOccurrence) {
  const TPtr<TSerialRack> rack(new TSerialRack());
  rack->mpBank->mName.SetValue(TString(u"Bank A"));
  const char* const names[] = {"one", "two", "three"};
  for (const char* name : names) {
    TPtr<TSerialDevice> device(name == names[1] ? new TSerialDelay() : new TSerialDevice());
    device->mName.SetValue(TString(name));
    rack->mpBank->AppendNode(device.Get());
  }
  const std::string text = Saved(*rack, false);
  EXPECT_NE(text.find("<SerialDevice type=\"SerialDevice\">\n      <Name>one</Name>"), std::string::npos) << text;
  EXPECT_NE(text.find("<Name>Bank A</Name>"), std::string::npos) << text;

  const TPtr<TSerialRack> copy(new TSerialRack());
  Load(*copy, text);
  EXPECT_EQ(Utf8(copy->mpBank->mName.Value()), "Bank A");
  ASSERT_EQ(copy->mpBank->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Utf8(copy->mpBank->At(i)->mName.Value()), names[i]);
    EXPECT_EQ(Utf8(DynamicTypeNameOf(copy->mpBank->At(i))), Utf8(DynamicTypeNameOf(rack->mpBank->At(i))));
  }

  // Without elements the list's own member keeps the list written.
  rack->mpBank->Clear();
  rack->mpBank->mName.SetValue(TString(u"Empty"));
  const std::string empty = Saved(*rack, false);
  EXPECT_NE(empty.find("<Bank>\n    <Name>Empty</Name>\n  </Bank>"), std::string::npos) << empty;
  Load(*copy, empty);
  EXPECT_EQ(Utf8(copy->mpBank->mName.Value()), "Empty");
  EXPECT_EQ(copy->mpBank->Count(), 0);
}

// Members are found by name in a file that orders them otherwise; unknown elements and
// attributes are passed over with everything inside them.
TEST_F(XmlSerialisationTest, ReorderedAndUnknownElementsAreHandledByName) {
  const TPtr<TSerialSong> song(new TSerialSong());
  Load(*song,
       "<SerialSong id='3' colour='red'>"
       "<Looping>true</Looping><Unknown><Title>Inner</Title></Unknown>"
       "<Tempo>90</Tempo><Title>Outer</Title>"
       "<Notes><Note>5</Note><Note>6</Note></Notes>"
       "</SerialSong>");
  EXPECT_EQ(song->mId.Value(), 3);
  EXPECT_TRUE(song->mLooping.Value());
  EXPECT_EQ(song->mTempo.Value(), 90.0);
  EXPECT_EQ(Utf8(song->mTitle.Value()), "Outer");
  EXPECT_EQ(Ints(song->mNotes), (std::vector<int>{5, 6}));
}

// List elements the file names otherwise than the list names its new elements are made but
// not filled; a list element of an unknown type stops the read with the list's error.
TEST_F(XmlSerialisationTest, ListElementsAreMadeAsTheFileNamesThem) {
  const TPtr<TSerialSong> song(new TSerialSong());
  Load(*song,
       "<SerialSong><Notes><Note>1</Note><Other>2</Other><Note>3</Note></Notes>"
       "<Devices><Device><Name>A</Name></Device><Gadget><Name>B</Name></Gadget>"
       "<Device type='SerialDelay'><Name>C</Name><Time>2</Time></Device></Devices></SerialSong>");
  EXPECT_EQ(Ints(song->mNotes), (std::vector<int>{1, 0, 3}));
  ASSERT_EQ(song->mpDevices->Count(), 3);
  EXPECT_EQ(Utf8(song->mpDevices->At(0)->mName.Value()), "A");
  EXPECT_TRUE(song->mpDevices->At(1)->mName.Value().IsEmpty()) << "made, not filled";
  const auto* delay = dynamic_cast<const TSerialDelay*>(song->mpDevices->At(2));
  ASSERT_NE(delay, nullptr) << "the \"type\" attribute names the class";
  EXPECT_EQ(delay->mTime.Value(), 2.0);
  // A list whose owner takes renamed elements reads them whole.
  song->mpDevices->SetReadsRenamedElements(true);
  Load(*song, "<SerialSong><Devices><Device><Name>A</Name></Device><Gadget><Name>B</Name></Gadget></Devices></SerialSong>");
  ASSERT_EQ(song->mpDevices->Count(), 2);
  EXPECT_EQ(Utf8(song->mpDevices->At(0)->mName.Value()), "A");
  EXPECT_EQ(Utf8(song->mpDevices->At(1)->mName.Value()), "B");
  song->mpDevices->SetReadsRenamedElements(false);

  try {
    Load(*song, "<SerialSong><Devices><Device type='Nowhere'/></Devices></SerialSong>");
    FAIL() << "no exception";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(Utf8(exception.Message()),
              "Fatal error while reading a document. Failed to create an object of type 'Nowhere'!");
  }
}

TEST_F(XmlSerialisationTest, SlotsHoldTheNodeTheirElementNames) {
  const TPtr<TSerialSong> song(new TSerialSong());
  Load(*song, "<SerialSong><Insert type='SerialDelay'><Name>Wet</Name><Time>3</Time></Insert></SerialSong>");
  const auto* insert = dynamic_cast<const TSerialDelay*>(song->mpInsert->Node());
  ASSERT_NE(insert, nullptr);
  EXPECT_EQ(Utf8(insert->mName.Value()), "Wet");
  EXPECT_EQ(insert->mTime.Value(), 3.0);

  Load(*song, "<SerialSong><Insert/></SerialSong>");
  EXPECT_EQ(song->mpInsert->TDocumentSlotBase::Node(), insert)
      << "a slot element without child elements and without a type leaves the slot";

  // The element of a node whose members were all left out: the type alone makes the node.
  Load(*song, "<SerialSong><Insert type='SerialDevice'/></SerialSong>");
  ASSERT_NE(song->mpInsert->Node(), nullptr);
  EXPECT_EQ(Utf8(DynamicTypeNameOf(song->mpInsert->Node())), "TSerialDevice");
  EXPECT_EQ(song->mpInsert->Node()->mAmount.Value(), 0.5f) << "a new node with its defaults";

  Load(*song, "<SerialSong><Insert type='SerialDevice'><Name>Dry</Name></Insert></SerialSong>");
  ASSERT_NE(song->mpInsert->Node(), nullptr);
  EXPECT_EQ(Utf8(DynamicTypeNameOf(song->mpInsert->Node())), "TSerialDevice") << "the old node is replaced";
  EXPECT_EQ(Utf8(song->mpInsert->Node()->mName.Value()), "Dry");
}

// A file whose slot element names a slot class makes that slot once, and reads on into it: a
// crafted file cannot make slots inside slots without end.
TEST_F(XmlSerialisationTest, ASlotElementMakesOneNode) {
  RegisterDocumentClass<TDocumentSlot<TSerialDevice>>(TString(u"TDocumentSlot<TSerialDevice>"));
  const TPtr<TSerialSong> song(new TSerialSong());
  Load(*song, "<SerialSong><Insert type='DocumentSlot&lt;SerialDevice&gt;'><Name>X</Name></Insert></SerialSong>");
  const TDocumentNode* held = song->mpInsert->TDocumentSlotBase::Node();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Utf8(DynamicTypeNameOf(held)), "TDocumentSlot<TSerialDevice>");
}

// Byte bags: Base64 in one CDATA section; reading notifies the bag's observers around the new
// bytes, also for none.
TEST_F(XmlSerialisationTest, ByteBagsTravelAsBase64AndNotifyWhenRead) {
  const TPtr<TSerialSong> song(new TSerialSong());
  const uint8_t bytes[] = {'L', 'u', 'm', 'b', 'o'};
  song->mpSample->SetData(bytes, sizeof bytes);
  const std::string text = Saved(*song, false);
  EXPECT_NE(text.find("<Sample><![CDATA[THVtYm8=]]></Sample>"), std::string::npos) << text;

  const TPtr<TSerialSong> copy(new TSerialSong());
  const TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  copy->mpSample->DataChangedObservable().AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  Load(*copy, text);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy->mpSample->Data()), copy->mpSample->Size()), "Lumbo");
  EXPECT_EQ(observer->Codes(), (std::vector<int>{0, 2, 3}));

  Load(*copy, Saved(*TPtr<TSerialSong>(new TSerialSong()), false));
  EXPECT_EQ(copy->mpSample->Size(), 0u);
  EXPECT_EQ(observer->Codes(), (std::vector<int>{0, 2, 3, 2, 3})) << "an empty section notifies too";
}

// A value that stands for a whole node is written as that node's element under the member's
// name, without a "doc_version", and read back through the node.
TEST_F(XmlSerialisationTest, XmlFragmentValuesStandInTheirMembersPlace) {
  const TPtr<TSerialSong> song(new TSerialSong());
  song->mLine.Proxied().mNote.SetValue(62);
  song->mLine.Proxied().mText.SetValue(TString(u"D"));
  const std::string text = Saved(*song, false);
  EXPECT_NE(text.find("<Line>\n    <Note>62</Note>\n    <Text>D</Text>\n  </Line>"), std::string::npos) << text;

  const TPtr<TSerialSong> copy(new TSerialSong());
  Load(*copy, "<SerialSong><Line doc_version='4'><Note>61</Note><Text>C#</Text></Line></SerialSong>");
  EXPECT_EQ(copy->mLine.Proxied().mNote.Value(), 61);
  EXPECT_EQ(Utf8(copy->mLine.Proxied().mText.Value()), "C#");
}

class TBrokenFragment : public TObservableBaseType<TString> {
public:
  bool IsXmlFragment() const override { return true; }
};

class TSerialBroken : public TDocumentNode {
public:
  TSerialBroken() {
    AddObservableMember(mFragment, MemberElement(u"mFragment"), kXmlReadWrite);
    InitTypeName();
  }
  TBrokenFragment mFragment;
};

TEST_F(XmlSerialisationTest, AMalformedFragmentFailsTheSave) {
  const TPtr<TSerialBroken> node(new TSerialBroken());
  node->mFragment.SetValue(TString(u"<Open>"));
  try {
    Saved(*node, false);
    FAIL() << "no exception";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(Utf8(exception.Message()), "Failed to parse a nested XML structure!");
  }
  EXPECT_TRUE(node->XmlBinding().ChildAt(0)->Text().IsEmpty()) << "the texts of the walk are released";

  node->mFragment.SetValue(TString(u"<?xml version=\"1.0\"?><Old doc_version=\"2\" a=\"1\"><B/></Old>"));
  EXPECT_NE(Saved(*node, false).find("<Fragment a=\"1\">\n    <B/>\n  </Fragment>"), std::string::npos);
}

// Comments stay where they were registered; a node whose member is an empty-named binding
// writes that binding's children straight into its own element.
TEST_F(XmlSerialisationTest, CommentsAndEmptyNamesKeepTheirPlace) {
  const TPtr<TSerialScratch> scratch(new TSerialScratch());
  scratch->mExcluded = false;
  scratch->AddXmlComment(TString(u" last "));
  TXmlNode* group = new TXmlNode(TString());
  scratch->XmlBinding().InsertChild(group, nullptr, TDocumentNode::kXmlReadWrite, 0);
  TObservableBaseType<int> inner(4);
  group->InsertChild(new TXmlNode(TString(u"Inner")), &inner, TDocumentNode::kXmlReadWrite, 0);
  EXPECT_EQ(Saved(*scratch, false),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SerialScratch doc_version=\"0\">\n  <Inner>4</Inner>\n"
            "  <Value>5</Value>\n  <!-- last -->\n</SerialScratch>\n");
}

class TSerialCaption : public TDocumentNode {
public:
  TSerialCaption() {
    AddObservableMember(mText, MemberElement(u"mText"), kXmlReadWrite);
    InitTypeName();
  }
  TObservableBaseType<TString> mText;
};

class TSerialCard : public TDocumentNode {
public:
  TSerialCard() {
    AddObservableMember(mCaption, MemberElement(u"mCaption"), kXmlReadWrite);
    InitTypeName();
  }
  TSerialProxy<TSerialCaption> mCaption;
};

// A value standing for a node whose members are all left out is still written, as an empty
// element, and reading that element reads an empty node instead of failing on an empty text.
TEST_F(XmlSerialisationTest, AFragmentWithNothingInsideReadsBack) {
  const TPtr<TSerialCard> card(new TSerialCard());
  for (const bool writeAll : {false, true}) {
    const std::string text = Saved(*card, writeAll);
    EXPECT_NE(text.find("  <Caption/>\n"), std::string::npos) << text;
    const TPtr<TSerialCard> other(new TSerialCard());
    other->mCaption.Proxied().mText.SetValue(TString(u"Old"));
    EXPECT_NO_THROW(Load(*other, text));
    EXPECT_EQ(Utf8(other->mCaption.Proxied().mText.Value()), "Old");
  }
  card->mCaption.Proxied().mText.SetValue(TString(u"New"));
  const TPtr<TSerialCard> copy(new TSerialCard());
  Load(*copy, Saved(*card, false));
  EXPECT_EQ(Utf8(copy->mCaption.Proxied().mText.Value()), "New");
}

// Texts only, like its base: with every text empty, all of its members are left out.
class TSerialStickyMemo : public TSerialCaption {
public:
  TSerialStickyMemo() {
    AddObservableMember(mColour, MemberElement(u"mColour"), kXmlReadWrite);
    InitTypeName();
  }
  TObservableBaseType<TString> mColour;
};

class TSerialDesk : public TDocumentNode {
public:
  TSerialDesk() : mpMemo(new TDocumentSlot<TSerialCaption>()) {
    AddObservableMember(mOwner, MemberElement(u"mOwner"), kXmlReadWrite);
    AddNodeMember(mpMemo.Get(), MemberElement(u"mpMemo"), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TObservableBaseType<TString> mOwner;
  TPtr<TDocumentSlot<TSerialCaption>> mpMemo;
};

// What a slot holds comes back from the file, also a node whose members are all left out: its
// element is written with its type and nothing inside.
TEST_F(XmlSerialisationTest, ASlotHoldingANodeOfEmptyTextsKeepsItThroughAFile) {
  RegisterDocumentClass<TSerialCaption>(TString(u"TSerialCaption"));
  RegisterDocumentClass<TSerialStickyMemo>(TString(u"TSerialStickyMemo"));
  const TSandbox sandbox;
  const struct {
    const char* mName;
    TSerialCaption* (*mMake)();
    const char* mElement;  // the slot's element when the writer leaves out what it may
  } cases[] = {
      {"empty-caption", [] { return new TSerialCaption(); }, "  <Memo type=\"SerialCaption\"/>\n"},
      {"empty-sticky-memo", []() -> TSerialCaption* { return new TSerialStickyMemo(); },
       "  <Memo type=\"SerialStickyMemo\"/>\n"},
      {"sticky-memo-with-a-colour",
       []() -> TSerialCaption* {
         auto* memo = new TSerialStickyMemo();
         memo->mColour.SetValue(TString(u"Blue"));
         return memo;
       },
       "  <Memo type=\"SerialStickyMemo\">\n    <Colour>Blue</Colour>\n  </Memo>\n"},
      {"caption-with-a-text",
       [] {
         auto* caption = new TSerialCaption();
         caption->mText.SetValue(TString(u"Call back"));
         return caption;
       },
       "  <Memo type=\"SerialCaption\">\n    <Text>Call back</Text>\n  </Memo>\n"},
  };
  for (const auto& c : cases) {
    for (const bool writeAll : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.mName << (writeAll ? ", every member" : ""));
      const TPtr<TSerialDesk> desk(new TSerialDesk());
      const TPtr<TSerialCaption> memo(c.mMake());
      desk->mpMemo->SetNode(memo.Get());
      const std::string text = Saved(*desk, writeAll);
      if (!writeAll) {
        EXPECT_NE(text.find(c.mElement), std::string::npos) << text;
      }
      const std::string file = std::string(c.mName) + (writeAll ? "-all" : "") + ".xml";
      sandbox.WriteText(file, text);
      ExpectXmllintAccepts(sandbox.Native(file).string());

      // Into an empty slot, and into one holding another memo: the same node comes back.
      const TPtr<TSerialDesk> fresh(new TSerialDesk());
      const TPtr<TSerialDesk> stale(new TSerialDesk());
      const TPtr<TSerialStickyMemo> old(new TSerialStickyMemo());
      old->mText.SetValue(TString(u"Stale"));
      old->mColour.SetValue(TString(u"Red"));
      stale->mpMemo->SetNode(old.Get());
      for (TSerialDesk* copy : {fresh.Get(), stale.Get()}) {
        Load(*copy, text);
        const TSerialCaption* back = copy->mpMemo->Node();
        ASSERT_NE(back, nullptr);
        EXPECT_NE(back, old.Get());
        EXPECT_EQ(Utf8(DynamicTypeNameOf(back)), Utf8(DynamicTypeNameOf(memo.Get())));
        EXPECT_EQ(Utf8(back->mText.Value()), Utf8(memo->mText.Value()));
        EXPECT_EQ(Saved(*copy, writeAll), text);
      }
    }
  }
}

// A slot that is itself the document is written with its internal list and read the same
// way, so that copies of slots keep their node.
TEST_F(XmlSerialisationTest, ASlotDocumentKeepsItsNode) {
  RegisterDocumentClass<TDocumentSlot<TSerialDevice>>(TString(u"TDocumentSlot<TSerialDevice>"));
  const TPtr<TDocumentSlot<TSerialDevice>> slot(new TDocumentSlot<TSerialDevice>());
  TPtr<TSerialDelay> delay(new TSerialDelay());
  delay->mName.SetValue(TString(u"Copied"));
  slot->SetNode(delay.Get());
  const TPtr<TDocumentNode> copy = slot->Clone();
  ASSERT_TRUE(copy);
  const auto* held = dynamic_cast<const TSerialDelay*>(static_cast<TDocumentSlotBase*>(copy.Get())->Node());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Utf8(held->mName.Value()), "Copied");
  EXPECT_TRUE(TakeStatusMessages().empty());
}

// So are the bytes of a byte bag that is itself the document (an element of a list of byte
// bags brought back from its XML, a copy of a bag).
TEST_F(XmlSerialisationTest, AByteBagDocumentKeepsItsBytes) {
  const TPtr<TDocumentByteBag> bag(new TDocumentByteBag());
  const uint8_t bytes[] = {9, 8, 7};
  bag->SetData(bytes, sizeof bytes);
  EXPECT_NE(Saved(*bag, false).find("<DocumentByteBag doc_version=\"0\"><![CDATA[CQgH]]></DocumentByteBag>"),
            std::string::npos);
  const TPtr<TDocumentNode> copy = bag->Clone();
  ASSERT_TRUE(copy);
  const auto* copiedBag = static_cast<const TDocumentByteBag*>(copy.Get());
  EXPECT_EQ(std::vector<uint8_t>(copiedBag->Data(), copiedBag->Data() + copiedBag->Size()),
            std::vector<uint8_t>(bytes, bytes + sizeof bytes));
}

// Element names beyond ASCII are matched to the members they name, exactly.
class TSerialUmlaut : public TDocumentNode {
public:
  TSerialUmlaut() {
    AddObservableMember(mSize, TString(u"Gr\u00F6\u00DFe"), kXmlReadWrite);
    AddObservableMember(mWidth, TString(u"Breite"), kXmlReadWrite);
    InitTypeName();
  }
  TObservableBaseType<int> mSize;
  TObservableBaseType<float> mWidth;
};

TEST_F(XmlSerialisationTest, ElementNamesAreMatchedExactlyAlsoBeyondAscii) {
  DeclareClassName(typeid(TSerialUmlaut), TString(u"TSerialUmlaut"));
  struct TNameCase {
    const char* mXml;
    int mSize;
    float mWidth;
  };
  const TNameCase cases[] = {
      {"<SerialUmlaut><Gr\xC3\xB6\xC3\x9F" "e>5</Gr\xC3\xB6\xC3\x9F" "e><Breite>0.5</Breite></SerialUmlaut>", 5, 0.5f},
      {"<SerialUmlaut><Gr\xC3\xB6\xC3\x9Fx>5</Gr\xC3\xB6\xC3\x9Fx><Breit>0.5</Breit></SerialUmlaut>", 1, 2.0f},
      {"<SerialUmlaut><Gr\xC3\xB6\xC3\x9F>5</Gr\xC3\xB6\xC3\x9F><Breiten>0.5</Breiten></SerialUmlaut>", 1, 2.0f},
      {"<SerialUmlaut><Gro\xC3\x9F" "e>5</Gro\xC3\x9F" "e></SerialUmlaut>", 1, 2.0f},
  };
  for (const TNameCase& c : cases) {
    const TPtr<TSerialUmlaut> node(new TSerialUmlaut());
    node->mSize.SetValueSilently(1);
    node->mWidth.SetValueSilently(2.0f);
    Load(*node, c.mXml);
    EXPECT_EQ(node->mSize.Value(), c.mSize) << c.mXml;
    EXPECT_EQ(node->mWidth.Value(), c.mWidth) << c.mXml;
  }
}

// A read leaves no texts in the binding tree: they are filled only while a document is written.
TEST_F(XmlSerialisationTest, AReadKeepsNoTextsInTheBindings) {
  const TPtr<TSerialSong> song(new TSerialSong());
  Load(*song,
       "<SerialSong id='3'><Title>Outer</Title><Tempo>90</Tempo><Notes><Note>5</Note><Note>6</Note></Notes>"
       "</SerialSong>");
  ASSERT_EQ(Utf8(song->mTitle.Value()), "Outer");
  std::vector<const TXmlNode*> pending{&song->XmlBinding()};
  int seen = 0;
  while (!pending.empty()) {
    const TXmlNode* binding = pending.back();
    pending.pop_back();
    ++seen;
    if (!binding->IsCommentNode()) {
      EXPECT_TRUE(binding->Text().IsEmpty()) << Utf8(binding->Name()) << ": " << Utf8(binding->Text());
    }
    for (const TXmlNode::TChild& child : binding->Children()) {
      pending.push_back(child.mNode.Get());
    }
  }
  EXPECT_GT(seen, 5);
}
