#include "views/sample_editor/SampleEditorView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/core/Ptr.h"
#include "base/desktop/FileDialogs.h"
#include "base/files/Directory.h"
#include "base/files/Path.h"
#include "base/text/ReadableException.h"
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
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/sample_editing/OnsetSampleSlicer.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/song/KorvaneSong.h"
#include "model/song/LumboSong.h"
#include "views/browser/FileListView.h"
#include "views/files/FileHandler.h"
#include "views/files/SavePaths.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleEditorControlBar.h"
#include "views/sample_editor/SampleEditorKeyBindings.h"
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
#include <typeinfo>
#include <vector>

namespace {
// Named, so that its short names stay apart from those of the files a unity build joins.
namespace sample_editor_view {

using TPage = TSampleEditorView;
using TProcessor = TSampleProcessor;

constexpr uint32_t kPressed = 0;
constexpr int kWholeChannels = 2;
constexpr float kVerticalZoomStep = 1.333f;
constexpr float kVerticalZoomFloor = 0.1f;
constexpr int kEditorMinimumZoomLength = 4;

// ---- the named commands

// Each command is one undo step of the song (a view-state change records nothing).
template <class TFunction>
void RunOnPage(uint32_t kind, TFunction function) {
  if (kind != kPressed) {
    return;
  }
  if (TPage* view = TPage::Instance()) {
    const TPtr<TPage> keep(view);
    const TManeuverScope step(view->GetSong());
    function(*view);
  }
}

template <void (TPage::*Operation)()>
void PageCommand(uint32_t kind, bool) {
  RunOnPage(kind, [](TPage& view) { (view.*Operation)(); });
}

template <int Move>
void MoveCommand(uint32_t kind, bool isRepeat) {
  RunOnPage(kind, [isRepeat](TPage& view) { view.MoveCursor(Move, isRepeat); });
}

template <int Move>
void BigMoveCommand(uint32_t kind, bool isRepeat) {
  RunOnPage(kind, [isRepeat](TPage& view) { view.MoveCursorBigStep(Move, isRepeat); });
}

template <int Kind>
void ProcessCommand(uint32_t kind, bool) {
  RunOnPage(kind, [](TPage& view) { view.Process(Kind); });
}

struct TProcessCommand {
  const char16_t* mName;
  TKeyBindingFunction mFunction;
  int mKind;
};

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
    if (TProcessor::Operation(command.mKind).mRun) {
      commands.push_back({command.mName, command.mFunction});
    }
  }
  return commands;
}

// ---- building the page

TBitmap* PageBitmap(const char16_t* path) {
  TBitmapCache* cache = TBitmapCache::Instance();
  if (!cache) {
    return nullptr;
  }
  try {
    return cache->RecolorableBitmapInSlot(typeid(TSampleEditorView).name(), TString(path), 0);
  } catch (const TReadableException&) {
    return nullptr;
  }
}

TPtr<TButton> NewIconButton(const char16_t* icon, const char16_t* tooltip, int width, const char16_t* command) {
  TPtr<TButton> button(new TButton());
  if (TBitmap* bitmap = PageBitmap(icon)) {
    button->SetBitmaps(bitmap, bitmap, true);
  }
  button->SetSize(width, TPage::kScrollBarHeight);
  button->SetLengthPolicies(new TFixedLength(width), new TFixedLength(TPage::kScrollBarHeight));
  button->SetTooltip(TString(tooltip));
  button->SetAction(FindSampleEditorCommand(TString(command)));
  return button;
}

void FixHeight(::TView& view, int height) {
  view.SetSize(std::max(1, view.Width()), height);
  view.SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(height));
}

const TStringDeque& DropPatternsOf(int kind, TStringDeque& storage) {
  storage = FileHandlerExtensions(kind);
  return storage;
}

}  // namespace sample_editor_view
}  // namespace

using namespace sample_editor_view;

// ---- the named commands ---------------------------------------------------------------------------

const std::vector<TSampleEditorCommand>& SampleEditorCommands() {
  static const std::vector<TSampleEditorCommand> commands = BuildCommands();
  return commands;
}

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
  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  mWaveView = new TSampleWaveView(song, doors);
  mWaveView->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(0, -1));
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
  markers.mRenderOptionEntries = &AddSliceRenderOptionEntries;
  mWaveView->mDrawSegment = [self](int channel, int first, int last, float firstValue, float lastValue) {
    if (TSampleEditorView* view = self.Get()) {
      view->GetSampleProcessor().DrawInSample(channel, first, last, firstValue, lastValue);
    }
  };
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
  const TPointT<int> buttons = mButtonRow->ContentSize();
  mButtonRow->SetSize(buttons.mX, buttons.mY);
  mButtonRow->SetLengthPolicies(new TFixedLength(buttons.mX), new TFixedLength(kScrollBarHeight));

  mScrollRow = new TDynamicRowLayoutView();
  mScrollRow->SetBackgroundStyle(2);
  mScrollRow->SetMargins(2, 2, 2, 2);
  mScrollRow->InsertChild(mScrollBar.Get(), 0);
  mScrollRow->InsertChild(mButtonRow.Get(), 1);
  FixHeight(*mScrollRow, mScrollRow->ContentSize().mY);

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
  const TPointT<int> content = mPageColumn->ContentSize();
  SetSize(content.mX, content.mY);

  mSampleProcessor = new TSampleProcessor(mWaveView.Get(), song);
  if (song) {
    song->SelectedSampleChangedObservable().AddNotifier(this, &TSampleEditorView::OnSelectedSampleChanged,
                                                        TObservable::kDeliverDirect);
    mShownSample = song->GetSelectedSample();
  }
  mVisibleLength->AddNotifier(this, &TSampleEditorView::OnVisibleLengthChanged, TObservable::kDeliverDirect);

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
    mVisibleLength->RemoveNotifier(this, &TSampleEditorView::OnVisibleLengthChanged);
  }
  if (TKorvaneSong* song = mSong.Get()) {
    song->SelectedSampleChangedObservable().RemoveNotifier(this, &TSampleEditorView::OnSelectedSampleChanged);
  }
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
  mPageColumn->SetPosition(0, 0);
  mPageColumn->SetSize(Width(), Height());
  UpdateScrollStep();
}

void TSampleEditorView::UpdateScrollStep() {
  mScrollBar->mStep = std::max(1, static_cast<int>(mWaveView->FramesPerPixel() * 32));
}

void TSampleEditorView::OnVisibleLengthChanged(TObservable*, int code) {
  if (code == 3) {
    UpdateScrollStep();
  }
}

// The rulers follow the selected sample themselves; the page only remembers which one they show.
void TSampleEditorView::OnSelectedSampleChanged(TObservable*, int code) {
  if (code == 3) {
    const TKorvaneSong* song = mSong.Get();
    mShownSample = song ? song->GetSelectedSample() : nullptr;
    UpdateScrollStep();
  }
}

TSample* TSampleEditorView::SelectedSample() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneSong* song = mSong.Get();
  return song ? song->GetSelectedSample() : nullptr;
}

bool TSampleEditorView::HasData() const { return mWaveView->HasSampleData(); }

bool TSampleEditorView::IsAlias() const { return HasData() && SelectedSample()->IsAlias(); }

bool TSampleEditorView::HasSelection() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mWaveView->HasSelectionOrCursor();
}

int TSampleEditorView::DisplayStart() const {
  const TSample* sample = SelectedSample();
  return sample ? sample->mDisplayStart.Value() : 0;
}

void TSampleEditorView::SetDisplayStart(int start) {
  SetDisplayMember(&TSample::mDisplayStart, &TSample::SetDisplayStart, start);
}

void TSampleEditorView::SetDisplayMember(TObservableBaseType<int> TSample::*member, void (TSample::*setter)(int),
                                         int value) {
  TSample* sample = SelectedSample();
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
  const bool besideWave = x >= page.mX && x < page.mX + page.mWidth && y >= wave.mY && y < wave.mY + wave.mHeight &&
                          (x < wave.mX || x >= wave.mX + wave.mWidth);
  if (!besideWave || !mWaveView->WantsMouseCapture(x, y, modifiers)) {
    return false;
  }
  StartMouseCapture(mWaveView.Get(), x, y, modifiers);
  mWaveView->OnLeftButtonDown(x, y, modifiers);
  return true;
}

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

// ---- cursor and selection ----------------------------------------------------------------------------

void TSampleEditorView::MoveCursor(int kind, bool isRepeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  if (kind != kMoveUp && kind != kMoveDown) {
    mWaveView->MoveCursor(kind, isRepeat, mWaveView->FramesPerPixel());
    return;
  }
  TSample& sample = *SelectedSample();
  if (!HasSelection() || sample.ChannelCount() != 2) {
    return;
  }
  const int channel = sample.mSelectedChannel.Value();
  if (kind == kMoveUp && channel != 0) {
    sample.SetSelectedChannel(channel == kWholeChannels ? 0 : kWholeChannels);
  } else if (kind == kMoveDown && channel != 1) {
    sample.SetSelectedChannel(channel == kWholeChannels ? 1 : kWholeChannels);
  }
  if (!mWaveView->IsShiftHeld()) {
    const int cursor = mWaveView->CursorFrame() != -1 ? mWaveView->CursorFrame() : sample.mSelectionRangeStart.Value();
    sample.SetSelectionRange(cursor, cursor);
  }
}

void TSampleEditorView::MoveCursorBigStep(int kind, bool isRepeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasData()) {
    mWaveView->MoveCursor(kind, isRepeat, mWaveView->FramesPerPixel() * mWaveView->Width() / 10.0);
  }
}

void TSampleEditorView::SelectAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->SelectVisibleRange(kWholeChannels);
}

void TSampleEditorView::UnselectAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  TSample& sample = *SelectedSample();
  sample.SetSelectionRange(-1, -1);
  sample.SetSelectedChannel(kWholeChannels);
  mWaveView->SetCursorFrame(-1);
}

void TSampleEditorView::SelectLoop() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  TSample& sample = *SelectedSample();
  if (sample.mLoopMode.Value() == TAudioTypes::kLoopModeOff) {
    return;
  }
  const int start = static_cast<int>(sample.mLoopStart.Value());
  sample.SetSelectionRange(start, static_cast<int>(sample.mLoopEnd.Value()));
  sample.SetSelectedChannel(kWholeChannels);
  mWaveView->SetCursorFrame(start);
}

void TSampleEditorView::SelectCurrentSlice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasData() && mWaveView->HasCursorOnly()) {
    mWaveView->SelectRegionAt(mWaveView->FrameToX(mWaveView->SelectionRange().Min()), kWholeChannels);
  }
}

void TSampleEditorView::BeginSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int cursor = mWaveView->CursorFrame();
  if (!HasData() || cursor == -1) {
    return;
  }
  TSample& sample = *SelectedSample();
  mWaveView->SetSelectionAnchor(cursor);
  sample.SetSelectionRange(cursor, cursor);
  sample.SetSelectedChannel(sample.mSelectedChannel.Value());
}

void TSampleEditorView::EndSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int cursor = mWaveView->CursorFrame();
  const int anchor = mWaveView->SelectionAnchor();
  if (!HasData() || cursor == -1 || anchor == -1) {
    return;
  }
  TSample& sample = *SelectedSample();
  sample.SetSelectionRange(std::min(anchor, cursor), std::max(anchor, cursor));
  sample.SetSelectedChannel(sample.mSelectedChannel.Value());
  mWaveView->SetSelectionAnchor(-1);
}

// ---- zoom --------------------------------------------------------------------------------------------

void TSampleEditorView::ZoomIn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasSelection()) {
    ZoomInAtCursor();
  } else {
    ZoomInHalf();
  }
}

void TSampleEditorView::ZoomOut() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasSelection()) {
    ZoomOutAtCursor();
  } else {
    ZoomOutDouble();
  }
}

// The middle of the selection, so that a selection far into the sample stays in view.
int TSampleEditorView::ZoomCentre() const {
  if (mWaveView->CursorFrame() != -1 || !HasSelection()) {
    return mWaveView->CursorFrame();
  }
  const TIntRange selection = mWaveView->SelectionRange();
  return selection.Min() + (selection.Max() - selection.Min()) / 2;
}

void TSampleEditorView::ZoomInAtCursor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ZoomAtCursor(true);
}

void TSampleEditorView::ZoomOutAtCursor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ZoomAtCursor(false);
}

void TSampleEditorView::ZoomAtCursor(bool zoomIn) {
  if (!HasData()) {
    return;
  }
  const int cursor = ZoomCentre();
  if (cursor == -1) {
    return;
  }
  mWaveView->SetCursorFrame(cursor);
  TSample& sample = *SelectedSample();
  const bool guard = mWaveView->SetRefreshGuard(true);
  const int oldLength = sample.mDisplayLength.Value();
  if (zoomIn) {
    const int length = std::max(kEditorMinimumZoomLength, static_cast<int>(static_cast<float>(oldLength) / 1.25f));
    sample.SetDisplayRange(0, length);
    sample.SetDisplayStart(cursor - length / 2);
  } else {
    const int64_t wanted = static_cast<int64_t>(static_cast<double>(oldLength) * 1.25);
    sample.SetDisplayRange(0, static_cast<int>(std::clamp<int64_t>(wanted, kEditorMinimumZoomLength, INT32_MAX)));
    sample.SetDisplayStart(cursor - sample.mDisplayLength.Value() / 2);
  }
  mWaveView->RefreshAll();
  mWaveView->SetRefreshGuard(guard);
}

void TSampleEditorView::ZoomInHalf() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  TSample& sample = *SelectedSample();
  const int half = sample.mDisplayLength.Value() / 2;
  const int start = sample.mDisplayStart.Value() + half / 2;
  sample.SetDisplayRange(start, start + half);
}

void TSampleEditorView::ZoomOutDouble() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  TSample& sample = *SelectedSample();
  const int64_t length = sample.mDisplayLength.Value();
  const int64_t start = int64_t(sample.mDisplayStart.Value()) - length;
  const auto clampToInt = [](int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); };
  sample.SetDisplayRange(clampToInt(start), clampToInt(start + 2 * length));
}

void TSampleEditorView::ZoomInVertical() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  TSample& sample = *SelectedSample();
  const float factor = sample.mVZoomFactor.Value();
  if (factor > kVerticalZoomFloor) {
    sample.SetVZoomFactor(std::min(factor / kVerticalZoomStep, 1.0f));
  }
}

void TSampleEditorView::ZoomOutVertical() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasData()) {
    TSample& sample = *SelectedSample();
    sample.SetVZoomFactor(std::min(sample.mVZoomFactor.Value() * kVerticalZoomStep, 1.0f));
  }
}

void TSampleEditorView::ZoomToSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasData() && HasSelection()) {
    const TIntRange selection = mWaveView->SelectionRange();
    SelectedSample()->SetDisplayRange(selection.Min(), std::max(selection.Max(), selection.Min() + 1));
  }
}

void TSampleEditorView::ShowWholeSample() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->ShowWholeSample();
}

// ---- editing -----------------------------------------------------------------------------------------

void TSampleEditorView::Delete() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mWaveView->SliceMarkerViews().HasSelectedMarkers()) {
    DeleteSelectedSliceMarkers();
  } else if (HasData() && mWaveView->HasProperSelection()) {
    mSampleProcessor->ProcessSample(TSampleProcessor::kDeleteSelection);
  }
}

void TSampleEditorView::Process(int kind) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData() || !TSampleProcessor::IsOperationAvailable(kind)) {
    return;
  }
  if (kind == TSampleProcessor::kTrim && !mWaveView->HasProperSelection()) {
    return;
  }
  mSampleProcessor->ProcessSample(kind);
}

void TSampleEditorView::SetLoopStartOrRange() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  TSample& sample = *SelectedSample();
  const bool range = mWaveView->HasProperSelection();
  const TIntRange selection = mWaveView->SelectionRange();
  if (range) {
    sample.mLoopStart = static_cast<unsigned>(selection.Min());
    sample.mLoopEnd = static_cast<unsigned>(selection.Max());
  } else if (HasSelection()) {
    sample.mLoopStart = static_cast<unsigned>(selection.Min());
  } else {
    sample.mLoopStart = static_cast<unsigned>(sample.mDisplayStart.Value());
  }
  if (sample.mLoopMode.Value() == TAudioTypes::kLoopModeOff) {
    sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
    if (range) {
      sample.mLoopEnd = static_cast<unsigned>(selection.Max());
    }
  }
  if (sample.mLoopEnd.Value() < sample.mLoopStart.Value()) {
    sample.mLoopEnd = static_cast<unsigned>(range ? selection.Max()
                                                  : sample.mDisplayStart.Value() + sample.mDisplayLength.Value());
  }
  sample.ClampLoopRange();
}

void TSampleEditorView::SetLoopEndOrRange() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  TSample& sample = *SelectedSample();
  const bool range = mWaveView->HasProperSelection();
  const TIntRange selection = mWaveView->SelectionRange();
  if (range) {
    sample.mLoopStart = static_cast<unsigned>(selection.Min());
    sample.mLoopEnd = static_cast<unsigned>(selection.Max());
  } else if (HasSelection()) {
    sample.mLoopEnd = static_cast<unsigned>(selection.Min());
  } else {
    sample.mLoopEnd = static_cast<unsigned>(std::max(0, sample.mDisplayStart.Value() + sample.mDisplayLength.Value() - 1));
  }
  if (sample.mLoopMode.Value() == TAudioTypes::kLoopModeOff) {
    sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
    if (range) {
      sample.mLoopStart = static_cast<unsigned>(selection.Min());
    }
  }
  if (sample.mLoopEnd.Value() < sample.mLoopStart.Value()) {
    sample.mLoopStart = static_cast<unsigned>(range ? selection.Min() : sample.mDisplayStart.Value());
  }
  sample.ClampLoopRange();
}

// ---- slices ------------------------------------------------------------------------------------------

void TSampleEditorView::AddSliceMarker() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = SelectedSample();
  if (!sample || sample->IsAlias() || !HasData() || !mWaveView->HasCursorOnly()) {
    return;
  }
  const int x = mWaveView->FrameToX(mWaveView->SelectionRange().Min());
  mWaveView->SliceMarkerViews().AddMarkerAt(x + mWaveView->AbsolutePosition().mX);
}

// ---- preview playback ----------------------------------------------------------------------------------

void TSampleEditorView::PlaySample() { mWaveView->PostPreviewTrigger(false); }

void TSampleEditorView::PlaySelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->PreviewSelection();
}

void TSampleEditorView::StopPlayingSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->PostPreviewStop(0);
}

void TSampleEditorView::PlayStopSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mWaveView->IsPreviewPlaying()) {
    StopPlayingSelection();
  } else {
    PlaySelection();
  }
}

void TSampleEditorView::SelectAllSliceMarkers() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->SliceMarkerViews().SelectAll();
}

void TSampleEditorView::DeleteSelectedSliceMarkers() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->SliceMarkerViews().DeleteSelectedMarkers();
}

void TSampleEditorView::DeleteAllSliceMarkers() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->SliceMarkerViews().DeleteAllMarkers();
}

void TSampleEditorView::DetectBeats() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = SelectedSample();
  if (!sample || sample->IsAlias() || !HasData()) {
    return;
  }
  TSampleSliceMarkerViewList& markers = mWaveView->SliceMarkerViews();
  if (!markers.ConfirmClearOtherSamples()) {
    return;
  }
  if (const TPtr<TSample> shown = markers.AttachedSample()) {
    const TPtr<TOnsetSampleSlicer> slicer(new TOnsetSampleSlicer());
    slicer->SliceSample(*shown);
  }
}

void TSampleEditorView::ToggleSliceTool() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = SelectedSample();
  if (sample && !sample->IsAlias()) {
    mSliceTool = !mSliceTool.Value();
    mWaveView->UpdateCursor();
  }
}

void TSampleEditorView::RenderSlicesToPhrase() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TKorvaneSong* song = mSong.Get()) {
    ::RenderSlicesToPhrase(*song, SliceRenderOptionsFromPrefs());
  }
}

void TSampleEditorView::DestructivelyRenderSlices() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneSong* song = mSong.Get();
  TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  if (instrument && instrument->SampleGenerator().IsSliced()) {
    const TPtr<TKorvaneInstrument> keep(instrument);
    const TManeuverScope step(song);
    instrument->SampleGenerator().RenderSlicesToSamples();
  }
}

// ---- files -------------------------------------------------------------------------------------------

void TSampleEditorView::LoadSample() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TWeakPtr<TSampleEditorView> self(this);
  ShowOpenFileDialogAsync(FileHandlerExtensions(TFileHandlerHook::kFileKindSample), TDirectory(), TString(),
                          TString(u"Load a Sample"), [self](const TString& path) {
                            TSampleEditorView* editor = self.Get();
                            if (editor && !path.IsEmpty()) {
                              editor->LoadPath(path);
                            }
                          });
}

void TSampleEditorView::LoadPath(const TString& path) {
  // Chosen in a dialog that outlived the step of the key or menu that opened it.
  const TManeuverScope step(mSong.Get(), true);
  LoadFileThroughHandler(ExtractDirectory(path), ExtractFileName(path), -1, 0, true, true);
}

TStringDeque TSampleEditorView::SavePatterns(const TSample& sample) {
  TStringDeque patterns;
  patterns.push_back(TString(u"*.wav"));
  const int rate = sample.SampleRate();
  const int bits = sample.BitsPerSample();
  if (rate >= 1 && rate <= 655350 && (bits == 4 || bits == 8 || bits == 16 || bits == 24)) {
    patterns.push_back(TString(u"*.flac"));
  }
  return patterns;
}

void TSampleEditorView::SaveSampleAs() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSample* sample = SelectedSample();
  TKorvaneSong* song = mSong.Get();
  if (!song || !sample || sample->FrameCount() <= 0) {
    return;
  }
  const TString name = sample->mName.Value().IsEmpty() ? TString(u"Untitled") : sample->mName.Value();
  const TWeakPtr<TKorvaneSong> weakSong(song);
  ShowSaveFileDialogAsync(SavePatterns(*sample), TDirectory(), name, TString(u"Save Sample As..."),
                          [weakSong](const TString& path) {
                            TKorvaneSong* chosenSong = weakSong.Get();
                            // Nothing is saved beside the plug-in, where an update would overwrite it.
                            if (chosenSong && !path.IsEmpty() && CheckSaveDirectory(ExtractDirectory(path))) {
                              SaveSelectedSampleToFile(*chosenSong, ExtractDirectory(path), ExtractFileName(path));
                            }
                          });
}

bool TSampleEditorView::IsLoadableDrop(const std::vector<TString>& paths) {
  if (paths.size() != 1) {
    return false;
  }
  const TString name = ExtractFileName(paths.front());
  TStringDeque patterns;
  return MatchesFilePatterns(name, DropPatternsOf(TFileHandlerHook::kFileKindSample, patterns)) ||
         MatchesFilePatterns(name, DropPatternsOf(TFileHandlerHook::kFileKindInstrument, patterns));
}

bool TSampleEditorView::AcceptsDrop(int, int, TDragContent* content, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto* files = dynamic_cast<const TFileDragContent*>(content);
  return files && files->ContentType() == TString(u"File") && IsLoadableDrop(files->Paths());
}

void TSampleEditorView::OnDrop(int x, int y, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AcceptsDrop(x, y, content, operation)) {
    LoadPath(static_cast<const TFileDragContent*>(content)->Paths().front());
  }
}

// ---- context menu ------------------------------------------------------------------------------------

void TSampleEditorView::ShowContextMenu(const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  new TContextMenu(this, TString(u"Sample Editor"), ContextMenuEntries(), point, false);
}

TMenuEntry::TEntries TSampleEditorView::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TWeakPtr<TSampleEditorView> self(this);
  // The conditions read the page afresh whenever the menu asks.
  using TCondition = bool (*)(const TSampleEditorView&);
  const auto entry = [self](TMenuEntry::TEntries& entries, const char16_t* text, const char16_t* command,
                            TCondition condition, bool beginsGroup = false) {
    const TKeyBindingFunction function = FindSampleEditorCommand(TString(command));
    TPtr<TMenuEntry> item = function ? TPtr<TMenuEntry>(new TMenuEntry(function)) : TMenuEntry::Named(text, nullptr);
    item->mName = TString(text);
    item->mBeginsGroup = beginsGroup;
    item->SetEnabledQuery([self, condition, function] {
      const TSampleEditorView* view = self.Get();
      return function && view && condition(*view);
    });
    entries.push_back(item);
  };
  const auto subMenu = [self](TMenuEntry::TEntries& entries, const char16_t* text, const TMenuEntry::TEntries& items,
                              TCondition condition) {
    TPtr<TMenuEntry> menu(new TMenuEntry(items));
    menu->mName = TString(text);
    menu->mBeginsGroup = true;
    menu->SetEnabledQuery([self, condition] {
      const TSampleEditorView* view = self.Get();
      return view && condition(*view);
    });
    entries.push_back(menu);
  };
  static constexpr TCondition data = [](const TSampleEditorView& v) { return v.HasData(); };
  static constexpr TCondition editable = [](const TSampleEditorView& v) { return v.HasData() && !v.IsAlias(); };
  static constexpr TCondition notAlias = [](const TSampleEditorView& v) { return !v.IsAlias(); };
  static constexpr TCondition stereoEditable = [](const TSampleEditorView& v) {
    return v.HasData() && !v.IsAlias() && v.SelectedSample()->ChannelCount() == 2;
  };
  static constexpr TCondition proper = [](const TSampleEditorView& v) {
    return v.HasData() && v.mWaveView->HasProperSelection();
  };
  static constexpr TCondition properEditable = [](const TSampleEditorView& v) {
    return v.HasData() && v.mWaveView->HasProperSelection() && !v.IsAlias();
  };
  static constexpr TCondition clip = [](const TSampleEditorView& v) { return SampleClipboardHasData() && !v.IsAlias(); };
  static constexpr TCondition clipData = [](const TSampleEditorView& v) {
    return SampleClipboardHasData() && v.HasData() && !v.IsAlias();
  };
  static constexpr TCondition zoomed = [](const TSampleEditorView& v) {
    return v.HasData() && v.mWaveView->IsZoomedIn();
  };

  TMenuEntry::TEntries entries;
  entry(entries, u"Cut", u"Cut", properEditable);
  entry(entries, u"Copy", u"Copy", proper);
  entry(entries, u"Paste", u"Paste", clip);
  entry(entries, u"Mix Paste...", u"Mix Paste", clipData);
  entry(entries, u"Insert Silence...", u"Insert Silence", editable, true);
  entry(entries, u"Delete", u"Delete", [](const TSampleEditorView& v) {
    return (v.HasData() && v.mWaveView->HasProperSelection() && !v.IsAlias()) ||
           v.mWaveView->SliceMarkerViews().HasSelectedMarkers();
  });
  entry(entries, u"Trim", u"Trim", properEditable);
  entry(entries, u"Copy Into New Sample", u"Copy Into New Sample", editable, true);
  if (!dynamic_cast<const TLumboSong*>(mSong.Get())) {
    entry(entries, u"Copy Into New Instrument", u"Copy Into New Instrument", data);
  }
  entry(entries, u"Load Sample...", u"Load Sample", notAlias, true);
  entry(entries, u"Save Sample...", u"Save Sample As", data);
  entry(entries, HasData() ? u"Adjust Sample Format..." : u"Create Sample...", u"Create or Adjust Type", notAlias,
        true);
  entry(entries, u"Select All", u"Select All", data, true);
  entry(entries, u"Select Loop", u"Select Loop", [](const TSampleEditorView& v) {
    return v.HasData() && v.SelectedSample()->mLoopMode.Value() != TAudioTypes::kLoopModeOff;
  });
  entry(entries, u"Select Current Slice", u"Select Current Slice", [](const TSampleEditorView& v) {
    return v.HasData() && v.mWaveView->HasCursorOnly() && v.SelectedSample()->IsSliced();
  });

  TMenuEntry::TEntries process;
  entry(process, u"Adjust Volume...", u"Adjust Volume", editable);
  entry(process, u"Maximize Volume", u"Normalize Volume", editable);
  entry(process, u"Silence Selection", u"Mute", editable);
  entry(process, u"Fade In Linear", u"Fade In", editable, true);
  entry(process, u"Fade In Logarithmic", u"Fade In Log", editable);
  entry(process, u"Fade Out Linear", u"Fade Out", editable);
  entry(process, u"Fade Out Logarithmic", u"Fade Out Log", editable);
  entry(process, u"Cross Fade", u"Cross Fade", editable);
  entry(process, u"Reverse", u"Reverse", editable, true);
  entry(process, u"Cross Reverse", u"XReverse", stereoEditable);
  entry(process, u"Adjust DC Offset", u"DC Adjust", editable);
  entry(process, u"Invert Phase", u"Invert Phase", editable);
  entry(process, u"Swap Stereo Channels", u"Swap Stereo Channels", stereoEditable);
  entry(process, u"Process DSP FX", u"Process DSP FX", [](const TSampleEditorView& v) {
    return editable(v) && TSampleProcessor::IsOperationAvailable(TSampleProcessor::kProcessDeviceChain);
  }, true);
  entry(process, u"Smooth / Interpolate", u"Smooth", editable);
  entry(process, u"Cross Fade Loop", u"Cross Fade Loop", editable, true);
  entry(process, u"Set Loop Start", u"Set Loop Start/Range", data);
  entry(process, u"Set Loop End", u"Set Loop End/Range", data);
  subMenu(entries, u"Process", process, editable);

  TMenuEntry::TEntries slices;
  entry(slices, u"Add Marker", u"Add Slice Marker", [](const TSampleEditorView& v) {
    return v.HasData() && v.mWaveView->HasCursorOnly() && !v.IsAlias();
  });
  mWaveView->SliceMarkerViews().AddMenuEntries(slices);
  subMenu(entries, u"Slices", slices, data);

  TMenuEntry::TEntries zoom;
  entry(zoom, u"Show All", u"Zoom Out Full", zoomed);
  entry(zoom, u"Zoom to Selection", u"Zoom Selection", proper);
  entry(zoom, u"Zoom In", u"Zoom In", data);
  entry(zoom, u"Zoom Out", u"Zoom Out", zoomed);
  entry(zoom, u"Zoom In Vertical", u"Zoom In Vertical", data);
  entry(zoom, u"Zoom Out Vertical", u"Zoom Out Vertical", [](const TSampleEditorView& v) {
    return v.HasData() && v.SelectedSample()->mVZoomFactor.Value() < 1.0f;
  });
  subMenu(entries, u"Zoom", zoom, data);
  return entries;
}

// ---- the key-binding table (SampleEditorKeyBindings.h), built beside the commands it runs

namespace {
// Named, so that its short names stay apart from those of the files a unity build joins.
namespace sample_editor_keys {

using TPage = TSampleEditorView;

constexpr uint32_t kPressed = 0;

using namespace view_keys;

// The song the model actions change: the page's, else the instance's.
TKorvaneSong* ActingSong() {
  if (const TPage* page = TPage::Instance()) {
    return page->GetSong();
  }
  return TKorvaneSong::Instance();
}

// ---- preferences (no undo: they are no part of the song)

template <TObservableBaseType<bool> TSampleEditorPrefs::*Member>
void ToggleEditorPrefAction(uint32_t kind, bool) {
  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  if (kind == kPressed && prefs) {
    (prefs->*Member) = !(prefs->*Member).Value();
  }
}

void TogglePrehearSelectionsAction(uint32_t kind, bool) {
  TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  if (kind == kPressed && prefs) {
    prefs->mSampleEditorPrehearSampleSelections = !prefs->mSampleEditorPrehearSampleSelections.Value();
  }
}

// Switches snapping on first, so that observers of the mode see it in effect.
template <TSampleSnapMode Mode>
void SetSnapModeAction(uint32_t kind, bool) {
  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  if (kind == kPressed && prefs) {
    prefs->mSnappingEnabled = true;
    prefs->mSnapMode.SetEnumValue(Mode);
  }
}

// ---- the song's samples

template <int Delta>
void SelectNeighbourSampleAction(uint32_t kind, bool) {
  TKorvaneSong* song = kind == kPressed ? ActingSong() : nullptr;
  if (!song) {
    return;
  }
  const int index = song->SelectedSampleIndex();
  if constexpr (Delta < 0) {
    if (index > 0) {
      song->SelectSample(index - 1);
    }
  } else {
    const TKorvaneInstrument* instrument = song->SelectedInstrument();
    if (instrument && index < instrument->SampleGenerator().GetSampleCount() - 1) {
      song->SelectSample(index + 1);
    }
  }
}

// An alias clears the sliced sample it comes from; the generator tab stays where it was, as
// replacing a sample may switch it.
void ClearSampleAction(uint32_t kind, bool) {
  TKorvaneSong* song = kind == kPressed ? ActingSong() : nullptr;
  TSample* sample = song ? song->GetSelectedSample() : nullptr;
  TKorvaneInstrument* instrument = sample ? sample->GetInstrument() : nullptr;
  if (!instrument) {
    return;
  }
  const TPtr<TKorvaneSong> keepSong(song);
  const TPtr<TKorvaneInstrument> keepInstrument(instrument);
  if (TFileHandler* files = TFileHandler::Instance(); files && files->IsLoadingSample()) {
    files->AbortSampleLoading();
  }
  const TKorvaneInstrument::TActiveGenerator tab = instrument->GetActiveGeneratorTab();
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  const TManeuverScope step(song);
  if (sample->IsAlias()) {
    generator.ReplaceSample(new TSample(), 0);
  } else {
    const int index = generator.GetSelectedSampleIndex();
    generator.ReplaceSample(new TSample(), index);
    generator.SelectSample(index);
  }
  instrument->mActiveGeneratorTab.SetEnumValue(tab);
}

// ---- slices (on the page's song)

TSample* PageSample(uint32_t kind) {
  const TPage* page = kind == kPressed ? TPage::Instance() : nullptr;
  return page ? page->SelectedSample() : nullptr;
}

void ToggleSingleSliceTriggerAction(uint32_t kind, bool) {
  TSample* sample = PageSample(kind);
  if (sample && sample->IsSliced()) {
    const TManeuverScope step(TPage::Instance()->GetSong());
    sample->mSingleSliceTriggerEnabled = !sample->mSingleSliceTriggerEnabled.Value();
  }
}

// ---- the recorder

// Under the host-driven driver the recorder has no device to record from; the device is the
// page's door's.
void OpenSampleRecordDialogAction(uint32_t kind, bool) {
  const TPage* page = TPage::Instance();
  const TDoor<TAudioDeviceSettings> devices = page ? page->AudioSettings() : TDoor<TAudioDeviceSettings>();
  if (kind != kPressed || !IsOwnAudioDeviceActive(devices)) {
    return;
  }
  if (TKorvaneSong* song = ActingSong()) {
    TSampleRecordDialog::ToggleFor(&song->RecordManager(), devices);
  }
}

// A row of the view's table (ViewKeyBindings.h) that may run one of the page's commands.
struct TSampleEditorKeyRow {
  const char16_t* mTopic;
  const char16_t* mName;
  // Null: the page's command of the same name (or of mCommand).
  TKeyBindingFunction mAction;
  int mKey;
  int mModifiers;
  bool mRepeat;
  // The page's command this row runs when it differs from mName.
  const char16_t* mCommand = nullptr;
};

TKeyBindingFunction RowAction(const TSampleEditorKeyRow& row) {
  if (row.mAction) {
    return row.mAction;
  }
  return FindSampleEditorCommand(TString(row.mCommand ? row.mCommand : row.mName));
}

// The view's table of the rows: their actions found, no modifiers without a key.
std::vector<TViewKeyBinding> SampleEditorViewKeyBindings(const std::vector<TSampleEditorKeyRow>& rows) {
  std::vector<TViewKeyBinding> table;
  table.reserve(rows.size());
  for (const TSampleEditorKeyRow& row : rows) {
    table.push_back({row.mTopic, row.mName, RowAction(row), row.mKey, row.mKey == kNoKey ? 0 : row.mModifiers,
                     row.mRepeat});
  }
  return table;
}

struct TSampleEditorKeyTables {
  std::vector<TSampleEditorKeyRow> mGlobal;
  std::vector<TSampleEditorKeyRow> mRows;
};

TSampleEditorKeyTables BuildSampleEditorKeyTables() {
  using TPrefs = TSampleEditorPrefs;
  TSampleEditorKeyTables tables;
  tables.mGlobal = {
      {u"View", u"Open Sample Record Dialog...", &OpenSampleRecordDialogAction, Letter('R'), kShiftAlt,
       false},
      {u"Playback", u"Play Selected Sample", nullptr, kNoKey, 0, false, u"Play Sample"},
  };

  // The processing rows whose operation may not be there yet fall back to the page's check.
  tables.mRows = {
      {u"Navigation", u"Move Cursor Left", nullptr, kLeft, 0, true},
      {u"Navigation", u"Move Cursor Right", nullptr, kRight, 0, true},
      {u"Navigation", u"Move Cursor Up", nullptr, kUp, 0, true},
      {u"Navigation", u"Move Cursor Down", nullptr, kDown, 0, true},
      {u"Navigation", u"Move Cursor Left Big Step", nullptr, kNoKey, 0, true},
      {u"Navigation", u"Move Cursor Right Big Step", nullptr, kNoKey, 0, true},
      {u"Navigation", u"Move Cursor to Visible Start", nullptr, kLeft, kControl, false},
      {u"Navigation", u"Move Cursor to Sample Start", nullptr, kHome, 0, false},
      {u"Navigation", u"Move Cursor to Visible End", nullptr, kRight, kControl, false},
      {u"Navigation", u"Move Cursor to Sample End", nullptr, kEnd, 0, false},
      {u"Navigation", u"Move Cursor to Visible Start and Select", nullptr, kLeft, kShiftControl, false},
      {u"Navigation", u"Move Cursor to Visible End and Select", nullptr, kRight, kShiftControl, false},
      {u"Navigation", u"Zoom In", nullptr, kUp, kControl, true},
      {u"Navigation", u"Zoom Out", nullptr, kDown, kControl, true},
      {u"Navigation", u"Zoom In Vertical", nullptr, kNext, 0, true},
      {u"Navigation", u"Zoom Out Vertical", nullptr, kPrior, 0, true},
      {u"Navigation", u"Zoom Selection", nullptr, Letter('S'), kAltControl, true},
      {u"Navigation", u"Zoom Out Full", nullptr, Letter('A'), kAltControl, true},
      {u"Navigation", u"Select Previous Sample", &SelectNeighbourSampleAction<-1>, kNoKey, 0, true},
      {u"Navigation", u"Select Next Sample", &SelectNeighbourSampleAction<1>, kNoKey, 0, true},
      {u"Selection", u"Select All", nullptr, Letter('A'), kControl, false},
      {u"Selection", u"Unselect All", nullptr, kNoKey, 0, false},
      {u"Selection", u"Select Loop", nullptr, Letter('L'), kControl, false},
      {u"Selection", u"Select Current Slice", nullptr, kNoKey, 0, false},
      {u"Selection", u"Begin Selection", nullptr, Letter('B'), kControl, false},
      {u"Selection", u"End Selection", nullptr, Letter('E'), kControl, false},
      {u"Selection", u"Select All Slice Markers", nullptr, Letter('A'), kShiftControl, false},
      {u"Snapping", u"Toggle Snapping", &ToggleEditorPrefAction<&TPrefs::mSnappingEnabled>, Digit(0),
       kControl, false},
      {u"Snapping", u"Set Snap Mode1", &SetSnapModeAction<kSampleSnapZeroCrossing>, Digit(1), kControl,
       false},
      {u"Snapping", u"Set Snap Mode2", &SetSnapModeAction<kSampleSnapEffect>, Digit(2), kControl, false},
      {u"Snapping", u"Set Snap Mode3", &SetSnapModeAction<kSampleSnapMarkers>, Digit(3), kControl, false},
      {u"Snapping", u"Set Snap Mode4", &SetSnapModeAction<kSampleSnapBeats>, Digit(4), kControl, false},
      {u"Snapping", u"Set Snap Mode5", &SetSnapModeAction<kSampleSnap8th>, Digit(5), kControl, false},
      {u"Snapping", u"Set Snap Mode6", &SetSnapModeAction<kSampleSnap16th>, Digit(6), kControl, false},
      {u"Snapping", u"Set Snap Mode7", &SetSnapModeAction<kSampleSnap32nd>, Digit(7), kControl, false},
      {u"Snapping", u"Set Snap Mode8", &SetSnapModeAction<kSampleSnap64th>, Digit(8), kControl, false},
      {u"Snapping", u"Set Snap Mode9", &SetSnapModeAction<kSampleSnap128th>, Digit(9), kControl, false},
      {u"View", u"Toggle Draw Mode", &ToggleEditorPrefAction<&TPrefs::mDrawToolEnabled>, Letter('D'),
       kAltControl, false},
      {u"Playback", u"Play Sample", nullptr, kReturn, kControl, false},
      {u"Playback", u"Play Selection", nullptr, kReturn, 0, false},
      {u"Playback", u"Stop Playing Selection", nullptr, kEscape, 0, false},
      {u"Playback", u"Play/Stop Selection", nullptr, kNoKey, 0, false},
      {u"Playback", u"Toggle Play Selection Enabled", &TogglePrehearSelectionsAction, Letter('Q'), kControl,
       false},
      {u"Edit", u"Clear Sample", &ClearSampleAction, kDelete, kControl, false},
      {u"Edit", u"2nd Clear Sample", &ClearSampleAction, kBack, kControl, false},
      {u"Edit", u"Delete", nullptr, kDelete, 0, false},
      {u"Edit", u"2nd Delete", nullptr, kBack, 0, false},
      {u"Edit", u"Cut", nullptr, Letter('X'), kControl, false},
      {u"Edit", u"Trim", nullptr, Letter('T'), kControl, false},
      {u"Edit", u"Copy", nullptr, Letter('C'), kControl, false},
      {u"Edit", u"Copy Into New Sample", nullptr, Letter('C'), kShiftControl, false},
      {u"Edit", u"Copy Into New Instrument", nullptr, Letter('C'), kShiftAltControl, false},
      {u"Edit", u"Paste", nullptr, Letter('V'), kControl, false},
      {u"Edit", u"Mix Paste", nullptr, Letter('V'), kShiftControl, false},
      {u"Edit", u"Insert Silence", nullptr, Letter('I'), kControl, false},
      {u"Edit", u"Load Sample", nullptr, Letter('R'), kShiftControl, false},
      {u"Edit", u"Save Sample As", nullptr, kNoKey, 0, false},
      {u"Fade", u"Fade In", nullptr, Letter('I'), kShiftControl, false},
      {u"Fade", u"Fade In Log", nullptr, Letter('I'), kShiftAltControl, false},
      {u"Fade", u"Fade Out", nullptr, Letter('O'), kShiftControl, false},
      {u"Fade", u"Fade Out Log", nullptr, Letter('O'), kShiftAltControl, false},
      {u"Fade", u"Cross Fade", nullptr, kNoKey, 0, false},
      {u"Fade", u"Cross Fade Loop", nullptr, Letter('F'), kControl, false},
      {u"Process", u"Toggle Undo Enabled", &ToggleEditorPrefAction<&TPrefs::mUndoInSampleEditor>, kNoKey, 0,
       false},
      {u"Process", u"Create or Adjust Type", nullptr, F(11), 0, false},
      {u"Process", u"Adjust Volume", nullptr, F(10), 0, false},
      {u"Process", u"DC Adjust", nullptr, Letter('D'), kControl, false},
      {u"Process", u"Normalize Volume", nullptr, Letter('P'), kControl, false},
      {u"Process", u"Mute", nullptr, kNoKey, 0, false},
      {u"Process", u"Invert Phase", nullptr, Letter('P'), kShiftControl, false},
      {u"Process", u"Swap Stereo Channels", nullptr, Letter('W'), kControl, false},
      {u"Process", u"Reverse", nullptr, Letter('R'), kControl, false},
      {u"Process", u"XReverse", nullptr, kNoKey, 0, false},
      {u"Process", u"Smooth", nullptr, kNoKey, 0, false},
      {u"Process", u"Process DSP FX", nullptr, kNoKey, 0, false},
      {u"Loop", u"Set Loop Start/Range", nullptr, Letter('L'), kShiftControl, false},
      {u"Loop", u"Set Loop End/Range", nullptr, Letter('E'), kShiftControl, false},
      {u"Slices", u"Toggle Slice Tool", nullptr, Letter('G'), kControl, false},
      {u"Slices", u"Toggle Single Slice Trigger", &ToggleSingleSliceTriggerAction, Letter('H'), kShiftControl,
       false},
      {u"Slices", u"Detect Beats", nullptr, Letter('J'), kControl, false},
      {u"Slices", u"Add Slice Marker", nullptr, Letter('K'), kControl, false},
      {u"Slices", u"Delete Slice Marker", nullptr, kNoKey, 0, false},
      {u"Slices", u"Delete All Slice Markers", nullptr, kNoKey, 0, false},
      {u"Slices", u"Destructively Render Slices", nullptr, kNoKey, 0, false},
      {u"Slices", u"Render Slices to Phrase", nullptr, kNoKey, 0, false},
  };
  return tables;
}

// Built once: the rows' actions are plain functions, so a control that carries one of them
// shows the key the user bound to it.
const TSampleEditorKeyTables& SampleEditorKeyTables() {
  static const TSampleEditorKeyTables tables = BuildSampleEditorKeyTables();
  return tables;
}

}  // namespace sample_editor_keys
}  // namespace

void RegisterSampleEditorKeyBindings(TKeyboardBindings& bindings) {
  using namespace sample_editor_keys;
  const TString category(u"Sample Editor");
  const TSampleEditorKeyTables& tables = SampleEditorKeyTables();
  bindings.AddCategory(category, typeid(TSampleWaveView));
  AddViewKeyBindings(bindings, TString(u"Global"), SampleEditorViewKeyBindings(tables.mGlobal));
  AddViewKeyBindings(bindings, category, SampleEditorViewKeyBindings(tables.mRows));
}

TKeyBindingFunction FindSampleEditorKeyBindingAction(const TString& name) {
  using namespace sample_editor_keys;
  const TSampleEditorKeyTables& tables = SampleEditorKeyTables();
  for (const std::vector<TSampleEditorKeyRow>* rows : {&tables.mRows, &tables.mGlobal}) {
    for (const TSampleEditorKeyRow& row : *rows) {
      if (name == TString(row.mName)) {
        return RowAction(row);
      }
    }
  }
  return nullptr;
}
