/*
 * Builds a slider column and a panel for each tap up front, then switches tap, fold and sync mode
 * by visibility, without building anything again. The device holds the state: the tap selector is
 * bound to mVisibleTap, the arrow buttons write mVisiblePanel, and notifiers bring each change
 * back to the Apply methods. Construction order matters, because BuildTap fills the panel column,
 * BuildHeaderControls places it, and the notifiers attached afterwards dereference the finished
 * views. Views that change later are kept in arrays indexed by the tap, counted from 0. "Set" uses
 * the same WriteDelayFromSyncTime as the single delay's view.
 */
#include "views/devices/delay_reverb/MultitapDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/delay_reverb/MultitapDevice.h"
#include "views/common/ParameterEditHook.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/devices/delay_reverb/DelayDeviceView.h"
#include "views/envelope_editor/ParameterAutomationView.h"
#include "views/prefs/EditorDoors.h"

#include <cmath>
#include <string>

namespace {

constexpr TPointT<int> kMultitapSliderColumnPosition{4, 26};
constexpr int kMultitapHeaderLeft = 312;
constexpr int kMultitapHeaderTop = 4;
constexpr int kMultitapPanicSize = 18;
constexpr int kMultitapMuteSize = 18;
constexpr TPointT<int> kMultitapArrowSize{14, 18};
// The selector and the meters end on the same line: 22 + 98 and 4 + 116 are both 120. Change the
// tops and heights together.
constexpr int kMultitapSelectorTop = 22;
constexpr int kMultitapSelectorHeight = 98;
constexpr TPointT<int> kMultitapMeterSize{8, 116};
constexpr int kMultitapMeterGap = 2;
constexpr int kMultitapMeterRowGap = 2;
constexpr int kMultitapPanelColumnGap = 6;
constexpr int kMultitapPanelWrapLength = 124;
constexpr int kMultitapPanelMargin = 4;
constexpr TPointT<int> kMultitapSyncTimeSize{64, 18};
constexpr TPointT<int> kMultitapSetSize{28, 18};
constexpr TPointT<int> kMultitapMenuSize{79, 18};
constexpr TPointT<int> kMultitapCaptionSize{83, 16};
constexpr TPointT<int> kMultitapMiniSliderSize{83, 14};
// The overlap and the margins are negative to pack the caption and the slider tighter than their
// sizes of 16 and 14 would allow.
constexpr int kMultitapMiniSliderRackOverlap = -2;
constexpr int kMultitapMiniSliderRackMargin = -2;
constexpr int kMultitapPingPongLabelWidth = 61;
// Stands in for the mini slider rack that the first tap lacks, at the same height: caption 16,
// overlap -2, and slider 14 less 2 above and below make 24. This holds while the indicator is no
// taller than the slider.
constexpr TPointT<int> kMultitapNoInputTapGap{2, 24};
constexpr TPointT<int> kMultitapColumnEndGap{2, 2};
constexpr TPointT<int> kMultitapPanBelowGap{2, 8};
// " Flt Type" values from here on use a Q: "Bandpass" and "Notch".
constexpr long kMultitapFirstTypeWithQ = 2;

TPtr<TView> MultitapEmptyView(const TPointT<int>& size) { return NewEffectGap(size.mX, size.mY); }

TPtr<TColumnRack> MultitapIndicatorColumn(TFilterDeviceParameter* parameter) {
  return NewEffectAutomationIndicator(parameter, kEffectMiniSliderIndicatorSize);
}

TPtr<TView> MultitapSwitchWithIndicator(TFilterDeviceParameter* parameter,
                                        const TString& tooltip = TString()) {
  const TPtr<TFilterDeviceSwitchButton> toggle(new TFilterDeviceSwitchButton(parameter, kEffectToggleStyle));
  toggle->SetSize(kEffectToggleSize, kEffectToggleSize);
  // Without a text the toggle's own tooltip is left alone instead of being overwritten with an
  // empty one.
  if (!tooltip.IsEmpty()) {
    toggle->SetTooltip(tooltip);
  }
  return TPtr<TView>(new TViewPair(toggle.Get(), MultitapIndicatorColumn(parameter).Get(), 0));
}

TPtr<TView> MultitapMenuWithIndicator(TFilterDeviceParameter* parameter, const std::vector<TString>& entries,
                                      const TString& tooltip) {
  const TPtr<TFilterDevicePopUpMenu> menu(new TFilterDevicePopUpMenu(parameter, entries));
  menu->SetSize(kMultitapMenuSize.mX, kMultitapMenuSize.mY);
  menu->SetTooltip(tooltip);
  return TPtr<TView>(new TViewPair(menu.Get(), MultitapIndicatorColumn(parameter).Get(), 0));
}

// Callers often pass the pointer of a temporary TPtr, which dies at the end of the statement. The
// rack must therefore hold its own reference by the time InsertChild returns.
void MultitapAppend(TView& rack, TView* child) { rack.InsertChild(child, rack.ChildCount()); }

TPtr<TColumnRack> MultitapPlainColumn() {
  TPtr<TColumnRack> column(new TColumnRack());
  column->SetMargins(0, 0, 0, 0);
  column->SetSpacing(0, 0);
  return column;
}

// Gives null when there is no bitmap cache; the callers hand that on to the button as it is.
TBitmap* MultitapIcon(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TMultitapDeviceView, 0>(TString(file)) : nullptr;
}

}  // namespace

// ---- TMultitapMiniSlider

TMultitapMiniSlider::TMultitapMiniSlider(TFilterDeviceParameter* parameter)
    : TFilterDeviceMiniSlider(parameter) {}

// The text is put together on each call, so it shows the current value. With the caption "Filter
// Q" it reads "Filter Q - " and the value; without a caption the parameter's display name takes
// its place.
TString TMultitapMiniSlider::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString name = mCaption.IsEmpty() ? Parameter()->DisplayName().Value() : mCaption;
  return name + TString(u" - ") + Parameter()->AudioValueString();
}

// ---- TMultitapMiniSliderRack

TMultitapMiniSliderRack::TMultitapMiniSliderRack(TFilterDeviceParameter* parameter) : mParameter(parameter) {
  SetMargins(0, 0, 0, 0);
  SetSpacing(0, kMultitapMiniSliderRackOverlap);
  mCaptionLabel = new TFilterDeviceSliderAutoLabel(parameter);
  mCaptionLabel->SetSize(kMultitapCaptionSize.mX, kMultitapCaptionSize.mY);
  MultitapAppend(*this, mCaptionLabel.Get());
  // The slider and its indicator get a rack of their own so that the negative margins act on them
  // alone and not on the caption.
  const TPtr<TColumnRack> sliderRack(new TColumnRack());
  sliderRack->SetMargins(kMultitapMiniSliderRackMargin, kMultitapMiniSliderRackMargin,
                         kMultitapMiniSliderRackMargin, kMultitapMiniSliderRackMargin);
  sliderRack->SetSpacing(0, 0);
  mSlider = new TMultitapMiniSlider(parameter);
  mSlider->SetSize(kMultitapMiniSliderSize.mX, kMultitapMiniSliderSize.mY);
  const TPtr<TView> indicator = CreateParameterAutomationView(parameter);
  indicator->SetSize(kEffectMiniSliderIndicatorSize, kEffectMiniSliderIndicatorSize);
  const TPtr<TViewPair> pair(new TViewPair(mSlider.Get(), indicator.Get(), 0));
  MultitapAppend(*sliderRack, pair.Get());
  // Layout runs from the inside out: the inner rack needs its size before the outer one arranges
  // it.
  sliderRack->LayoutChildren();
  MultitapAppend(*this, sliderRack.Get());
  LayoutChildren();
}

// The text goes to two places: the label above the slider, and the slider itself for its tooltip.
// Setting only one would let them disagree.
void TMultitapMiniSliderRack::SetCaption(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mCaptionLabel->SetCustomText(text);
  mCaptionLabel->Invalidate();
  mSlider->SetCaption(text);
}

// ---- TMultitapDeviceView

TMultitapDeviceView::TMultitapDeviceView(TMultitapDevice* device) : TFilterDeviceView(device) {
  BuildFrame(kBuildWidth, kHeaderWidth);
  // Must exist before the loop, since BuildTap appends each tap's panel to it.
  mPanelColumn = MultitapPlainColumn();
  for (int tap = 0; tap < kTapCount; ++tap) {
    BuildTap(tap);
  }
  // Laid out after the last panel is in and before BuildHeaderControls places the column.
  mPanelColumn->LayoutChildren();
  BuildHeaderControls();

  // This notifier also fires on attaching, which gives each tap's Q label its converter and its
  // first visibility.
  device->mFilterNamesChanged.AddAttachAndDidChangeNotifier<&TMultitapDeviceView::FollowFilterConverters>(this);
  // The next two notifiers report changes only. The starting state comes from elsewhere: BuildTap
  // shows the right tap, and the call at the end of the constructor sets the fold.
  device->mVisibleTap.AddDidChangeNotifier<&TMultitapDeviceView::ApplyVisibleTap>(this);
  device->mVisiblePanel.AddDidChangeNotifier<&TMultitapDeviceView::ApplyPanelVisibility>(this);
  // All taps share one handler, which tells them apart by the sender. It also answers the attach
  // code, so each tap takes its sync mode from the parameter right here.
  for (int tap = 0; tap < kTapCount; ++tap) {
    device->TapParameter(tap, kMultitapLineSync)
        .mValue.AddNotifier(this, &TMultitapDeviceView::OnLineSyncChanged);
  }
  ApplyPanelVisibility();
}

TMultitapDeviceView::~TMultitapDeviceView() {
  // The notifiers come off in the reverse order of the constructor. With no device left there is
  // nothing to detach from.
  if (TMultitapDevice* device = Multitap()) {
    for (int tap = kTapCount - 1; tap >= 0; --tap) {
      device->TapParameter(tap, kMultitapLineSync)
          .mValue.RemoveNotifier(this, &TMultitapDeviceView::OnLineSyncChanged);
    }
    device->mVisiblePanel.RemoveDidChangeNotifier<&TMultitapDeviceView::ApplyPanelVisibility>(this);
    device->mVisibleTap.RemoveDidChangeNotifier<&TMultitapDeviceView::ApplyVisibleTap>(this);
    device->mFilterNamesChanged.RemoveNotifier(
        TObservable::BindAttachAndDidChange<&TMultitapDeviceView::FollowFilterConverters>(this));
  }
}

TMultitapDevice* TMultitapDeviceView::Multitap() const { return static_cast<TMultitapDevice*>(Device()); }

// No range check: tap must lie in 0 .. kTapCount - 1.
TAudioMeterView* TMultitapDeviceView::Meter(int tap) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mMeters[size_t(tap)].Get();
}

void TMultitapDeviceView::BuildTap(int tap) {
  TMultitapDevice& device = *Multitap();
  const TPtr<TColumnRack> column = MultitapPlainColumn();
  // mStored is null for the sliders shown in both sync modes; only the delay and offset sliders
  // are kept, because ApplyLineSyncMode switches them.
  const struct {
    TMultitapKey mKey;
    const char16_t* mLabel;
    TPtr<TFilterDeviceSlider>* mStored;
  } rows[] = {{kMultitapDelayLeft, u"L Delay", &mLeftDelaySliders[size_t(tap)]},
              {kMultitapDelayRight, u"R Delay", &mRightDelaySliders[size_t(tap)]},
              {kMultitapLSyncOffset, u"L Offset", &mLeftOffsetSliders[size_t(tap)]},
              {kMultitapRSyncOffset, u"R Offset", &mRightOffsetSliders[size_t(tap)]},
              {kMultitapLFeedback, u"L Feedback", nullptr},
              {kMultitapRFeedback, u"R Feedback", nullptr},
              {kMultitapAmount, u"Amount", nullptr}};
  for (const auto& row : rows) {
    const TPtr<TFilterDeviceSlider> slider(new TFilterDeviceSlider(&device.TapParameter(tap, row.mKey), 0));
    slider->SetFixedLabel(true);
    slider->SetLabelText(ExpandProductPlaceholders(row.mLabel));
    MultitapAppend(*column, slider.Get());
    if (row.mStored) {
      *row.mStored = slider;
    }
  }
  // Starts in the free mode, ahead of the layout. If the tap is synced, the line sync notifier
  // attached later corrects this and lays the column out again.
  mLeftOffsetSliders[size_t(tap)]->SetVisible(false);
  mRightOffsetSliders[size_t(tap)]->SetVisible(false);
  column->LayoutChildren();
  // The columns of all taps lie on the same spot, so no more than one of them may be visible.
  column->SetPosition(kMultitapSliderColumnPosition.mX, kMultitapSliderColumnPosition.mY);
  AddToContent(column.Get());
  mTapSliderColumns[size_t(tap)] = column;

  mTapPanels[size_t(tap)] = BuildTapPanel(tap);
  MultitapAppend(*mPanelColumn, mTapPanels[size_t(tap)].Get());
  // Set by hand, because the notifier on mVisibleTap does not fire when it is attached.
  const bool shown = tap == device.mVisibleTap.Value();
  column->SetVisible(shown);
  mTapPanels[size_t(tap)]->SetVisible(shown);
}

TPtr<TColumnRack> TMultitapDeviceView::BuildTapPanel(int tap) {
  TMultitapDevice& device = *Multitap();
  // This lambda and miniRack capture by reference, which is fine only as they are not kept beyond
  // this call. The click actions below outlive it and capture by value.
  const auto parameter = [&](TMultitapKey key) { return &device.TapParameter(tap, key); };
  TPtr<TColumnRack> panel(new TColumnRack(1, kMultitapPanelWrapLength));
  panel->SetBackgroundStyle(kEffectPanelBackgroundStyle);
  panel->SetMargins(kMultitapPanelMargin, kMultitapPanelMargin, kMultitapPanelMargin, kMultitapPanelMargin);
  panel->SetSpacing(kMultitapPanelColumnGap, 0);
  const auto miniRack = [&](TMultitapKey key, const TString& caption) {
    TPtr<TMultitapMiniSliderRack> rack(new TMultitapMiniSliderRack(parameter(key)));
    rack->SetCaption(caption);
    return rack;
  };

  // Sync and input routing.
  const TPtr<TColumnRack> first = MultitapPlainColumn();
  MultitapAppend(
      *first, TPtr<TView>(new TViewPair(ExpandProductPlaceholders(u"Line Sync"),
                                        MultitapSwitchWithIndicator(parameter(kMultitapLineSync)).Get(), -1))
                  .Get());
  // One row per channel: the sync time's key, where to store the button and the indicator rack,
  // and the method behind "Set".
  const struct {
    TMultitapKey mKey;
    TPtr<TButton>* mButton;
    TPtr<TView>* mIndicatorRack;
    void (TMultitapDeviceView::*mSet)(int);
  } sides[] = {{kMultitapLSyncTime, &mLeftSetButtons[size_t(tap)], &mLeftSyncIndicatorRacks[size_t(tap)],
                &TMultitapDeviceView::SetLeftDelayFromSyncTime},
               {kMultitapRSyncTime, &mRightSetButtons[size_t(tap)], &mRightSyncIndicatorRacks[size_t(tap)],
                &TMultitapDeviceView::SetRightDelayFromSyncTime}};
  for (const auto& side : sides) {
    const TPtr<TRowRack> row(new TRowRack());
    row->SetMargins(0, 0, 0, 0);
    row->SetSpacing(0, 0);
    const TPtr<TFilterDeviceValueBox> box(new TFilterDeviceValueBox(parameter(side.mKey)));
    box->SetSize(kMultitapSyncTimeSize.mX, kMultitapSyncTimeSize.mY);
    MultitapAppend(*row, box.Get());
    TPtr<TButton> set(new TButton());
    set->SetText(ExpandProductPlaceholders(u"Set"));
    set->SetSize(kMultitapSetSize.mX, kMultitapSetSize.mY);
    const auto action = side.mSet;
    // The action holds copies of the method pointer and the tap number; references would point
    // into a table and a parameter that no longer exist when the user clicks.
    set->mLeftClickAction = [this, action, tap] { (this->*action)(tap); };
    MultitapAppend(*row, set.Get());
    *side.mButton = set;
    *side.mIndicatorRack = NewEffectSyncIndicatorRack(parameter(side.mKey));
    // The button and the indicator rack share the row, and ApplyLineSyncMode shows one or the
    // other.
    MultitapAppend(*row, side.mIndicatorRack->Get());
    row->LayoutChildren();
    MultitapAppend(*first, row.Get());
  }
  MultitapAppend(*first, miniRack(kMultitapInputAmount, ExpandProductPlaceholders(u"Input Source")).Get());
  // The first tap has no tap before it to take input from. The gap fills the place so that its
  // column keeps the height of the others.
  if (tap == 0) {
    MultitapAppend(*first, MultitapEmptyView(kMultitapNoInputTapGap).Get());
  } else {
    // Names the previous tap by its number counted from 1: for index 2, the third tap, '0' + 2
    // gives "Input Tap 2". A single character holds one digit, so this works up to index 9.
    const std::u16string caption = u"Input Tap " + std::u16string(1, char16_t(u'0' + tap));
    MultitapAppend(*first, miniRack(kMultitapPreviousTapInput, ExpandProductPlaceholders(caption.c_str())).Get());
  }
  MultitapAppend(*first, MultitapEmptyView(kMultitapColumnEndGap).Get());
  first->LayoutChildren();
  MultitapAppend(*panel, first.Get());

  // The filter.
  const TPtr<TColumnRack> second = MultitapPlainColumn();
  MultitapAppend(*second, MultitapMenuWithIndicator(parameter(kMultitapFilterType),
                                                    GetMultitapFilterTypeNames(), ExpandProductPlaceholders(u"Filter Type."))
                              .Get());
  MultitapAppend(*second, miniRack(kMultitapFilterFreq, ExpandProductPlaceholders(u"Filter Freq.")).Get());
  // Kept, since FollowFilterConverters hides this rack for filter types without a Q and changes
  // its label's converter.
  mFilterQRacks[size_t(tap)] = miniRack(kMultitapFilterResonance, ExpandProductPlaceholders(u"Filter Q"));
  MultitapAppend(*second, mFilterQRacks[size_t(tap)].Get());
  MultitapAppend(*second, miniRack(kMultitapFilterDrive, ExpandProductPlaceholders(u"Filter Drive")).Get());
  second->LayoutChildren();
  MultitapAppend(*panel, second.Get());

  // Placement and output.
  const TPtr<TColumnRack> third = MultitapPlainColumn();
  const TPtr<TRowRack> modeRow(new TRowRack());
  modeRow->SetMargins(0, 0, 0, 0);
  modeRow->SetSpacing(0, 0);
  MultitapAppend(*modeRow,
                 MultitapMenuWithIndicator(parameter(kMultitapFilterMode),
                                           {TString(u"Off"), TString(u"Input"), TString(u"Feedback"),
                                            TString(u"In + Feed"), TString(u"Output")},
                                           ExpandProductPlaceholders(u"Where the filter is applied in the tap signal path."))
                     .Get());
  modeRow->LayoutChildren();
  MultitapAppend(*third, modeRow.Get());
  MultitapAppend(*third, miniRack(kMultitapLeftTapPan, ExpandProductPlaceholders(u"Output Pan L")).Get());
  MultitapAppend(*third, miniRack(kMultitapRightTapPan, ExpandProductPlaceholders(u"Output Pan R")).Get());
  MultitapAppend(*third, MultitapEmptyView(kMultitapPanBelowGap).Get());
  // The switch labelled "Ping Pong" drives kMultitapInvertFeedback; look for that key when
  // following it into the device.
  const TPtr<TView> pingPong = MultitapSwitchWithIndicator(
      parameter(kMultitapInvertFeedback),
      ExpandProductPlaceholders(u"Enable the inversion of the feedback signal on Left and Right channels."));
  MultitapAppend(*third, TPtr<TView>(new TViewPair(ExpandProductPlaceholders(u"Ping Pong"), pingPong.Get(),
                                                   kMultitapPingPongLabelWidth))
                             .Get());
  third->LayoutChildren();
  MultitapAppend(*panel, third.Get());
  panel->LayoutChildren();
  return panel;
}

void TMultitapDeviceView::BuildHeaderControls() {
  TMultitapDevice& device = *Multitap();
  TView& content = *ContentView();
  // x runs along the header: panic at 312, mute at 330, and the arrows at 348.
  int x = kMultitapHeaderLeft;

  mPanicButton = new TButton();
  TBitmap* panic = MultitapIcon(u"Icons/Panic.bmp");
  // One bitmap serves both arguments, so the button has no separate picture for its second state.
  mPanicButton->SetBitmaps(panic, panic, true);
  mPanicButton->SetTooltip(ExpandProductPlaceholders(u"No Panic: Stop immediately the feedback on each tap."));
  mPanicButton->SetMappingFrame(TPtr<TMidiMappingFrame>(new TMidiMappingFrame(&device.Panic())).Get());
  // The panic button is a plain TButton without a parameter behind its clicks, so its two handlers
  // write the value and notify the edit hook themselves.
  mPanicButton->mLeftClickAction = [this] { OnPanicClicked(); };
  mPanicButton->mRightClickAction = [this] { OnPanicRightClicked(); };
  mPanicButton->SetPosition(x, kMultitapHeaderTop);
  mPanicButton->SetSize(kMultitapPanicSize, kMultitapPanicSize);
  AddToContent(mPanicButton.Get());
  x += kMultitapPanicSize;

  const TPtr<TFilterDeviceSwitchButton> muteDry(
      new TFilterDeviceSwitchButton(&device.MuteDrySignal(), kEffectToggleStyle));
  muteDry->SetTooltip(ExpandProductPlaceholders(u"Mute dry signal."));
  muteDry->SetPosition(x, kMultitapHeaderTop);
  muteDry->SetSize(kMultitapMuteSize, kMultitapMuteSize);
  AddToContent(muteDry.Get());
  x += kMultitapMuteSize;

  TBitmap* left = MultitapIcon(u"Icons/ArrowLeft.bmp");
  // Both arrows take the same place, so x does not advance between them; ApplyPanelVisibility
  // shows exactly one of the two.
  mPanelHideButton = content.AddBitmapButton({x, kMultitapHeaderTop}, kMultitapArrowSize, left, left,
                                             [this] { HidePanel(); }, {});
  TBitmap* right = MultitapIcon(u"Icons/ArrowRight.bmp");
  mPanelShowButton = content.AddBitmapButton({x, kMultitapHeaderTop}, kMultitapArrowSize, right, right,
                                             [this] { ShowPanel(); }, {});

  // The selector spans the three controls above it: 18 + 18 + 14 = 50 pixels.
  const int selectorWidth = kMultitapPanicSize + kMultitapMuteSize + kMultitapArrowSize.mX;
  mTapSelector = new TSwitchButtonField<int>(&device.mVisibleTap, kTapCount, true);
  for (int tap = 0; tap < kTapCount; ++tap) {
    // Indices count from 0 and labels from 1, so index 0 reads "Tap 1". The single digit is good
    // up to index 8.
    mTapSelector->SetButtonText(tap, TString((u"Tap " + std::u16string(1, char16_t(u'1' + tap))).c_str()));
  }
  mTapSelector->SetPosition(kMultitapHeaderLeft, kMultitapSelectorTop);
  mTapSelector->SetSize(selectorWidth, kMultitapSelectorHeight);
  AddToContent(mTapSelector.Get());

  mMeterRow = new TRowRack();
  mMeterRow->SetMargins(0, 0, 0, 0);
  mMeterRow->SetSpacing(kMultitapMeterGap, 0);
  for (int tap = 0; tap < kTapCount; ++tap) {
    // The meter fetches its levels through this callback instead of being fed. It captures the
    // view's address, so the meter must not ask for levels after the view is gone.
    TPtr<TAudioMeterView> meter(new TAudioMeterView(
        TAudioMeterLevelSource::LevelsAndHolds(
            [this, tap](TView*, float& levelL, float& levelR, float& holdL, float& holdR, bool& clip) {
              TapLevel(tap, levelL, levelR, holdL, holdR, clip);
            }),
        {}, {}, this));
    meter->SetSize(kMultitapMeterSize.mX, kMultitapMeterSize.mY);
    meter->SetChannels(0);
    meter->HideClipIndicator();
    meter->SetColorScheme(1);
    MultitapAppend(*mMeterRow, meter.Get());
    mMeters[size_t(tap)] = meter;
  }
  // The row must be laid out before its Width() is read below to place the panel column.
  mMeterRow->LayoutChildren();
  // 50 + 312 + 2 puts the meters at x = 364.
  mMeterRow->SetPosition(selectorWidth + kMultitapHeaderLeft + kMultitapMeterRowGap, kMultitapHeaderTop);
  AddToContent(mMeterRow.Get());

  // The position follows from the real width of the meter row, so another number of taps moves the
  // panel without a constant to adjust.
  mPanelColumn->SetPosition(
      mMeterRow->Width() + selectorWidth + kMultitapHeaderLeft + kMultitapPanelColumnGap, kMultitapHeaderTop);
  AddToContent(mPanelColumn.Get());
}

// ---- fold and taps

void TMultitapDeviceView::ApplyPanelVisibility() {
  // The one place that turns the fold state into views: the panel, the matching arrow and the
  // content width change together. The constructor calls it once, then the notifier on
  // mVisiblePanel does.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool shown = Multitap()->mVisiblePanel.Value();
  mPanelColumn->SetVisible(shown);
  mPanelHideButton->SetVisible(shown);
  mPanelShowButton->SetVisible(!shown);
  SetContentWidth(shown ? kUnfoldedWidth : kFoldedWidth, kHeaderWidth);
}

void TMultitapDeviceView::HidePanel() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Writes only the device's value; the notifier then updates the views. A change of the value
  // from elsewhere thus has the same effect as a click.
  Multitap()->mVisiblePanel.SetValue(false);
}

void TMultitapDeviceView::ShowPanel() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Multitap()->mVisiblePanel.SetValue(true);
}

void TMultitapDeviceView::ApplyVisibleTap() {
  const int visible = Multitap()->mVisibleTap.Value();
  // Each tap is set on each change, so the previous one needs no remembering. A value outside 0 ..
  // kTapCount - 1 would leave no tap visible.
  for (int tap = 0; tap < kTapCount; ++tap) {
    mTapSliderColumns[size_t(tap)]->SetVisible(tap == visible);
    mTapPanels[size_t(tap)]->SetVisible(tap == visible);
  }
}

// ---- line sync and "Set"

void TMultitapDeviceView::OnLineSyncChanged(TObservable* sender, int code) {
  // Attaching counts as a change, which supplies the starting mode; other codes are ignored.
  if (code != TObservable::kNotifierAttached && code != TObservable::kDidChange) {
    return;
  }
  for (int tap = 0; tap < kTapCount; ++tap) {
    TFilterDeviceParameter& lineSync = Multitap()->TapParameter(tap, kMultitapLineSync);
    // The notification carries no tap number, so the sender's address is compared with each tap's
    // line sync value.
    if (sender == &lineSync.mValue) {
      // The flag passed on means "free", the opposite of the parameter: 0.49 is free and 0.5 is
      // synced, the same limit as in TDelayDeviceView.
      ApplyLineSyncMode(tap, lineSync.AudioValue().Value() < 0.5f);
    }
  }
}

void TMultitapDeviceView::ApplyLineSyncMode(int tap, bool free) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const size_t t = size_t(tap);
  mLeftOffsetSliders[t]->SetVisible(!free);
  mRightOffsetSliders[t]->SetVisible(!free);
  mLeftDelaySliders[t]->SetVisible(free);
  mRightDelaySliders[t]->SetVisible(free);
  mLeftSyncIndicatorRacks[t]->SetVisible(!free);
  mRightSyncIndicatorRacks[t]->SetVisible(!free);
  mLeftSetButtons[t]->SetVisible(free);
  mRightSetButtons[t]->SetVisible(free);
  // Different sliders are visible now, so the column has to be arranged again to give them their
  // places.
  mTapSliderColumns[t]->LayoutChildren();
}

void TMultitapDeviceView::SetLeftDelayFromSyncTime(int tap) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  WriteDelayFromSyncTime(mTiming, Multitap()->TapParameter(tap, kMultitapLSyncTime),
                         Multitap()->TapParameter(tap, kMultitapDelayLeft), kMaximumDelayMs);
}

void TMultitapDeviceView::SetRightDelayFromSyncTime(int tap) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  WriteDelayFromSyncTime(mTiming, Multitap()->TapParameter(tap, kMultitapRSyncTime),
                         Multitap()->TapParameter(tap, kMultitapDelayRight), kMaximumDelayMs);
}

// One door serves both "Set" buttons of all taps, and it is opened anew on each click.
void TMultitapDeviceView::HandDoors(const TEditorDoors& doors) { mTiming = doors.mTiming; }

// ---- filter, panic, levels

void TMultitapDeviceView::FollowFilterConverters() {
  // The notification does not say which tap has changed, so all of them are brought up to date.
  for (int tap = 0; tap < kTapCount; ++tap) {
    TMultitapMiniSliderRack& rack = *mFilterQRacks[size_t(tap)];
    TFilterDeviceParameter& q = Multitap()->TapParameter(tap, kMultitapFilterResonance);
    if (TFilterDeviceSliderAutoLabel* label = rack.CaptionLabel()) {
      TValueConverter<float>* converter = q.ValueConverter().Get();
      // A label may have no dragger. Comparing the converters first avoids a redraw for taps whose
      // converter is still the same.
      if (label->Dragger() && label->Dragger()->ValueConverter() != converter) {
        label->Dragger()->SetValueConverter(converter);
        label->Invalidate();
      }
    }
    // The type is stored as a float, so it is rounded and not cut off: 1.9999 counts as 2 and
    // shows the Q, where a plain cast would give 1 and hide it.
    const long type = std::lround(Multitap()->TapParameter(tap, kMultitapFilterType).mValue.Value());
    rack.SetVisible(type >= kMultitapFirstTypeWithQ);
  }
}

void TMultitapDeviceView::OnPanicClicked() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Both clicks write the same 0 to the panic parameter and then report it; left and right differ
  // only in the flag handed to the edit hook.
  TFilterDeviceParameter& panic = Multitap()->Panic();
  panic.AudioValue().SetValue(0.0f);
  NotifyParameterEditHook({&panic}, false);
}

void TMultitapDeviceView::OnPanicRightClicked() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDeviceParameter& panic = Multitap()->Panic();
  panic.AudioValue().SetValue(0.0f);
  NotifyParameterEditHook({&panic}, true);
}

void TMultitapDeviceView::TapLevel(int tap, float& levelL, float& levelR, float& holdL, float& holdR,
                                   bool& clip) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The device gives one level per tap, so both sides of the meter show the same. The clip flag
  // stays false, in keeping with the hidden clip indicator.
  const float level = Multitap()->TapLevel(tap);
  levelL = level;
  levelR = level;
  holdL = -1.0f;
  holdR = -1.0f;
  clip = false;
}
