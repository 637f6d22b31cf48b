/*
 * Shows a device chain inside a scroller and carries out the commands, drops and wheel turns that
 * act on it. The chain model owns order and selection; a command reads the selection there,
 * changes the model within a TManeuverScope, and then has the content view scroll the affected
 * device into sight. Keys and menu entries come in through the table at the end, whose actions
 * first ask FindTargetChainView which view is meant. File dialogs answer later through a callback,
 * which therefore holds the chain weakly and does not touch the view.
 */
#include "views/devices/chain/FilterDeviceChainView.h"

#include "app/application/Application.h"
#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/Window.h"
#include "base/desktop/FileDialogs.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/ViewKeyBindings.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/windows/MessageDialog.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/hooks/ApplicationClipboard.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/FilterDeviceView.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"
#include "views/devices/chain/FilterDeviceChainKeyBindings.h"

#include <algorithm>
#include <typeinfo>

namespace {

constexpr int kPlainBar = 0;
// Equal in value to kPlainBar but meant for a different scroller argument, so the two should stay
// separate constants.
constexpr int kBarHidesWhenAllVisible = 0;
constexpr int kNoBar = 2;

// Searches depth first and from the last child to the first, so among overlapping siblings the
// later one wins. The point is compared with absolute rectangles and must be in the same
// coordinates. The starting view itself is not tested.
TMultilineTextField* DeepestMultilineFieldAt(TView& view, int x, int y) {
  for (int i = view.ChildCount() - 1; i >= 0; --i) {
    TView* child = view.ChildAt(i);
    // A hidden or missed child rules out its whole subtree, so a grandchild reaching beyond its
    // parent's rectangle is not found there.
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

// A dynamic_cast of a null pointer gives null, so a null window simply yields no frame;
// FindTargetChainView relies on this when there is no application.
TMainFrameView* FrameOf(TWindow* window) {
  const auto* holder = dynamic_cast<const TMainFrameHolder*>(window);
  return holder ? holder->HeldMainFrameView() : nullptr;
}

// One hidden ancestor is enough to hide a view, so its own flag does not suffice. The walk ends at
// a null parent, which means a detached view with its flag set counts as shown.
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
  // The content receives this view while mContent is still null; OnContentResized tests for that,
  // so a size report during this construction is ignored.
  mContent = new TFilterDeviceChainContentView(this, chain);
  mScroller->SetContentView(mContent.Get());
}

// The scroller fills the view from its top left corner, whatever size the view gets.
void TFilterDeviceChainView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mScroller->SetPosition(0, 0);
  mScroller->SetSize(Width(), Height());
}

void TFilterDeviceChainView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The base class draws first, so that the frame below ends up on top.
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
  // The frame is inset by 4 on the left, right and top: a view at x 10 that is 200 wide gets a
  // frame from 14 with width 192. The height is fixed and does not follow the view.
  skin->DrawHighlightFrame(port, {rect.mX + 4, rect.mY + 4, rect.mWidth - 8, kDragHighlightHeight},
                           colours->mSelected_Button_Back.Value(), colours->mSelected_Button_Font.Value(), 2.0f,
                           0.25f);
}

void TFilterDeviceChainView::OnContentResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Only content that fits itself to its devices sets the size of the view. Otherwise the view
  // keeps the size it was given and the content scrolls within it.
  if (mContent && mContent->FitsToContent()) {
    mScroller->SetSize(mContent->Width(), mContent->Height());
    // The size is read back from the scroller, not the content, so the view follows the size the
    // scroller really has.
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

// A text field under the pointer gets the first chance; otherwise the vertical wheel moves the
// chain sideways. False means that the point lies outside the visible chain and nothing was
// scrolled here.
bool TFilterDeviceChainView::OnWheel(int x, int y, int modifiers, bool up) {
  if (TMultilineTextField* field = FindMultilineTextFieldAt(x, y)) {
    // A field with more lines than it shows needs the wheel for itself.
    if (field->HasFocus() || field->VisualLineCount() > field->VisibleLineCount()) {
      return up ? field->OnWheelUp(x, y, modifiers) : field->OnWheelDown(x, y, modifiers);
    }
  }
  // The content can be larger than the scroller, so its rectangle may reach past the visible part.
  // Both tests together limit scrolling to what can be seen.
  if (!mContent->AbsoluteRect().ContainsPoint({x, y}) || !mScroller->AbsoluteRect().ContainsPoint({x, y})) {
    return false;
  }
  mContent->ScrollHorizontallyBy(up ? -kWheelStep : kWheelStep);
  return true;
}

// ---- drops

void TFilterDeviceChainView::InsertNewDevice(TFilterDevice* device, const TDevicePresetRef& preset, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Refusal comes before the scope opens, so a device the chain does not accept starts no
  // maneuver.
  if (!device || !mChain->AcceptsDevice(device)) {
    return;
  }
  const TManeuverScope step(mChain->GetDocumentRoot());
  // The preset is applied before the insertion, so the device enters the chain with its values
  // already set.
  if (!preset.IsEmpty()) {
    // A preset that is gone is reported there; the device still comes, with its defaults.
    device->ApplyPresetByName(preset.mPresetName, preset.mLibraryName);
  }
  // Out-of-range positions go to the nearest end: with 3 devices, 7 becomes 3, which appends, and
  // -1 becomes 0.
  mChain->InsertDevice(device, std::clamp(index, 0, mChain->DeviceCount()), true);
  mChain->SelectDevice(device);
}

// Operation 1 copies and other values move. A copy, or a move from another chain, inserts a clone;
// a move within this chain swaps neighbours. The index names a gap: the device lands before the
// one that now stands there.
void TFilterDeviceChainView::MoveOrCopyDevice(TFilterDevice* device, int index, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDeviceContainer* owner = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
  if (!owner) {
    return;
  }
  // Keeps the device alive while its owner removes it, in case the chain held the last reference.
  const TPtr<TFilterDevice> held(device);
  const TManeuverScope step(mChain->GetDocumentRoot());
  if (operation == 1 || owner != mChain.Get()) {
    const TPtr<TFilterDevice> copy = CloneDevice(device, kCloneOrdinary);
    // The clone is checked before the original is removed, so a target chain that refuses it
    // leaves the source chain as it was.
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
  // Swapping neighbour by neighbour keeps the other devices in their order. From position 3 to
  // index 1 the swaps are 3 with 2 and 2 with 1. This path needs an index from 0 to DeviceCount(),
  // as it does no clamping.
  if (index < position) {
    for (int k = position; k > index; --k) {
      mChain->SwapDevices(mChain->GetDevice(k), mChain->GetDevice(k - 1));
    }
  } else {
    // Going right, the device's own place closes up behind it, so it stops at index - 1: from
    // position 1 to index 4 it swaps with 2 and 3 and ends at 3. An index equal to the position or
    // one above it names a gap beside the device, and nothing moves.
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
  // The point is in window coordinates, like the absolute rectangles. Failing here also rules out
  // the children.
  if (!view || !view->IsVisible() || !view->AbsoluteRect().ContainsPoint(point)) {
    return nullptr;
  }
  for (int i = view->ChildCount() - 1; i >= 0; --i) {
    if (TFilterDeviceChainView* inner = FindChainViewAt(view->ChildAt(i), point)) {
      return inner;
    }
  }
  // The view itself is considered only after its children, so a chain nested inside a device of
  // another chain wins over the outer one.
  return dynamic_cast<TFilterDeviceChainView*>(view);
}

// The topmost dialog is asked first, so a chain shown in a dialog with its own main frame is
// preferred to the main window. If that window holds no frame, the application's main window is
// used; if there is none either, the result is null.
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
  // While a menu entry runs its action the focus is skipped, because the menu was opened on the
  // chain under the mouse and another chain may have the focus.
  if (!TMenuEntry::IsInvokingAction()) {
    if (auto* focused = dynamic_cast<TFilterDeviceChainView*>(frame->FocusView())) {
      return focused;
    }
  }
  // Also reached from the keyboard when the focused view is not itself a chain view; the mouse
  // position then decides.
  return FindChainViewAt(frame, frame->MouseWindowPosition());
}

// ---- commands

TFilterDevice* TFilterDeviceChainView::SelectedDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mChain->GetSelectedDevice();
}

// Reads the selection afresh, so callers run it after the model has changed it. Without a
// selection the scroll position stays.
void TFilterDeviceChainView::ScrollSelectedDeviceIntoView() {
  if (TFilterDevice* selected = SelectedDevice()) {
    mContent->ScrollDeviceIntoView(selected, false);
  }
}

void TFilterDeviceChainView::FocusDeviceList() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The list may be gone, or sit in a hidden panel; giving it the focus there would send the keys
  // to something the user cannot see.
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
  // The mixer device is left out here and in SetAllMaximized, so its maximized state is not
  // changed by these commands.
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
  // One scope encloses the whole loop, so the devices change together as a single maneuver.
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
  // The clipboard is tested before the scope opens, so pasting from an empty one begins no
  // maneuver. AppendChain follows the same order.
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
  // Asked again here although a menu may have disabled its entry, because the key runs this method
  // directly.
  if (mChain->CanCombineIntoRodudi()) {
    const TManeuverScope step(mChain->GetDocumentRoot());
    mChain->CombineIntoRodudi();
  }
}

void TFilterDeviceChainView::LoadChainPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString title = mContent->Title();
  // The dialog returns at once; the chain may be gone when the user chose.
  const TWeakPtr<TFilterDeviceContainer> chain(mChain.Get());
  // Placeholders are expanded before the title is filled in, so text in the title that looks like
  // a placeholder stays as it is.
  ShowOpenFileDialogAsync(mChain->PresetFileExtensions(), TDirectory(), TString(),
                          FormatWithString(ExpandProductPlaceholders(TString(u"Load %s Preset")), title),
                          [chain](const TString& path) {
                            // Captures the weak chain and not the view, which may be closed before
                            // the user answers. A chain that is gone or an empty path changes
                            // nothing.
                            if (TFilterDeviceContainer* current = chain.Get(); current && !path.IsEmpty()) {
                              // The scope has to open inside the callback: one around the dialog
                              // call would end before the file is loaded.
                              const TManeuverScope step(current->GetDocumentRoot());
                              current->LoadPresetFile(path);
                            }
                          });
}

void TFilterDeviceChainView::SaveChainPreset() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString title = mContent->Title();
  const TWeakPtr<TFilterDeviceContainer> chain(mChain.Get());
  ShowSaveFileDialogAsync({mChain->PresetFileFilter()}, TDirectory(),
                          FormatWithString(ExpandProductPlaceholders(TString(u"Untitled %s")), title),
                          FormatWithString(ExpandProductPlaceholders(TString(u"Save %s Preset")), title),
                          [chain](const TString& path) {
                            // The same guard as for loading, but without a maneuver scope, since
                            // saving is not meant to change the chain.
                            if (TFilterDeviceContainer* current = chain.Get(); current && !path.IsEmpty()) {
                              current->SavePresetFile(path);
                            }
                          });
}

void TFilterDeviceChainView::DeleteSelectedDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDevice* selected = SelectedDevice();
  if (!selected || mChain->IsMixerDevice(selected)) {
    return;
  }
  // The position must be read before the removal, as the device has no place in the chain
  // afterwards.
  const int index = mChain->IndexOfDevice(selected);
  const TManeuverScope step(mChain->GetDocumentRoot());
  mChain->RemoveDevice(selected, true);
  const int count = mChain->DeviceCount();
  // The clamp below needs a count of at least 2: with fewer, its upper bound would lie under 1,
  // and std::clamp is undefined for crossed bounds.
  if (count < 2) {
    return;
  }
  // Index 0 is the fixed mixer in the chains that have one: the new selection never goes there.
  TFilterDevice* next = mChain->GetDevice(std::clamp(index, 1, count - 1));
  // The device that moved into the gap is selected, or the new last one: removing index 3 of 4
  // leaves 3 devices and selects index 2, while removing index 1 selects the device now at 1.
  mChain->SelectDevice(next);
  mContent->ScrollDeviceIntoView(next, false);
}

// Serves both "Copy Device" and "Copy Device Settings"; whether a device or only its settings
// arrive is decided by the paste command used later.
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
  // The order matters twice: deleting removes the device and moves the selection to a neighbour,
  // so a copy made afterwards would take the wrong one.
  CopySelectedDevice();
  DeleteSelectedDevice();
}

void TFilterDeviceChainView::PasteDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDevice* selected = SelectedDevice();
  // The new device goes directly after the selected one, or to the end without a selection:
  // selected index 2 gives 3, and an unselected chain of 4 gives 4.
  const int index = selected ? mChain->IndexOfDevice(selected) + 1 : mChain->DeviceCount();
  const TManeuverScope step(mChain->GetDocumentRoot());
  mChain->PasteNewDevice(index);
  // No result is taken from the paste, so the device is looked up at the position that was asked
  // for. It can be null, hence the test before scrolling.
  TFilterDevice* pasted = mChain->GetDevice(index);
  mChain->SelectDevice(pasted);
  if (pasted) {
    mContent->ScrollDeviceIntoView(pasted, false);
  }
}

void TFilterDeviceChainView::PasteSelectedDeviceSettings() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Unlike copying, deleting or renaming, this does not exclude the mixer device, and neither does
  // InitSelectedDeviceSettings.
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

// Renames in place when the device is maximized and its chain is shown, since its header can then
// hold the edit field. Otherwise a dialog asks for the name.
void TFilterDeviceChainView::RenameSelectedDevice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // An owning pointer, because the device must outlive the dialog below, during which the chain
  // might let it go.
  const TPtr<TFilterDevice> selected = SelectedDevice();
  if (!selected || mChain->IsMixerDevice(selected.Get())) {
    return;
  }
  if (IsShownInTree(*mContent) && selected->mIsMaximized.Value()) {
    // Scrolled into sight first, so that the rename field opens where the user can see it.
    mContent->ScrollDeviceIntoView(selected.Get(), false);
    const TFilterDeviceView* view = mContent->FindDeviceView(selected.Get());
    if (view && view->Header()) {
      view->Header()->OpenRenameField();
    }
    return;
  }
  // Without a custom name the dialog starts from the display name. Leaving that text unchanged
  // ends the command, so the display name is not stored as a custom one.
  const TString current = selected->mCustomDeviceName.Value().IsEmpty() ? selected->GetDisplayName()
                                                                        : selected->mCustomDeviceName.Value();
  TString answer;
  // A cancel keeps the name; an accepted empty one clears the custom name.
  if (!AskForText(ExpandProductPlaceholders(TString(u"Rename Device")), current, answer) || answer == current) {
    return;
  }
  // Opened only after the dialog has closed, so the maneuver does not span the wait for an answer.
  const TManeuverScope step(mChain->GetDocumentRoot());
  selected->mCustomDeviceName = answer;
}

void TFilterDeviceChainView::MoveSelectedDeviceLeft() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (SelectedDevice()) {
    const TManeuverScope step(mChain->GetDocumentRoot());
    // Left on screen is up in the model's order; MoveSelectedDeviceRight accordingly moves the
    // device down.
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
  // The parameter is a float used as a switch: values up to and including 0.5 count as off and
  // turn the device on, so 0.0 activates it and 1.0 bypasses it.
  selected->SetActiveAudioValue(selected->IsActiveParameter()->mValue.Value() <= 0.5f);
}

void TFilterDeviceChainView::ToggleSelectedDeviceEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Devices without an external editor are passed over. Opening a window is no edit of the chain,
  // so there is no maneuver scope.
  if (TFilterDevice* selected = SelectedDevice(); selected && selected->HasExternalEditor()) {
    selected->SetExternalEditorOpen(!selected->IsExternalEditorOpen());
  }
}

TPtr<TMenuEntry> TFilterDeviceChainView::ChainCommandEntry(const char16_t* caption, const char16_t* bindingName,
                                                          bool beginsGroup, bool enabled) {
  return DeviceChainMenuEntry(caption, bindingName, beginsGroup, enabled);
}

// ---- the "DSP Chain" key bindings

namespace {
// Named, so that its short names stay apart from those of the files a unity build joins.
namespace device_chain_keys {

using namespace view_keys;

using TChainView = TFilterDeviceChainView;

// Turns a member function into a plain function the table can point to. The view is looked up on
// each call, so the same entry works for whichever chain is the target at that moment.
template <void (TChainView::*Command)()>
void ChainAction(uint32_t kind, bool) {
  if (kind != 0) {
    return;
  }
  if (TChainView* view = TChainView::FindTargetChainView()) {
    // Keeps the view alive through the command, even if the command's effects make its parent drop
    // it.
    const TPtr<TChainView> keep(view);
    (view->*Command)();
  }
}

void CutChainAction(uint32_t kind, bool) {
  if (kind != 0) {
    return;
  }
  if (TChainView* view = TChainView::FindTargetChainView()) {
    const TPtr<TChainView> keep(view);
    // Copying comes before deleting, which would leave an emptied chain to copy.
    view->CopyChain();
    view->DeleteChain();
  }
}

// In the "Edit" group, modifiers tell the targets of X, C and V apart: Control means the selected
// device, Shift with Alt the whole chain, and Shift with Control, for C and V, the device's
// settings. Keep this pattern when adding rows, and give each row its own name, as lookups go by
// name.
const TViewKeyBinding kBindings[] = {
    {u"Navigation", u"Set Focus to List", &ChainAction<&TChainView::FocusDeviceList>, kTab, 0, false},
    {u"Navigation", u"Select Previous Device", &ChainAction<&TChainView::SelectPreviousDevice>, kLeft, 0,
     true},
    {u"Navigation", u"Select Next Device", &ChainAction<&TChainView::SelectNextDevice>, kRight, 0, true},
    {u"Navigation", u"Select First Device", &ChainAction<&TChainView::SelectFirstDevice>, kHome, 0, true},
    {u"Navigation", u"Select Last Device", &ChainAction<&TChainView::SelectLastDevice>, kEnd, 0, true},
    {u"Navigation", u"Maximize Device", &ChainAction<&TChainView::MaximizeSelectedDevice>, kUp, 0, false},
    {u"Navigation", u"Minimize Device", &ChainAction<&TChainView::MinimizeSelectedDevice>, kDown, 0, false},
    {u"Navigation", u"Maximize All", &ChainAction<&TChainView::MaximizeAllDevices>, kUp, kControl, false},
    {u"Navigation", u"Minimize All", &ChainAction<&TChainView::MinimizeAllDevices>, kDown, kControl, false},
    {u"Edit", u"Delete Device Chain", &ChainAction<&TChainView::DeleteChain>, kNoKey, 0, false},
    {u"Edit", u"Cut Device Chain", &CutChainAction, Letter('X'), kShift | kAlt, false},
    {u"Edit", u"Copy Device Chain", &ChainAction<&TChainView::CopyChain>, Letter('C'), kShift | kAlt, false},
    {u"Edit", u"Paste Device Chain", &ChainAction<&TChainView::PasteChain>, Letter('V'), kShift | kAlt,
     false},
    {u"Edit", u"Append Device Chain", &ChainAction<&TChainView::AppendChain>, Letter('I'), kShift | kAlt,
     false},
    {u"Edit", u"Combine Devices into Rodudi", &ChainAction<&TChainView::CombineIntoRodudi>, Letter('D'),
     kShift | kAlt, false},
    {u"Edit", u"Load DSP Chain", &ChainAction<&TChainView::LoadChainPreset>, kNoKey, 0, false},
    {u"Edit", u"Save DSP Chain", &ChainAction<&TChainView::SaveChainPreset>, kNoKey, 0, false},
    {u"Edit", u"Delete Device", &ChainAction<&TChainView::DeleteSelectedDevice>, kDelete, 0, false},
    {u"Edit", u"Delete Device (2nd)", &ChainAction<&TChainView::DeleteSelectedDevice>, kBack, 0, false},
    {u"Edit", u"Cut Device", &ChainAction<&TChainView::CutSelectedDevice>, Letter('X'), kControl, false},
    {u"Edit", u"Copy Device", &ChainAction<&TChainView::CopySelectedDevice>, Letter('C'), kControl, false},
    {u"Edit", u"Paste Device", &ChainAction<&TChainView::PasteDevice>, Letter('V'), kControl, false},
    {u"Edit", u"Rename Device", &ChainAction<&TChainView::RenameSelectedDevice>, Letter('R'), kControl,
     false},
    {u"Edit", u"Move Device Left", &ChainAction<&TChainView::MoveSelectedDeviceLeft>, kLeft, kControl | kAlt,
     true},
    {u"Edit", u"Move Device Right", &ChainAction<&TChainView::MoveSelectedDeviceRight>, kRight,
     kControl | kAlt, true},
    {u"Edit", u"Init Device Settings", &ChainAction<&TChainView::InitSelectedDeviceSettings>, kDelete,
     kShift | kControl, false},
    {u"Edit", u"Init Device Settings (2nd)", &ChainAction<&TChainView::InitSelectedDeviceSettings>, kBack,
     kShift | kControl, false},
    {u"Edit", u"Copy Device Settings", &ChainAction<&TChainView::CopySelectedDevice>, Letter('C'),
     kShift | kControl, false},
    {u"Edit", u"Paste Device Settings", &ChainAction<&TChainView::PasteSelectedDeviceSettings>, Letter('V'),
     kShift | kControl, false},
    {u"Edit", u"Bypass/Activate Device", &ChainAction<&TChainView::ToggleSelectedDeviceActive>, kReturn, 0,
     false},
    {u"Edit", u"Open Editor", &ChainAction<&TChainView::ToggleSelectedDeviceEditor>, kReturn, kControl,
     false},
};

}  // namespace device_chain_keys
}  // namespace

void RegisterDeviceChainKeyBindings(TKeyboardBindings& bindings) {
  using namespace device_chain_keys;
  const TString category(u"DSP Chain");
  // Registration and name lookup read the same array, so a new row is available to keys and menus
  // without further changes.
  RegisterViewKeyBindings(bindings, category, typeid(TFilterDeviceChainView), kBindings);
}

TKeyBindingFunction DeviceChainBindingFunction(const char16_t* bindingName) {
  using namespace device_chain_keys;
  return ViewKeyBindingAction(kBindings, TString(bindingName));
}

TPtr<TMenuEntry> DeviceChainMenuEntry(const char16_t* caption, const char16_t* bindingName, bool beginsGroup,
                                      bool enabled) {
  // The action is fixed when the entry is built, but its target is not: the chain is looked up
  // when the user picks the entry.
  const TPtr<TMenuEntry> entry(new TMenuEntry(DeviceChainBindingFunction(bindingName)));
  entry->mName = ExpandProductPlaceholders(TString(caption));
  entry->mBeginsGroup = beginsGroup;
  entry->mIsEnabled = enabled;
  return entry;
}
