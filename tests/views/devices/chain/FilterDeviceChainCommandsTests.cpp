// The device chain's drops, commands, key bindings and menus, driven as a user drives them:
// mouse drags between device views, keys through the "DSP Chain" bindings and the entries of
// the captured menus; every change checked in the chain and in its undo.

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/keyboard/KeyboardBindings.h"
#include "base/desktop/FileDialogs.h"
#include "app/windows/InputEvents.h"
#include "base/files/Path.h"
#include "document/DocumentRoot.h"
#include "formats/documents/DocumentFiles.h"
#include "formats/documents/DocumentTranslators.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/text/TextField.h"
#include "gui/windows/MessageDialog.h"
#include "model/hooks/FileHandlerHook.h"
#include "tests/app/FakeWindowImpl.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"
#include "tests/views/RecordingChainFileHandlerTestSupport.h"
#include "views/browser/FileListView.h"
#include "views/devices/FilterDeviceDragContents.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"
#include "views/devices/chain/FilterDeviceChainKeyBindings.h"
#include "views/devices/chain/FilterDeviceChainView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using TNames = std::vector<std::string>;

// The chain's own menus are captured instead of opened.
class TCapturingChainView : public TFilterDeviceChainView {
public:
  using TFilterDeviceChainView::TFilterDeviceChainView;
  // Title and entries are stored in step, so one index in both lists belongs to one menu. The
  // stored list keeps hold of the entries, so a test can read or invoke them after the menu call
  // has returned.
  void OpenContextMenu(TView*, const TString& title, const TPointT<int>&, const TContextMenuEntries& entries) override {
    mTitles.push_back(DeviceViewUtf8(title));
    mMenus.push_back(entries);
  }
  std::vector<std::string> mTitles;
  std::vector<TContextMenuEntries> mMenus;
};

// A Rodudi's view holds a chain view over its first inner chain.
class TRodudiTestView : public TFilterDeviceView {
public:
  // The device must be a TRodudiDevice, because the cast result is used unchecked; the fixture
  // registers this view under that class name alone. The inner chain view is built over Chain(0)
  // and added to the content before the frame is built around it.
  explicit TRodudiTestView(TFilterDevice* device) : TFilterDeviceView(device) {
    auto* rodudi = dynamic_cast<TRodudiDevice*>(device);
    mInner = new TCapturingChainView(&rodudi->Chain(0));
    mInner->SetPosition(10, 30);
    mInner->SetSize(280, 90);
    AddToContent(mInner.Get());
    BuildFrame(TPanelTestView::kContentWidth);
  }
  TPtr<TCapturingChainView> mInner;
};

// A view window over the fake native window: its mouse events take the window's own routing,
// the drag loop included, as a user's do.
class TChainTestViewWindow : public TViewWindow {
public:
  // The MakeNative factory supplies the native window, and the casts below rely on it being a
  // TFakeWindowImpl. It is marked shown and focused before the document root and the frame are
  // attached.
  TChainTestViewWindow(TMainFrameView* frame, TDocumentRoot* root)
      : TViewWindow(nullptr, TWindow::kDialog, &TWindowWithFakeNative::MakeNative) {
    static_cast<TFakeWindowImpl&>(*NativeWindow()).StartShown();
    static_cast<TFakeWindowImpl&>(*NativeWindow()).mHasFocus = true;
    SetDocumentRoot(root);
    SetMainFrameView(frame);
  }
  // Points are in the coordinates AbsoluteRect gives. The event is held here for the whole of the
  // call, since its handlers get it as a bare pointer.
  void Mouse(int code, const TPointT<int>& at) {
    const TPtr<TMouseEvent> event(new TMouseEvent(code, at, false, this));
    OnMouseEvent(event.Get());
  }
  // The frame is detached before the native window is destroyed, because the test holds its own
  // pointer to the frame and goes on owning it.
  void Close() {
    SetMainFrameView(nullptr);
    DestroyNativeWindow();
  }
};

// "-" marks an entry that begins a group, "(off)" a disabled one, "[...]" its sub-entries.
TNames Captions(const TContextMenuEntries& entries) {
  // The marks come in a fixed order: dash, name, "(off)", then the bracketed sub-entries. Every
  // sub-entry is followed by a comma, the last one too, so a disabled group starter "X" with subs
  // "Y" and "Z" reads "-X(off)[Y,Z,]".
  TNames names;
  for (const TPtr<TMenuEntry>& entry : entries) {
    std::string name = (entry->mBeginsGroup ? "-" : "") + DeviceViewUtf8(entry->mName) + (entry->IsEnabled() ? "" : "(off)");
    if (entry->HasSubEntries()) {
      name += "[";
      for (const std::string& sub : Captions(entry->mSubEntries)) {
        name += sub + ",";
      }
      name += "]";
    }
    names.push_back(name);
  }
  return names;
}

// Searches depth first and returns the first match, testing an entry's own name before its
// sub-entries. Where a name occurs in more than one menu, start from the sub-entries of the wanted
// one. The result is still owned by the entries passed in, and is null if nothing matches.
TMenuEntry* FindEntry(const TContextMenuEntries& entries, const std::string& name) {
  for (const TPtr<TMenuEntry>& entry : entries) {
    if (DeviceViewUtf8(entry->mName) == name) {
      return entry.Get();
    }
    if (TMenuEntry* inner = FindEntry(entry->mSubEntries, name)) {
      return inner;
    }
  }
  return nullptr;
}

// The text questions answer from a script: (accepted, text) per question.
struct TTextAnswers {
  // The script and the log are static because the answerer is installed as a plain function and
  // has no object to keep them in. SetUp and TearDown clear both, so no answers pass from one test
  // to the next.
  static inline std::vector<std::pair<bool, std::string>> sAnswers;
  static inline std::vector<std::string> sAsked;
  // The question is logged before the script is looked at, so an unexpected one shows up in sAsked
  // as well. An empty script counts as a cancel. On a cancel the answer is left untouched, which
  // keeps it distinct from an accepted empty text.
  static bool Answer(const TString& title, const TString& defaultText, TString& answer) {
    sAsked.push_back(DeviceViewUtf8(title) + ":" + DeviceViewUtf8(defaultText));
    if (sAnswers.empty()) {
      return false;
    }
    const auto [accepted, text] = sAnswers.front();
    sAnswers.erase(sAnswers.begin());
    if (accepted) {
      answer = TString(text.c_str());
    }
    return accepted;
  }
};

// The save and open dialogs answer one path.
class TScriptedFileDialogs : public TSystemDialogs {
public:
  // The request is recorded first, so a cancelled dialog can be checked too. An empty mAnswer acts
  // as the cancel; otherwise that one path is returned with filter index 1.
  bool Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) override {
    mRequests.push_back(request);
    if (mAnswer.IsEmpty()) {
      return false;
    }
    paths = {mAnswer};
    filterIndex = 1;
    return true;
  }
  int AskYesNoCancel(const TString&, const TString&, TNativeWindowHandle) override { return 1; }
  void ShowWarning(const TString&, const TString&, TNativeWindowHandle) override {}
  TString mAnswer;
  std::vector<TFileDialogRequest> mRequests;
};

// The base fixture's chain reads Mixer, A, B, C, D, so Device(0) is the mixer and Device(2) is B.
// The tests below rely on these indexes, and most compare ChainState() with this order before and
// after an undo.
class FilterDeviceChainCommandsTest : public DeviceParameterWidgetTest {
protected:
  void SetUp() override {
    DeviceParameterWidgetTest::SetUp();
    RegisterFilterDeviceViewFactory();
    // Creators are found by the device's class name. With these two in place, panel devices get
    // views that record their menus, and a Rodudi gets a view with a real chain row nested in it.
    TFilterDeviceViewFactory::Instance()->RegisterViewCreators(
        {{TString(u"TPanelTestDevice"),
          [](TFilterDevice* device) { return TPtr<TFilterDeviceView>(new TPanelTestView(device)); }},
         {TString(u"TRodudiDevice"),
          [](TFilterDevice* device) { return TPtr<TFilterDeviceView>(new TRodudiTestView(device)); }}});
    TGraphPortPrefs::Instance()->mVisualEffects.SetValue(false);
    mFrame->SetSize(1700, 300);
    mWindow->Native().mHasFocus = true;
    SetTextQuestionAnswerer(&TTextAnswers::Answer);
    TTextAnswers::sAnswers.clear();
    TTextAnswers::sAsked.clear();
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Within one process the name is the same for each test, which works because TearDown removes
    // the folder.
    mFolder = std::filesystem::temp_directory_path() / ("lumbo_chain_" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder);
  }
  void TearDown() override {
    // The process-wide hooks are reset first, so that nothing set by one test answers in the next.
    SetTextQuestionAnswerer(nullptr);
    TTextAnswers::sAnswers.clear();
    TTextAnswers::sAsked.clear();
    SetSystemDialogs(nullptr);
    SetCurrentDragContent(nullptr);
    // The views leave the frame before the fixture drops its pointers to them, and both happen
    // before the view factory is released and the base fixture is torn down.
    for (const TPtr<TCapturingChainView>& view : mChainViews) {
      mFrame->RemoveChild(view.Get());
    }
    mChainViews.clear();
    ReleaseFilterDeviceViewFactory();
    std::filesystem::remove_all(mFolder);
    DeviceParameterWidgetTest::TearDown();
  }

  // Each call adds one more row on top of the frame's children, and its position in mChainViews is
  // the "which" that Content() and ViewOf() take. A row is 146 high, so a second one at y = 150
  // clears the first.
  TCapturingChainView& ShowChain(TFilterDeviceContainer& chain, int y = 0, int width = 1600) {
    const TPtr<TCapturingChainView> view(new TCapturingChainView(&chain));
    view->SetPosition(0, y);
    view->SetSize(width, 146);
    mFrame->InsertChild(view.Get(), mFrame->ChildCount());
    mChainViews.push_back(view);
    return *view;
  }
  TFilterDeviceChainContentView& Content(int which = 0) const { return *mChainViews.at(which)->Content(); }
  // The device must have a view in the chosen row, since the lookup result is dereferenced. A
  // device of the second chain therefore needs which = 1.
  TFilterDeviceView& ViewOf(const TFilterDevice& device, int which = 0) const {
    return *Content(which).FindDeviceView(&device);
  }
  // The point is a quarter of the way in, well clear of the middle where the drop side changes: a
  // view at x = 100 with width 200 gives 150 here and 250 in RightHalfOf. It lies 100 below the
  // view's top, so it suits full-height rows.
  static TPointT<int> LeftHalfOf(const TView& view) {
    const TRectT<int> rect = view.AbsoluteRect();
    return {rect.mX + rect.mWidth / 4, rect.mY + 100};
  }
  static TPointT<int> RightHalfOf(const TView& view) {
    const TRectT<int> rect = view.AbsoluteRect();
    return {rect.mX + rect.mWidth * 3 / 4, rect.mY + 100};
  }
  TString PathIn(const char* name) const { return TString((mFolder / name).string().c_str()); }
  // Serialises the whole node, so comparing two results byte for byte shows that an undo restored
  // everything that is saved, not just the order of the devices.
  static std::vector<uint8_t> XmlOf(TDocumentNode& node) {
    std::vector<uint8_t> bytes;
    node.SaveToXmlMemory(bytes, 0);
    return bytes;
  }
  // A key as the window's dispatch runs it on the focused chain.
  bool PressKey(TKeyboardBindings& bindings, int code, int modifiers, bool repeat = false) {
    LetTimePass();
    // The third argument is the kind of key event: 0 for a press, 1 for a release. The result
    // tells whether a binding ran, which the test of repeats depends on.
    return bindings.InvokeBindings(typeid(TFilterDeviceChainView), TKeyboardKey(code, modifiers), 0, repeat);
  }
  // A drag of the device's header by the mouse; the window's drag routing then moves it over
  // the row and drops it at the point (operation 1 with Control held).
  void DragHeaderTo(const TFilterDeviceView& view, const TPointT<int>& to, int operation = kDragMove) {
    LetTimePass();
    const TRectT<int> header = view.Header()->AbsoluteRect();
    // The press lands 4 pixels inside the header's left end at half its height, and the move of 20
    // pixels that follows is what turns the press into a drag.
    const TPointT<int> from{header.mX + 4, header.mY + header.mHeight / 2};
    Press(from.mX, from.mY);
    Drag(from.mX + 20, from.mY + 2);
    const TPtr<TDragContent> content = CurrentDragContent();
    // A failed ASSERT in a helper leaves just the helper; the calling test goes on and reports its
    // own failures after this one.
    ASSERT_NE(content, nullptr);
    // The innermost row under the point is the target, so a point over a nested chain goes to that
    // chain and not to the row around it.
    TFilterDeviceChainContentView* target = TFilterDeviceChainContentView::InnermostChainContentAt(mFrame.Get(), to);
    ASSERT_NE(target, nullptr);
    target->OnDragEnter(to.mX, to.mY, content.Get());
    target->OnDragMove(to.mX, to.mY, content.Get());
    // The target is asked first and OnDrop runs on a yes alone, so a refused drop leaves the chain
    // as it was.
    if (target->AcceptsDrop(to.mX, to.mY, content.Get(), operation)) {
      target->OnDrop(to.mX, to.mY, content.Get(), operation);
    }
    // The drop has already been made by the direct calls above. The drag is ended before the
    // button goes up, so the release finds no drag left to finish.
    CancelDragAndDrop();
    Release(to.mX, to.mY);
  }

  std::vector<TPtr<TCapturingChainView>> mChainViews;
  std::filesystem::path mFolder;
};

// A drop position is the index the device would be inserted at. B sits at 2, so its left half
// gives 2 and its right half 3. Both halves of the mixer give 1, as nothing may go to index 0.
// Past D, the last at 4, it is 5, and y = 200 lies below the 146 high row, which gives -1.
TEST_F(FilterDeviceChainCommandsTest, DropPositionsFollowTheHalvesOfTheViewsAndNeverGoBeforeTheMixer) {
  ShowChain(Chain());
  const TFilterDeviceChainContentView& content = Content();
  const TView& mixer = *content.DeviceViews().at(0);
  const TView& b = ViewOf(Device(2));
  const TView& d = ViewOf(Device(4));
  const TRectT<int> dRect = d.AbsoluteRect();
  const struct {
    const char* mWhere;
    TPointT<int> mPoint;
    int mIndex;
  } cases[] = {
      {"left half of the mixer", LeftHalfOf(mixer), 1},
      {"right half of the mixer", RightHalfOf(mixer), 1},
      {"left half of B", LeftHalfOf(b), 2},
      {"right half of B", RightHalfOf(b), 3},
      {"right of all views", {dRect.mX + dRect.mWidth + 2, dRect.mY + 50}, 5},
      {"below the row", {dRect.mX, 200}, -1},
  };
  for (const auto& each : cases) {
    // The second half of the pair tells whether the point lies over a nested chain. None of these
    // devices holds one, so it is false throughout.
    EXPECT_EQ(content.DropPositionAt(each.mPoint.mX, each.mPoint.mY), std::make_pair(each.mIndex, false))
        << each.mWhere;
  }
}

// The Rodudi is inserted at index 2 of the outer chain, with X as the one device inside. The same
// point is then put to both rows, and just one of them may take the drop.
TEST_F(FilterDeviceChainCommandsTest, ARodudisInnerChainTakesTheDropsOverItAndTheOuterRowRefusesThem) {
  const TPtr<TRodudiDevice> rodudi(new TRodudiDevice());
  Chain().InsertDevice(rodudi.Get(), 2, true);
  TFilterDeviceContainer& inner = rodudi->Chain(0);
  AppendPanel(inner, "X");
  ShowChain(Chain());
  auto& rodudiView = dynamic_cast<TRodudiTestView&>(ViewOf(*rodudi));
  TFilterDeviceChainContentView& innerContent = *rodudiView.mInner->Content();
  const TFilterDeviceView& x = *innerContent.DeviceViews().at(0);
  const TPointT<int> overX = RightHalfOf(x);
  // The x comes from the usual helper, but not the y: the inner row is 90 high, so a point 100
  // below X's top would fall outside it.
  const TPointT<int> at{overX.mX, x.AbsoluteRect().mY + 40};

  const TPtr<TPanelTestDevice> fresh(new TPanelTestDevice());
  const TPtr<TNewFilterDeviceDragContent> drag(
      new TNewFilterDeviceDragContent(nullptr, fresh.Get(), TDevicePresetRef(), {}));
  EXPECT_EQ(Content().DropPositionAt(at.mX, at.mY).second, true) << "over the inner chain";
  EXPECT_FALSE(Content().AcceptsDrop(at.mX, at.mY, drag.Get(), 0));
  Content().OnDragMove(at.mX, at.mY, drag.Get());
  EXPECT_FALSE(Content().DropIndicator()->IsVisible()) << "no outer bar";
  EXPECT_EQ(TFilterDeviceChainContentView::InnermostChainContentAt(mFrame.Get(), at), &innerContent);
  // X is at index 0 of the inner chain, so its right half means index 1. Without a mixer the
  // indexes start at the first real device.
  EXPECT_EQ(innerContent.DropPositionAt(at.mX, at.mY), std::make_pair(1, false));
  EXPECT_TRUE(innerContent.AcceptsDrop(at.mX, at.mY, drag.Get(), 0));
  innerContent.OnDrop(at.mX, at.mY, drag.Get(), 0);
  ASSERT_EQ(inner.DeviceCount(), 2) << "the inner chain has no mixer";
  EXPECT_EQ(inner.GetDevice(1), fresh.Get());
  EXPECT_TRUE(fresh->mIsSelected.Value());
}

// The drop index names a gap counted with the dragged device still in place. Moving to the right
// therefore ends one lower than the gap: B leaves 2, C slides down to 2, and gap 4 becomes index
// 3. Moving to the left ends at the gap itself, as with D and gap 1.
TEST_F(FilterDeviceChainCommandsTest, DraggingAHeaderMovesTheDeviceBeforeTheOneItLandsOnInSwapSteps) {
  ShowChain(Chain());
  // B (index 2) onto the right half of C (index 3 + 1 = 4) ends at 3.
  DragHeaderTo(ViewOf(Device(2)), RightHalfOf(ViewOf(Device(3))));
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "C", "B", "D"}));
  EXPECT_FALSE(Content().DropIndicator()->IsVisible()) << "the drop ends the bar";
  EXPECT_EQ(Content().DropIndex(), -1);
  mSong->Undo();
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"}));

  // Onto its own right half (index 3): nowhere to go.
  DragHeaderTo(ViewOf(Device(2)), RightHalfOf(ViewOf(Device(2))));
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"}));
  // The first drag was undone and this one changed nothing, so the undo list must be empty. A swap
  // there and back would leave a step behind even though the order looks right.
  EXPECT_FALSE(mSong->CanUndo());

  // D onto the left half of A: three swaps merged into one step.
  DragHeaderTo(ViewOf(Device(4)), LeftHalfOf(ViewOf(Device(1))));
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "D", "A", "B", "C"}));
  mSong->Undo();
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"}));
}

TEST_F(FilterDeviceChainCommandsTest, ADraggedHeaderShowsTheInsertionBarWhereItWillLandAndTheDropThereLandsIt) {
  // The chain in a view window of its own, whose mouse routing runs the drag loop.
  const TPtr<TMainFrameView> frame(new TMainFrameView());
  const TPtr<TChainTestViewWindow> window(new TChainTestViewWindow(frame.Get(), mSong.Get()));
  frame->SetSize(1600, 150);
  const TPtr<TCapturingChainView> chainView(new TCapturingChainView(&Chain()));
  chainView->SetSize(1600, 146);
  frame->InsertChild(chainView.Get(), 0);
  TFilterDeviceChainContentView& content = *chainView->Content();
  // Views are looked up afresh by index at each use, because their positions shift when the bar
  // makes room and their order changes with the drop.
  const auto viewOf = [&content](int index) -> TFilterDeviceView& {
    return *content.FindDeviceView(content.Chain()->GetDevice(index));
  };
  // Starts from an empty undo list, so the CanUndo check at the end proves that the whole drag was
  // a single step.
  mSong->ClearUndoHistory();

  // D's header pressed and moved over the left half of B.
  const TRectT<int> a = viewOf(1).AbsoluteRect();
  const TRectT<int> header = viewOf(4).Header()->AbsoluteRect();
  const TPointT<int> from{header.mX + 4, header.mY + header.mHeight / 2};
  const TPointT<int> over = LeftHalfOf(viewOf(2));
  LetTimePass();
  window->Mouse(kMouseLeftDown, from);
  window->Mouse(kMouseMove, {from.mX + 20, from.mY + 2});
  ASSERT_NE(CurrentDragContent(), nullptr);
  window->Mouse(kMouseMove, over);
  // One pixel further on, the pointer is still over the left half of B, so the drop index has to
  // stay at 2.
  window->Mouse(kMouseMove, {over.mX + 1, over.mY});
  ASSERT_EQ(content.DropIndex(), 2);
  const TPtr<TSurface> surface = Canvas(1600, 150);
  frame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/DeviceChainDragInsertionBar");

  // The bar, in the selection colour (the colour that frames the dragged device too): 4 x 124
  // in the gap after A, with B moved on to make room for it; the other gaps stay empty.
  const TColor bar = mColours->mSelection_Back.Value();
  // The bar has 8 pixels of space on both sides, so the gap it opens is 8 + 4 + 8 = 20 wide. If A
  // ended at x = 300, the bar would cover 308 to 311 and B would start at 320.
  const int gap = a.mX + a.mWidth + 8;
  EXPECT_EQ(viewOf(2).AbsoluteRect().mX, gap + 4 + 8);
  std::vector<int> barColumns;
  // Five views have four gaps between them. Just the columns of the gaps are scanned, so the frame
  // of the dragged device, drawn in the same colour, isn't counted as a bar. Row 60 is well inside
  // the bar's height.
  for (int index = 0; index + 1 < 5; ++index) {
    const TRectT<int> left = viewOf(index).AbsoluteRect();
    for (int x = left.mX + left.mWidth; x < viewOf(index + 1).AbsoluteRect().mX; ++x) {
      if (PixelAt(*surface, x, 60) == bar) {
        barColumns.push_back(x);
      }
    }
  }
  ASSERT_EQ(barColumns, (std::vector<int>{gap, gap + 1, gap + 2, gap + 3}));
  std::pair<int, int> barRows{-1, -1};
  for (int y = 0; y < 150; ++y) {
    if (PixelAt(*surface, gap + 1, y) == bar) {
      // The first matching row is kept and the last one moves on with each match. The expected 2
      // to 125 are inclusive, which makes the 124 rows.
      barRows = {barRows.first == -1 ? y : barRows.first, y};
    }
  }
  EXPECT_EQ(barRows, std::make_pair(2, 125));

  // Released on the bar: D lands there, between A and B, in one step.
  window->Mouse(kMouseLeftUp, {gap + 1, over.mY});
  EXPECT_EQ(CurrentDragContent(), nullptr);
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "D", "B", "C"}));
  EXPECT_FALSE(content.DropIndicator()->IsVisible());
  mSong->Undo();
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"}));
  EXPECT_FALSE(mSong->CanUndo());
  // The row is taken out of the frame while the window still exists; closing then detaches the
  // frame.
  frame->RemoveChild(chainView.Get());
  window->Close();
}

// Two rows are shown, one for each track's chain, so that a drag can start in one and end in the
// other. A copy has to leave its source in place, while a move has to change both chains and still
// be undone by one Undo.
TEST_F(FilterDeviceChainCommandsTest, ACopyDropKeepsTheSourceAndAMoveIntoAnotherChainIsOneStepForBoth) {
  mSong->InsertTrack(1);
  TTrackFilterDeviceChain& other = mSong->Tracks().At(1)->FilterDevices();
  AppendPanel(other, "Q");
  mSong->ClearUndoHistory();
  ShowChain(Chain());
  ShowChain(other, 150);

  const TRectT<int> d = ViewOf(Device(4)).AbsoluteRect();
  // Two pixels to the right of D means index 5, the end of the chain, so the copy of A becomes
  // Device(5).
  DragHeaderTo(ViewOf(Device(1)), {d.mX + d.mWidth + 2, d.mY + 50}, kDragCopy);
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D", "A"}));
  EXPECT_TRUE(Device(5).mIsSelected.Value());
  mSong->Undo();

  // Pressing the header selects the dragged device first, which is no undo step.
  other.SelectDevice(other.GetDevice(1));
  // Taken after the selection has been set, so that what the header press selects is already part
  // of both snapshots and can't show up as a difference.
  const std::vector<uint8_t> chainBefore = XmlOf(Chain());
  const std::vector<uint8_t> otherBefore = XmlOf(other);
  LetTimePass();
  // The right half of A, at index 1, is gap 2. Q comes from another chain, so nothing shifts to
  // the left and it lands at exactly 2.
  DragHeaderTo(ViewOf(*other.GetDevice(1), 1), RightHalfOf(ViewOf(Device(1))));
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "Q", "B", "C", "D"}));
  EXPECT_EQ(other.DeviceCount(), 1) << "only its mixer stays";
  mSong->Undo();
  EXPECT_TRUE(XmlOf(Chain()) == chainBefore) << std::string(XmlOf(Chain()).begin(), XmlOf(Chain()).end());
  EXPECT_TRUE(XmlOf(other) == otherBefore) << std::string(XmlOf(other).begin(), XmlOf(other).end());
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
}

TEST_F(FilterDeviceChainCommandsTest, DroppedFilesLoadTheChainFileAloneOrInsertDevicePresetsInReverseOrder) {
  ShowChain(Chain());
  TRecordingChainFileHandler handler;
  // The gains 0.1 and 0.9 mark the two presets, so the values found after the drop tell which file
  // went in at which index.
  dynamic_cast<TPanelTestDevice&>(Device(1)).mpGain->mValue.SetValue(0.1f);
  ASSERT_TRUE(Device(1).SavePresetFile(PathIn("First.xkdp")));
  dynamic_cast<TPanelTestDevice&>(Device(2)).mpGain->mValue.SetValue(0.9f);
  ASSERT_TRUE(Device(2).SavePresetFile(PathIn("Second.xkdp")));
  // Has the extension of a device preset but not the content, so it gets past the check on the
  // names and fails when it is loaded.
  std::ofstream(mFolder / "Broken.xkdp") << "not a preset";
  std::ofstream(mFolder / "Notes.txt") << "x";
  std::ofstream(mFolder / "Whole.xkvt") << "x";
  mSong->ClearUndoHistory();
  const TPointT<int> at = LeftHalfOf(ViewOf(Device(1)));
  const auto files = [](std::vector<TString> paths) {
    return TPtr<TFileDragContent>(new TFileDragContent(nullptr, {}, std::move(paths)));
  };

  EXPECT_FALSE(Content().AcceptsDrop(at.mX, at.mY, files({PathIn("Notes.txt")}).Get(), 0));
  // One usable file in the list is enough for the drop to be accepted; the text file beside it
  // doesn't block it.
  EXPECT_TRUE(Content().AcceptsDrop(at.mX, at.mY, files({PathIn("Notes.txt"), PathIn("First.xkdp")}).Get(), 0));

  // The chain file stands between two device presets, so it has to win wherever it is in the list.
  // The handler records the file's name and kind, and the chain itself must keep its 5 devices.
  const TPtr<TFileDragContent> mixed = files({PathIn("First.xkdp"), PathIn("Whole.xkvt"), PathIn("Second.xkdp")});
  Content().OnDragMove(at.mX, at.mY, mixed.Get());
  EXPECT_TRUE(Content().DropIndicator()->IsVisible()) << "device presets get the bar";
  Content().OnDrop(at.mX, at.mY, mixed.Get(), 0);
  EXPECT_EQ(handler.mLoaded, (TNames{"Whole.xkvt#" + std::to_string(TFileHandlerHook::kFileKindEffectChain)}));
  EXPECT_EQ(Chain().DeviceCount(), 5) << "the device presets are ignored";
  EXPECT_FALSE(Content().DropIndicator()->IsVisible());

  // The drop is at index 1. The outcome is that of putting each file in at that same index: First
  // goes to 1, Broken adds nothing, then Second goes to 1 and pushes First to 2. One undo takes
  // both out again.
  const TPtr<TFileDragContent> presets = files({PathIn("First.xkdp"), PathIn("Broken.xkdp"), PathIn("Second.xkdp")});
  Content().OnDrop(at.mX, at.mY, presets.Get(), 0);
  ASSERT_EQ(Chain().DeviceCount(), 7) << "the broken file is skipped, the rest go in";
  EXPECT_FLOAT_EQ(dynamic_cast<TPanelTestDevice&>(Device(1)).mpGain->mValue.Value(), 0.9f) << "second first";
  EXPECT_FLOAT_EQ(dynamic_cast<TPanelTestDevice&>(Device(2)).mpGain->mValue.Value(), 0.1f);
  EXPECT_EQ(DeviceViewUtf8(Device(1).GetSelectedPresetName()), "Second");
  mSong->Undo();
  EXPECT_EQ(Chain().DeviceCount(), 5);
}

// The row is 500 wide, too narrow for the five views, so it has something to scroll. The test
// calls the timer ticks itself, so the distances are exact and don't depend on real time.
TEST_F(FilterDeviceChainCommandsTest, ADeviceHeldNearAnEdgeScrollsTheRowFivePixelsATick) {
  ShowChain(Chain(), 0, 500);
  ASSERT_TRUE(Content().ExceedsViewport());
  const TPtr<TExistingFilterDeviceDragContent> drag(
      new TExistingFilterDeviceDragContent(nullptr, &Device(1), {}));
  SetCurrentDragContent(drag.Get());
  const TRectT<int> viewport = Content().GetViewportRect();
  const TPointT<int> nearRight{viewport.mX + viewport.mWidth - 20, 60};
  PlacePointer(nearRight.mX, nearRight.mY);
  Content().OnTimerTick();
  // A tick alone must not scroll, even with the pointer near the edge and a drag going on;
  // OnDragMove has to have reached the row first.
  EXPECT_EQ(Content().GetScrollPosition().mX, 0) << "not yet seen by a drag move";
  Content().OnDragMove(nearRight.mX, nearRight.mY, drag.Get());
  for (int tick = 0; tick < 3; ++tick) {
    Content().OnTimerTick();
  }
  // Three ticks of 5 pixels.
  EXPECT_EQ(Content().GetScrollPosition().mX, 15);
  // The furthest scroll position is the content's width less the visible width. The 1000 ticks
  // would add up to 5000 pixels, so stopping at this value shows the limit at work.
  const int end = Content().Width() - viewport.mWidth;
  for (int tick = 0; tick < 1000; ++tick) {
    Content().OnTimerTick();
  }
  EXPECT_EQ(Content().GetScrollPosition().mX, end) << "until its end";
  PlacePointer(viewport.mX + 10, 60);
  Content().OnTimerTick();
  EXPECT_EQ(Content().GetScrollPosition().mX, end - 5);
  PlacePointer(viewport.mX + viewport.mWidth / 2, 60);
  Content().OnTimerTick();
  EXPECT_EQ(Content().GetScrollPosition().mX, end - 5) << "away from the edges";
}

// Adds the key table to the drop fixture. Each test has its own mBindings, filled after the views
// and the document are set up.
class FilterDeviceChainKeysTest : public FilterDeviceChainCommandsTest {
protected:
  void SetUp() override {
    FilterDeviceChainCommandsTest::SetUp();
    RegisterDeviceChainKeyBindings(mBindings);
  }
  TKeyboardBindings mBindings;
};

constexpr int kLeft = 95;
constexpr int kRight = 96;
constexpr int kReturn = 104;
constexpr int kDelete = 102;
constexpr int kLetterC = 13;
constexpr int kLetterR = 28;
constexpr int kLetterV = 32;
constexpr int kLetterX = 34;
constexpr int kControl = TKeyboardKey::kControlModifier;

TEST_F(FilterDeviceChainKeysTest, TheTableHoldsItsBindingsInOrderWithTheirKeysAndRepeats) {
  const TKeyboardCategory* category = mBindings.FindCategory(TString(u"DSP Chain"));
  ASSERT_NE(category, nullptr);
  // Key presses find their category by the scope type, not by its name, so both lookups have to
  // lead to the same table.
  EXPECT_EQ(mBindings.FindCategoryByScope(typeid(TFilterDeviceChainView)), category);
  const TString name(u"DSP Chain");
  const struct {
    const char16_t* mTopic;
    const char16_t* mName;
    const char* mKey;
  } samples[] = {
      {u"Navigation", u"Set Focus to List", "Tab"},
      {u"Navigation", u"Maximize All", "Control + Up"},
      {u"Edit", u"Delete Device Chain", ""},
      {u"Edit", u"Combine Devices into Rodudi", "Shift + Alt + D"},
      {u"Edit", u"Move Device Right", "Alt + Control + Right"},
      {u"Edit", u"Init Device Settings (2nd)", "Shift + Control + Back"},
      {u"Edit", u"Open Editor", "Control + Return"},
  };
  for (const auto& sample : samples) {
    const TKeyboardKey key = mBindings.KeyOf(name, TString(sample.mTopic), TString(sample.mName));
    // A binding without a key has key code -1, which is turned into an empty string here to match
    // the "" of "Delete Device Chain".
    EXPECT_EQ(key.KeyCode() == -1 ? std::string() : DeviceViewUtf8(key.ToString()), sample.mKey)
        << DeviceViewUtf8(TString(sample.mName));
  }
  // Two names may share one function, and then both run the same command. An unknown name gives
  // null, so a caller has to check before using the result.
  EXPECT_EQ(DeviceChainBindingFunction(u"Copy Device Settings"), DeviceChainBindingFunction(u"Copy Device"));
  EXPECT_EQ(DeviceChainBindingFunction(u"No Such Binding"), nullptr);
}

// The selection goes 2, 3, 4, stays at 4 at the end of the chain and comes back to 3. Return is
// bound as well, but not for repeats, so a repeated Return must report that nothing ran.
TEST_F(FilterDeviceChainKeysTest, LeftAndRightStepTheFocusedChainsSelectionAlsoOnRepeat) {
  TCapturingChainView& view = ShowChain(Chain());
  view.TakeFocus();
  Chain().SelectDevice(&Device(2));
  EXPECT_TRUE(PressKey(mBindings, kRight, 0));
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 3);
  EXPECT_TRUE(PressKey(mBindings, kRight, 0, true));
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 4);
  PressKey(mBindings, kRight, 0, true);
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 4) << "no wrapping";
  PressKey(mBindings, kLeft, 0, true);
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 3);
  EXPECT_FALSE(PressKey(mBindings, kReturn, 0, true)) << "a repeat runs only repeating bindings";
  // A key release runs nothing.
  mBindings.InvokeBindings(typeid(TFilterDeviceChainView), TKeyboardKey(kRight, 0), 1, false);
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 3);
}

TEST_F(FilterDeviceChainKeysTest, DeviceCommandsSkipTheMixerWhereTheyMustAndSelectAsTheyShould) {
  TTestDeviceClipboard clipboard;
  TCapturingChainView& view = ShowChain(Chain());
  view.TakeFocus();

  Chain().SelectDevice(&Device(0));
  PressKey(mBindings, kLetterX, kControl);
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"})) << "cut on the mixer";
  // A cut that is refused must not copy either, or it would replace what the clipboard held.
  EXPECT_TRUE(clipboard.mBytes.empty());
  PressKey(mBindings, kDelete, 0);
  EXPECT_EQ(Chain().DeviceCount(), 5);

  Chain().SelectDevice(&Device(2));
  PressKey(mBindings, kLetterX, kControl);
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "C", "D"}));
  // C moves into the place B left, so the index stays 2 while the device behind it changes.
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 2) << "the next one";
  EXPECT_FALSE(clipboard.mBytes.empty());

  // With nothing selected there is no place to paste after, so B goes to the end, index 4, and
  // becomes the selection.
  Chain().SelectDevice(nullptr);
  PressKey(mBindings, kLetterV, kControl);
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "C", "D", "B"})) << "appended";
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 4);
  mSong->Undo();
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "C", "D"}));

  // Deleting down to one device left selects none anew.
  Chain().SelectDevice(&Device(3));
  PressKey(mBindings, kDelete, 0);
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 2);
  PressKey(mBindings, kDelete, 0);
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A"}));
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 1);
  PressKey(mBindings, kDelete, 0);
  EXPECT_EQ(ChainState(), (TNames{"Mixer"}));
  EXPECT_EQ(Chain().SelectedDeviceIndex(), -1);
  mSong->Undo();
  Chain().SelectDevice(&Device(1));

  // Exactly one half counts as bypassed.
  Chain().SelectDevice(&Device(1));
  // The value has to be above one half to count as active. At 0.5 the toggle therefore switches
  // the device on, to 1.0, and the next press takes it to 0.0.
  Device(1).IsActiveParameter()->mValue.SetValue(0.5f);
  PressKey(mBindings, kReturn, 0);
  EXPECT_FLOAT_EQ(Device(1).IsActiveParameter()->mValue.Value(), 1.0f);
  PressKey(mBindings, kReturn, 0);
  EXPECT_FLOAT_EQ(Device(1).IsActiveParameter()->mValue.Value(), 0.0f);
  mSong->Undo();
  EXPECT_FLOAT_EQ(Device(1).IsActiveParameter()->mValue.Value(), 1.0f);
}

TEST_F(FilterDeviceChainKeysTest, DeletingTheFirstOfThreeWithoutMixerSelectsIndexOne) {
  const TPtr<TRodudiDevice> rodudi(new TRodudiDevice());
  Chain().InsertDevice(rodudi.Get(), 1, true);
  TFilterDeviceContainer& inner = rodudi->Chain(0);
  TPanelTestDevice* x = AppendPanel(inner, "X");
  AppendPanel(inner, "Y");
  TPanelTestDevice* z = AppendPanel(inner, "Z");
  ShowChain(Chain());
  TCapturingChainView& innerView = *dynamic_cast<TRodudiTestView&>(ViewOf(*rodudi)).mInner;
  innerView.TakeFocus();
  inner.SelectDevice(x);
  PressKey(mBindings, kDelete, 0);
  ASSERT_EQ(inner.DeviceCount(), 2);
  // X was at 0 and the new selection is held to 1 or above. With Y at 0 and Z at 1 left over, Z is
  // picked and not Y, which took X's place.
  EXPECT_EQ(inner.GetSelectedDevice(), z) << "the clamp leaves index 0 out, even without a mixer";
}

// The route depends on mIsMaximized: a minimised device asks through the text question, a
// maximised one edits in its header. The script supplies first a cancel and then an accepted empty
// text, which must have different results.
TEST_F(FilterDeviceChainKeysTest, RenameAsksForMinimisedDevicesKeepsTheNameOnCancelAndOpensTheFieldOtherwise) {
  TCapturingChainView& view = ShowChain(Chain());
  view.TakeFocus();
  Chain().SelectDevice(&Device(2));
  Device(2).mIsMaximized = false;
  mSong->ClearUndoHistory();

  TTextAnswers::sAnswers = {{false, ""}};
  PressKey(mBindings, kLetterR, kControl);
  EXPECT_EQ(TTextAnswers::sAsked, (TNames{"Rename Device:B"}));
  EXPECT_EQ(DeviceViewUtf8(Device(2).mCustomDeviceName.Value()), "B") << "cancelled";
  EXPECT_FALSE(mSong->CanUndo());

  TTextAnswers::sAnswers = {{true, ""}};
  PressKey(mBindings, kLetterR, kControl);
  EXPECT_TRUE(Device(2).mCustomDeviceName.Value().IsEmpty()) << "an entered empty name clears it";
  EXPECT_EQ(ViewOf(Device(2)).HeaderTitle(), Device(2).GetDisplayName());
  // rfind with position 0 tests for a prefix. Without a custom name the title falls back to the
  // display name, which begins with "Panel Test".
  EXPECT_EQ(DeviceViewUtf8(ViewOf(Device(2)).HeaderTitle()).rfind("Panel Test", 0), 0u);
  mSong->Undo();
  EXPECT_EQ(DeviceViewUtf8(Device(2).mCustomDeviceName.Value()), "B");

  Device(2).mIsMaximized = true;
  // Cleared so that an empty log afterwards proves that the maximised device raised no question.
  TTextAnswers::sAsked.clear();
  PressKey(mBindings, kLetterR, kControl);
  EXPECT_TRUE(TTextAnswers::sAsked.empty());
  TTextField* field = ViewOf(Device(2)).Header()->RenameField();
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->IsEditing());
}

TEST_F(FilterDeviceChainKeysTest, AnEmptyChainsMenuOffersOnlyLoadingAndPastingFromFullClipboards) {
  TCapturingChainView& view = ShowChain(Chain());
  {
    // The scope is closed before the test goes on, so the removal is a finished step by the time
    // the menu opens. The mixer stays, and its view serves as the reference for the click.
    const TManeuverScope step(mSong.Get());
    Chain().RemoveAllDevices();
  }
  Chain().SelectDevice(nullptr);
  const TRectT<int> mixer = Content().DeviceViews().at(0)->AbsoluteRect();
  ClickAt(mixer.mX + mixer.mWidth + 40, 60, true);
  ASSERT_EQ(view.mMenus.size(), 1u);
  EXPECT_EQ(view.mTitles.back(), "Device Chain");
  // The list has four captions; the two literals in the middle join into one, the "Device Chain"
  // entry with its sub-entries. In that submenu Load... is the one entry without "(off)", since
  // there are no devices to act on and nothing to paste.
  EXPECT_EQ(Captions(view.mMenus.back()),
            (TNames{"Paste(off)",
                    "-Device Chain[Cut(off),Copy(off),Paste(off),Append(off),Delete(off),-Combine into Rodudi(off),-Load...,"
                    "Save As...(off),]",
                    "-Minimize All", "Maximize All"}));
  EXPECT_EQ(Chain().SelectedDeviceIndex(), -1) << "the mixer's view is never picked";
}

TEST_F(FilterDeviceChainKeysTest, ARightClickInTheGapSelectsTheDeviceLeftOfItAndMenusActOnTheChainUnderTheMouse) {
  mSong->InsertTrack(1);
  TTrackFilterDeviceChain& other = mSong->Tracks().At(1)->FilterDevices();
  AppendPanel(other, "Q");
  mSong->ClearUndoHistory();
  TCapturingChainView& first = ShowChain(Chain());
  first.TakeFocus();
  const TRectT<int> b = ViewOf(Device(2)).AbsoluteRect();
  // Neighbouring views are 8 pixels apart, so 4 pixels past B's right edge is in the middle of the
  // gap and over no view. The menu is still recorded by B's view, as if B itself had been clicked.
  ClickAt(b.mX + b.mWidth + 4, b.mY + 60, true);
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 2) << "the device left of the gap";
  const auto& bView = dynamic_cast<const TPanelTestView&>(ViewOf(Device(2)));
  ASSERT_EQ(bView.mMenus.size(), 1u);
  const TNames captions = Captions(bView.mMenus.back());
  // "Cut," with no "(off)" before the comma shows that the chain commands are enabled here, unlike
  // in the menu of an empty chain.
  EXPECT_NE(std::find_if(captions.begin(), captions.end(),
                         [](const std::string& caption) { return caption.rfind("-Device Chain[Cut,", 0) == 0; }),
            captions.end());

  // The other chain's menu opens with the focus still on the first; its entry runs while the
  // pointer is over the second chain and acts there.
  ShowChain(other, 150);
  first.TakeFocus();
  const TRectT<int> q = ViewOf(*other.GetDevice(1), 1).AbsoluteRect();
  const TPointT<int> gap{q.mX + q.mWidth + 4, q.mY + 60};
  PlacePointer(gap.mX, gap.mY);
  // The menu is opened by a direct call and not by a click, so no mouse press comes between and
  // the focus stays where TakeFocus put it.
  Content(1).ShowContextMenu(gap);
  const auto& qView = dynamic_cast<const TPanelTestView&>(ViewOf(*other.GetDevice(1), 1));
  ASSERT_EQ(qView.mMenus.size(), 1u);
  TMenuEntry* chainMenu = FindEntry(qView.mMenus.back(), "Device Chain");
  ASSERT_NE(chainMenu, nullptr);
  // Searched within the chain's submenu, because a search of the whole menu could stop at an entry
  // of the same name further up.
  TMenuEntry* chainDelete = FindEntry(chainMenu->mSubEntries, "Delete");
  ASSERT_NE(chainDelete, nullptr);
  chainDelete->Invoke();
  EXPECT_EQ(other.DeviceCount(), 1);
  EXPECT_EQ(ChainState(), (TNames{"Mixer", "A", "B", "C", "D"})) << "the focused chain is left alone";
  mSong->Undo();
  EXPECT_EQ(other.DeviceCount(), 2);
}

// The dialogs are scripted, but the file is really written to the test's folder and then read by
// an outside program.
TEST_F(FilterDeviceChainKeysTest, SavingTheChainWritesItsFileAndACancelledLoadChangesNothing) {
  RegisterAllDocumentTranslators();
  TDocumentFiles files;
  TDocumentFilesHook::Register(&files);
  TScriptedFileDialogs dialogs;
  SetSystemDialogs(&dialogs);
  TCapturingChainView& view = ShowChain(Chain());
  view.TakeFocus();
  const TString path = PathIn("Saved.xkvt");
  dialogs.mAnswer = path;
  view.SaveChainPreset();
  // Unregistered before the first ASSERT: a failing one returns from the test at once, and the
  // hook would be left pointing at the local files object.
  TDocumentFilesHook::Unregister(&files);
  ASSERT_EQ(dialogs.mRequests.size(), 1u);
  EXPECT_EQ(DeviceViewUtf8(dialogs.mRequests[0].mTitle), "Save Device Chain Preset");
  EXPECT_EQ(DeviceViewUtf8(dialogs.mRequests[0].mProposedName), "Untitled Device Chain");
  const std::string file = DeviceViewUtf8(path);
  ASSERT_TRUE(std::filesystem::exists(file));
  // The exit status is 0 when xmllint can parse the file as well-formed XML. The tool has to be
  // installed where the tests run; the quotes keep a folder name with spaces in one piece.
  EXPECT_EQ(std::system(("xmllint --noout '" + file + "' 2> /dev/null").c_str()), 0);

  // An empty answer makes the scripted dialog report a cancel. The request is still recorded, so
  // its title can be checked, while the chain and the undo list have to stay as they were.
  dialogs.mAnswer = TString();
  mSong->ClearUndoHistory();
  view.LoadChainPreset();
  EXPECT_EQ(DeviceViewUtf8(dialogs.mRequests.back().mTitle), "Load Device Chain Preset");
  EXPECT_EQ(Chain().DeviceCount(), 5);
  EXPECT_FALSE(mSong->CanUndo());
}

}  // namespace
