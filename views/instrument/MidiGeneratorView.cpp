/*
 * Stacks an incoming and an outgoing MIDI monitor in one view and edits the selected instrument's
 * MIDI generator in a side pane. The pane's controls read and write through getter and setter
 * pairs that look the generator up on each call, so another selected instrument needs no
 * rebinding. The generator view publishes its row heights as observables, and the pane sizes its
 * column from the lower one. The latency box's range also depends on the audio device and the
 * routing mode, so it is recomputed when either changes and on every refresh.
 */
#include "views/instrument/MidiGeneratorView.h"

#include "audio_io/audio/AudioIOArchitecture.h"
#include "audio_io/audio/CurrentAudioDevice.h"
#include "base/text/Placeholders.h"
#include "dsp/converters/SentinelValueConverter.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "views/instrument/midi/MidiGeneratorOutputPopupView.h"
#include "views/instrument/midi/MidiMonitorFeed.h"
#include "views/instrument/midi/MidiMonitorView.h"
#include "views/prefs/InstrumentEditorPrefs.h"

#include <algorithm>

namespace {

constexpr int kGeneratorMargin = 6;
constexpr int kGeneratorSeparatorStyle = 23;
constexpr int kGeneratorSeparatorHeight = 2;
constexpr int kSidePaneSpacing = 8;
constexpr int kSidePaneRowHeight = 18;
constexpr int kSidePaneLabelWidth = 64;
constexpr int kSidePaneControlWidth = 80;
// Added to the output monitor's height to get the height of the pane's inner column.
constexpr int kSidePaneHeightReserve = 106;
// The standard font instead of the value boxes' monospaced one.
constexpr int kSidePaneBoxFont = 0;
// Banks are 14-bit: the bank select pair carries no more. Shown one higher ("Off" = 0).
constexpr int kShownBankMaximum = 16384;
// Programs 0 to 127 are shown as 1 to 128, which leaves 0 free for "Off".
constexpr int kShownProgramMaximum = 128;
constexpr int kLatencyMaximum = 100;
// Far beyond any device's latency; keeps a driver's nonsense out of the int conversion.
constexpr float kLatencyLowerBoundLimit = 100000.0f;

// Wraps a monitor in a row whose height OnResized can read and publish. Row and content are both
// flexible and each gets its own policy objects.
TPtr<TDynamicLayoutView> FlexibleRow(TView* content) {
  TPtr<TDynamicLayoutView> row = new TDynamicRowLayoutView();
  row->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(0, -1));
  content->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(0, -1));
  row->InsertChild(content, 0);
  return row;
}

// Sets the size as well as fixed policies, so a layout neither stretches nor shrinks the gap.
TPtr<TView> Spacer(int width, int height) {
  TPtr<TView> spacer = new TView();
  spacer->SetSize(width, height);
  spacer->SetLengthPolicies(new TFixedLength(width), new TFixedLength(height));
  return spacer;
}

// For boxes whose shown range equals their value range, so the number appears as stored, followed
// by the unit.
TValueConverter<int>* PlainConverter(const TRange<int>& shown, const char16_t* unit, int step, int largeStep) {
  auto* converter = new TValueConverter<int>(shown, TString(unit), TString(), TString(u"%d"), TString(u"%d"));
  converter->mSmallStep = step;
  converter->mLargeStep = largeStep;
  return converter;
}

// Returns null while no preferences instance exists; the generator view then creates no monitors.
TMidiMonitorPrefs* MonitorFilters(bool incoming) {
  TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
  if (!prefs) {
    return nullptr;
  }
  return incoming ? &prefs->MidiInFilters() : &prefs->MidiOutFilters();
}

}  // namespace

// ---- generator view

TMidiGeneratorView::TMidiGeneratorView(TKorvaneSong* song, const TDoor<TMidiMonitorTaps>& monitorTaps)
    : mpSong(song) {
  mpColumn = new TDynamicColumnLayoutView();
  mpColumn->SetMargins(kGeneratorMargin, kGeneratorMargin, kGeneratorMargin, kGeneratorMargin);
  mpColumn->SetSpacing(0);
  mpColumn->SetBackgroundStyle(0);
  InsertChild(mpColumn.Get(), 0);
  if (TMidiMonitorPrefs* in = MonitorFilters(true)) {
    mpIncoming = new TMidiMonitorView(in, monitorTaps);
    mpIncoming->Console()->SetTitle(TString(u"MIDI IN"));
  }
  if (TMidiMonitorPrefs* out = MonitorFilters(false)) {
    mpOutgoing = new TMidiMonitorView(out, monitorTaps);
    mpOutgoing->Console()->SetTitle(TString(u"MIDI OUT"));
  }
  // The rows and the feed need both monitors. Without them the row pointers stay null, which is
  // why OnResized tests them.
  if (mpIncoming && mpOutgoing) {
    mpInputRow = FlexibleRow(mpIncoming.Get());
    mpOutputRow = FlexibleRow(mpOutgoing.Get());
    TPtr<TBackgroundView> separator = new TBackgroundView(kGeneratorSeparatorStyle);
    separator->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kGeneratorSeparatorHeight));
    // Named pointers keep the spacers alive while the list below holds only raw pointers, until
    // the column has taken them as children.
    const TPtr<TView> upperSpace = Spacer(1, 6);
    const TPtr<TView> lowerSpace = Spacer(1, 6);
    for (TView* part : {static_cast<TView*>(mpInputRow.Get()), upperSpace.Get(), static_cast<TView*>(separator.Get()),
                        lowerSpace.Get(), static_cast<TView*>(mpOutputRow.Get())}) {
      mpColumn->InsertChild(part, mpColumn->ChildCount());
    }
    mpFeed = new TMidiMonitorFeed(mpIncoming.Get(), mpOutgoing.Get(), monitorTaps);
  }
  // Measured after the parts are inserted, so the initial size covers all of them.
  const TPointT<int> size = mpColumn->ContentSize();
  SetSize(size.mX, size.mY);
}

TMidiGeneratorView::~TMidiGeneratorView() {
  // The hooks go first: no new traffic reaches the monitors while they are released.
  mpFeed = nullptr;
}

// Resizes the column first, as the row heights published afterwards come from its layout. A height
// is set only when it differs, so observers such as the side pane are not woken for nothing.
void TMidiGeneratorView::OnResized() {
  mpColumn->SetSize(Width(), Height());
  if (mpInputRow && InputMonitorHeight.Value() != mpInputRow->Height()) {
    InputMonitorHeight.SetValue(mpInputRow->Height());
  }
  if (mpOutputRow && OutputMonitorHeight.Value() != mpOutputRow->Height()) {
    OutputMonitorHeight.SetValue(mpOutputRow->Height());
  }
}

// ---- side pane

TMidiGeneratorSidepaneView::TMidiGeneratorSidepaneView(TMidiGeneratorView* generatorView, TKorvaneSong* song,
                                                       const TDoor<TCurrentAudioDevice>& audioDevice,
                                                       const TDoor<TMidiOutputPorts>& midiOutputs)
    : mpGeneratorView(generatorView), mpSong(song), mAudioDevice(audioDevice) {
  using TSelf = TMidiGeneratorSidepaneView;
  mpOuterColumn = new TDynamicColumnLayoutView();
  InsertChild(mpOuterColumn.Get(), 0);
  mpInnerColumn = new TDynamicColumnLayoutView();
  mpInnerColumn->SetSpacing(kSidePaneSpacing);
  mpOuterColumn->InsertChild(mpInnerColumn.Get(), 0);

  // Adds an empty column below the earlier ones; the inner column's spacing separates the groups.
  const auto group = [this] {
    TPtr<TDynamicLayoutView> column = new TDynamicColumnLayoutView();
    mpInnerColumn->InsertChild(column.Get(), mpInnerColumn->ChildCount());
    return column;
  };
  // Puts a stretching label before a control of fixed width, so the controls line up across rows.
  // It returns the line so that a caller can hide label and control together.
  const auto row = [](TDynamicLayoutView& column, const char16_t* label, TView* control) {
    TPtr<TDynamicLayoutView> line = new TDynamicRowLayoutView();
    TPtr<TTextView> text = new TTextView(TString(label), 1, 2, 0);
    text->SetSize(kSidePaneLabelWidth, kSidePaneRowHeight);
    text->SetLengthPolicies(new TDynamicLength(kSidePaneLabelWidth, -1), new TFixedLength(kSidePaneRowHeight));
    control->SetSize(kSidePaneControlWidth, kSidePaneRowHeight);
    control->SetLengthPolicies(new TFixedLength(kSidePaneControlWidth), new TFixedLength(kSidePaneRowHeight));
    line->InsertChild(text.Get(), 0);
    line->InsertChild(control, 1);
    column.InsertChild(line.Get(), column.ChildCount());
    return line;
  };
  // Builds a value box that owns no state: the linked value calls the getter and setter on this
  // pane. Every box made here is usable only while the instrument has an output device.
  const auto box = [this](int (TSelf::*getter)(), void (TSelf::*setter)(int), const TRange<int>& range,
                          TValueConverter<int>* converter, const char16_t* tooltip) {
    TPtr<TValueBox<int>> valueBox =
        new TValueBox<int>(new TLinkedViewValue<int>(this, {this, getter}, {this, setter}), range, 1);
    valueBox->SetValueConverter(converter);
    valueBox->mFontStyle = kSidePaneBoxFont;
    if (tooltip) {
      valueBox->SetTooltip(TString(tooltip));
    }
    valueBox->SetEnableCondition([this] { return HasOutputDevice(); });
    return valueBox;
  };
  // Like PlainConverter, but one value is shown as a word, such as "INF" or "Off".
  const auto special = [](const TRange<int>& shown, const char16_t* unit, int value, const char16_t* text, int step,
                          int largeStep) {
    auto* converter = new TSpecialValueValueConverter<int>(shown, TString(unit), TString(), value, TString(text),
                                                           TString(u"%d"), TString(u"%d"));
    converter->mSmallStep = step;
    converter->mLargeStep = largeStep;
    return converter;
  };

  // 1. the output device
  TPtr<TDynamicLayoutView> output = group();
  TPtr<TTextView> outputLabel = new TTextView(TString(u"Output Device"), 1, 1, 0);
  outputLabel->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kSidePaneRowHeight));
  output->InsertChild(outputLabel.Get(), 0);
  output->InsertChild(Spacer(4, 4).Get(), 1);
  mpOutput = new TMidiGeneratorOutputPopupView(song, midiOutputs);
  mpOutput->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kSidePaneRowHeight));
  output->InsertChild(mpOutput.Get(), 2);

  // 2. pitch and timing
  TPtr<TDynamicLayoutView> timing = group();
  // The large step of 12 semitones moves by an octave.
  mpTranspose = box(&TSelf::Transpose, &TSelf::SetTranspose, {-120, 120}, PlainConverter({-120, 120}, u"st", 1, 12),
                    u"Transpose pitch in semitone steps.");
  row(*timing, u"Transpose", mpTranspose.Get());
  // Starts with a lower bound of 0; UpdateLatencyRange widens it further down, once the rows
  // exist.
  mpLatency = box(&TSelf::Latency, &TSelf::SetLatency, {0, kLatencyMaximum},
                  PlainConverter({0, kLatencyMaximum}, u"ms", 1, 10),
                  u"A custom latency that all events will be sent with. The maximum negative offset available "
                  u"depends on the current audio latency.");
  row(*timing, u"Latency", mpLatency.Get());
  // The top of the range is itself the "infinite" value, so raising the box to its end switches
  // automatic note-offs off.
  mpLength = box(&TSelf::NoteLength, &TSelf::SetNoteLength, {1, TInstrumentMidiGenerator::kInfiniteNoteLength},
                 special({1, TInstrumentMidiGenerator::kInfiniteNoteLength}, u"ms",
                         TInstrumentMidiGenerator::kInfiniteNoteLength, u"INF", 10, 100),
                 u"Automatic NoteOffs will be sent to the instrument after this amount of time. Set to INF to "
                 u"disable.");
  row(*timing, u"Note length", mpLength.Get());

  // 3. channel, bank and program
  TPtr<TDynamicLayoutView> program = group();
  // Stored channels 0 to 15 are shown as 1 to 16. "N/A" stands for -1, which Channel returns when
  // no instrument is selected.
  mpChannel = box(&TSelf::Channel, &TSelf::SetChannel, {0, 15}, special({1, 16}, u"", -1, u"N/A", 1, 10),
                  u"MIDI transmit channel.");
  row(*program, u"Channel", mpChannel.Get());
  // Works on shown numbers: ShownBank and SetShownBank do the shift by one, so the converter has
  // none to do.
  mpBank = box(&TSelf::ShownBank, &TSelf::SetShownBank, {0, kShownBankMaximum},
               special({0, kShownBankMaximum}, u"", 0, u"Off", 1, 10), nullptr);
  row(*program, u"Bank", mpBank.Get());
  mpBankOrder = new TPopUpMenu(new TLinkedViewValue<int>(this, {this, &TSelf::BankOrder}, {this, &TSelf::SetBankOrder}));
  mpBankOrder->SetItems({TString(u"MSB, LSB"), TString(u"LSB, MSB")});
  mpBankOrder->SetTooltip(TString(u"Order of MIDI Bank MSB and LSB controller messages. If the connected device does "
                                  u"not respond to the selected bank, try changing the order."));
  // The order matters only once a bank is chosen. HasOutputDevice must be tested first: it is
  // false without a generator, which keeps the dereference after it from meeting null.
  mpBankOrder->SetEnableCondition([this] { return HasOutputDevice() && Generator()->mBank.Value() >= 0; });
  // The empty label keeps the menu aligned with the controls above it.
  row(*program, u"", mpBankOrder.Get());
  mpProgram = box(&TSelf::ShownProgram, &TSelf::SetShownProgram, {0, kShownProgramMaximum},
                  special({0, kShownProgramMaximum}, u"", 0, u"Off", 1, 10), nullptr);
  row(*program, u"Program", mpProgram.Get());

  // 4. the routing mode of hardware devices
  TPtr<TDynamicLayoutView> mode = group();
  mpMode = new TPopUpMenu(new TLinkedViewValue<int>(this, {this, &TSelf::Mode}, {this, &TSelf::SetMode}));
  mpMode->SetItems({TString(u"ext. MIDI"), TString(u"LineIn Ret")});
  mpMode->SetTooltip(ExpandProductPlaceholders(
      TString(u"Specify how the MIDI instrument is routed, which is important for the latency handling:\n'ext. "
              u"MIDI': the MIDI device is an external hardware synthesizer that is not routed back to "
              u"$MProductString.\n'LineIn Ret': the MIDI device routes to a softsynth or an external hardware "
              u"synth that is routed back to $MProductString via a Line Input Device.")));
  mpMode->SetEnableCondition([this] { return HasOutputDevice(); });
  // Kept as a member so that OnUpdate can show or hide the whole row when the output device
  // changes.
  mpModeRow = row(*mode, u"Mode", mpMode.Get());
  mpModeRow->SetVisible(IsHardwareDevice());
  UpdateLatencyRange();
  // The lower latency bound derives from the driver's output latency, so both device changes and
  // buffer length changes must recompute it. Without an audio device there is nothing to observe.
  if (TCurrentAudioDevice* audio = mAudioDevice.Open()) {
    audio->DeviceStateNotifier().AddDidChangeNotifier<&TSelf::UpdateLatencyRange>(this);
    audio->BufferLengthNotifier().AddDidChangeNotifier<&TSelf::UpdateLatencyRange>(this);
  }

  // Read after the rows are inserted, so that the width asked for is that of the real content.
  mpInnerColumn->SetLengthPolicies(new TDynamicLength(mpInnerColumn->ContentSize().mX, -1),
                                   new TDynamicLength(0, -1));
  if (TMidiGeneratorView* view = mpGeneratorView.Get()) {
    // From the first change on, the inner column has a fixed height that follows the output
    // monitor; until then it stays flexible.
    view->OutputMonitorHeight.AddNotifier(this, &TSelf::OnOutputMonitorHeightChanged, TObservable::kDeliverDirect);
  }
  const TPointT<int> size = mpOuterColumn->ContentSize();
  SetSize(size.mX, size.mY);
}

// Undoes the registrations of the constructor. The device is opened anew and the view is held
// weakly, so either may be missing by now and is then skipped.
TMidiGeneratorSidepaneView::~TMidiGeneratorSidepaneView() {
  if (TCurrentAudioDevice* audio = mAudioDevice.Open()) {
    audio->DeviceStateNotifier().RemoveDidChangeNotifier<&TMidiGeneratorSidepaneView::UpdateLatencyRange>(
        this);
    audio->BufferLengthNotifier().RemoveDidChangeNotifier<&TMidiGeneratorSidepaneView::UpdateLatencyRange>(
        this);
  }
  if (TMidiGeneratorView* view = mpGeneratorView.Get()) {
    view->OutputMonitorHeight.RemoveNotifier(this, &TMidiGeneratorSidepaneView::OnOutputMonitorHeightChanged);
  }
}

void TMidiGeneratorSidepaneView::OnResized() { mpOuterColumn->SetSize(Width(), Height()); }

void TMidiGeneratorSidepaneView::OnUpdate() {
  const bool hardware = IsHardwareDevice();
  // Visibility is touched only when it changes, so repeated refreshes leave the layout alone.
  if (mpModeRow->IsVisible() != hardware) {
    mpModeRow->SetVisible(hardware);
  }
  // The mode reads anew on every refresh (a device chosen, an undo, another instrument).
  UpdateLatencyRange();
}

// Negative latency is offered only for an external device with a running audio driver, as far as
// the output latency reaches. An output latency of 11.6 gives -11, so the box runs from -11 to
// 100; in all other cases it starts at 0.
int TMidiGeneratorSidepaneView::LatencyLowerBound() {
  if (Mode() != TInstrumentTypes::kMidiInstrumentExternal) {
    return 0;
  }
  const TCurrentAudioDevice* audio = mAudioDevice.Open();
  const TAudioIOArchitecture* driver = audio ? audio->CurrentArchitecture() : nullptr;
  if (!driver || !driver->IsRunning()) {
    return 0;
  }
  const float latency = driver->OutputLatency();
  // Written as a negation so that NaN, which fails every comparison, also ends up here and never
  // reaches the cast.
  if (!(latency > 0.0f)) {
    return 0;
  }
  // The limit comes before the cast because converting a float that does not fit into an int is
  // undefined. The cast drops the fraction, so the bound never exceeds the real latency.
  return -static_cast<int>(std::min(latency, kLatencyLowerBoundLimit));
}

// Range and converter are replaced together, since the converter is built for one range and would
// otherwise no longer match the box. The early return keeps the frequent calls from OnUpdate
// cheap.
void TMidiGeneratorSidepaneView::UpdateLatencyRange() {
  const TRange<int> range(LatencyLowerBound(), kLatencyMaximum);
  if (mpLatency->Range() == range) {
    return;
  }
  mpLatency->SetRange(range);
  mpLatency->SetValueConverter(PlainConverter(range, u"ms", 1, 10));
}

// Reacts to completed changes only and ignores other notification codes. A monitor height of 200
// gives a column of 200 + 106 = 306.
void TMidiGeneratorSidepaneView::OnOutputMonitorHeightChanged(TObservable*, int code) {
  TMidiGeneratorView* view = mpGeneratorView.Get();
  if (!view || code != TObservable::kDidChange) {
    return;
  }
  const int height = view->OutputMonitorHeight.Value() + kSidePaneHeightReserve;
  mpInnerColumn->SetLengthPolicies(new TDynamicLength(mpInnerColumn->ContentSize().mX, -1), new TFixedLength(height));
}

// Looked up afresh on every call and null without a song or a selected instrument. Callers use the
// pointer at once and do not store it, as the selection may change.
TInstrumentMidiGenerator* TMidiGeneratorSidepaneView::Generator() const {
  TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  return instrument ? &instrument->MidiGenerator() : nullptr;
}

bool TMidiGeneratorSidepaneView::HasOutputDevice() const {
  const TInstrumentMidiGenerator* generator = Generator();
  return generator && generator->HasOutputDevice();
}

bool TMidiGeneratorSidepaneView::IsHardwareDevice() const {
  const TInstrumentMidiGenerator* generator = Generator();
  return generator && generator->IsHardwareDevice();
}

// This and the getters below return a neutral value when there is no generator, and the setters
// then do nothing, so the controls need no check of their own.
int TMidiGeneratorSidepaneView::Transpose() {
  const TInstrumentMidiGenerator* generator = Generator();
  return generator ? generator->mTranspose.Value() : 0;
}
void TMidiGeneratorSidepaneView::SetTranspose(int value) {
  if (TInstrumentMidiGenerator* generator = Generator()) {
    generator->mTranspose.SetValue(value);
  }
}

int TMidiGeneratorSidepaneView::Latency() {
  const TInstrumentMidiGenerator* generator = Generator();
  if (!generator) {
    return 0;
  }
  const int delay = generator->mDelay.Value();
  // Outside external mode a negative delay is shown as 0 but stays stored: -5 reads 0 under
  // "LineIn Ret" and -5 again under "ext. MIDI". Positive delays are shown in every mode.
  return Mode() != TInstrumentTypes::kMidiInstrumentExternal && delay <= 0 ? 0 : delay;
}
void TMidiGeneratorSidepaneView::SetLatency(int value) {
  if (TInstrumentMidiGenerator* generator = Generator()) {
    generator->mDelay.SetValue(value);
  }
}

int TMidiGeneratorSidepaneView::NoteLength() {
  const TInstrumentMidiGenerator* generator = Generator();
  // Without a generator the box reads "INF", the same as a length that never ends a note.
  return generator ? generator->mLength.Value() : TInstrumentMidiGenerator::kInfiniteNoteLength;
}
void TMidiGeneratorSidepaneView::SetNoteLength(int value) {
  if (TInstrumentMidiGenerator* generator = Generator()) {
    generator->mLength.SetValue(value);
  }
}

int TMidiGeneratorSidepaneView::Channel() {
  const TInstrumentMidiGenerator* generator = Generator();
  return generator ? generator->mChannel.Value() : -1;
}
void TMidiGeneratorSidepaneView::SetChannel(int value) {
  if (TInstrumentMidiGenerator* generator = Generator()) {
    generator->mChannel.SetValue(value);
    // Comes after the write, so that the bank and program are sent with the new channel in place.
    generator->SendProgramChanges(false);
  }
}

// Shifts the stored bank up by one: -1 becomes 0, shown as "Off", and 16383 becomes 16384. The
// clamp keeps stored values beyond that inside the box's range.
int TMidiGeneratorSidepaneView::ShownBank() {
  const TInstrumentMidiGenerator* generator = Generator();
  return generator ? std::clamp(generator->mBank.Value() + 1, 0, kShownBankMaximum) : 0;
}
void TMidiGeneratorSidepaneView::SetShownBank(int value) {
  if (TInstrumentMidiGenerator* generator = Generator()) {
    // The reverse of ShownBank: 0 stores -1 for no bank, 1 stores bank 0 and 16384 stores 16383.
    // Clamping before the subtraction keeps the result within -1 to 16383.
    generator->mBank.SetValue(std::clamp(value, 0, kShownBankMaximum) - 1);
    generator->SendProgramChanges(false);
  }
}

// Returns -1 without a generator, which is no index of the menu's two items.
int TMidiGeneratorSidepaneView::BankOrder() {
  const TInstrumentMidiGenerator* generator = Generator();
  return generator ? static_cast<int>(generator->mBankOrder.EnumValue()) : -1;
}
void TMidiGeneratorSidepaneView::SetBankOrder(int value) {
  TInstrumentMidiGenerator* generator = Generator();
  // Lets only the two known orders through to the cast, so a menu value such as -1 cannot be
  // stored as an enum.
  if (generator && (value == TInstrumentTypes::kMidiBankOrderMsbLsb || value == TInstrumentTypes::kMidiBankOrderLsbMsb)) {
    generator->mBankOrder.SetEnumValue(static_cast<TInstrumentTypes::TMidiBankOrder>(value));
    generator->SendProgramChanges(false);
  }
}

// Same shift as for banks: -1 reads "Off" and program 127 reads 128.
int TMidiGeneratorSidepaneView::ShownProgram() {
  const TInstrumentMidiGenerator* generator = Generator();
  return generator ? std::clamp(generator->mProgram.Value() + 1, 0, kShownProgramMaximum) : 0;
}
void TMidiGeneratorSidepaneView::SetShownProgram(int value) {
  if (TInstrumentMidiGenerator* generator = Generator()) {
    // Shown 0 stores -1, shown 1 stores program 0, and 128 stores 127.
    generator->mProgram.SetValue(std::clamp(value, 0, kShownProgramMaximum) - 1);
    generator->SendProgramChanges(false);
  }
}

// Only hardware devices have a mode. The -1 for everything else makes LatencyLowerBound and
// Latency treat them as not external, whatever type the generator still stores.
int TMidiGeneratorSidepaneView::Mode() {
  const TInstrumentMidiGenerator* generator = Generator();
  return generator && generator->IsHardwareDevice() ? static_cast<int>(generator->mInstrumentType.EnumValue()) : -1;
}
void TMidiGeneratorSidepaneView::SetMode(int value) {
  TInstrumentMidiGenerator* generator = Generator();
  // Ignores the choice if the device is no longer a hardware one, and checks the number before it
  // is cast to the enum.
  if (generator && generator->IsHardwareDevice() &&
      (value == TInstrumentTypes::kMidiInstrumentExternal || value == TInstrumentTypes::kMidiInstrumentLineInReturn)) {
    generator->mInstrumentType.SetEnumValue(static_cast<TInstrumentTypes::TMidiInstrumentType>(value));
    // The mode decides whether negative latency is allowed, so the range is corrected at once and
    // not only at the next OnUpdate.
    UpdateLatencyRange();
  }
}
