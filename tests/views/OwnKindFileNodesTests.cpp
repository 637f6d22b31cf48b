// The rows of the program's own file kinds: the class picked by name, the icons, and song and
// instrument archives that list their audio entries, reuse them when unfolded again and lose
// their expander when they hold none or are damaged.

#include "views/browser/OwnKindFileNodes.h"

#include "base/files/Directory.h"
#include "base/files/FileProperties.h"
#include "base/log/Log.h"
#include "formats/zip/ZipArchive.h"
#include "gui/core/MainFrameView.h"
#include "model/hooks/FileHandlerHook.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "views/browser/DiskBrowserView.h"
#include "views/browser/FileListView.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The kinds as the file handler names them, without a song or player behind them.
class TKindsOnlyHandler : public TFileHandlerHook {
public:
  // Registered for as long as the object lives. As a member of the fixture it is there before
  // SetUp and for the whole of each test.
  TKindsOnlyHandler() { Register(this); }
  ~TKindsOnlyHandler() override { Unregister(this); }
  bool LoadFile(const TDirectory&, const TString&, int, int, bool, bool) override { return false; }
  // Rows are classed by these patterns. A kind not listed gets an empty list, so no name matches
  // it.
  TStringDeque FileExtensions(int kind) const override {
    switch (kind) {
      case kFileKindSong:
        return {TString(u"*.xkvs")};
      case kFileKindInstrument:
        return {TString(u"*.xkvi"), TString(u"*.sfz")};
      case kFileKindEffectChain:
        return {TString(u"*.xkvc")};
      case kFileKindEffectPreset:
        return {TString(u"*.xkvp")};
      case kFileKindModulationSet:
        return {TString(u"*.xkvm")};
      case kFileKindPhrase:
        return {TString(u"*.xkvl")};
      case kFileKindSample:
        return {TString(u"*.wav"), TString(u"*.flac")};
      case kFileKindSkin:
        return {TString(u"*.xkvt"), TString(u"*.xml")};
      default:
        return {};
    }
  }
};

// Returns what the command prints to standard output. A command that cannot be started gives an
// empty text, and the exit status is not looked at, so callers have to check the content.
std::string RunText(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    // A line longer than the buffer comes in pieces of up to 511 characters, which the appending
    // joins again.
    while (std::fgets(buffer, sizeof buffer, pipe)) {
      text += buffer;
    }
    ::pclose(pipe);
  }
  return text;
}

class OwnKindFileNodesTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Writes small grey pictures with a white diagonal under the icon names, so that rows have an
    // icon to load and drawn images do not depend on the real skin.
    for (const char* name : {"Browser_AudioFile", "Browser_KorvaneSongFile", "Browser_KorvaneInstrumentFile",
                             "Browser_KorvaneDeviceChainFile", "Browser_KorvaneThemeFile", "Node_Collapsed",
                             "Node_Expanded", "ArrowUp", "ArrowDown", "Clear"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9,
                   [](int x, int y) { return x == y ? 255 : 0; });
    }
    char pattern[] = "/tmp/lumbo-own-kinds-XXXXXX";
    mRoot = fs::path(::mkdtemp(pattern));
    TLog::TOptions options;
    options.mOverwrite = true;
    options.mConsoleEcho = false;
    options.mWriteHeader = false;
    // The log goes into the test's own folder, where the test of damaged archives reads it back.
    TLog::SetInstance(new TLog(Folder(), TString(u"Log.txt"), options));
  }
  void TearDown() override {
    // The log's file lies in mRoot, so the log is let go before the folder is deleted. A test may
    // already have done so.
    TLog::SetInstance(nullptr);
    fs::remove_all(mRoot);
    DialogTest::TearDown();
  }

  TDirectory Folder() const { return TDirectory(TString((mRoot.string() + "/").c_str())); }

  // Zips the files (each holding one byte, relative to a staging folder) into the archive.
  void MakeArchive(const std::string& archive, const std::vector<std::string>& files) {
    const fs::path staging = mRoot / "staging";
    // Starts from an empty folder, so nothing of an archive made earlier in the same test is left.
    fs::remove_all(staging);
    for (const std::string& file : files) {
      fs::create_directories((staging / file).parent_path());
      std::ofstream(staging / file) << "x";
    }
    // The entries in the order given, whatever order the folder lists them in.
    std::string command = "cd '" + staging.string() + "' && zip -q '" + (mRoot / archive).string() + "'";
    // Quoted because the entry names contain spaces and parentheses. A name must not contain a
    // single quote itself.
    for (const std::string& file : files) {
      command += " '" + file + "'";
    }
    // Needs the zip program. A failed assertion leaves only this helper, and the calling test goes
    // on without the archive.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Makes a row from a name alone, with no date and a size of 0. The file need not exist until the
  // row is unfolded.
  TPtr<TFileListViewNode> Row(const std::string& name) {
    return CreateOwnKindFileNode(Folder(),
                                 new TFileProperties(TString(name.c_str()), TDate::Unset(), TDayTime(), 0, 0),
                                 RegisteredEditorDoors().mFiles);
  }

  // In the order of the rows, which is not necessarily the order in the archive.
  std::vector<std::string> ChildNames(const TNodeListViewNode& row) {
    std::vector<std::string> names;
    for (const TPtr<TNodeListViewNode>& child : row.Children()) {
      names.push_back(Utf8(child->Name()));
    }
    return names;
  }

  TKindsOnlyHandler mHandler;
  fs::path mRoot;
};

TEST_F(OwnKindFileNodesTest, NamesPickTheRowClassesInOrderAndThemesNamedXmlStayPlain) {
  struct TCase {
    const char* mName;
    // The exact class expected: a row of a derived class would not pass. Note that .sfz is an
    // instrument but no archive, and that .xml stays plain although the handler names it for
    // skins.
    const std::type_info& mClass;
  };
  const TCase cases[] = {
      {"a.xkvs", typeid(TXKvsAudioFileListNode)},
      {"a.xkvi", typeid(TXKviAudioFileListNode)},
      {"a.sfz", typeid(TKorvaneInstrumentFileNode)},
      {"a.flac", typeid(TAudioFileNode)},
      {"a.xkvc", typeid(TKorvaneDeviceChainFileNode)},
      {"a.xkvp", typeid(TKorvaneDevicePresetFileNode)},
      {"a.xkvm", typeid(TKorvaneModulationSetFileNode)},
      {"a.xkvl", typeid(TKorvanePhraseFileNode)},
      {"a.xkvt", typeid(TKorvaneThemeFileNode)},
      {"a.xml", typeid(TFileListViewNode)},
      {"a.mid", typeid(TFileListViewNode)},
  };
  for (const TCase& test : cases) {
    const TPtr<TFileListViewNode> row = Row(test.mName);
    // typeid has to see the object and not the pointer, as only then does it give the class the
    // row was really made with.
    const TFileListViewNode& made = *row;
    EXPECT_EQ(std::string(typeid(made).name()), std::string(test.mClass.name())) << test.mName;
  }
  // The archives show an expander before they were ever unfolded; the others do not.
  EXPECT_TRUE(Row("a.xkvs")->HasChildren());
  EXPECT_FALSE(Row("a.xkvt")->HasChildren());
  // Icons: the theme file has one, the plain .xml row none; a preset shows the chains' icon.
  EXPECT_NE(Row("a.xkvt")->Icon(), nullptr);
  EXPECT_EQ(Row("a.xml")->Icon(), nullptr);
  const TPtr<TFileListViewNode> preset = Row("a.xkvp");
  ASSERT_NE(preset->Icon(), nullptr);
  // The preset has no separate picture for the selected state.
  EXPECT_EQ(preset->SelectedIcon(), preset->Icon());
  EXPECT_NE(Row("a.xkvc")->Icon(), nullptr);
}

TEST_F(OwnKindFileNodesTest, ArchivesListExactlyTheirAudioEntriesAndReuseThemWhenUnfoldedAgain) {
  for (const char* archive : {"Song.xkvs", "Keys.xkvi"}) {
    const std::string xml = std::string(archive) == "Song.xkvs" ? "Song.xml" : "Instrument.xml";
    MakeArchive(archive, {xml, "SampleData/Instrument01 (Piano)/Sample02 (C4).flac",
                          "SampleData/Instrument01 (Piano)/Sample03 (D4).wav", "SampleData/readme.txt"});
    std::vector<std::string> expected;
    // The expected names come from unzip, one entry per line, and so do not rest on the program's
    // own archive reader.
    std::istringstream listing(RunText("unzip -Z1 '" + (mRoot / archive).string() + "'"));
    for (std::string line; std::getline(listing, line);) {
      // Leaves out the .xml and readme.txt. A row's name is the archive's name, a slash and the
      // entry's path.
      if (line.ends_with(".flac") || line.ends_with(".wav")) {
        expected.push_back(std::string(archive) + "/" + line);
      }
    }
    // Without this, a missing unzip would give an empty list to compare with.
    ASSERT_EQ(expected.size(), 2u);

    const TPtr<TFileListViewNode> row = Row(archive);
    row->OnExpand(0);  // folded: nothing is listed yet
    EXPECT_TRUE(row->Children().empty());
    row->Unfold();
    std::vector<std::string> names = ChildNames(*row);
    // Sorted in a copy, because the order of the rows is not what is tested and the positions in
    // names are needed below to find a child.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected) << archive;
    EXPECT_TRUE(row->HasChildren());

    const auto piano =
        std::find(names.begin(), names.end(),
                  std::string(archive) + "/SampleData/Instrument01 (Piano)/Sample02 (C4).flac");
    ASSERT_NE(piano, names.end());
    const TNodeListViewNode* entry = row->Children()[size_t(piano - names.begin())].Get();
    // The display text drops the archive, the top folder and the words Instrument and Sample,
    // while Name() keeps the full path.
    EXPECT_EQ(Utf8(entry->DisplayText()), "01 (Piano)\\02 (C4).flac");
    // An entry belongs to the folder the archive lies in, not to a folder inside the archive.
    EXPECT_EQ(Utf8(static_cast<const TFileListViewNode*>(entry)->Folder().Path()), Utf8(Folder().Path()));

    // Holds the first rows alive. If they were freed, new rows could get the same addresses and
    // the comparison would pass by accident.
    const std::vector<TPtr<TNodeListViewNode>> first = row->Children();
    row->SetFolded(true);
    row->Unfold();
    EXPECT_EQ(row->Children(), first) << archive;
  }
}

TEST_F(OwnKindFileNodesTest, ArchivesWithoutAudioOrDamagedLoseTheirExpanderAndUnsafeNamesAreSkipped) {
  // Its single entry is no audio file, so unfolding finds nothing to list.
  MakeArchive("Empty.xkvs", {"Song.xml"});
  const TPtr<TFileListViewNode> empty = Row("Empty.xkvs");
  empty->Unfold();
  EXPECT_FALSE(empty->HasChildren());

  // A truncated archive: its central directory is gone.
  MakeArchive("Cut.xkvi", {"Instrument.xml", "SampleData/a.wav"});
  const auto size = fs::file_size(mRoot / "Cut.xkvi");
  // A zip file ends with a record of 22 bytes that locates the central directory. Cutting 30 bytes
  // removes it and the end of the directory before it.
  fs::resize_file(mRoot / "Cut.xkvi", size - 30);
  const TPtr<TFileListViewNode> cut = Row("Cut.xkvi");
  cut->Unfold();
  EXPECT_FALSE(cut->HasChildren());
  EXPECT_TRUE(cut->Children().empty());
  // Lets go of the log before its file is read back, so that everything written is in it.
  TLog::SetInstance(nullptr);
  std::ifstream logFile(mRoot / "Log.txt");
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("DiskBrowser"), std::string::npos) << log;
  EXPECT_NE(log.find("Caught an exception ("), std::string::npos) << log;
  EXPECT_NE(log.find("Cut.xkvi'"), std::string::npos) << log;

  // Entries that climb out or have no name are never listed.
  {
    // Written with the program's own archive class, which takes the entry names as given and needs
    // no files of those names on disk.
    TZipArchive writer(TString((mRoot / "Odd.xkvi").string().c_str()));
    ASSERT_TRUE(writer.Open(TZipArchive::kModeCreate));
    // The second name starts inside SampleData but goes up twice, which leads to ../up.wav just
    // like the first.
    for (const char16_t* name : {u"../up.wav", u"SampleData/../../up.wav", u"SampleData/ok.wav"}) {
      ASSERT_TRUE(writer.AddBytes("x", 1, TString(name), 0));
    }
    ASSERT_TRUE(writer.Close());
  }
  const TPtr<TFileListViewNode> odd = Row("Odd.xkvi");
  odd->Unfold();
  EXPECT_EQ(ChildNames(*odd), std::vector<std::string>{"Odd.xkvi/SampleData/ok.wav"});

  // A file named like an archive that is none.
  std::ofstream(mRoot / "Fake.xkvs") << "not a zip";
  const TPtr<TFileListViewNode> fake = Row("Fake.xkvs");
  fake->Unfold();
  EXPECT_FALSE(fake->HasChildren());
}

// Lists what it is given with the own kinds' rows.
class TOwnKindsBrowser : public TDiskBrowserView {
public:
  TFileListView* FileListView() const override { return nullptr; }
  TDirectoryListView* DirectoryListView() const override { return nullptr; }
  // Makes the list's rows the way the other tests here make theirs, so the archive in the list can
  // be unfolded.
  TPtr<TFileListViewNode> CreateFileNode(const TDirectory& folder, TFileProperties* properties) override {
    return CreateOwnKindFileNode(folder, properties, RegisteredEditorDoors().mFiles);
  }
};

TEST_F(OwnKindFileNodesTest, AnUnfoldedArchiveRowDrawsItsEntriesIndentedBelowIt) {
  const TScopedVariable locale("LC_ALL", "C");
  MakeArchive("Keys.xkvi", {"Instrument.xml", "SampleData/Instrument01 (Piano)/Sample01 (C3).flac",
                            "SampleData/Instrument01 (Piano)/Sample02 (C4).flac"});
  std::ofstream(mRoot / "Kick.wav") << "x";
  const TPtr<TOwnKindsBrowser> browser = new TOwnKindsBrowser();
  const TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->SetSize(240, 14 * 5);
  const TPtr<TFileListView> files = new TFileListView(browser.Get());
  // Keeps folders out of the list. MakeArchive leaves its staging folder in the listed directory,
  // and it would be a further row.
  files->mFoldersShown = 0;
  files->SetSize(240, 14 * 5);
  frame->InsertChild(files.Get(), 0);
  files->SetFilePatterns({TString(u"*.xkvi"), TString(u"*.wav"), TString(u"*.flac")}, {}, false, 0, false);
  files->SetDirectory(Folder());
  // The archive and Kick.wav. Log.txt is in the same folder but matches none of the patterns.
  ASSERT_EQ(files->ItemCount(), 2);
  ASSERT_EQ(Utf8(files->NodeOfRow(0)->Name()), "Keys.xkvi");
  files->SelectRange(0, 0);
  files->ExpandSelectedNode();
  // The two rows from before plus the two audio entries. Instrument.xml is not listed.
  ASSERT_EQ(files->ItemCount(), 4);
  const TPtr<TSurface> surface = Canvas(frame->Width(), frame->Height());
  frame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/FileListArchiveRowUnfolded",
                                  "an unfolded instrument archive with two sample entries above a WAV row (DejaVu)");
}

// The words are dropped wherever they stand and in any case: "Myinstrument.wav" becomes "My.wav".
// Slashes between the remaining folders are shown as backslashes, so "SampleData/Loops/beat.wav"
// reads "Loops\beat.wav".
TEST(ZipEntryDisplayNameTest, DropsTheArchiveAndTopFolderAndTheInstrumentAndSampleWords) {
  struct TCase {
    const char16_t* mRow;
    const char* mShown;
  };
  const TCase cases[] = {
      {u"S.xkvs/SampleData/Instrument01 (Piano)/Sample02 (C4).flac", "01 (Piano)\\02 (C4).flac"},
      {u"S.xkvi/SampleData/Sample01 (Kick).wav", "01 (Kick).wav"},
      {u"S.xkvi/SampleData/Loops/beat.wav", "Loops\\beat.wav"},
      {u"S.xkvi/SampleData/Myinstrument.wav", "My.wav"},
  };
  for (const TCase& test : cases) {
    EXPECT_EQ(Utf8(ZipEntryDisplayName(TString(test.mRow))), test.mShown) << Utf8(TString(test.mRow));
  }
}

}  // namespace
