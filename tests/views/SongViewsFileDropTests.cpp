// Files dropped on the editor: which files the application takes, content library bundles
// installed behind the progress dialog with the "already installed" question, the report and
// failure boxes, the status text, and other files handed to the disk browser only when no
// bundle came with them.

#include "views/application/KorvaneSongViewsApp.h"

#include "base/desktop/MessageBoxes.h"
#include "base/threads/ThreadCommunicator.h"
#include "model/devices/PresetLibraries.h"
#include "tests/views/ProgressDialogTestSupport.h"
#include "views/browser/DiskBrowserView.h"
#include "views/files/FileHandler.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// A modal run that lasts until the dialog's window goes, running the GUI role's commands
// meanwhile, as a window system's modal loop does.
class TModalFakeWindowImpl : public TFakeWindowImpl {
public:
  using TFakeWindowImpl::TFakeWindowImpl;
  // Returns once the owner or its native window is gone. A command run inside the loop may close
  // the window, so the condition is read again before each pass.
  void RunModal() override {
    while (Owner() && Owner()->HasNativeWindow()) {
      // Held for one pass at a time, not for the whole run.
      const TScopedThreadRole gui(kThreadRoleGui);
      TThreadCommunicator::Instance()->ProcessCommands();
      std::this_thread::yield();
    }
  }
};

class TModalDialogWindowSystem : public TFakeDialogWindowSystem {
public:
  TWindowImpl* CreateWindowImpl(TWindow& owner) override { return new TModalFakeWindowImpl(owner); }
};

class TDropTestApp : public TKorvaneSongViewsApp {
public:
  void OnDocumentSet(TDocumentRoot*) override {}
};

// A disk browser that records what it is handed.
class TDropRecordingBrowser : public TDiskBrowserView {
public:
  TFileListView* FileListView() const override { return nullptr; }
  TDirectoryListView* DirectoryListView() const override { return nullptr; }
  TPtr<TFileListViewNode> CreateFileNode(const TDirectory&, TFileProperties*) override { return nullptr; }
  void OnFilesActivated(const std::vector<TString>& paths, bool optionsFromControlKey, bool withOptions) override {
    for (const TString& path : paths) {
      mActivated.push_back(std::filesystem::path(path.ToStdString(TString::kEncodingUtf8)).filename().string());
    }
    mFlags = {optionsFromControlKey, withOptions};
  }
  std::vector<std::string> mActivated;
  // Starts as the opposite of the pair the drop test expects, true and false, so a hand-over that
  // never came cannot pass for the right one.
  std::pair<bool, bool> mFlags{false, true};
};

class SongViewsFileDropTest : public ProgressDialogTest {
protected:
  void SetUp() override {
    ProgressDialogTest::SetUp();
    // Takes the place of the base fixture's window system, so dialogs get the modal run above.
    // TearDown puts the other one back, because mModalSystem dies with the fixture.
    InstallNativeWindowSystem(&mModalSystem);
    mRoot = std::filesystem::temp_directory_path() / ("lumbo-drops-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mRoot / "Installed");
    SetConfiguredInstalledLibrariesPath(TDirectory(TString((mRoot / "Installed").string().c_str()) + TString(u"/")));
    TFileHandler::CreateInstance()->OnCreated();
    // Stands in for the user: each box is logged as "caption: text" and answered with mAnswer as
    // it is at that moment, so a test can change the answer between two drops. The lambda holds
    // this, so TearDown removes it.
    SetMessageBoxHandler([this](TString& pressed, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.push_back(caption.ToStdString(TString::kEncodingUtf8) + ": " + text.ToStdString(TString::kEncodingUtf8));
      pressed = TString(mAnswer.c_str());
    });
    mBrowser = new TDropRecordingBrowser();
  }
  void TearDown() override {
    mBrowser = nullptr;
    // An installation rescans the process's list of installed libraries.
    ReleaseInstalledContentLibraries();
    SetMessageBoxHandler(nullptr);
    TFileHandler::DestroyInstance();
    SetConfiguredInstalledLibrariesPath(TDirectory());
    std::filesystem::remove_all(mRoot);
    InstallNativeWindowSystem(&mSystem);
    ProgressDialogTest::TearDown();
  }
  // Writes a small library into a source folder, zips it under the given name and returns the
  // archive's path. It needs the zip tool on the machine.
  std::string Bundle(const std::string& name, const std::string& id) {
    const std::filesystem::path source = mRoot / ("source-" + name);
    std::filesystem::create_directories(source / "Instruments");
    // The unnamed stream is closed at the end of the statement, so the text is on disk before zip
    // reads it.
    std::ofstream(source / "manifest.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KorvaneContentLibrary>\n  <Id>" << id
        << "</Id>\n  <Name>Drums</Name>\n  <Author>Someone</Author>\n  <Version>1.0</Version>\n"
           "  <Description></Description>\n</KorvaneContentLibrary>\n";
    std::ofstream(source / "Instruments" / "Kit.xkvi") << "kit";
    const std::string bundle = (mRoot / name).string();
    // Changing into the source folder first stores the entries relative to it, so manifest.xml
    // lies at the top of the archive and not below source-Drums.xkvl.
    const std::string command = "cd '" + source.string() + "' && zip -q -r '" + bundle + "' . >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return bundle;
  }
  static TStringDeque Paths(const std::vector<std::string>& paths) {
    TStringDeque deque;
    for (const std::string& path : paths) {
      deque.push_back(TString(path.c_str()));
    }
    return deque;
  }
  // Asks for the kit file and not for the id's folder, so an empty folder of that id still counts
  // as not installed.
  bool Installed(const std::string& id) const {
    return std::filesystem::exists(mRoot / "Installed" / id / "Instruments" / "Kit.xkvi");
  }

  TModalDialogWindowSystem mModalSystem;
  TDropTestApp mApp;
  TPtr<TDropRecordingBrowser> mBrowser;
  std::filesystem::path mRoot;
  std::vector<std::string> mBoxes;
  std::string mAnswer = "Yes";
};

TEST_F(SongViewsFileDropTest, TheApplicationTakesTheFileKindsAndLibraryBundles) {
  // One file the application knows is enough to take the whole drop, and the upper-case extension
  // counts as well.
  EXPECT_TRUE(mApp.CanOpenFiles(Paths({"/x/a.txt", "/x/Kit.XKVL"})));
  EXPECT_TRUE(mApp.CanOpenFiles(Paths({"/x/Loop.wav"})));
  EXPECT_FALSE(mApp.CanOpenFiles(Paths({"/x/notes.txt", "/x/photo.jpeg"})));
}

TEST_F(SongViewsFileDropTest, ALibraryWithSamplesIsInstalledAndTheSamplesAreIgnored) {
  const std::string bundle = Bundle("Drums.xkvl", "com.test.drums");
  // The bundle sits between the samples, which are never written to disk, as the drop should not
  // get as far as opening them.
  mApp.OpenFiles(Paths({(mRoot / "a.wav").string(), bundle, (mRoot / "b.wav").string()}));
  EXPECT_TRUE(Installed("com.test.drums"));
  // A single box, the report: the id is not installed yet, so no question comes first.
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_EQ(mBoxes[0].rfind("Library installation: Library '", 0), 0u) << mBoxes[0];
  EXPECT_TRUE(mBrowser->mActivated.empty()) << "the samples of a drop with a library are not opened";
  EXPECT_EQ(mApp.InstallStatusText(), TString()) << "no run after the dialog";
}

TEST_F(SongViewsFileDropTest, AnInstalledLibraryIsReplacedOnlyOnYesAndCancelAbandonsTheDrop) {
  const std::string bundle = Bundle("Drums.xkvl", "com.test.drums");
  // An empty folder named after the id is enough to bring up the question, while Installed stays
  // false until files are really copied into it.
  std::filesystem::create_directories(mRoot / "Installed" / "com.test.drums");
  const std::string sample = (mRoot / "Loop.wav").string();

  mAnswer = "No";
  mApp.OpenFiles(Paths({bundle, sample}));
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_EQ(mBoxes[0], "Library installation: The library 'com.test.drums' is already installed. Would you like to "
                       "update/overwrite the existing library with the new one?");
  EXPECT_FALSE(Installed("com.test.drums"));
  // After "No" nothing was installed, so the drop is treated as one without a bundle.
  EXPECT_EQ(mBrowser->mActivated, std::vector<std::string>{"Loop.wav"}) << "the other files go to the browser";
  EXPECT_EQ(mBrowser->mFlags, std::make_pair(true, false));

  // The records pile up over drops, so they are cleared before the next answer is tried.
  mBoxes.clear();
  mBrowser->mActivated.clear();
  mAnswer = "Cancel";
  mApp.OpenFiles(Paths({bundle, sample}));
  EXPECT_EQ(mBoxes.size(), 1u);
  EXPECT_FALSE(Installed("com.test.drums"));
  EXPECT_TRUE(mBrowser->mActivated.empty()) << "nothing at all";

  mBoxes.clear();
  mAnswer = "Yes";
  mApp.OpenFiles(Paths({bundle}));
  EXPECT_TRUE(Installed("com.test.drums"));
}

TEST_F(SongViewsFileDropTest, ABrokenBundleShowsItsReasonAndInstallsNothing) {
  const std::string broken = (mRoot / "Broken.xkvl").string();
  std::ofstream(broken) << "not a zip";
  mApp.OpenFiles(Paths({broken}));
  ASSERT_EQ(mBoxes.size(), 1u);
  // The reason comes before this closing sentence and is left open, so the text is searched and
  // not compared whole.
  EXPECT_NE(mBoxes[0].find("\n\nLibrary installation failed."), std::string::npos) << mBoxes[0];
  EXPECT_FALSE(std::filesystem::exists(mRoot / "Installed" / "Broken"));
}

}  // namespace
