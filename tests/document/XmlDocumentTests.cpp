// XML documents: files, memory and components, their root element and "doc_version", and
// the texts of every failure.

#include "document/XmlDocument.h"

#include "base/files/FolderChanges.h"
#include "base/text/ReadableException.h"
#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "tests/base/FileTestSupport.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/document/SerialisationTestNodes.h"
#include "tests/document/XmllintSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps one song alive for a test and reaches its XML document through Document(). The helpers
// turn a failure into its message and a save into a string, so the tests can compare plain text.
class XmlDocumentTest : public DocumentFrameworkTest {
protected:
  void SetUp() override {
    DocumentFrameworkTest::SetUp();
    RegisterSerialisationTestClasses();
    mSong = new TSerialSong();
  }
  void TearDown() override {
    // The song is let go while the framework that the base fixture set up is still in place.
    mSong = nullptr;
    DocumentFrameworkTest::TearDown();
  }

  // Looks up mSong on each call, so it follows when a test puts another song in its place.
  TXmlDocument& Document() { return mSong->XmlBinding(); }

  // The text of the TReadableException that the call throws; "no exception" when none.
  static std::string FailureText(const std::function<void()>& call) {
    // Only a TReadableException becomes text; an exception of another type passes through and
    // fails the test.
    try {
      call();
    } catch (const TReadableException& exception) {
      return Utf8(exception.Message());
    }
    return "no exception";
  }

  std::string LoadFailure(const std::string& text) {
    return FailureText([&] { Document().LoadFromMemory(text.data(), text.size()); });
  }

  // Goes through the binding of the current song; without an argument it saves with writeAll off.
  std::string SavedToMemory(bool writeAll = false) {
    std::vector<uint8_t> bytes;
    Document().SaveToMemory(bytes, writeAll);
    return std::string(bytes.begin(), bytes.end());
  }

  TPtr<TSerialSong> mSong;
  // Filled by the folder listener, which gets this vector's address as its context.
  std::vector<std::string> mAnnounced;
};

}  // namespace

// Files: the root is named after the type name with "doc_version" first, the folder is
// announced, the file path follows, and xmllint accepts what was written.
TEST_F(XmlDocumentTest, FilesAreSavedAndLoadedUnderTheTypeName) {
  const TSandbox sandbox;
  // The lambda captures nothing and reaches the vector through its context argument. The same
  // address and number are passed again at the end of the test to remove the listener, since the
  // vector dies with the fixture.
  AddFolderChangeListener(
      [](void* context, const TString& path) { static_cast<std::vector<std::string>*>(context)->push_back(Utf8(path)); },
      &mAnnounced, 1);
  const TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  Document().FilePath().AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  FillSerialSong(*mSong);
  const TString path = sandbox.Path("Song.xml");
  Document().SaveToFile(path, false);

  const std::vector<uint8_t> bytes = sandbox.ReadBytes("Song.xml");
  const std::string text(bytes.begin(), bytes.end());
  // Searching backwards from position 0 can only match at position 0, so this tests how the text
  // starts. The other checks that compare an rfind with 0 work the same way.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SerialSong doc_version=\"0\" id=\"7\">\n  <Title>", 0),
            0u)
      << text;
  ExpectXmllintAccepts(sandbox.Native("Song.xml").string());
  EXPECT_EQ(Utf8(Document().FilePath().Value()), Utf8(path));
  // The whole save brings one pair of 2 and 3 for the path.
  EXPECT_EQ(observer->Codes(), (std::vector<int>{0, 2, 3}));
  // Looks for the folder among the announced paths instead of comparing the whole list, so further
  // announcements do no harm.
  EXPECT_NE(std::find(mAnnounced.begin(), mAnnounced.end(), Utf8(sandbox.Path())), mAnnounced.end())
      << "the folder of the file is announced";

  // A second song is loaded, so the values checked cannot be left over from the one that was
  // saved.
  const TPtr<TSerialSong> copy(new TSerialSong());
  copy->XmlBinding().LoadFromFile(path);
  EXPECT_EQ(copy->mId.Value(), 7);
  EXPECT_EQ(copy->mpDevices->Count(), 2);
  EXPECT_EQ(Utf8(copy->XmlBinding().FilePath().Value()), Utf8(path));
  RemoveFolderChangeListener(&mAnnounced, 1);
}

TEST_F(XmlDocumentTest, AStylesheetReferenceComesFirstInFilesOnly) {
  const TSandbox sandbox;
  Document().SetStylesheetReference(TString(u"KeyBindings.xslt"));
  Document().SaveToFile(sandbox.Path("Keys.xml"), false);
  const std::vector<uint8_t> bytes = sandbox.ReadBytes("Keys.xml");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                           "<?xml-stylesheet type=\"text/xsl\" href=\"KeyBindings.xslt\"?>\n"
                                                           "<SerialSong doc_version=\"0\"",
                                                           0),
            0u);
  ExpectXmllintAccepts(sandbox.Native("Keys.xml").string());
  // The reference is still set on the document here, and the memory form leaves it out all the
  // same.
  EXPECT_EQ(SavedToMemory().find("xml-stylesheet"), std::string::npos);
  // There is nothing to compare; the load passes if the stylesheet line before the root does not
  // make it throw.
  Document().LoadFromFile(sandbox.Path("Keys.xml"));
}

// Memory documents carry the same form and leave the file path alone; components have no
// version and are read whatever their root is called.
TEST_F(XmlDocumentTest, MemoryAndComponents) {
  FillSerialSong(*mSong);
  const std::string text = SavedToMemory();
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SerialSong doc_version=\"0\" id=\"7\">", 0), 0u);
  EXPECT_TRUE(Document().FilePath().Value().IsEmpty());

  const TPtr<TSerialSong> copy(new TSerialSong());
  // XML allows nothing in front of its declaration, so this load succeeds only because the leading
  // blanks are skipped.
  const std::string padded = " \t\r\n" + text;
  copy->XmlBinding().LoadFromMemory(padded.data(), padded.size());
  EXPECT_EQ(Utf8(copy->mTitle.Value()), Utf8(mSong->mTitle.Value()));
  EXPECT_TRUE(copy->XmlBinding().FilePath().Value().IsEmpty());

  TString component;
  mSong->mLine.Proxied().XmlBinding().WriteComponent(component);
  EXPECT_EQ(Utf8(component),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SerialLine>\n  <Note>64</Note>\n  <Text>C-4 &amp;#2;</Text>\n"
            "</SerialLine>\n");
  TSerialLine line;
  // The root's name is not the line's and 99 is far above the number of upgrade steps, so either
  // check would refuse this text.
  line.XmlBinding().ReadComponent(TString(u"<AnyName doc_version='99'><Note>3</Note></AnyName>"));
  EXPECT_EQ(line.mNote.Value(), 3) << "no root check, no version check";
}

TEST_F(XmlDocumentTest, LoadFailuresNameWhatFailed) {
  const TSandbox sandbox;
  const TString missing = sandbox.Path("missing.xml");
  EXPECT_EQ(FailureText([&] { Document().LoadFromFile(missing); }),
            "The XML file '" + Utf8(missing) + "' does not exist!");
  // Both elements are left open, and the expected message names the inner one, Title.
  sandbox.WriteText("broken.xml", "<SerialSong><Title>");
  const TString broken = sandbox.Path("broken.xml");
  // The parser's reason is kept.
  EXPECT_EQ(FailureText([&] { Document().LoadFromFile(broken); }),
            "Failed to parse the XML file '" + Utf8(broken) + "' (Premature end of data in tag Title line 1)!");
  // Well-formed XML with the wrong root, so the load gets past the parser and fails at the check
  // of the root's name.
  sandbox.WriteText("other.xml", "<SerialRack doc_version='0'><Title>Other</Title></SerialRack>");
  const TString other = sandbox.Path("other.xml");
  EXPECT_EQ(FailureText([&] { Document().LoadFromFile(other); }),
            "'" + Utf8(other) +
                "' is not a Korvane Lumbo SerialSong file. Expected a 'SerialSong' root node, but found a "
                "'SerialRack' root node.");
  EXPECT_TRUE(mSong->mTitle.Value().IsEmpty()) << "nothing read";
  EXPECT_TRUE(Document().FilePath().Value().IsEmpty()) << "no failed load changes the path";

  // Leading blanks do not count, so a text of blanks alone fails with the same message as one of
  // length zero.
  EXPECT_EQ(LoadFailure(" \n\r\n "), "Failed to parse a memory XML file (The document is empty)!");
  EXPECT_EQ(LoadFailure(""), "Failed to parse a memory XML file (The document is empty)!");
  const std::string garbage = LoadFailure("<SerialSong>");
  // The parser's own wording is left open here. The start of the message is compared, then its
  // length against the same message with empty parentheses, which shows that some reason was put
  // in.
  EXPECT_EQ(garbage.rfind("Failed to parse a memory XML file (", 0), 0u) << garbage;
  EXPECT_GT(garbage.size(), std::string("Failed to parse a memory XML file ()!").size()) << "with the library's text";
  // A memory document has no path to show, so [BinStream] takes its place in the message.
  EXPECT_EQ(LoadFailure("<Other/>"),
            "'[BinStream]' is not a Korvane Lumbo SerialSong file. Expected a 'SerialSong' root node, but found a "
            "'Other' root node.");
}

TEST_F(XmlDocumentTest, ComponentFailures) {
  EXPECT_EQ(FailureText([&] { Document().ReadComponent(TString()); }),
            "Failed to parse a XML file component (component is empty)!");
  // B is still open when A closes, which no XML parser accepts.
  const std::string malformed = FailureText([&] { Document().ReadComponent(TString(u"<A><B></A>")); });
  EXPECT_EQ(malformed.rfind("Failed to parse a XML file component (", 0), 0u) << malformed;
  EXPECT_NE(malformed, "Failed to parse a XML file component ()!");
}

TEST_F(XmlDocumentTest, SaveFailuresNameTheFile) {
  const TSandbox sandbox;
  // The folders do not exist, so the save already fails when the file is opened.
  const TString unreachable = sandbox.Path("no/such/folder/Song.xml");
  EXPECT_EQ(FailureText([&] { Document().SaveToFile(unreachable, false); }),
            "Failed to write the XML file '" + Utf8(unreachable) + "'!");
  // The failure shows up twice: the exception names the XML file, and a status message tells of
  // the failed opening.
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Failed to open the file '" + Utf8(unreachable) + "' for writing!", 2}}));
  EXPECT_TRUE(Document().FilePath().Value().IsEmpty());

  {
    // A disk that is full from the first byte on.
    const TFileSizeLimit full(0);
    EXPECT_EQ(FailureText([&] { Document().SaveToFile(sandbox.Path("Full.xml"), true); }),
              "Failed to flush the file to disk. Probably the disk is full.");
  }
  EXPECT_TRUE(Document().FilePath().Value().IsEmpty());
  // Looked at after a failed save on purpose, because the exception must not skip this clean-up.
  EXPECT_TRUE(Document().ChildAt(0)->Text().IsEmpty()) << "the texts of the walk are released";
}

TEST_F(XmlDocumentTest, AFailedSaveLeavesTheSavedFileWholeAndNoTemporaryFileBeside) {
  const TSandbox sandbox;
  const TString path = sandbox.Path("Config.xml");
  mSong->mTitle = TString(u"First");
  Document().SaveToFile(path, false);
  const std::vector<uint8_t> saved = sandbox.ReadBytes("Config.xml");
  // Read and write for the owner, read for the group. A newly created file would usually get other
  // permissions, so finding 0640 later means they were taken over from the old file.
  std::filesystem::permissions(sandbox.Native("Config.xml"), std::filesystem::perms(0640));
  // Makes the new version larger than the limit below, so that writing stops part of the way
  // through and not at the first byte.
  mSong->mTitle = TString(std::string(30000, 'x').c_str());
  // Lists the folder anew on each call, so a temporary file left beside the saved one would show
  // up as a second name.
  const auto files = [&sandbox] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.Root())) {
      if (entry.is_regular_file()) {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  };

  {
    // A full disk: 10 kB are left of the 30 kB the new version needs.
    const TFileSizeLimit limit(10000);
    EXPECT_NE(FailureText([&] { Document().SaveToFile(path, false); }), "no exception");
  }
  // The new version must not touch the old file until it is complete; writing straight into it
  // would have left a cut-off file here.
  EXPECT_EQ(sandbox.ReadBytes("Config.xml"), saved);
  EXPECT_EQ(files(), std::vector<std::string>{"Config.xml"});
  // Takes the messages of the failed save out of the record; their text is not checked in this
  // test.
  TakeStatusMessages();

  // The limit ended with its block, so the same save now goes through.
  Document().SaveToFile(path, false);
  // The title alone is 30000 bytes, and the markup around it makes the file larger.
  EXPECT_GT(sandbox.ReadBytes("Config.xml").size(), 30000u);
  EXPECT_EQ(std::filesystem::status(sandbox.Native("Config.xml")).permissions(), std::filesystem::perms(0640))
      << "the new version keeps the old one's permissions";
  EXPECT_EQ(files(), std::vector<std::string>{"Config.xml"});
}

TEST_F(XmlDocumentTest, ASaveThroughALinkReplacesTheLinkedFile) {
  const TSandbox sandbox;
  sandbox.WriteText("real/Config.xml", "old");
  std::filesystem::create_directories(sandbox.Native("link"));
  std::filesystem::create_symlink(sandbox.Native("real/Config.xml"), sandbox.Native("link/Config.xml"));
  Document().SaveToFile(sandbox.Path("link/Config.xml"), false);
  // A save that put its new file in place of the link would leave a regular file here and the text
  // "old" in the real folder.
  EXPECT_TRUE(std::filesystem::is_symlink(sandbox.Native("link/Config.xml")));
  const std::vector<uint8_t> bytes = sandbox.ReadBytes("real/Config.xml");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).rfind("<?xml", 0), 0u);
}

// ---- upgrades

namespace {

// The fix-ups are plain functions that get nothing but the node, so they record into a global. It
// outlives each test and has to be cleared before a new load is judged.
std::vector<std::string> gFixups;

// Each fix-up notes its step and the title it finds, so that the order and the moment (after
// the members were read) show.
template <int kStep>
void NoteFixup(TDocumentNode& node) {
  // The cast needs a song, so these fix-ups only fit translators whose documents are read into a
  // TSerialSong.
  gFixups.push_back("fix-up " + std::to_string(kStep) + " " +
                    static_cast<TSerialSong&>(node).mTitle.Value().ToStdString(TString::kEncodingUtf8));
}

// Step 0 renames "Name" to "Caption", step 1 renames "Caption" to "Title", step 2 only raises
// the version (with a fix-up), step 3 adds a tempo element.
TPtr<TDocumentTranslator> SongTranslator() {
  // Each stretch from AddTranslatorStep to CommitStep is one step, numbered from 0, and the four
  // of them make the current version 4. A file of version n starts at step n: version 1 skips the
  // first rename and begins with Caption to Title.
  TPtr<TDocumentTranslator> translator(new TDocumentTranslator());
  translator->AddTranslatorStep();
  translator->RenameNode(TString(u"/SerialSong/Name"), TString(u"Caption"));
  translator->AddPostLoadFixup(&NoteFixup<0>);
  translator->CommitStep();
  translator->AddTranslatorStep();
  translator->RenameNode(TString(u"/SerialSong/Caption"), TString(u"Title"));
  translator->AddPostLoadFixup(&NoteFixup<1>);
  translator->CommitStep();
  translator->AddTranslatorStep();
  // Changes no XML node, yet it counts as a step and so raises the version.
  translator->AddPostLoadFixup(&NoteFixup<2>);
  // A second fix-up in the same step, numbered 20 to tell it from the first; the two run in the
  // order they are added.
  translator->AddPostLoadFixup(&NoteFixup<20>);
  translator->CommitStep();
  translator->AddTranslatorStep();
  // 99 differs from the 120 that a song has without a Tempo element, so the tempo shows whether
  // this step ran.
  translator->AddNode(TString(u"/SerialSong"), TString(u"Tempo"), TString(u"99"));
  translator->CommitStep();
  return translator;
}

class XmlDocumentUpgradeTest : public XmlDocumentTest {
protected:
  void SetUp() override {
    XmlDocumentTest::SetUp();
    // Fix-ups noted by an earlier test would otherwise still be in the list.
    gFixups.clear();
  }
};

// Reads only what its file says: no upgrades, no fix-ups.
class TSerialPlainSong : public TSerialSong {
public:
  TSerialPlainSong() {
    // With the name SerialSong it accepts the same root and falls under the same registered
    // translator as the plain base class. Refusing upgrades is then the one thing that sets it
    // apart.
    XmlBinding().SetTypeName(TString(u"SerialSong"));
  }
  bool AcceptsXmlDocument() const override { return false; }
};

}  // namespace

TEST_F(XmlDocumentUpgradeTest, TheVersionWrittenIsTheNumberOfSteps) {
  // The song already exists when the translator is registered, and the save still writes 4, so
  // registering before the save is early enough.
  RegisterDocumentTranslator(TString(u"SerialSong"), SongTranslator());
  EXPECT_EQ(SavedToMemory().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SerialSong doc_version=\"4\" id=\"0\">", 0),
            0u);
  TString component;
  Document().WriteComponent(component);
  EXPECT_EQ(Utf8(component).find("doc_version"), std::string::npos) << "components carry no version";
}

// The steps from the file's version on run before the members are read, the fix-ups of the
// same steps after, in order; a file without a version runs them all.
TEST_F(XmlDocumentUpgradeTest, OlderFilesRunTheirStepsThenTheirFixups) {
  RegisterDocumentTranslator(TString(u"SerialSong"), SongTranslator());
  // With version 1, step 1 turns Caption into the title, while Name stays unread because step 0 is
  // skipped. A missing version and one that is no number both count as 0 and run all four steps.
  // Version 3 runs only the last step, which sets the tempo to 99 and has no fix-up. Version 4 is
  // current, so no step runs and the tempo stays 120.
  const struct {
    const char* mFile;
    const char* mTitle;
    double mTempo;
    std::vector<std::string> mFixups;
  } cases[] = {
      {"<SerialSong doc_version='1'><Caption>One</Caption><Name>Old</Name></SerialSong>", "One", 99.0,
       {"fix-up 1 One", "fix-up 2 One", "fix-up 20 One"}},
      {"<SerialSong><Name>Zero</Name></SerialSong>", "Zero", 99.0,
       {"fix-up 0 Zero", "fix-up 1 Zero", "fix-up 2 Zero", "fix-up 20 Zero"}},
      {"<SerialSong doc_version='x'><Name>Nan</Name></SerialSong>", "Nan", 99.0,
       {"fix-up 0 Nan", "fix-up 1 Nan", "fix-up 2 Nan", "fix-up 20 Nan"}},
      {"<SerialSong doc_version='3'><Title>Three</Title></SerialSong>", "Three", 99.0, {}},
      {"<SerialSong doc_version='4'><Title>Four</Title></SerialSong>", "Four", 120.0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mFile);
    // Each case gets a new song, so a title or tempo of the case before cannot pass for a result
    // of this one.
    mSong = new TSerialSong();
    gFixups.clear();
    const std::string text = c.mFile;
    Document().LoadFromMemory(text.data(), text.size());
    EXPECT_EQ(Utf8(mSong->mTitle.Value()), c.mTitle);
    EXPECT_EQ(mSong->mTempo.Value(), c.mTempo);
    EXPECT_EQ(gFixups, c.mFixups);
  }
}

TEST_F(XmlDocumentUpgradeTest, NewerFilesAreRefusedUntouched) {
  RegisterDocumentTranslator(TString(u"SerialSong"), SongTranslator());
  mSong->mTitle.SetValue(TString(u"Mine"));
  // The translator has four steps, so 5 is the lowest version that is refused. The title and bars
  // below keep their values because the refusal comes before any member is read.
  EXPECT_EQ(LoadFailure("<SerialSong doc_version='5'><Title>Future</Title><Bars>4</Bars></SerialSong>"),
            "'[BinStream]' was saved with an incompatible, more recent version of Korvane Lumbo.");
  EXPECT_EQ(Utf8(mSong->mTitle.Value()), "Mine");
  EXPECT_EQ(mSong->mBars.Value(), 0);
  EXPECT_TRUE(gFixups.empty());

  const TSandbox sandbox;
  // The same refusal for a file, where the message carries the path instead of [BinStream].
  sandbox.WriteText("Future.xml", "<SerialSong doc_version='12'/>");
  EXPECT_EQ(FailureText([&] { Document().LoadFromFile(sandbox.Path("Future.xml")); }),
            "'" + Utf8(sandbox.Path("Future.xml")) +
                "' was saved with an incompatible, more recent version of Korvane Lumbo.");
}

// A file of an older type name is read when an upgrade step gives its root the type name; its
// version is measured against the current type's.
TEST_F(XmlDocumentUpgradeTest, AStepMayRenameTheRoot) {
  RegisterDocumentTranslator(TString(u"SerialSong"), SongTranslator());
  // Registered under the old root name, as the translator is looked up by the name found in the
  // file. Its one step gives the root the name that the later check expects.
  TPtr<TDocumentTranslator> old(new TDocumentTranslator());
  old->AddTranslatorStep();
  old->RenameNode(TString(u"/OldSong"), TString(u"SerialSong"));
  old->CommitStep();
  RegisterDocumentTranslator(TString(u"OldSong"), old);
  // 41 is the length of the literal in bytes and has to change together with the text. The file
  // has no version, so it counts as 0 and the SerialSong fix-ups run from the first one on.
  Document().LoadFromMemory("<OldSong><Title>Renamed</Title></OldSong>", 41);
  EXPECT_EQ(Utf8(mSong->mTitle.Value()), "Renamed");
  EXPECT_EQ(gFixups, (std::vector<std::string>{"fix-up 0 Renamed", "fix-up 1 Renamed", "fix-up 2 Renamed",
                                               "fix-up 20 Renamed"}))
      << "the fix-ups of the root's name after the steps";

  // No translator is registered for Unknown, so nothing renames the root and the check of its name
  // fails.
  EXPECT_EQ(LoadFailure("<Unknown><Title>X</Title></Unknown>"),
            "'[BinStream]' is not a Korvane Lumbo SerialSong file. Expected a 'SerialSong' root node, but found a "
            "'Unknown' root node.");
}

TEST_F(XmlDocumentUpgradeTest, AFailingStepEndsTheLoad) {
  TPtr<TDocumentTranslator> broken(new TDocumentTranslator());
  broken->AddTranslatorStep();
  // The bracket of this XPath expression is never closed. Building and registering the step still
  // succeeds; the error appears only when a load runs it.
  broken->RemoveNode(TString(u"//Title["));
  broken->CommitStep();
  RegisterDocumentTranslator(TString(u"SerialSong"), broken);
  EXPECT_EQ(LoadFailure("<SerialSong doc_version='0'><Title>Kept out</Title></SerialSong>"),
            "There was an error while upgrading a document:\nFailed to remove the node(s) '//Title['.");
  // Steps run before the members are read, so a failing step leaves the song as it was.
  EXPECT_TRUE(mSong->mTitle.Value().IsEmpty());

  TPtr<TDocumentTranslator> rootless(new TDocumentTranslator());
  rootless->AddTranslatorStep();
  // Takes away the root itself, which leaves a document without any element; that is reported as
  // an empty file.
  rootless->RemoveNode(TString(u"/OldRoot"));
  rootless->CommitStep();
  RegisterDocumentTranslator(TString(u"OldRoot"), rootless);
  EXPECT_EQ(LoadFailure("<OldRoot/>"), "The XML file '[BinStream]' is empty.");
}

TEST_F(XmlDocumentUpgradeTest, NodesThatRefuseUpgradesReadTheFileAsItIs) {
  RegisterDocumentTranslator(TString(u"SerialSong"), SongTranslator());
  const TPtr<TSerialPlainSong> plain(new TSerialPlainSong());
  // Version 9 is above the current 4, so an ordinary song would refuse this text. Here Name is
  // ignored and Title is read as it stands.
  const std::string text = "<SerialSong doc_version='9'><Name>Raw</Name><Title>As is</Title></SerialSong>";
  plain->XmlBinding().LoadFromMemory(text.data(), text.size());
  EXPECT_EQ(Utf8(plain->mTitle.Value()), "As is");
  // Still the song's own 120, because the step that adds a tempo of 99 did not run.
  EXPECT_EQ(plain->mTempo.Value(), 120.0);
  EXPECT_TRUE(gFixups.empty());
}
