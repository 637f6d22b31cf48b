// The browser's file list over real folders: listing and sorting, columns, prehear timing,
// activation, keys, the context menu, the Trash, and the new-folder and rename dialogs, driven
// with synthetic mouse and key events against a recording browser.

#include "views/browser/FileListView.h"

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/TextOrdering.h"
#include "base/files/FileProperties.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/text/TextField.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/FileAccessCounter.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"
#include "views/browser/DiskBrowserView.h"
#include "views/browser/FolderDialogs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kKeyReturn = 104;

// A browser that lists every file as a sample row and records what the list asks of it.
class TRecordingBrowser : public TDiskBrowserView {
public:
  // Both getters answer null: the fixture makes the list and hands it this browser, so nothing
  // finds the list from here.
  TFileListView* FileListView() const override { return nullptr; }
  TDirectoryListView* DirectoryListView() const override { return nullptr; }
  void OnFilesActivated(const std::vector<TString>& paths, bool optionsFromControlKey, bool withOptions) override {
    mActivated.push_back(paths);
    mOptionsFromControl = optionsFromControlKey;
    mWithOptions = withOptions;
  }
  // One call leaves two records: mSelected keeps the full path, while mCalls keeps the order
  // relative to ReleasePrehearSample.
  void OnFileSelected(const TDirectory& folder, const TString& fileName, bool force) override {
    mSelected.push_back(Utf8(folder.Path() + fileName));
    mCalls.push_back("selected");
  }
  void AbortPrehearing() override { ++mAborts; }
  void ReleasePrehearSample() override { mCalls.push_back("release"); }
  TPtr<TDragContent> CreateDragContent(const std::vector<TNodeListViewNode*>& rows) override { return nullptr; }
  TPtr<TFileListViewNode> CreateFileNode(const TDirectory& folder, TFileProperties* properties) override {
    return new TAudioFileNode(folder, properties);
  }
  // Answering false leaves the keys to the list, whose own handling the tests check.
  bool KeysGoToKeyBindings(const TKeyboardKey& key, int released, int repeat) override { return false; }
  bool ShowSize() const override { return mShowSize; }
  void SetShowSize(bool show) override { mShowSize = show; }
  bool ShowModificationDate() const override { return mShowDate; }
  void SetShowModificationDate(bool show) override { mShowDate = show; }
  void SetSortOption(int order) override { mSortOrder = order; }
  // The request is only counted and no rows change, so a test that needs a new listing calls
  // RefreshTree or SetDirectory itself.
  void ReloadFileList(bool refresh) override { ++mReloads; }
  bool HasFocus() const override { return mHasFocus; }
  // Keeps the force flag of each request: the dialogs ask with false, the menu's Refresh entry
  // with true.
  void Rescan(bool force) override { mRescans.push_back(force); }

  std::vector<std::vector<TString>> mActivated;
  // Both flags start as the opposite of what an activation is expected to pass, so a call that
  // never came cannot satisfy the checks.
  bool mOptionsFromControl = false;
  bool mWithOptions = true;
  std::vector<std::string> mSelected;
  std::vector<std::string> mCalls;
  int mAborts = 0;
  bool mShowSize = true;
  bool mShowDate = true;
  // No sort order used here is negative, so -1 shows that none was set.
  int mSortOrder = -1;
  int mReloads = 0;
  std::vector<bool> mRescans;
  bool mHasFocus = true;
};

// The context is the fixture's mStatus, handed over in SetUp. The handler must be taken away
// before that vector goes, which TearDown does.
void RecordFileListStatus(void* context, const TString& text, int severity) {
  static_cast<std::vector<std::pair<std::string, int>>*>(context)->emplace_back(Utf8(text), severity);
}

class FileListViewTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    TBaseViewsPrefs::CreateInstance();
    // With the lock off, the preference does not interfere with the clicks; the one test about
    // focus switches it on.
    TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame.SetValue(false);
    // The icons are generated patterns with fixed pixels, so the golden image of the rows does not
    // depend on any artwork.
    for (const char* name : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Clear", "SwitchOn", "KeyAlt_Pc",
                             "Node_Collapsed", "Node_Expanded"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9, [](int x, int y) { return x == y ? 255 : 0; });
    }
    WriteGreyBmp("Skin/Icons/Folder_closed.bmp", 12, 10, [](int x, int y) { return y > 1 ? 255 : 0; });
    WriteGreyBmp("Skin/Icons/Browser_AudioFile.bmp", 10, 10, [](int x, int y) { return (x + y) % 3 ? 255 : 0; });
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/lumbo-file-list-XXXXXX";
    mRoot = fs::path(::mkdtemp(pattern));
    mFolderPath = mRoot / "Samples";
    fs::create_directories(mFolderPath);
    // Files sent to the Trash follow this variable, so they land under "data" in the test's root
    // instead of in the Trash of the user who runs the tests.
    mDataHome = std::make_unique<TScopedVariable>("XDG_DATA_HOME", (mRoot / "data").c_str());
    SetStatusHandler(&RecordFileListStatus, &mStatus);
    // Answers each question at once from mAnswerYes and records it as "caption: text", so that no
    // box has to be clicked. The lambda holds the fixture's pointer and is removed in TearDown.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mQuestions.push_back(Utf8(caption) + ": " + Utf8(text));
      result = TString(mAnswerYes ? u"Yes" : u"No");
    });

    mBrowser = new TRecordingBrowser();
    mFrame = new TMainFrameView();
    mFrame->SetSize(400, 300);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
    mList = new TFileListView(mBrowser.Get());
    mList->mFoldersShown = 1;
    mList->SetPosition(10, 10);
    mList->SetSize(300, 14 * 12);
    mFrame->InsertChild(mList.Get(), 0);
    // The last argument is false as no folder is set yet. Tests that change the patterns of a
    // folder already listed pass true and expect the rows to follow at once.
    mList->SetFilePatterns({TString(u"*.wav"), TString(u"*.flac")}, {}, false, 0, false);
  }
  void TearDown() override {
    // The mouse driver was made with a reference to the frame, so it goes before the frame is
    // released.
    mMouse.reset();
    mList = nullptr;
    if (mWindow) {
      mWindow->SetFrame(nullptr);
      mWindow->DestroyNativeWindow();
    }
    mWindow = nullptr;
    mFrame = nullptr;
    mBrowser = nullptr;
    // Both handlers point into this fixture, so they are detached before its members are
    // destroyed.
    SetMessageBoxHandler(nullptr);
    SetStatusHandler(nullptr, nullptr);
    mDataHome.reset();
    // Removing the contents needs the owner's full access to the root, so it is restored first in
    // case a test took it away.
    fs::permissions(mRoot, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(mRoot);
    TBaseViewsPrefs::DestroyInstance();
    DialogTest::TearDown();
  }

  // The path ends with a slash, because file names are appended to it directly.
  TDirectory Folder() const { return TDirectory(TString((mFolderPath.string() + "/").c_str())); }
  std::string FolderText() const { return mFolderPath.string() + "/"; }
  // A file of the size whose last write is noon of the day in January 2020.
  void WriteFile(const std::string& name, uintmax_t size, int day) const {
    const fs::path path = mFolderPath / name;
    // Opening for output empties a file that exists already, so the same name can be written again
    // with another size.
    std::ofstream(path).close();
    // Resizing fills the file with zeros up to the size. The contents do not matter to the list,
    // which shows name, size and date.
    fs::resize_file(path, size);
    std::tm noon{};
    // tm_year counts from 1900, so 120 is the year 2020, and months count from 0.
    noon.tm_year = 120;
    noon.tm_mon = 0;
    noon.tm_mday = day;
    noon.tm_hour = 12;
    // A negative value lets mktime find out whether daylight saving applies, so the time is noon
    // on the local clock.
    noon.tm_isdst = -1;
    // The first entry is the access time and the second the modification time; both get the same
    // moment.
    const timespec times[2] = {{std::mktime(&noon), 0}, {std::mktime(&noon), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  // The folder of the sort table: two sub-folders, a hidden one, three sample files, a text file
  // and a hidden sample.
  void WriteSortFolder() const {
    fs::create_directories(mFolderPath / "Sub10");
    fs::create_directories(mFolderPath / "sub9");
    fs::create_directories(mFolderPath / ".cache");
    // Sizes and days are picked so that each order differs: by name a9, a10, B; by size B (50000),
    // a10 (3000), a9 (10); by date a10 (day 3), B (day 2), a9 (day 1).
    WriteFile("a10.wav", 3000, 3);
    WriteFile("a9.wav", 10, 1);
    WriteFile("B.flac", 50000, 2);
    WriteFile("readme.txt", 1, 4);
    WriteFile(".hidden.wav", 5, 5);
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < mList->ItemCount(); ++row) {
      rows.push_back(Utf8(mList->NodeOfRow(row)->Name()));
    }
    return rows;
  }
  // Finds a row by its exact name, or answers -1. Refreshes and sorting move rows, so tests look
  // the number up again right before they use it.
  int RowOf(const char* name) const {
    for (int row = 0; row < mList->ItemCount(); ++row) {
      if (mList->NodeOfRow(row)->Name() == TString(name)) {
        return row;
      }
    }
    return -1;
  }
  // The window point in the middle of a row's name.
  TPointT<int> RowPoint(int row) const {
    // RowRect counts from the first visible row, hence the subtraction. The row has to be scrolled
    // into view for the point to hit it.
    const TRectT<int> rect = mList->RowRect(row - mList->FirstRow());
    return {rect.mX + 60, rect.mY + rect.mHeight / 2};
  }
  // Sends the press and the release at one point, so no drag begins. With kMouseControl the row
  // joins the present selection instead of replacing it.
  void Click(int row, int modifiers = 0) {
    const TPointT<int> at = RowPoint(row);
    mMouse->Press(at.mX, at.mY, modifiers);
    mMouse->Release(at.mX, at.mY, modifiers);
  }
  // Hands the key straight to the list, whatever has the focus, and answers whether the list
  // consumed it.
  bool ListKey(int code, int modifiers, char16_t character) {
    return mList->OnKeyDown(TKeyboardKey(code, modifiers, character), 0, 0);
  }
  // The entries are made anew on each call and reflect the selection of that moment, so tests ask
  // again after they change it. A missing entry gives null.
  TPtr<TMenuEntry> MenuEntry(const char* name) {
    for (const TPtr<TMenuEntry>& entry : mList->ContextMenuEntries()) {
      if (Utf8(entry->mName) == name) {
        return entry;
      }
    }
    return nullptr;
  }
  // Severity 0 is a plain status line, 1 a warning and 2 an error.
  std::vector<std::string> StatusTexts(int severity) const {
    std::vector<std::string> texts;
    for (const auto& [text, level] : mStatus) {
      if (level == severity) {
        texts.push_back(text);
      }
    }
    return texts;
  }

  // The root holds the listed folder and, beside it, the data folder with the Trash, so trashed
  // files never show up as rows.
  fs::path mRoot;
  fs::path mFolderPath;
  std::unique_ptr<TScopedVariable> mDataHome;
  std::vector<std::pair<std::string, int>> mStatus;
  std::vector<std::string> mQuestions;
  bool mAnswerYes = true;
  TPtr<TRecordingBrowser> mBrowser;
  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  std::unique_ptr<TMouseDriver> mMouse;
  TPtr<TFileListView> mList;
};

TEST_F(FileListViewTest, FoldersComeFirstAndFilesSortByNameSizeOrDate) {
  WriteSortFolder();
  // Order 1 puts the newest first and order 2 the largest. With all files shown, ".hidden.wav"
  // (day 5, 5 bytes) and "readme.txt" (day 4, 1 byte) therefore lead order 1 and end order 2.
  // Order 0 groups by extension, which keeps the text file last. The folders stay in name order in
  // all three.
  const struct {
    int mOrder;
    bool mShowAll;
    std::vector<std::string> mRows;
  } cases[] = {
      {0, false, {"..", "sub9", "Sub10", "a9.wav", "a10.wav", "B.flac"}},
      {0, true, {"..", ".cache", "sub9", "Sub10", ".hidden.wav", "a9.wav", "a10.wav", "B.flac", "readme.txt"}},
      {2, false, {"..", "sub9", "Sub10", "B.flac", "a10.wav", "a9.wav"}},
      {2, true, {"..", ".cache", "sub9", "Sub10", "B.flac", "a10.wav", "a9.wav", ".hidden.wav", "readme.txt"}},
      {1, false, {"..", "sub9", "Sub10", "a10.wav", "B.flac", "a9.wav"}},
      {1, true, {"..", ".cache", "sub9", "Sub10", ".hidden.wav", "readme.txt", "a10.wav", "B.flac", "a9.wav"}},
  };
  mList->SetDirectory(Folder());
  for (const auto& testCase : cases) {
    // The trace packs both settings into one number: 21 is order 2 with all files shown.
    SCOPED_TRACE(testCase.mOrder * 10 + testCase.mShowAll);
    mList->SetFilePatterns({TString(u"*.wav"), TString(u"*.flac")}, {}, testCase.mShowAll, testCase.mOrder, true);
    EXPECT_EQ(Rows(), testCase.mRows);
  }
}

// The folder rows and the file rows come from one listing of the folder.
TEST_F(FileListViewTest, AListingWithFolderRowsReadsTheFolderOnce) {
  WriteSortFolder();
  // The patterns are set before the count is taken and without a reload, so the difference below
  // belongs to SetDirectory alone.
  mList->SetFilePatterns({TString(u"*.wav"), TString(u"*.flac")}, {}, false, 0, false);
  // The count is kept per thread, so files opened by other threads do not disturb the difference.
  const int64_t before = FileAccessCounter::ThreadFileOpenCount();
  mList->SetDirectory(Folder());
  EXPECT_EQ(FileAccessCounter::ThreadFileOpenCount() - before, 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "sub9", "Sub10", "a9.wav", "a10.wav", "B.flac"}));
}

// Extensions group the rows whatever their case: the patterns' first, then the others
// alphabetically, each group in natural order of the names.
TEST_F(FileListViewTest, ExtensionsGroupTheRowsWhateverTheirCase) {
  for (const char* name : {"b.WAV", "z.aif", "a10.Wav", "c.txt", "a2.wav", "d.AIF", "x 1.wav"}) {
    WriteFile(name, 10, 1);
  }
  mList->SetDirectory(Folder());
  mList->SetFilePatterns({TString(u"*.wav")}, {}, true, TDiskBrowserView::kSortAlphabetic, true);
  // "a10.Wav" and "b.WAV" share the group of "*.wav", in which 2 comes before 10. The rest follows
  // by extension, so both aif files come before "c.txt" although "c" sorts before "d" and "z".
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "a2.wav", "a10.Wav", "b.WAV", "x 1.wav", "d.AIF", "z.aif", "c.txt"}));
}

// Digit runs compare as numbers, or as fractions when one starts with '0'; case and white
// space do not count, and names of one place go by their units.
TEST_F(FileListViewTest, NamesSortInNaturalOrderAndEqualOnesByTheirUnits) {
  for (const char* name : {"take 10.wav", "take9.wav", "take 010.wav", "Take 9.wav", "take 100.wav",
                           "take 09.wav", "take 9.wav", "take 0.wav", "take 9b.wav", "take 9 B.wav"}) {
    WriteFile(name, 10, 1);
  }
  mList->SetDirectory(Folder());
  mList->SetFilePatterns({TString(u"*.wav")}, {}, false, TDiskBrowserView::kSortAlphabetic, true);
  // The numbers 0, 010 and 09 start with a zero and compare digit by digit like .0, .010 and .09,
  // which puts them before 9. "Take 9", "take 9" and "take9" share one place, so their units
  // decide: "T" before "t", and a space before the digit.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "take 0.wav", "take 010.wav", "take 09.wav", "Take 9.wav",
                                              "take 9.wav", "take9.wav", "take 9 B.wav", "take 9b.wav",
                                              "take 10.wav", "take 100.wav"}));
}

// Many names of a folder (shared beginnings, numbers with and without leading zeros, cases,
// white space, several extensions, letters past ASCII) sort as the order says, one pair at a
// time: extensions of the patterns first in their order, then the others alphabetically
// ignoring case, each group in natural order, names of one place by their units.
TEST_F(FileListViewTest, ManyNamesSortAsTheirPairsCompare) {
  const char16_t* const stems[] = {u"Take ", u"take", u"TAKE 0", u"Take 1", u"Kick ", u"\u00c4rger ", u".hidden "};
  const char16_t* const extensions[] = {u".wav", u".WAV", u".flac", u".aif", u".AIF", u".txt", u"", u".tar.gz"};
  // The fixed seed makes a failing run repeatable.
  std::mt19937 random(23);
  // The set drops duplicates, so no two names are equal and the expected order has exactly one
  // solution.
  std::set<std::u16string> unique;
  while (unique.size() < 3000) {
    std::u16string name = stems[random() % std::size(stems)];
    // About half of the numbers stay below 30, so that many names meet on the same or a
    // neighbouring place; the others reach five digits.
    for (const char digit : std::to_string(random() % (random() % 2 ? 30 : 100000))) {
      name.push_back(static_cast<char16_t>(digit));
    }
    if (random() % 5 == 0) {
      name += u" b";
    }
    name += extensions[random() % std::size(extensions)];
    unique.insert(name);
  }
  std::vector<TString> names;
  for (const std::u16string& name : unique) {
    names.emplace_back(name.c_str());
  }
  // The set hands out its names sorted, so they are shuffled to give the sort no ordered input.
  std::shuffle(names.begin(), names.end(), random);
  const TStringDeque patterns = {TString(u"*.wav"), TString(u"*.AIF")};
  std::vector<TPtr<TNodeListViewNode>> rows;
  for (const TString& name : names) {
    // No such files exist on disk. Date and size are left at zero, as the order by name does not
    // need them.
    rows.emplace_back(new TAudioFileNode(Folder(), new TFileProperties(name, TDate(), TDayTime(), 0, 0)));
  }
  TFileListRootNode::SortFileRows(rows, TDiskBrowserView::kSortAlphabetic, patterns);

  // Gives the group of a name as a pair of pattern place and lower-case extension. It is worked
  // out afresh for each comparison, as a plain reference to hold SortFileRows against.
  const auto group = [&](const TString& name) {
    // The search runs back from the end, so "x.tar.gz" has the extension "gz". A dot at position 0
    // starts a hidden name, not an extension: ".hidden 12" has none.
    const int dot = name.FindChar(u'.', name.Length() - 1, true);
    TString extension = dot > 0 ? name.SubString(dot + 1) : TString();
    // An extension outside the patterns keeps INT_MAX and so sorts behind those that match one.
    int place = INT_MAX;
    for (size_t i = 0; i < patterns.size() && place == INT_MAX; ++i) {
      // SubString(2) cuts the "*." off the pattern.
      if (CompareStringsNoCase(extension, patterns[i].SubString(2)) == 0) {
        place = int(i);
      }
    }
    // Lower case makes ".aif" and ".AIF" one group. With these patterns the groups run wav, aif,
    // none, flac, gz, txt.
    extension.ToLower();
    return std::make_pair(place, extension);
  };
  const auto before = [&](const TString& a, const TString& b) {
    const auto groupA = group(a);
    const auto groupB = group(b);
    if (groupA.first != groupB.first) {
      return groupA.first < groupB.first;
    }
    if (const int byUnits = CompareStrings(groupA.second, groupB.second); byUnits != 0) {
      return byUnits < 0;
    }
    const int natural = CompareNatural(a, b);
    // Names that tie in natural order are settled by their units. Without this the result would be
    // open for them, since std::sort does not keep the order of equal elements.
    return natural != 0 ? natural < 0 : CompareStrings(a, b) < 0;
  };
  std::vector<TString> expected = names;
  std::sort(expected.begin(), expected.end(), before);
  // Stops the test on a difference, because the loop indexes both lists with one counter.
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(Utf8(rows[i]->Name()), Utf8(expected[i])) << "row " << i;
  }
}

TEST_F(FileListViewTest, TheRootFolderHasNoParentRowAndAOneFileFolderListsItsFile) {
  // A pattern that matches no file leaves just the folder rows, whatever the machine keeps in its
  // root folder.
  mList->SetFilePatterns({TString(u"*.nothing-has-this")}, {}, false, 0, false);
  mList->SetDirectory(TDirectory(TString(u"/")));
  // An assertion that ends the test here, since front() on an empty list of rows would be
  // undefined.
  ASSERT_GT(mList->ItemCount(), 0) << "the root's folders";
  EXPECT_NE(Rows().front(), "..");
  EXPECT_EQ(RowOf(".."), -1);

  mList->SetFilePatterns({TString(u"*.wav")}, {}, false, 0, false);
  WriteFile("only.wav", 1, 1);
  mList->SetDirectory(Folder());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "only.wav"}));
}

TEST_F(FileListViewTest, SizeTextsRoundUpToKilobytesWithADotFromAThousandOn) {
  // Sizes are divided by 1024 and rounded up, so 1025 bytes give 2 KB. 1024000 bytes are exactly
  // 1000 KB and show the dot, and 1264196608 bytes are 1234567 KB, where a single dot splits off
  // the last three digits.
  const struct {
    uint64_t mBytes;
    const char* mText;
  } cases[] = {{0, "0 KB"},           {1, "1 KB"},           {1024, "1 KB"},
               {1025, "2 KB"},        {999 * 1024, "999 KB"}, {1023 * 1024, "1.023 KB"}, {1024000, "1.000 KB"},
               {1264196608, "1234.567 KB"}};
  for (const auto& testCase : cases) {
    EXPECT_EQ(Utf8(FileSizeColumnText(testCase.mBytes)), testCase.mText) << testCase.mBytes;
  }
}

TEST_F(FileListViewTest, ANarrowListDropsTheDateColumnFirstThenTheSize) {
  int date = 0;
  int size = 0;
  // At the initial width of 300 both columns fit, so these are their full widths, against which
  // the narrow cases are measured.
  mList->ColumnWidths(0, date, size);
  ASSERT_GE(date, 64);
  ASSERT_GE(size, 64);
  const int both = date + size;
  // A column stays only while more than 20 pixels are left beside the columns. With a date of 70
  // and a size of 64, a width of 155 shows both, 154 drops the date, 85 still shows the size and
  // 84 drops it too.
  const struct {
    int mWidth;
    bool mDate;
    bool mSize;
  } cases[] = {{both + 21, true, true}, {both + 20, false, true}, {size + 21, false, true}, {size + 20, false, false}};
  for (const auto& testCase : cases) {
    mList->SetSize(testCase.mWidth, 14 * 12);
    ASSERT_EQ(mList->RowAreaWidth(), testCase.mWidth) << "no scroll bar without rows";
    // Starting from -1 shows that ColumnWidths writes 0 for a hidden column and does not just
    // leave the variable alone.
    int shownDate = -1;
    int shownSize = -1;
    mList->ColumnWidths(0, shownDate, shownSize);
    EXPECT_EQ(shownDate, testCase.mDate ? date : 0) << testCase.mWidth;
    EXPECT_EQ(shownSize, testCase.mSize ? size : 0) << testCase.mWidth;
  }
  mBrowser->mShowDate = false;
  mList->SetSize(size + 21, 14 * 12);
  mList->ColumnWidths(0, date, size);
  EXPECT_EQ(date, 0) << "hidden by the browser";
  EXPECT_GT(size, 0);
}

TEST_F(FileListViewTest, RowsDrawFoldersNamesSizesAndDatesWithFilesOutsideThePatternsDimmed) {
  // The date format depends on the locale, so it is fixed for the golden image.
  const TScopedVariable locale("LC_ALL", "C");
  WriteSortFolder();
  // All files are shown here, so the hidden entries would appear too. Without them seven rows
  // remain, for which the height is set below.
  fs::remove_all(mFolderPath / ".cache");
  fs::remove(mFolderPath / ".hidden.wav");
  mList->SetFilePatterns({TString(u"*.wav"), TString(u"*.flac")}, {}, true, 0, false);
  mList->SetDirectory(Folder());
  mList->SetSize(300, 14 * 7);
  const TPtr<TSurface> surface = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/FileListRows",
                                  "\"..\", two folders, three samples and a dimmed readme.txt with sizes and "
                                  "C-locale dates (DejaVu)");
  mList->SetSize(120, 14 * 7);
  int date = -1;
  int size = -1;
  mList->ColumnWidths(0, date, size);
  EXPECT_EQ(date, 0);
}

TEST_F(FileListViewTest, AMissingFolderIsReportedInTheStatusBarAndKeepsTheRows) {
  WriteFile("kick.wav", 1, 1);
  mList->SetDirectory(Folder());
  const std::vector<std::string> before = Rows();
  mList->SetDirectory(TDirectory(TString((FolderText() + "gone/").c_str())));
  // Severity 0 goes to the status bar; the next check makes sure that no warning came with it.
  EXPECT_EQ(StatusTexts(0), (std::vector<std::string>{"Failed to access directory '" + FolderText() + "gone/'"}))
      << "a status line, no warning box";
  EXPECT_TRUE(StatusTexts(1).empty());
  EXPECT_EQ(Rows(), before);
  // The list stays on the former folder, so a later refresh lists that one again.
  EXPECT_EQ(mList->Directory(), Folder());
}

TEST_F(FileListViewTest, ANameThatIsNoValidUtf8IsListedWithReplacementCharacters) {
  // The byte 0xff occurs in no valid UTF-8 text.
  WriteFile("bad\xff.wav", 1, 1);
  WriteFile("good.wav", 1, 1);
  mList->SetDirectory(Folder());
  // The parent row and two files: the odd name is not skipped.
  ASSERT_EQ(mList->ItemCount(), 3);
  EXPECT_NE(RowOf("good.wav"), -1);
  bool replaced = false;
  // Looks through all the rows for the replacement character, because RowOf would need the exact
  // converted name.
  for (int row = 0; row < mList->ItemCount(); ++row) {
    replaced = replaced || mList->NodeOfRow(row)->Name().FindChar(u'\uFFFD') >= 0;
  }
  EXPECT_TRUE(replaced);
}

TEST_F(FileListViewTest, RefreshesPickUpRenamesAndForcedOnesNewFileTimes) {
  WriteFile("kick.wav", 10, 1);
  WriteFile("snare.wav", 10, 1);
  mList->SetDirectory(Folder());
  // The row pointers are kept to tell by identity whether a refresh reused a row or made a new
  // one. "snare" is only compared and never read, as its row goes away with the rename.
  TNodeListViewNode* kick = mList->NodeOfRow(RowOf("kick.wav"));
  TNodeListViewNode* snare = mList->NodeOfRow(RowOf("snare.wav"));
  fs::rename(mFolderPath / "snare.wav", mFolderPath / "clap.wav");
  // A refresh with 0 lists again only if the folder's own time changed, which a rename in the
  // folder brings about; 1 forces the listing.
  mList->RefreshTree(0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "clap.wav", "kick.wav"}));
  EXPECT_EQ(mList->NodeOfRow(RowOf("kick.wav")), kick) << "an unchanged row is kept";
  EXPECT_NE(mList->NodeOfRow(RowOf("clap.wav")), snare);

  // New contents leave the folder's own time alone: only a forced listing sees them.
  kick = mList->NodeOfRow(RowOf("kick.wav"));
  // The size goes from 10 to 5000 bytes and the day from 1 to 2, so the forced listing has a
  // difference to find.
  WriteFile("kick.wav", 5000, 2);
  mList->RefreshTree(0);
  EXPECT_EQ(mList->NodeOfRow(RowOf("kick.wav")), kick);
  TNodeListViewNode* clap = mList->NodeOfRow(RowOf("clap.wav"));
  mList->RefreshTree(1);
  TNodeListViewNode* fresh = mList->NodeOfRow(RowOf("kick.wav"));
  EXPECT_NE(fresh, kick);
  EXPECT_EQ(mList->NodeOfRow(RowOf("clap.wav")), clap) << "a forced listing keeps unchanged rows too";
  EXPECT_EQ(static_cast<TFileListViewNode*>(fresh)->Properties()->Size(), 5000u);
}

TEST_F(FileListViewTest, TheSelectionStaysWithItsFilesWhenARescanMovesTheirRows) {
  WriteFile("kick.wav", 10, 1);
  WriteFile("snare.wav", 10, 1);
  WriteFile("tom.wav", 10, 1);
  mList->SetDirectory(Folder());
  Click(RowOf("snare.wav"));
  ASSERT_EQ(mList->SelectedNames(), TStringDeque{TString(u"snare.wav")});
  struct TRescanCase {
    const char* mName;
    std::function<void()> mChange;
    std::vector<std::string> mSelected;
  };
  // The cases build on each other without a new click: "clap.wav" stays, "kick.wav" is gone by the
  // third case, and the selection is the one made before the loop.
  for (const TRescanCase& c : std::initializer_list<TRescanCase>{
           {"a file added above", [&] { WriteFile("clap.wav", 10, 1); }, {"snare.wav"}},
           {"a file removed above", [&] { fs::remove(mFolderPath / "kick.wav"); }, {"snare.wav"}},
           {"the selected file removed", [&] { fs::remove(mFolderPath / "snare.wav"); }, {}}}) {
    SCOPED_TRACE(c.mName);
    c.mChange();
    mList->RefreshTree(1);
    std::vector<std::string> selected;
    for (const TString& name : mList->SelectedNames()) {
      selected.push_back(Utf8(name));
    }
    EXPECT_EQ(selected, c.mSelected);
  }
  // Delete now trashes nothing, and with the selection on "tom.wav" after a new file above
  // it, exactly that file.
  mList->DeleteSelected();
  EXPECT_TRUE(mQuestions.empty());
  Click(RowOf("tom.wav"));
  // With "tom.wav" selected in row 2, below ".." and "clap.wav", the new "bass.wav" pushes it to
  // row 3. A selection kept by row number would now delete "clap.wav".
  WriteFile("bass.wav", 10, 1);
  mList->RefreshTree(1);
  mList->DeleteSelected();
  EXPECT_FALSE(fs::exists(mFolderPath / "tom.wav"));
  for (const char* kept : {"bass.wav", "clap.wav"}) {
    EXPECT_TRUE(fs::exists(mFolderPath / kept)) << kept;
  }
}

TEST_F(FileListViewTest, ClickingTheSelectedRowAgainPrehearsAfterTheDelayOnly) {
  WriteFile("kick.wav", 1, 1);
  WriteFile("snare.wav", 1, 1);
  mList->SetDirectory(Folder());
  const int kick = RowOf("kick.wav");
  Click(kick);
  // 300 ms are more than the delay of 250 ms that a click waits before it prehears.
  Tick(300);
  ASSERT_EQ(mBrowser->mSelected, (std::vector<std::string>{FolderText() + "kick.wav"}));
  // The former sample is let go before the new file is announced.
  EXPECT_EQ(mBrowser->mCalls, (std::vector<std::string>{"release", "selected"}));

  mBrowser->mSelected.clear();
  Click(kick);
  Tick(200);
  EXPECT_TRUE(mBrowser->mSelected.empty()) << "not before 250 ms";
  EXPECT_TRUE(mList->IsPrehearPending());
  // Together with the 200 ms before, this passes the delay.
  Tick(100);
  EXPECT_EQ(mBrowser->mSelected, (std::vector<std::string>{FolderText() + "kick.wav"}));
  EXPECT_FALSE(mList->IsPrehearPending());

  // Two rows selected: nothing to prehear.
  mBrowser->mSelected.clear();
  Click(RowOf("snare.wav"), kMouseControl);
  EXPECT_EQ(mList->SelectedRows().size(), 2u);
  Tick(300);
  EXPECT_TRUE(mBrowser->mSelected.empty());
}

TEST_F(FileListViewTest, AHiddenListPrehearsNothingAndTheSampleIsReleasedAfterFiveIdleSeconds) {
  WriteFile("kick.wav", 1, 1);
  mList->SetDirectory(Folder());
  Click(RowOf("kick.wav"));
  mList->SetVisible(false);
  // The delay runs out while the list is hidden, but the request stays pending. That is why 50 ms
  // are enough once the list is shown again.
  Tick(300);
  EXPECT_TRUE(mBrowser->mCalls.empty()) << "the timer does nothing while hidden";
  mList->SetVisible(true);
  Tick(50);
  EXPECT_EQ(mBrowser->mCalls, (std::vector<std::string>{"release", "selected"}));

  mBrowser->mCalls.clear();
  // The idle time counts from the prehear above. 99 steps of 50 ms make 4950 ms, and the 100 ms
  // after them pass the five seconds.
  for (int i = 0; i < 99; ++i) {
    Tick(50);
  }
  EXPECT_TRUE(mBrowser->mCalls.empty()) << "4950 ms";
  Tick(100);
  EXPECT_EQ(mBrowser->mCalls, std::vector<std::string>{"release"});
}

TEST_F(FileListViewTest, CutOffNamesShowAsTooltipsAndTheFocusFollowsTheLockPreference) {
  WriteFile("a rather long name of a sample file.wav", 1, 1);
  mList->SetDirectory(Folder());
  const int row = RowOf("a rather long name of a sample file.wav");
  // The tooltip appears only for a name that does not fit. Hiding both columns gives the name
  // their room, and the text becomes empty.
  EXPECT_EQ(Utf8(mList->RowTooltipText(row)), "a rather long name of a sample file.wav") << "beside both columns";
  mBrowser->mShowSize = false;
  mBrowser->mShowDate = false;
  EXPECT_EQ(Utf8(mList->RowTooltipText(row)), "") << "the whole row for the name";

  const TPointT<int> at = RowPoint(row);
  // With the lock on, a browser without the focus does not take it for a plain left press; once it
  // has the focus, the same press counts.
  TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame.SetValue(true);
  mBrowser->mHasFocus = false;
  EXPECT_FALSE(mList->ContainsFocusPoint(at.mX, at.mY, kMouseLeftHeld));
  EXPECT_TRUE(mList->ContainsFocusPoint(at.mX, at.mY, kMouseMiddleHeld)) << "the middle button alone";
  EXPECT_TRUE(mList->ContainsFocusPoint(at.mX, at.mY, kMouseLeftHeld | kMouseAlt)) << "Alt alone";
  mBrowser->mHasFocus = true;
  EXPECT_TRUE(mList->ContainsFocusPoint(at.mX, at.mY, kMouseLeftHeld));
  // The list spans y from 10 to 178, so 400 lies below it and is refused even with the focus.
  EXPECT_FALSE(mList->ContainsFocusPoint(at.mX, 400, kMouseLeftHeld));
  // The focus belongs to the browser as a whole, so the list names the browser's type and not its
  // own.
  EXPECT_EQ(mList->FocusTypeId(), std::type_index(typeid(TRecordingBrowser)));
}

TEST_F(FileListViewTest, ReturnAndDoubleClicksActivateThePathOfTheOneSelectedRow) {
  WriteFile("kick.wav", 1, 1);
  mList->SetDirectory(Folder());
  Click(RowOf("kick.wav"));
  EXPECT_TRUE(ListKey(kKeyReturn, 0, 0));
  ASSERT_EQ(mBrowser->mActivated.size(), 1u);
  EXPECT_EQ(mBrowser->mActivated[0], (std::vector<TString>{TString((FolderText() + "kick.wav").c_str())}));
  EXPECT_TRUE(mBrowser->mOptionsFromControl) << "the browser reads Control itself";
  EXPECT_FALSE(mBrowser->mWithOptions);
  EXPECT_FALSE(mList->IsPrehearPending()) << "activation drops the pending prehear";

  const TPointT<int> parent = RowPoint(RowOf(".."));
  // The double click is sent without a first click, so it has to select the row itself before it
  // activates it.
  mMouse->Send(parent.mX, parent.mY, kMouseLeftDoubleClick, kMouseLeftHeld);
  mMouse->Release(parent.mX, parent.mY);
  ASSERT_EQ(mBrowser->mActivated.size(), 2u);
  // The path is passed on with ".." at its end; resolving it is left to the browser.
  EXPECT_EQ(mBrowser->mActivated[1], (std::vector<TString>{TString((FolderText() + "..").c_str())}));
}

TEST_F(FileListViewTest, ControlASelectsEverythingOrTheFilesBesideTheSelectedOne) {
  WriteSortFolder();
  mList->SetDirectory(Folder());
  // The key code is 0, so the shortcut is recognised by its character; "a" and "A" work alike.
  EXPECT_TRUE(ListKey(0, TKeyboardKey::kControlModifier, u'a'));
  EXPECT_EQ(int(mList->SelectedRows().size()), mList->ItemCount()) << "\"..\" and folders too";
  EXPECT_TRUE(ListKey(0, TKeyboardKey::kControlModifier, u'D'));
  EXPECT_TRUE(mList->SelectedRows().empty());

  Click(RowOf("a9.wav"));
  EXPECT_TRUE(ListKey(0, TKeyboardKey::kControlModifier, u'A'));
  // With a file selected, the same shortcut takes the files alone and leaves out ".." and the
  // sub-folders.
  EXPECT_EQ(mList->SelectedNames(), (TStringDeque{TString(u"a9.wav"), TString(u"a10.wav"), TString(u"B.flac")}));
  mList->SelectNamed(TString(u"b.flac"));
  EXPECT_EQ(mList->SelectedRows().size(), 3u) << "names match exactly: nothing changes";
  mList->SelectNamed(TString(u"Sub10"));
  EXPECT_EQ(mList->SelectedNames(), TStringDeque{TString(u"Sub10")});
  // A repeated key is still consumed but does nothing.
  mList->ClearSelection();
  // The last argument is the repeat count, and 1 marks a key that is held down.
  EXPECT_TRUE(mList->OnKeyDown(TKeyboardKey(0, TKeyboardKey::kControlModifier, u'a'), 0, 1));
  EXPECT_TRUE(mList->SelectedRows().empty());
}

TEST_F(FileListViewTest, TheContextMenuEnablesItsEntriesByTheSelection) {
  WriteFile("kick.wav", 1, 1);
  WriteFile("snare.wav", 1, 1);
  mList->SetDirectory(Folder());
  const char* names[] = {"Load File(s)", "Load File with Options", "Rename File...", "Delete File(s)..."};
  // The flags follow the order of the names above. Loading and deleting need at least one row,
  // while options and renaming need exactly one.
  const struct {
    std::vector<const char*> mSelected;
    std::vector<bool> mEnabled;
  } cases[] = {
      {{}, {false, false, false, false}},
      {{"kick.wav"}, {true, true, true, true}},
      {{"kick.wav", "snare.wav"}, {true, false, false, true}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.mSelected.size());
    // A Control click adds to what is selected, so each case starts from an empty selection.
    mList->ClearSelection();
    for (const char* name : testCase.mSelected) {
      Click(RowOf(name), kMouseControl);
    }
    ASSERT_EQ(mList->SelectedRows().size(), testCase.mSelected.size());
    for (size_t i = 0; i < 4; ++i) {
      const TPtr<TMenuEntry> entry = MenuEntry(names[i]);
      ASSERT_TRUE(entry) << names[i];
      EXPECT_EQ(entry->IsEnabled(), testCase.mEnabled[i]) << names[i];
    }
    for (const char* always : {"Select All", "Sort Files", "Show File Sizes", "Show Modification Dates",
                               "Create New Directory...", "Refresh", "Reveal in Explorer..."}) {
      const TPtr<TMenuEntry> entry = MenuEntry(always);
      ASSERT_TRUE(entry) << always;
      EXPECT_TRUE(entry->IsEnabled()) << always;
    }
  }

  const TPtr<TMenuEntry> sort = MenuEntry("Sort Files");
  ASSERT_EQ(sort->mSubEntries.size(), 3u);
  EXPECT_TRUE(sort->mSubEntries[0]->IsChecked()) << "by name now";
  // The entry leaves the sorting to the browser: it passes the order on and asks for one reload.
  sort->mSubEntries[1]->Invoke();
  EXPECT_EQ(mBrowser->mSortOrder, TDiskBrowserView::kSortSize);
  EXPECT_EQ(mBrowser->mReloads, 1);
  EXPECT_TRUE(MenuEntry("Show File Sizes")->IsChecked());
  MenuEntry("Show File Sizes")->Invoke();
  EXPECT_FALSE(mBrowser->mShowSize);
  MenuEntry("Refresh")->Invoke();
  EXPECT_EQ(mBrowser->mRescans, std::vector<bool>{true});

  // The right button selects on its press and opens the menu on its release.
  mList->ClearSelection();
  // Counts the native windows made so far, so that one more shows that the menu opened.
  const int created = mSystem.mCreated;
  const TPointT<int> at = RowPoint(RowOf("snare.wav"));
  mMouse->RightPress(at.mX, at.mY);
  EXPECT_EQ(mSystem.mCreated, created);
  EXPECT_TRUE(mMouse->Send(at.mX, at.mY, kMouseRightUp, 0));
  EXPECT_EQ(Utf8(mList->SelectedName()), "snare.wav");
  EXPECT_EQ(mSystem.mCreated, created + 1);
  // The windows are copied to a list first, because destroying one while walking the live list
  // could upset the walk.
  const std::vector<TWindow*> windows = TWindow::AllWindows();
  for (TWindow* window : windows) {
    if (dynamic_cast<TContextMenu*>(window)) {
      // Holds a reference during the call, so that the window is not deleted in the middle of its
      // own DestroyNativeWindow.
      const TPtr<TWindow> keep = window;
      window->DestroyNativeWindow();
    }
  }

  // Without the loading entries the menu is the general one, which starts with the selection
  // commands.
  mList->mShowsLoadingEntries = false;
  EXPECT_FALSE(MenuEntry("Load File(s)"));
  EXPECT_EQ(Utf8(mList->ContextMenuEntries().front()->mName), "Select All");
}

TEST_F(FileListViewTest, DeletingStopsAtTheFirstFailureWithTheCollectiveErrorAndRefreshes) {
  WriteFile("first take.wav", 1, 1);
  WriteFile("second.wav", 1, 1);
  WriteFile("third.wav", 1, 1);
  mList->SetDirectory(Folder());
  for (const char* name : {"first take.wav", "second.wav", "third.wav"}) {
    Click(RowOf(name), kMouseControl);
  }
  // Declining keeps both the files and the selection, so the second DeleteSelected works on the
  // same three rows.
  mAnswerYes = false;
  mList->DeleteSelected();
  EXPECT_EQ(mQuestions, (std::vector<std::string>{
                            "Confirm File Delete: Are you sure that you want to send all selected files to the "
                            "Recycle Bin?"}));
  EXPECT_TRUE(fs::exists(mFolderPath / "first take.wav")) << "No moves nothing";
  EXPECT_EQ(mList->SelectedRows().size(), 3u);

  // The second file goes away behind the list's back, so that sending it fails.
  fs::remove(mFolderPath / "second.wav");
  mAnswerYes = true;
  mList->DeleteSelected();
  // Each DeleteSelected stops the prehearing once, even when the answer is No.
  EXPECT_EQ(mBrowser->mAborts, 2);
  EXPECT_EQ(StatusTexts(2),
            (std::vector<std::string>{"Failed to send at least one of the files to the Recycle Bin (unknown error)."}));
  const fs::path trash = mRoot / "data" / "Trash";
  EXPECT_FALSE(fs::exists(mFolderPath / "first take.wav"));
  EXPECT_TRUE(fs::exists(trash / "files" / "first take.wav"));
  std::ifstream info(trash / "info" / "first take.wav.trashinfo");
  const std::string infoText((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
  // The info file stores the original path with percent encoding, in which the space becomes
  // "%20".
  EXPECT_NE(infoText.find("Path=" + FolderText() + "first%20take.wav\n"), std::string::npos) << infoText;
  EXPECT_TRUE(fs::exists(mFolderPath / "third.wav")) << "the loop stopped";
  // The refresh comes after the failure as well: the trashed file and the vanished one are both
  // off the list.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "third.wav"})) << "the list refreshed";
}

TEST_F(FileListViewTest, DeletingOneFileAsksWithItsPathAndNeverSendsTheParentRow) {
  WriteFile("kick.wav", 1, 1);
  mList->SetDirectory(Folder());
  // With the parent row alone there is nothing to delete, so not even a question appears.
  Click(RowOf(".."));
  mList->DeleteSelected();
  EXPECT_TRUE(mQuestions.empty()) << "\"..\" stands for the parent folder";
  EXPECT_TRUE(fs::exists(mRoot));

  Click(RowOf("kick.wav"));
  mList->DeleteSelected();
  // For a single file the question names its full path; for several it speaks of the selected
  // files.
  EXPECT_EQ(mQuestions, (std::vector<std::string>{"Confirm File Delete: Are you sure that you want to send '" +
                                                  FolderText() + "kick.wav' to the Recycle Bin?"}));
  EXPECT_FALSE(fs::exists(mFolderPath / "kick.wav"));
  EXPECT_TRUE(mList->SelectedRows().empty());
  EXPECT_EQ(Rows(), std::vector<std::string>{".."});
  EXPECT_TRUE(StatusTexts(2).empty());
}

TEST_F(FileListViewTest, DraggingFileRowsCarriesTheirFullPaths) {
  WriteFile("kick.wav", 1, 1);
  WriteFile("snare.wav", 1, 1);
  mList->SetDirectory(Folder());
  const std::vector<int> rows = {RowOf(".."), RowOf("kick.wav"), RowOf("snare.wav")};
  // The parent row cannot be dragged alone. Among files it does not prevent the drag, but its path
  // is left out of the content.
  EXPECT_FALSE(mList->CanDragRows({RowOf("..")}));
  EXPECT_TRUE(mList->CanDragRows(rows));
  const TPtr<TDragContent> content = mList->CreateDragContent(rows);
  auto* files = dynamic_cast<TFileDragContent*>(content.Get());
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(Utf8(files->ContentType()), "File");
  EXPECT_EQ(files->Paths(), (std::vector<TString>{TString((FolderText() + "kick.wav").c_str()),
                                                  TString((FolderText() + "snare.wav").c_str())}));
  ASSERT_EQ(files->Images().size(), 2u);
  // The hot spot of the second image lies one pixel more than the first image's height down, which
  // draws the second above the first with a gap of one pixel.
  EXPECT_EQ(files->Images()[1].mHotSpot.mY, files->Images()[0].mView->Height() + 1) << "stacked upwards";
  EXPECT_TRUE(mList->AcceptsDrop(0, 0, content.Get(), 0));
  // Has the same type name "File" but another class, which shows that the name alone does not get
  // a drop accepted.
  const TPtr<TDragContent> foreign = new TDragContent(mFrame.Get(), TString(u"File"), {});
  EXPECT_FALSE(mList->AcceptsDrop(0, 0, foreign.Get(), 0));
}

// ---- the dialogs

class FolderDialogsTest : public FileListViewTest {
protected:
  // Sends one key press per character to the field, so a selection is replaced as if typed. The
  // plain widening to char16_t suits ASCII text only.
  static void Type(TTextField& field, const char* text) {
    for (const char* at = text; *at; ++at) {
      field.OnKeyDown(TKeyboardKey(0, 0, char16_t(*at)), 0, 0);
    }
  }
  // Return confirms through the text field. The dialog does not close within this call but once
  // the GUI role's messages have been pumped.
  static void Confirm(TFolderNameDialog& dialog) {
    dialog.TextField()->OnKeyDown(TKeyboardKey(kKeyReturn, 0, 0), 0, 0);
  }
};

TEST_F(FolderDialogsTest, RenamingSelectsTheBaseNameAndMovesTheFile) {
  WriteFile("Kick.wav", 1, 1);
  WriteFile("Readme", 1, 1);
  TPtr<TRenameDirOrFileDialog> plain = new TRenameDirOrFileDialog(mBrowser.Get(), Folder(), TString(u"Readme"));
  EXPECT_TRUE(plain->TextField()->IsEditing());
  const int plainStart = plain->TextField()->SelectionStart();
  const int plainEnd = plain->TextField()->SelectionEnd();
  // Accepts either no selection or the whole of the six letters, since no base name is to be
  // picked out.
  EXPECT_TRUE(plainStart == plainEnd || (plainStart == 0 && plainEnd == 6))
      << "no extension: the field's own selection, " << plainStart << " to " << plainEnd;
  plain->Cancel();
  EXPECT_FALSE(plain->HasNativeWindow());
  EXPECT_TRUE(fs::exists(mFolderPath / "Readme"));

  TPtr<TRenameDirOrFileDialog> dialog = new TRenameDirOrFileDialog(mBrowser.Get(), Folder(), TString(u"Kick.wav"));
  TTextField& field = *dialog->TextField();
  EXPECT_EQ(field.SelectionStart(), 0);
  EXPECT_EQ(field.SelectionEnd(), 4) << "\"Kick\" of \"Kick.wav\"";
  // Typing replaces the selected "Kick" and leaves ".wav" in place.
  Type(field, "Snare");
  EXPECT_EQ(Utf8(field.Text()), "Snare.wav");
  Confirm(*dialog);
  EXPECT_FALSE(fs::exists(mFolderPath / "Kick.wav"));
  EXPECT_TRUE(fs::exists(mFolderPath / "Snare.wav"));
  EXPECT_EQ(mBrowser->mRescans, std::vector<bool>{false});
  PumpRole(kThreadRoleGui);
  EXPECT_FALSE(dialog->HasNativeWindow());
}

TEST_F(FolderDialogsTest, RenamingRefusesNamesThatAreNoPlainEntryName) {
  WriteFile("Kick.wav", 1, 1);
  // With this folder in place "../x" names something that exists outside the listed folder, and
  // the check at the end shows that nothing was moved into it.
  fs::create_directories(mRoot / "x");
  for (const char* name : {"../x", "a/b", "", ".", ".."}) {
    SCOPED_TRACE(name);
    mStatus.clear();
    TPtr<TRenameDirOrFileDialog> dialog = new TRenameDirOrFileDialog(mBrowser.Get(), Folder(), TString(u"Kick.wav"));
    // Sets the value directly and calls Rename, so the name reaches the check whatever the text
    // field would let through.
    dialog->NameValue().SetValue(TString(name));
    dialog->Rename();
    EXPECT_TRUE(fs::exists(mFolderPath / "Kick.wav"));
    EXPECT_EQ(StatusTexts(2).size(), 1u);
    EXPECT_TRUE(mBrowser->mRescans.empty());
    // A refused rename leaves the dialog open for another try, so the test closes it.
    dialog->DestroyNativeWindow();
  }
  EXPECT_TRUE(fs::is_empty(mRoot / "x"));
}

// The program's resource folder lies in the shown folder: neither it, nor a file in it, nor the
// folder that holds it goes to the Trash or takes another name, however many others are chosen
// with it; the user is told, and nothing is asked.
TEST_F(FolderDialogsTest, TheResourceFolderAndWhatHoldsItAreNeverMovedOrSentToTheTrash) {
  // The listed folder holds "Plugins", which holds the resource folder, which in turn holds "Skin"
  // with a file, so one tree covers the holder, the folder and its contents.
  fs::create_directories(mFolderPath / "Plugins" / "Lumbo.res" / "Skin");
  std::ofstream(mFolderPath / "Plugins" / "Lumbo.res" / "Skin" / "Click.wav").close();
  WriteFile("kick.wav", 1, 1);
  const TScopedVariable resources("LUMBO_RESOURCE_DIR",
                                  (mFolderPath / "Plugins" / "Lumbo.res").string() + "/");
  // Expects one error that names the refused path and the resource folder, and clears the messages
  // afterwards, so that each call counts only those since the last one. The failing assertion
  // inside leaves the lambda, not the test.
  const auto refusedOnce = [&](const std::string& path) {
    const std::vector<std::string> errors = StatusTexts(2);
    ASSERT_EQ(errors.size(), 1u) << path;
    EXPECT_EQ(errors[0].rfind("Cannot move or delete '" + path + "'.", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("reads its resources from '" + (mFolderPath / "Plugins" / "Lumbo.res").string() +
                             "/'"),
              std::string::npos)
        << errors[0];
    EXPECT_TRUE(mQuestions.empty());
    EXPECT_TRUE(fs::exists(mFolderPath / "Plugins" / "Lumbo.res" / "Skin" / "Click.wav"));
    mStatus.clear();
  };
  for (const char* name : {"Plugins", "Plugins/Lumbo.res", "Plugins/Lumbo.res/Skin"}) {
    // The dialog takes a folder and a plain name, so the path is split: "Plugins/Lumbo.res"
    // becomes the folder "Plugins" and the name "Lumbo.res".
    const fs::path entry = mFolderPath / name;
    TPtr<TRenameDirOrFileDialog> dialog = new TRenameDirOrFileDialog(
        mBrowser.Get(), TDirectory(TString((entry.parent_path().string() + "/").c_str())),
        TString(entry.filename().string().c_str()));
    dialog->NameValue().SetValue(TString(u"Elsewhere"));
    dialog->Rename();
    refusedOnce(entry.string());
    dialog->DestroyNativeWindow();
  }
  // In the list: the folder that holds the resources, alone and with a file beside it.
  mList->SetDirectory(Folder());
  Click(RowOf("Plugins"));
  mList->DeleteSelected();
  refusedOnce(FolderText() + "Plugins");
  // Control adds the harmless file to the selected folder. The whole selection is refused before
  // anything moves.
  Click(RowOf("kick.wav"), kMouseControl);
  mList->DeleteSelected();
  refusedOnce(FolderText() + "Plugins");
  EXPECT_TRUE(fs::exists(mFolderPath / "kick.wav")) << "nothing of the selection went";
  mList->SetDirectory(
      TDirectory(TString(((mFolderPath / "Plugins" / "Lumbo.res" / "Skin").string() + "/").c_str())));
  Click(RowOf("Click.wav"));
  mList->DeleteSelected();
  refusedOnce((mFolderPath / "Plugins" / "Lumbo.res" / "Skin" / "Click.wav").string());

  // Anything else still goes.
  mList->SetDirectory(Folder());
  Click(RowOf("kick.wav"));
  mList->DeleteSelected();
  EXPECT_FALSE(fs::exists(mFolderPath / "kick.wav"));
}

TEST_F(FolderDialogsTest, RenamingOntoAFolderMovesNothingAndOntoAFileAsksFirst) {
  // One byte here and two in the other file tell afterwards whose contents "Snare.wav" has.
  WriteFile("Kick.wav", 1, 1);
  WriteFile("Snare.wav", 2, 1);
  fs::create_directories(mFolderPath / "Drums");
  TPtr<TRenameDirOrFileDialog> dialog = new TRenameDirOrFileDialog(mBrowser.Get(), Folder(), TString(u"Kick.wav"));
  dialog->NameValue().SetValue(TString(u"Drums"));
  dialog->Rename();
  EXPECT_TRUE(fs::exists(mFolderPath / "Kick.wav"));
  EXPECT_TRUE(fs::is_directory(mFolderPath / "Drums"));
  EXPECT_EQ(StatusTexts(2), (std::vector<std::string>{"Cannot rename to '" + FolderText() +
                                                      "Drums': a directory of that name already exists."}));
  EXPECT_TRUE(mQuestions.empty());
  dialog->DestroyNativeWindow();

  // No comes first, as it must leave "Kick.wav" in place for the round with Yes.
  for (const bool yes : {false, true}) {
    mAnswerYes = yes;
    mQuestions.clear();
    dialog = new TRenameDirOrFileDialog(mBrowser.Get(), Folder(), TString(u"Kick.wav"));
    dialog->NameValue().SetValue(TString(u"Snare.wav"));
    dialog->Rename();
    EXPECT_EQ(mQuestions, (std::vector<std::string>{
                              "Overwrite File: The file 'Snare.wav' already exists. Would you like to overwrite it?"}));
    EXPECT_EQ(fs::exists(mFolderPath / "Kick.wav"), !yes);
    // After Yes the file has the single byte of "Kick.wav", after No still its own two.
    EXPECT_EQ(fs::file_size(mFolderPath / "Snare.wav"), yes ? 1u : 2u);
    dialog->DestroyNativeWindow();
  }

  // A change of letter case alone is a rename.
  dialog = new TRenameDirOrFileDialog(mBrowser.Get(), Folder(), TString(u"Snare.wav"));
  dialog->NameValue().SetValue(TString(u"snare.wav"));
  dialog->Rename();
  // These two checks rely on a file system that keeps "snare.wav" and "Snare.wav" apart.
  EXPECT_TRUE(fs::exists(mFolderPath / "snare.wav"));
  EXPECT_FALSE(fs::exists(mFolderPath / "Snare.wav"));
  dialog->DestroyNativeWindow();
}

TEST_F(FolderDialogsTest, NewFoldersAreMadeExistingOnesCloseSilentlyAndFailuresSayWhere) {
  TPtr<TNewDirectoryDialog> dialog = new TNewDirectoryDialog(mBrowser.Get(), Folder());
  EXPECT_TRUE(dialog->TextField()->IsEditing());
  FitFrame(*dialog);
  const TRectT<int> area = dialog->Frame()->Background()->AbsoluteRect();
  const TRectT<int> field = dialog->TextField()->AbsoluteRect();
  EXPECT_EQ(area.mHeight, 82);
  EXPECT_GE(area.mWidth, 200);
  EXPECT_LE(area.mWidth, 600);
  // The field starts 8 pixels from the left and is 16 narrower than the area, which leaves 8 on
  // the right too. It ends at 26 + 18 = 44 of the 82 pixels, with the rest free below.
  EXPECT_EQ(TPointT<int>(field.mX - area.mX, field.mY - area.mY), TPointT<int>(8, 26));
  EXPECT_EQ(TPointT<int>(field.mWidth, field.mHeight), TPointT<int>(area.mWidth - 16, 18));
  Type(*dialog->TextField(), "Loops");
  Confirm(*dialog);
  EXPECT_TRUE(fs::is_directory(mFolderPath / "Loops"));
  EXPECT_EQ(mBrowser->mRescans, std::vector<bool>{false});
  PumpRole(kThreadRoleGui);
  EXPECT_FALSE(dialog->HasNativeWindow());

  mBrowser->mRescans.clear();
  dialog = new TNewDirectoryDialog(mBrowser.Get(), Folder());
  // The folder is there already, so the wish is met: the dialog closes without a message or a
  // rescan.
  Type(*dialog->TextField(), "Loops");
  Confirm(*dialog);
  EXPECT_TRUE(mStatus.empty());
  EXPECT_TRUE(mBrowser->mRescans.empty());
  PumpRole(kThreadRoleGui);
  EXPECT_FALSE(dialog->HasNativeWindow());

  dialog = new TNewDirectoryDialog(mBrowser.Get(), Folder());
  // The parent "missing" does not exist, and the dialog does not make it on the way, so the
  // attempt fails.
  dialog->NameValue().SetValue(TString(u"missing/nested"));
  dialog->Create();
  EXPECT_FALSE(fs::exists(mFolderPath / "missing"));
  EXPECT_EQ(StatusTexts(2), (std::vector<std::string>{"Failed to create a new directory in '" + FolderText() +
                                                      "'.\n\nPlease make sure that you have permissions to "
                                                      "modify the given directory."}));
  EXPECT_EQ(mBrowser->mRescans, std::vector<bool>{false}) << "rescanned after the attempt";
  dialog->DestroyNativeWindow();

  // Escape closes at once; a browser that went away meanwhile is not reached.
  dialog = new TNewDirectoryDialog(mBrowser.Get(), Folder());
  Type(*dialog->TextField(), "Kept");
  dialog->TextField()->OnKeyDown(TKeyboardKey(kEscape, 0, 0), 0, 0);
  EXPECT_FALSE(dialog->HasNativeWindow());
  EXPECT_FALSE(fs::exists(mFolderPath / "Kept"));
  dialog = new TNewDirectoryDialog(mBrowser.Get(), Folder());
  // The fixture lets go of the list and the browser while the dialog is open; the folder must
  // still be made.
  mList = nullptr;
  mBrowser = nullptr;
  dialog->NameValue().SetValue(TString(u"After"));
  dialog->Create();
  EXPECT_TRUE(fs::is_directory(mFolderPath / "After"));
  dialog->DestroyNativeWindow();
}

TEST_F(FolderDialogsTest, TheListOpensTheDialogsForItsFolderAndSelection) {
  WriteFile("Kick.wav", 1, 1);
  mList->SetDirectory(Folder());
  const int created = mSystem.mCreated;
  mList->RenameSelected();
  EXPECT_EQ(mSystem.mCreated, created) << "nothing selected";
  // The prehearing is stopped before the selection is looked at, so the count rises although no
  // dialog opens.
  EXPECT_EQ(mBrowser->mAborts, 1);
  Click(RowOf(".."));
  mList->RenameSelected();
  EXPECT_EQ(mSystem.mCreated, created) << "\"..\" is no entry of the folder";
  Click(RowOf("Kick.wav"));
  mList->RenameSelected();
  EXPECT_EQ(mSystem.mCreated, created + 1);
  // A new folder goes into the listed folder, so this needs no selection.
  mList->CreateDirectory();
  EXPECT_EQ(mSystem.mCreated, created + 2);
  int open = 0;
  const std::vector<TWindow*> windows = TWindow::AllWindows();
  for (TWindow* window : windows) {
    // The cast to the shared base class finds the rename and the new-folder dialog alike, and both
    // are closed before the fixture is torn down.
    if (dynamic_cast<TFolderNameDialog*>(window)) {
      ++open;
      const TPtr<TWindow> keep = window;
      window->DestroyNativeWindow();
    }
  }
  EXPECT_EQ(open, 2);
}

}  // namespace
