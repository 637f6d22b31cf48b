// The editor's windows and the host's close, in both formats: the host closes the editor
// (effEditClose, IPlugView::removed) while the preset chooser shows its context menu, the
// macro mapping dialog or the preferences are open (with a tooltip of theirs), each opened
// with the mouse on an Xvfb of the test's own; the instance goes on and opens its editor
// again. A skin file removed while the editor is open, and handlers of the VST3 host's run
// loop that fail.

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
#include "gui/windows/MessageDialog.h"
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
#include "shell/prefs/LumboPrefs.h"
#include "shell/vst3/Vst3HostRunLoop.h"
#include "shell/vst3/Vst3PluginEditor.h"
#include "views/browser/FileListView.h"
#include "views/frame/LumboEditorFrameView.h"
#include "views/frame/LumboGlobalPropertiesView.h"
#include "views/instrument/macros/InstrumentMacroKnobView.h"
#include "views/instrument/macros/InstrumentMacroMappingDialog.h"
#include "views/instrument/presets/InstrumentPresetChooserViews.h"
#include "views/prefs/PreferencesDialog.h"
#include "views/presets/PresetChooserDialog.h"

#include <gtest/gtest.h>

#include "tests/shell/EditorTestSupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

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

class EditorLifetimeTest : public TwoFormatEditorTest {
protected:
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
  TLumboGlobalPropertiesView* GlobalProperties() { return FindViewOf<TLumboGlobalPropertiesView>(mGui); }
  // The host closes the editor and serves the instance a little; the editor opens again and
  // closes, as hosts reopen a plug-in's window.
  void CloseAndReopen() {
    mClose();
    Idle(3);
    EXPECT_EQ(FindOpenWindowOf<TContextMenu>(), nullptr) << "no menu stays open";
    EXPECT_EQ(FindOpenWindowOf<TDialog>(), nullptr) << "no dialog stays open";
    ASSERT_TRUE(mOpen()) << "the editor opens again";
    Idle(3);
    mClose();
    Idle(2);
  }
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
  auto* chooser = FindViewOf<TBigInstrumentPresetChooserView>(mGui);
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
      dynamic_cast<TLumboEditorFrameContent*>(dynamic_cast<TLumboPluginGui*>(mGui)->EditorFrame());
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
  auto* chooser = FindViewOf<TBigInstrumentPresetChooserView>(mGui);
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

namespace {

// A question inside a host call (the disk browser's delete, asked with the keys): the box shows
// without a loop of its own and the host's call returns while it is open; the answer typed into
// it does what it says. A rescue closes a box whose loop held the call, so that the test ends.
TEST_P(EditorLifetimeTest, AQuestionAskedInsideAHostCallLetsTheCallReturn) {
  if (!MakeEditor()) {
    GTEST_SKIP() << mHost.Failure();
  }
  const std::string folder = mSandbox + "Doomed/";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "Doomed.xkvi") << "an instrument";
  if (auto* prefs = dynamic_cast<TLumboPrefs*>(GetApplicationPreferences())) {
    prefs->mDiskBrowserIsVisible = true;
  }
  OpenFullEditor();
  auto* files = FindViewOf<TFileListView>(mGui);
  ASSERT_NE(files, nullptr);
  files->SetDirectory(TDirectory(TString(folder.c_str())));
  Idle(3);
  int row = -1;
  for (int index = 0; index < files->ItemCount(); ++index) {
    row = files->NodeOfRow(index)->Name() == TString(u"Doomed.xkvi") ? index : row;
  }
  ASSERT_GE(row, 0) << "the list shows the file";
  files->SetSelectedIndex(row);
  files->TakeFocus();
  Idle(2);

  const auto type = [this](KeySym modifier, KeySym key) {
    const KeyCode held = modifier ? XKeysymToKeycode(mHost.mDisplay, modifier) : 0;
    const KeyCode typed = XKeysymToKeycode(mHost.mDisplay, key);
    if (held) {
      XTestFakeKeyEvent(mHost.mDisplay, held, True, 0);
    }
    XTestFakeKeyEvent(mHost.mDisplay, typed, True, 0);
    XTestFakeKeyEvent(mHost.mDisplay, typed, False, 0);
    if (held) {
      XTestFakeKeyEvent(mHost.mDisplay, held, False, 0);
    }
    XSync(mHost.mDisplay, False);
  };
  std::atomic<bool> returned{false};
  std::thread rescue([&] {
    Display* display = XOpenDisplay(mHost.mServer->DisplayName().c_str());
    for (int waited = 0; display && waited < 100 && !returned.load(); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (display && !returned.load()) {
      const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
      XTestFakeKeyEvent(display, escape, True, 0);
      XTestFakeKeyEvent(display, escape, False, 0);
      XSync(display, False);
    }
    if (display) {
      XCloseDisplay(display);
    }
  });
  type(XK_Control_L, XK_Delete);
  Idle(3);
  returned = true;
  rescue.join();
  EXPECT_NE(FindOpenWindowOf<TMessageDialog>(), nullptr)
      << "the question is open after the host's calls returned";
  EXPECT_TRUE(std::filesystem::exists(folder + "Doomed.xkvi"));

  type(0, XK_y);
  EXPECT_TRUE(IdleUntil([&] { return !std::filesystem::exists(folder + "Doomed.xkvi"); }))
      << "Yes sends the file away";
  EXPECT_EQ(FindOpenWindowOf<TMessageDialog>(), nullptr);
  mClose();
}

}  // namespace
