/*
 * Runs the macro area of a sub-chain device's editor and the process of mapping a macro to
 * parameters. The device's values are the shared state: buttons and switches write the active
 * macro count, the edit mode or the mapping index, and the notifiers attached by
 * AttachSubChainNotifiers carry out the effects. An index other than -1 starts the mapping mode
 * and opens the dialog, and -1 ends both. While the mode runs, selecting a mapping frame adds a
 * mapping for the indexed macro. Ownership of the mode is checked against this view, so that
 * several editors can exist without ending each other's mapping.
 */
#include "views/devices/routing/SubChainDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentNode.h"
#include "document/DocumentRoot.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"
#include "views/devices/routing/SubChainDeviceMacroMappingDialog.h"
#include "views/devices/routing/SubChainDeviceMacroMappingKnobView.h"

#include <algorithm>

namespace {

constexpr int kSubChainMinusButtonStyle = 5;
constexpr int kSubChainPlusButtonStyle = 6;
constexpr int kSubChainEditSwitchKind = 5;
constexpr int kSubChainNoFocusOnClick = 2;

TPtr<TButton> NewSubChainCountButton(const char16_t* icon, int style, const char16_t* tooltip) {
  TPtr<TButton> button = new TButton();
  // If the icon cannot be loaded the button shows a text sign instead: "-" for the minus style,
  // "+" for any other.
  if (TBitmap* bitmap = LoadSubChainViewIcon(icon)) {
    button->SetBitmaps(bitmap, bitmap, true);
  } else {
    button->SetText(TString(style == kSubChainMinusButtonStyle ? u"-" : u"+"));
  }
  button->mStyle = style;
  button->SetSize(TSubChainDeviceView::kCountButtonSize, TSubChainDeviceView::kCountButtonSize);
  button->SetTooltip(TString(tooltip));
  return button;
}

TPtr<TView> NewSubChainSpacer(int width, int height) {
  TPtr<TView> spacer = new TView();
  spacer->SetSize(width, height);
  return spacer;
}

}  // namespace

TBitmap* LoadSubChainViewIcon(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TSubChainDeviceView, 0>(TString(path));
}

// Climbs from the parameter past the document lists to the node that owns it. Returns null for a
// null parameter, for one without a parent and for an owner that is not a filter device.
TFilterDevice* SubChainParameterOwnerDevice(TFilterDeviceParameter* parameter) {
  TDocumentNode* node = parameter ? parameter->Parent() : nullptr;
  while (node && node->IsDocumentList()) {
    node = node->Parent();
  }
  return dynamic_cast<TFilterDevice*>(node);
}

// ---- TSubChainDeviceChainView

TSubChainDeviceChainView::TSubChainDeviceChainView(TSubChainDeviceView* owner, TFilterDeviceContainer* chain)
    : TFilterDeviceChainView(chain), mOwner(owner) {
  TFilterDeviceChainContentView* content = Content();
  content->SetTitle(TString(u"DSP Chain"));
  HideMixerDevice();
  content->SetDropHintEnabled(true);
  content->SetFitToContent(true);
  content->SetSpacing(kDeviceGap);
  content->SetTop(0);
  SetFocusOnClickMode(kSubChainNoFocusOnClick);
  // Run after the settings above, so that it works with the final title, spacing and fit. If it
  // resizes the view, OnResized calls the owner's layout, which may then still be creating its
  // chains.
  OnContentResized();
}

void TSubChainDeviceChainView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDeviceChainView::OnResized();
  // The chain may outlive its owner, so the owner is held weakly.
  if (TSubChainDeviceView* owner = mOwner.Get()) {
    owner->UpdateLayout();
  }
}

// ---- TSubChainDeviceView

TSubChainDeviceView::TSubChainDeviceView(TSubChainDevice* device, const char16_t* editTooltip)
    : TFilterDeviceView(device), mSubChainDevice(device) {
  // Creates the parts without attaching any notifier to the device; that is left to
  // AttachSubChainNotifiers.
  mMacroRack = new TRowRack();
  mMacroRack->SetMargins(4, 4, 0, 0);
  mMacroRack->SetSpacing(2, 0);

  mKnobRow = new TRowRack();
  mKnobRow->SetUniformMargin(0);
  mKnobRow->SetSpacing(kKnobSpacing, 0);
  const int count = ActiveMacroCount();
  for (int i = 0; i < count; ++i) {
    AppendKnob(i);
  }
  AppendChildView(*mMacroRack, mKnobRow.Get());

  const TPtr<TColumnRack> controls = new TColumnRack();
  controls->SetUniformMargin(0);
  controls->SetSpacing(0, -2);
  mMinusButton = NewSubChainCountButton(u"Icons/Minus.bmp", kSubChainMinusButtonStyle,
                                        u"Decrease the number of macros.");
  mMinusButton->mLeftClickAction = [this] { DecreaseMacroCount(); };
  mPlusButton =
      NewSubChainCountButton(u"Icons/Plus.bmp", kSubChainPlusButtonStyle, u"Increase the number of macros.");
  mPlusButton->mLeftClickAction = [this] { IncreaseMacroCount(); };
  mMinusButton->SetVisible(IsEditing());
  mPlusButton->SetVisible(IsEditing());
  AppendChildView(*controls, mMinusButton.Get());
  AppendChildView(*controls, mPlusButton.Get());
  // The spring that keeps the edit switch at the bottom of the column.
  const int springHeight = kMacroAreaHeight - 3 * kCountButtonSize - 4 + 3 * 2;
  AppendChildView(*controls, NewSubChainSpacer(0, springHeight).Get());
  // The switch is bound to the device's value. A click changes mShowDevices, and
  // OnShowDevicesChanged does the rest.
  mEditSwitch = new TSwitchButton<bool>(&device->mShowDevices, kSubChainEditSwitchKind);
  TBitmap* left = LoadSubChainViewIcon(u"Icons/ArrowLeft.bmp");
  TBitmap* right = LoadSubChainViewIcon(u"Icons/ArrowRight.bmp");
  // The switch needs one picture for each of its two states, so a single loaded bitmap is not
  // used.
  if (left && right) {
    mEditSwitch->SetButtonBitmaps(left, right, true);
  }
  mEditSwitch->SetSize(kCountButtonSize, kCountButtonSize);
  mEditSwitch->SetTooltip(TString(editTooltip));
  AppendChildView(*controls, mEditSwitch.Get());
  AppendChildView(*controls, NewSubChainSpacer(4, 4).Get());
  AppendChildView(*mMacroRack, controls.Get());

  mMacroArea = new TView();
  mMacroArea->InsertChild(mMacroRack.Get(), 0);
  mMacroArea->SetPosition(0, kContentTop);
  LayoutMacroArea();
}

TSubChainDeviceView::~TSubChainDeviceView() {
  // Detached first: ending the mode notifies, and the layout slots are gone by now.
  if (mNotifiersAttached) {
    TSubChainDevice& device = *mSubChainDevice;
    device.mShowDevices.RemoveDidChangeNotifier<&TSubChainDeviceView::OnShowDevicesChanged>(this);
    device.mNumActiveMacros.RemoveDidChangeNotifier<&TSubChainDeviceView::OnNumActiveMacrosChanged>(this);
    device.mMappingMacroIndex.RemoveDidChangeNotifier<&TSubChainDeviceView::OnMappingMacroIndexChanged>(this);
    // Goes through all macros of the device and not just the active ones, as the attaching loop
    // does.
    for (int i = 0; i < device.MacroCount(); ++i) {
      device.Macro(i).MappingsChangedObservable().RemoveNotifier(this, &TSubChainDeviceView::OnMacroMappingsChanged);
    }
    if (TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance()) {
      statics->mSelectionBang.RemoveNotifier(this, &TSubChainDeviceView::OnMappingFrameSelectionChanged);
    }
    if (TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance()) {
      prefs->mMappingFrameMode.RemoveNotifier(this, &TSubChainDeviceView::OnMappingFrameModeChanged);
    }
  }
  // A device that outlives its editor is not left mapping.
  const bool owned = OwnsMappingMode();
  // Closing also ends the mode, after which OwnsMappingMode() would return false; that is why the
  // answer is stored first.
  CloseMacroMappingDialog();
  // The index is left alone if this view did not own the mode, since another editor may be mapping
  // the same device.
  if (owned && mSubChainDevice->mMappingMacroIndex.Value() != -1) {
    mSubChainDevice->mMappingMacroIndex = -1;
  }
}

// Must run once the view is complete, because the handlers call the virtual OnEditModeChanged and
// UpdateLayout. The flag set at the end tells the destructor whether there is anything to remove.
void TSubChainDeviceView::AttachSubChainNotifiers() {
  TSubChainDevice& device = *mSubChainDevice;
  device.mShowDevices.AddDidChangeNotifier<&TSubChainDeviceView::OnShowDevicesChanged>(this);
  device.mNumActiveMacros.AddDidChangeNotifier<&TSubChainDeviceView::OnNumActiveMacrosChanged>(this);
  device.mMappingMacroIndex.AddDidChangeNotifier<&TSubChainDeviceView::OnMappingMacroIndexChanged>(this);
  for (int i = 0; i < device.MacroCount(); ++i) {
    device.Macro(i).MappingsChangedObservable().AddNotifier(this, &TSubChainDeviceView::OnMacroMappingsChanged);
  }
  if (TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance()) {
    statics->mSelectionBang.AddNotifier(this, &TSubChainDeviceView::OnMappingFrameSelectionChanged);
  }
  if (TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance()) {
    prefs->mMappingFrameMode.AddNotifier(this, &TSubChainDeviceView::OnMappingFrameModeChanged);
  }
  mNotifiersAttached = true;
}

int TSubChainDeviceView::ActiveMacroCount() const {
  // Keeps a stored count usable whatever its value: with 8 macros, 0 gives 1 and 12 gives 8. The
  // device must have at least one macro, as std::clamp needs a lower bound no greater than the
  // upper one.
  return std::clamp(mSubChainDevice->mNumActiveMacros.Value(), 1, mSubChainDevice->MacroCount());
}

bool TSubChainDeviceView::IsEditing() const { return mSubChainDevice->mShowDevices.Value(); }

int TSubChainDeviceView::LayoutMacroArea() {
  mMacroRack->SetPosition(0, 0);
  // The area may be wider than its rack but not narrower than the minimum. The width is returned
  // so that a layout can place what follows.
  const int width = std::max(mMacroRack->Width(), kMacroAreaMinimumWidth);
  mMacroArea->SetSize(width, kMacroAreaHeight);
  return width;
}

// The index is both the macro's index and the position in mKnobViews, so knobs have to be appended
// in rising order.
void TSubChainDeviceView::AppendKnob(int index) {
  const TPtr<TSubChainDeviceMacroMappingKnobView> knob =
      new TSubChainDeviceMacroMappingKnobView(mSubChainDevice.Get(), index, this);
  knob->SetMapSwitchVisible(IsEditing());
  mKnobViews.push_back(knob);
  AppendChildView(*mKnobRow, knob.Get());
}

// Adds and removes at the end only, which keeps position and macro index equal. Going from 4
// active macros to 2 removes the knobs 3 and 2.
void TSubChainDeviceView::SyncKnobCount() {
  const int count = ActiveMacroCount();
  while (KnobCount() < count) {
    AppendKnob(KnobCount());
  }
  while (KnobCount() > count) {
    // The child is removed before pop_back drops the pointer this view holds to it.
    mKnobRow->RemoveChild(mKnobViews.back().Get());
    mKnobViews.pop_back();
  }
  // A macro without a knob has no switch left to end its mapping. With a count of 2, a mapping
  // index of 3 is reset and an index of 1 stays.
  if (mSubChainDevice->mMappingMacroIndex.Value() >= count) {
    mSubChainDevice->mMappingMacroIndex = -1;
  }
}

void TSubChainDeviceView::DecreaseMacroCount() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int value = mSubChainDevice->mNumActiveMacros.Value();
  // At a value of 1 the result is 1 again, so no maneuver is opened and nothing is written. The
  // knobs follow through OnNumActiveMacrosChanged, which also runs when the value is changed from
  // elsewhere.
  const int next = std::clamp(value - 1, 1, mSubChainDevice->MacroCount());
  if (next != value) {
    const TManeuverScope step(mSubChainDevice->GetDocumentRoot());
    mSubChainDevice->mNumActiveMacros = next;
  }
}

void TSubChainDeviceView::IncreaseMacroCount() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int value = mSubChainDevice->mNumActiveMacros.Value();
  // With 8 macros, 7 becomes 8, and a further click changes nothing.
  const int next = std::clamp(value + 1, 1, mSubChainDevice->MacroCount());
  if (next != value) {
    const TManeuverScope step(mSubChainDevice->GetDocumentRoot());
    mSubChainDevice->mNumActiveMacros = next;
  }
}

void TSubChainDeviceView::ApplyEditModeToMacros() {
  const bool editing = IsEditing();
  mMinusButton->SetVisible(editing);
  mPlusButton->SetVisible(editing);
  for (const TPtr<TSubChainDeviceMacroMappingKnobView>& knob : mKnobViews) {
    knob->SetMapSwitchVisible(editing);
  }
  // Outside edit mode the map switches are hidden, so a running mapping is ended together with
  // them.
  if (!editing && mSubChainDevice->mMappingMacroIndex.Value() != -1) {
    mSubChainDevice->mMappingMacroIndex = -1;
  }
}

bool TSubChainDeviceView::OwnsMappingMode() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance();
  return statics && statics->mModeContext == this;
}

// Starts the mapping mode if this view does not own it yet, then opens the dialog if none is open.
// When the index moves from one macro to another both steps are skipped, and the open dialog's
// list follows the index by itself.
void TSubChainDeviceView::OpenMacroMappingDialog() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Beginning the mode can change the frame mode while the index is already set. The flag makes
  // OnMappingFrameModeChanged ignore that, as it could otherwise reset the index in the middle of
  // the start. The old value is restored so that a nested call does not clear the flag early.
  const bool wasOpening = mOpeningDialog;
  mOpeningDialog = true;
  if (!OwnsMappingMode()) {
    // The mode's callbacks may be called after this view is gone. They hold the device counted,
    // for the two questions about parameters, and the view weakly, for the removal.
    const TWeakPtr<TSubChainDeviceView> self(this);
    const TPtr<TSubChainDevice> device = mSubChainDevice;
    BeginParameterMappingMode(
        this, [device](TFilterDeviceParameter* parameter) { return device->IsMappableParameter(parameter); },
        [device](TFilterDeviceParameter* parameter) { return device->MacroNamesMapping(parameter); },
        [self] {
          if (TSubChainDeviceView* view = self.Get()) {
            view->RemoveSelectedMacroMapping();
          }
        });
  }
  // Ownership is asked again, so that no dialog opens if the mode did not pass to this view.
  if (!MappingDialog() && OwnsMappingMode()) {
    // Another device's dialog is asked to go first: it ends that device's mapping, whose view
    // then closes it.
    if (TSubChainDeviceMacroMappingDialog* other = TSubChainDeviceMacroMappingDialog::Instance();
        other && other->IsOpen()) {
      other->RequestClose();
    }
    const TWeakPtr<TSubChainDeviceView> self(this);
    mMappingDialog = new TSubChainDeviceMacroMappingDialog(
        mSubChainDevice.Get(),
        [self](TFilterDeviceParameter* parameter) {
          if (TSubChainDeviceView* view = self.Get()) {
            view->RevealMappedParameter(parameter);
          }
        },
        Window());
  }
  mOpeningDialog = wasOpening;
}

TSubChainDeviceMacroMappingDialog* TSubChainDeviceView::MappingDialog() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A dialog whose window was closed may still be held here and counts as none, so the next
  // mapping creates a new one.
  return mMappingDialog && mMappingDialog->IsOpen() ? mMappingDialog.Get() : nullptr;
}

void TSubChainDeviceView::CloseMacroMappingDialog() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A mode that belongs to another view is left running.
  if (OwnsMappingMode()) {
    EndParameterMappingMode();
  }
  // Kept counted: the close may come from the dialog's own close box.
  if (TSubChainDeviceMacroMappingDialog* dialog = MappingDialog()) {
    // A mere close request would end in the dialog's CanClose, which refuses it, so the window is
    // destroyed directly.
    dialog->DestroyNativeWindow();
  }
}

// The mapping mode's removal action: deletes the mappings from the indexed macro to the selected
// frame's parameter. It does nothing without a valid index, in a mode other than macro mapping or
// without a frame that has a parameter.
void TSubChainDeviceView::RemoveSelectedMacroMapping() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int index = mSubChainDevice->mMappingMacroIndex.Value();
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  TMidiMappingFrame* frame = GetSelectedMappingFrame();
  if (index < 0 || index >= mSubChainDevice->MacroCount() || !prefs ||
      prefs->mMappingFrameMode.EnumValue() != TBaseViewsPrefs::kMappingModeMacro || !frame || !frame->Parameter()) {
    return;
  }
  TSubChainDeviceMacroParameter& macro = mSubChainDevice->Macro(index);
  // The maneuver is opened only if there is something to remove.
  if (macro.IsMappedTo(frame->Parameter())) {
    const TManeuverScope step(mSubChainDevice->GetDocumentRoot());
    macro.RemoveMappingsTo(frame->Parameter());
  }
  // The removal may already have deselected the frame through OnMacroMappingsChanged, so its state
  // is read again.
  if (frame->IsSelected()) {
    TMidiMappingFrame::Deselect(frame);
  }
}

void TSubChainDeviceView::MapSelectedFrame() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int index = mSubChainDevice->mMappingMacroIndex.Value();
  TMidiMappingFrame* frame = GetSelectedMappingFrame();
  // Selection notices also arrive when a frame is deselected, or while another view runs the mode;
  // both end here.
  if (index < 0 || index >= mSubChainDevice->MacroCount() || !frame || !OwnsMappingMode()) {
    return;
  }
  TFilterDeviceParameter* target = frame->Parameter();
  if (!target || !mSubChainDevice->IsMappableParameter(target)) {
    return;
  }
  TSubChainDeviceMacroParameter& macro = mSubChainDevice->Macro(index);
  // A macro maps a parameter at most once by this path; selecting a mapped frame again adds
  // nothing.
  if (macro.IsMappedTo(target)) {
    return;
  }
  const TManeuverScope step(mSubChainDevice->GetDocumentRoot());
  if (macro.MappingCount() == 0) {
    // The macro starts where the parameter stands, so that mapping moves nothing.
    const float normalized = target->ValueToNormalized(target->mValue.Value());
    // Done before the mapping is added. On linear ranges, a target at 50 in 0 to 200 normalizes to
    // 0.25, and the macro is set to a quarter of its own range.
    macro.mValue = macro.NormalizedToValue(normalized);
  } else {
    // With mappings present the macro keeps its value. The target's observers get the pair of
    // notices while its value is unchanged and not yet tied to this macro.
    target->mValue.Notify(TObservable::kWillChange);
    target->mValue.Notify(TObservable::kDidChange);
  }
  const TPtr<TSubChainDeviceMacroMapping> mapping = new TSubChainDeviceMacroMapping();
  // The destination is set before the mapping is added, because adding notifies the dialog's list,
  // and a new row looks up its target once, when it is built.
  mapping->SetDestination(&macro, target);
  macro.AddMapping(mapping.Get());
}

void TSubChainDeviceView::UpdateMapSwitches() {
  for (const TPtr<TSubChainDeviceMacroMappingKnobView>& knob : mKnobViews) {
    knob->UpdateMapSwitch();
  }
}

void TSubChainDeviceView::OnShowDevicesChanged() {
  // The macro area goes first, which may also end a mapping and close its dialog; then comes the
  // subclass's part, and the layout last, when visibility is settled.
  ApplyEditModeToMacros();
  OnEditModeChanged();
  UpdateLayout();
}

void TSubChainDeviceView::OnNumActiveMacrosChanged() {
  // The layout needs the final set of knobs, so they are added or removed first.
  SyncKnobCount();
  UpdateLayout();
}

void TSubChainDeviceView::OnMappingMacroIndexChanged() {
  // Any value but -1 opens the dialog, including a change from one macro to another, where the
  // open dialog is kept.
  if (mSubChainDevice->mMappingMacroIndex.Value() != -1) {
    OpenMacroMappingDialog();
  } else {
    CloseMacroMappingDialog();
  }
  UpdateMapSwitches();
  UpdateLayout();
  // A frame selected for the previous macro does not stay selected for the next one.
  TMidiMappingFrame::Deselect(GetSelectedMappingFrame());
}

void TSubChainDeviceView::OnMacroMappingsChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // The sender's type tells a removal from other changes. After a removal the selected frame is
  // released, so that selecting it again can create a new mapping.
  if (dynamic_cast<TDocumentWasRemovedObservable*>(sender)) {
    TMidiMappingFrame::Deselect(GetSelectedMappingFrame());
  }
  if (const TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance()) {
    // The frames' look depends on the macro's mappings, so the visible ones that have a parameter
    // are redrawn, in whichever view they are.
    for (TMidiMappingFrame* frame : statics->mLiveFrames) {
      if (frame->Parameter() && frame->ShouldBeVisible()) {
        frame->Invalidate();
      }
    }
  }
}

void TSubChainDeviceView::OnMappingFrameSelectionChanged(TObservable*, int code) {
  // Without an index there is no macro to map, and the selection belongs to some other use of the
  // frames.
  if (code == TObservable::kDidChange && mSubChainDevice->mMappingMacroIndex.Value() != -1) {
    MapSelectedFrame();
  }
}

void TSubChainDeviceView::OnMappingFrameModeChanged(TObservable*, int code) {
  // See OpenMacroMappingDialog for the flag: the mode changes there while the view is still taking
  // it over.
  if (code != TObservable::kDidChange || mOpeningDialog) {
    return;
  }
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  const bool macroMode = prefs && prefs->mMappingFrameMode.EnumValue() == TBaseViewsPrefs::kMappingModeMacro;
  // Another owner's mode, or none, ends this view's mapping.
  if ((!macroMode || !OwnsMappingMode()) && mSubChainDevice->mMappingMacroIndex.Value() != -1) {
    // The write runs OnMappingMacroIndexChanged, which closes the dialog. With the index already
    // at -1 nothing is written, so ending the mode from CloseMacroMappingDialog does not start
    // another round.
    mSubChainDevice->mMappingMacroIndex = -1;
  }
  // The switches depend on the mode's owner as well as on the index, so they are refreshed even if
  // the index stayed the same.
  UpdateMapSwitches();
}
