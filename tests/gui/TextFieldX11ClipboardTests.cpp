// The text field's copy and paste against another program on an X server of the test's own.

// gtest before Xlib, whose None macro would break it.
#include <gtest/gtest.h>

#include "tests/app/AppTestSupport.h"

#include "app/application/Clipboard.h"
#include "app/clipboard/Clipboards.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/platform/x11/X11Clipboard.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/text/TextField.h"
#include "tests/app/X11OtherProgram.h"
#include "tests/support/StringPrinting.h"
#include "tests/support/XvfbServer.h"

#include <future>
#include <memory>
#include <thread>

namespace {

// Joins a real text field to a clipboard on a private X server, so that copy and paste cross a
// program boundary. The test thread owns the field and the clipboard, while the other program's
// blocking steps run on a second thread.
class TextFieldX11ClipboardTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    if (!mServer.Start()) {
      GTEST_SKIP() << mServer.Failure();
    }
    mDisplay = XOpenDisplay(mServer.DisplayName().c_str());
    ASSERT_NE(mDisplay, nullptr);
    mClipboard = std::make_unique<TX11SystemClipboard>(mDisplay);
    SetSystemClipboard(mClipboard.get());
    StartWindowing();
    mFrame = new TMainFrameView();
    mFrame->SetSize(300, 40);
    mField = new TTextField(&mValue, 1);
    mField->SetPosition(10, 10);
    mField->SetSize(200, 18);
    mFrame->InsertChild(mField.Get(), 0);
  }
  // GoogleTest calls this even after SetUp skipped or failed, hence the null check on the display.
  // The order matters: views go first, then the global clipboard pointer is cleared before its
  // object is deleted, and the display that the clipboard was built on closes last.
  void TearDown() override {
    mField = nullptr;
    mFrame = nullptr;
    ForgetGuiInputState();
    AppFrameworkTest::TearDown();
    SetSystemClipboard(nullptr);
    mClipboard.reset();
    if (mDisplay) {
      XCloseDisplay(mDisplay);
    }
  }

  // The key code stays 0, so the command is chosen by the control modifier and the character
  // alone. The check fails if the field leaves the key unhandled.
  void Control(char16_t c) {
    EXPECT_TRUE(mField->OnKeyDown(TKeyboardKey(0, TKeyboardKey::kControlModifier, c), 0, 0));
  }
  static void Send(TApplicationEvent* event) { TApplicationEventQueue::Instance()->SendEvent(event); }

  // Runs the other program's step on its thread while this program serves the clipboard.
  template <class TStep>
  auto WhileServing(TStep step) {
    auto result = std::async(std::launch::async, step);
    // The other program's read needs answers from this clipboard, so blocking in get() straight
    // away could leave both sides waiting. Polling every 2 ms lets requests be answered in
    // between.
    while (result.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
      mClipboard->ProcessPendingEvents();
    }
    return result.get();
  }

  TXvfbServer mServer;
  Display* mDisplay = nullptr;
  std::unique_ptr<TX11SystemClipboard> mClipboard;
  // Declared before mField because the field keeps the address of this value; members are
  // destroyed in reverse order.
  TObservableBaseType<TString> mValue;
  TPtr<TMainFrameView> mFrame;
  TPtr<TTextField> mField;
};

TEST_F(TextFieldX11ClipboardTest, CopiedTextIsReadByAnotherProgramAndItsLinesPasteAsOne) {
  TOtherX11Program other(mServer.DisplayName());
  ASSERT_TRUE(other.IsOpen());
  mValue.SetValue(TString(u"from the field"));
  mField->BeginEditing();
  Control(u'c');
  Send(new TAppDeactivatedEvent());
  std::vector<uint8_t> bytes;
  std::string type;
  bool incremental = false;
  ASSERT_TRUE(WhileServing([&] { return other.Read("UTF8_STRING", bytes, type, incremental); }));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "from the field");

  other.Own("a\n\nb");
  std::atomic<bool> stop{false};
  // No ASSERT may stand between here and the join: its early return would destroy a joinable
  // thread, which terminates the program.
  std::thread server([&] { other.Serve(stop); });
  Send(new TAppActivatedEvent());
  // From here nobody answers for the other program, so the paste below can only succeed if its
  // text was taken over during activation.
  stop = true;
  server.join();
  mField->SelectAll();
  Control(u'v');
  // The two line breaks of "a\n\nb" collapse into one space, and SelectAll made the paste replace
  // "from the field".
  EXPECT_EQ(mField->Text(), TString(u"a b"));
}

}  // namespace
