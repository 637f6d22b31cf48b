// The editor's windows and the host's close, in both formats: the host closes the editor
// (effEditClose, IPlugView::removed) while the preset chooser shows its context menu, the
// macro mapping dialog or the preferences are open (with a tooltip of theirs), each opened
// with the mouse on an Xvfb of the test's own; the instance goes on and opens its editor
// again. A skin file removed while the editor is open, and handlers of the VST3 host's run
// loop that fail.

#include "tests/shell/EditorViewSearch.h"
#include "tests/shell/Vst3ShellTestSupport.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "base/globals/GlobalStorage.h"
#include "document/DocumentRoot.h"
#include "gui/core/View.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "shell/editor/LumboEditorContent.h"
#include "shell/editor/LumboPluginGui.h"
#include "shell/vst3/Vst3HostRunLoop.h"
#include "shell/vst3/Vst3PluginEditor.h"
#include "views/frame/LumboEditorFrameView.h"
#include "views/frame/LumboGlobalPropertiesView.h"
#include "views/instrument/macros/InstrumentMacroKnobView.h"
#include "views/instrument/macros/InstrumentMacroMappingDialog.h"
#include "views/instrument/presets/InstrumentPresetChooserViews.h"
#include "views/prefs/PreferencesDialog.h"
#include "views/presets/PresetChooserDialog.h"

#include <gtest/gtest.h>

#include "tests/shell/ShellTestHostWindow.h"
#include "tests/shell/Vst3TestHostFrame.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The first view of the tree, depth first, that is shown and has a tooltip; null for none.
TView* EditorLifetimeViewWithTooltip(TView* view) {
  if (!view || !view->IsVisibleInTree()) {
    return nullptr;
  }
  if (!view->ResolveTooltipText().IsEmpty() && view->Width() > 4 && view->Height() > 4) {
    return view;
  }
  for (const TPtr<TView>& child : view->Children()) {
    if (TView* found = EditorLifetimeViewWithTooltip(child.Get())) {
      return found;
    }
  }
  return nullptr;
}

// One editor of either format, as the host drives it.
struct TEditorLifetimeEditor {
  std::function<bool()> mOpen;
  std::function<void()> mIdle;
  std::function<void()> mClose;
  std::function<TView*()> mGui;
};

class EditorLifetimeTest : public Vst3ShellTest, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    Vst3ShellTest::SetUp();
    // The whole shipped skin: the dialogs' frames draw its textures.
    std::filesystem::copy(
        std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Textures", mSandbox + "Resources/Skin/Textures",
        std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    mEditor = {};
    if (mView) {
      mView->setFrame(nullptr);
      mView->release();
      mView = nullptr;
    }
    Vst3ShellTest::TearDown();
    mFrame.reset();
    mHost.Stop();
  }

  bool IsVst3() const { return GetParam(); }

  // The display and one instance of the format with its editor's host calls; false (the test
  // skips) without a display.
  bool MakeEditor() {
    if (!mHost.Start(1500, 900)) {
      return false;
    }
    if (!IsVst3()) {
      TVstPluginShell& shell = NewShell();
      mEditor.mOpen = [this, &shell] {
        return Dispatch(shell, effEditOpen, 0, 0, mHost.WindowPointer()) == 1;
      };
      mEditor.mIdle = [this, &shell] {
        XSync(mHost.mDisplay, False);
        Dispatch(shell, effEditIdle);
      };
      mEditor.mClose = [&shell] { Dispatch(shell, effEditClose); };
      mEditor.mGui = [&shell]() -> TView* { return shell.Gui(); };
      return true;
    }
    TVst3PluginShell& shell = NewInitializedShell();
    mFrame = std::make_unique<test_host::TVst3TestHostFrame>(
        [this](int width, int height) {
          XResizeWindow(mHost.mDisplay, mHost.mWindow, unsigned(width), unsigned(height));
          XSync(mHost.mDisplay, False);
        },
        true);
    mView = Controller(shell)->createView(Steinberg::Vst::ViewType::kEditor);
    if (!mView) {
      return false;
    }
    mView->setFrame(mFrame.get());
    mEditor.mOpen = [this] {
      return mView->attached(mHost.WindowPointer(), Steinberg::kPlatformTypeX11EmbedWindowID) ==
                 Steinberg::kResultOk &&
             static_cast<TVst3PluginShell::TPluginEditor*>(mView)->IsOpen();
    };
    mEditor.mIdle = [this] {
      XSync(mHost.mDisplay, False);
      mFrame->Pass(0);
    };
    mEditor.mClose = [this] { mView->removed(); };
    mEditor.mGui = [&shell]() -> TView* { return shell.Gui(); };
    return true;
  }

  // Opens the full editor, drawn on every frame.
  void OpenFullEditor() {
    ASSERT_TRUE(mEditor.mOpen());
    TGraphPortPrefs::Instance()->mApplyFrameRate = false;
    auto* gui = dynamic_cast<TLumboPluginGui*>(mEditor.mGui());
    ASSERT_NE(gui, nullptr);
    gui->SetEditorVisible(true);
    Idle(5);
  }
  void Idle(int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      mEditor.mIdle();
    }
  }
  bool IdleUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      Idle(1);
    }
    return condition();
  }
  // The pointer on the view's centre, through the server.
  void MovePointerTo(TView& view) {
    TWindow* window = view.Window();
    ASSERT_TRUE(window && window->HasNativeWindow());
    const TRectT<int> rect = view.AbsoluteRect();
    int screenX = 0, screenY = 0;
    Window child = 0;
    XTranslateCoordinates(mHost.mDisplay, static_cast<Window>(window->NativeWindow()->Handle()),
                          DefaultRootWindow(mHost.mDisplay), rect.mX + rect.mWidth / 2,
                          rect.mY + rect.mHeight / 2, &screenX, &screenY, &child);
    XTestFakeMotionEvent(mHost.mDisplay, -1, screenX, screenY, 0);
  }
  // A click of the button on the view's centre, through the server; the editor is served
  // between the steps.
  void ClickView(TView* view, unsigned button) {
    ASSERT_NE(view, nullptr);
    MovePointerTo(*view);
    Idle(2);
    XTestFakeButtonEvent(mHost.mDisplay, button, True, 0);
    Idle(2);
    XTestFakeButtonEvent(mHost.mDisplay, button, False, 0);
    Idle(2);
  }
  // The pointer rests on a view of the dialog until its tooltip shows, a window of the dialog's
  // own.
  void ShowTooltipIn(TDialog* dialog) {
    ASSERT_NE(dialog, nullptr);
    TView* target = EditorLifetimeViewWithTooltip(dialog->MainFrameView());
    ASSERT_NE(target, nullptr) << "a view of the dialog has a tooltip";
    MovePointerTo(*target);
    ASSERT_TRUE(IdleUntil([dialog] {
      for (const TPtr<TWindow>& shown : dialog->Children()) {
        if (shown->Kind() == TWindow::kTransientWindow && shown->IsOpen()) {
          return true;
        }
      }
      return false;
    })) << "the tooltip shows";
  }
  TLumboGlobalPropertiesView* GlobalProperties() {
    return FindViewOf<TLumboGlobalPropertiesView>(mEditor.mGui());
  }
  // The host closes the editor and serves the instance a little; the editor opens again and
  // closes, as hosts reopen a plug-in's window.
  void CloseAndReopen() {
    mEditor.mClose();
    Idle(3);
    EXPECT_EQ(FindOpenWindowOf<TContextMenu>(), nullptr) << "no menu stays open";
    EXPECT_EQ(FindOpenWindowOf<TDialog>(), nullptr) << "no dialog stays open";
    ASSERT_TRUE(mEditor.mOpen()) << "the editor opens again";
    Idle(3);
    mEditor.mClose();
    Idle(2);
  }

  TShellTestHostWindow mHost;
  TEditorLifetimeEditor mEditor;
  std::unique_ptr<test_host::TVst3TestHostFrame> mFrame;
  Steinberg::IPlugView* mView = nullptr;
};

INSTANTIATE_TEST_SUITE_P(BothFormats, EditorLifetimeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Vst3" : "Vst2";
                         });

TEST_P(EditorLifetimeTest, TheHostClosesTheEditorWhileThePresetChoosersContextMenuIsOpen) {
  if (!MakeEditor()) {
    GTEST_SKIP() << mHost.Failure();
  }
  OpenFullEditor();
  auto* chooser = FindViewOf<TBigInstrumentPresetChooserView>(mEditor.mGui());
  ASSERT_NE(chooser, nullptr);
  ClickView(chooser->Chooser(), 1);
  ASSERT_TRUE(IdleUntil([] { return FindOpenWindowOf<TPresetChooserDialog>() != nullptr; }))
      << "a click on the preset name opens the chooser";
  TPresetChooserDialog* dialog = FindOpenWindowOf<TPresetChooserDialog>();
  ASSERT_NE(dialog->Content(), nullptr);
  ClickView(dialog->Content()->FolderTree(), 1);
  ClickView(dialog->Content()->FolderTree(), 3);
  ASSERT_TRUE(IdleUntil([] { return FindOpenWindowOf<TContextMenu>() != nullptr; }))
      << "a right click in the folder list opens its menu";
  CloseAndReopen();
}

TEST_P(EditorLifetimeTest, TheHostClosesTheEditorWhileTheMacroMappingDialogIsOpen) {
  if (!MakeEditor()) {
    GTEST_SKIP() << mHost.Failure();
  }
  OpenFullEditor();
  // The first macro maps a parameter of an effect of the instrument, so that the dialog has a
  // row with its scaling menu.
  auto* content =
      dynamic_cast<TLumboEditorFrameContent*>(dynamic_cast<TLumboPluginGui*>(mEditor.mGui())->EditorFrame());
  ASSERT_NE(content, nullptr);
  TKorvaneSong* song = content->Frame().Song();
  TKorvaneInstrument* instrument = song->SelectedInstrument();
  {
    const TManeuverScope step(song);
    const TPtr<TSampleFilterDeviceChain> chain(new TSampleFilterDeviceChain());
    const TPtr<TFilterDevice> device =
        TFilterDeviceFactory::Instance()->CreateDevice(TString(u"Audio/Effects"), TString(u"Gainer"), false);
    ASSERT_TRUE(device);
    chain->InsertDevice(device.Get(), 0, false);
    instrument->SampleGenerator().DeviceChains().AppendNode(chain.Get());
    const TPtr<TInstrumentParameterMapping> mapping(new TInstrumentParameterMapping());
    mapping->mDestChainType.SetValue(TInstrumentParameterMapping::kTargetChainSampleDsp);
    mapping->mDestChainIndex = instrument->SampleGenerator().DeviceChains().Count() - 1;
    mapping->mDestDeviceIndex = 0;
    mapping->mDestParameterIndex = 0;
    instrument->GlobalProperties().GetMacro(0)->AddMapping(mapping.Get());
  }
  TLumboGlobalPropertiesView* properties = GlobalProperties();
  ASSERT_NE(properties, nullptr);
  ASSERT_FALSE(properties->MacroKnobs().at(0)->IsVisibleInTree()) << "a new instance hides its macros";
  ClickView(&properties->MacrosToggle(), 1);
  ASSERT_TRUE(IdleUntil([&] { return properties->MacroKnobs().at(0)->IsVisibleInTree(); }));
  ClickView(properties->MacroKnobs().at(0)->MappingButton(), 1);
  ASSERT_TRUE(IdleUntil([] { return FindOpenWindowOf<TInstrumentMacroMappingDialog>() != nullptr; }))
      << "the mapping switch opens the dialog";
  TInstrumentMacroMappingDialog* dialog = FindOpenWindowOf<TInstrumentMacroMappingDialog>();
  ASSERT_EQ(dialog->List()->Rows().size(), 1u);
  ShowTooltipIn(dialog);
  CloseAndReopen();
}

TEST_P(EditorLifetimeTest, TheHostClosesTheEditorWhileThePreferencesAreOpen) {
  if (!MakeEditor()) {
    GTEST_SKIP() << mHost.Failure();
  }
  OpenFullEditor();
  TLumboGlobalPropertiesView* properties = GlobalProperties();
  ASSERT_NE(properties, nullptr);
  ClickView(&properties->PreferencesButton(), 1);
  ASSERT_TRUE(IdleUntil([] { return FindOpenWindowOf<TPreferencesDialog>() != nullptr; }))
      << "the preferences button opens the preferences";
  ShowTooltipIn(FindOpenWindowOf<TPreferencesDialog>());
  CloseAndReopen();
}

}  // namespace

namespace {

// The user moves the installed skin's textures away while the editor is open (a partial update,
// a clean-up) and opens the preset chooser, whose frame draws a texture first loaded then: the
// host call returns, the log and the status bar name the file, and the chooser shows with the
// texture's place left empty.
TEST_P(EditorLifetimeTest, ASkinFileRemovedWhileTheEditorIsOpenIsReportedAndTheHostGoesOn) {
  if (!MakeEditor()) {
    GTEST_SKIP() << mHost.Failure();
  }
  OpenFullEditor();
  const TLogRecorder log;
  std::filesystem::remove_all(mSandbox + "Resources/Skin/Textures");
  auto* chooser = FindViewOf<TBigInstrumentPresetChooserView>(mEditor.mGui());
  ASSERT_NE(chooser, nullptr);
  ClickView(chooser->Chooser(), 1);
  Idle(5);
  // The Part's text, naming the texture's file.
  const auto namesTheFile = [this](const std::string& text) {
    return text.find("Failed to load the resource file: '" + mSandbox + "Resources/Skin/Textures/Default/") !=
           std::string::npos;
  };
  bool logged = false;
  bool shown = false;
  for (const auto& [category, text] : log.Recorded()) {
    const bool names = namesTheFile(Utf8(TString(text.c_str())));
    logged = logged || (names && category == u"GraphPort");
    // An error message is a box, which writes its text to the log too.
    shown = shown || (names && category == u"Error Message");
  }
  EXPECT_TRUE(logged) << "the log names the file";
  EXPECT_TRUE(shown) << "the user is told";
  EXPECT_NE(FindOpenWindowOf<TPresetChooserDialog>(), nullptr) << "the chooser opens all the same";
  CloseAndReopen();
}

}  // namespace

namespace {

// What the host's loop calls of ours and what goes wrong in it: nothing of it leaves into the
// host (an exception there ends most hosts), and the registration stays for the next call.
class TThrowingRunLoopHandlers : public THostRunLoop::TFileDescriptorHandler,
                                 public THostRunLoop::TTimerHandler {
public:
  void OnFileDescriptorReady(int fileDescriptor) override {
    char byte = 0;
    EXPECT_EQ(::read(fileDescriptor, &byte, 1), 1);
    ++mCalls;
    throw TReadableException(
        TString(u"Failed to load the resource file: 'Textures/Default/BodyTexture.bmp'."));
  }
  void OnTimer() override {
    ++mCalls;
    throw std::runtime_error("a timer that fails");
  }
  int mCalls = 0;
};

TEST(Vst3HostRunLoopTest, NoExceptionOfAHandlerLeavesTheHostsLoop) {
  test_host::TVst3TestHostFrame frame({}, true);
  TVst3HostRunLoop loop(&frame, CurrentGlobalStorageIndex());
  TThrowingRunLoopHandlers handlers;
  int pipe[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipe), 0);
  ASSERT_TRUE(loop.AddFileDescriptorHandler(handlers, pipe[0]));
  ASSERT_TRUE(loop.AddTimer(handlers, 10));
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(::write(pipe[1], "x", 1), 1);
    EXPECT_NO_THROW(frame.Pass(1000));
  }
  EXPECT_EQ(handlers.mCalls, 4) << "both handlers ran in both passes";
  EXPECT_EQ(frame.RegisteredCount(), 2);
  loop.RemoveTimer(handlers);
  loop.RemoveFileDescriptorHandler(handlers);
  ::close(pipe[0]);
  ::close(pipe[1]);
}

}  // namespace
