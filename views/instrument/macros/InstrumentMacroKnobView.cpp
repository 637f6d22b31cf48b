/*
 * Shows one macro of the selected instrument as a knob, a small slider or an LED-style control,
 * with a button that starts mapping the macro to parameters. The controls hold no values of their
 * own: linked values read and write the observed macro through the Shown… methods. A change of
 * instrument moves the view to the macro of the same index there, and a change of its mappings or
 * name leads to Refresh. While the knob is the mapping source, selecting a mapping frame adds that
 * frame's parameter to the macro. The mapping mode is shared state spread over the frame statics,
 * the preferences and the instrument's mapped macro number, so beginning and ending it must keep
 * these in step.
 */
#include "views/instrument/macros/InstrumentMacroKnobView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentRoot.h"
#include "document/Observable.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/RotaryEncoder.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueField.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/song/KorvaneSong.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/instrument/macros/InstrumentMacroMappingDialog.h"

namespace {

constexpr int kMacroKnobEncoderSize = 36;
constexpr int kMacroKnobRowHeight = 18;
constexpr int kMacroKnobButtonSize = 18;
constexpr int kMacroKnobSliderWidth = 14;
constexpr int kMacroKnobSliderMinimumHeight = 38;
constexpr int kMacroKnobLedSize = 12;
// Upper end of the range given to the encoder, slider, LED and value field alike; the middle
// default of 50 is half of it.
constexpr float kMacroKnobMaximum = 100.0f;

// The default value of the macro at the index: the modulation wheel and channel pressure rest
// at 0, the others in the middle.
float MacroKnobDefaultValue(int index) { return index == -2 || index == -3 ? 0.0f : 50.0f; }

// Negative indices are the fixed controllers, the rest are counted from zero but shown from one:
// index 0 gives "Macro 1", index 7 "Macro 8".
TString MacroKnobDefaultName(int index) {
  switch (index) {
    case -1:
      return TString(u"Pitchbend");
    case -2:
      return TString(u"Modulation");
    case -3:
      return TString(u"Channel Pressure");
    default:
      return TString(u"Macro ") + IntToString(index + 1);
  }
}

TBitmap* MacroKnobIcon(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TInstrumentMacroKnobView, 0>(TString(path));
}

// Without a preferences object no mapping mode counts as active, so callers need no null check of
// their own.
TBaseViewsPrefs::TMappingMode MacroKnobMappingMode() {
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  return prefs ? prefs->mMappingFrameMode.EnumValue() : TBaseViewsPrefs::kMappingModeNone;
}

}  // namespace

// The layout has to exist before AttachToMacro runs, because attaching sets the mapping frame on
// ValueControl() and refreshes the mapping button. The view takes its initial size from the
// content of the layout just built.
TInstrumentMacroKnobView::TInstrumentMacroKnobView(TKorvaneSong* song, int macroIndex, int kind, int bipolar,
                                                   TRevealParameter reveal)
    : mpSong(song), mReveal(reveal), mMacroIndex(macroIndex), mBipolar(bipolar), mKind(kind) {
  if (mKind == kKindKnob) {
    BuildKnobLayout();
  } else {
    BuildSliderLayout(mKind == kKindLed);
  }
  // Measured before the root becomes a child, so that the view and its root start with the same
  // size; OnResized keeps them equal afterwards.
  const TPointT<int> content = mpRoot->ContentSize();
  SetSize(content.mX, content.mY);
  mpRoot->SetSize(content.mX, content.mY);
  InsertChild(mpRoot.Get(), ChildCount());

  if (TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance()) {
    statics->mSelectionBang.AddNotifier(this, &TInstrumentMacroKnobView::OnFrameSelectionChanged);
  }
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable()
        .AddDidChangeNotifier<&TInstrumentMacroKnobView::OnSelectedInstrumentChanged>(this);
  }
  AttachToMacro();
  Refresh();
}

TInstrumentMacroKnobView::~TInstrumentMacroKnobView() {
  // Only the knob that is the mapping source ends the mode, so destroying one knob leaves a
  // mapping begun from another running. The notifiers are then removed, as they would otherwise
  // call into a destroyed view.
  if (MacroKnobMappingMode() == TBaseViewsPrefs::kMappingModeMacro && IsMappingSource()) {
    EndMapping();
  }
  if (TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance()) {
    statics->mSelectionBang.RemoveNotifier(this, &TInstrumentMacroKnobView::OnFrameSelectionChanged);
  }
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable()
        .RemoveDidChangeNotifier<&TInstrumentMacroKnobView::OnSelectedInstrumentChanged>(this);
  }
  DetachFromMacro();
}

// Encoder on the left; beside it the name, and below the name a row with the mapping button and
// the numeric value. The name and value fields take the width that is left, while the encoder and
// button are fixed.
void TInstrumentMacroKnobView::BuildKnobLayout() {
  const TPtr<TDynamicRowLayoutView> root = new TDynamicRowLayoutView();
  root->SetBackgroundStyle(6);
  root->SetMargins(4, 4, 4, 4);
  mpRoot = root;
  const TRange<float> range(0.0f, kMacroKnobMaximum);
  // The encoder and the value field below share this one linked value, so turning the knob and
  // typing a number go through the same ShownValue and SetShownValue.
  auto* value = new TLinkedViewValue<float>(this, {this, &TInstrumentMacroKnobView::ShownValue},
                                            {this, &TInstrumentMacroKnobView::SetShownValue});
  mpEncoder = new TRotaryEncoder<float>(value, range, MacroKnobDefaultValue(mMacroIndex), mBipolar);
  mpEncoder->mSnapToDefault = true;
  FixViewSize(*mpEncoder, kMacroKnobEncoderSize, kMacroKnobEncoderSize);
  AppendChildView(*root, mpEncoder.Get());

  const TPtr<TDynamicColumnLayoutView> column = new TDynamicColumnLayoutView();
  auto* name = new TLinkedViewValue<TString>(this, {this, &TInstrumentMacroKnobView::ShownName},
                                             {this, &TInstrumentMacroKnobView::SetShownName});
  mpNameField = new TTextField(name, 2);
  mpNameField->Background()->SetStyle(27);
  mpNameField->Background()->mCaptionAlignment = 0;
  mpNameField->SetSize(0, kMacroKnobRowHeight);
  mpNameField->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kMacroKnobRowHeight));
  AppendChildView(*column, mpNameField.Get());

  const TPtr<TDynamicRowLayoutView> row = new TDynamicRowLayoutView();
  mpMappingButton = NewMappingButton();
  AppendChildView(*row, mpMappingButton.Get());
  // Gives one decimal place, so 63.27 reads "63.3". It serves until a macro is present, when
  // Refresh puts the macro's own converter in its place.
  const TPtr<TValueConverter<float>> converter =
      new TValueConverter<float>(range, TString(), TString(), TString(u"%.1f"), DefaultFloatScanFormat());
  mpValueField = new TValueField<float>(value, range, converter.Get(), 2);
  mpValueField->Background()->mCaptionAlignment = 0;
  mpValueField->SetSize(0, kMacroKnobRowHeight);
  mpValueField->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kMacroKnobRowHeight));
  AppendChildView(*row, mpValueField.Get());
  // The size policy is derived from the row's content, so it is taken after the children are
  // appended; the column below follows the same order.
  row->SetSizePolicy(row->ContentSizePolicy().Get());
  AppendChildView(*column, row.Get());
  column->SetSizePolicy(column->ContentSizePolicy().Get());
  AppendChildView(*root, column.Get());
}

// Builds either the LED or the mini slider, never both, with the mapping button underneath. There
// is no name or value field here, so mpNameField, mpValueField and mpEncoder stay null and Refresh
// branches on that.
void TInstrumentMacroKnobView::BuildSliderLayout(bool led) {
  const TPtr<TDynamicColumnLayoutView> root = new TDynamicColumnLayoutView();
  root->SetHorizontalAlignment(4);
  mpRoot = root;
  const TRange<float> range(0.0f, kMacroKnobMaximum);
  auto* value = new TLinkedViewValue<float>(this, {this, &TInstrumentMacroKnobView::ShownValue},
                                            {this, &TInstrumentMacroKnobView::SetShownValue});
  // Pitchbend (-1) and channel pressure (-3) return to their default on release, which is 50 for
  // the first and 0 for the second. The modulation wheel (-2) and the numbered macros stay where
  // they are left.
  const bool springsBack = mMacroIndex == -1 || mMacroIndex == -3;
  if (led) {
    root->SetSpacing(1);
    mpLed = new TLedSliderView<float>(value, range, MacroKnobDefaultValue(mMacroIndex), mBipolar);
    mpLed->mReturnToDefaultOnRelease = springsBack;
    FixViewSize(*mpLed, kMacroKnobLedSize, kMacroKnobLedSize);
    AppendChildView(*root, mpLed.Get());
  } else {
    const TPtr<TDynamicColumnLayoutView> inner = new TDynamicColumnLayoutView();
    inner->SetMargins(0, 0, -1, -1);
    mpSlider = new TMiniSlider<float>(value, range, MacroKnobDefaultValue(mMacroIndex), mBipolar);
    mpSlider->mReturnToDefaultOnRelease = springsBack;
    mpSlider->SetSize(kMacroKnobSliderWidth, kMacroKnobSliderMinimumHeight);
    mpSlider->SetLengthPolicies(new TFixedLength(kMacroKnobSliderWidth),
                                new TDynamicLength(kMacroKnobSliderMinimumHeight, -1));
    AppendChildView(*inner, mpSlider.Get());
    inner->SetSizePolicy(inner->ContentSizePolicy().Get());
    AppendChildView(*root, inner.Get());
  }
  mpMappingButton = NewMappingButton();
  AppendChildView(*root, mpMappingButton.Get());
}

// The button has no state of its own: it reads as on while IsMappingSource() holds, so it also
// goes off when the mode is ended from elsewhere.
TPtr<TSwitchButton<bool>> TInstrumentMacroKnobView::NewMappingButton() {
  auto* value = new TLinkedViewValue<bool>(this, {this, &TInstrumentMacroKnobView::MappingButtonValue},
                                           {this, &TInstrumentMacroKnobView::SetMappingButtonValue});
  const TPtr<TSwitchButton<bool>> button = new TSwitchButton<bool>(value, 5);
  FixViewSize(*button, kMacroKnobButtonSize, kMacroKnobButtonSize);
  button->SetTooltip(ExpandProductPlaceholders(TString(u"Click to map this macro to parameters in the instrument.")));
  return button;
}

void TInstrumentMacroKnobView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpRoot) {
    mpRoot->SetSize(Width(), Height());
  }
}

// Compact hides the mapping button and, on a knob, makes the name read-only.
void TInstrumentMacroKnobView::SetCompact(bool compact) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mCompact == compact) {
    return;
  }
  // The content is measured before and after the switch. The view follows the new content size
  // only if it had exactly the old one; a view that its parent stretched or shrank keeps the size
  // it was given.
  const TPointT<int> before = mpRoot->ContentSize();
  const bool hadContentSize = Width() == before.mX && Height() == before.mY;
  mCompact = compact;
  Refresh();
  const TPointT<int> after = mpRoot->ContentSize();
  if (hadContentSize && (after.mX != before.mX || after.mY != before.mY)) {
    SetSize(after.mX, after.mY);
  }
}

TKorvaneInstrument* TInstrumentMacroKnobView::Instrument() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpSong ? mpSong->SelectedInstrument() : nullptr;
}

// Looks the macro up in the instrument selected now, while mMacro is the one whose notifiers are
// attached. The two differ between a change of instrument and the AttachToMacro that follows it.
// Null without a song, or without a selected instrument.
TInstrumentMacroParameter* TInstrumentMacroKnobView::GetMacro() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  return instrument ? instrument->GlobalProperties().GetMacro(mMacroIndex) : nullptr;
}

bool TInstrumentMacroKnobView::HasMappings() const {
  const TInstrumentMacroParameter* macro = mMacro.Get();
  return macro && !macro->GetMappings().empty();
}

// One of the three controls exists, depending on the kind given to the constructor. Callers use
// the result without a null check, so a new kind must create one of them as well.
TControl* TInstrumentMacroKnobView::ValueControl() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpEncoder) {
    return mpEncoder.Get();
  }
  if (mpSlider) {
    return mpSlider.Get();
  }
  return mpLed.Get();
}

// A numbered macro without mappings shows 0 whatever value it holds, for example 0 for a stored
// 50. The controllers with negative indices show their value even when unmapped.
float TInstrumentMacroKnobView::ShownValue() const {
  const TInstrumentMacroParameter* macro = mMacro.Get();
  if (!macro || !(mMacroIndex < 0 || HasMappings())) {
    return 0.0f;
  }
  return macro->mValue.Value();
}

void TInstrumentMacroKnobView::SetShownValue(float value) {
  if (TInstrumentMacroParameter* macro = mMacro.Get()) {
    macro->mValue = value;
  }
}

// An unmapped macro reads "N/A" instead of its name. A mapped one without a name returns an empty
// text, which lets the field's "Untitled" placeholder appear.
TString TInstrumentMacroKnobView::ShownName() const {
  TInstrumentMacroParameter* macro = mMacro.Get();
  return macro && HasMappings() ? macro->DisplayName().Value() : TString(u"N/A");
}

// Takes a name only while the macro has mappings, so the "N/A" shown for an unmapped one cannot be
// written back as its name.
void TInstrumentMacroKnobView::SetShownName(TString name) {
  if (TInstrumentMacroParameter* macro = mMacro.Get(); macro && HasMappings()) {
    macro->DisplayName() = name;
  }
}

bool TInstrumentMacroKnobView::MappingButtonValue() const { return IsMappingSource(); }

void TInstrumentMacroKnobView::SetMappingButtonValue(bool on) {
  if (on) {
    BeginMapping();
  } else {
    EndMapping();
  }
}

// The instrument's mapped macro number alone is not enough, since another view may show the same
// index. The mode's context has to be this very view, and the mode has to be macro mapping rather
// than another kind.
bool TInstrumentMacroKnobView::IsMappingSource() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance();
  const TKorvaneInstrument* instrument = Instrument();
  return instrument && statics && statics->mModeContext == this &&
         MacroKnobMappingMode() == TBaseViewsPrefs::kMappingModeMacro &&
         instrument->GlobalProperties().mCurrentlyMappedMacro.Value() == mMacroIndex;
}

// Marks the macro as the mapped one, starts the shared mapping mode with this view as its context
// and opens the mapping dialog unless one is already open. Does nothing without an instrument or a
// macro.
void TInstrumentMacroKnobView::BeginMapping() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  if (!instrument || !GetMacro()) {
    return;
  }
  instrument->GlobalProperties().mCurrentlyMappedMacro = mMacroIndex;
  // The callbacks hold weak pointers because the mode is not tied to the lifetime of this view or
  // the instrument. Once the target is gone they accept no parameter, return an empty text or do
  // nothing.
  const TWeakPtr<TInstrumentMacroKnobView> self(this);
  const TWeakPtr<TKorvaneInstrument> held(instrument);
  BeginParameterMappingMode(
      this,
      [self](TFilterDeviceParameter* parameter) {
        const TInstrumentMacroKnobView* knob = self.Get();
        return knob && knob->AcceptsParameter(parameter);
      },
      [held](TFilterDeviceParameter* parameter) {
        const TKorvaneInstrument* owner = held.Get();
        return owner ? owner->GlobalProperties().GetMacroNamesMappedTo(parameter) : TString();
      },
      [self] {
        if (TInstrumentMacroKnobView* knob = self.Get()) {
          knob->RemoveActiveFrameMapping();
        }
      });
  // Another knob's mode ended above and with it its mapped macro; this one maps now.
  instrument->GlobalProperties().mCurrentlyMappedMacro = mMacroIndex;
  TInstrumentMacroMappingDialog* dialog = TInstrumentMacroMappingDialog::Instance();
  if (!dialog || !dialog->IsOpen()) {
    new TInstrumentMacroMappingDialog(mpSong.Get(), mReveal, Window());
  }
  // Nothing in the macro itself changed, so the linked values are refreshed here to make the
  // mapping button show its new state.
  RefreshLinkedValues();
}

// Clears the mapped macro on the instrument selected now. After a change of instrument that would
// be the wrong one, which is why OnSelectedInstrumentChanged carries out these steps itself.
void TInstrumentMacroKnobView::EndMapping() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  EndParameterMappingMode();
  if (TKorvaneInstrument* instrument = Instrument()) {
    instrument->GlobalProperties().mCurrentlyMappedMacro = kNoMappedMacro;
  }
  if (TInstrumentMacroMappingDialog* dialog = TInstrumentMacroMappingDialog::Instance(); dialog && dialog->IsOpen()) {
    dialog->RequestClose();
  }
  RefreshLinkedValues();
}

// Works in two walks up the document tree: first to the nearest modulation set, effect chain or
// phrase, then from there to the owning instrument. An effect parameter of another instrument
// finds a different owner and is refused. A parameter outside these containers leaves chain null,
// so the second walk does not run and the answer is false too.
bool TInstrumentMacroKnobView::AcceptsParameter(const TFilterDeviceParameter* parameter) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = Instrument();
  if (!instrument || !parameter) {
    return false;
  }
  // Only parameters of the instrument's modulation sets, effect chains and phrase scripts.
  const TDocumentNode* chain = parameter->Parent();
  while (chain && !dynamic_cast<const TSampleModulationSet*>(chain) &&
         !dynamic_cast<const TSampleFilterDeviceChain*>(chain) && !dynamic_cast<const TInstrumentPhrase*>(chain)) {
    chain = chain->Parent();
  }
  const TKorvaneInstrument* owner = nullptr;
  for (const TDocumentNode* node = chain; node && !owner; node = node->Parent()) {
    owner = dynamic_cast<const TKorvaneInstrument*>(node);
  }
  return owner == instrument;
}

// Maps the selected frame's parameter to this macro. A parameter that is already mapped to it is
// skipped, so selecting the same frame twice adds no duplicate.
void TInstrumentMacroKnobView::AddMappingForActiveFrame() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentMacroParameter* macro = GetMacro();
  TMidiMappingFrame* frame = GetSelectedMappingFrame();
  TFilterDeviceParameter* target = frame ? frame->Parameter() : nullptr;
  if (!macro || !target || !AcceptsParameter(target) || macro->HasMappingTo(target)) {
    return;
  }
  // Opened before the first change, so that the macro's new value and the new mapping fall within
  // the same scope.
  const TManeuverScope step(macro->GetDocumentRoot());
  if (macro->GetMappings().empty()) {
    // The macro starts where the parameter stands, so that mapping moves nothing.
    macro->mValue = macro->NormalizedToValue(target->ValueToNormalized(target->mValue.Value()));
  } else {
    target->mValue.Notify(TObservable::kWillChange);
    target->mValue.Notify(TObservable::kDidChange);
  }
  const TPtr<TInstrumentParameterMapping> mapping = new TInstrumentParameterMapping();
  // The target is set before the mapping is added, so observers of the list find it complete.
  mapping->SetTarget(target);
  macro->AddMapping(mapping.Get());
}

// Counterpart of AddMappingForActiveFrame, called by the mapping mode through the callback given
// in BeginMapping. A frame whose parameter is not mapped to this macro is just deselected.
void TInstrumentMacroKnobView::RemoveActiveFrameMapping() {
  TInstrumentMacroParameter* macro = GetMacro();
  TMidiMappingFrame* frame = GetSelectedMappingFrame();
  if (!macro || !frame || !frame->Parameter()) {
    return;
  }
  // Removing the mapping can reach OnMappingsChanged, which deselects the frame. The reference
  // keeps the frame alive for the check below, and that check avoids deselecting it a second time.
  const TPtr<TMidiMappingFrame> keep = frame;
  if (macro->HasMappingTo(frame->Parameter())) {
    const TManeuverScope step(macro->GetDocumentRoot());
    macro->RemoveMappingsTo(frame->Parameter());
  }
  if (frame->IsSelected()) {
    TMidiMappingFrame::Deselect(frame);
  }
}

// Moves the notifiers and the mapping frame from the old macro to the current one. The early
// return applies only to a macro that is already attached, where going on would be needless. With
// no macro the rest still runs, so the controls lose their mapping frame and are shown as
// disabled.
void TInstrumentMacroKnobView::AttachToMacro() {
  TInstrumentMacroParameter* macro = GetMacro();
  if (macro == mMacro.Get() && macro) {
    return;
  }
  DetachFromMacro();
  mMacro = macro;
  if (macro) {
    macro->Mappings().AddedObservable().AddNotifier(this, &TInstrumentMacroKnobView::OnMappingsChanged);
    macro->Mappings().RemovedObservable().AddNotifier(this, &TInstrumentMacroKnobView::OnMappingsChanged);
    macro->MappingsChangedObservable().AddDidChangeNotifier<&TInstrumentMacroKnobView::Refresh>(this);
    // The value is not observed: the audio thread moves it (host automation), which would
    // post a command per change; the linked controls read it in each update pass.
    macro->DisplayName().AddDidChangeNotifier<&TInstrumentMacroKnobView::Refresh>(this);
  }
  // No macro means no flags, hence no mapping frame. The frame is made for one particular macro
  // and so is replaced at each attachment; either of the two flags is enough to get one.
  const int flags = macro ? macro->Flags() : 0;
  const bool mappable =
      (flags & (TFilterDeviceParameter::kFlagMidiMappable | TFilterDeviceParameter::kFlagMacroMappable)) != 0;
  ValueControl()->SetMappingFrame(mappable ? new TMidiMappingFrame(macro) : nullptr);
  Refresh();
}

// Must remove exactly what AttachToMacro added; a notifier added there needs its counterpart here.
// If the old macro is already gone, there is nothing to remove and only the pointer is cleared.
void TInstrumentMacroKnobView::DetachFromMacro() {
  if (TInstrumentMacroParameter* old = mMacro.Get()) {
    old->Mappings().AddedObservable().RemoveNotifier(this, &TInstrumentMacroKnobView::OnMappingsChanged);
    old->Mappings().RemovedObservable().RemoveNotifier(this, &TInstrumentMacroKnobView::OnMappingsChanged);
    old->MappingsChangedObservable().RemoveDidChangeNotifier<&TInstrumentMacroKnobView::Refresh>(this);
    old->DisplayName().RemoveDidChangeNotifier<&TInstrumentMacroKnobView::Refresh>(this);
  }
  mMacro = nullptr;
}

// The name used in tooltips. Unlike ShownName it falls back to the default name, so an unnamed
// first macro reads "Macro 1" there even while the name field shows a placeholder.
TString TInstrumentMacroKnobView::NameText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentMacroParameter* macro = mMacro.Get();
  const TString custom = macro ? macro->DisplayName().Value() : TString();
  return custom.IsEmpty() ? MacroKnobDefaultName(mMacroIndex) : custom;
}

// One line per mapping under a heading, for instance "Macro 'Macro 1':" followed by "- " and the
// display name of each target.
TString TInstrumentMacroKnobView::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString name = NameText();
  if (!HasMappings()) {
    // Placeholders are expanded in the fixed text before the name goes in, so a user's name that
    // happens to look like a placeholder is left as typed.
    return FormatWithString(ExpandProductPlaceholders(TString(u"%s - Not mapped.")), name);
  }
  TString text = FormatWithString(TString(u"Macro '%s':"), name) + TString(u"\n");
  // HasMappings() returned true above, which implies that mMacro is not null here.
  const std::vector<TInstrumentParameterMapping*> mappings = mMacro.Get()->GetMappings();
  for (size_t i = 0; i < mappings.size(); ++i) {
    if (i > 0) {
      text += TString(u"\n");
    }
    text += TString(u"- ") + mappings[i]->GetDisplayName();
  }
  return text;
}

// Brings all parts in line with the macro's presence, its mappings and the compact state. It is
// also the notifier for name and mapping changes, so it may run often and has to cope with a
// missing macro.
void TInstrumentMacroKnobView::Refresh() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool mapped = HasMappings();
  const bool present = mMacro.Get() != nullptr;
  mpMappingButton->SetVisible(!mCompact);
  mpMappingButton->SetEnabled(present);
  const TString tooltip = TooltipText();
  const int iconState = mapped ? 1 : 0;
  // The bitmaps are looked up and set only when the state flips between mapped and unmapped, not
  // at each refresh.
  if (AssignIfChanged(mShownIconState, iconState)) {
    TBitmap* icon = MacroKnobIcon(mapped ? u"Icons/ConnectionClosed.bmp" : u"Icons/ConnectionOpen.bmp");
    if (icon) {
      mpMappingButton->SetButtonBitmaps(icon, icon, true);
    }
  }
  // A knob is enabled only once it has a mapping. The slider and LED work as soon as a macro is
  // present, since the controllers they can show are of use without one.
  if (mpEncoder) {
    mpEncoder->SetTooltip(tooltip);
    mpEncoder->SetEnabled(mapped);
    mpValueField->SetVisible(mapped);
    mpNameField->SetReadOnly(mCompact || !present);
    mpNameField->SetPlaceholderText(TString(mapped ? u"Untitled" : u"N/A"));
  } else {
    ValueControl()->SetTooltip(tooltip);
    ValueControl()->SetEnabled(present);
  }
  if (mpValueField && present) {
    mpValueField->SetValueConverter(mMacro.Get()->ValueConverter().Get());
  }
  RefreshLinkedValues();
  Invalidate();
}

// Acts after the change only, and only in the knob that is the mapping source, as each knob
// listens to the same selection. A deselection leaves no selected frame and therefore adds
// nothing.
void TInstrumentMacroKnobView::OnFrameSelectionChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && IsMappingSource() && GetSelectedMappingFrame()) {
    AddMappingForActiveFrame();
  }
}

// The song already returns the new instrument here, so IsMappingSource() and EndMapping() would
// look at the wrong one. The old instrument is reached through mMacro instead, which is why
// AttachToMacro, which replaces mMacro, comes last.
void TInstrumentMacroKnobView::OnSelectedInstrumentChanged() {
  if (MacroKnobMappingMode() == TBaseViewsPrefs::kMappingModeMacro && mMacro.Get() &&
      TMidiMappingFrameStatics::Instance() && TMidiMappingFrameStatics::Instance()->mModeContext == this) {
    // The instrument that was being mapped is no longer shown: its mode ends with it.
    EndParameterMappingMode();
    if (TKorvaneInstrument* old = mMacro.Get()->GetInstrument()) {
      old->GlobalProperties().mCurrentlyMappedMacro = kNoMappedMacro;
    }
    if (TInstrumentMacroMappingDialog* dialog = TInstrumentMacroMappingDialog::Instance(); dialog && dialog->IsOpen()) {
      dialog->RequestClose();
    }
  }
  AttachToMacro();
}

void TInstrumentMacroKnobView::OnMappingsChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // When a mapping was removed, the selected frame is released, so that the same parameter can be
  // selected again and mapped anew.
  if (dynamic_cast<TDocumentWasRemovedObservable*>(sender)) {
    TMidiMappingFrame::Deselect(GetSelectedMappingFrame());
  }
  Refresh();
  if (const TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance()) {
    // Frames of other controls may show this macro's mappings as well, so the visible ones that
    // have a parameter are redrawn, not just this view.
    for (TMidiMappingFrame* frame : statics->mLiveFrames) {
      if (frame->Parameter() && frame->ShouldBeVisible()) {
        frame->Invalidate();
      }
    }
  }
}
