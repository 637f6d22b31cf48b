#include "app/platform/x11/WindowGlue.h"

#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "tests/app/WindowGlueTestSupport.h"

#include <thread>

namespace {

class WindowGlueConcurrencyTest : public WindowGlueTestBase {};

// Two instances each with an open editor in one host: one instance's frames come from the
// host's GUI thread, the other's from a second thread (as the shells' idle timer runs them
// when its host sends no idle calls). Both pump the one connection, which dispatches the
// other instance's events too; the display lock keeps the frames apart.
TEST_F(WindowGlueConcurrencyTest, FramesOfTwoInstancesFromTwoThreadsShareTheConnection) {
  const Window secondParent = MakeHostWindow(mHostTop, 20, 230, 300, 60);
  XSync(mHost, False);
  constexpr int kFrames = 60;

  // A frame presented its dirty area (merged with the exposures waiting for it, if any).
  const auto presentsArea = [](const TPresentingGraphPort& port, std::size_t before, const TWindow& window,
                               const TRectT<int>& area) {
    return std::any_of(port.mPresented.begin() + static_cast<std::ptrdiff_t>(before), port.mPresented.end(),
                       [&](const TPresentingGraphPort::TPresent& present) {
                         return present.mWindow == &window &&
                                std::any_of(present.mRects.begin(), present.mRects.end(), [&](const TRectT<int>& rect) {
                                  return rect.mX <= area.mX && rect.mY <= area.mY &&
                                         rect.mX + rect.mWidth >= area.mX + area.mWidth &&
                                         rect.mY + rect.mHeight >= area.mY + area.mHeight;
                                });
                       });
  };

  TGlueTestEditor& first = MakeEditor();
  TPtr<TWindowGlue> firstGlue(new TWindowGlue(first, mHostParent, true, 0));
  TFakeHostRunLoop firstLoop;
  int firstFrames = 0;
  ASSERT_TRUE(firstGlue->Impl().AttachRunLoop(firstLoop, [&] {
    const std::size_t before = mPort->mPresented.size();
    first.mDirty = {{0, 0, 8, 8}};
    first.Redraw();
    firstFrames += presentsArea(*mPort, before, first, {0, 0, 8, 8}) ? 1 : 0;
  }));

  const int32_t second = CreateGlobalStorage();
  TPtr<TGlueTestEditor> secondEditor;
  TPtr<TWindowGlue> secondGlue;
  TFakeHostRunLoop secondLoop;
  int secondFrames = 0;
  TPresentingGraphPort* secondPort = nullptr;
  {
    const TGlobalStorageScope instance(second);
    secondPort = static_cast<TPresentingGraphPort*>(TGraphPort::Instance());
    secondEditor = new TGlueTestEditor();
    secondEditor->Native().SetSize({300, 60});
    secondGlue = new TWindowGlue(*secondEditor, secondParent, false, 0);
    ASSERT_TRUE(secondGlue->Impl().AttachRunLoop(secondLoop, [&] {
      const std::size_t before = secondPort->mPresented.size();
      secondEditor->mDirty = {{2, 2, 4, 4}};
      secondEditor->Redraw();
      secondFrames += presentsArea(*secondPort, before, *secondEditor, {2, 2, 4, 4}) ? 1 : 0;
    }));
  }
  ASSERT_NE(secondPort, nullptr);
  ASSERT_NE(secondPort, mPort);
  Pump();
  mPort->mPresented.clear();
  secondPort->mPresented.clear();

  std::thread idleTimer([&] {
    const TGlobalStorageScope instance(second);
    const TScopedThreadRole gui(kThreadRoleGui);
    for (int frame = 0; frame < kFrames; ++frame) {
      secondLoop.FireTimers();
      secondGlue->Impl().PumpEvents();
    }
  });
  for (int frame = 0; frame < kFrames; ++frame) {
    // The host exposes both editors meanwhile.
    XClearArea(mHost, first.XWindow(), 0, 0, 10, 10, True);
    XClearArea(mHost, secondEditor->XWindow(), 0, 0, 10, 10, True);
    XFlush(mHost);
    firstLoop.FireTimers();
    firstGlue->Impl().UpdateFocusTarget(false);
  }
  idleTimer.join();
  // The server orders no requests across connections: a flushed exposure may still wait on the
  // host's connection while ours destroys the editor's window below, and turn into the host's
  // BadWindow. The host's requests are carried out before either window goes.
  XSync(mHost, False);

  EXPECT_EQ(firstFrames, kFrames) << "frames that presented their dirty area";
  EXPECT_EQ(secondFrames, kFrames);

  {
    const TGlobalStorageScope instance(second);
    secondGlue = nullptr;
    secondEditor->DestroyNativeWindow();
    secondEditor = nullptr;
    // The window's last release went to the instance's GUI role.
    TThreadCommunicator::Instance()->ProcessAllCommands();
  }
  DestroyGlobalStorage(second);
  firstGlue = nullptr;
  EXPECT_TRUE(firstLoop.IsEmpty());
  EXPECT_TRUE(secondLoop.IsEmpty());
}

}  // namespace
