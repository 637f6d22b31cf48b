/*
 * Builds the sample editor page and the table of named commands that keys and buttons run on it. A
 * command looks up the current page and calls one of its methods inside one undo step of the song;
 * the page's own icon buttons find their actions in the same table. The page stacks a control bar,
 * the wave between two rulers, a scroll row and a tools row in one column. Scroll position and
 * visible length live in the selected sample, so the scroll bar reads and writes them through the
 * page, which then refreshes the wave. Child views call back through a weak reference to the page,
 * and the destructor takes back the notifiers it registered on the song and the visible length.
 */
#include "views/sample_editor/SampleEditorView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/keyboard/KeyboardBindings.h"
#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "formats/documents/InstrumentFiles.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/ViewKeyBindings.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/Sample.h"
#include "model/sample_editing/OnsetSampleSlicer.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/song/KorvaneSong.h"
#include "views/browser/FileListView.h"
#include "views/files/FileHandler.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleEditorControlBar.h"
#include "views/sample_editor/SampleEditorToolsView.h"
#include "views/sample_editor/SampleMarkerViews.h"
#include "views/sample_editor/SampleRecordDialog.h"
#include "views/sample_editor/SampleTimeRuler.h"
#include "views/sample_editor/SampleWaveView.h"
#include "views/sample_editor/SliceRenderToPhrase.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

namespace {
// Named, so that its short names stay apart from those of the files a unity build joins.
namespace sample_editor_view {

using TPage = TSampleEditorView;
using TProcessor = TSampleProcessor;

// The one event kind the commands act on. RunOnPage drops the others before it looks for a page or
// opens an undo step.
constexpr uint32_t kPressed = 0;

// ---- the named commands

// Each command is one undo step of the song (a view-state change records nothing).
template <class TFunction>
void RunOnPage(uint32_t kind, TFunction function) {
  if (kind != kPressed) {
    return;
  }
  // Without a current page the command does nothing, so a key binding may fire at a time when no
  // sample editor exists.
  if (TPage* view = TPage::Instance()) {
    // Holds a reference to the page while the command runs, in case the command causes its other
    // owners to let go. It is declared before the undo scope, so the scope closes first and the
    // page is released last.
    const TPtr<TPage> keep(view);
    const TManeuverScope step(view->GetSong());
    function(*view);
  }
}

// The page method is a template argument and not a captured value, so each instantiation is a
// plain function whose address fits the command table. The repeat flag is dropped here; only the
// cursor moves below pass it on.
template <void (TPage::*Operation)()>
void PageCommand(uint32_t kind, bool) {
  RunOnPage(kind, [](TPage& view) { (view.*Operation)(); });
}

// Passes the repeat flag on, so that MoveCursor can tell a held key from a fresh press.
template <int Move>
void MoveCommand(uint32_t kind, bool isRepeat) {
  RunOnPage(kind, [isRepeat](TPage& view) { view.MoveCursor(Move, isRepeat); });
}

template <int Move>
void BigMoveCommand(uint32_t kind, bool isRepeat) {
  RunOnPage(kind, [isRepeat](TPage& view) { view.MoveCursorBigStep(Move, isRepeat); });
}

// The processing kind is fixed at compile time, which gives each kind its own function address
// although they all end in Process.
template <int Kind>
void ProcessCommand(uint32_t kind, bool) {
  RunOnPage(kind, [](TPage& view) { view.Process(Kind); });
}

// One row of the processing table. The kind appears twice, as the template argument inside
// mFunction and as mKind: the first is what runs, the second is what BuildCommands tests. Both
// must name the same kind, or the test would decide about a different operation than the one the
// command starts.
struct TProcessCommand {
  const char16_t* mName;
  TKeyBindingFunction mFunction;
  int mKind;
};

// Starts with the commands that are always offered, then appends those processing commands whose
// operation can run. Names are the lookup keys for FindSampleEditorCommand, so they must be unique
// and spelled exactly as the callers spell them.
std::vector<TSampleEditorCommand> BuildCommands() {
  std::vector<TSampleEditorCommand> commands{
      {u"Move Cursor Left", &MoveCommand<TPage::kMoveLeft>},
      {u"Move Cursor Right", &MoveCommand<TPage::kMoveRight>},
      {u"Move Cursor Up", &MoveCommand<TPage::kMoveUp>},
      {u"Move Cursor Down", &MoveCommand<TPage::kMoveDown>},
      {u"Move Cursor Left Big Step", &BigMoveCommand<TPage::kMoveLeft>},
      {u"Move Cursor Right Big Step", &BigMoveCommand<TPage::kMoveRight>},
      {u"Move Cursor to Sample Start", &MoveCommand<TPage::kMoveSampleStart>},
      {u"Move Cursor to Sample End", &MoveCommand<TPage::kMoveSampleEnd>},
      {u"Move Cursor to Visible Start", &MoveCommand<TPage::kMoveVisibleStart>},
      {u"Move Cursor to Visible End", &MoveCommand<TPage::kMoveVisibleEnd>},
      {u"Move Cursor to Visible Start and Select", &MoveCommand<TPage::kMoveVisibleStart>},
      {u"Move Cursor to Visible End and Select", &MoveCommand<TPage::kMoveVisibleEnd>},
      {u"Zoom In", &PageCommand<&TPage::ZoomIn>},
      {u"Zoom Out", &PageCommand<&TPage::ZoomOut>},
      {u"Zoom In Vertical", &PageCommand<&TPage::ZoomInVertical>},
      {u"Zoom Out Vertical", &PageCommand<&TPage::ZoomOutVertical>},
      {u"Zoom Selection", &PageCommand<&TPage::ZoomToSelection>},
      {u"Zoom Out Full", &PageCommand<&TPage::ShowWholeSample>},
      {u"Select All", &PageCommand<&TPage::SelectAll>},
      {u"Unselect All", &PageCommand<&TPage::UnselectAll>},
      {u"Select Loop", &PageCommand<&TPage::SelectLoop>},
      {u"Select Current Slice", &PageCommand<&TPage::SelectCurrentSlice>},
      {u"Begin Selection", &PageCommand<&TPage::BeginSelection>},
      {u"End Selection", &PageCommand<&TPage::EndSelection>},
      {u"Select All Slice Markers", &PageCommand<&TPage::SelectAllSliceMarkers>},
      {u"Delete", &PageCommand<&TPage::Delete>},
      {u"2nd Delete", &PageCommand<&TPage::Delete>},
      {u"Set Loop Start/Range", &PageCommand<&TPage::SetLoopStartOrRange>},
      {u"Set Loop End/Range", &PageCommand<&TPage::SetLoopEndOrRange>},
      {u"Load Sample", &PageCommand<&TPage::LoadSample>},
      {u"Save Sample As", &PageCommand<&TPage::SaveSampleAs>},
      {u"Add Slice Marker", &PageCommand<&TPage::AddSliceMarker>},
      {u"Delete Slice Marker", &PageCommand<&TPage::DeleteSelectedSliceMarkers>},
      {u"Delete All Slice Markers", &PageCommand<&TPage::DeleteAllSliceMarkers>},
      {u"Detect Beats", &PageCommand<&TPage::DetectBeats>},
      {u"Toggle Slice Tool", &PageCommand<&TPage::ToggleSliceTool>},
      {u"Render Slices to Phrase", &PageCommand<&TPage::RenderSlicesToPhrase>},
      {u"Destructively Render Slices", &PageCommand<&TPage::DestructivelyRenderSlices>},
      {u"Play Sample", &PageCommand<&TPage::PlaySample>},
      {u"Play Selection", &PageCommand<&TPage::PlaySelection>},
      {u"Stop Playing Selection", &PageCommand<&TPage::StopPlayingSelection>},
      {u"Play/Stop Selection", &PageCommand<&TPage::PlayStopSelection>},
      {u"Mix Paste", &PageCommand<&TPage::OpenMixPasteDialog>},
      {u"Adjust Volume", &PageCommand<&TPage::OpenAdjustVolumeDialog>},
      {u"Insert Silence", &PageCommand<&TPage::InsertSilence>},
      {u"Create or Adjust Type", &PageCommand<&TPage::CreateOrAdjustSampleType>},
  };
  // The processing commands; a kind whose operation is not there yet offers no command.
  const TProcessCommand processing[] = {
      {u"Cut", &ProcessCommand<TProcessor::kCut>, TProcessor::kCut},
      {u"Copy", &ProcessCommand<TProcessor::kCopy>, TProcessor::kCopy},
      {u"Paste", &ProcessCommand<TProcessor::kPaste>, TProcessor::kPaste},
      {u"Trim", &ProcessCommand<TProcessor::kTrim>, TProcessor::kTrim},
      {u"Copy Into New Sample", &ProcessCommand<TProcessor::kCopyIntoNewSample>, TProcessor::kCopyIntoNewSample},
      {u"Copy Into New Instrument", &ProcessCommand<TProcessor::kCopyIntoNewInstrument>,
       TProcessor::kCopyIntoNewInstrument},
      {u"Reverse", &ProcessCommand<TProcessor::kReverse>, TProcessor::kReverse},
      {u"XReverse", &ProcessCommand<TProcessor::kCrossReverse>, TProcessor::kCrossReverse},
      {u"Cross Fade", &ProcessCommand<TProcessor::kCrossFade>, TProcessor::kCrossFade},
      {u"Cross Fade Loop", &ProcessCommand<TProcessor::kCrossFadeLoop>, TProcessor::kCrossFadeLoop},
      {u"Normalize Volume", &ProcessCommand<TProcessor::kNormalize>, TProcessor::kNormalize},
      {u"DC Adjust", &ProcessCommand<TProcessor::kDcAdjust>, TProcessor::kDcAdjust},
      {u"Fade In", &ProcessCommand<TProcessor::kFadeIn>, TProcessor::kFadeIn},
      {u"Fade In Log", &ProcessCommand<TProcessor::kFadeInLogarithmic>, TProcessor::kFadeInLogarithmic},
      {u"Fade Out", &ProcessCommand<TProcessor::kFadeOut>, TProcessor::kFadeOut},
      {u"Fade Out Log", &ProcessCommand<TProcessor::kFadeOutLogarithmic>, TProcessor::kFadeOutLogarithmic},
      {u"Smooth", &ProcessCommand<TProcessor::kSmooth>, TProcessor::kSmooth},
      {u"Process DSP FX", &ProcessCommand<TProcessor::kProcessDeviceChain>, TProcessor::kProcessDeviceChain},
      {u"Mute", &ProcessCommand<TProcessor::kMute>, TProcessor::kMute},
      {u"Invert Phase", &ProcessCommand<TProcessor::kInvert>, TProcessor::kInvert},
      {u"Swap Stereo Channels", &ProcessCommand<TProcessor::kSwapStereoChannels>, TProcessor::kSwapStereoChannels},
  };
  for (const TProcessCommand& command : processing) {
    // The test is made once, while the list is built, and the list is then kept for good. A kind
    // without a run function gets no entry, so a lookup of its name yields null.
    if (TProcessor::Operation(command.mKind).mRun) {
      commands.push_back({command.mName, command.mFunction});
    }
  }
  return commands;
}

// ---- building the page

TBitmap* PageBitmap(const char16_t* path) {
  // Can yield null, which NewIconButton checks for; the button is then made without a picture but
  // keeps its size, tooltip and action.
  return TBitmapCache::FindRecolorableBitmap<TSampleEditorView, 0>(TString(path));
}

// Makes a button of fixed width and of the scroll bar's height that runs a named command. The
// command name must match the table exactly, because an unknown name sets a null action without
// any message.
TPtr<TButton> NewIconButton(const char16_t* icon, const char16_t* tooltip, int width, const char16_t* command) {
  TPtr<TButton> button(new TButton());
  if (TBitmap* bitmap = PageBitmap(icon)) {
    button->SetBitmaps(bitmap, bitmap, true);
  }
  button->SetSize(width, TPage::kScrollBarHeight);
  // The size alone would not last through a layout pass that stretches children, so the same
  // numbers are also given as fixed lengths.
  button->SetLengthPolicies(new TFixedLength(width), new TFixedLength(TPage::kScrollBarHeight));
  button->SetTooltip(TString(tooltip));
  button->SetAction(FindSampleEditorCommand(TString(command)));
  return button;
}

// Pins the height and leaves the width to the layout. A view that has no width yet gets 1 pixel,
// so it never starts out with an empty or negative width.
void FixHeight(::TView& view, int height) {
  view.SetSize(std::max(1, view.Width()), height);
  view.SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(height));
}

}  // namespace sample_editor_view
}  // namespace

using namespace sample_editor_view;

// ---- the named commands ---------------------------------------------------------------------------

const std::vector<TSampleEditorCommand>& SampleEditorCommands() {
  // Built on the first call and kept until the program ends, so references to the list and its
  // entries stay valid. The language makes this first initialisation happen exactly once, even
  // with several callers.
  static const std::vector<TSampleEditorCommand> commands = BuildCommands();
  return commands;
}

// Searches the list from the front and compares whole names, so "Fade In" does not find "Fade In
// Log". Returns null for a name that is not in the list, which includes processing commands left
// out by BuildCommands.
TKeyBindingFunction FindSampleEditorCommand(const TString& name) {
  for (const TSampleEditorCommand& command : SampleEditorCommands()) {
    if (name == TString(command.mName)) {
      return command.mFunction;
    }
  }
  return nullptr;
}

bool SampleClipboardHasData() { return TSampleProcessor::SampleClipboardHasContent(); }

// ---- construction ---------------------------------------------------------------------------------

TSampleEditorView::TSampleEditorView(TKorvaneSong* song, const TEditorDoors& doors)
    : mSong(song), mAudioSettings(doors.mAudioSettings) {
  // May be null. The rulers are then given a null format pointer instead of the address of a
  // preference.
  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  mWaveView = new TSampleWaveView(song, doors);
  mWaveView->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(0, -1));
  // The callbacks below capture this weak reference and not the page itself. They test it at each
  // call, so a child view that outlives the page gets "false" or no action, and no callback keeps
  // the page alive in a reference cycle.
  const TWeakPtr<TSampleEditorView> self(this);
  mWaveView->mContextMenuRequest = [self](const TPointT<int>& point) {
    if (TSampleEditorView* view = self.Get()) {
      view->ShowContextMenu(point);
    }
  };
  mWaveView->mSliceToolEnabled = [self] {
    const TSampleEditorView* view = self.Get();
    return view && view->SliceToolEnabled();
  };
  mWaveView->mCreateSampleRequest = [self] {
    if (TSampleEditorView* view = self.Get()) {
      view->CreateOrAdjustSampleType();
    }
  };
  // The slice markers' menu runs the page's renderings.
  TSampleSliceMarkerViewList& markers = mWaveView->SliceMarkerViews();
  markers.mRenderSlicesToPhrase = [self] {
    if (TSampleEditorView* view = self.Get()) {
      view->RenderSlicesToPhrase();
    }
  };
  markers.mDestructivelyRenderSlices = [self] {
    if (TSampleEditorView* view = self.Get()) {
      view->DestructivelyRenderSlices();
    }
  };
  // A free function that needs no page, so unlike the two callbacks above it has no weak reference
  // to test.
  markers.mRenderOptionEntries = &AddSliceRenderOptionEntries;
  // The sample processor is created further down in this constructor. That works because the
  // callback asks the page for it when a segment is drawn, not when the callback is set.
  mWaveView->mDrawSegment = [self](int channel, int first, int last, float firstValue, float lastValue) {
    if (TSampleEditorView* view = self.Get()) {
      view->GetSampleProcessor().DrawInSample(channel, first, last, firstValue, lastValue);
    }
  };
  // Each ruler is tied to its own format preference, so the upper and the lower one can show
  // different units.
  mUpperRuler =
      new TSampleEditorTimeView(song, prefs ? &prefs->mUpperRulerFormat : nullptr, true, doors.mTiming);
  FixHeight(*mUpperRuler, kRulerHeight);
  mLowerRuler =
      new TSampleEditorTimeView(song, prefs ? &prefs->mLowerRulerFormat : nullptr, false, doors.mTiming);
  FixHeight(*mLowerRuler, kRulerHeight);

  mWaveColumn = new TDynamicColumnLayoutView();
  mWaveColumn->SetBackgroundStyle(2);
  mWaveColumn->SetMargins(4, 4, 4, 4);
  mWaveColumn->InsertChild(mUpperRuler.Get(), 0);
  mWaveColumn->InsertChild(mWaveView.Get(), 1);
  mWaveColumn->InsertChild(mLowerRuler.Get(), 2);
  mWaveColumn->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(0, -1));

  // These values hold no numbers of their own: the scroll bar's position and visible length go
  // through the page's getters and setters to the selected sample, and the total is read-only. The
  // visible length is also kept as a member, because the page subscribes to it below and has to
  // unsubscribe in the destructor.
  auto* position = new TLinkedViewValue<int>(this, {this, &TSampleEditorView::DisplayStart},
                                             {this, &TSampleEditorView::SetDisplayStart});
  mVisibleLength = new TLinkedViewValue<int>(this, {this, &TSampleEditorView::DisplayLength},
                                             {this, &TSampleEditorView::SetDisplayLength});
  auto* total = new TConstLinkedViewValue<int>(this, {this, &TSampleEditorView::TotalLength});
  mScrollBar = new TZoomableScrollBar(position, mVisibleLength, total);
  FixHeight(*mScrollBar, kScrollBarHeight);
  mScrollBar->SetEnableCondition([self] {
    const TSampleEditorView* view = self.Get();
    return view && view->HasData();
  });

  mViewAllButton = NewIconButton(u"Icons/SampleEd_ViewAll.bmp", u"View the whole sample.", 20, u"Zoom Out Full");
  // There is something to reset when the wave is zoomed in along time or its vertical factor
  // differs from 1. HasData comes first, because SelectedSample may be null and is dereferenced
  // here without a test of its own.
  mViewAllButton->SetEnableCondition([self] {
    const TSampleEditorView* view = self.Get();
    return view && view->HasData() &&
           (view->mWaveView->IsZoomedIn() || view->SelectedSample()->mVZoomFactor.Value() != 1.0f);
  });
  mZoomInVerticalButton =
      NewIconButton(u"Icons/SampleEd_VZoomIn.bmp", u"Zoom In Vertical.", 22, u"Zoom In Vertical");
  mZoomInVerticalButton->mAutoRepeat = true;
  mZoomInVerticalButton->SetEnableCondition([self] {
    const TSampleEditorView* view = self.Get();
    return view && view->HasData();
  });
  mZoomOutVerticalButton =
      NewIconButton(u"Icons/SampleEd_VZoomOut.bmp", u"Zoom Out Vertical.", 22, u"Zoom Out Vertical");
  mZoomOutVerticalButton->mAutoRepeat = true;
  // A vertical factor of 1 is the fully zoomed out end: at 0.5 the button is enabled, at 1.0 it is
  // disabled. As above, HasData must be tested before the sample is used.
  mZoomOutVerticalButton->SetEnableCondition([self] {
    const TSampleEditorView* view = self.Get();
    return view && view->HasData() && view->SelectedSample()->mVZoomFactor.Value() < 1.0f;
  });
  mButtonRow = new TDynamicRowLayoutView();
  mButtonRow->InsertChild(mViewAllButton.Get(), 0);
  ::TView* divider = mButtonRow->AddBackgroundView({0, 0}, {3, kScrollBarHeight}, 22);
  divider->SetLengthPolicies(new TFixedLength(3), new TFixedLength(kScrollBarHeight));
  mButtonRow->InsertChild(mZoomInVerticalButton.Get(), mButtonRow->ChildCount());
  mButtonRow->InsertChild(mZoomOutVerticalButton.Get(), mButtonRow->ChildCount());
  // Measured once the buttons and the divider are in the row, then frozen as its fixed width. The
  // parts alone take 20 + 3 + 22 + 22 = 67 pixels; the scroll bar, whose width is not fixed, gets
  // what remains. A button added after this point would not be counted.
  const TPointT<int> buttons = mButtonRow->ContentSize();
  mButtonRow->SetSize(buttons.mX, buttons.mY);
  mButtonRow->SetLengthPolicies(new TFixedLength(buttons.mX), new TFixedLength(kScrollBarHeight));

  mScrollRow = new TDynamicRowLayoutView();
  mScrollRow->SetBackgroundStyle(2);
  mScrollRow->SetMargins(2, 2, 2, 2);
  mScrollRow->InsertChild(mScrollBar.Get(), 0);
  mScrollRow->InsertChild(mButtonRow.Get(), 1);
  // The height is taken from the content, so it has to be read after the margins are set and both
  // children are inserted.
  FixHeight(*mScrollRow, mScrollRow->ContentSize().mY);

  // The control bar row and the tools row are still empty here. Their fixed heights let the page
  // column be measured correctly before the strips are inserted at the end of the constructor.
  mControlBar = new TDynamicRowLayoutView();
  FixHeight(*mControlBar, kControlBarHeight);
  mToolsRow = new TDynamicRowLayoutView();
  FixHeight(*mToolsRow, kToolsRowHeight);

  mPageColumn = new TDynamicColumnLayoutView();
  mPageColumn->SetBackgroundStyle(6);
  mPageColumn->SetMargins(6, 6, 6, 6);
  mPageColumn->SetSpacing(2);
  mPageColumn->InsertChild(mControlBar.Get(), 0);
  mPageColumn->InsertChild(mWaveColumn.Get(), 1);
  mPageColumn->InsertChild(mScrollRow.Get(), 2);
  mPageColumn->InsertChild(mToolsRow.Get(), 3);
  InsertChild(mPageColumn.Get(), 0);
  // Gives the page a first size that fits its parts. The wave view, the scroll bar and the page
  // column must exist by now, because OnResized uses all three.
  const TPointT<int> content = mPageColumn->ContentSize();
  SetSize(content.mX, content.mY);

  mSampleProcessor = new TSampleProcessor(mWaveView.Get(), song);
  // The page can be built without a song; it then has no selected sample and nothing to follow.
  // With a song, the sample already selected is taken over by hand, since the notifier reports
  // later changes only.
  if (song) {
    song->SelectedSampleChangedObservable().AddDidChangeNotifier<&TSampleEditorView::FollowSelectedSample>(
        this, TObservable::kDeliverDirect);
    mShownSample = song->GetSelectedSample();
  }
  // Zooming changes how many frames one pixel covers, and the scroll step is derived from that, so
  // it is worked out again whenever the visible length changes.
  mVisibleLength->AddDidChangeNotifier<&TSampleEditorView::UpdateScrollStep>(this, TObservable::kDeliverDirect);

  // The strips run the page's commands, so they come when the page has its parts.
  mControlBarView = new TSampleEditorControlBarView(this, doors.mAudioSettings);
  mControlBarView->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kControlBarHeight));
  mControlBar->InsertChild(mControlBarView.Get(), 0);
  mToolsView = new TSampleEditorToolsView(this);
  mToolsView->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kToolsRowHeight));
  mToolsRow->InsertChild(mToolsView.Get(), 0);
  UpdateScrollStep();
}

TSampleEditorView::~TSampleEditorView() {
  // The control bar watches the page's slice tool: it lets go while the page is whole.
  mControlBarView->ReleaseEditor();
  if (mVisibleLength) {
    mVisibleLength->RemoveDidChangeNotifier<&TSampleEditorView::UpdateScrollStep>(this);
  }
  // The song can be null, and then there is no subscription to take back. Otherwise it must be
  // removed, since the song can outlive the page and would notify a destroyed object.
  if (TKorvaneSong* song = mSong.Get()) {
    song->SelectedSampleChangedObservable().RemoveDidChangeNotifier<&TSampleEditorView::FollowSelectedSample>(this);
  }
  // Cuts these ways back into the page, in case something else still holds the wave view after the
  // page is gone.
  mWaveView->mContextMenuRequest = nullptr;
  mWaveView->mSliceToolEnabled = nullptr;
  mWaveView->mDrawSegment = nullptr;
  TSampleSliceMarkerViewList& markers = mWaveView->SliceMarkerViews();
  markers.mRenderSlicesToPhrase = nullptr;
  markers.mDestructivelyRenderSlices = nullptr;
  markers.mRenderOptionEntries = nullptr;
}

// ---- layout and following the selection -----------------------------------------------------------

void TSampleEditorView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The page column fills the whole page. A new width can change the frames per pixel, so the
  // scroll step follows after the layout and not before it.
  mPageColumn->SetPosition(0, 0);
  mPageColumn->SetSize(Width(), Height());
  UpdateScrollStep();
}

// One scroll step moves the wave by about 32 pixels, expressed in frames. At 10.5 frames per pixel
// that is 336 frames. Zoomed in to 0.01 frames per pixel, the product 0.32 is cut to 0 and raised
// to 1, so that a step still moves.
void TSampleEditorView::UpdateScrollStep() {
  mScrollBar->mStep = std::max(1, static_cast<int>(mWaveView->FramesPerPixel() * 32));
}

// The rulers follow the selected sample themselves; the page only remembers which one they show.
void TSampleEditorView::FollowSelectedSample() {
  const TKorvaneSong* song = mSong.Get();
  mShownSample = song ? song->GetSelectedSample() : nullptr;
  // The new sample brings its own visible length, and with it another number of frames per pixel.
  UpdateScrollStep();
}

// Asks the song each time and not mShownSample, so the answer is current even before
// FollowSelectedSample has run. Null without a song or without a selected sample; callers test the
// result or check HasData first.
TSample* TSampleEditorView::SelectedSample() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneSong* song = mSong.Get();
  return song ? song->GetSelectedSample() : nullptr;
}

bool TSampleEditorView::HasData() const { return mWaveView->HasSampleData(); }

// HasData guards the dereference: without sample data the answer is false and the sample is not
// touched.
bool TSampleEditorView::IsAlias() const { return HasData() && SelectedSample()->IsAlias(); }

// A bare cursor counts too, so true does not promise a range of frames.
bool TSampleEditorView::HasSelection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mWaveView->HasSelectionOrCursor();
}

// Without a sample, the start is 0 and both the visible and the total length are 1. The scroll bar
// then sees a range that is entirely visible, and no length of zero.
int TSampleEditorView::DisplayStart() const {
  const TSample* sample = SelectedSample();
  return sample ? sample->mDisplayStart.Value() : 0;
}

void TSampleEditorView::SetDisplayStart(int start) {
  SetDisplayMember(&TSample::mDisplayStart, &TSample::SetDisplayStart, start);
}

// Shared by the setters for start and visible length. The member pointer serves to compare with
// the current value, while the change itself goes through the sample's setter.
void TSampleEditorView::SetDisplayMember(TObservableBaseType<int> TSample::*member, void (TSample::*setter)(int),
                                         int value) {
  TSample* sample = SelectedSample();
  // Without a sample, without frames or with an unchanged value nothing happens. The scroll bar
  // can therefore write back the value it has just read without causing a refresh. The value is
  // handed on as it comes, with no range check at this point.
  if (sample && sample->FrameCount() > 0 && value != (sample->*member).Value()) {
    (sample->*setter)(value);
    mWaveView->RefreshAll();
  }
}

int TSampleEditorView::DisplayLength() const {
  const TSample* sample = SelectedSample();
  return sample ? sample->mDisplayLength.Value() : 1;
}

void TSampleEditorView::SetDisplayLength(int length) {
  SetDisplayMember(&TSample::mDisplayLength, &TSample::SetDisplayLength, length);
}

// The scroll bar counts in int while a sample's frame count can be larger, so the total is capped:
// 3,000,000,000 frames are reported as 2,147,483,647. A missing or empty sample reports 1.
int TSampleEditorView::TotalLength() const {
  const TSample* sample = SelectedSample();
  return sample && sample->FrameCount() > 0 ? static_cast<int>(std::min<int64_t>(sample->FrameCount(), INT32_MAX))
                                            : 1;
}

// ---- mouse -----------------------------------------------------------------------------------------

bool TSampleEditorView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> page = AbsoluteRect();
  const TRectT<int> wave = mWaveView->AbsoluteRect();
  // True in the strips left and right of the wave, at the wave's own height. The right edge is
  // exclusive: for a wave at x = 10 with a width of 780, both x = 9 and x = 790 lie beside it,
  // while 10 and 789 belong to the wave itself.
  const bool besideWave = x >= page.mX && x < page.mX + page.mWidth && y >= wave.mY && y < wave.mY + wave.mHeight &&
                          (x < wave.mX || x >= wave.mX + wave.mWidth);
  // The wave view decides whether it wants a press at this place. If not, the page reports the
  // press as unhandled.
  if (!besideWave || !mWaveView->WantsMouseCapture(x, y, modifiers)) {
    return false;
  }
  // Lets a selection drag begin just outside the wave. Capture goes to the wave view before it
  // gets the press, so the moves and the release that follow reach it as well. The coordinates are
  // passed on unclamped, so they may lie outside its rectangle.
  StartMouseCapture(mWaveView.Get(), x, y, modifiers);
  mWaveView->OnLeftButtonDown(x, y, modifiers);
  return true;
}

// The four wheel handlers hand the event to the wave view wherever on the page it arrives, so the
// wheel also works beside the wave. The wave view's answer is returned, and an event it declines
// stays unhandled.
bool TSampleEditorView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mWaveView->OnWheelUp(x, y, modifiers);
}

bool TSampleEditorView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mWaveView->OnWheelDown(x, y, modifiers);
}

bool TSampleEditorView::OnWheelLeft(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mWaveView->OnWheelLeft(x, y, modifiers);
}

bool TSampleEditorView::OnWheelRight(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mWaveView->OnWheelRight(x, y, modifiers);
}
