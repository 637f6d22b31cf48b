// XML documents: files, memory and components, their root element and "doc_version", and
// the texts of every failure.

#include "document/xml/XmlDocument.h"

#include "base/core/ReadableException.h"
#include "base/system/FolderChanges.h"
#include "tests/base/FileTestSupport.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/document/SerialisationTestNodes.h"
#include "tests/document/XmllintSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

class XmlDocumentTest : public DocumentFrameworkTest {
protected:
  void SetUp() override {
    DocumentFrameworkTest::SetUp();
    RegisterSerialisationTestClasses();
    mSong = new TSerialSong();
  }
  void TearDown() override {
    mSong = nullptr;
    DocumentFrameworkTest::TearDown();
  }

  TXmlDocument& Document() { return mSong->XmlBinding(); }

  // The text of the TReadableException that the call throws; "no exception" when none.
  static std::string FailureText(const std::function<void()>& call) {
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

  std::string SavedToMemory(bool writeAll = false) {
    std::vector<uint8_t> bytes;
    Document().SaveToMemory(bytes, writeAll);
    return std::string(bytes.begin(), bytes.end());
  }

  TPtr<TSerialSong> mSong;
  std::vector<std::string> mAnnounced;
};

}  // namespace

// Files: the root is named after the type name with "doc_version" first, the folder is
// announced, the file path follows, and xmllint accepts what was written.
TEST_F(XmlDocumentTest, FilesAreSavedAndLoadedUnderTheTypeName) {
  const TSandbox sandbox;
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
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SerialSong doc_version=\"0\" id=\"7\">\n  <Title>", 0),
            0u)
      << text;
  ExpectXmllintAccepts(sandbox.Native("Song.xml").string());
  EXPECT_EQ(Utf8(Document().FilePath().Value()), Utf8(path));
  EXPECT_EQ(observer->Codes(), (std::vector<int>{0, 2, 3}));
  EXPECT_NE(std::find(mAnnounced.begin(), mAnnounced.end(), Utf8(sandbox.Path())), mAnnounced.end())
      << "the folder of the file is announced";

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
  EXPECT_EQ(SavedToMemory().find("xml-stylesheet"), std::string::npos);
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
  const std::string padded = " \t\r\n" + text;
  copy->XmlBinding().LoadFromMemory(padded.data(), padded.size());
  EXPECT_EQ(Utf8(copy->mTitle.Value()), Utf8(mSong->mTitle.Value()));
  EXPECT_TRUE(copy->XmlBinding().FilePath().Value().IsEmpty());

  TString component;
  mSong->mLine.Line().XmlBinding().WriteComponent(component);
  EXPECT_EQ(Utf8(component),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SerialLine>\n  <Note>64</Note>\n  <Text>C-4 &amp;#2;</Text>\n"
            "</SerialLine>\n");
  TSerialLine line;
  line.XmlBinding().ReadComponent(TString(u"<AnyName doc_version='99'><Note>3</Note></AnyName>"));
  EXPECT_EQ(line.mNote.Value(), 3) << "no root check, no version check";
}

TEST_F(XmlDocumentTest, LoadFailuresNameWhatFailed) {
  const TSandbox sandbox;
  const TString missing = sandbox.Path("missing.xml");
  EXPECT_EQ(FailureText([&] { Document().LoadFromFile(missing); }),
            "The XML file '" + Utf8(missing) + "' does not exist!");
  sandbox.WriteText("broken.xml", "<SerialSong><Title>");
  const TString broken = sandbox.Path("broken.xml");
  EXPECT_EQ(FailureText([&] { Document().LoadFromFile(broken); }),
            "Failed to parse the XML file '" + Utf8(broken) + "'!");
  sandbox.WriteText("other.xml", "<SerialRack doc_version='0'><Title>Other</Title></SerialRack>");
  const TString other = sandbox.Path("other.xml");
  EXPECT_EQ(FailureText([&] { Document().LoadFromFile(other); }),
            "'" + Utf8(other) +
                "' is not a Korvane Lumbo SerialSong file. Expected a 'SerialSong' root node, but found a "
                "'SerialRack' root node.");
  EXPECT_TRUE(mSong->mTitle.Value().IsEmpty()) << "nothing read";
  EXPECT_TRUE(Document().FilePath().Value().IsEmpty()) << "no failed load changes the path";

  EXPECT_EQ(LoadFailure(" \n\r\n "), "Failed to parse a memory XML file (The document is empty)!");
  EXPECT_EQ(LoadFailure(""), "Failed to parse a memory XML file (The document is empty)!");
  const std::string garbage = LoadFailure("<SerialSong>");
  EXPECT_EQ(garbage.rfind("Failed to parse a memory XML file (", 0), 0u) << garbage;
  EXPECT_GT(garbage.size(), std::string("Failed to parse a memory XML file ()!").size()) << "with the library's text";
  EXPECT_EQ(LoadFailure("<Other/>"),
            "'[BinStream]' is not a Korvane Lumbo SerialSong file. Expected a 'SerialSong' root node, but found a "
            "'Other' root node.");
}

TEST_F(XmlDocumentTest, ComponentFailures) {
  EXPECT_EQ(FailureText([&] { Document().ReadComponent(TString()); }),
            "Failed to parse a XML file component (component is empty)!");
  const std::string malformed = FailureText([&] { Document().ReadComponent(TString(u"<A><B></A>")); });
  EXPECT_EQ(malformed.rfind("Failed to parse a XML file component (", 0), 0u) << malformed;
  EXPECT_NE(malformed, "Failed to parse a XML file component ()!");
}

TEST_F(XmlDocumentTest, SaveFailuresNameTheFile) {
  const TSandbox sandbox;
  const TString unreachable = sandbox.Path("no/such/folder/Song.xml");
  EXPECT_EQ(FailureText([&] { Document().SaveToFile(unreachable, false); }),
            "Failed to write the XML file '" + Utf8(unreachable) + "'!");
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Failed to open the file '" + Utf8(unreachable) + "' for writing!", 2}}));
  EXPECT_TRUE(Document().FilePath().Value().IsEmpty());

  EXPECT_EQ(FailureText([&] { Document().SaveToFile(TString(u"/dev/full"), true); }),
            "Failed to flush the file to disk. Probably the disk is full.");
  EXPECT_TRUE(Document().FilePath().Value().IsEmpty());
  EXPECT_TRUE(Document().ChildAt(0)->Text().IsEmpty()) << "the texts of the walk are released";
}
