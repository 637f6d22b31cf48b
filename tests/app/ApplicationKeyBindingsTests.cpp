/*
 * Follows the main window's key bindings from the settings file into the window and back: read
 * when the main window is set, written on release and shut-down, with a message box when either
 * fails. A file meant to be read therefore has to be in place before the window is opened. The
 * tests call TApplication::SetMainWindow by its qualified name, which runs that version even if a
 * derived class overrides it. The same fixture also checks how the focus moves between windows and
 * when full screen can be toggled.
 */
#include "app/keyboard/KeyboardBindings.h"
#include "base/desktop/Shell.h"
#include "tests/app/ApplicationTestSupport.h"

#include <gtest/gtest.h>

namespace {

class TKeysScope {};

void KeysTestAction(uint32_t, bool) {}

class ApplicationKeyBindingsTest : public ApplicationTest {
protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    // Static, so the state can outlast a test; it is cleared before and after so that no test sees
    // another's.
    TKeyboardBindings::ForgetStylesheetCheck();
  }
  void TearDown() override {
    // The handle is held outside the window, and a test may end with its main window still set.
    SetMainWindowHandle(0);
    TKeyboardBindings::ForgetStylesheetCheck();
    ApplicationTest::TearDown();
  }

  TPtr<TFakeWindow> MakeWindow(TWindow* parent, TWindow::TKind kind, const std::string& name) {
    return TPtr<TFakeWindow>(new TFakeWindow(parent, kind, mJournal, name));
  }
  // Made the main window through the framework's own SetMainWindow.
  TFakeWindow& OpenMainWindow() {
    // The fixture stays an owner, so a test can read the returned window after the application has
    // released it. A second call replaces this pointer, so the reference from the first must not
    // be used afterwards.
    mMainWindow = MakeWindow(nullptr, TWindow::kMainWindow, "main");
    mApplication->TApplication::SetMainWindow(mMainWindow.Get());
    return *mMainWindow;
  }
  // The least that makes a document worth writing: one category with one binding. The release test
  // relies on the names and on key code 11.
  static void AddGlobalCategory(TKeyboardBindings& bindings) {
    bindings.AddCategory(TString(u"Global"), typeid(TKeysScope));
    bindings.AddBinding(TString(u"Global"), TString(u"Edit"), TString(u"Undo"), TKeyBindingAction(&KeysTestAction),
                        TKeyboardKey(11, TKeyboardKey::kControlModifier), false);
  }
  std::string BindingsFile() const { return Path("KeyBindings.xml"); }
};

TEST_F(ApplicationKeyBindingsTest, SettingTheSameMainWindowTwiceLoadsOnce) {
  TTestApplication& application = StartApplication();
  // The tests register no category "Stored", so finding it in the window proves that the file was
  // read.
  WriteTextFile(BindingsFile(), "<?xml version=\"1.0\"?>\n<KeyboardBindings doc_version=\"0\"><Categories><Category>"
                                "<Identifier>Stored</Identifier><KeyBindings/></Category></Categories></KeyboardBindings>");
  TFakeWindow& window = OpenMainWindow();
  application.TApplication::SetMainWindow(&window);
  EXPECT_EQ(application.MainWindow(), &window);
  EXPECT_EQ(application.mKeyBindingRegistrations, 1) << "one load, one rebuild";
  EXPECT_EQ(window.KeyBindings()->CategoryIdentifiers(), (TStringDeque{TString(u"Stored")}));
  EXPECT_EQ(MainWindowHandle(), window.NativeWindow()->Handle()) << "message boxes belong to the main window";

  TPtr<TFakeWindow> other = MakeWindow(nullptr, TWindow::kMainWindow, "other");
  application.TApplication::SetMainWindow(other.Get());
  EXPECT_EQ(application.mKeyBindingRegistrations, 2);
  EXPECT_EQ(application.MainWindow(), other.Get());
}

TEST_F(ApplicationKeyBindingsTest, ReleasingTheMainWindowWritesTheFileOnlyWithACategory) {
  TTestApplication& application = StartApplication();
  OpenMainWindow();
  application.ReleaseMainWindow();
  EXPECT_EQ(application.MainWindow(), nullptr);
  EXPECT_FALSE(FileExists(PathText("KeyBindings.xml"))) << "an empty document is not written";

  TFakeWindow& window = OpenMainWindow();
  AddGlobalCategory(*window.KeyBindings());
  const TNativeWindowHandle handle = window.NativeWindow()->Handle();
  ASSERT_EQ(MainWindowHandle(), handle);
  application.ReleaseMainWindow();
  EXPECT_EQ(MainWindowHandle(), 0u);
  const std::string text = ReadTextFile(BindingsFile());
  EXPECT_NE(text.find("<Identifier>Global</Identifier>"), std::string::npos) << text;
  EXPECT_NE(text.find("<Binding>Undo</Binding>"), std::string::npos) << text;
  EXPECT_EQ(window.KeyBindings()->XmlFilePath(), PathText("KeyBindings.xml")) << "not the temporary file's";
  // Both sides are equal only if no entry ends in .tmp: with three entries, one of them temporary,
  // this would compare 3 with 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(SettingsFolder()), std::filesystem::directory_iterator()),
            std::count_if(std::filesystem::directory_iterator(SettingsFolder()), std::filesystem::directory_iterator(),
                          [](const auto& entry) { return entry.path().extension() != ".tmp"; }))
      << "no temporary file is left";

  // The next editor finds the stored key although its table registers another default.
  TFakeWindow& next = OpenMainWindow();
  next.KeyBindings()->AddCategory(TString(u"Global"), typeid(TKeysScope));
  next.KeyBindings()->AddBinding(TString(u"Global"), TString(u"Edit"), TString(u"Undo"),
                                 TKeyBindingAction(&KeysTestAction), TKeyboardKey(12, 0), false);
  // The table offers 12 as its default, but the file holds the 11 written at the release, and the
  // stored key wins.
  EXPECT_EQ(next.KeyBindings()->KeyOfFunction(&KeysTestAction).KeyCode(), 11);
}

TEST_F(ApplicationKeyBindingsTest, ShutDownSavesTheKeyBindings) {
  TTestApplication& application = StartApplication();
  AddGlobalCategory(*OpenMainWindow().KeyBindings());
  application.ShutDown();
  EXPECT_TRUE(FileExists(PathText("KeyBindings.xml")));
}

TEST_F(ApplicationKeyBindingsTest, AnUnreadableFileIsShownAndLeavesAnEmptyDocumentWithTheNoteKeysFlag) {
  TTestApplication& application = StartApplication();
  const TScriptedMessageBoxes boxes(mJournal);
  // Two kinds of failure: the first text breaks off with open elements and is not well-formed XML,
  // the second is well-formed but has a foreign root element.
  for (const char* text : {"<KeyboardBindings doc_version=\"0\"><Categories>", "<SomethingElse doc_version=\"0\"/>"}) {
    WriteTextFile(BindingsFile(), text);
    // Built by hand instead of with OpenMainWindow, because the note-key flag has to be set before
    // the load that replaces the document.
    mMainWindow = MakeWindow(nullptr, TWindow::kMainWindow, "main");
    mMainWindow->KeyBindings()->SetUsesNoteKeys(true);
    // Only compared later, never dereferenced, since its document may be gone by then.
    const TKeyboardBindings* before = mMainWindow->KeyBindings();
    const int registrations = application.mKeyBindingRegistrations;
    TakeJournal();
    application.TApplication::SetMainWindow(mMainWindow.Get());

    const TApplicationJournal shown = TakeJournal("box ");
    ASSERT_EQ(shown.size(), 1u) << text;
    EXPECT_EQ(shown[0].rfind("box Korvane Lumbo: ", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("KeyBindings.xml"), std::string::npos) << "the reader's text names the file: " << shown[0];
    EXPECT_NE(mMainWindow->KeyBindings(), before) << "a fresh document";
    EXPECT_FALSE(mMainWindow->KeyBindings()->HasCategories());
    EXPECT_TRUE(mMainWindow->KeyBindings()->UsesNoteKeys());
    EXPECT_EQ(application.mKeyBindingRegistrations, registrations + 1) << "the defaults apply";
  }
}

TEST_F(ApplicationKeyBindingsTest, AnUnreadableFileIsKeptAsABackupAndNotOverwrittenOnRelease) {
  TTestApplication& application = StartApplication();
  const TScriptedMessageBoxes boxes(mJournal);
  const std::string corrupt = "<KeyboardBindings doc_version=\"0\"><Categories><Category>";
  WriteTextFile(BindingsFile(), corrupt);
  TakeJournal();
  TFakeWindow& window = OpenMainWindow();
  const TApplicationJournal shown = TakeJournal("box ");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("box Korvane Lumbo: ", 0), 0u) << shown[0];
  EXPECT_NE(shown[0].find("A copy of the unreadable file was kept as \"KeyBindings.xml.bak\"."), std::string::npos)
      << shown[0];
  EXPECT_EQ(ReadTextFile(BindingsFile() + ".bak"), corrupt);

  // The session's defaults never reach the file.
  AddGlobalCategory(*window.KeyBindings());
  // The document has a category now, which would otherwise be enough for the release to write it.
  // The failed load holds the write back, so the file stays as it was found.
  application.ReleaseMainWindow();
  EXPECT_EQ(ReadTextFile(BindingsFile()), corrupt);
  EXPECT_EQ(ReadTextFile(BindingsFile() + ".bak"), corrupt);

  // A readable file in a later session is written back again.
  WriteTextFile(BindingsFile(), "<?xml version=\"1.0\"?>\n<KeyboardBindings doc_version=\"0\"><Categories/></KeyboardBindings>");
  // The refusal to write ends with the next load that succeeds, within the same application.
  AddGlobalCategory(*OpenMainWindow().KeyBindings());
  application.ReleaseMainWindow();
  EXPECT_NE(ReadTextFile(BindingsFile()).find("<Binding>Undo</Binding>"), std::string::npos);
}

TEST_F(ApplicationKeyBindingsTest, AFailedWriteIsShownInTheSameBox) {
  TTestApplication& application = StartApplication();
  const TScriptedMessageBoxes boxes(mJournal);
  // An empty document is not written on release, so a category makes sure that there is something
  // to write and thus to fail on.
  AddGlobalCategory(*OpenMainWindow().KeyBindings());
  TakeJournal();
  application.SaveKeyBindings(PathText("missing/folder/KeyBindings.xml"));
  const TApplicationJournal shown = TakeJournal("box ");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("box Korvane Lumbo: ", 0), 0u) << shown[0];
  EXPECT_FALSE(FileExists(PathText("missing/folder/KeyBindings.xml")));
}

TEST_F(ApplicationKeyBindingsTest, FocusCyclesThroughTheMainWindowAndItsNormalChildren) {
  TTestApplication& application = StartApplication();
  TFakeWindow& main = OpenMainWindow();
  TPtr<TFakeWindow> first = MakeWindow(&main, TWindow::kMainWindow, "first");
  TPtr<TFakeWindow> dialog = MakeWindow(&main, TWindow::kDialog, "dialog");
  TPtr<TFakeWindow> second = MakeWindow(&main, TWindow::kMainWindow, "second");
  TFakeWindow* windows[] = {&main, first.Get(), dialog.Get(), second.Get()};
  const auto focusOn = [&](TFakeWindow* focused) {
    for (TFakeWindow* window : windows) {
      window->Native().mHasFocus = window == focused;
    }
  };
  // Reports the window activated since the last call, or null, and resets the counters so that the
  // next case starts from zero.
  const auto focused = [&]() -> TFakeWindow* {
    TFakeWindow* found = nullptr;
    for (TFakeWindow* window : windows) {
      if (window->Native().mActivations > 0) {
        EXPECT_EQ(found, nullptr) << "one window activated";
        found = window;
        window->Native().mActivations = 0;
      }
    }
    return found;
  };
  struct TCase {
    TFakeWindow* mFocused;
    bool mNext;
    TFakeWindow* mActivated;
  };
  // The ring is main, first, second and back to main; the dialog is left out although it was made
  // between first and second. With the focus on the dialog or on none of the windows, the step to
  // the next goes on as from main.
  const TCase cases[] = {
      {&main, true, first.Get()},       {first.Get(), true, second.Get()}, {second.Get(), true, &main},
      {&main, false, second.Get()},     {first.Get(), false, &main},       {nullptr, true, first.Get()},
      {dialog.Get(), true, first.Get()},
  };
  for (const TCase& c : cases) {
    focusOn(c.mFocused);
    c.mNext ? application.FocusNextWindow() : application.FocusPreviousWindow();
    EXPECT_EQ(focused(), c.mActivated);
  }
  main.CloseAllChildWindows();
  focusOn(&main);
  // Cleared so that only the following call can count. The closed children stay readable for
  // focused(), as the local pointers still own them.
  main.Native().mActivations = 0;
  application.FocusNextWindow();
  EXPECT_EQ(focused(), nullptr) << "a lone main window stays as it is";
}

TEST_F(ApplicationKeyBindingsTest, FullScreenTogglesOnlyAResizableMainWindow) {
  TTestApplication& application = StartApplication();
  EXPECT_FALSE(application.CanToggleFullScreen()) << "no main window";
  TFakeWindow& main = OpenMainWindow();
  EXPECT_FALSE(application.CanToggleFullScreen()) << "the plug-in's editor is not resizable";
  // The preference's starting value is not set here, so the test checks only that the call leaves
  // it unchanged.
  const bool windowed = GraphPrefs().mWindowedMode.Value();
  application.ToggleFullScreen();
  EXPECT_EQ(GraphPrefs().mWindowedMode.Value(), windowed);

  main.Native().SetResizable(true);
  main.Native().SetPosition({100, 200});
  main.Native().mClientPixels = {800, 600};
  ASSERT_TRUE(application.CanToggleFullScreen());
  GraphPrefs().mWindowedMode.SetValue(true);
  application.ToggleFullScreen();
  EXPECT_FALSE(GraphPrefs().mWindowedMode.Value());
  // The centre of the window: 100 + 800 / 2 = 500 and 200 + 600 / 2 = 500.
  EXPECT_EQ(GraphPrefs().mFullScreenMonitorMatchPos.Value(), (TPointT<int>{500, 500}));

  // Resizable and without a parent, so that its kind is the only ground left for refusing.
  TPtr<TFakeWindow> dialog = MakeWindow(nullptr, TWindow::kDialog, "dialog");
  dialog->Native().SetResizable(true);
  application.TApplication::SetMainWindow(dialog.Get());
  EXPECT_FALSE(application.CanToggleFullScreen()) << "only a main-kind window";
}

}  // namespace
