/*
 * Checks the keyboard preferences pane by clicking its rows and buttons in a small window and
 * reading the bindings back from a main window with a fake native part. The test application fills
 * that window's tables each time the bindings are rebuilt, which gives the tests known defaults to
 * change, save, load and reset. A key goes through two stages: the learn field takes a press and
 * the status judges it, and only Assign writes it to the selected binding. Handlers for status
 * lines, message boxes and file dialogs record what the pane says and answer for the user.
 */
#include "views/prefs/KeyboardConfigsView.h"

#include "app/application/Application.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyboardBindings.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/folders/KnownFolders.h"
#include "base/threads/ThreadRole.h"
#include "document/Observable.h"
#include "document/Observer.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/values/SwitchButton.h"
#include "tests/document/XmllintSupport.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/StringPrinting.h"
#include "tests/views/OwnFileDialogTestSupport.h"
#include "tests/views/ScriptedFileDialogsTestSupport.h"
#include "views/browser/OpenFileDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Empty types whose type ids serve as the scopes of the categories; no object of them is made.
class TKeysGlobalScope {};
class TKeysPhraseScope {};
class TKeysSampleScope {};
class TKeysUnknownScope {};

// Stands behind every binding of the tables. The tests compare keys and never need an action to
// run, so it does nothing.
void KeysTestAction(uint32_t, bool) {}

int32_t Scan(int32_t scanCode) { return KeyCodeForScanCode(scanCode); }

constexpr int kUp = 93;
constexpr int kTab = 92;
constexpr int kConfigsViewControl = TKeyboardKey::kControlModifier;
constexpr int kShift = TKeyboardKey::kShiftModifier;
constexpr int kAlt = TKeyboardKey::kAltModifier;

// The application's tables: registered out of order, so that the pane's order shows.
void RegisterKeysTestTables(TKeyboardBindings& bindings) {
  // Ten bindings in three categories: three, three and four. Fully expanded, the list has 18 rows
  // for them: the root, three categories, four topics and the ten bindings. Tests rely on both
  // counts, so a binding added here changes them.
  bindings.SetUsesNoteKeys(true);
  const auto add = [&](const char16_t* category, const char16_t* topic, const char16_t* name, TKeyboardKey key) {
    bindings.AddBinding(TString(category), TString(topic), TString(name), TKeyBindingAction(&KeysTestAction), key,
                        false);
  };
  bindings.AddCategory(TString(u"Sample Editor"), typeid(TKeysSampleScope));
  // Registered with 10 before 2, which is also how a plain text sort would leave them; only an
  // order that reads the digits as numbers shows 2 first.
  add(u"Sample Editor", u"", u"Select Pattern 10", TKeyboardKey());
  add(u"Sample Editor", u"", u"Select Pattern 2", TKeyboardKey());
  add(u"Sample Editor", u"", u"Normalize", TKeyboardKey(Scan(kScanF5), kConfigsViewControl));
  bindings.AddCategory(TString(u"Global"), typeid(TKeysGlobalScope));
  add(u"Global", u"View", u"Toggle Phrase Editor", TKeyboardKey(Scan(kScanP), kAlt));
  add(u"Global", u"Edit", u"Undo", TKeyboardKey(Scan(kScanZ), kConfigsViewControl));
  add(u"Global", u"", u"Panic", TKeyboardKey(Scan(kScanF12), 0));
  bindings.AddCategory(TString(u"Phrase Editor"), typeid(TKeysPhraseScope));
  add(u"Phrase Editor", u"Navigation", u"Move Up", TKeyboardKey(kUp, 0));
  add(u"Phrase Editor", u"Editing", u"Delete Note", TKeyboardKey(TKeyboardKey::DeleteKeyCode(), 0));
  // Cut and Copy start without a key, so a test can tell a refused assignment from one that went
  // through.
  add(u"Phrase Editor", u"Editing", u"Cut", TKeyboardKey());
  add(u"Phrase Editor", u"Editing", u"Copy", TKeyboardKey());
  // Comes after the last AddBinding, so that conflicts are looked for over the complete set.
  bindings.ResolveConflicts();
}

class TKeysTestApplication : public TApplication {
public:
  void SetMain(TWindow* window) { mMainWindow = window; }
  void RegisterKeyBindings() override {
    // Counted before the window is looked at, so a rebuild without a main window counts as well.
    // The import test uses the count to show that a refused file causes no rebuild at all.
    ++mRegistrations;
    if (MainWindow() && MainWindow()->KeyBindings()) {
      RegisterKeysTestTables(*MainWindow()->KeyBindings());
    }
  }
  int mRegistrations = 0;
};

// The codes 2 and 3 an observable sends.
class TKeysBangRecorder : public TObserver {
public:
  TKeysBangRecorder() : TObserver(kThreadRoleGui) {}
  void OnBang(TObservable*, int code) {
    // Other codes are dropped, so one announced change leaves exactly 2 and 3, and a second
    // rebuild would show as a longer list.
    if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
      mCodes.push_back(code);
    }
  }
  std::vector<int> mCodes;
};

void RecordKeysStatus(void* context, const TString& text, int severity) {
  // The context is the address of the fixture's mStatus, given to SetStatusHandler in SetUp. The
  // cast has to name the exact type of that member, as nothing checks it.
  static_cast<std::vector<std::pair<std::string, int>>*>(context)->emplace_back(Utf8(text), severity);
}

}  // namespace

class KeyboardConfigsViewTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    TBaseViewsPrefs::CreateInstance();
    // The remembered check is shared by the whole process, so it is forgotten before each test and
    // again in TearDown.
    TKeyboardBindings::ForgetStylesheetCheck();
    for (const char* name : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Clear", "SwitchOn", "SwitchOff", "Node_Collapsed", "Node_Expanded",
                             "KeyAlt_Pc", "KeyShift_Pc", "KeyCommand_Pc", "KeyMeta_Pc", "PrefsKeyboard"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9, [](int x, int y) { return x == y ? 255 : 0; });
    }
    SetStatusHandler(&RecordKeysStatus, &mStatus);
    // Answers at once instead of opening a window. The text is kept as "caption: text", and
    // mAnswerYes is read at the time of the call, so a test can change the answer between two
    // clicks.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mMessages.push_back(Utf8(caption) + ": " + Utf8(text));
      result = TString(mAnswerYes ? u"Yes" : u"No");
    });
    mApplication = new TKeysTestApplication();
    mMainWindow = new TWindowWithFakeNative(nullptr, TWindow::kMainWindow);
    // The window has to be set before the rebuild: RegisterKeyBindings writes into the main
    // window's tables and adds nothing without one. The pane is made last, when there are bindings
    // to list.
    mApplication->SetMain(mMainWindow.Get());
    mApplication->RebuildKeybindings();

    mFrame = new TMainFrameView();
    mFrame->SetSize(400, 500);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
    mPane = new TKeyboardConfigsView();
    mFrame->InsertChild(mPane.Get(), 0);
  }
  void TearDown() override {
    // A test that stopped early leaves no hook that points into its stack.
    OwnFileDialogs().mOnShown = nullptr;
    // The mouse driver was made on the frame, so it goes before the frame does. The window then
    // lets go of the frame before its native part is destroyed.
    mMouse.reset();
    mPane = nullptr;
    mWindow->SetFrame(nullptr);
    mWindow->DestroyNativeWindow();
    mWindow = nullptr;
    mFrame = nullptr;
    // The application forgets the window before the last pointer to it is dropped.
    mApplication->SetMain(nullptr);
    mMainWindow = nullptr;
    mApplication = nullptr;
    // Both handlers point into this fixture, one through this and one through mStatus, so they are
    // removed while it still exists.
    SetMessageBoxHandler(nullptr);
    SetStatusHandler(nullptr, nullptr);
    TKeyboardBindings::ForgetStylesheetCheck();
    TBaseViewsPrefs::DestroyInstance();
    DialogTest::TearDown();
  }

  TKeyboardBindings& Bindings() const { return *mMainWindow->KeyBindings(); }
  // Looks the binding up afresh on each call, so a test that asks again after a rebuild reads the
  // present set. The category has to exist; the binding itself is checked.
  TKeyBinding& Binding(const char16_t* category, const char16_t* topic, const char16_t* name) const {
    TKeyBinding* binding = Bindings().FindCategory(TString(category))->FindBinding(TString(topic), TString(name));
    EXPECT_NE(binding, nullptr) << Utf8(TString(name));
    return *binding;
  }
  std::string KeyText(const char16_t* category, const char16_t* topic, const char16_t* name) const {
    return Utf8(Binding(category, topic, name).mKey.ToString());
  }

  static TPointT<int> Centre(const TView& view) {
    const TRectT<int> rect = view.AbsoluteRect();
    return {rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2};
  }
  void Click(const TView& view) {
    const TPointT<int> at = Centre(view);
    mMouse->Press(at.mX, at.mY);
    mMouse->Release(at.mX, at.mY);
  }
  // Looks only at the pane's direct children and clicks the first button with this caption. A
  // caption that is not found fails the test but does not stop it.
  void ClickButton(const char* caption) {
    for (int i = 0; i < mPane->ChildCount(); ++i) {
      if (const auto* button = dynamic_cast<const TButton*>(mPane->ChildAt(i)); button && Utf8(button->Text()) == caption) {
        Click(*button);
        return;
      }
    }
    ADD_FAILURE() << "no button " << caption;
  }
  // The row's rectangle in window coordinates, scrolled into view.
  TRectT<int> RowRectOf(int row) {
    TKeyboardBindingListView& list = mPane->List();
    list.ScrollToRow(row);
    // RowRect counts from the first visible row, so the offset is taken after scrolling. With row
    // 12 wanted and row 5 at the top, it is asked for 7.
    return list.RowRect(row - list.FirstRow());
  }
  int RowOf(const TKeyBinding& binding) {
    TKeyboardBindingListView& list = mPane->List();
    // Rows exist only for expanded nodes, so the tree is opened before the search. The number
    // returned holds while the tree stays open, and -1 means that the list does not show the
    // binding.
    list.ExpandWholeTree();
    for (int row = 0; row < list.ItemCount(); ++row) {
      if (list.BindingOfRow(row) == &binding) {
        return row;
      }
    }
    return -1;
  }
  // Clicks the binding's row, then double-clicks it: the learn field edits.
  void Learn(const TKeyBinding& binding) {
    // The ASSERTs in this helper leave only the helper, as they do in any function a googletest
    // body calls. The test goes on after a failure here, so look at the first message.
    const int row = RowOf(binding);
    ASSERT_GE(row, 0);
    const TRectT<int> rect = RowRectOf(row);
    const int x = rect.mX + 20;
    const int y = rect.mY + rect.mHeight / 2;
    mMouse->Press(x, y);
    mMouse->Release(x, y);
    // The double click follows a complete press and release, as a window system reports it: the
    // first click selects the row and the second starts editing.
    mMouse->Send(x, y, kMouseLeftDoubleClick, kMouseLeftHeld);
    mMouse->Release(x, y);
    ASSERT_EQ(mPane->SelectedBinding(), &binding);
    ASSERT_TRUE(mPane->LearnField().IsEditing());
  }
  bool Press(int code, int modifiers = 0, char16_t character = 0, int repeat = 0) {
    // The press goes to the frame and not to the learn field, so the field gets it only if editing
    // gave it the keyboard. The result tells whether some view handled it.
    return mFrame->OnKeyDown(TKeyboardKey(code, modifiers, character), 0, repeat);
  }
  std::string Status() const { return Utf8(mPane->StatusText()); }
  std::vector<std::string> RowTexts() const {
    std::vector<std::string> rows;
    for (int row = 0; row < mPane->List().ItemCount(); ++row) {
      // Two blanks for each level of depth, so that the expected lists read as a tree. Rows of
      // collapsed nodes are not in the result.
      rows.push_back(std::string(size_t(2 * mPane->List().NodeOfRow(row)->Depth()), ' ') +
                     Utf8(mPane->List().NodeOfRow(row)->DisplayText()));
    }
    return rows;
  }
  std::string SavePath(const char* name) const { return SettingsFolder() + name; }
  // Every binding of every category with its key, "category | topic | name | key".
  std::vector<std::string> AllKeys() const {
    std::vector<std::string> keys;
    for (int c = 0; c < Bindings().Categories().Count(); ++c) {
      const TKeyboardCategory& category = *Bindings().Categories().At(c);
      for (int b = 0; b < category.mpKeyBindings->Count(); ++b) {
        const TKeyBinding& binding = *category.mpKeyBindings->At(b);
        keys.push_back(Utf8(category.mIdentifier.Value()) + " | " + Utf8(binding.mTopic.Value()) + " | " +
                       Utf8(binding.mBinding.Value()) + " | " + Utf8(binding.mKey.ToString()));
      }
    }
    return keys;
  }
  // A new pane in place of the old one, as reopening the dialog makes it.
  void ReplacePane() {
    // The old pane leaves the frame before the new one is made, so nothing learned or selected in
    // it can carry over.
    mFrame->RemoveChild(mPane.Get());
    mPane = new TKeyboardConfigsView();
    mFrame->InsertChild(mPane.Get(), 0);
  }
  // Watches the key bindings and the menu of the application from here on.
  void WatchRebuilds() {
    // Both recorders keep their codes after StopWatching and from one watch to the next. A test
    // that watches twice therefore compares with everything recorded so far.
    mApplication->KeyBindingsObservable().AddNotifier(&mBindingsChanges, &TKeysBangRecorder::OnBang);
    mApplication->MenuObservable().AddNotifier(&mMenuChanges, &TKeysBangRecorder::OnBang);
  }
  void StopWatching() {
    mApplication->KeyBindingsObservable().RemoveNotifier(&mBindingsChanges, &TKeysBangRecorder::OnBang);
    mApplication->MenuObservable().RemoveNotifier(&mMenuChanges, &TKeysBangRecorder::OnBang);
  }

  TPtr<TKeysTestApplication> mApplication;
  TPtr<TWindowWithFakeNative> mMainWindow;
  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  std::unique_ptr<TMouseDriver> mMouse;
  TPtr<TKeyboardConfigsView> mPane;
  // Each status line with its severity. It is never emptied by the fixture, so a test that counts
  // lines clears it first.
  std::vector<std::pair<std::string, int>> mStatus;
  std::vector<std::string> mMessages;
  bool mAnswerYes = true;
  TKeysBangRecorder mBindingsChanges;
  TKeysBangRecorder mMenuChanges;
};

// The expected rows show three rules. "Global" comes before the other categories although it was
// registered second; topics keep their registered order, "View" before "Edit"; and bindings are
// sorted within their topic, "Copy", "Cut", "Delete Note" where the tables have them reversed.
TEST_F(KeyboardConfigsViewTest, TheListShowsAllCategoriesGlobalFirstThenInNaturalOrder) {
  EXPECT_EQ(Utf8(mPane->Title()), "Keyboard Preferences");
  EXPECT_EQ(Utf8(mPane->SidebarLabel()), "Keys");
  EXPECT_EQ(mPane->CategoryChoice(), 0) << "All";
  EXPECT_EQ(mPane->CategoryChooser().Entries(),
            (std::vector<TString>{TString(u"All"), TString(u"Global"), TString(u"Phrase Editor"),
                                  TString(u"Sample Editor")}));
  EXPECT_EQ(mPane->List().SelectedIndex(), 0) << "the first row is selected";
  EXPECT_EQ(mPane->SelectedBinding(), nullptr);
  mPane->List().ExpandWholeTree();
  const std::vector<std::string> expected = {
      "Keybindings",
      "  Global",
      "    View",
      "      Toggle Phrase Editor",
      "    Edit",
      "      Undo",
      "    Panic",
      "  Phrase Editor",
      "    Navigation",
      "      Move Up",
      "    Editing",
      "      Copy",
      "      Cut",
      "      Delete Note",
      "  Sample Editor",
      "    Normalize",
      "    Select Pattern 2",
      "    Select Pattern 10",
  };
  EXPECT_EQ(RowTexts(), expected);
}

TEST_F(KeyboardConfigsViewTest, ChoosingACategoryRestrictsTheListToIt) {
  // Entry 0 is "All" and the categories follow in list order, so 3 is "Sample Editor". The rows
  // are read without expanding the tree: a restricted list opens by itself and has the category as
  // its root.
  mPane->CategoryChooser().Choose(3, 0);
  mPane->RefreshLinkedValues();
  EXPECT_EQ(Utf8(mPane->CurrentCategory()), "Sample Editor");
  EXPECT_EQ(mPane->CategoryChoice(), 3);
  EXPECT_FALSE(mPane->List().ShowsAll());
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"Sample Editor", "  Normalize", "  Select Pattern 2",
                                                  "  Select Pattern 10"}));
  mPane->CategoryChooser().Choose(0, 0);
  EXPECT_TRUE(mPane->List().ShowsAll());
  EXPECT_EQ(mPane->CategoryChoice(), 0);

  mApplication->SetMain(nullptr);
  EXPECT_EQ(mPane->CategoryChoice(), -1) << "no main window, no bindings";
  mApplication->SetMain(mMainWindow.Get());
}

TEST_F(KeyboardConfigsViewTest, SelectingABindingShowsItsKeyAndTheLearnFieldTakesTheNextPressOnce) {
  const TKeyBinding& undo = Binding(u"Global", u"Edit", u"Undo");
  Learn(undo);
  EXPECT_EQ(mPane->CurrentAssignmentText(), undo.mKey.GetDisplayName(true));
  EXPECT_EQ(mPane->LearnKey(), undo.mKey);
  EXPECT_EQ(Utf8(mPane->SelectedCategory()->mIdentifier.Value()), "Global");

  // The lone Shift is handled, so it does not travel on to other views, but the learned key stays:
  // a modifier is only the beginning of a combination.
  EXPECT_TRUE(Press(Scan(kScanLShift), kShift)) << "handled while editing";
  EXPECT_EQ(mPane->LearnKey(), undo.mKey) << "a lone modifier changes nothing";
  EXPECT_TRUE(Press(Scan(kScanF9)));
  EXPECT_EQ(mPane->LearnKey(), TKeyboardKey(Scan(kScanF9), 0));
  // The last argument marks a repeat. Without that rule a key held down would go on overwriting
  // the learned one; F9 has to survive F10 here.
  Press(Scan(kScanF10), 0, 0, 1);
  EXPECT_EQ(mPane->LearnKey(), TKeyboardKey(Scan(kScanF9), 0)) << "an auto-repeat is no new press";
  EXPECT_EQ(Utf8(mPane->LearnField().Text()), Utf8(TKeyboardKey(Scan(kScanF9), 0).GetDisplayName(true)));
  EXPECT_EQ(Status(), "No conflicts");
  EXPECT_EQ(KeyText(u"Global", u"Edit", u"Undo"), "Control + Z") << "learning assigns nothing";

  mPane->LearnField().EndEditing();
  EXPECT_FALSE(mPane->LearnField().OnKeyDown(TKeyboardKey(Scan(kScanF11), 0), 0, 0)) << "not editing: not handled";
  EXPECT_EQ(mPane->LearnKey(), TKeyboardKey(Scan(kScanF9), 0));
}

TEST_F(KeyboardConfigsViewTest, TheStatusNamesTheConflictOrWhyTheKeyIsNotAssignable) {
  // Pairs a press with the whole status text. The order matters to the pane only in that each
  // press replaces the one before, so one Learn serves all the cases.
  struct TCase {
    TKeyboardKey mKey;
    const char* mStatus;
  };
  const TCase cases[] = {
      {TKeyboardKey(kUp, kShift), "Key is not assignable.\nIt's globally used for selections."},
      {TKeyboardKey(kUp, kShift | kAlt), "Key is not assignable.\nIt's globally used for selections."},
      {TKeyboardKey(Scan(kScan5), 0, u'5'), "Already assigned to:\n'Pattern Input'"},
      {TKeyboardKey(Scan(kScanQ), 0, u'q'), "Already assigned to:\n'Computer Keyboard Piano'"},
      {TKeyboardKey(Scan(kScanZ), 0, u'z'), "Already assigned to:\n'Computer Keyboard Piano'"},
      {TKeyboardKey(kTab, kAlt), "Key is not assignable. It's used by the OS."},
      {TKeyboardKey(91, kConfigsViewControl), "Key is not assignable. It's used by the OS."},
      {TKeyboardKey(Scan(kScanF5), kConfigsViewControl), "No conflicts"},
      {TKeyboardKey(Scan(kScanP), kAlt), "Already assigned to:\nGlobal:View:Toggle Phrase Editor"},
      {TKeyboardKey(Scan(kScanF12), 0), "Already assigned to:\nGlobal:Panic."},
      {TKeyboardKey(TKeyboardKey::DeleteKeyCode(), 0), "Already assigned to:\nPhrase Editor:Editing:Delete Note"},
  };
  // Cut belongs to "Phrase Editor", so it can conflict with its own category and with "Global"
  // only. Control + F5 belongs to "Sample Editor" and is therefore free for it.
  Learn(Binding(u"Phrase Editor", u"Editing", u"Cut"));
  for (const TCase& c : cases) {
    Press(c.mKey.KeyCode(), c.mKey.Modifiers(), c.mKey.Character());
    EXPECT_EQ(Status(), c.mStatus) << Utf8(c.mKey.ToString());
  }
  // A binding of "Global" meets every category.
  Learn(Binding(u"Global", u"Edit", u"Undo"));
  Press(Scan(kScanF5), kConfigsViewControl);
  EXPECT_EQ(Status(), "Already assigned to:\nSample Editor:Normalize.");
}

TEST_F(KeyboardConfigsViewTest, AssignRefusesReservedKeysWithTheStatusAsTheReason) {
  TKeyBinding& cut = Binding(u"Phrase Editor", u"Editing", u"Cut");
  const std::pair<TKeyboardKey, const char*> refused[] = {
      {TKeyboardKey(kUp, kShift), "Key is not assignable.\nIt's globally used for selections."},
      {TKeyboardKey(kTab, kAlt), "Key is not assignable. It's used by the OS."},
      {TKeyboardKey(Scan(kScan5), 0, u'5'), "Already assigned to:\n'Pattern Input'"},
      {TKeyboardKey(Scan(kScanZ), 0, u'z'), "Already assigned to:\n'Computer Keyboard Piano'"},
  };
  for (const auto& [key, reason] : refused) {
    // Selection and learning are set up again in each round, so no case depends on what the
    // refused click before it left behind.
    Learn(cut);
    Press(key.KeyCode(), key.Modifiers(), key.Character());
    // Emptied just before the click, so the one line expected is the refusal of this key.
    mStatus.clear();
    ClickButton("Assign");
    ASSERT_EQ(mStatus.size(), 1u);
    EXPECT_EQ(mStatus[0].first, std::string("Failed to assign because of the following conflict:\n") + reason);
    EXPECT_EQ(mStatus[0].second, 1);
    // Cut has had no key since the tables were made, so a refused key that got through would show
    // at once.
    EXPECT_FALSE(cut.HasKey()) << Utf8(key.ToString());
  }
}

// Covers a conflict across categories, then one with two holders. Alt + P moves from the global
// binding to Cut; later Cut swaps it for a key that two neighbours hold, and both must lose it, so
// stopping at the first conflict would fail.
TEST_F(KeyboardConfigsViewTest, AssignTakesTheKeyFromEveryConflictingBindingFirst) {
  TKeyBinding& cut = Binding(u"Phrase Editor", u"Editing", u"Cut");
  Learn(cut);
  Press(Scan(kScanP), kAlt);
  ClickButton("Assign");
  EXPECT_EQ(KeyText(u"Phrase Editor", u"Editing", u"Cut"), "Alt + P");
  EXPECT_EQ(KeyText(u"Global", u"View", u"Toggle Phrase Editor"), "") << "the global binding lost its key";
  EXPECT_EQ(Status(), "No conflicts");
  EXPECT_EQ(mPane->SelectedBinding(), &cut);
  EXPECT_EQ(mPane->CurrentAssignmentText(), cut.mKey.GetDisplayName(true));

  // Two bindings of the category hold the key (as a hand-edited file can leave them).
  const TKeyboardKey shared(Scan(kScanK), kConfigsViewControl);
  // Written straight into the bindings, past the pane, because Assign would never leave one key on
  // two of them.
  Binding(u"Phrase Editor", u"Editing", u"Copy").mKey.Assign(shared);
  Binding(u"Phrase Editor", u"Editing", u"Delete Note").mKey.Assign(shared);
  Learn(cut);
  Press(shared.KeyCode(), shared.Modifiers());
  ClickButton("Assign");
  EXPECT_FALSE(Binding(u"Phrase Editor", u"Editing", u"Copy").HasKey());
  EXPECT_FALSE(Binding(u"Phrase Editor", u"Editing", u"Delete Note").HasKey());
  EXPECT_EQ(cut.mKey, shared);
  EXPECT_EQ(KeyText(u"Sample Editor", u"", u"Normalize"), "Control + F5") << "other categories keep theirs";
}

// Row 0 is the root, which carries no binding, so the first Clear has nothing to act on. In the
// second part F12 is only learned for Undo: Clear has to take Undo's own Control + Z and leave F12
// with "Panic".
TEST_F(KeyboardConfigsViewTest, ClearRemovesTheSelectedKeyAndWithoutSelectionDoesNothing) {
  mPane->List().SetSelectedIndex(0);
  ClickButton("Clear");
  EXPECT_EQ(KeyText(u"Global", u"Edit", u"Undo"), "Control + Z");
  TKeyBinding& undo = Binding(u"Global", u"Edit", u"Undo");
  Learn(undo);
  Press(Scan(kScanF12), 0);
  ASSERT_FALSE(Status().empty());
  ClickButton("Clear");
  EXPECT_FALSE(undo.HasKey());
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(mPane->LearnKey(), TKeyboardKey());
  EXPECT_EQ(Utf8(Binding(u"Global", u"", u"Panic").mKey.ToString()), "F12");
}

TEST_F(KeyboardConfigsViewTest, SavedBindingsLoadBackIntoAFreshPaneWithEveryAssignment) {
  TScriptedFileDialogs dialogs;
  // Assignments made in the pane: one taken from Global, one cleared; one set in the document.
  Learn(Binding(u"Phrase Editor", u"Editing", u"Cut"));
  Press(Scan(kScanP), kAlt);
  ClickButton("Assign");
  Learn(Binding(u"Global", u"Edit", u"Undo"));
  ClickButton("Clear");
  // Changes a binding without the pane, so the saved file is shown to come from the document and
  // not from what the pane did.
  Binding(u"Sample Editor", u"", u"Normalize").mKey.Assign(TKeyboardKey(Scan(kScanF8), kConfigsViewControl | kShift));
  const std::vector<std::string> assigned = AllKeys();
  ASSERT_EQ(assigned.size(), 10u);

  dialogs.mAnswer = SavePath("Exported.xml");
  ClickButton("Save");
  ASSERT_EQ(dialogs.mShown.size(), 1u);
  EXPECT_EQ(dialogs.mShown[0], "save Save current key bindings [KeyBindings] *.xml");
  const std::string saved = ReadTextFile(SavePath("Exported.xml"));
  ASSERT_NE(saved.find("<Identifier>Phrase Editor</Identifier>"), std::string::npos) << saved;
  // Tells a missing tool from a malformed file: without this line both would look like a failed
  // check of the XML below.
  ASSERT_EQ(RunXmllint({"--version"}, nullptr), 0) << "xmllint is one of the test tools";
  EXPECT_EQ(RunXmllint({"--noout", SavePath("Exported.xml")}, nullptr), 0) << saved;

  // The defaults back, then a new pane loads the file.
  mApplication->MainWindow()->ResetKeyBindings();
  mApplication->RebuildKeybindings();
  // Makes sure that the defaults differ from the saved set; otherwise the load could do nothing
  // and still pass.
  ASSERT_NE(AllKeys(), assigned);
  ReplacePane();
  // Watching starts after the rebuild above, so the codes recorded belong to Load alone.
  WatchRebuilds();
  ClickButton("Load");
  StopWatching();
  EXPECT_EQ(dialogs.mShown.back(), "open Import key bindings [] *.xml");
  EXPECT_EQ(AllKeys(), assigned) << "every assignment comes back";
  EXPECT_TRUE(Bindings().UsesNoteKeys());
  EXPECT_EQ(mBindingsChanges.mCodes, (std::vector<int>{2, 3})) << "one rebuild, announced";
  EXPECT_EQ(mMenuChanges.mCodes, (std::vector<int>{2, 3})) << "the menu shows the loaded keys";
  mPane->List().ExpandWholeTree();
  EXPECT_EQ(RowTexts().size(), 18u) << "the list shows the loaded set";

  dialogs.mAnswer = SavePath("Again.xml");
  ClickButton("Save");
  // Saving the loaded set gives the same text again, so nothing was lost or reordered on the way
  // in.
  EXPECT_EQ(ReadTextFile(SavePath("Again.xml")), saved);

  dialogs.mAnswer.clear();
  ClickButton("Load");
  ClickButton("Save");
  EXPECT_EQ(AllKeys(), assigned) << "cancelled dialogs change nothing";
  EXPECT_TRUE(mMessages.empty());
}

TEST_F(KeyboardConfigsViewTest, TheFileDialogsStartOnTheDesktopThenWhereAKeyBindingFileWasTaken) {
  const TOwnFileDialogWindows windows;
  const std::string desktop = Utf8(DesktopDirectory().Path());
  const std::filesystem::path keys = std::filesystem::path(SettingsFolder()) / "My Keys";
  std::filesystem::create_directories(desktop);
  std::filesystem::create_directories(keys);
  // The remembered folder outlives a dialog and would outlive the test, so it is forgotten before
  // the first click and again at the end.
  ForgetOwnFileDialogState();
  SetSystemDialogs(&OwnFileDialogs());
  std::vector<std::string> starts;
  // The hook holds a reference to a local list, so it is removed before the test returns; TearDown
  // does so again for a test that stopped early.
  OwnFileDialogs().mOnShown = [&](TOpenFileDialog& dialog) { starts.push_back(Utf8(dialog.Folder().Path())); };
  // The user types the path of their own folder's file each time.
  const auto choose = [&](const char* button) {
    ClickButton(button);
    const TPtr<TOpenFileDialog> dialog = OpenOwnFileDialog();
    ASSERT_TRUE(dialog);
    AnswerOwnFileDialog(*dialog, (keys / "Mine.xml").string());
  };
  choose("Save");
  ASSERT_TRUE(std::filesystem::exists(keys / "Mine.xml"));
  choose("Load");
  choose("Save");
  OwnFileDialogs().mOnShown = nullptr;
  SetSystemDialogs(nullptr);
  ForgetOwnFileDialogState();
  // The first dialog opens on the desktop. The save to "My Keys" moves the start there for Load
  // and for the second Save, so the folder is shared by both buttons.
  EXPECT_EQ(starts, (std::vector<std::string>{desktop, keys.string() + "/", keys.string() + "/"}));
  EXPECT_EQ(mMessages,
            (std::vector<std::string>{
                "Overwrite Existing File?: The file already exists.\nWould you like to overwrite it?"}))
      << "only the second save asks, before overwriting";
}

TEST_F(KeyboardConfigsViewTest, SaveAndLoadReturnWithTheOwnDialogOpenAndActOnWhatTheUserChose) {
  const TOwnFileDialogWindows windows;
  Learn(Binding(u"Global", u"Edit", u"Undo"));
  ClickButton("Clear");
  const std::vector<std::string> assigned = AllKeys();

  ClickButton("Save");
  TPtr<TOpenFileDialog> dialog = OpenOwnFileDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(Utf8(dialog->FileNameField()->Text()), "KeyBindings");
  // The dialog gives the file kind's extension to a bare name.
  AnswerOwnFileDialog(*dialog, SavePath("Own"));
  const std::string saved = ReadTextFile(SavePath("Own.xml"));
  ASSERT_NE(saved.find("<Identifier>Global</Identifier>"), std::string::npos) << saved;

  mApplication->MainWindow()->ResetKeyBindings();
  mApplication->RebuildKeybindings();
  ASSERT_NE(AllKeys(), assigned);
  ClickButton("Load");
  dialog = OpenOwnFileDialog();
  ASSERT_TRUE(dialog);
  // The dialog is not waited for: Load has returned and the bindings are still the defaults. Only
  // the answer below makes the import happen.
  EXPECT_NE(AllKeys(), assigned) << "the click returned before the user chose";
  AnswerOwnFileDialog(*dialog, SavePath("Own.xml"));
  EXPECT_EQ(AllKeys(), assigned);
  EXPECT_TRUE(mMessages.empty());
}

TEST_F(KeyboardConfigsViewTest, AnEditedFileImportsWithItsChangeAndUnknownEntriesVanish) {
  TScriptedFileDialogs dialogs;
  dialogs.mAnswer = SavePath("Edited.xml");
  ClickButton("Save");
  std::string text = ReadTextFile(SavePath("Edited.xml"));
  const std::string old = "<Key>Control + Z</Key>";
  const size_t at = text.find(old);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, old.size(), "<Key>Control + U</Key>");
  const std::string tail = "</Categories>";
  // Searched from the end, so the extra category lands behind the last real one. No table knows
  // "Old Editor", so the import has to drop it without a message and still take the changed key.
  const size_t end = text.rfind(tail);
  ASSERT_NE(end, std::string::npos);
  text.insert(end, "<Category><Identifier>Old Editor</Identifier><KeyBindings/></Category>");
  WriteTextFile(SavePath("Edited.xml"), text);
  ClickButton("Load");
  EXPECT_EQ(KeyText(u"Global", u"Edit", u"Undo"), "Control + U");
  EXPECT_EQ(Bindings().FindCategory(TString(u"Old Editor")), nullptr);
  EXPECT_TRUE(mMessages.empty());
}

TEST_F(KeyboardConfigsViewTest, AnUnreadableFileIsRefusedWithTheReadersTextAndNothingChanges) {
  TScriptedFileDialogs dialogs;
  dialogs.mAnswer = SavePath("Whole.xml");
  ClickButton("Save");
  const std::string whole = ReadTextFile(SavePath("Whole.xml"));
  // Changed after the save, so the present key, Control + F8, differs from Control + Z in the
  // saved text and Control + U in the corrupt file. A file applied in part would show itself.
  Binding(u"Global", u"Edit", u"Undo").mKey.Assign(TKeyboardKey(Scan(kScanF8), kConfigsViewControl));
  const std::pair<const char*, std::string> files[] = {
      {"Truncated.xml", whole.substr(0, whole.size() / 2)},
      {"NotXml.xml", "this is no XML"},
      {"OtherRoot.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SomethingElse doc_version=\"0\"/>\n"},
      {"Empty.xml", ""},
      // A first category that reads, then a binding left open.
      {"Corrupt.xml", ReadTextFile(std::string(LUMBO_TEST_DATA_DIR) + "/views/KeyBindingsCorrupt.xml")},
  };
  // Guards the fixture: the corrupt file must really contain a changed key before the place where
  // it breaks, or the case would prove nothing.
  ASSERT_NE(files[4].second.find("<Key>Control + U</Key>"), std::string::npos);
  const std::vector<std::string> before = AllKeys();
  for (const auto& [name, content] : files) {
    WriteTextFile(SavePath(name), content);
    dialogs.mAnswer = SavePath(name);
    mMessages.clear();
    const int registrations = mApplication->mRegistrations;
    ClickButton("Load");
    ASSERT_EQ(mMessages.size(), 1u) << name;
    // rfind with position 0 can match only at the start, so this tests for the prefix. The next
    // line asks for more text than that prefix, which is the reader's own reason.
    EXPECT_EQ(mMessages[0].rfind("Korvane Lumbo: ", 0), 0u) << mMessages[0];
    EXPECT_GT(mMessages[0].size(), std::string("Korvane Lumbo: ").size()) << "the reader's text";
    EXPECT_EQ(AllKeys(), before) << name;
    EXPECT_EQ(mApplication->mRegistrations, registrations) << name << ": nothing was rebuilt";
  }
  dialogs.mAnswer = SavePath("Missing.xml");
  mMessages.clear();
  ClickButton("Load");
  EXPECT_EQ(mMessages.size(), 1u);
  EXPECT_EQ(KeyText(u"Global", u"Edit", u"Undo"), "Control + F8");
}

TEST_F(KeyboardConfigsViewTest, ResetAsksAndOnlyYesRestoresTheDefaults) {
  Binding(u"Global", u"Edit", u"Undo").mKey.Assign(TKeyboardKey(Scan(kScanF8), kConfigsViewControl));
  Binding(u"Global", u"View", u"Toggle Phrase Editor").mKey.Assign(TKeyboardKey());
  mAnswerYes = false;
  WatchRebuilds();
  ClickButton("Reset");
  StopWatching();
  EXPECT_TRUE(mBindingsChanges.mCodes.empty()) << "no rebuild";
  ASSERT_EQ(mMessages.size(), 1u);
  EXPECT_EQ(mMessages[0], "Confirm Reset Key Bindings: Are you sure that you want to reset all key bindings?");
  EXPECT_EQ(KeyText(u"Global", u"Edit", u"Undo"), "Control + F8");

  EXPECT_EQ(KeyText(u"Global", u"View", u"Toggle Phrase Editor"), "");

  mAnswerYes = true;
  // The refused round recorded nothing, so the lists are still empty and the expected 2 and 3 come
  // from this reset alone.
  WatchRebuilds();
  ClickButton("Reset");
  StopWatching();
  EXPECT_EQ(mBindingsChanges.mCodes, (std::vector<int>{2, 3}));
  EXPECT_EQ(mMenuChanges.mCodes, (std::vector<int>{2, 3}));
  EXPECT_EQ(KeyText(u"Global", u"Edit", u"Undo"), "Control + Z");
  EXPECT_EQ(KeyText(u"Global", u"View", u"Toggle Phrase Editor"), "Alt + P");
  EXPECT_TRUE(Bindings().UsesNoteKeys()) << "the new set keeps the note-keys flag";
  EXPECT_EQ(mPane->SelectedBinding(), nullptr);
  mPane->List().ExpandWholeTree();
  EXPECT_EQ(RowTexts().size(), 18u) << "the list shows the new set";
}

TEST_F(KeyboardConfigsViewTest, TheGlobalOptionsEditTheirPreferencesAndFitThePane) {
  TGraphPortPrefs& port = *TGraphPortPrefs::Instance();
  ASSERT_NE(mPane->CapsLockWorkaroundOption(), nullptr);
  // The present value is read first and the click has to invert it, so the check does not depend
  // on the default.
  const bool capsLock = port.mCapsLockKeyWorkaround.Value();
  Click(*mPane->CapsLockWorkaroundOption());
  EXPECT_EQ(port.mCapsLockKeyWorkaround.Value(), !capsLock);
  const bool wheel = port.mApplyMouseWheelAcceleration.Value();
  Click(*mPane->WheelAccelerationOption());
  EXPECT_EQ(port.mApplyMouseWheelAcceleration.Value(), !wheel);

  // Two buttons share one value: "on" makes the right-hand modifiers assignable keys and "off"
  // takes that back. Clicking both shows that each sets its own value and does not merely toggle.
  auto& modifiers = static_cast<TSwitchButton<bool>&>(*mPane->RightModifiersOption());
  Click(*modifiers.OnButton());
  EXPECT_TRUE(port.mUseRightSideModifiersAsMappableKeys.Value());
  Click(*modifiers.OffButton());
  EXPECT_FALSE(port.mUseRightSideModifiersAsMappableKeys.Value());
  EXPECT_EQ(Utf8(modifiers.OnButton()->Text()), "Assignable keys");

  for (int i = 0; i < mPane->ChildCount(); ++i) {
    const TView& child = *mPane->ChildAt(i);
    // The far edge of each child is its position plus its size, and it may touch the pane's edge
    // but not pass it.
    EXPECT_LE(child.Position().mY + child.Size().mY, TPreferencePaneView::kHeight);
    EXPECT_LE(child.Position().mX + child.Size().mX, TPreferencePaneView::kWidth);
  }
}

TEST_F(KeyboardConfigsViewTest, ABindingRowShowsItsKeyAtTheRightEndOfTheRow) {
  TKeyBinding& undo = Binding(u"Global", u"Edit", u"Undo");
  const int row = RowOf(undo);
  ASSERT_GE(row, 0);
  // Taken after RowOf has opened the tree and RowRectOf has scrolled, and used for both drawings.
  // Nothing between them may move the row.
  const TRectT<int> rect = RowRectOf(row);
  const auto inkNearTheEnd = [&] {
    TPtr<TSurface> surface = Canvas(400, 500);
    mPane->List().Draw(*surface);
    const int right = mPane->List().AbsolutePosition().mX + mPane->List().RowAreaWidth();
    // The row's ground colour is sampled two pixels from the right end, outside the counted strip,
    // which runs from 60 to 5 pixels before that end. A pixel that differs from it counts as ink,
    // so no font or colour is fixed here.
    const TColor ground = PixelAt(*surface, right - 2, rect.mY + rect.mHeight / 2);
    int ink = 0;
    for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y) {
      for (int x = right - 60; x < right - 4; ++x) {
        ink += PixelAt(*surface, x, y) == ground ? 0 : 1;
      }
    }
    return ink;
  };
  EXPECT_GT(inkNearTheEnd(), 0) << "Control + Z";
  undo.mKey.Assign(TKeyboardKey());
  // Removing the key has to leave the strip in one colour, which also shows that the ink counted
  // before came from the key text and not from the row's decoration.
  EXPECT_EQ(inkNearTheEnd(), 0) << "no key, no hint";
}
