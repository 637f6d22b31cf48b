/*
 * Builds the LFO panel in its constructor and then keeps it in step with the device through
 * notifiers. Sliders, switches and menus are bound straight to the device's parameters and its
 * custom envelope, so edits go to the model without passing through this class. Changes come back
 * as callbacks: FollowType shows or hides the envelope panel and resizes the frame, the others
 * refresh the frequency text, the click focus or the external editor. The panels must exist before
 * the notifiers are attached, because attaching already runs some callbacks. Presets are copied
 * between the custom envelope and the preferences, and the external editor is one shared window.
 */
#include "views/devices/meta/LfoDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "devices/native/KorvaneTrackDspsPrefs.h"
#include "document/DocumentList.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/ButtonField.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/GlobalSongData.h"
#include "model/devices/Envelope.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/meta/LfoDevice.h"
#include "model/song/KorvaneSong.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/devices/meta/LfoExternalEnvelopeEditor.h"
#include "views/devices/meta/MetaDeviceLinkViewCreator.h"
#include "views/devices/meta/MetaDevicePanelParts.h"
#include "views/envelope_editor/ParameterAutomationView.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int kControlWidth = 60;
constexpr int kControlHeight = 18;
constexpr int kResetWidth = 52;
constexpr int kTypeSwitchHeight = 90;
constexpr int kLfoIndicatorSize = 14;
constexpr int kEnvelopeWidth = 176;
constexpr int kEnvelopeHeight = 112;
constexpr int kEnvelopeBackgroundStyle = 2;
// Turns a phase in degrees into a fraction of the cycle; PlayPositionMarkers multiplies it by the
// envelope length.
constexpr float kOneOver360 = 0.0027777778f;
// The order is that of the Type values 0 to 3. The fifth value, kCustomType, has no icon and keeps
// its text.
constexpr const char16_t* kTypeIcons[] = {u"Icons/LFO_Sin.bmp", u"Icons/LFO_Saw.bmp", u"Icons/LFO_Pulse.bmp",
                                          u"Icons/LFO_Rand.bmp"};

TPtr<TColumnRack> NewPlainColumn() {
  TPtr<TColumnRack> column = new TColumnRack();
  column->SetUniformMargin(0);
  column->SetSpacing(0, 0);
  return column;
}

// The automation indicator of the parameter, pushed down by the top margin.
TPtr<TColumnRack> NewLfoIndicator(TFilterDeviceParameter& parameter, int top) {
  TPtr<TColumnRack> column = new TColumnRack();
  column->SetMargins(0, 0, top, 0);
  column->SetSpacing(0, 0);
  const TPtr<TView> indicator = CreateParameterAutomationView(&parameter);
  indicator->SetSize(kLfoIndicatorSize, kLfoIndicatorSize);
  AppendChildView(*column, indicator.Get());
  return column;
}

// Both callers test the result and leave the button's bitmaps alone when it is null.
TBitmap* LfoIcon(const TString& path) { return TBitmapCache::FindRecolorableBitmap<TLfoDeviceView, 0>(path); }

TPtr<TFilterDeviceSlider> AppendLfoSlider(TRackView& rack, TFilterDeviceParameter& parameter, const char16_t* label) {
  TPtr<TFilterDeviceSlider> slider = AppendLabelledSlider(rack, parameter, label);
  slider->SetValueWidth(TLfoDeviceView::kSliderValueWidth);
  return slider;
}

}  // namespace

// ---- TLfoTypeSwitchField

TLfoTypeSwitchField::TLfoTypeSwitchField(TFilterDeviceParameter* parameter, const std::vector<TString>& texts)
    : TSwitchButtonField<float>(&parameter->mValue, TFilterDeviceSwitchButtonField::ButtonCountFor(*parameter), true),
      mParameter(parameter) {
  // Stops at the shorter of the two lists, so surplus texts are dropped and surplus buttons keep
  // the text they had.
  for (size_t i = 0; i < texts.size() && int(i) < ButtonCount(); ++i) {
    SetButtonText(int(i), texts[i]);
  }
  mChangeNotification = TDelegate<void(int)>(this, &TLfoTypeSwitchField::OnSelected);
  SetMappingFrame(new TMidiMappingFrame(parameter));
}

// The value itself is written through the parameter value handed to the base class; this only
// reports the edit and whether it came from a right click.
void TLfoTypeSwitchField::OnSelected(int flag) { NotifyParameterEditHook({mParameter.Get()}, flag == kRightClick); }

// ---- TLfoDeviceView

TLfoDeviceView::TLfoDeviceView(TLfoDevice* device) : TMetaDeviceView(device) {
  // 1. The main column.
  mMainColumn = NewMetaMainColumn();
  // Needs the base class to have created the creator for link 0 already. The call also attaches
  // that creator's notifiers, so the destination menus follow the song from here on.
  LinkViewCreators()[0]->AppendDestinationRow(*mMainColumn);
  AppendLfoSlider(*mMainColumn, device->Amplitude(), u"Amplitude");
  mOffsetSlider = AppendLfoSlider(*mMainColumn, device->Offset(), u"Offset");
  // Kept in a member because OnTicksPerLineChanged has to rewrite its text later.
  mFrequencySlider = AppendLfoSlider(*mMainColumn, device->Frequency(), u"Frequency");

  // 2.-4. The side panel: Reset, the waveform switch, the meters.
  mSidePanel = NewMetaSidePanel(0);
  const TPtr<TColumnRack> controls = NewPlainColumn();
  mResetButton = new TButton();
  mResetButton->SetText(ExpandProductPlaceholders(u"Reset"));
  mResetButton->SetSize(kResetWidth, kControlHeight);
  // Ties the button to the reset parameter for mapping. The clicks do not write through this frame
  // but through RequestReset.
  AttachParameterMappingFrame(*mResetButton, &device->ResetParameter());
  mResetButton->mLeftClickAction = [this] { OnResetClicked(); };
  mResetButton->mRightClickAction = [this] { OnResetRightClicked(); };
  AppendChildView(*controls, TPtr<TViewPair>(new TViewPair(NewLfoIndicator(device->ResetParameter(), 2).Get(),
                                                           mResetButton.Get(), 0))
                                 .Get());
  AppendSpacer(*controls, 18, 4);
  mTypeSwitch =
      new TLfoTypeSwitchField(&device->Type(), {ExpandProductPlaceholders(u"Sin"), ExpandProductPlaceholders(u"Saw"), ExpandProductPlaceholders(u"Pulse"),
                                                ExpandProductPlaceholders(u"Random"), ExpandProductPlaceholders(u"Custom")});
  mTypeSwitch->SetSpacing(1);
  mTypeSwitch->SetSize(kResetWidth, kTypeSwitchHeight);
  // Bounded by both the button count and the icon list: with five buttons and four icons, buttons
  // 0 to 3 get a bitmap and button 4 is left as text.
  for (int i = 0; i < mTypeSwitch->ButtonCount() && i < int(std::size(kTypeIcons)); ++i) {
    if (TBitmap* icon = LfoIcon(TString(kTypeIcons[i]))) {
      mTypeSwitch->SetButtonBitmaps(i, icon, icon, true);
    }
  }
  if (mTypeSwitch->ButtonCount() > kCustomType) {
    mTypeSwitch->SetButtonText(kCustomType, ExpandProductPlaceholders(u"Custom"));
  }
  // Puts the indicator at the lower end of the switch: a height of 90 gives a top margin of 74,
  // and the 14 high indicator then ends at 88, 2 above the bottom edge.
  const int indicatorTop = mTypeSwitch->Height() - 16;
  AppendChildView(
      *controls, TPtr<TViewPair>(
                     new TViewPair(NewLfoIndicator(device->Type(), indicatorTop).Get(), mTypeSwitch.Get(), 0))
                     .Get());
  const TPtr<TRowRack> meters = CreateLinkMeterRow();
  AppendChildView(*mSidePanel, TPtr<TViewPair>(new TViewPair(controls.Get(), meters.Get(), 0)).Get());

  // 5.-7. The custom envelope.
  BuildEnvelopePanel(*device);

  // 8. The frame.
  const int mainWidth = mMainColumn->Width();
  // The width includes the envelope panel whatever the waveform is. FollowType, run when its
  // notifier is attached below, takes that part off again unless the type is Custom.
  BuildFrame(mainWidth + mSidePanel->Width() + mEnvelopePanel->Width() + kMetaPanelGap,
             mainWidth - kHeaderWidthReserve);
  mMainColumn->SetPosition(0, kMetaMainColumnY);
  mSidePanel->SetPosition(mainWidth, kMetaSidePanelY);
  // The envelope panel is rightmost, so hiding it and narrowing the frame moves none of the other
  // panels.
  mEnvelopePanel->SetPosition(mainWidth + mSidePanel->Width(), kMetaSidePanelY);
  AddToContent(mMainColumn.Get());
  AddToContent(mSidePanel.Get());
  AddToContent(mEnvelopePanel.Get());

  // 9. Notifiers, each called once at once.
  if (auto* song = dynamic_cast<TKorvaneSong*>(device->GetDocumentRoot())) {
    // A device whose document root is no song gets no such notifier, and its frequency text then
    // does not follow a tempo grid change.
    song->GlobalSongData().mTicksPerLine.AddNotifier(this, &TLfoDeviceView::OnTicksPerLineChanged);
  }
  // Has to come after BuildEnvelopePanel and BuildFrame: FollowType uses the envelope panel and
  // the envelope view without a null check and sets the content width.
  device->Type().mValue.AddAttachAndDidChangeNotifier<&TLfoDeviceView::FollowType>(this);
  if (TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance()) {
    prefs->mLockFocusToMiddleFrame.AddNotifier(this, &TLfoDeviceView::OnFocusLockChanged);
  }
  device->mIsSelected.AddNotifier(this, &TLfoDeviceView::OnSelectionChanged);
  device->NameChangedObservable().AddAttachAndDidChangeNotifier<&TLfoDeviceView::FollowDeviceNames>(this);

  // 10.-12.
  device->SetExternalEditorCallbacks([this] { return IsExternalEditorOpen(); },
                                     [this](bool open) { SetExternalEditorOpen(open); });
  RebuildAllMenus();
  UpdatePresetButtons();
}

void TLfoDeviceView::BuildEnvelopePanel(TLfoDevice& device) {
  TEnvelope& envelope = device.CustomEnvelope();
  mEnvelopePanel = new TRowRack();
  mEnvelopePanel->SetMargins(2, 0, 0, 0);
  mEnvelopePanel->SetSpacing(2, 0);

  const TPtr<TColumnRack> graph = new TColumnRack();
  graph->SetBackgroundStyle(kEnvelopeBackgroundStyle);
  graph->SetUniformMargin(2);
  graph->SetSpacing(0, 0);
  mEnvelopeView = new TEnvelopeView(false);
  mEnvelopeView->mTitle = TString(u"LFO Device Automation");
  mEnvelopeView->SetSize(kEnvelopeWidth, kEnvelopeHeight);
  // The view edits the device's own envelope, not a copy, so the menu and the value box below,
  // bound to the same object, stay consistent with it.
  mEnvelopeView->SetEnvelope(&envelope, TString());
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  // Without preferences a click takes the focus. OnFocusLockChanged applies the same rule when the
  // preference changes later.
  mEnvelopeView->mFocusOnClick = !(prefs && prefs->mLockFocusToMiddleFrame.Value());
  mEnvelopeView->SetGridBase(1.0f, 4.0f);
  mEnvelopeView->SetPlayMarkerProvider(
      [this](std::vector<TEnvelopePlayMarker>& markers) { markers = PlayPositionMarkers(); });
  mEnvelopeView->mLengthAsCount = true;
  // Has to be set before the point count box is made, since that box takes its limits from this
  // range.
  mEnvelopeView->mLengthRange = TRange<int>(1, kMaximumPoints);
  AppendChildView(*graph, mEnvelopeView.Get());
  AppendChildView(*mEnvelopePanel, graph.Get());

  const TPtr<TColumnRack> controls = NewPlainColumn();
  // Bound to the play mode of the envelope. PlayPositionMarkers reads the same value, so the
  // choice here can also change how the phase marker is scaled.
  const TPtr<TPopUpMenu> interpolation = new TPopUpMenu(&envelope.mPlayMode);
  interpolation->SetSize(kControlWidth, kControlHeight);
  interpolation->SetTooltip(ExpandProductPlaceholders(u"Sets the interpolation mode for the custom envelope."));
  AppendChildView(*controls, interpolation.Get());
  const TPtr<TValueBox<int>> points = new TValueBox<int>(&envelope.mLength, mEnvelopeView->mLengthRange, 1);
  points->SetSize(kControlWidth, kControlHeight);
  points->SetTooltip(
      ExpandProductPlaceholders(u"Sets the number of points (grid) of the custom envelope.\nSet this to the frequency "
                 u"amount (LPC) to get "
                 u"one point for each pattern line."));
  AppendChildView(*controls, points.Get());
  const TPtr<TSwitchButton<bool>> oneShot = new TSwitchButton<bool>(&device.mCustomEnvelopeOneShot, 5);
  oneShot->SetTexts(ExpandProductPlaceholders(u"One-Shot"), ExpandProductPlaceholders(u"One-Shot"));
  oneShot->SetSize(kControlWidth, kControlHeight);
  oneShot->SetTooltip(ExpandProductPlaceholders(
      u"Enable this option to run the custom envelope only once until the LFO gets a new reset command."));
  AppendChildView(*controls, oneShot.Get());
  // The view owns the linked value from here on.
  auto* external = new TLinkedViewValue<bool>(this, TDelegate<bool()>(this, &TLfoDeviceView::IsExternalEditorOpen),
                                              TDelegate<void(bool)>(this, &TLfoDeviceView::SetExternalEditorOpen));
  const TPtr<TSwitchButton<bool>> editor = new TSwitchButton<bool>(external, 5);
  editor->SetTexts(ExpandProductPlaceholders(u"Ext. Editor"), ExpandProductPlaceholders(u"Ext. Editor"));
  editor->SetSize(kControlWidth, kControlHeight);
  editor->SetTooltip(ExpandProductPlaceholders(u"Open/close the external envelope editor."));
  mExternalEditorSwitch = editor.Get();
  AppendChildView(*controls, editor.Get());
  AppendSpacer(*controls, 8, 8);
  mPresets13 = new TButtonField(3, false);
  mPresets46 = new TButtonField(3, false);
  for (int group = 0; group < 2; ++group) {
    TButtonField& field = group == 0 ? *mPresets13 : *mPresets46;
    // Offset of the group's first slot: the third button of the second field has index 2 and
    // stands for slot 3 + 2 = 5. The lambdas copy it, because the loop variable is gone when they
    // run.
    const int first = group * 3;
    field.SetSize(kControlWidth, kControlHeight);
    field.mClickCallback = [this, first](int index) { RecallPreset(first + index); };
    field.mRightClickCallback = [this, first](int index) { StorePreset(first + index); };
    AppendChildView(*controls, &field);
  }
  AppendChildView(*mEnvelopePanel, controls.Get());
}

// The device can outlive its view, so the callbacks pointing here are removed first. The shared
// editor is closed only if it shows this view's envelope; one showing another LFO's envelope stays
// open.
TLfoDeviceView::~TLfoDeviceView() {
  if (TLfoDevice* device = LfoDevice()) {
    device->SetExternalEditorCallbacks({}, {});
  }
  if (mEnvelopeView && IsExternalEnvelopeEditorShowing(mEnvelopeView->CurrentEnvelope())) {
    CloseExternalEnvelopeEditor();
  }
}

TLfoDevice* TLfoDeviceView::LfoDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The cast is unchecked; it holds because the constructor accepts nothing but a TLfoDevice.
  // Callers that may run without a device test for null.
  return static_cast<TLfoDevice*>(Device());
}

bool TLfoDeviceView::IsCustom() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TLfoDevice* device = LfoDevice();
  // Rounds to the nearest value, as the parameter is a float: 3.6 becomes 4 and counts as Custom,
  // 3.4 becomes 3 and does not. Without a device the answer is false.
  return device && static_cast<int>(device->Type().mValue.Value() + 0.5f) == kCustomType;
}

// Counts the envelope panel by the waveform and not by its visibility, so the result is right
// whether it is called before or after SetVisible.
void TLfoDeviceView::ResizeToPanels() {
  const int mainWidth = mMainColumn->Width();
  const int envelope = IsCustom() ? mEnvelopePanel->Width() : 0;
  SetContentWidth(mainWidth + mSidePanel->Width() + envelope + kMetaPanelGap, mainWidth - kHeaderWidthReserve);
}

void TLfoDeviceView::FollowType() {
  if (IsCustom()) {
    mEnvelopePanel->SetVisible(true);
    ResizeToPanels();
    // An editor that is already open switches over to this envelope; a closed one is not opened by
    // a change of the waveform.
    RetargetExternalEditor();
  } else {
    mEnvelopePanel->SetVisible(false);
    ResizeToPanels();
    // The test keeps this LFO from closing an editor that is showing the envelope of another
    // device.
    if (IsExternalEnvelopeEditorShowing(mEnvelopeView->CurrentEnvelope())) {
      CloseExternalEnvelopeEditor();
    }
  }
}

// Places one marker at the displayed phase, scaled to the envelope length. With 64 points and a
// phase of 90 degrees the time is 64 * 90 / 360 = 16; with the adjusted length it is 63 * 90 / 360
// = 15.75.
std::vector<TEnvelopePlayMarker> TLfoDeviceView::PlayPositionMarkers() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TLfoDevice* device = LfoDevice();
  const TEnvelope* shown = mEnvelopeView ? mEnvelopeView->CurrentEnvelope() : nullptr;
  if (!device) {
    return {};
  }
  const int count = device->CustomEnvelope().mLength.Value();
  const bool adjusted = device->mUseAdjustedEnvelopeLength.Value() && shown && shown->mPlayMode.Value() != 0;
  // The adjusted length runs from the first to the last point, one less than the count. The lower
  // bound of 1 matters for a single point, where the length would otherwise be 0 and the marker
  // could not move.
  const float length = adjusted ? float(std::max(count - 1, 1)) : float(count);
  TEnvelopePlayMarker marker;
  marker.mKind = 0;
  marker.mTime = length * device->DisplayedPhase() * kOneOver360;
  return {marker};
}

// Writing 0 to the audio value is the request. The hook is told in both branches, so a repeated
// click is reported like a first one.
void TLfoDeviceView::RequestReset(bool rightButton) {
  TNonContinuesDeviceParameter& reset = LfoDevice()->ResetParameter();
  // A request the audio side has not taken yet still reads 0: asking again must not be lost.
  if (reset.AudioValue().Value() == 0.0f) {
    reset.AudioValue().SetValueAlways(0.0f);
  } else {
    reset.AudioValue().SetValue(0.0f);
  }
  NotifyParameterEditHook({&reset}, rightButton);
}

// Left and right click both reset; they differ only in the flag passed to the edit hook.
void TLfoDeviceView::OnResetClicked() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RequestReset(false);
}

void TLfoDeviceView::OnResetRightClicked() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RequestReset(true);
}

// Returns a pointer into the preferences list, so writing through it changes the shared preset.
// Null, for missing preferences or a slot out of range, is handled by the callers like an empty
// slot.
TEnvelope* TLfoDeviceView::StoredPreset(int slot) const {
  const TKorvaneTrackDspsPrefs* prefs = TKorvaneTrackDspsPrefs::Instance();
  if (!prefs || slot < 0 || slot >= prefs->LfoDeviceEnvelopePresets().Count()) {
    return nullptr;
  }
  return prefs->LfoDeviceEnvelopePresets().At(slot);
}

void TLfoDeviceView::RecallPreset(int slot) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelope* stored = StoredPreset(slot);
  // A slot without points counts as empty. Skipping it keeps a left click on an unused button from
  // wiping the custom envelope.
  if (stored && stored->PointCount() > 0) {
    LfoDevice()->CustomEnvelope().Assign(*stored);
  }
}

void TLfoDeviceView::StorePreset(int slot) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TEnvelope* stored = StoredPreset(slot)) {
    stored->Assign(LfoDevice()->CustomEnvelope());
  }
  // Refreshes icon and tooltip, since the slot may just have gone from empty to filled. Storing an
  // envelope without points makes it read as empty again.
  UpdatePresetButtons();
}

TButton* TLfoDeviceView::PresetButton(int slot) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Slots 0 to 2 are in the first field and 3 to 5 in the second: slot 4 is button 4 % 3 = 1 of
  // the second field.
  const TButtonField* field = slot < 3 ? mPresets13.Get() : mPresets46.Get();
  return field ? field->ButtonAt(slot % 3) : nullptr;
}

TString TLfoDeviceView::PresetIconFile(int slot) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelope* stored = StoredPreset(slot);
  // File numbers start at 1: a filled slot 0 gives "Icons/Preset1.bmp", an empty slot 3 gives
  // "Icons/InactivePreset4.bmp".
  const TString number = IntToString(slot + 1, TString(u"%d"));
  const bool filled = stored && stored->PointCount() > 0;
  return TString(filled ? u"Icons/Preset" : u"Icons/InactivePreset") + number + TString(u".bmp");
}

void TLfoDeviceView::UpdatePresetButtons() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (int slot = 0; slot < kPresetCount; ++slot) {
    // Looked up anew on each pass, so the icons and tips show the preferences as they are at the
    // time of the call.
    const TEnvelope* stored = StoredPreset(slot);
    const bool filled = stored && stored->PointCount() > 0;
    TButtonField& field = slot < 3 ? *mPresets13 : *mPresets46;
    if (TBitmap* icon = LfoIcon(PresetIconFile(slot))) {
      field.SetButtonBitmaps(slot % 3, icon, icon, true);
    }
    const char16_t* tip = !filled   ? u"No preset stored.\nStore a preset with a right mouse button click."
                          : slot < 3 ? u"Click to recall the stored envelope preset."
                                     : u"Click to recall the stored preset.";
    field.SetButtonToolTip(slot % 3, ExpandProductPlaceholders(tip));
  }
}

TString TLfoDeviceView::ExternalEditorTitle() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TLfoDevice* device = LfoDevice();
  const TString& custom = device->mCustomDeviceName.Value();
  return (custom.IsEmpty() ? device->GetDisplayName() : custom) + TString(u" > ") + TString(u"Custom LFO Envelope");
}

void TLfoDeviceView::RetargetExternalEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Tests for any open editor, not for one showing this envelope: this is how the editor moves
  // from one LFO to the next as the user selects them.
  if (IsExternalEnvelopeEditorOpen()) {
    OpenExternalEnvelopeEditor(*mEnvelopeView, ExternalEditorTitle());
  }
}

bool TLfoDeviceView::IsExternalEditorOpen() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // True whatever envelope the editor shows, so the switch can be on while another device's
  // envelope is being edited.
  return IsExternalEnvelopeEditorOpen();
}

void TLfoDeviceView::SetExternalEditorOpen(bool open) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (open) {
    OpenExternalEnvelopeEditor(*mEnvelopeView, ExternalEditorTitle());
  } else {
    CloseExternalEnvelopeEditor();
  }
}

void TLfoDeviceView::OnTicksPerLineChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && mFrequencySlider) {
    // The frequency text is written in lines of the song's ticks.
    RefreshSliderValueText(*mFrequencySlider);
  }
}

void TLfoDeviceView::OnFocusLockChanged(TObservable*, int code) {
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  if (code == TObservable::kDidChange && prefs) {
    mEnvelopeView->mFocusOnClick = !prefs->mLockFocusToMiddleFrame.Value();
  }
}

void TLfoDeviceView::OnSelectionChanged(TObservable*, int code) {
  // The notifier also fires on deselection, hence the look at the value. An LFO with another
  // waveform leaves the editor on the envelope it has.
  if (code == TObservable::kDidChange && LfoDevice()->mIsSelected.Value() && IsCustom()) {
    RetargetExternalEditor();
  }
}

void TLfoDeviceView::FollowDeviceNames() {
  // Several LFO views share the one editor; without this test, renaming any of their devices would
  // put its name over a foreign envelope.
  if (IsExternalEnvelopeEditorShowing(mEnvelopeView->CurrentEnvelope())) {
    SetExternalEnvelopeEditorTitle(ExternalEditorTitle());
  }
}
