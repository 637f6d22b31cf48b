/*
 * Shows a row for each automation slot, with a parameter chooser, a target switch and a value
 * slider, for the plug-in played by the linked instrument. The view pages the rows, fills the
 * choosers with the plug-in's parameter names and refreshes them on a timer while visible. It also
 * observes the plug-in itself, so a moved parameter updates its row without waiting for the timer.
 * The slot being learned is stored once in the device, and the switches read it from there.
 * Choosers count plug-in parameters from 0, while the plug-in device's own list holds them one
 * place further on.
 */
#include "views/devices/meta/InstrumentAutomationDeviceView.h"

#include "app/application/TimerDispatcher.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/text/TextFitting.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/InstrumentAutomationDevice.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "views/devices/meta/InstrumentLinkControls.h"

#include <algorithm>

namespace {

constexpr int kAutomationViewRackY = 26;
constexpr int kAutomationViewSwitchStyle = 5;
constexpr int kAutomationViewLabelWidth = 120;
constexpr int kAutomationViewNameWidth = 160;
constexpr int kAutomationViewFontRole = 0;
constexpr const char16_t* kAutomationViewTargetTooltip =
    u"If enabled and supported by the plugin, touching/clicking a parameter in the plugin's external editor "
    u"automatically selects the parameter for automation.";

// The plug-in device the instrument plays, when it holds a loaded plug-in.
TAudioPluginDevice* AutomationViewPluginDeviceOf(const TKorvaneInstrument* instrument) {
  TAudioPluginDevice* device = instrument ? instrument->PluginGenerator().GetEffectivePluginDevice() : nullptr;
  return device && device->HasPluginInstance() ? device : nullptr;
}

}  // namespace

// ---- TInstrumentAutomationSlider

TInstrumentAutomationSlider::TInstrumentAutomationSlider(TInstrumentAutomationDevice* device,
                                                         TFilterDeviceParameter* parameter,
                                                         TObservableBaseType<int>* parameterNumber, int slot)
    : TFilterDeviceSlider(parameter, 0), mDevice(device), mParameterNumber(parameterNumber), mSlot(slot) {
  SetValueWidth(kValueWidth);
  Layout();
  SetSliderWidth(kSliderWidth);
  SetLabelWidth(kLabelWidth);
  UpdateLabelTooltip();
  Layout();
  Label()->SetVisible(false);

  mChooser = new TPopUpMenu(parameterNumber);
  mChooser->SetPlaceholderText(TString(u"No Parameter"));
  mChooser->SetSize(kChooserWidth, Height());
  mChooser->SetPosition(0, 0);
  InsertChild(mChooser.Get(), ChildCount());

  auto* target = new TLinkedViewValue<bool>(this, TDelegate<bool()>(this, &TInstrumentAutomationSlider::IsTargetOn),
                                            TDelegate<void(bool)>(this, &TInstrumentAutomationSlider::SetTargetOn));
  mTargetSwitch = new TSwitchButton<bool>(target, kAutomationViewSwitchStyle);
  if (TBitmap* bitmap = InstrumentLinkIcon(u"Icons/Target.bmp")) {
    mTargetSwitch->SetButtonBitmaps(bitmap, bitmap, true);
  }
  // Without a loaded plug-in there is nothing to learn from, so the switch is disabled then. The
  // condition is a function of this row and has to be removed before the row goes away.
  mTargetSwitch->SetEnableCondition([this] { return IsTargetEnabled(); });
  mTargetSwitch->SetPosition(kChooserWidth, 0);
  mTargetSwitch->SetSize(kSwitchSize, kSwitchSize);
  mTargetSwitch->SetTooltip(TString(kAutomationViewTargetTooltip));
  InsertChild(mTargetSwitch.Get(), ChildCount());
  UpdateValueText();
}

// The condition captures this row's address. Clearing it first keeps the switch from calling into
// a destroyed row, should something else still hold the switch.
TInstrumentAutomationSlider::~TInstrumentAutomationSlider() { mTargetSwitch->SetEnableCondition(nullptr); }

// Gives -1 when the observed number no longer exists, which ValueText treats like an unset
// parameter.
int TInstrumentAutomationSlider::ParameterNumber() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TObservableBaseType<int>* number = mParameterNumber.Get();
  return number ? number->Value() : -1;
}

TString TInstrumentAutomationSlider::ValueText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TAudioPluginDevice* device = AutomationViewPluginDeviceOf(mDevice->LinkedInstrument());
  const TAudioPlugin* plugin = device ? device->PluginInstance() : nullptr;
  const int number = ParameterNumber();
  // The stored number may have been chosen for a plug-in with more parameters than the present
  // one, so it is checked against the present count before use.
  if (!plugin || number < 0 || number >= plugin->ParameterCount()) {
    return TString(u"No value");
  }
  TString text;
  // The plug-in's own display text is preferred. Otherwise the matching device parameter formats
  // its value; number 0 is found at index 1 there, because index 0 of the device's list is not one
  // of the plug-in's. If that entry is missing too, the text stays empty.
  if (plugin->HasParameterDisplay(number)) {
    text = plugin->ParameterDisplay(number, plugin->ParameterValue(number));
  } else if (const TFilterDeviceParameter* mirror = device->ParameterAt(number + 1)) {
    text = mirror->ValueConverter()->ValueToString(mirror->mValue.Value(), mirror->ValueRange());
  }
  return AbbreviateTextToWidth(text, ValueFieldWidth(), kAutomationViewFontRole);
}

void TInstrumentAutomationSlider::UpdateValueText() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RefreshValueText();
}

void TInstrumentAutomationSlider::SetParameterNames(const std::vector<TString>& names) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mChooser->SetItems(names);
}

bool TInstrumentAutomationSlider::IsTargetEnabled() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AutomationViewPluginDeviceOf(mDevice->LinkedInstrument()) != nullptr;
}

bool TInstrumentAutomationSlider::IsTargetOn() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mDevice->LearningSlot() == mSlot;
}

// Turning a row on takes the target away from any other row, since the device stores one slot
// number. Turning it off writes -1.
void TInstrumentAutomationSlider::SetTargetOn(bool on) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!on) {
    // A row that is not the target must leave the stored slot alone, or switching it off would
    // cancel the choice made in another row.
    if (IsTargetOn()) {
      mDevice->SetLearningSlot(-1);
    }
    return;
  }
  mDevice->SetLearningSlot(mSlot);
  TAudioPluginDevice* device = AutomationViewPluginDeviceOf(mDevice->LinkedInstrument());
  // The user picks the parameter by touching it in the plug-in's editor, so the editor is opened
  // if the plug-in has one and it is still closed. Without an editor the slot stays chosen all the
  // same.
  if (device && device->HasExternalEditor() && !device->IsExternalEditorOpen()) {
    device->SetExternalEditorOpen(true);
  }
  // The other slots' switches read the one stored slot in their next update pass; now.
  if (TView* rack = Parent()) {
    // The rack may also hold the instrument row, so children of another type are passed over by
    // the cast.
    for (int i = 0; i < rack->ChildCount(); ++i) {
      if (auto* row = dynamic_cast<TInstrumentAutomationSlider*>(rack->ChildAt(i)); row && row != this) {
        row->RefreshLinkedValues();
      }
    }
  }
}

// ---- TInstrumentAutomationDeviceView

TInstrumentAutomationDeviceView::TInstrumentAutomationDeviceView(TInstrumentAutomationDevice* device)
    : TFilterDeviceView(device) {
  mColumnRack = NewPagedColumnRack();
  // Inside a sample's effect chain no instrument row is made. mInstrumentRow then stays null, and
  // the page count and the layout use that as their sign.
  if (!IsInSampleEffectChain(*device)) {
    auto* name = new TConstLinkedViewValue<TString>(
        this, TDelegate<TString()>(this, &TInstrumentAutomationDeviceView::InstrumentName));
    TInstrumentRow row = NewInstrumentRow(u"Instrument", kAutomationViewLabelWidth, device->mLinkedInstrument, name,
                                          kAutomationViewNameWidth);
    mInstrumentRow = row.mRow;
    mInstrumentBox = row.mNumberBox;
    mInstrumentNameView = row.mNameView;
    mColumnRack->InsertChild(mInstrumentRow.Get(), mColumnRack->ChildCount());
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const auto at = static_cast<size_t>(slot);
    // The slot index ties together the row, the device's value parameter and the stored parameter
    // number, so the three must be taken at the same position.
    mSlots[at] = new TInstrumentAutomationSlider(device, &device->ParameterValue(slot),
                                                 &device->mParameterNumbers[at], slot);
    mColumnRack->InsertChild(mSlots[at].Get(), mColumnRack->ChildCount());
  }
  BuildFrame(kWidth);
  mColumnRack->SetPosition(0, kAutomationViewRackY);
  AddToContent(mColumnRack.Get());
  mPageArrows = std::make_unique<TPageArrowButtons>(*ContentView(), device->mVisiblePages, MaximumPages());

  device->mLinkedInstrument.AddDidChangeNotifier<&TInstrumentAutomationDeviceView::Refresh>(this);
  device->mVisiblePages.AddDidChangeNotifier<&TInstrumentAutomationDeviceView::LayoutPages>(this);
  // Needs the slots and the page arrows, which it uses without a test. It also does the first
  // Refresh, so the choosers have their names from the start.
  LayoutPages();
  // The instrument number can stay the same while its plug-in is loaded, replaced or removed. This
  // value follows the plug-in pointer itself, so such a change is reported as well.
  mLinkedPlugin = new TConstLinkedViewValue<TAudioPlugin*>(
      this, TDelegate<TAudioPlugin*()>(this, &TInstrumentAutomationDeviceView::LinkedPlugin));
  mLinkedPlugin->AddDidChangeNotifier<&TInstrumentAutomationDeviceView::OnLinkedPluginChanged>(this);
  // The notifier above reports changes, so the plug-in present now has to be watched by a call of
  // its own.
  WatchPlugin(LinkedPlugin());
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    timers->AddTimer(TTimerHandler(this, &TInstrumentAutomationDeviceView::OnTimer), kRefreshMilliseconds);
    mTimerRegistered = true;
  }
}

TInstrumentAutomationDeviceView::~TInstrumentAutomationDeviceView() {
  // The timer is removed just if it was added. The handler is built again from the same object and
  // method, which is how the dispatcher is told which one is meant.
  if (mTimerRegistered) {
    if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
      timers->RemoveTimer(TTimerHandler(this, &TInstrumentAutomationDeviceView::OnTimer));
    }
  }
  // Null stops the watching without starting a new one, so the plug-in keeps no notifier into this
  // view.
  WatchPlugin(nullptr);
  mLinkedPlugin->RemoveDidChangeNotifier<&TInstrumentAutomationDeviceView::OnLinkedPluginChanged>(this);
  TInstrumentAutomationDevice& device = *AutomationDevice();
  device.mLinkedInstrument.RemoveDidChangeNotifier<&TInstrumentAutomationDeviceView::Refresh>(this);
  device.mVisiblePages.RemoveDidChangeNotifier<&TInstrumentAutomationDeviceView::LayoutPages>(this);
}

TInstrumentAutomationDevice* TInstrumentAutomationDeviceView::AutomationDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TInstrumentAutomationDevice*>(Device());
}

TAudioPluginDevice* TInstrumentAutomationDeviceView::LinkedPluginDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AutomationViewPluginDeviceOf(AutomationDevice()->LinkedInstrument());
}

TAudioPlugin* TInstrumentAutomationDeviceView::LinkedPlugin() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TAudioPluginDevice* device = LinkedPluginDevice();
  return device ? device->PluginInstance() : nullptr;
}

TString TInstrumentAutomationDeviceView::InstrumentName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument =
      SongInstrumentAt(*AutomationDevice(), AutomationDevice()->mLinkedInstrument.Value());
  // This asks for a plug-in device but not for a loaded plug-in. An instrument whose plug-in
  // failed to load is still named here, while its rows read "No value".
  if (instrument && instrument->PluginGenerator().GetEffectivePluginDevice()) {
    return instrument->mName.Value();
  }
  return TString(u"No plugin instrument selected");
}

int TInstrumentAutomationDeviceView::MaximumPages() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int row = mInstrumentRow ? 1 : 0;
  // Adding kRowsPerPage - 1 rounds the division up. With 12 slots and 6 rows a page, (0 + 12 + 5)
  // / 6 gives 2 pages; the instrument row makes it (1 + 12 + 5) / 6 = 3.
  return (row + kSlotCount + kRowsPerPage - 1) / kRowsPerPage;
}

int TInstrumentAutomationDeviceView::VisiblePages() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mPageArrows->Pages();
}

void TInstrumentAutomationDeviceView::LayoutPages() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetContentWidth(LayoutPagedRowList(*mColumnRack, mSlots, mInstrumentRow ? 1 : 0, *mPageArrows));
  // Forgetting the names makes the following Refresh find a difference as soon as the plug-in has
  // any, so the choosers are filled again after a page change.
  mParameterNames.clear();
  Refresh();
}

// Brings the rows up to date: the value texts on each call, the chooser lists just when the names
// differ from those last given out. The comparison matters because the timer calls this again and
// again.
void TInstrumentAutomationDeviceView::Refresh() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentAutomationDevice& device = *AutomationDevice();
  device.UpdateParameterNames();
  std::vector<TString> names;
  // Stays true without a plug-in. The names are then empty, and the choosers are emptied rather
  // than left with the entries of the previous plug-in.
  bool changed = true;
  if (const TAudioPluginDevice* plugin = LinkedPluginDevice()) {
    // Starts at 1 to leave out the device's own first parameter. Chooser entry 0 is therefore
    // device parameter 1 and plug-in parameter 0, the same shift ValueText applies.
    for (int i = 1; i < plugin->ParameterCount(); ++i) {
      names.push_back(plugin->ParameterAt(i)->DisplayName().Value());
    }
    // Every name is compared: a renamed parameter of the same length must not keep its old
    // entry, or the user would automate the wrong one.
    changed = names != mParameterNames;
  }
  if (changed) {
    mParameterNames = names;
  }
  for (const TPtr<TInstrumentAutomationSlider>& slot : mSlots) {
    slot->UpdateValueText();
    if (changed) {
      slot->SetParameterNames(mParameterNames);
    }
  }
}

void TInstrumentAutomationDeviceView::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDeviceView::OnVisibilityChanged();
  // The timer does nothing while the view is hidden, so what was missed is caught up at once when
  // it appears.
  if (IsVisibleInTree()) {
    Refresh();
  }
}

void TInstrumentAutomationDeviceView::OnTimer() {
  if (IsVisibleInTree()) {
    Refresh();
  }
}

// The watch is moved first, so changes in the new plug-in are already observed when the rows are
// read.
void TInstrumentAutomationDeviceView::OnLinkedPluginChanged() {
  WatchPlugin(LinkedPlugin());
  Refresh();
}

void TInstrumentAutomationDeviceView::WatchPlugin(TAudioPlugin* plugin) {
  // The notifier is taken off the old plug-in before the pointer is replaced, so at most one
  // plug-in is observed. Passing the same plug-in again removes and adds the notifier and does not
  // double it.
  if (TAudioPlugin* watched = mWatchedPlugin.Get()) {
    watched->AutomatedObservable().RemoveNotifier(this, &TInstrumentAutomationDeviceView::OnPluginParameterChanged);
  }
  mWatchedPlugin = plugin;
  if (plugin) {
    plugin->AutomatedObservable().AddNotifier(this, &TInstrumentAutomationDeviceView::OnPluginParameterChanged);
  }
}

void TInstrumentAutomationDeviceView::OnPluginParameterChanged(TObservable* sender, int code) {
  // Changes that arrive while the view is hidden are dropped; the Refresh on becoming visible
  // reads the present values.
  if (code != TObservable::kDidChange || !IsVisibleInTree()) {
    return;
  }
  const auto* event = dynamic_cast<const TAudioPluginAutomatedObservable*>(sender);
  if (!event) {
    return;
  }
  // The loop goes on after a match, because several slots may be set to the same parameter. mIndex
  // is compared with the stored number directly, without the shift by one that the device's list
  // needs.
  for (const TPtr<TInstrumentAutomationSlider>& slot : mSlots) {
    if (slot->ParameterNumber() == event->mIndex) {
      slot->UpdateValueText();
    }
  }
}
