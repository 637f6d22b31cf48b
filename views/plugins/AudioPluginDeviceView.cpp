/*
 * Shows a plug-in device in the device rack, with a header, an options button, switches for the
 * plug-in's own editor and a grid of parameter controls. Rebuild tears everything down and builds
 * it again from the current plug-in instance, or shows a short text when there is none; it runs at
 * construction and after each change of the instance. Switches and pop-ups bind a small observable
 * value to the device parameter with a pair of notifiers, and a counter keeps one write from
 * answering the other. Column widths, column count and the shown state of the controls are shared
 * between building and LayoutFrame, which positions the header and the buttons beside it.
 */
#include "views/plugins/AudioPluginDeviceView.h"

#include "app/application/Application.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "audio_io/audio/CurrentAudioDevice.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/AudioPluginDeviceParameter.h"
#include "model/devices/AudioPluginEditor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/AudioPluginTypePrefixes.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/FilterDeviceHeaderView.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/SideChainIndicatorView.h"
#include "views/plugins/AudioPluginOptionsDialog.h"
#include "views/prefs/EditorDoors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kAudioPluginViewFontRole = 2;
constexpr int kAudioPluginViewSwitchStyle = 0;
constexpr int kAudioPluginViewFrameSwitchStyle = 5;
constexpr int kAudioPluginViewToggleWidth = 14;
constexpr int kAudioPluginViewEditorSwitchWidth = 68;
constexpr int kAudioPluginViewOptionsSize = 18;
constexpr int kAudioPluginViewParameterSwitchWidth = 68;
constexpr int kAudioPluginViewPopupWidth = 164;
constexpr int kAudioPluginViewTextMargin = 8;
constexpr int kAudioPluginViewHeaderTitleMax = 120;
constexpr int kAudioPluginViewHeaderReserve = 140;
constexpr int kAudioPluginViewHeaderLeftWithEditor = 168;
constexpr int kAudioPluginViewHeaderLeft = 86;
constexpr int kAudioPluginViewGridX = 4;
constexpr int kAudioPluginViewFirstColumnY = 26;
constexpr int kAudioPluginViewOtherColumnsY = 25;
constexpr int kAudioPluginViewFrameInset = 12;
constexpr TPointT<int> kAudioPluginViewExtraRowAt{4, 102};
// The "not found" text: centred in a band below the header.
constexpr int kAudioPluginViewNotFoundTop = 24;
constexpr int kAudioPluginViewNotFoundBand = 90;
constexpr int kAudioPluginViewNotFoundMargin = 20;
constexpr int kAudioPluginViewNotFoundTitleReserve = 110;

int AudioPluginViewTextWidth(const TString& text) { return StaticTextWidth(text, kAudioPluginViewFontRole); }

TBitmap* AudioPluginViewBitmap(const char16_t* file) {
  return TBitmapCache::FindRecolorableBitmap<TAudioPluginDeviceView, 0>(TString(file));
}

}  // namespace

// ---- the on/off switch

TAudioPluginDeviceParameterSwitchButton::TAudioPluginDeviceParameterSwitchButton(
    TAudioPluginDeviceParameter* parameter, TObservableBaseType<bool>* value)
    : TSwitchButton<bool>(value, kAudioPluginViewSwitchStyle), mParameter(parameter), mState(value) {
  SetTexts(ExpandProductPlaceholders(u"Off"), ExpandProductPlaceholders(u"On"));
  AttachParameterMappingFrame(*this, parameter);
  mClickNotification = TDelegate<void(int)>(this, &TAudioPluginDeviceParameterSwitchButton::OnClicked);
  // The parameter's handler also accepts the attach code, which gives the switch its first state
  // from the parameter. The state's handler takes changes alone, so attaching it writes nothing to
  // the parameter.
  parameter->mValue.AddNotifier(this, &TAudioPluginDeviceParameterSwitchButton::OnParameterChanged);
  value->AddNotifier(this, &TAudioPluginDeviceParameterSwitchButton::OnSwitchStateChanged);
}

TAudioPluginDeviceParameterSwitchButton::~TAudioPluginDeviceParameterSwitchButton() {
  mParameter->mValue.RemoveNotifier(this, &TAudioPluginDeviceParameterSwitchButton::OnParameterChanged);
  // The state belongs to the view and not to the button, so it is looked up again and skipped when
  // it is gone.
  if (TObservableBaseType<bool>* state = mState.Get()) {
    state->RemoveNotifier(this, &TAudioPluginDeviceParameterSwitchButton::OnSwitchStateChanged);
  }
}

// Carries the parameter over to the switch. The counter is raised around the write so that
// OnSwitchStateChanged ignores it: a parameter at 0.7 gives the state false, and without the guard
// that change would come back as 1.0 and overwrite the 0.7.
void TAudioPluginDeviceParameterSwitchButton::OnParameterChanged(TObservable*, int code) {
  TObservableBaseType<bool>* state = mState.Get();
  if ((code != TObservable::kNotifierAttached && code != TObservable::kDidChange) || mReentrance != 0 || !state) {
    return;
  }
  ++mReentrance;
  // The state is the inverse of the parameter: 0.49 gives true, 0.5 gives false.
  // OnSwitchStateChanged uses the same sense, so both have to be changed together.
  state->SetValue(mParameter->mValue.Value() < 0.5f);
  --mReentrance;
}

void TAudioPluginDeviceParameterSwitchButton::OnSwitchStateChanged(TObservable*, int code) {
  TObservableBaseType<bool>* state = mState.Get();
  if (code != TObservable::kDidChange || mReentrance != 0 || !state) {
    return;
  }
  ++mReentrance;
  // A user's change writes one of the two ends of the range, 0 for true and 1 for false, whatever
  // value the parameter had between them.
  mParameter->mValue = state->Value() ? 0.0f : 1.0f;
  --mReentrance;
}

// Tells the edit hook which parameter was clicked and whether it was with the right button.
void TAudioPluginDeviceParameterSwitchButton::OnClicked(int code) {
  NotifyParameterEditHook({mParameter.Get()}, code == kRightClick);
}

// ---- the list pop-up

TAudioPluginDeviceParameterPopup::TAudioPluginDeviceParameterPopup(TAudioPluginDeviceParameter* parameter,
                                                                   TObservableBaseType<int>* value,
                                                                   const std::vector<TString>& items)
    : mParameter(parameter), mIndex(value), mItemCount(static_cast<int>(items.size())) {
  // Binding a value starts the pop-up over: the items come after it.
  SetValue(value);
  SetItems(items);
  AttachParameterMappingFrame(*this, parameter);
  TAudioPluginDeviceParameter* edited = parameter;
  // The action captures the parameter and not the pop-up; a button code other than 0 is passed on
  // as the hook's flag, which the switch button sets for a right click.
  mSelectionAction = [edited](int button) { NotifyParameterEditHook({edited}, button != 0); };
  parameter->mValue.AddNotifier(this, &TAudioPluginDeviceParameterPopup::OnParameterChanged);
  value->AddNotifier(this, &TAudioPluginDeviceParameterPopup::OnIndexChanged);
}

TAudioPluginDeviceParameterPopup::~TAudioPluginDeviceParameterPopup() {
  mParameter->mValue.RemoveNotifier(this, &TAudioPluginDeviceParameterPopup::OnParameterChanged);
  if (TObservableBaseType<int>* index = mIndex.Get()) {
    index->RemoveNotifier(this, &TAudioPluginDeviceParameterPopup::OnIndexChanged);
  }
}

// Rounds the value to the nearest step. With four items and a step of 1/3, 0.3 gives 0.9 + 0.5,
// cut to 1, and 1.0 gives 3.5, cut to 3.
int TAudioPluginDeviceParameterPopup::IndexOfValue(float value) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const float step = mParameter->ValueQuantum();
  // The negated comparison also catches a step that is not a number. Such a step, a zero or
  // negative one, or a value that is not finite selects the first item.
  if (!(step > 0.0f) || !std::isfinite(value)) {
    return 0;
  }
  // The step is a float near 1 / (n - 1): 0.5 over a step of 1/3 must still give 2, so the
  // quotient is taken a hair generously.
  constexpr double kStepTolerance = 1.0e-4;
  const double index = std::trunc(static_cast<double>(value) / step + 0.5 + kStepTolerance);
  // The limit is applied while the number is still a double, because converting one outside the
  // range of int is undefined. An empty item list gives 0.
  return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(std::max(mItemCount - 1, 0))));
}

void TAudioPluginDeviceParameterPopup::OnParameterChanged(TObservable*, int code) {
  TObservableBaseType<int>* index = mIndex.Get();
  if ((code != TObservable::kNotifierAttached && code != TObservable::kDidChange) || mReentrance != 0 || !index) {
    return;
  }
  ++mReentrance;
  // Selecting the nearest item does not move the parameter onto that item's exact value, since the
  // raised counter stops OnIndexChanged.
  index->SetValue(IndexOfValue(mParameter->mValue.Value()));
  --mReentrance;
}

// The reverse of IndexOfValue: with a step of 1/3, index 2 writes about 0.667, which reads back as
// 2.
void TAudioPluginDeviceParameterPopup::OnIndexChanged(TObservable*, int code) {
  TObservableBaseType<int>* index = mIndex.Get();
  if (code != TObservable::kDidChange || mReentrance != 0 || !index) {
    return;
  }
  ++mReentrance;
  // A negative step counts as 0, so the parameter is then set to 0 for whichever item is chosen.
  // The clamp below keeps a product that rounds above 1 inside the parameter's range.
  const float step = std::max(mParameter->ValueQuantum(), 0.0f);
  mParameter->mValue = std::clamp(step * static_cast<float>(index->Value()), 0.0f, 1.0f);
  --mReentrance;
}

// ---- the view

TAudioPluginDeviceView::TAudioPluginDeviceView(TAudioPluginDevice* device)
    : TFilterDeviceView(device), mPluginDevice(device) {
  // Both linked values must exist before Rebuild, which hands them to the switches it makes. They
  // read and write through the view's own getters and setters.
  mSlidersShownValue = new TLinkedViewValue<bool>(this, {this, &TAudioPluginDeviceView::SlidersShown},
                                                  {this, &TAudioPluginDeviceView::SetSlidersShown});
  mEditorOpenValue = new TLinkedViewValue<bool>(this, {this, &TAudioPluginDeviceView::IsEditorOpen},
                                                {this, &TAudioPluginDeviceView::SetEditorOpen});
  Rebuild();
  AttachPlugin(device->PluginInstance());
  device->ParameterSetChangedObservable().AddNotifier(this, &TAudioPluginDeviceView::OnParameterSetChanged);
  device->PluginInstanceChangedObservable().AddNotifier(this, &TAudioPluginDeviceView::OnInstanceChanged);
  device->mIsMaximized.AddNotifier(this, &TAudioPluginDeviceView::OnMaximizedStateChanged);
}

// The value texts of the sliders are read again when the audio device reports a state change. With
// no audio device behind the door nothing is observed.
void TAudioPluginDeviceView::HandDoors(const TEditorDoors& doors) {
  // The observer base lets go of the audio device layer with the view.
  if (TCurrentAudioDevice* audio = doors.mAudioDevice.Open()) {
    audio->DeviceStateNotifier().AddDidChangeNotifier<&TAudioPluginDeviceView::RefreshSliderTexts>(this);
  }
}

TAudioPluginDeviceView::~TAudioPluginDeviceView() {
  // The editor is closed while the plug-in is still reachable, and its position is read after the
  // closing, so the device keeps it for a later view.
  if (TAudioPlugin* plugin = Plugin(); plugin && plugin->Editor() && plugin->Editor()->IsOpen()) {
    plugin->Editor()->Close();
    StoreEditorPosition();
  }
  if (TAudioPluginOptionsDialog* dialog = TAudioPluginOptionsDialog::Instance(); dialog && dialog->HasNativeWindow()) {
    // OpenOptions gave the dialog this view as its owner, so the dialog must not outlive it with
    // that pointer.
    dialog->CloseForOwner(this);
  }
  DetachPlugin();
  mPluginDevice->ParameterSetChangedObservable().RemoveNotifier(this, &TAudioPluginDeviceView::OnParameterSetChanged);
  mPluginDevice->PluginInstanceChangedObservable().RemoveNotifier(this, &TAudioPluginDeviceView::OnInstanceChanged);
  mPluginDevice->mIsMaximized.RemoveNotifier(this, &TAudioPluginDeviceView::OnMaximizedStateChanged);
  ClearParameterWidgets();
}

TAudioPlugin* TAudioPluginDeviceView::Plugin() const { return mPluginDevice->PluginInstance(); }

bool TAudioPluginDeviceView::PluginHasEditor() const {
  const TAudioPlugin* plugin = Plugin();
  return plugin && plugin->Editor();
}

// ---- names

bool TAudioPluginDeviceView::HasPresetControls() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mPluginDevice->HasPluginInstance();
}

TString TAudioPluginDeviceView::PlainTitle() const { return TFilterDeviceView::HeaderTitle(); }

// Puts the kind's prefix before the plain title and, for a bridged plug-in, the word size after
// it. A kind outside the host's range has no prefix to look up and gets the plain title.
TString TAudioPluginDeviceView::HeaderTitle() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int kind = mPluginDevice->mPluginType.Value();
  if (kind < 0 || kind >= TAudioPluginHost::kPluginTypeCount) {
    return PlainTitle();
  }
  TString title = AudioPluginTypePrefix(kind) + PlainTitle();
  // Plug-ins that run in the server process say so, and which word size the server has.
  if (const TAudioPlugin* plugin = Plugin(); plugin && plugin->IsBridged()) {
    // Stays false when the host or the backend of this kind is absent, and the title then names
    // 64bit.
    bool onlyThirtyTwoBit = false;
    if (TAudioPluginHost* host = TAudioPluginHost::Instance()) {
      if (TAudioPluginHostImpl* backend = host->Backend(kind)) {
        onlyThirtyTwoBit = backend->NeedsBridge(plugin->PluginPath(), host->PluginCache(kind), nullptr);
      }
    }
    title += onlyThirtyTwoBit ? TString(u" (\u279C32bit)") : TString(u" (\u279C64bit)");
  }
  return title;
}

// Leaves out the prefix and the bridge note that HeaderTitle adds.
TString TAudioPluginDeviceView::DeviceName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return PlainTitle();
}

// ---- building

int TAudioPluginDeviceView::ColumnsFor(int parameterCount) {
  // Divides rounding up: kRowsPerColumn parameters fill one column and one more opens a second. No
  // parameters, or a negative count, still give one column, so the frame has a width.
  const int columns = (std::max(parameterCount, 0) + kRowsPerColumn - 1) / kRowsPerColumn;
  return std::clamp(columns, 1, kMaxColumns);
}

int TAudioPluginDeviceView::GridParameterCount() const {
  // The device's first parameter has no control in the grid, hence the subtraction;
  // BuildParameterWidgets skips it by reading from index 1. A device with one parameter or none
  // gives 0.
  return std::clamp(mPluginDevice->ParameterCount() - 1, 0, kMaxWidgets);
}

// Drops the old parts before making new ones. The indicator and the options button were inserted
// into the view itself, so they are taken out of their parent here, before the pointers to them
// are cleared.
void TAudioPluginDeviceView::Rebuild() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSlidersToggle = nullptr;
  mEditorSwitch = nullptr;
  mMinimizedEditorSwitch = nullptr;
  if (mSideChainIndicator && mSideChainIndicator->Parent()) {
    mSideChainIndicator->Parent()->RemoveChild(mSideChainIndicator.Get());
  }
  mSideChainIndicator = nullptr;
  if (mOptionsButton && mOptionsButton->Parent()) {
    mOptionsButton->Parent()->RemoveChild(mOptionsButton.Get());
  }
  mOptionsButton = nullptr;
  mNotFoundText = nullptr;
  ClearParameterWidgets();
  ClearFrame();
  // These values stand for the state without a plug-in, and they hold when the function returns
  // early below.
  mNameColumnWidth = kStartColumnWidth;
  mValueColumnWidth = kStartColumnWidth;
  mSlidersShown = false;
  mColumnCount = 0;

  TAudioPlugin* plugin = Plugin();
  if (!plugin) {
    BuildNotFound();
    return;
  }
  mColumnCount = ColumnsFor(mPluginDevice->ParameterCount() - 1);
  // Names and value texts come from the plug-in: any length is measured, the columns stay
  // within their bounds and the labels shorten what does not fit.
  const int measured = std::min(plugin->ParameterCount(), kMaxWidgets);
  int nameWidth = kStartColumnWidth;
  int valueWidth = kStartColumnWidth;
  for (int i = 0; i < measured; ++i) {
    const TAudioPluginParameterInfo info = plugin->ParameterInfo(i);
    nameWidth = std::max(nameWidth, AudioPluginViewTextWidth(info.mName) + kAudioPluginViewTextMargin);
    const TString valueText = plugin->ParameterDisplay(i, plugin->ParameterValue(i));
    valueWidth = std::max(valueWidth, AudioPluginViewTextWidth(valueText) + kAudioPluginViewTextMargin);
  }
  mNameColumnWidth = std::min(nameWidth, kMaxColumnWidth);
  mValueColumnWidth = std::min(valueWidth, kMaxColumnWidth);
  // Has to come before BuildPluginFrame, which may turn it off again when it adds the toggle.
  mSlidersShown = true;
  // The order matters: the frame takes the column widths measured above, the controls are added to
  // the frame's content, and the layout needs the header and the buttons that the first step made.
  BuildPluginFrame();
  BuildParameterWidgets();
  LayoutFrame();
}

void TAudioPluginDeviceView::BuildNotFound() {
  const TString text = ExpandProductPlaceholders(u"Plugin was not found");
  const int textWidth = AudioPluginViewTextWidth(text);
  const int titleWidth = AudioPluginViewTextWidth(HeaderTitle());
  // The wider of the two needs wins. With a text of 130 and a title of 200 pixels, the text needs
  // 150 and the capped title 120 + 110 = 230, so the width is 230; the text box of 150 then starts
  // at 40 and the options button at 208.
  const int width = std::max(textWidth + kAudioPluginViewNotFoundMargin,
                             std::min(titleWidth, kAudioPluginViewHeaderTitleMax) + kAudioPluginViewNotFoundTitleReserve);
  // The header leaves room for the options button at its right.
  BuildFrame(width, width - kHeaderX - kAudioPluginViewOptionsSize - 6);
  mNotFoundText = new TTextView(text, 1, 2, kAudioPluginViewFontRole);
  const int boxWidth = textWidth + kAudioPluginViewNotFoundMargin;
  mNotFoundText->SetSize(boxWidth, kRowHeight);
  mNotFoundText->SetPosition((width - boxWidth) / 2,
                             kAudioPluginViewNotFoundTop + (kAudioPluginViewNotFoundBand - kRowHeight) / 2);
  AddToContent(mNotFoundText.Get());
  AddOptionsButton();
  mOptionsButton->SetPosition(width - kAudioPluginViewOptionsSize - 4, 4);
}

// Adds the button without a position; BuildNotFound and LayoutFrame place it once they know the
// width. A missing picture leaves the button plain but of the same size.
void TAudioPluginDeviceView::AddOptionsButton() {
  mOptionsButton = new TButton();
  TBitmap* picture = AudioPluginViewBitmap(u"Icons/Options.bmp");
  if (picture) {
    mOptionsButton->SetBitmaps(picture, picture, true);
  }
  mOptionsButton->SetSize(kAudioPluginViewOptionsSize, kAudioPluginViewOptionsSize);
  mOptionsButton->mLeftClickAction = [this] { OpenOptions(); };
  // The tooltip comes from a function, so it is made from the plug-in present when it is asked
  // for.
  mOptionsButton->SetTooltipProvider([this] { return OptionsTooltip(); });
  InsertChild(mOptionsButton.Get(), ChildCount());
}

void TAudioPluginDeviceView::BuildPluginFrame() {
  TAudioPlugin* plugin = Plugin();
  const bool hasEditor = PluginHasEditor();
  const int gridWidth = ColumnWidth() * mColumnCount;
  BuildFrame(gridWidth - kAudioPluginViewFrameInset);
  if (hasEditor) {
    TRowRack& row = *MaximizedRow();
    // The toggle exists just for plug-ins that have an editor and more than kFewParameters
    // parameters. In the other cases there is no way to bring hidden controls back, so they stay
    // shown.
    if (plugin->ParameterCount() > kFewParameters) {
      mSlidersToggle = new TSwitchButton<bool>(mSlidersShownValue, kAudioPluginViewFrameSwitchStyle);
      mSlidersToggle->SetButtonBitmaps(AudioPluginViewBitmap(u"Icons/ArrowUp.bmp"),
                                       AudioPluginViewBitmap(u"Icons/ArrowDown.bmp"), true);
      mSlidersToggle->SetSize(kAudioPluginViewToggleWidth, kRowHeight);
      mSlidersToggle->SetTooltip(ExpandProductPlaceholders(u"Show/hide the parameter sliders."));
      row.InsertChild(mSlidersToggle.Get(), row.ChildCount());
      // The widgets start hidden behind the toggle.
      mSlidersShown = false;
      // The field was set directly because SetSlidersShown would lay out a frame that is still
      // being built. The linked value has to be told separately so the toggle shows the new state.
      mSlidersShownValue->Refresh();
    }
    const TString caption = ExpandProductPlaceholders(u"Ext. Editor");
    // This switch and the one for the minimised form share one linked value, so both show the same
    // state. The caption is the same for open and closed.
    mEditorSwitch = new TSwitchButton<bool>(mEditorOpenValue, kAudioPluginViewFrameSwitchStyle);
    mEditorSwitch->SetTexts(caption, caption);
    mEditorSwitch->SetSize(kAudioPluginViewEditorSwitchWidth, kRowHeight);
    mEditorSwitch->SetTooltip(ExpandProductPlaceholders(u"Open/close the external editor of the plugin."));
    row.InsertChild(mEditorSwitch.Get(), row.ChildCount());
    row.LayoutChildren();
  }
  if (mPluginDevice->HasSideChainInput()) {
    mSideChainIndicator = new TSideChainIndicatorView(mPluginDevice.Get());
    InsertChild(mSideChainIndicator.Get(), ChildCount());
  }
  AddOptionsButton();
  if (hasEditor) {
    TRowRack& extra = *ExtraMinimizedRow();
    const TString caption = ExpandProductPlaceholders(u"Editor");
    mMinimizedEditorSwitch = new TSwitchButton<bool>(mEditorOpenValue, kAudioPluginViewFrameSwitchStyle);
    mMinimizedEditorSwitch->SetTexts(caption, caption);
    // Takes the width of the frame's minimised row, so that row has to exist by now.
    mMinimizedEditorSwitch->SetSize(MinimizedRow()->Width(), kRowHeight);
    mMinimizedEditorSwitch->SetTooltip(ExpandProductPlaceholders(u"Open/close the external editor of the plugin."));
    extra.InsertChild(mMinimizedEditorSwitch.Get(), extra.ChildCount());
    extra.LayoutChildren();
    extra.SetPosition(kAudioPluginViewExtraRowAt.mX, kAudioPluginViewExtraRowAt.mY);
    InsertChild(&extra, ChildCount());
  }
  SetContentWidth(gridWidth - kAudioPluginViewFrameInset);
}

// The controls go before the values they are bound to: their destructors remove notifiers from
// those values, which the two value lists own. Clearing the lists first would take the values away
// from under living controls.
void TAudioPluginDeviceView::ClearParameterWidgets() {
  for (const TPtr<TView>& widget : mParameterWidgets) {
    if (widget->Parent()) {
      widget->Parent()->RemoveChild(widget.Get());
    }
  }
  mParameterWidgets.clear();
  mPopupValues.clear();
  mSwitchValues.clear();
}

// Makes one control per grid parameter: a switch, a pop-up when there are several value texts, or
// else a slider. It adds to mParameterWidgets without emptying it, so the caller clears the old
// controls first.
void TAudioPluginDeviceView::BuildParameterWidgets() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TAudioPlugin* plugin = Plugin();
  if (!plugin) {
    return;
  }
  const int count = GridParameterCount();
  const int pluginCount = plugin->ParameterCount();
  const int columnWidth = ColumnWidth();
  for (int i = 0; i < count; ++i) {
    // The device's list is one ahead of the plug-in's: grid place 0 is device parameter 1 and
    // plug-in parameter 0.
    TFilterDeviceParameter* parameter = mPluginDevice->ParameterAt(i + 1);
    auto* mirror = dynamic_cast<TAudioPluginDeviceParameter*>(parameter);
    TPtr<TView> widget;
    // The device may list more parameters than the plug-in reports. Those beyond the plug-in's
    // count, and ones of another class, are not asked about in the plug-in and get a slider.
    if (mirror && i < pluginCount) {
      const TAudioPluginParameterInfo info = plugin->ParameterInfo(i);
      const TString name = parameter->DisplayName().Value();
      if (info.mIsSwitch) {
        // The value is allocated on its own, so its address stays the same when the vector grows;
        // the control keeps a pointer to it.
        mSwitchValues.push_back(std::make_unique<TObservableBaseType<bool>>(false));
        const TPtr<TAudioPluginDeviceParameterSwitchButton> button =
            new TAudioPluginDeviceParameterSwitchButton(mirror, mSwitchValues.back().get());
        button->SetSize(kAudioPluginViewParameterSwitchWidth, kRowHeight);
        widget = new TViewPair(name, button.Get(), mNameColumnWidth);
      } else if (info.mHasValueTexts && info.mValueTexts.size() > 1) {
        mPopupValues.push_back(std::make_unique<TObservableBaseType<int>>(0));
        const std::vector<TString> items(info.mValueTexts.begin(), info.mValueTexts.end());
        const TPtr<TAudioPluginDeviceParameterPopup> popup =
            new TAudioPluginDeviceParameterPopup(mirror, mPopupValues.back().get(), items);
        popup->SetSize(kAudioPluginViewPopupWidth, kRowHeight);
        widget = new TViewPair(name, popup.Get(), mNameColumnWidth);
      }
    }
    if (!widget) {
      const TPtr<TFilterDeviceSlider> slider = new TFilterDeviceSlider(parameter, 0);
      slider->SetLabelWidth(mNameColumnWidth);
      slider->SetValueWidth(mValueColumnWidth);
      slider->SetSliderWidth(kSliderBarWidth);
      slider->SetSize(mNameColumnWidth + kSliderBarWidth + mValueColumnWidth, kRowHeight);
      widget = slider;
    }
    // Fills the grid column by column: place kRowsPerColumn is the top of the second column, at x
    // = 4 + columnWidth and y = 25, while the first column starts at y = 26.
    const int column = i / kRowsPerColumn;
    const int row = i % kRowsPerColumn;
    widget->SetPosition(kAudioPluginViewGridX + column * columnWidth,
                        (column == 0 ? kAudioPluginViewFirstColumnY : kAudioPluginViewOtherColumnsY) + kRowHeight * row);
    // New controls take over the current state of the toggle, so a changed parameter set does not
    // reveal hidden ones.
    widget->SetVisible(mSlidersShown);
    AddToContent(widget.Get());
    mParameterWidgets.push_back(widget);
  }
  const int columns = ColumnsFor(count);
  // A changed parameter set can need another number of columns, and the frame is laid out again
  // just in that case.
  if (AssignIfChanged(mColumnCount, columns)) {
    LayoutFrame();
  }
}

// Works out the width from the header's parts and places them. With a title of 200 pixels, an
// editor switch and no indicator, the header is 120 + 140 = 260 wide, the total 260 + 168 + 18 =
// 446, and the options button sits at 428.
void TAudioPluginDeviceView::LayoutFrame() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!Plugin() || !Header()) {
    return;
  }
  const int gridWidth = ColumnWidth() * mColumnCount;
  const int titleWidth = AudioPluginViewTextWidth(HeaderTitle());
  int headerWidth = std::min(titleWidth, kAudioPluginViewHeaderTitleMax) + kAudioPluginViewHeaderReserve;
  const int headerLeft = mEditorSwitch ? kAudioPluginViewHeaderLeftWithEditor : kAudioPluginViewHeaderLeft;
  const int indicatorWidth = mSideChainIndicator ? mSideChainIndicator->Width() : 0;
  const int optionsWidth = mOptionsButton ? mOptionsButton->Width() : 0;
  int width = indicatorWidth + headerWidth + headerLeft + optionsWidth;
  // The grid counts toward the width just while its controls are shown, so hiding them shrinks the
  // frame to its header. A single device parameter has no control and needs no room. In the
  // example, a shown grid of 600 widens the total to 600 and moves the options button to 582.
  if (mSlidersShown && mPluginDevice->ParameterCount() > 1) {
    width = std::max(width, gridWidth);
    headerWidth = std::max(headerWidth, gridWidth - headerLeft);
  }
  SetContentWidth(width + 4, headerWidth);
  Header()->SetPosition(headerLeft, 4);
  Header()->SetSize(headerWidth, kRowHeight);
  if (mSideChainIndicator) {
    mSideChainIndicator->SetPosition(width - indicatorWidth - optionsWidth, 4);
  }
  if (mOptionsButton) {
    mOptionsButton->SetPosition(width - optionsWidth, 4);
  }
  for (const TPtr<TView>& widget : mParameterWidgets) {
    widget->SetVisible(mSlidersShown);
  }
  // Called directly, as if the state had changed, because a newly made options button or indicator
  // has not yet been given the visibility of the current form.
  OnMaximizedStateChanged(nullptr, TObservable::kDidChange);
}

// ---- the switches

void TAudioPluginDeviceView::SetSlidersShown(bool shown) {
  // The toggle's setter: the controls stay in place and are just shown or hidden by the layout.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mSlidersShown, shown)) {
    return;
  }
  LayoutFrame();
}

// Asks the editor itself and keeps no flag here, so the answer stays right when the window is
// closed by other means than the switches.
bool TAudioPluginDeviceView::IsEditorOpen() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TAudioPlugin* plugin = Plugin();
  return plugin && plugin->Editor() && plugin->Editor()->IsOpen();
}

void TAudioPluginDeviceView::SetEditorOpen(bool open) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TAudioPlugin* plugin = Plugin();
  TAudioPluginEditor* editor = plugin ? plugin->Editor() : nullptr;
  if (!editor) {
    return;
  }
  // The dialog is looked up before the editor opens or closes, so it is the one that was on top
  // beforehand.
  TWindow* dialog = TopmostDialog();
  if (open) {
    // Stays null when there is no main window with a native one behind it, and the editor is then
    // opened without a parent.
    void* parent = nullptr;
    if (const TApplication* application = GetApplication()) {
      if (TWindow* main = application->MainWindow(); main && main->HasNativeWindow()) {
        parent = reinterpret_cast<void*>(static_cast<uintptr_t>(main->NativeWindow()->Handle()));
      }
    }
    editor->Open(mPluginDevice->mPluginEditorWindowPosition.Value(), parent);
  } else {
    editor->Close();
    // The position is read after closing, as ClosedPosition is what the editor reports for it.
    StoreEditorPosition();
  }
  // A plug-in window must not cover a dialog the user works in.
  if (dialog && dialog->HasNativeWindow() && !dialog->HasKeyboardFocus()) {
    dialog->NativeWindow()->Show(false, true);
  }
}

void TAudioPluginDeviceView::StoreEditorPosition() {
  const TAudioPlugin* plugin = Plugin();
  const TAudioPluginEditor* editor = plugin ? plugin->Editor() : nullptr;
  if (!editor) {
    return;
  }
  const TPointT<int> position = editor->ClosedPosition();
  // Just the pair (-1, -1) means that no position is known, and the stored one is then kept. A
  // single -1 is a valid coordinate: (-1, 40) is stored.
  if (!(position.mX == -1 && position.mY == -1)) {
    mPluginDevice->mPluginEditorWindowPosition.SetValue(position);
  }
}

// ---- options

TString TAudioPluginDeviceView::OptionsTooltip() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TAudioPlugin* plugin = Plugin()) {
    return ExpandProductPlaceholders(plugin->InfoText() + TString(u"\n\nClick to edit plugin options."));
  }
  return ExpandProductPlaceholders(u"Change and view compatibility settings for the plugin.\n\nNo plugin loaded.");
}

// Without a plug-in a click does nothing. One options dialog is open at a time across all views;
// an instance without a native window counts as closed.
void TAudioPluginDeviceView::OpenOptions() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TAudioPlugin* plugin = Plugin();
  if (!plugin) {
    return;
  }
  if (const TAudioPluginOptionsDialog* open = TAudioPluginOptionsDialog::Instance(); open && open->HasNativeWindow()) {
    return;
  }
  TDeviceDescription description;
  // Instrument plug-ins too are looked up under the effect path of their kind.
  description.mDevicePath = EffectDevicePath(plugin->PluginType());
  description.mDeviceName = mPluginDevice->mPluginIdentifier.Value();
  TAudioPluginOptionsDialog::ShowFor(description, this);
}

// ---- notifications

void TAudioPluginDeviceView::AttachPlugin(TAudioPlugin* plugin) {
  DetachPlugin();
  mWatchedPlugin = plugin;
  if (!plugin) {
    return;
  }
  plugin->ParameterValuesChangedObservable().AddDidChangeNotifier<&TAudioPluginDeviceView::OnValuesReloaded>(
      this);
  if (TAudioPluginEditor* editor = plugin->Editor()) {
    editor->OpenStateObservable().AddDidChangeNotifier<&TAudioPluginDeviceView::OnEditorOpenStateChanged>(
        this);
  }
}

void TAudioPluginDeviceView::DetachPlugin() {
  // Works on the remembered plug-in and not on the device's current one, which may already be
  // another. The local pointer holds it until the notifiers are off; a second call finds null and
  // does nothing.
  if (const TPtr<TAudioPlugin> plugin = mWatchedPlugin) {
    plugin->ParameterValuesChangedObservable()
        .RemoveDidChangeNotifier<&TAudioPluginDeviceView::OnValuesReloaded>(this);
    if (TAudioPluginEditor* editor = plugin->Editor()) {
      editor->OpenStateObservable()
          .RemoveDidChangeNotifier<&TAudioPluginDeviceView::OnEditorOpenStateChanged>(this);
    }
  }
  mWatchedPlugin = nullptr;
}

// The notifiers come off before the change, while the old instance is still there. Afterwards the
// view is rebuilt for the new one; with no new instance that gives the "not found" form and
// nothing to watch.
void TAudioPluginDeviceView::OnInstanceChanged(TObservable*, int code) {
  if (code == TObservable::kWillChange) {
    DetachPlugin();
  } else if (code == TObservable::kDidChange) {
    Rebuild();
    AttachPlugin(Plugin());
  }
}

// Replaces the controls and keeps the frame. The column widths stay those that the last Rebuild
// measured, so longer names are shortened and do not widen the grid. In the "not found" form there
// is no grid to fill.
void TAudioPluginDeviceView::OnParameterSetChanged(TObservable*, int code) {
  if (code != TObservable::kDidChange || !Plugin() || !Header()) {
    return;
  }
  ClearParameterWidgets();
  BuildParameterWidgets();
}

void TAudioPluginDeviceView::OnValuesReloaded() {
  if (Header()) {
    Header()->RefreshPresetName();
  }
  RefreshSliderTexts();
}

// Sliders alone are asked to read their text again; switches and pop-ups have no value text from
// the plug-in and follow their parameter through notifiers.
void TAudioPluginDeviceView::RefreshSliderTexts() {
  for (const TPtr<TView>& widget : mParameterWidgets) {
    if (auto* slider = dynamic_cast<TFilterDeviceSlider*>(widget.Get())) {
      slider->RefreshValueText();
    }
  }
}

void TAudioPluginDeviceView::OnEditorOpenStateChanged() {
  // However the editor closed (its window's close box among the ways), the device keeps where
  // it was for the next opening.
  if (!IsEditorOpen()) {
    StoreEditorPosition();
  }
  if (mEditorOpenValue) {
    // Brings both editor switches in line, also when the editor was not closed through them.
    mEditorOpenValue->Refresh();
  }
}

// Serves as the notifier and as a direct call from LayoutFrame; the sender is not used, so null is
// fine there.
void TAudioPluginDeviceView::OnMaximizedStateChanged(TObservable*, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // The options and the indicator belong to the maximised form.
  const bool maximized = mPluginDevice->mIsMaximized.Value();
  if (mOptionsButton) {
    mOptionsButton->SetVisible(maximized);
  }
  if (mSideChainIndicator) {
    mSideChainIndicator->SetVisible(maximized);
  }
}
