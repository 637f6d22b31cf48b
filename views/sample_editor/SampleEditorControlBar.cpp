/*
 * Builds the row of controls above the waveform and keeps it in step with the selected sample and
 * the sample editor preferences. The constructor nests a fixed-width row of tools in an outer row
 * with the recorder switch and the format text, then registers the notifiers. Enable conditions
 * and linked values reach the sample through the strip host each time they are asked, so a new
 * selection needs no rewiring. Draw and slice tool exclude each other through two handlers that
 * switch off the opposite value. ReleaseEditor and the destructor undo the registrations.
 */
#include "views/sample_editor/SampleEditorControlBar.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/fonts/Font.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"
#include "document/ObservableValue.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/instrument/Sample.h"
#include "model/song/KorvaneSong.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleEditorKeyBindings.h"
#include "views/sample_editor/SampleEditorStripHost.h"
#include "views/sample_editor/SampleRecordDialog.h"


namespace {
// Named, so that its short names stay apart from those of the files a unity build joins.
namespace sample_editor_control_bar {

constexpr int kControlBarSpacing = 8;
constexpr int kControlBarDividerStyle = 22;

// Callers test the result, so a picture that is not found leaves its control without one.
TBitmap* ControlBarBitmap(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TSampleEditorControlBarView, 0>(TString(path));
}

// Sets the size and the same lengths as fixed policies, so that a layout pass does not stretch the
// control away from the width chosen here.
void FixControlBarSize(::TView& view, int width) {
  view.SetSize(width, TSampleEditorControlBarView::kHeight);
  view.SetLengthPolicies(new TFixedLength(width), new TFixedLength(TSampleEditorControlBarView::kHeight));
}

// Caption, bitmap and action may each be null and are then skipped: the snap switch has no bitmap,
// the single-slice switch no caption.
TPtr<TSwitchButton<bool>> ControlBarSwitch(TValue<bool>* value, int width, const char16_t* caption,
                                           const char16_t* bitmap, const char16_t* tooltip, const char16_t* action) {
  TPtr<TSwitchButton<bool>> made(new TSwitchButton<bool>(value, 2));
  if (bitmap) {
    if (TBitmap* picture = ControlBarBitmap(bitmap)) {
      made->SetButtonBitmaps(picture, picture, !caption);
    }
  }
  if (caption) {
    made->SetTexts(TString(caption), TString(caption));
  }
  FixControlBarSize(*made, width);
  made->SetTooltip(TString(tooltip));
  if (action) {
    made->SetKeyBindingAction(FindSampleEditorKeyBindingAction(TString(action)));
  }
  return made;
}

// The divider is not made through FixControlBarSize, so it gets its own fixed policies to stay 3
// pixels wide.
void AddControlBarDivider(TDynamicRowLayoutView& row) {
  ::TView* divider = row.AddBackgroundView({0, 0}, {3, TSampleEditorControlBarView::kHeight}, kControlBarDividerStyle);
  divider->SetLengthPolicies(new TFixedLength(3), new TFixedLength(TSampleEditorControlBarView::kHeight));
}

// Whole leading folders give way to ".../" until the name fits; the last part always stays.
TString ShortenSampleNameFromLeft(const TString& name, int width, TFont& font) {
  TString shortened = name;
  // An offset into the full name, not into the shortened text, so that the dots never pile up:
  // "Drums/Kicks/Deep" becomes ".../Kicks/Deep", then ".../Deep". Each pass moves it forward or
  // leaves the loop, which therefore ends even for a width of zero or less.
  int rest = 0;
  while (font.TextWidth(shortened) > width) {
    int slash = name.FindChar(u'/', rest);
    const int backslash = name.FindChar(u'\\', rest);
    // Takes the nearer of the two separators, a negative index meaning none: in "A\B/C" the
    // backslash at 1 wins over the slash at 3.
    if (slash < 0 || (backslash >= 0 && backslash < slash)) {
      slash = backslash;
    }
    // Nothing would be left after the last separator, so the text stays as it is even when it is
    // still too wide; "Drums/" is returned whole.
    if (slash < 0 || slash + 1 >= name.Length()) {
      break;
    }
    rest = slash + 1;
    shortened = TString(u".../") + name.SubString(rest);
  }
  return shortened;
}

}  // namespace sample_editor_control_bar
}  // namespace

using namespace sample_editor_control_bar;

// A null editor is accepted: the slice switch is then not built and conditions that need sample
// data stay false. Without the preferences the draw, sensitivity and snap controls are left out as
// well, so the accessors that dereference those members need the matching object to have existed
// here.
TSampleEditorControlBarView::TSampleEditorControlBarView(TSampleEditorStripHost* editor,
                                                         const TDoor<TAudioDeviceSettings>& audioSettings)
    : mEditor(editor),
      mEditorObject(editor ? editor->StripHostObject() : nullptr),
      mAudioSettings(audioSettings) {
  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  // The bar owns its controls, so their conditions hold it weakly: a strong pointer would form a
  // cycle. A condition asked after the bar has gone answers false.
  const TWeakPtr<TSampleEditorControlBarView> self(this);
  // Also true without sample data, because IsAlias is false then. That keeps recording and
  // creating available for an empty sample.
  const auto notAlias = [self] {
    const TSampleEditorControlBarView* bar = self.Get();
    return bar && !bar->IsAlias();
  };
  // Stricter than notAlias: there must be frames to work on as well.
  const auto editable = [self] {
    const TSampleEditorControlBarView* bar = self.Get();
    return bar && bar->HasData() && !bar->IsAlias();
  };

  mLayout = new TDynamicRowLayoutView();
  mLayout->SetSpacing(kControlBarSpacing);

  // No flag for the open recorder is stored. The switch shows what IsRecorderOpen finds and hands
  // a click to SetRecorderOpen, so a recorder closed by other means is not remembered as open.
  auto* recorder = new TLinkedViewValue<bool>(this, {this, &TSampleEditorControlBarView::IsRecorderOpen},
                                              {this, &TSampleEditorControlBarView::SetRecorderOpen});
  mRecordSwitch = ControlBarSwitch(recorder, 60, u"Record", u"Icons/SampleEd_Record.bmp",
                                   u"Open/close the recording panel.", u"Open Sample Record Dialog...");
  mRecordSwitch->SetEnableCondition(notAlias);
  // The recorder can be toggled or set from MIDI like the other dialogs.
  mRecordSwitch->SetMappingFrame(new TMidiMappingFrame(TString(u"GUI:Dialogs:Show Sample Recorder [Toggle]"),
                                                       TString(u"GUI:Dialogs:Show Sample Recorder [Set]"), nullptr));
  mLayout->InsertChild(mRecordSwitch.Get(), mLayout->ChildCount());

  auto* format = new TConstLinkedViewValue<TString>(this, {this, &TSampleEditorControlBarView::FormatText});
  mFormatText = new TTextView(format, 1, 0);
  // The flexible child of the outer row: the other two have fixed widths, so this one takes up a
  // change of the bar's width, and FormatText shortens the name to what it gets.
  mFormatText->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kHeight));
  mLayout->InsertChild(mFormatText.Get(), mLayout->ChildCount());

  const TPtr<TDynamicRowLayoutView> tools(new TDynamicRowLayoutView());
  tools->SetSpacing(kControlBarSpacing);
  if (prefs) {
    // The switch edits the preference itself, so OnDrawToolChanged hears a change made here just
    // as one made elsewhere.
    mDrawSwitch = ControlBarSwitch(&prefs->mDrawToolEnabled, 54, u"Draw", u"Icons/SampleEd_DrawTool.bmp",
                                   u"Enable/disable the sample mouse draw tool. Hold down Shift to select in draw "
                                   u"mode.",
                                   u"Toggle Draw Mode");
    mDrawSwitch->SetEnableCondition(notAlias);
    tools->InsertChild(mDrawSwitch.Get(), tools->ChildCount());
  }
  // Gets neither text nor tooltip here; UpdateAdjustButton sets both at the end of the constructor
  // and again when data comes or goes.
  mAdjustButton = new TButton();
  FixControlBarSize(*mAdjustButton, 54);
  mAdjustButton->SetAction(FindSampleEditorKeyBindingAction(TString(u"Create or Adjust Type")));
  mAdjustButton->SetEnableCondition(notAlias);
  tools->InsertChild(mAdjustButton.Get(), tools->ChildCount());
  AddControlBarDivider(*tools);

  if (editor) {
    mSliceSwitch = ControlBarSwitch(&editor->SliceToolSwitch(), 50, u"Slice", u"Icons/SampleEd_SliceTool.bmp",
                                    u"Enable/disable the add slice marker tool.", u"Toggle Slice Tool");
    mSliceSwitch->SetEnableCondition(editable);
    tools->InsertChild(mSliceSwitch.Get(), tools->ChildCount());
  }
  mDetectButton = new TButton();
  if (TBitmap* picture = ControlBarBitmap(u"Icons/SampleEd_DetectBeats.bmp")) {
    mDetectButton->SetBitmaps(picture, picture, true);
  }
  FixControlBarSize(*mDetectButton, 24);
  mDetectButton->SetTooltip(TString(u"Automatically detect beats/transients and place slice markers on them. Select "
                                    u"the sensitivity with the percentage value on the right."));
  mDetectButton->SetAction(FindSampleEditorKeyBindingAction(TString(u"Detect Beats")));
  mDetectButton->SetEnableCondition(editable);
  tools->InsertChild(mDetectButton.Get(), tools->ChildCount());
  if (prefs) {
    TPtr<TValueBox<int>> sensitivity(new TValueBox<int>(&prefs->mOnsetDetectionSensitivity, {0, 100}));
    FixControlBarSize(*sensitivity, 62);
    // Repeats the bounds of the value box, so a change of the range has to be made in both places.
    sensitivity->SetValueConverter(
        new TValueConverter<int>(TRange<int>(0, 100), TString(u"%"), TString(), TString(u"%d"), TString(u"%d")));
    sensitivity->SetTooltip(TString(u"Sensitivity for the automatic beat/transient detection. Hit the button on the "
                                    u"left to process with the selected sensitivity."));
    sensitivity->SetEnableCondition(editable);
    tools->InsertChild(sensitivity.Get(), tools->ChildCount());
  }
  auto* singleSlice = new TLinkedViewValue<bool>(this, {this, &TSampleEditorControlBarView::SingleSliceTrigger},
                                                 {this, &TSampleEditorControlBarView::SetSingleSliceTrigger});
  const TPtr<TSwitchButton<bool>> trigger =
      ControlBarSwitch(singleSlice, 22, nullptr, u"Icons/SampleEd_SingleSliceTrigger.bmp",
                       u"If enabled, a triggered slice will stop playing at the start of the next slice.",
                       u"Toggle Single Slice Trigger");
  // HasData comes first because it proves that SelectedSample is not null. Unlike the slice tool,
  // this stays available for an alias, but needs existing slices.
  trigger->SetEnableCondition([self] {
    const TSampleEditorControlBarView* bar = self.Get();
    return bar && bar->HasData() && bar->SelectedSample()->IsSliced();
  });
  tools->InsertChild(trigger.Get(), tools->ChildCount());
  AddControlBarDivider(*tools);
  if (prefs) {
    mSnapSwitch = ControlBarSwitch(&prefs->mSnappingEnabled, 40, u"Snap", nullptr,
                                   u"Enable/disable snapping of selections and markers.", u"Toggle Snapping");
    tools->InsertChild(mSnapSwitch.Get(), tools->ChildCount());
    mSnapMode = new TPopUpMenu(&prefs->mSnapMode);
    FixControlBarSize(*mSnapMode, 80);
    mSnapMode->SetTooltip(TString(u"Set the snapping mode of selections and markers."));
    // Looks the preferences up at each call instead of capturing the pointer, and offers the mode
    // only while snapping is on.
    mSnapMode->SetEnableCondition([] {
      const TSampleEditorPrefs* current = TSampleEditorPrefs::Instance();
      return current && current->mSnappingEnabled.Value();
    });
    tools->InsertChild(mSnapMode.Get(), tools->ChildCount());
  }
  // Measured after the last tool was inserted, since the width is fixed from here on; a tool added
  // later would not be counted.
  const TPointT<int> toolsSize = tools->ContentSize();
  tools->SetSize(toolsSize.mX, kHeight);
  tools->SetLengthPolicies(new TFixedLength(toolsSize.mX), new TFixedLength(kHeight));
  mLayout->InsertChild(tools.Get(), mLayout->ChildCount());
  InsertChild(mLayout.Get(), 0);
  SetSize(mLayout->ContentSize().mX, kHeight);

  // No control displays this value. It exists to report when the selected sample gains or loses
  // its data, so that the adjust button can change its wording.
  mHasData = new TConstLinkedViewValue<bool>(this, {this, &TSampleEditorControlBarView::HasData});
  mHasData->AddAttachAndDidChangeNotifier<&TSampleEditorControlBarView::UpdateAdjustButton>(this);
  // Each registration here has its counterpart: the slice notifier is removed in ReleaseEditor,
  // the other two in the destructor.
  if (editor) {
    editor->SliceToolSwitch().AddNotifier(this, &TSampleEditorControlBarView::OnSliceToolChanged);
  }
  if (prefs) {
    prefs->mDrawToolEnabled.AddNotifier(this, &TSampleEditorControlBarView::OnDrawToolChanged);
  }
  UpdateAdjustButton();
}

// The preferences and the page can outlive the bar, so their notifiers must go before it does.
// ReleaseEditor may have run already; it then finds no editor and changes nothing.
TSampleEditorControlBarView::~TSampleEditorControlBarView() {
  if (TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance()) {
    prefs->mDrawToolEnabled.RemoveNotifier(this, &TSampleEditorControlBarView::OnDrawToolChanged);
  }
  ReleaseEditor();
  // Must name the same method and object as the registration in the constructor to match it.
  mHasData->RemoveNotifier(TObservable::BindAttachAndDidChange<&TSampleEditorControlBarView::UpdateAdjustButton>(this));
}

// When the page has already died, Editor returns null and just the pointers are cleared.
// Afterwards SelectedSample is null, so the bar behaves as with no sample.
void TSampleEditorControlBarView::ReleaseEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleEditorStripHost* editor = Editor()) {
    editor->SliceToolSwitch().RemoveNotifier(this, &TSampleEditorControlBarView::OnSliceToolChanged);
  }
  mEditor = nullptr;
  mEditorObject = nullptr;
}

void TSampleEditorControlBarView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mLayout->SetSize(Width(), Height());
}

TSample* TSampleEditorControlBarView::SelectedSample() const {
  const TSampleEditorStripHost* editor = Editor();
  return editor ? editor->SelectedSample() : nullptr;
}

// A missing sample and one with zero frames count alike. The methods below rely on a true result
// to dereference SelectedSample without a check of their own.
bool TSampleEditorControlBarView::HasData() const {
  const TSample* sample = SelectedSample();
  return sample && sample->FrameCount() > 0;
}

bool TSampleEditorControlBarView::IsAlias() const { return HasData() && SelectedSample()->IsAlias(); }

bool TSampleEditorControlBarView::SingleSliceTrigger() const {
  return HasData() && SelectedSample()->mSingleSliceTriggerEnabled.Value();
}

// Without data the change is dropped, and the getter goes on reporting false.
void TSampleEditorControlBarView::SetSingleSliceTrigger(bool enabled) {
  if (HasData()) {
    SelectedSample()->mSingleSliceTriggerEnabled = enabled;
  }
}

bool TSampleEditorControlBarView::IsRecorderOpen() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleRecordDialog* recorder = TSampleRecordDialog::Instance();
  return recorder && recorder->HasNativeWindow();
}

// Closing a closed recorder does nothing, and opening an open one brings up the existing window,
// so no second dialog is made while one has a window.
void TSampleEditorControlBarView::SetRecorderOpen(bool open) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleRecordDialog* recorder = TSampleRecordDialog::Instance();
  const bool isOpen = recorder && recorder->HasNativeWindow();
  if (!open) {
    if (isOpen) {
      recorder->RequestClose();
    }
    return;
  }
  if (isOpen) {
    recorder->Show(false, true);
    return;
  }
  // The dialog needs the song's record manager and a parent window. If either is missing, the
  // request is dropped and the switch's getter still reads closed.
  const TSampleEditorStripHost* editor = Editor();
  TKorvaneSong* song = editor ? editor->GetSong() : nullptr;
  if (song && Window()) {
    // The parent window holds the recorder until it closes.
    new TSampleRecordDialog(&song->RecordManager(), Window(), mAudioSettings);
  }
}

TString TSampleEditorControlBarView::FormatText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return TString();
  }
  // A stereo sample "Kick" at 44100 Hz and 16 bits gives "Kick [44100Hz 16Bit Stereo]"; a channel
  // count other than 2 reads as Mono.
  const TSample& sample = *SelectedSample();
  const TString suffix = TString(u" [") + FormatInt(sample.SampleRate(), TString(u"%d")) + TString(u"Hz ") +
                         FormatInt(sample.BitsPerSample(), TString(u"%d")) + TString(u"Bit ") +
                         TString(sample.ChannelCount() == 2 ? u"Stereo" : u"Mono") + TString(u"]");
  const TString& name = sample.mName.Value();
  // The linked value is created before the text view it feeds, so the view can still be null here.
  // Without a view, a size or a font there is no width to shorten against, and the full name is
  // returned.
  TFont* font = mFormatText ? mFormatText->Font() : nullptr;
  if (!mFormatText || mFormatText->IsUnsized() || !font) {
    return name + suffix;
  }
  // The suffix is kept whole and its width reserved first: 200 pixels with a suffix of 120 leave
  // 80 for the name.
  return ShortenSampleNameFromLeft(name, mFormatText->Width() - font->TextWidth(suffix), *font) + suffix;
}

void TSampleEditorControlBarView::UpdateAdjustButton() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasData()) {
    mAdjustButton->SetText(TString(u"Adjust"));
    mAdjustButton->SetTooltip(TString(u"Change basic sample properties: number of channels and samplerate."));
  } else {
    mAdjustButton->SetText(TString(u"Create"));
    mAdjustButton->SetTooltip(TString(u"Create a new empty sample (for the sample draw tool)."));
  }
}

// Reacts only after a change that switched the slice tool on. Clearing the preference calls
// OnDrawToolChanged, which finds the draw tool off and stops, so the two handlers do not chase
// each other.
void TSampleEditorControlBarView::OnSliceToolChanged(TObservable*, int code) {
  TSampleEditorStripHost* editor = Editor();
  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  if (code == TObservable::kDidChange && editor && prefs && editor->SliceToolEnabled()) {
    prefs->mDrawToolEnabled = false;
  }
}

// The mirror image: switching the draw tool on clears the page's slice switch, and
// OnSliceToolChanged then finds that tool off and leaves the preference alone.
void TSampleEditorControlBarView::OnDrawToolChanged(TObservable*, int code) {
  TSampleEditorStripHost* editor = Editor();
  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  if (code == TObservable::kDidChange && editor && prefs && prefs->mDrawToolEnabled.Value()) {
    editor->SliceToolSwitch() = false;
  }
}
