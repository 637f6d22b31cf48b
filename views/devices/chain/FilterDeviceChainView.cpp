#include "views/devices/chain/FilterDeviceChainView.h"

#include "app/application/Application.h"
#include "app/application/MenuEntry.h"
#include "app/windows/Window.h"
#include "base/desktop/FileDialogs.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/windows/MessageDialog.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/hooks/ApplicationClipboard.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/FilterDeviceView.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"

#include <algorithm>

namespace {

constexpr int kPlainBar = 0;
constexpr int kBarHidesWhenAllVisible = 0;
constexpr int kNoBar = 2;

TMultilineTextField* DeepestMultilineFieldAt(TView& view, int x, int y) {
  for (int i = view.ChildCount() - 1; i >= 0; --i) {
    TView* child = view.ChildAt(i);
    if (!child->IsVisible() || !child->AbsoluteRect().ContainsPoint({x, y})) {
      continue;
    }
    if (auto* field = dynamic_cast<TMultilineTextField*>(child)) {
      return field;
    }
    if (TMultilineTextField* inner = DeepestMultilineFieldAt(*child, x, y)) {
      return inner;
    }
  }
  return nullptr;
}

TMainFrameView* FrameOf(TWindow* window) {
  const auto* holder = dynamic_cast<const TMainFrameHolder*>(window);
  return holder ? holder->HeldMainFrameView() : nullptr;
}

bool IsShownInTree(const TView& view) {
  for (const TView* each = &view; each; each = each->Parent()) {
    if (!each->IsVisible()) {
      return false;
    }
  }
  return true;
}

}  // namespace

TFilterDeviceChainView::TFilterDeviceChainView(TFilterDeviceContainer* chain) : mChain(chain) {
  mScroller = new TScrollerView(kPlainBar, kBarHidesWhenAllVisible, kPlainBar, kNoBar);
  mScroller->SetBackgroundStyle(0);
  InsertChild(mScroller.Get(), ChildCount());
  mContent = new TFilterDeviceChainContentView(this, chain);
  mScroller->SetContentView(mContent.Get());
}

TFilterDeviceChainView::~TFilterDeviceChainView() = default;

void TFilterDeviceChainView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mScroller->SetPosition(0, 0);
  mScroller->SetSize(Width(), Height());
}

void TFilterDeviceChainView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusRootView::DrawOverlay(port);
  // Only an empty inner chain gets the frame: there the insertion bar has no neighbours to
  // stand between, so nothing else would show that the drop lands here.
  if (!mContent || !mContent->IsDragOver() || !mChain || !IsInsideDeviceChain(mChain.Get()) ||
      mChain->DeviceCount() != 0) {
    return;
  }
  TSkin* skin = TSkin::Current();
  const TSkinColors* colours = TSkinColors::Instance();
  if (!skin || !colours) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  skin->DrawHighlightFrame(port, {rect.mX + 4, rect.mY + 4, rect.mWidth - 8, kDragHighlightHeight},
                           colours->mSelected_Button_Back.Value(), colours->mSelected_Button_Font.Value(), 2.0f,
                           0.25f);
}

void TFilterDeviceChainView::OnContentResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mContent && mContent->FitsToContent()) {
    mScroller->SetSize(mContent->Width(), mContent->Height());
    SetSize(mScroller->Width(), mScroller->Height());
  }
}

void TFilterDeviceChainView::HideMixerDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mContent->HideMixer();
}

TMultilineTextField* TFilterDeviceChainView::FindMultilineTextFieldAt(int x, int y) const {
  return DeepestMultilineFieldAt(*mContent, x, y);
}

bool TFilterDeviceChainView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return OnWheel(x, y, modifiers, true);
}

bool TFilterDeviceChainView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return OnWheel(x, y, modifiers, false);
}

bool TFilterDeviceChainView::OnWheel(int x, int y, int modifiers, bool up) {
  if (TMultilineTextField* field = FindMultilineTextFieldAt(x, y)) {
    // A field with more lines than it shows needs the wheel for itself.
    if (field->HasFocus() || field->VisualLineCount() > field->VisibleLineCount()) {
      return up ? field->OnWheelUp(x, y, modifiers) : field->OnWheelDown(x, y, modifiers);
    }
  }
  if (!mContent->AbsoluteRect().ContainsPoint({x, y}) || !mScroller->AbsoluteRect().ContainsPoint({x, y})) {
    return false;
  }
  mContent->ScrollHorizontallyBy(up ? -kWheelStep : kWheelStep);
  return true;
}

// ---- drops

void TFilterDeviceChainView::InsertNewDevice(TFilterDevice* device, const TDevicePresetRef& preset, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!device || !mChain->AcceptsDevice(device)) {
    return;
  }
  const TManeuverScope step(mChain->GetDocumentRoot());
  if (!preset.IsEmpty()) {
    // A preset that is gone is reported there; the device still comes, with its defaults.
    device->ApplyPresetByName(preset.mPresetName, preset.mLibraryName);
  }
  mChain->InsertDevice(device, std::clamp(index, 0, mChain->DeviceCount()), true);
  mChain->SelectDevice(device);
}

void TFilterDeviceChainView::MoveOrCopyDevice(TFilterDevice* device, int index, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDeviceContainer* owner = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
  if (!owner) {
    return;
  }
  const TPtr<TFilterDevice> held(device);
  const TManeuverScope step(mChain->GetDocumentRoot());
  if (operation == 1 || owner != mChain.Get()) {
    const TPtr<TFilterDevice> copy = CloneDevice(device, kCloneOrdinary);
    if (!copy || !mChain->AcceptsDevice(copy.Get())) {
      return;
    }
    if (operation != 1) {
      owner->RemoveDevice(device, true);
    }
    mChain->InsertDevice(copy.Get(), std::clamp(index, 0, mChain->DeviceCount()), true);
    mChain->SelectDevice(copy.Get());
    return;
  }
  const int position = mChain->IndexOfDevice(device);
  if (index < position) {
    for (int k = position; k > index; --k) {
      mChain->SwapDevices(mChain->GetDevice(k), mChain->GetDevice(k - 1));
    }
  } else {
    for (int k = position; k <= index - 2; ++k) {
      mChain->SwapDevices(mChain->GetDevice(k), mChain->GetDevice(k + 1));
    }
  }
}

void TFilterDeviceChainView::OpenContextMenu(TView* owner, const TString& title, const TPointT<int>& point,
                                             const TContextMenuEntries& entries) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The menu window lives until it closes.
  new TContextMenu(owner, title, entries, point, true);
}

// ---- the device list

void TFilterDeviceChainView::SetDeviceList(TFocusRootView* list, const TString& devicePath) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDeviceList = list;
  mDeviceListPath = devicePath;
}

// ---- finding the target

TFilterDeviceChainView* TFilterDeviceChainView::FindChainViewAt(TView* view, const TPointT<int>& point) {
  if (!view || !view->IsVisible() || !view->AbsoluteRect().ContainsPoint(point)) {
    return nullptr;
  }
  for (int i = view->ChildCount() - 1; i >= 0; --i) {
    if (TFilterDeviceChainView* inner = FindChainViewAt(view->ChildAt(i), point)) {
      return inner;
    }
  }
  return dynamic_cast<TFilterDeviceChainView*>(view);
}

TFilterDeviceChainView* TFilterDeviceChainView::FindTargetChainView() {
  TWindow* window = TopmostDialog();
  TMainFrameView* frame = FrameOf(window);
  if (!frame) {
    TApplication* application = GetApplication();
    frame = FrameOf(application ? application->MainWindow() : nullptr);
  }
  if (!frame) {
    return nullptr;
  }
  if (!TMenuEntry::IsInvokingAction()) {
    if (auto* focused = dynamic_cast<TFilterDeviceChainView*>(frame->FocusView())) {
      return focused;
    }
  }
  return FindChainViewAt(frame, frame->MouseWindowPosition());
}

// ---- commands

TFilterDevice* TFilterDeviceChainView::SelectedDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mChain->GetSelectedDevice();
}

void TFilterDeviceChainView::ScrollSelectedDeviceIntoView() {
  if (TFilterDevice* selected = SelectedDevice()) {
    mContent->ScrollDeviceIntoView(selected, false);
  }
}

void TFilterDeviceChainView::FocusDeviceList() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFocusRootView* list = mDeviceList.Get(); list && IsShownInTree(*list)) {
    list->TakeFocus();
  }
}

void TFilterDeviceChainView::SelectPreviousDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mChain->SelectPreviousDevice();
  ScrollSelectedDeviceIntoView();
}

void TFilterDeviceChainView::SelectNextDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mChain->SelectNextDevice();
  ScrollSelectedDeviceIntoView();
}

void TFilterDeviceChainView::SelectFirstDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mChain->SelectFirstDevice();
  ScrollSelectedDeviceIntoView();
}

void TFilterDeviceChainView::SelectLastDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mChain->SelectLastDevice();
  ScrollSelectedDeviceIntoView();
}

void TFilterDeviceChainView::MaximizeSelectedDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFilterDevice* selected = SelectedDevice(); selected && !mChain->IsMixerDevice(selected)) {
    const TManeuverScope step(mChain->GetDocumentRoot());
    selected->mIsMaximized = true;
  }
}

void TFilterDeviceChainView::MinimizeSelectedDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFilterDevice* selected = SelectedDevice(); selected && !mChain->IsMixerDevice(selected)) {
    const TManeuverScope step(mChain->GetDocumentRoot());
    selected->mIsMaximized = false;
  }
}

void TFilterDeviceChainView::SetAllMaximized(bool maximized) {
  const TManeuverScope step(mChain->GetDocumentRoot());
  for (int i = 0; i < mChain->DeviceCount(); ++i) {
    if (TFilterDevice* device = mChain->GetDevice(i); !mChain->IsMixerDevice(device)) {
      device->mIsMaximized = maximized;
    }
  }
}

void TFilterDeviceChainView::MaximizeAllDevices() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetAllMaximized(true);
}

void TFilterDeviceChainView::MinimizeAllDevices() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetAllMaximized(false);
}

void TFilterDeviceChainView::DeleteChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TManeuverScope step(mChain->GetDocumentRoot());
  mChain->RemoveAllDevices();
}

void TFilterDeviceChainView::CopyChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mChain->CopyChainToClipboard();
}

void TFilterDeviceChainView::PasteChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TApplicationClipboard* clipboard = mChain->ChainClipboard();
  if (clipboard && clipboard->HasContent()) {
    const TManeuverScope step(mChain->GetDocumentRoot());
    mChain->PasteChainFromClipboard();
  }
}

void TFilterDeviceChainView::AppendChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TApplicationClipboard* clipboard = mChain->ChainClipboard();
  if (clipboard && clipboard->HasContent()) {
    const TManeuverScope step(mChain->GetDocumentRoot());
    mChain->AppendChainFromClipboard();
  }
}

void TFilterDeviceChainView::CombineIntoRodudi() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mChain->CanCombineIntoRodudi()) {
    const TManeuverScope step(mChain->GetDocumentRoot());
    mChain->CombineIntoRodudi();
  }
}

void TFilterDeviceChainView::LoadChainPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString title = mContent->Title();
  const TString path =
      ShowOpenFileDialog(mChain->PresetFileExtensions(), TDirectory(), TString(),
                         FormatWithString(ExpandProductPlaceholders(TString(u"Load %s Preset")), title));
  if (!path.IsEmpty()) {
    const TManeuverScope step(mChain->GetDocumentRoot());
    mChain->LoadPresetFile(path);
  }
}

void TFilterDeviceChainView::SaveChainPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString title = mContent->Title();
  const TString path =
      ShowSaveFileDialog({mChain->PresetFileFilter()}, TDirectory(),
                         FormatWithString(ExpandProductPlaceholders(TString(u"Untitled %s")), title),
                         FormatWithString(ExpandProductPlaceholders(TString(u"Save %s Preset")), title));
  if (!path.IsEmpty()) {
    mChain->SavePresetFile(path);
  }
}

void TFilterDeviceChainView::DeleteSelectedDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDevice* selected = SelectedDevice();
  if (!selected || mChain->IsMixerDevice(selected)) {
    return;
  }
  const int index = mChain->IndexOfDevice(selected);
  const TManeuverScope step(mChain->GetDocumentRoot());
  mChain->RemoveDevice(selected, true);
  const int count = mChain->DeviceCount();
  if (count < 2) {
    return;
  }
  // Index 0 is the fixed mixer in the chains that have one: the new selection never goes there.
  TFilterDevice* next = mChain->GetDevice(std::clamp(index, 1, count - 1));
  mChain->SelectDevice(next);
  mContent->ScrollDeviceIntoView(next, false);
}

void TFilterDeviceChainView::CopySelectedDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFilterDevice* selected = SelectedDevice(); selected && !mChain->IsMixerDevice(selected)) {
    mChain->CopyDeviceToClipboard(selected);
  }
}

void TFilterDeviceChainView::CutSelectedDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDevice* selected = SelectedDevice();
  if (!selected || mChain->IsMixerDevice(selected)) {
    return;
  }
  CopySelectedDevice();
  DeleteSelectedDevice();
}

void TFilterDeviceChainView::PasteDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDevice* selected = SelectedDevice();
  const int index = selected ? mChain->IndexOfDevice(selected) + 1 : mChain->DeviceCount();
  const TManeuverScope step(mChain->GetDocumentRoot());
  mChain->PasteNewDevice(index);
  TFilterDevice* pasted = mChain->GetDevice(index);
  mChain->SelectDevice(pasted);
  if (pasted) {
    mContent->ScrollDeviceIntoView(pasted, false);
  }
}

void TFilterDeviceChainView::PasteSelectedDeviceSettings() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFilterDevice* selected = SelectedDevice()) {
    const TManeuverScope step(mChain->GetDocumentRoot());
    mChain->PasteDeviceSettings(selected);
  }
}

void TFilterDeviceChainView::InitSelectedDeviceSettings() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFilterDevice* selected = SelectedDevice()) {
    const TManeuverScope step(mChain->GetDocumentRoot());
    selected->InitParameters();
  }
}

void TFilterDeviceChainView::RenameSelectedDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TFilterDevice> selected = SelectedDevice();
  if (!selected || mChain->IsMixerDevice(selected.Get())) {
    return;
  }
  if (IsShownInTree(*mContent) && selected->mIsMaximized.Value()) {
    mContent->ScrollDeviceIntoView(selected.Get(), false);
    const TFilterDeviceView* view = mContent->FindDeviceView(selected.Get());
    if (view && view->Header()) {
      view->Header()->OpenRenameField();
    }
    return;
  }
  const TString current = selected->mCustomDeviceName.Value().IsEmpty() ? selected->GetDisplayName()
                                                                        : selected->mCustomDeviceName.Value();
  TString answer;
  // A cancel keeps the name; an accepted empty one clears the custom name.
  if (!AskForText(ExpandProductPlaceholders(TString(u"Rename Device")), current, answer) || answer == current) {
    return;
  }
  const TManeuverScope step(mChain->GetDocumentRoot());
  selected->mCustomDeviceName = answer;
}

void TFilterDeviceChainView::MoveSelectedDeviceLeft() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (SelectedDevice()) {
    const TManeuverScope step(mChain->GetDocumentRoot());
    mChain->MoveSelectedDeviceUp();
    ScrollSelectedDeviceIntoView();
  }
}

void TFilterDeviceChainView::MoveSelectedDeviceRight() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (SelectedDevice()) {
    const TManeuverScope step(mChain->GetDocumentRoot());
    mChain->MoveSelectedDeviceDown();
    ScrollSelectedDeviceIntoView();
  }
}

void TFilterDeviceChainView::ToggleSelectedDeviceActive() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDevice* selected = SelectedDevice();
  if (!selected || mChain->IsMixerDevice(selected)) {
    return;
  }
  const TManeuverScope step(mChain->GetDocumentRoot());
  selected->SetActiveAudioValue(selected->IsActiveParameter()->mValue.Value() <= 0.5f);
}

void TFilterDeviceChainView::ToggleSelectedDeviceEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFilterDevice* selected = SelectedDevice(); selected && selected->HasExternalEditor()) {
    selected->SetExternalEditorOpen(!selected->IsExternalEditorOpen());
  }
}
