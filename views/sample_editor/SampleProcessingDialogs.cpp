/*
 * Builds and shows the parameter dialogs of the sample editor and hands their values to its
 * TSampleProcessor. Each constructor fills a content view, then calls ShowWithContent as its last
 * step, which adds the buttons and puts the window on screen. The first three dialogs bind their
 * controls straight to TSampleEditorPrefs, so an edit is stored at once and Cancel does not take
 * it back; the sample type dialog binds its menus to its own fields. Process reads those values,
 * reaches the processor through a weak pointer to the editor and closes in every case. The
 * TSampleEditorView methods at the end decide whether a dialog may open.
 */
#include "views/sample_editor/SampleProcessingDialogs.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Range.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/ValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "gui/core/View.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/Chooser.h"
#include "gui/widgets/values/DeviceSlider.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "model/AudioTypes.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/song/KorvaneSong.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleEditorView.h"
#include "views/sample_editor/SampleWaveView.h"

#include <algorithm>
#include <cmath>

namespace {

// The bar is the button height plus a margin above and below: 22 + 2 * 8 = 38. Change the three
// together.
constexpr int kProcessingButtonBarHeight = 38;
constexpr int kProcessingButtonBarMargin = 8;
constexpr int kProcessingButtonWidth = 80;
constexpr int kProcessingButtonHeight = 22;
constexpr int kProcessingContentMargin = 8;
constexpr int kProcessingRowHeight = 18;
constexpr int kProcessingLabelHeight = 16;
constexpr int kProcessingSliderLabelWidth = 60;
constexpr int kProcessingSliderValueWidth = 60;

// The position in this table is the menu index kept in mSampleRateChoice. SampleRateChoiceFor
// searches from the end and needs the rates in ascending order.
constexpr int kProcessingSampleRates[] = {11025, 22050, 32000, 44100, 48000, 88200, 96000, 192000};
// BitDepthChoiceFor writes these positions out as numbers, and mBitDepthChoice starts at 1 for 16
// bits, so a new or moved depth has to be changed there as well.
constexpr int kProcessingBitDepths[] = {8, 16, 24, 32};
// Index 3 is 44100 Hz. The initial value of mSampleRateChoice in the header repeats this number.
constexpr int kProcessingDefaultRateChoice = 3;

// A volume row: the label, the slider and the gain shown in decibels.
TPtr<TDeviceSlider<float>> ProcessingVolumeSlider(TObservableBaseType<float>* value, float maximum, int width) {
  TPtr<TDeviceSlider<float>> slider = new TDeviceSlider<float>(value, TRange<float>(0.0f, maximum), 1.0f);
  slider->SetValueConverter(new TVolumeValueConverter(0.0f, maximum));
  slider->SetLabelText(ExpandProductPlaceholders(u"Volume"));
  slider->SetLabelWidth(kProcessingSliderLabelWidth);
  slider->SetValueWidth(kProcessingSliderValueWidth);
  // The slider gets what the label and value fields leave over: for a 304 wide row, 304 - 60 - 60
  // = 184.
  slider->SetSliderWidth(width - kProcessingSliderLabelWidth - kProcessingSliderValueWidth);
  slider->SetSize(width, kProcessingRowHeight);
  slider->SetPosition(kProcessingContentMargin, kProcessingContentMargin);
  return slider;
}

TPtr<TView> ProcessingContent(int width, int height) {
  TPtr<TView> content = new TView();
  content->SetSize(width, height);
  return content;
}

// A label over a control, as one column of the create/adjust rack.
TPtr<TView> ProcessingLabelledColumn(const char16_t* label, TView* control) {
  TPtr<TColumnRack> column = new TColumnRack();
  column->SetSpacing(0, 0);
  TPtr<TTextView> text = new TTextView(ExpandProductPlaceholders(label), 1, 0, 0);
  // The label takes its width from the control, so the control must have its size before it is
  // passed in.
  text->SetSize(control->Width(), kProcessingLabelHeight);
  AppendChildView(*column, text.Get());
  AppendChildView(*column, control);
  return column;
}

// The menu works on the index of the chosen entry, not on its text; the order of the entries
// therefore has to match the code that decodes the value.
TPtr<TPopUpMenu> ProcessingMenu(TObservableBaseType<int>* value, const std::vector<TString>& entries, int width) {
  TPtr<TPopUpMenu> menu = new TPopUpMenu(value);
  menu->SetItems(entries);
  menu->SetSize(width, kProcessingRowHeight);
  return menu;
}

// The innermost dialog of the main window, else the main window; where there is no main window
// (an editor shown on its own), the editor's window.
TWindow* ProcessingTypeDialogParent(TView* editorView) {
  TWindow* parent = DefaultParentWindow();
  return parent ? parent : OwnerWindowOf(editorView);
}

}  // namespace

// ---- what the four share

TSampleProcessingDialog::TSampleProcessingDialog(TWindow* parent, TSampleEditorView* editorView)
    : TDialog(parent, kDialog, TWindowCaption::kCloseButton, true), mEditorView(editorView) {
  mEscapeAction = [this] { Cancel(); };
  // Process is pure virtual in this class. The lambda calls it only when the key is used, by which
  // time the derived dialog's override is in place.
  mDefaultAction = [this] { Process(); };
  mEscapeMnemonic = u'c';
  mDefaultMnemonic = u'p';
}

void TSampleProcessingDialog::Cancel() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RequestClose();
}

TSampleProcessor* TSampleProcessingDialog::Processor() const {
  TSampleEditorView* view = mEditorView.Get();
  return view ? &view->GetSampleProcessor() : nullptr;
}

// Looks the sample up afresh on each call, so the answer follows the song's selection while the
// dialog is open. It is null when the editor, its song or the selection is missing.
TSample* TSampleProcessingDialog::SelectedSample() const {
  TSampleEditorView* view = mEditorView.Get();
  TKorvaneSong* song = view ? view->GetSong() : nullptr;
  return song ? song->GetSelectedSample() : nullptr;
}

void TSampleProcessingDialog::ShowWithContent(const char16_t* title, TView* content, char16_t processKey) {
  // Replaces the 'p' set by the constructor; "Adjust Sample Type" passes 'o' here.
  mDefaultMnemonic = processKey;
  TPtr<THorizontalAligner> bar = new THorizontalAligner(5);
  bar->SetMargins(kProcessingButtonBarMargin, kProcessingButtonBarMargin, kProcessingButtonBarMargin,
                  kProcessingButtonBarMargin);
  mProcessButton = bar->AddTextButton(
      {0, 0}, {kProcessingButtonWidth, kProcessingButtonHeight}, ExpandProductPlaceholders(u"Process"),
      [this] { Process(); }, nullptr);
  mCancelButton = bar->AddTextButton(
      {0, 0}, {kProcessingButtonWidth, kProcessingButtonHeight}, ExpandProductPlaceholders(u"Cancel"),
      [this] { Cancel(); }, nullptr);
  // The window is as wide as the wider of content and button bar, so narrow content cannot cut the
  // buttons off. The height simply adds up: 64 high content gives 64 + 38 = 102.
  const int width = std::max(content->Width(), bar->PreferredSize().mX);
  const int height = content->Height() + kProcessingButtonBarHeight;
  bar->SetSize(width, kProcessingButtonBarHeight);
  bar->SetPosition(0, content->Height());
  content->SetPosition(0, 0);
  TDialogBackgroundView* background = Frame()->Background();
  AppendChildView(*background, content);
  AppendChildView(*background, bar.Get());
  const TPointT<int> size = Frame()->LayoutForContent(ExpandProductPlaceholders(title), {width, height});
  // The window appears here, while the derived constructor is still running. Controls and
  // notifiers therefore have to be set up before ShowWithContent is called.
  ShowCentered(size, false);
}

// ---- mix paste

TMixPasteDialog::TMixPasteDialog(TSampleEditorView* editorView)
    : TSampleProcessingDialog(OwnerWindowOf(editorView), editorView) {
  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  const TPtr<TView> content = ProcessingContent(320, 100);
  // Without preferences there is nothing to bind to: the dialog still opens, but with empty
  // content and null control pointers, and Process then only closes it.
  if (prefs) {
    // The maximum of 1.0 lets the dialog lower the level or leave it as it is, but not raise it.
    // The row is 320 - 2 * 8 = 304 wide.
    mVolumeSlider = ProcessingVolumeSlider(&prefs->mMixPasteVolume, 1.0f, 320 - 2 * kProcessingContentMargin);
    AppendChildView(*content, mVolumeSlider.Get());
    mModeChooser = new TChooser(&prefs->mMixPasteMode);
    mModeChooser->SetSize(120, mModeChooser->Height());
    // The slider row ends at 8 + 18 = 26, so the chooser at 32 sits 6 pixels below it.
    mModeChooser->SetPosition(kProcessingContentMargin, 32);
    AppendChildView(*content, mModeChooser.Get());
  }
  ShowWithContent(u"Mix Sample with Clipboard Content", content.Get(), u'p');
}

void TMixPasteDialog::Process() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Closing can end the parent window's hold on this dialog. The local reference keeps the object
  // alive until the method has returned.
  const TPtr<TWindow> keep(this);
  TSampleProcessor* processor = Processor();
  if (const TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance(); processor && prefs) {
    processor->MixPaste(prefs->mMixPasteVolume.Value(), prefs->mMixPasteMode.Value());
  }
  RequestClose();
}

// ---- adjust volume

TAdjustVolumeDialog::TAdjustVolumeDialog(TSampleEditorView* editorView)
    : TSampleProcessingDialog(OwnerWindowOf(editorView), editorView) {
  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  const TPtr<TView> content = ProcessingContent(320, 64);
  if (prefs) {
    // Unlike mix paste, this range goes above 1, up to four times the level, so the sample can be
    // made louder.
    mVolumeSlider =
        ProcessingVolumeSlider(&prefs->mAdjustSampleVolume, 4.0f, 320 - 2 * kProcessingContentMargin);
    AppendChildView(*content, mVolumeSlider.Get());
  }
  ShowWithContent(u"Adjust Volume", content.Get(), u'p');
}

void TAdjustVolumeDialog::Process() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TWindow> keep(this);
  TSampleProcessor* processor = Processor();
  // The exact comparison is enough to catch an untouched gain of 1; skipping the call avoids
  // running an operation, with its undo step, that would change nothing.
  if (const TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
      processor && prefs && prefs->mAdjustSampleVolume.Value() != 1.0f) {
    processor->AdjustVolume(prefs->mAdjustSampleVolume.Value());
  }
  RequestClose();
}

// ---- insert silence

TInsertSilenceDialog::TInsertSilenceDialog(TSampleEditorView* editorView)
    : TSampleProcessingDialog(OwnerWindowOf(editorView), editorView) {
  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  const TPtr<TView> content = ProcessingContent(216, 64);
  if (prefs) {
    mSecondsBox = new TValueBox<float>(&prefs->mInsertSilenceSeconds, TRange<float>(0.0f, 60.0f));
    mSecondsBox->SetValueConverter(new TValueConverter<float>(TRange<float>(0.0f, 60.0f), TString(), TString(),
                                                              TString(u"%.3f"), TString(u"%g")));
    mSamplesBox = new TValueBox<int>(&prefs->mInsertSilenceSamples, TRange<int>(1, 5760000));
    mModeMenu = new TPopUpMenu(&prefs->mInsertSilenceMode);
    // The two boxes share the first place of the row; only the current mode's is shown.
    for (TView* box : {static_cast<TView*>(mSecondsBox.Get()), static_cast<TView*>(mSamplesBox.Get())}) {
      box->SetSize(100, kProcessingRowHeight);
      box->SetPosition(kProcessingContentMargin, kProcessingContentMargin);
      AppendChildView(*content, box);
    }
    mModeMenu->SetSize(100, kProcessingRowHeight);
    mModeMenu->SetPosition(kProcessingContentMargin + 100, kProcessingContentMargin);
    AppendChildView(*content, mModeMenu.Get());
    // Has to be set before AddNotifier: OnModeChanged also answers the attach code, and without
    // mModeValue it would return early and leave both boxes visible on top of each other.
    mModeValue = &prefs->mInsertSilenceMode;
    prefs->mInsertSilenceMode.AddNotifier(this, &TInsertSilenceDialog::OnModeChanged, TObservable::kDeliverDirect);
  }
  ShowWithContent(u"Insert Silence", content.Get(), u'p');
}

TInsertSilenceDialog::~TInsertSilenceDialog() {
  // The preference value can outlive this dialog, so the notifier must be taken off or a later
  // mode change would call a destroyed object. The weak pointer is empty when no preferences were
  // found or the value has gone first; then there is nothing to remove.
  if (TObservableBaseType<int>* mode = mModeValue.Get()) {
    mode->RemoveNotifier(this, &TInsertSilenceDialog::OnModeChanged);
  }
}

void TInsertSilenceDialog::OnModeChanged(TObservable*, int code) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Attaching sets the first state and a completed change updates it; other notification codes are
  // ignored.
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  const TObservableBaseType<int>* mode = mModeValue.Get();
  if (!mode || !mSecondsBox || !mSamplesBox) {
    return;
  }
  const bool samples = mode->Value() == kSampleInsertSilenceSamples;
  mSecondsBox->SetVisible(!samples);
  mSamplesBox->SetVisible(samples);
}

int TInsertSilenceDialog::FramesToInsert() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  if (!prefs) {
    return 0;
  }
  // A count of samples needs no rate, so this branch answers even without a selected sample. The
  // seconds branch below gives 0 in that case.
  if (prefs->mInsertSilenceMode.Value() == kSampleInsertSilenceSamples) {
    return prefs->mInsertSilenceSamples.Value();
  }
  const TSample* sample = SelectedSample();
  if (!sample) {
    return 0;
  }
  // Multiplied as double, then cut down to whole frames: 1.5 s at 44100 Hz gives 66150, while
  // 0.00001 s gives 0.441 and so 0.
  return int(std::trunc(double(sample->SampleRate()) * double(prefs->mInsertSilenceSeconds.Value())));
}

void TInsertSilenceDialog::Process() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TWindow> keep(this);
  const int frames = FramesToInsert();
  // Zero frames stands for "nothing to insert", whether from a length of 0, a missing sample or
  // missing preferences.
  if (TSampleProcessor* processor = Processor(); processor && frames != 0) {
    processor->InsertSilence(frames);
  }
  RequestClose();
}

// ---- create or adjust the sample type

TCreateOrAdjustSampleTypeDialog::TCreateOrAdjustSampleTypeDialog(TMode mode, TSampleEditorView* editorView)
    : TSampleProcessingDialog(ProcessingTypeDialogParent(editorView), editorView), mMode(mode) {
  // These values are read before any menu is built, because mStereoSource decides which channel
  // entries exist and the choices decide what the menus show first. In create mode, or without
  // sample data, the header's defaults stay: mono, 44100 Hz, 16 bits.
  const TSample* sample = SelectedSample();
  if (mMode == kAdjust && sample && sample->HasSampleData()) {
    mStereoSource = sample->ChannelCount() == 2;
    // Index 3 is "Stereo" in the four-entry list used for a stereo source; index 0 is "Mono" in
    // the two-entry list.
    mChannelChoice = mStereoSource ? 3 : 0;
    mSampleRateChoice = SampleRateChoiceFor(sample->SampleRate());
    mBitDepthChoice = BitDepthChoiceFor(sample->BitsPerSample());
  }
  if (OffersMonoConversions()) {
    mChannelChoices = {ExpandProductPlaceholders(u"Mono (mix)"), ExpandProductPlaceholders(u"Mono (keep L)"),
                       ExpandProductPlaceholders(u"Mono (keep R)"), ExpandProductPlaceholders(u"Stereo")};
  } else {
    mChannelChoices = {ExpandProductPlaceholders(u"Mono"), ExpandProductPlaceholders(u"Stereo")};
  }
  std::vector<TString> rates;
  for (const int rate : kProcessingSampleRates) {
    rates.push_back(IntToString(rate) + TString(u" Hz"));
  }
  std::vector<TString> depths;
  for (const int depth : kProcessingBitDepths) {
    depths.push_back(IntToString(depth));
  }

  TPtr<TUniformedColumnRack> rack = new TUniformedColumnRack();
  rack->SetMargins(kProcessingContentMargin, kProcessingContentMargin, kProcessingContentMargin,
                   kProcessingContentMargin);
  rack->SetSpacing(4, 4);
  // The length can be set only for a new sample; in adjust mode mNumberOfSamplesBox stays null.
  if (mMode == kCreate) {
    mNumberOfSamplesBox = new TValueBox<int>(&mNumberOfSamples, TRange<int>(1, 10000000));
    mNumberOfSamplesBox->SetSize(100, kProcessingRowHeight);
    AppendChildView(*rack, ProcessingLabelledColumn(u"Number of Samples:", mNumberOfSamplesBox.Get()).Get());
  }
  mChannelMenu = ProcessingMenu(&mChannelChoice, mChannelChoices, 100);
  mSampleRateMenu = ProcessingMenu(&mSampleRateChoice, rates, 80);
  mBitDepthMenu = ProcessingMenu(&mBitDepthChoice, depths, 80);
  TPtr<TRowRack> row = new TRowRack();
  row->SetSpacing(4, 0);
  AppendChildView(*row, ProcessingLabelledColumn(u"Channels:", mChannelMenu.Get()).Get());
  AppendChildView(*row, ProcessingLabelledColumn(u"Sample rate:", mSampleRateMenu.Get()).Get());
  AppendChildView(*row, ProcessingLabelledColumn(u"Bit depth:", mBitDepthMenu.Get()).Get());
  AppendChildView(*rack, row.Get());
  ShowWithContent(mMode == kCreate ? u"Create a new Sample" : u"Adjust Sample Type", rack.Get(),
                  mMode == kCreate ? u'p' : u'o');
}

int TCreateOrAdjustSampleTypeDialog::SampleRateChoiceFor(int rate) {
  // Walks down from the highest rate and takes the first one reached: 50000 passes over 192000,
  // 96000 and 88200 and stops at 48000, index 4. A rate of 8000 reaches none and falls through to
  // the default.
  for (int choice = int(std::size(kProcessingSampleRates)) - 1; choice >= 0; --choice) {
    if (rate >= kProcessingSampleRates[choice]) {
      return choice;
    }
  }
  return kProcessingDefaultRateChoice;
}

int TCreateOrAdjustSampleTypeDialog::SampleRateOfChoice(int choice) {
  // Guards the table access: an index outside 0 to 7 gives 48000.
  if (choice < 0 || choice >= int(std::size(kProcessingSampleRates))) {
    return 48000;
  }
  return kProcessingSampleRates[choice];
}

int TCreateOrAdjustSampleTypeDialog::BitDepthChoiceFor(int bits) {
  switch (bits) {
    case 8:
      return 0;
    case 16:
      return 1;
    case 24:
      return 2;
    // Any other depth, such as 20 bits, goes to the 32-bit entry, so no precision is lost.
    default:
      return 3;
  }
}

int TCreateOrAdjustSampleTypeDialog::BitDepthOfChoice(int choice) {
  // An index out of range takes the nearest end: -1 gives 8 bits, 9 gives 32.
  return kProcessingBitDepths[std::clamp(choice, 0, int(std::size(kProcessingBitDepths)) - 1)];
}

// The channel index means different things in the two lists, so the constructor,
// ChosenChannelCount and ChosenMonoMode all ask this one method. mStereoSource is fixed at
// construction and therefore keeps matching the menu on screen.
bool TCreateOrAdjustSampleTypeDialog::OffersMonoConversions() const { return mMode == kAdjust && mStereoSource; }

int TCreateOrAdjustSampleTypeDialog::ChosenChannelCount() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (OffersMonoConversions()) {
    // Entries 0 to 2 are the three ways to mono; only entry 3 keeps both channels.
    return mChannelChoice.Value() == 3 ? 2 : 1;
  }
  if (!SelectedSample() && mMode == kAdjust) {
    return 1;
  }
  // In the two-entry list the index is one less than the count: 0 is one channel, 1 is two. The
  // clamp holds a stray value to those.
  return std::clamp(mChannelChoice.Value() + 1, 1, 2);
}

int TCreateOrAdjustSampleTypeDialog::ChosenSampleRate() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return SampleRateOfChoice(mSampleRateChoice.Value());
}

int TCreateOrAdjustSampleTypeDialog::ChosenBitDepth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return BitDepthOfChoice(mBitDepthChoice.Value());
}

int TCreateOrAdjustSampleTypeDialog::ChosenMonoMode() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (OffersMonoConversions()) {
    switch (mChannelChoice.Value()) {
      case 1:
        return TSampleProcessor::kMonoKeepLeft;
      case 2:
        return TSampleProcessor::kMonoKeepRight;
      default:
        break;
    }
  }
  // The mix is also the answer where no conversion is offered, so callers can pass the mode on
  // without checking.
  return TSampleProcessor::kMonoMix;
}

void TCreateOrAdjustSampleTypeDialog::Process() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TWindow> keep(this);
  if (mMode == kAdjust) {
    Adjust();
  } else {
    Create();
  }
  RequestClose();
}

void TCreateOrAdjustSampleTypeDialog::Adjust() {
  TSampleProcessor* processor = Processor();
  // The sample is looked up again, not remembered from the constructor, so the comparison and the
  // conversion apply to whatever is selected when Process runs.
  const TSample* sample = SelectedSample();
  if (!processor || !sample || !sample->HasSampleData()) {
    return;
  }
  if (ChosenChannelCount() != sample->ChannelCount() || ChosenBitDepth() != sample->BitsPerSample() ||
      ChosenSampleRate() != sample->SampleRate()) {
    processor->AdjustSampleType(ChosenChannelCount(), ChosenBitDepth(), ChosenSampleRate(), ChosenMonoMode());
  }
}

void TCreateOrAdjustSampleTypeDialog::Create() {
  TSampleProcessor* processor = Processor();
  TSampleEditorView* view = EditorView();
  TKorvaneSong* song = view ? view->GetSong() : nullptr;
  TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  // Checked before the maneuver scope opens, so a refused call starts no undo step.
  if (!processor || !instrument) {
    return;
  }
  // Removing the slices, adding the sample and the new buffer are one step.
  const TManeuverScope step(song);
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  if (generator.IsSliced()) {
    generator.ClearSlices(true);
    // The slices are gone, so the selection is set to the first sample, which then receives the
    // new buffer.
    generator.SelectSample(0);
  }
  if (!generator.GetSelectedSample()) {
    // Inserts at the end: with 3 samples the new one goes in at index 3, the count becomes 4 and
    // index 4 - 1 = 3 is selected. If the instrument took no sample, the null check below ends the
    // method.
    generator.InsertSample(generator.GetSampleCount());
    generator.SelectSample(generator.GetSampleCount() - 1);
  }
  TSample* target = generator.GetSelectedSample();
  if (!target) {
    return;
  }
  // Holds the sample while its buffer is replaced and its settings are written.
  const TPtr<TSample> keepTarget(target);
  // The length is raised to at least 1 before the cast, as a negative int would turn into a huge
  // unsigned count. Loop mode and oversampling are touched only when the buffer was really
  // created.
  if (processor->CreateNewSample(*target, unsigned(std::max(1, mNumberOfSamples.Value())),
                                 unsigned(ChosenChannelCount()), ChosenBitDepth(), ChosenSampleRate())) {
    target->mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
    target->mOversample = true;
  }
}

// ---- the editor's entries into the dialogs

// The parent window holds an opened dialog until it closes; without one nothing opens. A
// closed dialog that something still holds does not count as open.

namespace {

bool ProcessingDialogIsOpen(const TSampleProcessingDialog* dialog) { return dialog && dialog->HasNativeWindow(); }

}  // namespace

void TSampleEditorView::OpenMixPasteDialog() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Mixing needs data at both ends, in the sample and on the clipboard. OwnerWindowOf comes first
  // because that window becomes the dialog's parent.
  if (OwnerWindowOf(this) && !ProcessingDialogIsOpen(TMixPasteDialog::Instance()) && HasData() && !IsAlias() && TSampleProcessor::SampleClipboardHasContent()) {
    // The pointer is not kept here: the constructor has already shown the dialog, and the parent
    // window holds it.
    new TMixPasteDialog(this);
  }
}

void TSampleEditorView::OpenAdjustVolumeDialog() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (OwnerWindowOf(this) && !ProcessingDialogIsOpen(TAdjustVolumeDialog::Instance()) && HasData() && !IsAlias()) {
    new TAdjustVolumeDialog(this);
  }
}

void TSampleEditorView::InsertSilence() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData() || IsAlias()) {
    return;
  }
  // A selected range already gives the length, so the operation runs at once; the dialog asks for
  // a length only when there is just a cursor.
  if (WaveView().HasProperSelection()) {
    Process(TSampleProcessor::kInsertSilence);
  } else if (OwnerWindowOf(this) && !ProcessingDialogIsOpen(TInsertSilenceDialog::Instance())) {
    new TInsertSilenceDialog(this);
  }
}

void TSampleEditorView::CreateOrAdjustSampleType() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Missing data is no reason to refuse here, unlike in the other entries, since an empty sample
  // leads to the create mode below.
  if (!ProcessingTypeDialogParent(this) || ProcessingDialogIsOpen(TCreateOrAdjustSampleTypeDialog::Instance()) || IsAlias()) {
    return;
  }
  new TCreateOrAdjustSampleTypeDialog(
      HasData() ? TCreateOrAdjustSampleTypeDialog::kAdjust : TCreateOrAdjustSampleTypeDialog::kCreate, this);
}
