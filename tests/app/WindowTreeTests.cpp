/*
 * Checks how windows form a tree through their constructors' parent argument, and what the
 * searches over that tree find. The tests build small trees of fake windows, then change them by
 * removing a child, by hiding a window or by a constructor that throws, and ask again. References
 * matter throughout: a parent holds its children, so a window a test does not hold itself goes
 * when its parent lets go. The last test covers the notifications of a window's subtitle.
 */
#include "app/windows/Window.h"
#include "base/text/ReadableException.h"

#include "tests/app/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using WindowTreeTest = ApplicationTest;

TEST_F(WindowTreeTest, TheInnermostModalDialogOnTheFirstPathIsFound) {
  const TPtr<TFakeWindow> main(new TFakeWindow(nullptr, TWindow::kMainWindow, mJournal, "main"));
  EXPECT_EQ(TWindow::FindModalDialog(main.Get()), nullptr);

  // A plain dialog without children stands first, so the search has to pass over it and go on to
  // its sibling.
  const TPtr<TFakeWindow> palette(new TFakeWindow(main.Get(), TWindow::kDialog, mJournal, "palette"));
  const TPtr<TFakeWindow> holder(new TFakeWindow(main.Get(), TWindow::kDialog, mJournal, "holder"));
  const TPtr<TFakeWindow> outer(new TFakeWindow(holder.Get(), TWindow::kModalDialog, mJournal, "outer"));
  const TPtr<TFakeWindow> list(new TFakeWindow(outer.Get(), TWindow::kPopupList, mJournal, "list"));
  EXPECT_EQ(TWindow::FindModalDialog(main.Get()), outer.Get()) << "through a dialog that holds one";

  const TPtr<TFakeWindow> inner(new TFakeWindow(outer.Get(), TWindow::kModalDialog, mJournal, "inner"));
  // A modal dialog too, but a later child of main: the path through holder wins while it contains
  // one.
  const TPtr<TFakeWindow> later(new TFakeWindow(main.Get(), TWindow::kModalDialog, mJournal, "later"));
  EXPECT_EQ(TWindow::FindModalDialog(main.Get()), inner.Get()) << "the deepest on the first path";
  EXPECT_EQ(TWindow::FindModalDialog(palette.Get()), nullptr);

  // Hidden or not makes no difference; leaving the tree does.
  inner->mVisible = false;
  EXPECT_EQ(TWindow::FindModalDialog(main.Get()), inner.Get());
  // Taking out outer cuts off inner with it. Holder then has no modal dialog left below it, so the
  // search goes on to later.
  holder->RemoveChild(outer.Get());
  EXPECT_EQ(TWindow::FindModalDialog(main.Get()), later.Get());
  EXPECT_EQ(outer->Parent(), holder.Get()) << "the parent link is the window's own";
}

TEST_F(WindowTreeTest, ChildrenAreHeldInCreationOrderAndAnnounced) {
  struct TAnnouncingWindow : TFakeWindow {
    using TFakeWindow::TFakeWindow;
    // Additions and removals share one list, so their order relative to each other shows as well.
    void OnChildAdded(TWindow* child) override { mAnnounced.push_back(child); }
    void OnChildRemoved(TWindow* child) override { mAnnounced.push_back(child); }
    std::vector<TWindow*> mAnnounced;
  };
  const TPtr<TAnnouncingWindow> main(new TAnnouncingWindow(nullptr, TWindow::kMainWindow, mJournal, "main"));
  // Held by a bare pointer on purpose of the count below: the reference taken by main is then the
  // one reference there is.
  TWindow* first = new TFakeWindow(main.Get(), TWindow::kDialog, mJournal, "first");
  TWindow* second = new TFakeWindow(main.Get(), TWindow::kTransientWindow, mJournal, "second");
  ASSERT_EQ(main->Children().size(), 2u);
  EXPECT_EQ(main->Children()[0].Get(), first);
  EXPECT_EQ(main->Children()[1].Get(), second);
  EXPECT_EQ(first->ReferenceCount(), 1) << "the parent's reference";
  const TWeakPtr<TWindow> watched(first);
  main->RemoveChild(first);
  EXPECT_EQ(watched.Get(), nullptr) << "the parent held the last reference";
  // Two additions and one removal. The last entry points to a window that is already gone, so it
  // is compared and not followed.
  EXPECT_EQ(main->mAnnounced, (std::vector<TWindow*>{first, second, first}));
  EXPECT_EQ(second->Parent(), main.Get());
}

// A pop-up whose own constructor fails after the window was made (a skin picture its views
// load is gone): the walks of the tree never meet the half-built window.
TEST_F(WindowTreeTest, AWindowWhoseConstructionFailsLeavesItsParentBeforeItGoes) {
  struct TFailingPopup : TFakeWindow {
    TFailingPopup(TWindow* parent, TApplicationJournal& journal)
        : TFakeWindow(parent, kPopupList, journal, "failing") {
      // The base class is complete at this point, so C++ runs its destructor while the exception
      // leaves. That is where the window has to drop out of its parent and of the list of all
      // windows.
      throw TReadableException(TString(u"Failed to load the resource file: 'Icons/Gone.bmp'."));
    }
  };
  const TPtr<TFakeWindow> main(new TFakeWindow(nullptr, TWindow::kMainWindow, mJournal, "main"));
  const TPtr<TFakeWindow> dialog(new TFakeWindow(main.Get(), TWindow::kModalDialog, mJournal, "dialog"));
  const std::size_t windows = TWindow::AllWindows().size();
  EXPECT_THROW(new TFailingPopup(dialog.Get(), mJournal), TReadableException);
  EXPECT_TRUE(dialog->Children().empty());
  EXPECT_EQ(TWindow::AllWindows().size(), windows);
  EXPECT_EQ(TWindow::FindModalDialog(main.Get()), dialog.Get());
  EXPECT_EQ(TWindow::FindPopup(main.Get()), nullptr);
  EXPECT_FALSE(TWindow::ClosePopups(main.Get()));
}

TEST_F(WindowTreeTest, ASubtitleChangeNotifiesOnlyWhenTheTextDiffers) {
  const TPtr<TFakeWindow> main(new TFakeWindow(nullptr, TWindow::kMainWindow, mJournal, "main"));
  const TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  main->Subtitle().AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  // Drops whatever the registration itself may have recorded, so the codes below belong to the two
  // calls that follow.
  observer->Clear();
  main->SetSubtitle(TString(u"/songs/a.xml"));
  main->SetSubtitle(TString(u"/songs/a.xml"));
  // One pair of codes for two calls: the second call sets an equal text and sends nothing.
  EXPECT_EQ(observer->Codes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(main->Subtitle().Value(), TString(u"/songs/a.xml"));
  // The test's reference to the observer goes before main does, so the link is taken out while
  // both exist.
  main->Subtitle().RemoveNotifier(observer.Get(), &TRecordingObserver::OnNotify);
}

}  // namespace
