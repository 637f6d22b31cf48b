// The instrument's disk browser over real folders and a plug-in song: its categories and their
// folders, the save row's checks and questions, prehearing, and activated files loaded through
// the file handler (one sample, a drum-kit batch, Escape, a broken read), driven with
// synthetic mouse and key events; the editor frame beside it shows the page of what loaded.

#include "views/browser/LumboDiskBrowserView.h"

#include "app/keyboard/KeyCodes.h"
#include "app/windows/WinKeyboardHandler.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/NodeListPreset.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "tests/app/KeyboardInputTestSupport.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/StringPrinting.h"
#include "views/browser/DirectoryListView.h"
#include "views/browser/DiskBrowserPreferences.h"
#include "views/browser/DiskBrowserTabBar.h"
#include "views/browser/DiskBrowserToolbars.h"
#include "views/browser/FileListView.h"
#include "views/files/FileHandler.h"
#include "views/frame/LumboEditorFrameView.h"
#include "views/instrument/MidiGeneratorView.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The stored browser state as the product's preferences hold it, three entries a list.
class TTestBrowserPreferences : public TDiskBrowserPreferences {
public:
  // Needs at least three folders, one each for instruments, samples and other files in that order.
  // Each category also gets four empty folder presets. The object installs itself last, when its
  // lists are filled, and the destructor takes it out again.
  explicit TTestBrowserPreferences(const std::vector<TString>& folders) {
    for (int mode = 0; mode < 3; ++mode) {
      mLastBrowsed.push_back(new TNodeListPreset(nullptr, folders[size_t(mode)]));
      TPtr<TDocumentList<TNodeListPreset>> presets = new TDocumentList<TNodeListPreset>();
      for (int i = 0; i < 4; ++i) {
        presets->AppendNode(new TNodeListPreset());
      }
      mPresets.push_back(presets);
    }
    InstallDiskBrowserPreferences(this);
  }
  ~TTestBrowserPreferences() override { InstallDiskBrowserPreferences(nullptr); }

  // In these accessors mode must be 0 to 2, since the vectors and arrays are indexed without a
  // check.
  TNodeListPreset* FolderPreset(int mode, int index) override { return mPresets[size_t(mode)]->At(index); }
  TNodeListPreset* LastBrowsedFolder(int mode) override { return mLastBrowsed[size_t(mode)].Get(); }
  TDocumentList<TNodeListPreset>* FolderPresets(int mode) override { return mPresets[size_t(mode)].Get(); }
  TObservableEnum<TDiskBrowserView::TSortOption>* SortOption(int mode) override { return &mSort[size_t(mode)]; }
  TObservableBaseType<bool>* ShowAllFiles(int mode) override { return &mShowAll[size_t(mode)]; }
  TObservableBaseType<bool>* ShowSize(int mode) override { return &mShowSize[size_t(mode)]; }
  TObservableBaseType<bool>* ShowModificationDate(int mode) override { return &mShowDate[size_t(mode)]; }
  TObservableBaseType<bool>* ShowSearchField(int mode) override { return &mShowSearch[size_t(mode)]; }
  TObservableBaseType<TString>* SearchText(int mode) override { return &mSearch[size_t(mode)]; }
  TObservable& Reloaded() override { return mReloaded; }
  // Nothing is written to disk; tests read the count to see that a change asked for a save.
  void SavePreferences() override { ++mSaves; }

  // Tests replace a record here and then fire mReloaded, which imitates preferences that were
  // loaded anew.
  std::vector<TPtr<TNodeListPreset>> mLastBrowsed;
  std::vector<TPtr<TDocumentList<TNodeListPreset>>> mPresets;
  std::array<TObservableEnum<TDiskBrowserView::TSortOption>, 3> mSort;
  std::array<TObservableBaseType<bool>, 3> mShowAll, mShowSize, mShowDate, mShowSearch;
  std::array<TObservableBaseType<TString>, 3> mSearch;
  TObservableBang mReloaded;
  int mSaves = 0;
};

// The context is the fixture's mStatus. The severity goes in front of the text, so a message of
// severity 0 reads "0 Import was canceled.".
void RecordBrowserStatus(void* context, const TString& text, int severity) {
  static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(severity) + " " + Utf8(text));
}

// A 16-bit mono PCM WAV file of the frames (a short ramp).
void WriteWav(const fs::path& path, int frames) {
  std::ofstream file(path, std::ios::binary);
  // Both helpers write the value's bytes in memory order, which gives WAV's little-endian fields
  // on a little-endian machine.
  const auto u32 = [&](uint32_t value) { file.write(reinterpret_cast<const char*>(&value), 4); };
  const auto u16 = [&](uint16_t value) { file.write(reinterpret_cast<const char*>(&value), 2); };
  file << "RIFF";
  // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8
  // for the data chunk's header, which makes 36, and then two bytes a frame. For 500 frames it is
  // 1036.
  u32(36 + uint32_t(frames) * 2);
  file << "WAVEfmt ";
  u32(16);
  // Format 1 is PCM, and the next field is the single channel.
  u16(1);
  u16(1);
  u32(44100);
  // Bytes per second: 44100 frames of two bytes each. The two fields after it are the bytes per
  // frame and the bits per sample.
  u32(44100 * 2);
  u16(2);
  u16(16);
  file << "data";
  u32(uint32_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    // The ramp rises by 50 a frame. Frame 655 is 32750, and frame 656 would be 32800, which wraps
    // to -32736, so files longer than that hold a sawtooth.
    u16(uint16_t(int16_t(i * 50)));
  }
}

// Each test gets its own temporary folder tree and a song with one instrument that has one sample
// without data. The editor and the browser are built over that same song, so a load started in the
// browser can be seen in the editor's current tab.
class LumboDiskBrowserViewTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    // The test thread acts as the GUI thread until the singletons are destroyed in TearDown, and
    // only then gives the role back.
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/lumbo-instrument-browser-XXXXXX";
    mRoot = fs::path(::mkdtemp(pattern));
    // Temporary files go below the test's own folder too, so the removal at the end of TearDown
    // takes them along.
    TSystemGlobals::Instance()->mTemporaryFolderPath = TString((mRoot.string() + "/").c_str());
    for (const char* folder : {"Instruments/Pads", "Samples/Drums", "Other"}) {
      fs::create_directories(mRoot / folder);
    }
    // Simple diagonal bitmaps stand in for the icons. They are written before the editor and the
    // browser are created.
    for (const char* name : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Clear", "SwitchOn", "SwitchOff",
                             "Node_Collapsed", "Node_Expanded", "Folder_closed", "Browser_AudioFile",
                             "Browser_Upwards", "Browser_Search", "Browser_PrehearOn", "Browser_PrehearOff",
                             "Browser_ShowAllFiles", "Browser_KorvaneInstrumentFile", "Node_Star", "KeyAlt_Pc"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 7, [](int x, int y) { return x == y ? 255 : 0; });
    }
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    RegisterDocumentClass<TEnvelope>(TString(u"TEnvelope"));
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    // A static setting that outlasts the test, so TearDown sets both counts back to 0.
    TInstrumentSampleGenerator::SetDefaultCounts(1, 1);
    TFileHandler::CreateInstance()->OnCreated();
    TFileHandler::SetPluginMode(true);
    mSong = new TKorvaneSong(4);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    instrument->mName = TString(u"Keys");
    // The one sample has no data. Later tests count from it: a first load fills it, and a save of
    // it has nothing to write.
    instrument->SampleGenerator().InsertSample(0);
    mSong->Instruments().AppendNode(instrument.Get());
    mSong->SetSelectedInstrumentIndex(0);
    // Forgets the steps of the setup itself, so an undo in a test cannot take back the instrument.
    mSong->UndoChain().Clear();
    // Installed before the browser is created, which then opens on the first of these folders.
    mPreferences = std::make_unique<TTestBrowserPreferences>(
        std::vector<TString>{Folder("Instruments"), Folder("Samples"), Folder("Other")});
    SetStatusHandler(&RecordBrowserStatus, &mStatus);
    // No box opens: the handler notes "caption: text" and answers at once with mAnswer, whatever
    // buttons were offered. It captures the fixture, so TearDown has to remove it.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.push_back(Utf8(caption) + ": " + Utf8(text));
      result = mAnswer;
    });
    mFrame->SetSize(1400, 600);
    mEditor = new TLumboEditorFrameView(mSong.Get(), {&mEditorIsVisible, &mNavigatorWidth}, nullptr);
    // The editor covers x 0 to 1079 and the browser 1100 to 1359, so a click in the centre of one
    // never lands on the other.
    Place(mEditor.Get(), 0, 0);
    mEditor->SetSize(1080, 600);
    mBrowser = new TLumboDiskBrowserView(mSong.Get());
    Place(mBrowser.Get(), 1100, 0);
    mBrowser->SetSize(260, 500);
    Update();
  }
  void TearDown() override {
    // Reads that are still running could report to the song and views released below, so they are
    // finished first.
    WaitForReads();
    for (TView* view : {static_cast<TView*>(mBrowser.Get()), static_cast<TView*>(mEditor.Get())}) {
      // A pointer is null if SetUp stopped before it created that view.
      if (view) {
        mFrame->RemoveChild(view);
      }
    }
    // The views go before the song they were built with.
    mBrowser = nullptr;
    mEditor = nullptr;
    mSong = nullptr;
    SetMessageBoxHandler({});
    SetStatusHandler(nullptr, nullptr);
    mPreferences.reset();
    TFileHandler::DestroyInstance();
    TInstrumentSampleGenerator::SetDefaultCounts(0, 0);
    TFilterDeviceFactory::DestroyInstance();
    ReleaseSongModelClasses();
    TPlayerPrefs::DestroyInstance();
    mRole.reset();
    ValueWidgetTest::TearDown();
    // Comes last, when everything that worked with these files has been released.
    fs::remove_all(mRoot);
  }

  TString Folder(const std::string& relative) const {
    // Ends in a slash, as the browser reports its folders; Path() below returns a name without
    // one, for files and for folder rows.
    return TString((mRoot.string() + "/" + relative + "/").c_str());
  }
  std::string Path(const std::string& relative) const { return (mRoot / relative).string(); }
  void Update() { mFrame->RefreshLinkedValues(); }
  // The reads on their own threads end and their notifications reach the GUI.
  void WaitForReads() {
    // Commands are processed inside the loop because this thread is the one that has to deliver
    // them. The last call after the loop takes what was posted between the final pass and the end
    // of the read. There is no time limit, and without a handler the loop is skipped.
    TFileHandler* handler = TFileHandler::Instance();
    while (handler && (handler->IsLoadingSample() || handler->IsPrehearingSample())) {
      TThreadCommunicator::Instance()->ProcessAllCommands();
      std::this_thread::yield();
    }
    TThreadCommunicator::Instance()->ProcessAllCommands();
  }
  // Runs what other threads post until the condition holds, for at most ten seconds.
  template <class TCondition>
  static void WaitForPostedCommandsUntil(TCondition condition) {
    // Running out of time is not reported here, so callers check the condition again with an
    // EXPECT afterwards.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      TThreadCommunicator::Instance()->ProcessAllCommands();
      std::this_thread::yield();
    }
  }
  void ClickCentreOf(const TView& view, bool right = false) {
    // The position is taken from the view's present layout, so the view has to be placed and
    // updated before the click. The Update at the end lets the views follow what the click
    // changed.
    const TPointT<int> at = CentreOf(view);
    if (right) {
      RightPress(at.mX, at.mY);
      Release(at.mX, at.mY, kMouseRightUp);
    } else {
      Press(at.mX, at.mY);
      Release(at.mX, at.mY);
    }
    Update();
  }
  void ClickCategory(int category, bool right = false) {
    ClickCentreOf(*mBrowser->CategoryField().ButtonAt(category), right);
  }
  std::string ShownFolder() const { return Utf8(mBrowser->FileListView()->Directory().Path()); }
  void TypeSaveName(const std::string& text) {
    // Works as a user would: click into the field, select and delete the proposed name, type, then
    // confirm with Return. Without the deletion the old name would still be there when an empty
    // text is tested.
    ClickCentreOf(mBrowser->SaveNameField());
    mBrowser->SaveNameField().SelectAll();
    mBrowser->SaveNameField().OnKeyDown(TKeyboardKey(kKeyDelete, 0, 0), 0, 0);
    for (const char c : text) {
      // Each char becomes one UTF-16 unit, so the text has to be ASCII.
      mBrowser->SaveNameField().OnKeyDown(TKeyboardKey(0, 0, char16_t(c)), 0, 0);
    }
    mBrowser->SaveNameField().OnKeyDown(TKeyboardKey(kKeyReturn, 0, 0), 0, 0);
    Update();
  }
  TInstrumentSampleGenerator& Generator() const { return mSong->SelectedInstrument()->SampleGenerator(); }
  // The selected instrument's document without what a sample load's undo leaves as it is: the
  // sample's shown range and the library of its preset.
  std::string InstrumentText() const {
    std::vector<uint8_t> bytes;
    mSong->SelectedInstrument()->SaveToXmlMemory(bytes, 0);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::string text;
    for (std::string line; std::getline(lines, line);) {
      // Drops the whole line, which relies on the saved XML having these elements on lines of
      // their own.
      if (line.find("<DisplayLength>") == std::string::npos &&
          line.find("<SelectedPresetLibrary>") == std::string::npos) {
        text += line + "\n";
      }
    }
    return text;
  }

  static constexpr int kKeyReturn = 104;
  static constexpr int kKeyDelete = 102;

  std::unique_ptr<TScopedThreadRole> mRole;
  fs::path mRoot;
  std::unique_ptr<TTestBrowserPreferences> mPreferences;
  std::vector<std::string> mStatus;
  std::vector<std::string> mBoxes;
  // Tests that do not change the answer refuse every question, so no file is overwritten by
  // default.
  TString mAnswer{u"No"};
  // The editor is given the addresses of these two values. They are declared before the view
  // pointers and are therefore destroyed after them.
  TObservableBaseType<bool> mEditorIsVisible{true};
  TObservableBaseType<int> mNavigatorWidth{200};
  TPtr<TKorvaneSong> mSong;
  TPtr<TLumboEditorFrameView> mEditor;
  TPtr<TLumboDiskBrowserView> mBrowser;
};

TEST_F(LumboDiskBrowserViewTest, LeftClicksKeepEachCategorysFolderAndARightClickCarriesTheShownOne) {
  EXPECT_EQ(mBrowser->CurrentCategory(), TLumboDiskBrowserView::kCategoryInstrument);
  EXPECT_EQ(ShownFolder(), Utf8(Folder("Instruments")));
  // Into a sub-folder of the instrument folder through its folder row.
  mBrowser->OnFilesActivated({TString(Path("Instruments/Pads").c_str())}, true, false);
  EXPECT_EQ(ShownFolder(), Utf8(Folder("Instruments/Pads")));

  ClickCategory(TLumboDiskBrowserView::kCategorySample);
  EXPECT_EQ(mBrowser->CurrentCategory(), TLumboDiskBrowserView::kCategorySample);
  EXPECT_EQ(ShownFolder(), Utf8(Folder("Samples")));
  EXPECT_EQ(mBrowser->FilePatterns(), TFileHandler::Instance()->FileExtensions(TFileHandlerHook::kFileKindSample));
  ClickCategory(TLumboDiskBrowserView::kCategoryInstrument);
  EXPECT_EQ(ShownFolder(), Utf8(Folder("Instruments/Pads"))) << "the instrument folder comes back";

  ClickCategory(TLumboDiskBrowserView::kCategorySample, true);
  EXPECT_EQ(mBrowser->CurrentCategory(), TLumboDiskBrowserView::kCategorySample);
  EXPECT_EQ(ShownFolder(), Utf8(Folder("Instruments/Pads"))) << "the right click carries the folder over";
  // The carried folder is also written to the sample category's own record, replacing the Samples
  // folder kept there.
  EXPECT_EQ(Utf8(mPreferences->mLastBrowsed[1]->mSelectedNodeName.Value()), Utf8(Folder("Instruments/Pads")));

  // Other: every kind's patterns and no save row.
  EXPECT_TRUE(mBrowser->SaveArea().IsVisible());
  ClickCategory(TLumboDiskBrowserView::kCategoryOther);
  EXPECT_FALSE(mBrowser->SaveArea().IsVisible());
  EXPECT_EQ(mBrowser->FilePatterns(), TFileHandler::Instance()->AllFileExtensions());
  EXPECT_TRUE(mBrowser->OtherFilePatterns().empty());
  EXPECT_TRUE(mBrowser->DefaultSaveName().IsEmpty());
}

TEST_F(LumboDiskBrowserViewTest, UpShowsTheParentWithTheFolderLeftSelectedAndAReloadRebindsTheFolders) {
  mBrowser->OnFilesActivated({TString(Path("Instruments/Pads").c_str())}, true, false);
  ASSERT_EQ(ShownFolder(), Utf8(Folder("Instruments/Pads")));
  ClickCentreOf(mBrowser->UpButton());
  EXPECT_EQ(ShownFolder(), Utf8(Folder("Instruments")));
  EXPECT_EQ(Utf8(mBrowser->FileListView()->SelectedName()), "Pads");

  // Reloaded preferences bring new records: the tree shows the new one.
  mPreferences->mLastBrowsed[0] = new TNodeListPreset(nullptr, Folder("Other"));
  mPreferences->mReloaded.Notify(TObservable::kDidChange);
  EXPECT_EQ(ShownFolder(), Utf8(Folder("Other")));
  // Compares the record itself and not just its path, since a tree still bound to the old record
  // could show the right folder and store later changes in the wrong place.
  EXPECT_EQ(mBrowser->DirectoryListView()->BoundPreset(), mPreferences->mLastBrowsed[0].Get());
}

TEST_F(LumboDiskBrowserViewTest, TheOptionsAndPresetsAreTheCategorysAndTheSearchTextIsKeptPerCategory) {
  mBrowser->SetShowAllFiles(true);
  // Entry 0 belongs to the instrument category, which is current; the sample category's entry 1
  // has to stay untouched.
  EXPECT_TRUE(mPreferences->mShowAll[0].Value());
  EXPECT_FALSE(mPreferences->mShowAll[1].Value());
  mBrowser->SetSearchFieldVisible(true);
  EXPECT_TRUE(mBrowser->FileListView()->IsSearchFieldVisible());
  // Set through the view and read from the preferences, which shows that the search field writes
  // to the current category's text.
  mBrowser->FileListView()->SearchText().SetValue(TString(u"pad"));
  EXPECT_EQ(Utf8(mPreferences->mSearch[0].Value()), "pad");
  ClickCategory(TLumboDiskBrowserView::kCategorySample);
  EXPECT_FALSE(mBrowser->ShowAllFiles());
  EXPECT_FALSE(mBrowser->FileListView()->IsSearchFieldVisible());
  // The same preset index now leads into the second category's list.
  EXPECT_EQ(mBrowser->FolderPreset(2).Get(), mPreferences->mPresets[1]->At(2));
  ClickCategory(TLumboDiskBrowserView::kCategoryInstrument);
  EXPECT_TRUE(mBrowser->FileListView()->IsSearchFieldVisible());
  EXPECT_EQ(Utf8(mBrowser->FileListView()->SearchText().Value()), "pad");
}

TEST_F(LumboDiskBrowserViewTest, SavingChecksTheNameAsksBeforeOverwritingAndWritesTheInstrument) {
  EXPECT_EQ(Utf8(mBrowser->SaveFileName()), "Keys") << "the selected instrument's name is proposed";
  // Without an instrument name the proposal falls back to a fixed one, once the views have been
  // updated.
  mSong->SelectedInstrument()->mName = TString(u"");
  Update();
  EXPECT_EQ(Utf8(mBrowser->SaveFileName()), "Untitled");

  TypeSaveName("");
  EXPECT_FALSE(mBrowser->SaveButton().IsEnabled()) << "an empty name disables Save";
  // The button is disabled and a click would do nothing, so the save is called directly to reach
  // its own check of the name.
  mBrowser->SaveCurrentFile();
  EXPECT_EQ(mBoxes, std::vector<std::string>{"Invalid Filename: Please enter a filename."});

  mBoxes.clear();
  TypeSaveName("a:b");
  // Only an empty name disables the button; a forbidden letter is reported when the save is tried.
  EXPECT_TRUE(mBrowser->SaveButton().IsEnabled());
  ClickCentreOf(mBrowser->SaveButton());
  EXPECT_EQ(mBoxes, std::vector<std::string>{"Invalid Filename: The filename must not contain the letters "
                                             "'/\\|*?<>:\"'\nPlease enter a new filename."});

  // A new name writes the instrument; the same name again asks, and "No" or a suppressed box
  // keeps the file.
  mBoxes.clear();
  // Typed without an extension, and the file gets .xkvi. The loop below types "Pad.xkvi" and is
  // asked about that same file, so the extension is not added twice.
  TypeSaveName("Pad");
  ClickCentreOf(mBrowser->SaveButton());
  ASSERT_TRUE(fs::exists(Path("Instruments/Pad.xkvi")));
  EXPECT_TRUE(mBoxes.empty());
  // The time of the first write; it must be unchanged after both refused overwrites.
  const auto written = fs::last_write_time(Path("Instruments/Pad.xkvi"));
  for (const char16_t* answer : {u"No", u""}) {
    mAnswer = TString(answer);
    mBoxes.clear();
    TypeSaveName("Pad.xkvi");
    ClickCentreOf(mBrowser->SaveButton());
    EXPECT_EQ(mBoxes, std::vector<std::string>{
                          "Overwrite File: The file 'Pad.xkvi' already exists. Would you like to overwrite it?"});
    EXPECT_EQ(fs::last_write_time(Path("Instruments/Pad.xkvi")), written);
  }
  mAnswer = TString(u"Yes");
  // Replaces the file with one of three bytes, so the overwriting shows in the size and does not
  // depend on how finely the file system keeps its times.
  fs::remove(Path("Instruments/Pad.xkvi"));
  std::ofstream(Path("Instruments/Pad.xkvi")) << "old";
  TypeSaveName("Pad");
  ClickCentreOf(mBrowser->SaveButton());
  EXPECT_GT(fs::file_size(Path("Instruments/Pad.xkvi")), 3u) << "Yes overwrites";
}

TEST_F(LumboDiskBrowserViewTest, AnEmptySampleHasNothingToSave) {
  ClickCategory(TLumboDiskBrowserView::kCategorySample);
  TypeSaveName("Kick");
  ClickCentreOf(mBrowser->SaveButton());
  // The check comes before any writing: the box appears and no Kick.wav is left behind.
  EXPECT_EQ(mBoxes,
            std::vector<std::string>{"Nothing to save: The selected sample is empty. There is nothing to save..."});
  EXPECT_FALSE(fs::exists(Path("Samples/Kick.wav")));
}

TEST_F(LumboDiskBrowserViewTest, ASampleSavedUnderAFlacNameAsksAboutThatFile) {
  WriteWav(Path("Samples/Kick.wav"), 500);
  // Loaded while the instrument category is still shown: the file's kind decides what happens to
  // it. The sample needs data first, or the save below would end at the "Nothing to save" box.
  mBrowser->OnFilesActivated({TString(Path("Samples/Kick.wav").c_str())}, false, false);
  WaitForReads();
  ASSERT_TRUE(Generator().Samples().At(0)->HasSampleData());
  ClickCategory(TLumboDiskBrowserView::kCategorySample);
  // Three bytes make it easy to see that the file was left alone.
  std::ofstream(Path("Samples/Loop.flac")) << "old";
  TypeSaveName("Loop.flac");
  ClickCentreOf(mBrowser->SaveButton());
  EXPECT_EQ(mBoxes, std::vector<std::string>{
                        "Overwrite File: The file 'Loop.flac' already exists. Would you like to overwrite it?"});
  EXPECT_EQ(fs::file_size(Path("Samples/Loop.flac")), 3u) << "No keeps it";
  // The typed .flac extension is respected, so the save neither asks about a .wav file nor creates
  // one.
  EXPECT_FALSE(fs::exists(Path("Samples/Loop.wav")));
}

TEST_F(LumboDiskBrowserViewTest, OneSampleLoadsIntoTheSelectedSampleAndShowsTheWaveformOnceItRead) {
  WriteWav(Path("Samples/Kick.wav"), 2000);
  // Starts like a WAV file and then breaks off.
  std::ofstream(Path("Samples/Broken.wav")) << "RIFF, but nothing more";
  // Starts from the MIDI page, so any change of the page is visible.
  mEditor->ShowMidiEditor();
  // A read that fails after it started leaves the page where it was.
  mBrowser->OnFilesActivated({TString(Path("Samples/Broken.wav").c_str())}, false, false);
  WaitForReads();
  EXPECT_TRUE(mEditor->MidiGeneratorView().IsVisible());
  EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kMidiTab);

  mBrowser->OnFilesActivated({TString(Path("Samples/Kick.wav").c_str())}, false, false);
  WaitForReads();
  // The count is still 1: the file went into the selected empty sample and did not add another.
  EXPECT_EQ(Generator().Samples().Count(), 1);
  EXPECT_EQ(Generator().Samples().At(0)->FrameCount(), 2000);
  // The read thread tells of its success just after its count went down.
  WaitForPostedCommandsUntil([this] { return mEditor->CurrentTab() == TLumboEditorFrameView::kWaveformTab; });
  EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kWaveformTab);
}

TEST_F(LumboDiskBrowserViewTest, SeveralSamplesBecomeADrumKitAfterTheSelectedSampleAndUndoRestoresTheInstrument) {
  const std::string before = InstrumentText();
  std::vector<TString> paths;
  for (const char* name : {"Kick.wav", "Snare.wav", "Hat.wav"}) {
    WriteWav(Path(std::string("Samples/") + name), 500);
    paths.push_back(TString(Path(std::string("Samples/") + name).c_str()));
  }
  // Remembers the length of the undo chain, since the number of steps a batch makes is not assumed
  // here.
  const int steps = mSong->UndoChain().Count();
  mBrowser->OnFilesActivated(paths, false, false);
  WaitForReads();
  // Three samples and not four: the first file fills the empty selected sample, and the other two
  // are inserted behind it.
  ASSERT_EQ(Generator().Samples().Count(), 3);
  // The selection ends on the last sample loaded.
  EXPECT_EQ(mSong->SelectedSampleIndex(), 2);
  std::vector<std::pair<int, int>> zones;
  for (int i = 0; i < 3; ++i) {
    const TSampleSplitMapping& zone = Generator().Samples().At(i)->Mapping();
    zones.emplace_back(zone.mNoteStart.Value(), zone.mNoteEnd.Value());
  }
  // The zones must join without a gap or an overlap: after one that ends on key 40, the next has
  // to start on 41.
  EXPECT_EQ(zones[1].first, zones[0].second + 1) << "one key after the other, as a drum kit";
  EXPECT_EQ(zones[2].first, zones[1].second + 1);
  // A batch leads to the keyzones tab, while a single sample leads to the waveform tab.
  WaitForPostedCommandsUntil([this] { return mEditor->CurrentTab() == TLumboEditorFrameView::kKeyzonesTab; });
  EXPECT_EQ(mEditor->CurrentTab(), TLumboEditorFrameView::kKeyzonesTab);

  // Takes back exactly the steps the batch added, and at least one must have been added, or the
  // comparison of the texts would prove nothing.
  const int added = mSong->UndoChain().Count() - steps;
  EXPECT_GT(added, 0);
  for (int step = 0; step < added; ++step) {
    mSong->Undo();
  }
  EXPECT_EQ(InstrumentText(), before);
}

TEST_F(LumboDiskBrowserViewTest, HeldEscapeStopsTheBatchBeforeTheNextFile) {
  TFakeKeyboardDevice device;
  // The handler lives only within this test and is destroyed at its end, before the fake device
  // goes out of scope.
  TWinKeyboardHandler::CreateInstance();
  const TWinKeyboardHandler::TWindowEntry entry{mWindow.Get(), 9, false};
  TWinKeyboardHandler::Instance()->AddWindow(entry);
  // The same number as in the window's entry, so the registered window is the one that has the
  // focus.
  device.mFocus = 9;
  std::vector<TString> paths;
  for (const char* name : {"Kick.wav", "Snare.wav"}) {
    WriteWav(Path(std::string("Samples/") + name), 500);
    paths.push_back(TString(Path(std::string("Samples/") + name).c_str()));
  }
  // Escape is already held when the batch starts, so even its first file is not loaded and the one
  // sample stays empty.
  device.mState[kScanEscape] = 0x80;
  mBrowser->OnFilesActivated(paths, false, false);
  WaitForReads();
  EXPECT_EQ(mStatus.back(), "0 Import was canceled.");
  EXPECT_EQ(Generator().Samples().Count(), 1);
  EXPECT_FALSE(Generator().Samples().At(0)->HasSampleData()) << "nothing was loaded";
  TWinKeyboardHandler::DestroyInstance();
}

TEST_F(LumboDiskBrowserViewTest, PrehearStaysOnForOneSampleAndIsOffWhileAnInstrumentLoads) {
  WriteWav(Path("Samples/Kick.wav"), 500);
  // Writes the fixture's own instrument to Lead.xkvi, so there is a valid file to load further
  // down.
  ASSERT_TRUE(TFileHandler::Instance()->SaveInstrument(TDirectory(Folder("Instruments")), TString(u"Lead")));
  TPlayerPrefs& prefs = *TPlayerPrefs::Instance();
  prefs.mPrehearSampleFiles.SetValue(true);
  std::vector<bool> seen;
  // Notes the new value at each completed change. An empty list therefore means that the setting
  // was never touched, which its final value alone could not show.
  struct TRecorder : TObserver {
    TRecorder() : TObserver(kThreadRoleGui) {}
    std::vector<bool>* mSeen = nullptr;
    TObservableBaseType<bool>* mValue = nullptr;
    void OnChanged(TObservable*, int code) {
      if (code == TObservable::kDidChange) {
        mSeen->push_back(mValue->Value());
      }
    }
  };
  const TPtr<TRecorder> recorder = new TRecorder();
  recorder->mSeen = &seen;
  recorder->mValue = &prefs.mPrehearSampleFiles;
  prefs.mPrehearSampleFiles.AddNotifier(recorder.Get(), &TRecorder::OnChanged);
  mBrowser->OnFilesActivated({TString(Path("Samples/Kick.wav").c_str())}, false, false);
  WaitForReads();
  EXPECT_TRUE(seen.empty()) << "one sample keeps prehearing on";
  mBrowser->OnFilesActivated({TString(Path("Instruments/Lead.xkvi").c_str())}, false, false);
  // Read without waiting: the instrument's load is over when the call returns. False then true
  // means prehearing was switched off for the load and on again after it.
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  // The recorder points at a local vector, so it is detached before the test ends.
  prefs.mPrehearSampleFiles.RemoveNotifier(recorder.Get(), &TRecorder::OnChanged);

  // A file that is no sample is not preheard; one that cannot be read says so.
  mStatus.clear();
  mBrowser->OnFileSelected(TDirectory(Folder("Instruments")), TString(u"Lead.xkvi"), false);
  EXPECT_TRUE(mStatus.empty());
  EXPECT_FALSE(TFileHandler::Instance()->IsPrehearingSample());
}

TEST_F(LumboDiskBrowserViewTest, TheTabBarFollowsTheCategoryAndTheVisibilityAndSizesTheDrives) {
  // More icons for the tab bar, two for each of the four presets, needed before it is built.
  for (const char* name : {"Preset1", "InactivePreset1", "Preset2", "InactivePreset2", "Preset3", "InactivePreset3",
                           "Preset4", "InactivePreset4", "Browser_Home", "Browser_UserLibrary", "Browser_Library"}) {
    WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 7, [](int x, int y) { return x == y ? 255 : 0; });
  }
  // Fixed roots replace the drives of the machine that runs the test, so the counts below are the
  // same everywhere.
  SetDriveRootsSource([] {
    return std::vector<TString>{TString(u"/"), TString(u"/media/a"), TString(u"/media/b"), TString(u"/mnt/c"),
                                TString(u"/mnt/d")};
  });
  TObservableBaseType<bool> visible{true};
  TObservableBaseType<int> width{228};
  // The bar gets the addresses of the two locals and the fixture's value, so these have to outlive
  // it.
  const TPtr<TLumboDiskBrowserTabBar> bar =
      new TLumboDiskBrowserTabBar(mBrowser.Get(), {&visible, &width, &mEditorIsVisible});
  EXPECT_EQ(bar->Width(), 4 + 18 + 4);
  Place(bar.Get(), 1370, 0);
  bar->SetSize(bar->Width(), 400);
  bar->RelayoutDrives();
  ASSERT_EQ(bar->DrivesToolbar().Entries().size(), 8u) << "Home, the two libraries and five drives";
  // Eight entries at 18 each give 144.
  EXPECT_EQ(bar->DrivesToolbar().SizePolicy().Vertical().Maximum(), 144);
  EXPECT_EQ(bar->DrivesToolbar().SizePolicy().Vertical().Minimum(), 44);
  // Without drives three entries are left, and 3 * 18 = 54. The minimum stays at 44 in both cases.
  SetDriveRootsSource([] { return std::vector<TString>{}; });
  bar->RelayoutDrives();
  EXPECT_EQ(bar->DrivesToolbar().SizePolicy().Vertical().Minimum(), 44);
  EXPECT_EQ(bar->DrivesToolbar().SizePolicy().Vertical().Maximum(), 54);
  // Takes the test's source out again, since it would otherwise stay installed for later tests.
  SetDriveRootsSource(nullptr);

  // The preset buttons are the category's: stored by a right click under Samples, they stay
  // inactive under Instruments.
  EXPECT_EQ(bar->FolderPresetsToolbar().PresetList(), mPreferences->mPresets[0].Get());
  ClickCategory(TLumboDiskBrowserView::kCategorySample);
  EXPECT_EQ(bar->FolderPresetsToolbar().PresetList(), mPreferences->mPresets[1].Get());
  const TPointT<int> first = CentreOf(*bar->FolderPresetsToolbar().ButtonAt(0));
  // The right click stores the shown folder in the first preset: its icon becomes the active one,
  // its tree record is filled, and the preferences are saved once.
  RightPress(first.mX, first.mY);
  Release(first.mX, first.mY, kMouseRightUp);
  EXPECT_EQ(Utf8(bar->FolderPresetsToolbar().IconPath(0)), "Icons/Preset1.bmp");
  EXPECT_NE(mPreferences->mPresets[1]->At(0)->mTreeInfo.Root(), nullptr);
  EXPECT_EQ(mPreferences->mSaves, 1);
  ClickCategory(TLumboDiskBrowserView::kCategoryInstrument);
  // The instrument category's first preset is still empty, so the same button shows the inactive
  // icon again.
  EXPECT_EQ(Utf8(bar->FolderPresetsToolbar().IconPath(0)), "Icons/InactivePreset1.bmp");

  // The button hides the browser, and with it the presets and the drives.
  EXPECT_EQ(Utf8(bar->VisibilityButton().Tooltip()), "Toggle disk browser visibility.");
  // The button toggles the value the bar was given, and the tools column follows it both ways.
  ClickCentreOf(bar->VisibilityButton());
  EXPECT_FALSE(visible.Value());
  EXPECT_FALSE(bar->ToolsColumn().IsVisible());
  ClickCentreOf(bar->VisibilityButton());
  EXPECT_TRUE(visible.Value());
  EXPECT_TRUE(bar->ToolsColumn().IsVisible());
  // TearDown removes only the browser and the editor, so the bar is taken out here, before the
  // locals it points at are gone.
  mFrame->RemoveChild(bar.Get());
}

}  // namespace
