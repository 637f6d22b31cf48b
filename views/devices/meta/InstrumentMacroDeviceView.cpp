/*
 * Builds the instrument macro panel and keeps it in step with the instrument that the device
 * resolves. The constructor assembles a main column of wheels and macros and a top row with the
 * phrase chooser, sizes the frame from the two, and then hooks one refresh method to a change
 * notifier and a timer. That refresh looks the instrument up again and brings macro styling,
 * parameter names and phrase entries up to date. Values themselves pass directly between the
 * controls and the device's parameters, so the refresh does not touch them. The destructor undoes
 * both hooks.
 */
#include "views/devices/meta/InstrumentMacroDeviceView.h"

#include "app/application/TimerDispatcher.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "gui/widgets/values/ValueField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/InstrumentMacroDevice.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/meta/InstrumentLinkControls.h"
#include "views/envelope_editor/ParameterAutomationView.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr int kMacroViewBodyFont = 1;
constexpr int kMacroViewStrongFont = 2;
constexpr int kMacroViewCentred = 2;
constexpr int kMacroViewLeftAligned = 0;
constexpr int kMacroViewRowHeight = 18;
constexpr int kMacroViewWheelWidth = 14;
constexpr int kMacroViewModulationHeight = 42;
constexpr int kMacroViewPitchbendHeight = 68;
constexpr int kMacroViewIndicatorSize = 10;
constexpr int kMacroViewPhraseIndicatorSize = 14;
constexpr int kMacroViewMacroWidth = 68;
constexpr int kMacroViewRotarySize = 42;
constexpr int kMacroViewMacroSpacing = 4;
constexpr int kMacroViewFieldStyle = 2;
constexpr int kMacroViewNameWidth = 92;
constexpr int kMacroViewPhraseChooserWidth = 128;
constexpr int kMacroViewPhrasePrograms = 128;
constexpr int kMacroViewMainY = 26;
constexpr int kMacroViewTopRowY = 4;
constexpr int kMacroViewTopRowGap = 4;

// A column of the views one below the other, each centred across the widest, the gap between.
TPtr<TView> NewMacroViewCentredColumn(std::initializer_list<TView*> children, int spacing) {
  // The widest child has to be known before the first one is placed, because each x depends on it.
  int width = 0;
  int height = 0;
  for (TView* child : children) {
    width = std::max(width, child->Width());
  }
  TPtr<TView> column = new TView();
  for (TView* child : children) {
    // The gap goes in front of a child once something stands above it, so the column has none at
    // its top or bottom.
    if (height > 0) {
      height += spacing;
    }
    // In a column 14 wide, an indicator of 10 lands at x = 2.
    child->SetPosition((width - child->Width()) / 2, height);
    column->InsertChild(child, column->ChildCount());
    height += child->Height();
  }
  column->SetSize(width, height);
  return column;
}

TPtr<TView> NewMacroViewSpacer(int width, int height) {
  TPtr<TView> spacer = new TView();
  spacer->SetSize(width, height);
  return spacer;
}

TPtr<TView> NewMacroViewIndicator(TFilterDeviceParameter& parameter, int size) {
  TPtr<TView> indicator = CreateParameterAutomationView(&parameter);
  indicator->SetSize(size, size);
  return indicator;
}

// The field's display before an instrument gives its own: 0 .. 100 with one decimal.
TPtr<TValueConverter<float>> NewMacroViewFieldConverter() {
  return new TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(), TString(), TString(u"%.1f"),
                                    TString(u"%g"));
}

}  // namespace

TInstrumentMacroDeviceView::TInstrumentMacroDeviceView(TInstrumentMacroDevice* device) : TFilterDeviceView(device) {
  mMainColumn = new TColumnRack();
  mMainColumn->SetMargins(4, 4, 0, 0);
  mMainColumn->SetSpacing(0, 0);
  // The column has no top margin, so this spacer holds the controls 4 pixels down.
  AppendChildView(*mMainColumn, NewMacroViewSpacer(1, 4).Get());
  const TPtr<TRowRack> controls = new TRowRack();
  controls->SetUniformMargin(0);
  controls->SetSpacing(0, 0);
  AppendChildView(*controls, NewWheelColumn(*device).Get());
  AppendChildView(*controls, NewPitchbendColumn(*device).Get());
  for (int macro = 0; macro < kMacroCount; ++macro) {
    AppendChildView(*controls, NewMacroColumn(*device, macro).Get());
  }
  AppendChildView(*mMainColumn, controls.Get());

  mTopRow = new TRowRack();
  mTopRow->SetUniformMargin(0);
  mTopRow->SetSpacing(0, 0);
  // In a sample effect chain the device belongs to the instrument that owns the chain, so there is
  // nothing to pick and a plain caption takes the place of the number box and name.
  if (!IsInSampleEffectChain(*device)) {
    auto* name = new TConstLinkedViewValue<TString>(
        this, TDelegate<TString()>(this, &TInstrumentMacroDeviceView::InstrumentName));
    TInstrumentRow row = NewInstrumentRow(u"Instr.", 0, device->mLinkedInstrument, name, kMacroViewNameWidth);
    mInstrumentBox = row.mNumberBox;
    mInstrumentNameView = row.mNameView;
    // The row's own rack goes: its parts join the top row.
    while (row.mRow->ChildCount() > 0) {
      // The TPtr keeps the part alive between leaving one rack and joining the other; the caption
      // in particular has no field of its own in TInstrumentRow. Taking child 0 until the rack is
      // empty keeps the order label, box, name.
      const TPtr<TView> part(row.mRow->ChildAt(0));
      row.mRow->RemoveChild(part.Get());
      AppendChildView(*mTopRow, part.Get());
    }
  } else {
    const TPtr<TTextView> caption =
        new TTextView(TString(u"Phrase Program"), kMacroViewBodyFont, kMacroViewLeftAligned, 0);
    caption->SetSize(caption->Width(), kMacroViewRowHeight);
    AppendChildView(*mTopRow, caption.Get());
  }
  AppendChildView(*mTopRow, NewPhraseRow(*device).Get());

  // Both widths are read after the last child has gone in, since the frame and the top row's
  // position derive from them. A main column 460 wide with a top row of 250 puts that row at x =
  // 460 - 250 - 4 = 206, so it ends 4 pixels before the column's right edge.
  const int mainWidth = mMainColumn->Width();
  const int topWidth = mTopRow->Width();
  BuildFrame(mainWidth, mainWidth - topWidth - kHeaderWidthReserve);
  // The main column starts at 26: the top row begins at 4, is 18 high and leaves 4 below it.
  mMainColumn->SetPosition(0, kMacroViewMainY);
  mTopRow->SetPosition(mainWidth - topWidth - kMacroViewTopRowGap, kMacroViewTopRowY);
  AddToContent(mMainColumn.Get());
  AddToContent(mTopRow.Get());

  // The linked value reports that another instrument is resolved. A new mapping, name or phrase
  // within the same instrument leaves that pointer unchanged, which is why the timer runs the same
  // refresh.
  mLinkedInstrument = new TConstLinkedViewValue<TKorvaneInstrument*>(
      this, TDelegate<TKorvaneInstrument*()>(this, &TInstrumentMacroDeviceView::LinkedInstrument));
  mLinkedInstrument->AddDidChangeNotifier<&TInstrumentMacroDeviceView::RefreshFromInstrument>(this);
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    timers->AddTimer(TTimerHandler(this, &TInstrumentMacroDeviceView::RefreshFromInstrument), kRefreshMilliseconds);
    // The flag records that a timer was really added; without a dispatcher the destructor has
    // nothing to remove.
    mTimerRegistered = true;
  }
  // Fills the panel before the first tick. It has to come last, as the refresh uses the macro
  // controls and the phrase chooser without testing them for null.
  RefreshFromInstrument();
}

// Both hooks call back into this view, so they must be gone before its members are. The dispatcher
// is asked for again because it may have ended before the view.
TInstrumentMacroDeviceView::~TInstrumentMacroDeviceView() {
  if (mTimerRegistered) {
    if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
      // The handler is built from the same object and method as the one that was added.
      timers->RemoveTimer(TTimerHandler(this, &TInstrumentMacroDeviceView::RefreshFromInstrument));
    }
  }
  // The linked value dies with the view's linked values; detach first.
  mLinkedInstrument->RemoveDidChangeNotifier<&TInstrumentMacroDeviceView::RefreshFromInstrument>(this);
}

// The cast needs no test because the constructor accepts nothing but a TInstrumentMacroDevice.
TInstrumentMacroDevice* TInstrumentMacroDeviceView::MacroDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TInstrumentMacroDevice*>(Device());
}

// Resolved anew at each call, with no pointer kept in a member here, so a change of link shows at
// the next call. The result can be null, and the methods that use it test for that.
TKorvaneInstrument* TInstrumentMacroDeviceView::LinkedInstrument() const {
  return MacroDevice()->ResolveLinkedInstrument();
}

TString TInstrumentMacroDeviceView::InstrumentName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = LinkedInstrument();
  if (!instrument) {
    // The two fallback texts keep apart a link that resolves to nothing and an instrument whose
    // display name is empty.
    return TString(u"None");
  }
  const TString name = instrument->GetDisplayName();
  return name.IsEmpty() ? TString(u"Untitled") : name;
}

TPtr<TView> TInstrumentMacroDeviceView::NewWheelColumn(TInstrumentMacroDevice& device) {
  // Negative indices name the fixed controllers: -1 pitchbend, -2 modulation, -3 channel pressure.
  // Indices from 0 up name the macros.
  TFilterDeviceParameter& modulation = *device.ControllerParameter(-2);
  TFilterDeviceParameter& pressure = *device.ControllerParameter(-3);
  mModulationSlider = new TFilterDeviceMiniSlider(&modulation);
  mModulationSlider->SetSize(kMacroViewWheelWidth, kMacroViewModulationHeight);
  mModulationSlider->SetTooltip(TString(u"Modulation"));
  mChannelPressureSlider = new TLedSliderView<float>(&pressure.mValue, pressure.ValueRange(), pressure.DefaultValue(), 0);
  mChannelPressureSlider->SetTooltip(TString(u"Channel Pressure"));
  // Pressure and pitchbend spring back to their default when released; modulation lacks this
  // setting and stays where it is left.
  mChannelPressureSlider->mReturnToDefaultOnRelease = true;
  const TPtr<TView> modulationIndicator = NewMacroViewIndicator(modulation, kMacroViewIndicatorSize);
  const TPtr<TView> gap = NewMacroViewSpacer(3, 3);
  const TPtr<TView> smallGap = NewMacroViewSpacer(1, 1);
  const TPtr<TView> pressureIndicator = NewMacroViewIndicator(pressure, kMacroViewIndicatorSize);
  // The list carries bare pointers, so the local TPtrs must live until the column has taken the
  // children. The column's own spacing is 0 because the gaps differ: 3 between the two
  // controllers, 1 between the pressure slider and its indicator.
  return NewMacroViewCentredColumn({mModulationSlider.Get(), modulationIndicator.Get(), gap.Get(),
                                    mChannelPressureSlider.Get(), smallGap.Get(), pressureIndicator.Get()},
                                   0);
}

TPtr<TView> TInstrumentMacroDeviceView::NewPitchbendColumn(TInstrumentMacroDevice& device) {
  TFilterDeviceParameter& pitchbend = *device.ControllerParameter(-1);
  mPitchbendSlider = new TFilterDeviceMiniSlider(&pitchbend);
  mPitchbendSlider->SetSize(kMacroViewWheelWidth, kMacroViewPitchbendHeight);
  mPitchbendSlider->SetTooltip(TString(u"Pitchbend"));
  mPitchbendSlider->mReturnToDefaultOnRelease = true;
  const TPtr<TView> indicator = NewMacroViewIndicator(pitchbend, kMacroViewIndicatorSize);
  return NewMacroViewCentredColumn({mPitchbendSlider.Get(), indicator.Get()}, 0);
}

TPtr<TView> TInstrumentMacroDeviceView::NewMacroColumn(TInstrumentMacroDevice& device, int macro) {
  TFilterDeviceParameter& parameter = *device.ControllerParameter(macro);
  const auto at = static_cast<size_t>(macro);
  // The label receives the address of the parameter's name, not a copy of its text; the refresh
  // therefore renames the macros through the device and sets no label text itself.
  mMacroLabels[at] = new TTextView(&parameter.DisplayName(), kMacroViewBodyFont, kMacroViewCentred);
  mMacroLabels[at]->SetSize(kMacroViewMacroWidth, kMacroViewRowHeight);
  mMacroRotaries[at] = new TFilterDeviceRotary(&parameter);
  mMacroRotaries[at]->SetSize(kMacroViewRotarySize, kMacroViewRotarySize);
  mMacroFields[at] = new TValueField<float>(&parameter.mValue, parameter.ValueRange(),
                                            NewMacroViewFieldConverter().Get(), kMacroViewFieldStyle);
  mMacroFields[at]->SetSize(kMacroViewMacroWidth, kMacroViewRowHeight);
  // The label, rotary and field start at y = 0, 22 and 68 and make the column 18 + 4 + 42 + 4 + 18
  // = 86 high; the rotary is centred at x = (68 - 42) / 2 = 13.
  return NewMacroViewCentredColumn({mMacroLabels[at].Get(), mMacroRotaries[at].Get(), mMacroFields[at].Get()},
                                   kMacroViewMacroSpacing);
}

TPtr<TView> TInstrumentMacroDeviceView::NewPhraseRow(TInstrumentMacroDevice& device) {
  TFilterDeviceParameter& program = device.PhraseProgram();
  // The parameter stores a float while the chooser works with an int, so the value passes through
  // this pair of delegates instead of being bound directly.
  auto* value = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TInstrumentMacroDeviceView::PhraseProgram),
                                          TDelegate<void(int)>(this, &TInstrumentMacroDeviceView::SetPhraseProgram));
  mPhraseChooser = new TPopUpMenu(value);
  mPhraseChooser->SetShowIncDecButtons(true);
  mPhraseChooser->SetPlaceholderText(TString(u"No phrase"));
  mPhraseChooser->SetSize(kMacroViewPhraseChooserWidth, kMacroViewRowHeight);
  TFilterDeviceParameter* edited = &program;
  // The action captures a bare pointer to the device's parameter, so the device has to live as
  // long as the chooser can still run it.
  mPhraseChooser->mSelectionAction = [edited](int button) { NotifyParameterEditHook({edited}, button == 1); };
  const TPtr<TView> indicator = NewMacroViewIndicator(program, kMacroViewPhraseIndicatorSize);
  const TPtr<TRowRack> row = new TRowRack();
  row->SetUniformMargin(0);
  row->SetSpacing(0, 0);
  AppendChildView(*row, mPhraseChooser.Get());
  // An indicator of 14 in a row of 18 sits 2 pixels down.
  indicator->SetPosition(0, (kMacroViewRowHeight - kMacroViewPhraseIndicatorSize) / 2);
  AppendChildView(*row, indicator.Get());
  return row;
}

int TInstrumentMacroDeviceView::PhraseProgram() const {
  // Truncated: a program value between two entries names the lower one.
  return static_cast<int>(std::trunc(MacroDevice()->PhraseProgram().mValue.Value()));
}

void TInstrumentMacroDeviceView::SetPhraseProgram(int program) {
  // Whole numbers in the chooser's range are exact as floats, so PhraseProgram() reads back the
  // same entry after truncating.
  MacroDevice()->PhraseProgram().mValue.SetValue(static_cast<float>(program));
}

// Runs from the constructor, the change notifier and the timer, so it must be harmless to repeat
// with nothing changed. The field converters and the phrase list are therefore replaced only when
// they differ.
void TInstrumentMacroDeviceView::RefreshFromInstrument() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateMacroControls();
  MacroDevice()->UpdateParameterNames();
  UpdatePhraseProgramEntries();
}

void TInstrumentMacroDeviceView::UpdateMacroControls() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = LinkedInstrument();
  if (!instrument) {
    // Without an instrument there is no mapping to judge by: the labels turn plain, the rotaries
    // stay usable for the device's own values, and the fields are hidden.
    for (int macro = 0; macro < kMacroCount; ++macro) {
      mMacroLabels[static_cast<size_t>(macro)]->SetColourStyle(kMacroViewBodyFont);
      mMacroRotaries[static_cast<size_t>(macro)]->SetEnabled(true);
      mMacroFields[static_cast<size_t>(macro)]->SetVisible(false);
    }
    return;
  }
  const TInstrumentGlobalProperties& properties = instrument->GlobalProperties();
  // Needs a pass of its own, because whether one macro is enabled depends on the mappings of the
  // others.
  bool anyMapped = false;
  for (int macro = 0; macro < kMacroCount; ++macro) {
    const TInstrumentMacroParameter* own = properties.GetMacro(macro);
    anyMapped = anyMapped || (own && own->Mappings().Count() > 0);
  }
  for (int macro = 0; macro < kMacroCount; ++macro) {
    const auto at = static_cast<size_t>(macro);
    TInstrumentMacroParameter* own = properties.GetMacro(macro);
    const bool mapped = own && own->Mappings().Count() > 0;
    mMacroLabels[at]->SetColourStyle(mapped ? kMacroViewStrongFont : kMacroViewBodyFont);
    // Once some macro is mapped, the unmapped ones are disabled; with none mapped, all stay
    // enabled. If macros 0 and 2 have mappings, only those two can be turned. A missing macro
    // counts as unmapped.
    mMacroRotaries[at]->SetEnabled(mapped || !anyMapped);
    TValueField<float>& field = *mMacroFields[at];
    field.SetEnabled(mapped || !anyMapped);
    field.SetVisible(true);
    // Compared by pointer, so a repeated refresh leaves the field alone and a newly linked
    // instrument replaces the converter. When the macro or its converter is missing, the field
    // keeps the one it had.
    if (own && own->ValueConverter() && field.ValueConverter() != own->ValueConverter().Get()) {
      field.SetValueConverter(own->ValueConverter().Get());
    }
  }
}

void TInstrumentMacroDeviceView::UpdatePhraseProgramEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TString> entries;
  const TKorvaneInstrument* instrument = LinkedInstrument();
  // Without an instrument or phrases the list stays empty, which leaves the chooser to its
  // placeholder text.
  if (instrument && instrument->PhraseGenerator().Phrases().Count() > 0) {
    const TInstrumentPhraseGenerator& generator = instrument->PhraseGenerator();
    entries.reserve(kMacroViewPhrasePrograms);
    // One entry is made for each of the 128 programs, however few phrases exist, because the
    // entry's position is the program number that the chooser reads and writes: entry 5 must be
    // program 5.
    for (int program = 0; program < kMacroViewPhrasePrograms; ++program) {
      entries.push_back(generator.PhraseProgramName(program));
    }
  }
  // Refilled only on a change: a refill would close an open list every second.
  const bool changed = entries.empty() ? mPhraseChooser->HasEntries() : entries != mPhraseChooser->Entries();
  if (changed) {
    mPhraseChooser->SetItems(entries);
  }
}
