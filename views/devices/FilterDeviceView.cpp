/*
 * Shows one device of a chain as a frame with header, button rows and content, or as a narrow
 * strip with a vertical name, and carries out the user's actions on it. Actions change the device
 * or its chain, not the view: the device's notifiers then call back to resize or repaint.
 * BuildFrame creates the parts, and until then the frame pointers are null, which the layout and
 * drawing methods check. Changes to the chain and the device run inside a TManeuverScope on the
 * document root. The chain is looked up through the device whenever it is needed and can be null.
 */
#include "views/devices/FilterDeviceView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/windows/Window.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/FocusRootView.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/DefaultDragImage.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/windows/MessageDialog.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/hooks/ApplicationClipboard.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/FilterDeviceDragContents.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/FilterDeviceViewHost.h"
#include "views/devices/MidiMappingFrame.h"

#include <algorithm>

namespace {

constexpr int kFrameBackgroundStyle = 6;
constexpr int kBypassSwitchStyle = 5;
constexpr int kHeaderHeight = 18;
constexpr int kButtonRowX = 4;
constexpr int kButtonRowY = 4;
// The row stands 4 pixels from the frame's left edge, so 8 more than its width leaves 4 on the
// right too.
constexpr int kMinimizedRowExtraWidth = 8;
// The vertical name leaves room for the buttons above it and a margin around it.
constexpr TPointT<int> kMinimizedNameOffset{4, 26};
// Twice the horizontal offset of 4, for equal margins left and right. The height inset is the 26
// above the name plus 4 below it.
constexpr int kMinimizedNameWidthInset = 8;
constexpr int kMinimizedNameHeightInset = 30;
constexpr int kVerticalNameFontRole = 2;
// The drag picture hangs left of the pointer.
constexpr TPointT<int> kDragImageHotSpot{-12, 0};

TBitmap* FrameBitmap(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  // Null without a bitmap cache; the buttons are then created with null pictures.
  return cache ? cache->GetRecolorableBitmap<TFilterDeviceView, 0>(TString(file)) : nullptr;
}

// A control or focus root under the point, searched from the view down through its visible
// children, top-most first.
bool HasControlAt(const TView& view, int x, int y) {
  for (int i = view.ChildCount(); i-- > 0;) {
    const TView* child = view.ChildAt(i);
    // A child that is hidden or not under the point rules out everything inside it.
    if (!child->IsVisible() || !child->ContainsPoint(x, y)) {
      continue;
    }
    // Plain containers such as racks and the content view do not count themselves; the search goes
    // on into them, so a gap between two buttons is free area.
    if (dynamic_cast<const TControl*>(child) || dynamic_cast<const TFocusRootView*>(child) ||
        HasControlAt(*child, x, y)) {
      return true;
    }
  }
  return false;
}

}  // namespace

TFilterDeviceView::TFilterDeviceView(TFilterDevice* device)
    : mMenuName(ExpandProductPlaceholders(TString(u"DSP Device"))), mDevice(device) {
  // The constructor just subscribes and creates no child views. A notification may therefore
  // arrive before BuildFrame, which is why the handlers cope with a missing frame.
  mDevice->IsActiveParameter()->mValue.AddNotifier(this, &TFilterDeviceView::OnActiveValueChanged);
  mDevice->NameChangedObservable().AddDidChangeNotifier<&TFilterDeviceView::OnNameChanged>(this);
  mDevice->mIsSelected.AddNotifier(this, &TFilterDeviceView::OnSelectionChanged);
  mDevice->mIsMaximized.AddDidChangeNotifier<&TFilterDeviceView::OnMaximizedChanged>(this);
}

// The observer base detaches the four notifiers.
TFilterDeviceView::~TFilterDeviceView() = default;

// ---- names

TString TFilterDeviceView::HeaderTitle() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString name = mDevice->GetDisplayName();
  // Searches backwards for the last colon, so "Fx: Filter: Low" gives "Low". A colon at the very
  // end, as in "Low:", does not cut anything.
  const int colon = name.FindChar(u':', name.Length() - 1, true);
  if (colon >= 0 && colon != name.Length() - 1) {
    TString afterColon = name.SubString(colon + 1);
    afterColon.ExpandTabs(2);
    afterColon.Trim();
    if (!afterColon.IsEmpty()) {
      return afterColon;
    }
  }
  // A custom name of blanks, or blanks behind a prefix, still leaves the header a title.
  for (const TString& candidate : {name, mDevice->NumberedDisplayName().Value(), mDevice->DeviceName()}) {
    TString trimmed = candidate;
    trimmed.Trim();
    if (!trimmed.IsEmpty()) {
      // The trimmed copy just serves the test; the name is returned with its blanks.
      return candidate;
    }
  }
  return TString(u"?");
}

TString TFilterDeviceView::DeviceName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString name = mDevice->GetViewTitle();
  // An empty view title falls back to the header's title, which is never empty.
  return name.IsEmpty() ? HeaderTitle() : name;
}

// ---- the frame

void TFilterDeviceView::BuildFrame(int width, int headerWidth) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // -1 asks for the header width to be derived from the frame width.
  if (headerWidth == -1) {
    headerWidth = width - kHeaderWidthReserve;
  }
  // Added first so that it lies beneath the parts that follow. To build again, call ClearFrame
  // before: otherwise another header and other rows would be inserted beside the present ones.
  mFrameBackground = AddBackgroundView({0, 0}, {width, kHeight}, kFrameBackgroundStyle);
  if (HasHeader()) {
    mHeader = new TFilterDeviceHeaderView(mDevice.Get(), this);
    mHeader->SetPosition(kHeaderX, kButtonRowY);
    mHeader->SetSize(headerWidth, kHeaderHeight);
    InsertChild(mHeader.Get(), ChildCount());
    BuildButtonRows();
  }
  // Widgets added before the frame was built stay; the content goes over the frame parts.
  if (!mContentView) {
    mContentView = new TView();
  }
  InsertChild(mContentView.Get(), ChildCount());
  // Sets mContentWidth, which the maximized state needs for the frame's width.
  SetContentWidth(width, headerWidth);
  UpdateMoveButtons();
  OnFrameBuilt();
  // SetContentWidth has applied the state once already. It is applied again because OnFrameBuilt
  // may have added or changed parts, such as the extra row.
  ApplyMaximizedState(mDevice->mIsMaximized.Value());
}

void TFilterDeviceView::ClearFrame() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (TView* part : {static_cast<TView*>(mFrameBackground.Get()), static_cast<TView*>(mHeader.Get()),
                      static_cast<TView*>(mMaximizedRow.Get()), static_cast<TView*>(mMinimizedRow.Get()),
                      static_cast<TView*>(mExtraMinimizedRow.Get()), mContentView.Get()}) {
    // Parts can be null in a frame without header, and the extra row may have no parent or another
    // one, so just the view's own children are removed.
    if (part && part->Parent() == this) {
      RemoveChild(part);
    }
  }
  mFrameBackground = nullptr;
  mHeader = nullptr;
  // The move buttons sit inside the maximized row and left with it, so their pointers need no more
  // than a reset.
  mMoveLeftButton = nullptr;
  mMoveRightButton = nullptr;
  mMaximizedRow = nullptr;
  mMinimizedRow = nullptr;
  mExtraMinimizedRow = nullptr;
  // The content goes with its widgets: after this the caller has to add them again. The left
  // column is not part of the frame and stays.
  mContentView = nullptr;
  mBypassSwitches.clear();
  mContentWidth = -1;
}

void TFilterDeviceView::BuildButtonRows() {
  const auto makeRow = [] {
    TPtr<TRowRack> row = new TRowRack();
    row->SetMargins(0, 0, 0, 0);
    row->SetSpacing(-1, 0);
    return row;
  };
  const auto addButton = [](TRowRack& row, const char16_t* picture, int width, const char16_t* tooltip,
                            std::function<void()> leftClick, std::function<void()> rightClick) {
    TBitmap* bitmap = FrameBitmap(picture);
    TButton* button = row.AddBitmapButton({0, 0}, {width, kHeaderHeight}, bitmap, bitmap, std::move(leftClick),
                                          std::move(rightClick));
    button->SetTooltip(ExpandProductPlaceholders(tooltip));
    return button;
  };
  static constexpr char16_t kDeleteTip[] = u"Delete this effect.";
  static constexpr char16_t kBypassTip[] = u"Enable/bypass this effect.";

  mMaximizedRow = makeRow();
  addButton(*mMaximizedRow, u"Icons/ExitSmall.bmp", 18, kDeleteTip, [this] { RemoveFromChain(); }, nullptr);
  addButton(*mMaximizedRow, u"Icons/MinimizeSmall.bmp", 18, u"Minimize this effect in the signal chain.",
            [this] { ToggleMaximized(); }, [this] { MaximizeOnlyThis(); });
  // On the arrows a right click moves the device as far as the chain lets it go, a left click one
  // position.
  mMoveLeftButton = addButton(*mMaximizedRow, u"Icons/ArrowLeft.bmp", 15,
                              u"Move this effect one position to the left in the signal chain.",
                              [this] { MoveLeft(false); }, [this] { MoveLeft(true); });
  mMoveRightButton = addButton(*mMaximizedRow, u"Icons/ArrowRight.bmp", 15,
                               u"Move this effect one position to the right in the signal chain.",
                               [this] { MoveRight(false); }, [this] { MoveRight(true); });
  AddBypassSwitch(*mMaximizedRow, 18);
  // AddBypassSwitch has just appended its switch to the list, so the last entry is the one for
  // this row.
  mBypassSwitches.back()->SetTooltip(ExpandProductPlaceholders(kBypassTip));
  InsertChild(mMaximizedRow.Get(), ChildCount());

  mMinimizedRow = makeRow();
  addButton(*mMinimizedRow, u"Icons/ExitSmall.bmp", 18, kDeleteTip, [this] { RemoveFromChain(); }, nullptr);
  addButton(*mMinimizedRow, u"Icons/MaximizeSmall.bmp", 18, u"Maximize this effect in the signal chain.",
            [this] { ToggleMaximized(); }, [this] { MaximizeOnlyThis(); });
  AddBypassSwitch(*mMinimizedRow, 17);
  mBypassSwitches.back()->SetTooltip(ExpandProductPlaceholders(kBypassTip));
  // Starts hidden; ApplyMaximizedState decides which of the two rows is shown.
  mMinimizedRow->SetVisible(false);
  mMinimizedRow->SetPosition(kButtonRowX, kButtonRowY);
  InsertChild(mMinimizedRow.Get(), ChildCount());

  // A derived view that uses the extra row places it itself.
  mExtraMinimizedRow = makeRow();
  mExtraMinimizedRow->SetVisible(false);
}

void TFilterDeviceView::AddBypassSwitch(TRowRack& row, int width) {
  TFilterDeviceParameter* isActive = mDevice->IsActiveParameter();
  // The switches of both rows are bound to the same value, so they agree without being
  // synchronised.
  TPtr<TSwitchButton<float>> bypass = new TSwitchButton<float>(&isActive->mValue, kBypassSwitchStyle);
  bypass->SetSize(width, kHeaderHeight);
  bypass->mClickNotification = TDelegate<void(int)>(this, &TFilterDeviceView::OnBypassClicked);
  // Either flag is enough for a mapping frame.
  if (isActive->Flags() & (TFilterDeviceParameter::kFlagMidiMappable | TFilterDeviceParameter::kFlagMacroMappable)) {
    bypass->SetMappingFrame(new TMidiMappingFrame(isActive));
  }
  row.InsertChild(bypass.Get(), row.ChildCount());
  mBypassSwitches.push_back(bypass);
}

void TFilterDeviceView::SetContentWidth(int width, int headerWidth) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int left = LeftColumnWidth();
  if (mHeader) {
    mHeader->SetPosition(left + kHeaderX, kButtonRowY);
    // A derived header width leaves out the left column: width 200 and a column of 30 give 170
    // less the reserve. A width given by the caller is taken as it is.
    mHeader->SetSize(headerWidth == -1 ? width - left - kHeaderWidthReserve : headerWidth, kHeaderHeight);
    mHeader->RefreshTitle();
    mMaximizedRow->SetPosition(left + kButtonRowX, kButtonRowY);
    mMinimizedRow->SetPosition(left + kButtonRowX, kButtonRowY);
  }
  // Stored before ApplyMaximizedState, which reads it. While the view is minimized the new width
  // has no visible effect until it is maximized.
  mContentWidth = width;
  if (mContentView) {
    mContentView->SetPosition(left, 0);
    mContentView->SetSize(width, kHeight);
  }
  ApplyMaximizedState(mDevice->mIsMaximized.Value());
}

void TFilterDeviceView::AddToContent(TView* view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Works before BuildFrame too: the content view made here has no parent until BuildFrame inserts
  // it above the frame parts.
  if (!mContentView) {
    mContentView = new TView();
  }
  mContentView->InsertChild(view, mContentView->ChildCount());
}

void TFilterDeviceView::ApplyMaximizedState(bool maximized) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Before BuildFrame and after ClearFrame there is nothing to arrange.
  if (!mFrameBackground) {
    return;
  }
  const int left = LeftColumnWidth();
  // Without a header there is no button row to restore the view from, so such a view stays
  // maximized whatever the device says.
  const bool showMaximized = maximized || !HasHeader();
  mContentView->SetVisible(showMaximized);
  if (HasHeader()) {
    mMaximizedRow->SetVisible(showMaximized);
    mMinimizedRow->SetVisible(!showMaximized);
    mExtraMinimizedRow->SetVisible(!showMaximized);
  }
  // The minimized row is read just when a header exists, since otherwise showMaximized is true. A
  // row 50 wide makes a frame of 58.
  const int width = showMaximized ? mContentWidth : mMinimizedRow->Width() + kMinimizedRowExtraWidth;
  mFrameBackground->SetPosition(left, 0);
  mFrameBackground->SetSize(width, kHeight);
  // The left column stays visible in both states and adds to the width: a column of 30 beside a
  // frame of 58 makes the view 88 wide.
  SetSize(left + width, kHeight);
  Invalidate();
}

void TFilterDeviceView::UpdateMoveButtons() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceContainer* chain = Chain();
  if (mMoveLeftButton) {
    // Uses the same test as Move, so a button is enabled exactly when a step was possible at this
    // moment. Outside a chain both buttons are disabled.
    mMoveLeftButton->SetEnabled(chain && chain->CanMoveDeviceUp(mDevice.Get()));
  }
  if (mMoveRightButton) {
    mMoveRightButton->SetEnabled(chain && chain->CanMoveDeviceDown(mDevice.Get()));
  }
}

void TFilterDeviceView::SetLeftColumn(TView* column) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mLeftColumn) {
    RemoveChild(mLeftColumn.Get());
  }
  // Null just takes the present column away. The other parts do not move here: they take up the
  // new column width at the next SetContentWidth call.
  mLeftColumn = column;
  if (column) {
    column->SetPosition(0, 0);
    // Index 0 puts the column below the other children.
    InsertChild(column, 0);
  }
}

int TFilterDeviceView::LeftColumnWidth() const { return mLeftColumn ? mLeftColumn->Width() : 0; }

TRectT<int> TFilterDeviceView::MinimizedNameRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mFrameBackground) {
    return {};
  }
  const TPointT<int> at = mFrameBackground->Position();
  // Relative to the view, not the window. A frame at x 30 of size 58 x 200 gives x 34, y 26, width
  // 50 and height 170.
  TRectT<int> rect{at.mX + kMinimizedNameOffset.mX, at.mY + kMinimizedNameOffset.mY,
                   mFrameBackground->Width() - kMinimizedNameWidthInset,
                   mFrameBackground->Height() - kMinimizedNameHeightInset};
  // The extra row costs the name some height just while it is really on show: it may be without a
  // parent, hidden or empty.
  if (mExtraMinimizedRow && mExtraMinimizedRow->Parent() && mExtraMinimizedRow->IsVisibleInTree() && mExtraMinimizedRow->Width() > 0 &&
      mExtraMinimizedRow->Height() > 0) {
    rect.mHeight -= mExtraMinimizedRow->Height();
  }
  return rect;
}

TString TFilterDeviceView::AbbreviatedDeviceName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The name runs vertically, so the height of its area is what limits the length of the text.
  return AbbreviateTextToWidth(DeviceName(), MinimizedNameRect().mHeight, kVerticalNameFontRole);
}

// ---- state

TFilterDeviceContainer* TFilterDeviceView::Chain() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TFilterDevice::GetOwningDeviceContainer(mDevice.Get());
}

// A view without header is never minimized, in line with ApplyMaximizedState.
bool TFilterDeviceView::IsMinimized() const { return HasHeader() && !mDevice->mIsMaximized.Value(); }

bool TFilterDeviceView::IsOnHeaderFreeArea(int x, int y) const {
  // Content controls that reach over the header's right end (type choosers) keep their presses.
  return mHeader && !IsMinimized() && mHeader->IsFreeAreaHit({x, y}) &&
         !(mContentView && HasControlAt(*mContentView, x, y));
}

void TFilterDeviceView::SelectThisDevice() const {
  if (TFilterDeviceContainer* chain = Chain(); chain && IsSelectable()) {
    chain->SelectDevice(mDevice.Get());
  }
}

void TFilterDeviceView::SetMaximized(TFilterDevice& device, bool maximized) const {
  // Writes to the device and leaves the layout alone. The view of that device follows through its
  // OnMaximizedChanged, so this works for other devices of the chain as well.
  device.mIsMaximized = maximized;
}

void TFilterDeviceView::OnBypassClicked(int code) {
  // The switch changes the value through its own binding; here the click is merely reported.
  NotifyParameterEditHook({mDevice->IsActiveParameter()}, code == TSwitchButton<float>::kRightClick);
}

// The minimized strip draws a line through the name of an inactive device, so the change has to be
// repainted.
void TFilterDeviceView::OnActiveValueChanged(TObservable*, int) { Invalidate(); }

void TFilterDeviceView::OnNameChanged() {
  if (mHeader) {
    mHeader->RefreshTitle();
  }
  // The strip's name is painted by DrawOverlay and is no child view, so it needs a repaint of its
  // own.
  if (IsMinimized()) {
    Invalidate();
  }
}

// DrawOverlay paints the selection frame.
void TFilterDeviceView::OnSelectionChanged(TObservable*, int) { Invalidate(); }

void TFilterDeviceView::OnMaximizedChanged() {
  ApplyMaximizedState(mDevice->mIsMaximized.Value());
}

// ---- actions

void TFilterDeviceView::RemoveFromChain() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDeviceContainer* chain = Chain();
  if (!chain) {
    return;
  }
  // Removing the device can drop the last other references to it and to this view. Both are held
  // until the method returns, and as the scope is declared after them it ends first.
  const TPtr<TFilterDeviceView> keep = this;
  const TPtr<TFilterDevice> device = mDevice;
  const TManeuverScope step(chain->GetDocumentRoot());
  // Has to be read before the removal, while the device still has a place in the chain.
  const int index = chain->IndexOfDevice(device.Get());
  chain->RemoveDevice(device.Get(), true);
  // The neighbour takes the selection; never the fixed mixer at index 0 of chains that have one.
  const int count = chain->DeviceCount();
  // At least two devices keep the clamp's limits in order. With the mixer at 0 and A and B behind
  // it, removing A selects B, now at 1; removing B clamps 2 to 1 and selects A. If one device is
  // left, the selection is not touched.
  if (count >= 2) {
    chain->SelectDevice(chain->GetDevice(std::clamp(index, 1, count - 1)));
  }
}

void TFilterDeviceView::ToggleMaximized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TManeuverScope step(mDevice->GetDocumentRoot());
  SetMaximized(*mDevice, !mDevice->mIsMaximized.Value());
}

void TFilterDeviceView::MaximizeOnlyThis() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDeviceContainer* chain = Chain();
  // One scope spans all the devices changed below.
  const TManeuverScope step(mDevice->GetDocumentRoot());
  if (chain) {
    // Starts at 1, so the device at index 0 keeps its state unless it is this one.
    for (int i = 1; i < chain->DeviceCount(); ++i) {
      if (TFilterDevice* other = chain->GetDevice(i); other != mDevice.Get()) {
        SetMaximized(*other, false);
      }
    }
  }
  // Also reached outside a chain, where this device is simply maximized.
  SetMaximized(*mDevice, true);
}

void TFilterDeviceView::MoveLeft(bool asFarAsPossible) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Move(true, asFarAsPossible);
}

void TFilterDeviceView::MoveRight(bool asFarAsPossible) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Move(false, asFarAsPossible);
}

void TFilterDeviceView::Move(bool towardsStart, bool asFarAsPossible) {
  TFilterDeviceContainer* chain = Chain();
  if (!chain) {
    return;
  }
  // Reordering the chain may make its owner replace the views, so this one is held until the loop
  // is done.
  const TPtr<TFilterDeviceView> keep = this;
  const TManeuverScope step(chain->GetDocumentRoot());
  TFilterDevice* device = mDevice.Get();
  // The chain is asked again before each step. If it allows three steps, a move as far as possible
  // makes three, all inside the one scope; a plain move stops after the first.
  while (towardsStart ? chain->CanMoveDeviceUp(device) : chain->CanMoveDeviceDown(device)) {
    if (towardsStart) {
      chain->MoveDeviceUp(device);
    } else {
      chain->MoveDeviceDown(device);
    }
    if (!asFarAsPossible) {
      break;
    }
  }
}

// ---- the context menu

TContextMenuEntries TFilterDeviceView::ContextMenuEntries(const TContextMenuEntries& extraEntries) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TContextMenuEntries entries;
  // The entries hold the device itself but the view just weakly, so a menu still open when the
  // view goes does not keep the view alive.
  const TPtr<TFilterDevice> device = mDevice;
  const TWeakPtr<TFilterDeviceView> weakView(this);
  TFilterDeviceContainer* chain = Chain();
  const TApplicationClipboard* clipboard = chain ? chain->DeviceClipboard() : nullptr;
  // Decided when the menu is built; the paste entries are enabled or disabled accordingly.
  const bool canPaste = clipboard && clipboard->HasContent();
  // The entries act on the device's chain as it is when they run.
  const auto inChain = [device](void (*action)(TFilterDeviceContainer&, TFilterDevice&)) {
    return [device, action] {
      if (TFilterDeviceContainer* current = TFilterDevice::GetOwningDeviceContainer(device.Get())) {
        const TManeuverScope step(current->GetDocumentRoot());
        action(*current, *device);
      }
    };
  };
  const auto initSettings = [device] {
    const TManeuverScope step(device->GetDocumentRoot());
    device->InitParameters();
  };
  const auto pasteDevice = inChain([](TFilterDeviceContainer& chain, TFilterDevice& target) {
    // The pasted device goes right behind this one and is selected: from index 2 it lands at 3,
    // from a mixer at 0 it lands at 1.
    const int index = chain.IndexOfDevice(&target) + 1;
    chain.PasteNewDevice(index);
    chain.SelectDevice(chain.GetDevice(index));
  });
  const auto copyDevice =
      inChain([](TFilterDeviceContainer& chain, TFilterDevice& target) { chain.CopyDeviceToClipboard(&target); });
  const auto setAllMaximized = [device](bool maximized) {
    return [device, maximized] {
      TFilterDeviceContainer* current = TFilterDevice::GetOwningDeviceContainer(device.Get());
      if (!current) {
        return;
      }
      const TManeuverScope step(current->GetDocumentRoot());
      for (int i = 0; i < current->DeviceCount(); ++i) {
        // The mixer is recognised by the chain and not by its index, so the first device of a
        // chain without one is changed too.
        if (TFilterDevice* each = current->GetDevice(i); !current->IsMixerDevice(each)) {
          each->mIsMaximized = maximized;
        }
      }
    };
  };

  // The mixer device gets a short menu without entries to cut, copy, delete, rename or bypass it.
  if (chain && chain->IsMixerDevice(device.Get())) {
    entries.push_back(TMenuEntry::Named(u"Init Settings", initSettings));
    entries.push_back(TMenuEntry::Named(u"Paste", pasteDevice, true, canPaste));
  } else {
    entries.push_back(TMenuEntry::Named(u"Cut", inChain([](TFilterDeviceContainer& chain, TFilterDevice& target) {
                                  // A cut that could not keep the device would only delete it.
                                  chain.CopyDeviceToClipboard(&target);
                                  if (const TApplicationClipboard* kept = chain.DeviceClipboard();
                                      kept && kept->HasContent()) {
                                    chain.RemoveDevice(&target, true);
                                  }
                                })));
    entries.push_back(TMenuEntry::Named(u"Copy", copyDevice));
    entries.push_back(TMenuEntry::Named(u"Paste", pasteDevice, false, canPaste));
    entries.push_back(TMenuEntry::Named(
        u"Delete",
        [weakView] {
          // Runs the view's own removal, which also selects the neighbour. If the view is gone,
          // nothing happens.
          if (TFilterDeviceView* view = weakView.Get()) {
            view->RemoveFromChain();
          }
        },
        true));
    entries.push_back(TMenuEntry::Named(u"Rename", [device] {
      const TString current = device->GetDisplayName();
      // A cancel keeps the name; an accepted empty one shows the device's own name again.
      TString answer;
      // The scope opens after the dialog has closed, and just for a name that differs, so
      // cancelling or confirming the old name changes nothing.
      if (AskForText(ExpandProductPlaceholders(u"Rename Device"), current, answer) && !(answer == current)) {
        const TManeuverScope step(device->GetDocumentRoot());
        device->mCustomDeviceName = answer;
      }
    }));
    entries.push_back(TMenuEntry::Named(
        u"Bypass/Activate",
        [device] {
          const TManeuverScope step(device->GetDocumentRoot());
          // Read when the entry is chosen, not when the menu opens: 0.0 switches the device on,
          // 1.0 switches it off.
          device->SetActiveAudioValue(device->IsActiveParameter()->mValue.Value() <= 0.5f);
        },
        true));
    if (device->HasExternalEditor()) {
      // The entry toggles: chosen while the editor is open, it closes it.
      entries.push_back(TMenuEntry::Named(u"Open External Editor",
                                  [device] { device->SetExternalEditorOpen(!device->IsExternalEditorOpen()); }));
    }
    // The same action as Copy. What is taken from the clipboard is decided on pasting: a new
    // device, or settings for an existing one.
    entries.push_back(TMenuEntry::Named(u"Copy Settings", copyDevice, true));
    entries.push_back(TMenuEntry::Named(
        u"Paste Settings",
        inChain([](TFilterDeviceContainer& chain, TFilterDevice& target) { chain.PasteDeviceSettings(&target); }),
        false, canPaste));
    entries.push_back(TMenuEntry::Named(u"Init Settings", initSettings));
  }
  // The caller's entries stand before the two entries for all devices, in the mixer's menu as
  // well.
  entries.insert(entries.end(), extraEntries.begin(), extraEntries.end());
  entries.push_back(TMenuEntry::Named(u"Minimize All", setAllMaximized(false), true));
  entries.push_back(TMenuEntry::Named(u"Maximize All", setAllMaximized(true)));
  return entries;
}

void TFilterDeviceView::ShowContextMenu(const TPointT<int>& point, const TContextMenuEntries& extraEntries) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SelectThisDevice();
  OpenContextMenu(point, ContextMenuEntries(extraEntries));
}

void TFilterDeviceView::OpenContextMenu(const TPointT<int>& point, const TContextMenuEntries& entries) {
  // The menu window lives until it closes.
  new TContextMenu(this, mMenuName, entries, point, true);
}

void TFilterDeviceView::OpenPresetMenu(TView* header, const TPointT<int>& point, const TContextMenuEntries& entries) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The menu window lives until it closes.
  new TContextMenu(header, mMenuName + TString(u" Header"), entries, point, true);
}

// ---- toolkit

bool TFilterDeviceView::WantsMouseCapture(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Taking the capture here is what later lets OnMouseDrag start dragging the device from the
  // header.
  if (IsOnHeaderFreeArea(x, y)) {
    return true;
  }
  // The view's own handlers see presses first: the buttons of the strip keep theirs.
  return IsMinimized() && ContainsPoint(x, y) && !HasControlAt(*this, x, y);
}

bool TFilterDeviceView::OnLeftButtonDown(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The device is selected on the press already, before it is known whether a drag follows.
  SelectThisDevice();
  return false;
}

bool TFilterDeviceView::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasMouseCapture() || !(modifiers & (kMouseLeftHeld | kMouseMiddleHeld)) || !ContainsPoint(x, y)) {
    return false;
  }
  // The place of the press decides, not the present one: a drag begun on the header's free area
  // counts even when the pointer has moved down over the content.
  const TPointT<int>& press = CapturePoint();
  if (!IsMinimized() && !IsOnHeaderFreeArea(press.mX, press.mY)) {
    return false;
  }
  // Small movements during a click do not start a drag.
  if (!IsDragGesture(x, y)) {
    return false;
  }
  std::vector<TDragContent::TDragImage> images{{new TDefaultDragImage(HeaderTitle()), kDragImageHotSpot}};
  const TPtr<TDragContent> content =
      new TExistingFilterDeviceDragContent(Parent(), mDevice.Get(), std::move(images));
  SetCurrentDragContent(content.Get());
  return true;
}

bool TFilterDeviceView::OnLeftDoubleClick(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The press on the header's free area made this view the capture: the title's rename comes
  // from here.
  if (mHeader && !IsMinimized() && mHeader->AbsoluteRect().ContainsPoint({x, y}) &&
      mHeader->OnLeftDoubleClick(x, y, modifiers)) {
    return true;
  }
  // Double clicks on buttons and content controls are left to them.
  if (HasControlAt(*this, x, y)) {
    return false;
  }
  // A view that does not want the toggle still returns true, so the double click counts as
  // handled.
  if (HandlesDoubleClick()) {
    ToggleMaximized();
  }
  return true;
}

bool TFilterDeviceView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (modifiers & kMouseAutoRepeat) {
    return false;
  }
  // Keeps the view in existence until the call that opens the menu has returned.
  const TPtr<TFilterDeviceView> keep = this;
  // Inside a host the host is in charge of the menu; a view on its own opens one without extra
  // entries.
  if (TFilterDeviceViewHost* host = TFilterDeviceViewHost::Enclosing(this)) {
    host->ShowContextMenu(this, {x, y});
  } else {
    ShowContextMenu({x, y}, {});
  }
  return true;
}

void TFilterDeviceView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours || !mFrameBackground) {
    return;
  }
  const TPointT<int>& origin = AbsolutePosition();
  if (mDevice->mIsSelected.Value() && IsSelectable()) {
    // Drawing uses absolute coordinates, so the rectangle comes from AbsoluteRect.
    TRectT<int> rect = mFrameBackground->AbsoluteRect();
    TColor colour;
    const TFilterDeviceContainer* chain = Chain();
    // A device nested in another device's chain gets the stand-by colour whatever the focus, and a
    // narrower frame: 200 wide becomes 196, two pixels in on each side.
    if (chain && IsInsideDeviceChain(chain)) {
      colour = colours->mStandBy_Selection_Back.Value();
      rect = {rect.mX + 2, rect.mY, rect.mWidth - 4, rect.mHeight};
    } else {
      const TWindow* window = Window();
      // The colour depends on the window's keyboard focus, which is why OnFocusChanged repaints
      // the view.
      colour = window && window->HasKeyboardFocus() ? colours->mSelection_Back.Value()
                                                     : colours->mStandBy_Selection_Back.Value();
    }
    port.DrawRect(rect, colour, 1.0f);
  }
  if (IsMinimized()) {
    const TRectT<int> local = MinimizedNameRect();
    // MinimizedNameRect is relative to the view, so the view's absolute position is added before
    // drawing.
    const TRectT<int> rect{origin.mX + local.mX, origin.mY + local.mY, local.mWidth, local.mHeight};
    const TColor& font = colours->mBody_Font.Value();
    DrawVerticalTextInRect(port, rect, AbbreviatedDeviceName(), kTextAlignLeft, font, kVerticalNameFontRole);
    if (!mDevice->IsActive()) {
      // The line runs along the vertical name: for x 34 and width 50 it stands at 59.
      const int middle = rect.mX + rect.mWidth / 2;
      port.DrawLine({middle, rect.mY}, {middle, rect.mY + rect.mHeight}, font, 1.0f);
    }
  }
}

TString TFilterDeviceView::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsMinimized()) {
    return TString();
  }
  const TString name = DeviceName();
  // A tool tip appears just when the strip had to shorten the name; a name that fits is readable
  // as it is.
  return AbbreviatedDeviceName() == name ? TString() : name;
}

void TFilterDeviceView::OnFocusChanged(TFocusRootView*, TFocusRootView*, bool) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Invalidate();
}
