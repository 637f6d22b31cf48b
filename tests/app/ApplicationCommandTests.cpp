/*
 * Checks how commands posted to the GUI role behave around an application's life: before it
 * starts, while it runs and when it is asked to quit. Tests post work, then pump the GUI queue by
 * hand, so they can look at the state between posting and execution. Results are read from the
 * document, from counters on the test application and from a shared journal, which is usually
 * emptied after the set-up so that only the entries of the step under test remain.
 */
#include "app/application/ApplicationCommands.h"

#include "app/application/Application.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/UndoChain.h"
#include "tests/app/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ApplicationCommandTest : public ApplicationTest {
protected:
  static void PostToGui(std::function<void()> function) { Communicator().PostFunction(kThreadRoleGui, std::move(function)); }
  static void RunGuiBatch() { PumpRole(kThreadRoleGui); }
  // Looks at the queue of each sender role, from kThreadRoleNone up to but not including
  // kThreadRoleCount, because commands for the GUI wait in a separate queue per sender.
  static bool AnyGuiCommandPending() {
    for (int sender = kThreadRoleNone; sender < kThreadRoleCount; ++sender) {
      const auto senderRole = static_cast<EThreadRole>(sender);
      if (Communicator().Queue(senderRole, kThreadRoleGui).IsPending()) {
        return true;
      }
    }
    return false;
  }
  // Needs an application that already has a test document. The posted lambdas call this when they
  // run, so they act on the document current at that moment, not at posting.
  TTestAppDocument& Document() { return *mApplication->TestDocument(); }
};

// The value goes "start", "first", "second" within one batch, and a single undo must land on
// "start", not on "first". The direct change to "start" leaves no step of its own, hence nothing
// to undo afterwards.
TEST_F(ApplicationCommandTest, OneBatchOfGuiCommandsIsOneUndoStep) {
  TTestApplication& application = StartApplication();
  application.NewEmptyDocument();
  Document().mName.SetValue(TString(u"start"));
  PostToGui([this] { Document().mName.SetValue(TString(u"first")); });
  PostToGui([this] { Document().mName.SetValue(TString(u"second")); });
  RunGuiBatch();
  EXPECT_FALSE(Document().IsManeuverOpen());
  ASSERT_TRUE(Document().CanUndo());
  Document().Undo();
  EXPECT_EQ(Document().mName.Value(), TString(u"start")) << "both changes went with one step";
  EXPECT_FALSE(Document().CanUndo());
}

TEST_F(ApplicationCommandTest, AManeuverOfAnotherOwnerIsLeftOpen) {
  TTestApplication& application = StartApplication();
  application.NewEmptyDocument();
  // Only the address serves as the owner token; the value is never looked at.
  const int otherOwner = 0;
  Document().BeginManeuver(&otherOwner);
  PostToGui([this] { Document().mName.SetValue(TString(u"changed")); });
  RunGuiBatch();
  EXPECT_TRUE(Document().IsManeuverOpen());
  EXPECT_EQ(Document().ManeuverOwnerToken(), &otherOwner);
  // The batch neither closed nor replaced the maneuver, so its owner ends it here and the posted
  // change becomes undoable.
  Document().EndManeuver();
  EXPECT_TRUE(Document().CanUndo());
}

// MakeApplication does not start the application. The check inside the lambda matters most, since
// it looks while the batch is executing; the one after it would also pass if a step had been
// opened and closed again.
TEST_F(ApplicationCommandTest, NoStepIsOpenedBeforeTheApplicationRuns) {
  TTestApplication& application = MakeApplication();
  application.CreateNewDocument();
  PostToGui([this] { EXPECT_FALSE(Document().IsManeuverOpen()); });
  RunGuiBatch();
  EXPECT_FALSE(Document().IsManeuverOpen());
}

TEST_F(ApplicationCommandTest, RebuildRequestsInABurstCostOneRebuild) {
  using TMenuRebuild = TInvokeApplicationFunctionCommand<&TApplication::RebuildMenu>;
  TTestApplication& application = StartApplication();
  int menuNotifications = 0;
  // Counts the rebuild's 2 and 3.
  struct TMenuWatcher : TObserver {
    explicit TMenuWatcher(int& count) : TObserver(kThreadRoleGui), mCount(count) {}
    // The comparison adds 1 for either code, so one complete rebuild raises the count by 2.
    void OnMenu(TObservable*, int code) { mCount += code == TObservable::kWillChange || code == TObservable::kDidChange; }
    int& mCount;
  };
  const TPtr<TMenuWatcher> watcher(new TMenuWatcher(menuNotifications));
  application.MenuObservable().AddNotifier(watcher.Get(), &TMenuWatcher::OnMenu);

  application.PostRebuildMenu();
  application.PostRebuildMenu();
  EXPECT_EQ(TMenuRebuild::PendingCount(), 1);
  RunGuiBatch();
  EXPECT_EQ(TMenuRebuild::PendingCount(), 0);
  EXPECT_EQ(application.mMenuBuilds, 1);
  EXPECT_EQ(menuNotifications, 2);
  application.PostRebuildMenu();
  RunGuiBatch();
  EXPECT_EQ(application.mMenuBuilds, 2) << "a request after the rebuild ran is another one";

  application.PostRebuildKeybindings();
  application.PostRebuildKeybindings();
  RunGuiBatch();
  EXPECT_EQ(application.mKeyBindingRegistrations, 1);
  // Two builds came from the menu requests above; the two keybinding requests collapse into one
  // registration, which brings one more menu build.
  EXPECT_EQ(application.mMenuBuilds, 3) << "key names show in the menus";
  // Detached while the watcher and the local counter it refers to still exist.
  application.MenuObservable().RemoveNotifier(watcher.Get(), &TMenuWatcher::OnMenu);
}

TEST_F(ApplicationCommandTest, DroppedFilesWaitUntilTheApplicationRuns) {
  TTestApplication& application = MakeApplication();
  WriteTestAppDocument(Path("Dropped.xml"), "dropped");
  application.ProcessDroppedFiles(TStringDeque{PathText("Dropped.xml")});
  // Pumps single batches because the command is pending again after each one, so the queue does
  // not run empty before the start.
  for (int batch = 0; batch < 3; ++batch) {
    RunGuiBatch();
    EXPECT_TRUE(AnyGuiCommandPending()) << "posted again, batch " << batch;
  }
  EXPECT_EQ(TakeJournal(), TApplicationJournal{});
  ASSERT_TRUE(application.Start(TStringDeque{TString(u"/usr/bin/host")}));
  TakeJournal();
  PumpUntilIdle();
  EXPECT_EQ(TakeJournal("open files"), (TApplicationJournal{"open files 1"}));
  EXPECT_EQ(Utf8Text(application.TestDocument()->mName.Value()), "dropped");
}

// The document commands do nothing until the application runs, and then what their menus ask.
TEST_F(ApplicationCommandTest, DocumentCommandsRunOnlyInARunningApplication) {
  TTestApplication& application = MakeApplication();
  TScriptedFileDialogs dialogs(mJournal);
  application.PostNewDocument();
  application.PostNewEmptyDocument();
  application.PostOpenDocumentDialog();
  // A.xml is not written until after the start; here the command must return without touching it.
  Communicator().PostCommand(kThreadRoleGui, new TApplicationLoadDocumentCommand(PathText("A.xml"), false));
  PumpUntilIdle();
  EXPECT_EQ(TakeJournal(), TApplicationJournal{});

  ASSERT_TRUE(application.Start(TStringDeque{TString(u"/usr/bin/host")}));
  TakeJournal();
  WriteTestAppDocument(Path("A.xml"), "a");
  application.PostNewEmptyDocument();
  application.PostNewDocument();
  application.PostOpenDocumentDialog();
  Communicator().PostCommand(kThreadRoleGui, new TApplicationLoadDocumentCommand(PathText("A.xml"), false));
  PumpUntilIdle();
  const TApplicationJournal journal = TakeJournal();
  // The empty and the ordinary new document account for the two entries; loading adds none.
  EXPECT_EQ(EntriesOf(journal, "create").size(), 2u);
  EXPECT_EQ(EntriesOf(journal, "dialog open").size(), 1u);
  EXPECT_EQ(EntriesOf(journal, "load "), (TApplicationJournal{"load A.xml"}));
  EXPECT_EQ(Utf8Text(application.TestDocument()->mName.Value()), "a");
}

// The command is made under the other instance and executed under the first, whose running
// application must not create a document.
TEST_F(ApplicationCommandTest, CommandsRunInTheInstanceThatPostedThem) {
  StartApplication();
  const int32_t other = CreateGlobalStorage();
  {
    const TGlobalStorageScope otherInstance(other);
    EXPECT_EQ(GetApplication(), nullptr);
    // Made in the other instance, executed while the first one is current.
    const TPtr<TCommand> command(new TApplicationCreateNewDocumentCommand(true));
    // Declared last, so it is undone first: the command is then released with the other instance
    // current, and the storage is destroyed only after the block.
    const TGlobalStorageScope backToFirst(0);
    command->Execute();
  }
  EXPECT_EQ(TakeJournal("create"), TApplicationJournal{}) << "the other instance has no application";
  DestroyGlobalStorage(other);
}

// Quitting: a table of the main window's state and of what the quit request does with it.
TEST_F(ApplicationCommandTest, AQuitRequestFollowsTheMainWindowAndItsDialogs) {
  // The first four flags after the name set the scene, the rest are expectations. mResult and
  // mQuits are separate because a request can return true without quitting, as with a main window
  // that merely hides.
  struct TQuitCase {
    const char* mName;
    bool mMainWindow;
    bool mHidesOnClose;
    bool mDialogRefuses;
    bool mAskSaveCancels;
    bool mResult;
    bool mQuits;
    TApplicationJournal mJournal;
  };
  // The journals also fix the order: a cancelled save question leaves the palette untouched, so it
  // comes before the dialogs are closed, while a refusing dialog is reached after the palette was
  // hidden.
  const std::vector<TQuitCase> cases = {
      {"no main window", false, false, false, false, true, false, {}},
      {"a main window that hides on close", true, true, false, false, true, false, {"main hidden"}},
      {"a dialog refuses", true, false, true, false, false, false, {"palette hidden"}},
      {"the save question is cancelled", true, false, false, true, false, false, {}},
      {"quits", true, false, false, false, true, true, {"palette hidden", "dialog destroyed"}},
  };
  for (const TQuitCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    TTestApplication& application = StartApplication();
    application.NewEmptyDocument();
    // Declared outside the branch so that the windows stay referenced during the quit request.
    TPtr<TFakeWindow> palette, dialog;
    if (testCase.mMainWindow) {
      TFakeWindow& window = ShowMainWindow();
      window.mHidesOnClose = testCase.mHidesOnClose;
      palette = new TFakeWindow(&window, TWindow::kDialog, mJournal, "palette");
      palette->mHidesOnClose = true;
      dialog = new TFakeWindow(&window, TWindow::kDialog, mJournal, "dialog");
      dialog->mCanClose = !testCase.mDialogRefuses;
    }
    TScriptedMessageBoxes boxes(mJournal);
    if (testCase.mAskSaveCancels) {
      // An unmodified document would give no reason to ask, and the scripted Cancel would go
      // unused.
      application.Document()->SetModified();
      boxes.mAnswers = {u"Cancel"};
    }
    TakeJournal();
    EXPECT_EQ(application.RequestQuit(true), testCase.mResult);
    TApplicationJournal journal = TakeJournal();
    // Drops entries that begin with "ask ", so the table need not list the questions.
    std::erase_if(journal, [](const std::string& entry) { return entry.rfind("ask ", 0) == 0; });
    EXPECT_EQ(journal, testCase.mJournal);
    EXPECT_EQ(TApplication::IsQuitRequested(), testCase.mQuits);
    EXPECT_EQ(IsQuitMessagePending(), testCase.mQuits);
    // The request is static state and would otherwise carry over into the next case.
    TApplication::ForgetQuitRequest();
    mMainWindow = nullptr;
  }
}

}  // namespace
