/*
 * Builds the setup area, the pad with its two level bars and the Auto Reset line once, then
 * switches between an expanded and a collapsed layout by visibility, size and position. State
 * lives in the device: clicks and switches change its values, and the notifiers on those values
 * run UpdateLayout, UpdateAxisSetup and FollowAutoReset. The spring-back state of the pad is a
 * mirror of the device's Auto Reset value, kept by FollowAutoReset. Link changes only rewrite
 * slider texts. The destructor undoes each registration made by the constructor, so the device
 * must still be alive then.
 */
#include "views/devices/meta/XYPadDeviceView.h"

#include "base/core/AssignIfChanged.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/XYPadDevice.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceXYPadView.h"
#include "views/devices/meta/InstrumentLinkControls.h"
#include "views/devices/meta/MetaDeviceLinkViewCreator.h"
#include "views/devices/meta/MetaDevicePanelParts.h"

namespace {

constexpr int kXYPadAxisLabelWidth = 60;
constexpr int kXYPadAxisSwitchWidth = 233;
constexpr int kXYPadAxisSwitchHeight = 16;
constexpr int kXYPadAxisSwitchStyle = 0;
constexpr int kXYPadAutoResetSwitchStyle = 5;
constexpr int kXYPadAutoResetLabelWidth = 60;
constexpr int kXYPadSwitchSize = 18;
constexpr int kXYPadSnapBoxWidth = 40;
constexpr int kXYPadRowHeight = 18;
constexpr int kXYPadPadRowMargin = 2;
constexpr int kXYPadPadRowGap = 2;
constexpr int kXYPadPadRowY = 4;
constexpr int kXYPadAutoResetX = 115;
constexpr int kXYPadSnapGap = 5;
constexpr int kXYPadLastLineGap = 8;
constexpr int kXYPadPanelGap = 4;
constexpr int kXYPadExpandedGap = 8;
constexpr int kXYPadHideButtonY = 98;
constexpr int kXYPadShowButtonX = 4;
constexpr int kXYPadShowButtonY = 100;
constexpr int kXYPadCollapsedPadRowY = 26;
constexpr int kXYPadMeterWidth = 8;
constexpr int kXYPadColourModeBody = 1;

TPtr<TValueBox<float>> NewXYPadSnapBox(TObservableBaseType<float>& value, const char16_t* tooltip) {
  // The box and its converter share this one range; with two different ranges the box could accept
  // values the converter does not cover.
  const TRange<float> range(0.0f, 1.0f);
  TPtr<TValueBox<float>> box = new TValueBox<float>(&value, range);
  box->SetSize(kXYPadSnapBoxWidth, kXYPadRowHeight);
  box->ArrowPair()->SetVisible(false);
  // Lays the box out again now that its arrows are hidden; hiding them comes after SetSize.
  box->OnResized();
  const TPtr<TValueConverter<float>> converter =
      new TValueConverter<float>(range, TString(), TString(), TString(u"%.3f"), TString(u"%g"));
  box->SetValueConverter(converter.Get());
  box->SetTooltip(ExpandProductPlaceholders(tooltip));
  return box;
}

}  // namespace

TXYPadDeviceView::TXYPadDeviceView(TXYPadDevice* device) : TMetaDeviceView(device) {
  // Link 0 drives X and link 1 drives Y throughout this view. The at() calls throw when there are
  // fewer than two creators.
  TMetaDeviceLinkViewCreator& xCreator = *LinkViewCreators().at(0);
  TMetaDeviceLinkViewCreator& yCreator = *LinkViewCreators().at(1);

  // The setup area.
  mSetupColumn = NewMetaMainColumn();
  const TPtr<TColumnRack> setup = NewMetaPlainColumn(0, 0);
  mAxisSwitch = new TSwitchButton<bool>(&device->XAxisSetupShown(), kXYPadAxisSwitchStyle);
  mAxisSwitch->SetSize(kXYPadAxisSwitchWidth, kXYPadAxisSwitchHeight);
  mAxisSwitch->SetOnText(ExpandProductPlaceholders(u"X-Axis Setup"));
  mAxisSwitch->SetOffText(ExpandProductPlaceholders(u"Y-Axis Setup"));
  // An empty label that only indents the switch by 60 pixels, so the pair is 60 + 233 = 293 wide.
  const TPtr<TTextView> axisLabel = new TTextView(TString(), kXYPadColourModeBody, 0, 0);
  axisLabel->SetSize(kXYPadAxisLabelWidth, mAxisSwitch->Height());
  AppendChildView(*setup, TPtr<TViewPair>(new TViewPair(axisLabel.Get(), mAxisSwitch.Get(), 0)).Get());
  const TPtr<TRowRack> destinations = new TRowRack();
  destinations->SetUniformMargin(0);
  destinations->SetSpacing(0, 0);
  mXSetupView = xCreator.CreateDestinationPanel().Get();
  mYSetupView = yCreator.CreateDestinationPanel().Get();
  // Both setup panels get the same position, because UpdateAxisSetup shows just one of them at a
  // time.
  mXSetupView->SetPosition(0, 0);
  mYSetupView->SetPosition(0, 0);
  AppendChildView(*destinations, mXSetupView.Get());
  AppendChildView(*destinations, mYSetupView.Get());
  AppendChildView(*setup, destinations.Get());
  AppendChildView(*mSetupColumn, setup.Get());

  // The pad with its level bars.
  mPadRow = new TRowRack();
  mPadRow->SetBackgroundStyle(kMetaSidePanelBackgroundStyle);
  mPadRow->SetUniformMargin(kXYPadPadRowMargin);
  mPadRow->SetSpacing(kXYPadPadRowGap, 0);
  mPad = new TFilterDeviceXYPadView(&device->ValueX(), &device->ValueY());
  // The pad reads its rest point from the same two values that the snap-back boxes edit, so an
  // edit there needs no copying into the pad.
  mPad->mRestXSource = &device->mResetSnapBackValueX;
  mPad->mRestYSource = &device->mResetSnapBackValueY;
  device->mResetSnapBackValueX.AddNotifier(this, &TXYPadDeviceView::OnSnapBackValueChanged);
  device->mResetSnapBackValueY.AddNotifier(this, &TXYPadDeviceView::OnSnapBackValueChanged);
  AppendChildView(*mPadRow, mPad.Get());
  mXLevelBar = xCreator.CreateInputMeter();
  mYLevelBar = yCreator.CreateInputMeter();
  AppendChildView(*mPadRow, mXLevelBar.Get());
  AppendChildView(*mPadRow, mYLevelBar.Get());

  // Auto Reset and the snap-back values.
  const TPtr<TSwitchButton<bool>> autoReset = new TSwitchButton<bool>(&device->mResetOnRelease, kXYPadAutoResetSwitchStyle);
  autoReset->SetSize(kXYPadSwitchSize, kXYPadSwitchSize);
  mAutoResetPair =
      new TSwitchButtonViewPair<bool>(ExpandProductPlaceholders(u"Auto Reset"), autoReset.Get(), kXYPadAutoResetLabelWidth);
  mAutoResetPair->SetTooltip(
      ExpandProductPlaceholders(u"When enabled, the pad acts like a joystick: snaps back to center every time you release "
                 u"the mouse button."));
  mSnapXBox = NewXYPadSnapBox(device->mResetSnapBackValueX,
                              u"When Auto Reset is enabled, this is the default snap back value for the X axis.");
  mSnapYBox = NewXYPadSnapBox(device->mResetSnapBackValueY,
                              u"When Auto Reset is enabled, this is the default snap back value for the Y axis.");

  // The frame.
  const int setupWidth = mSetupColumn->Width();
  // The Auto Reset line sits 8 pixels further down than the height of the setup column; it is
  // added to the content itself and not to the column, so UpdateLayout has to hide it separately.
  const int lastLine = kXYPadLastLineGap + mSetupColumn->Height();
  BuildFrame(setupWidth + mPadRow->Width() + kXYPadPanelGap, setupWidth - kHeaderWidthReserve);
  mSetupColumn->SetPosition(0, kMetaMainColumnY);
  mPadRow->SetPosition(setupWidth, kXYPadPadRowY);
  mAutoResetPair->SetPosition(kXYPadAutoResetX, lastLine);
  // The X box starts 5 pixels after the Auto Reset pair, and the Y box follows it without a gap: a
  // pair 80 wide puts X at 115 + 80 + 5 = 200 and Y at 240.
  const int snapX = mAutoResetPair->Width() + kXYPadAutoResetX + kXYPadSnapGap;
  mSnapXBox->SetPosition(snapX, lastLine);
  mSnapYBox->SetPosition(snapX + mSnapXBox->Width(), lastLine);
  AddToContent(mSetupColumn.Get());
  AddToContent(mPadRow.Get());
  AddToContent(mAutoResetPair.Get());
  AddToContent(mSnapXBox.Get());
  AddToContent(mSnapYBox.Get());

  mShowButton = NewPageArrowButton(*ContentView(), u"Icons/ArrowRight.bmp", u">");
  // The actions hold a bare pointer to this view; the destructor clears them.
  mShowButton->mLeftClickAction = [this] { OnShowSetupClick(); };
  mHideButton = NewPageArrowButton(*ContentView(), u"Icons/ArrowLeft.bmp", u"<");
  mHideButton->mLeftClickAction = [this] { OnHideSetupClick(); };

  device->Link(0).ConvertersChangedObservable().AddDidChangeNotifier<&TXYPadDeviceView::OnXLinkChanged>(this);
  device->Link(1).ConvertersChangedObservable().AddDidChangeNotifier<&TXYPadDeviceView::OnYLinkChanged>(this);
  device->mSlidersVisible.AddDidChangeNotifier<&TXYPadDeviceView::UpdateLayout>(this);
  device->XAxisSetupShown().AddDidChangeNotifier<&TXYPadDeviceView::UpdateAxisSetup>(this);
  // The attach form also covers the starting state, so a device that already has Auto Reset on
  // snaps its pad while the view is built. It needs mPad with its rest sources set, so it must
  // stay below their creation.
  device->mResetOnRelease.AddAttachAndDidChangeNotifier<&TXYPadDeviceView::FollowAutoReset>(this);

  // The plain did-change notifiers above report later changes only, so the starting state is
  // applied here by hand. UpdateLayout also replaces the first position of the pad row and the
  // width given to BuildFrame.
  UpdateAxisSetup();
  UpdateLayout();
  RebuildAllMenus();
}

TXYPadDeviceView::~TXYPadDeviceView() {
  TXYPadDevice& device = *PadDevice();
  device.mResetOnRelease.RemoveNotifier(TObservable::BindAttachAndDidChange<&TXYPadDeviceView::FollowAutoReset>(this));
  device.XAxisSetupShown().RemoveDidChangeNotifier<&TXYPadDeviceView::UpdateAxisSetup>(this);
  device.mSlidersVisible.RemoveDidChangeNotifier<&TXYPadDeviceView::UpdateLayout>(this);
  device.Link(1).ConvertersChangedObservable().RemoveDidChangeNotifier<&TXYPadDeviceView::OnYLinkChanged>(
      this);
  device.Link(0).ConvertersChangedObservable().RemoveDidChangeNotifier<&TXYPadDeviceView::OnXLinkChanged>(
      this);
  device.mResetSnapBackValueY.RemoveNotifier(this, &TXYPadDeviceView::OnSnapBackValueChanged);
  device.mResetSnapBackValueX.RemoveNotifier(this, &TXYPadDeviceView::OnSnapBackValueChanged);
  // The buttons are reference counted and may live longer than this view; without the reset a late
  // click would call into a destroyed object.
  for (TButton* button : {mShowButton.Get(), mHideButton.Get()}) {
    button->mLeftClickAction = nullptr;
  }
}

TXYPadDevice* TXYPadDeviceView::PadDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The constructor takes nothing but a TXYPadDevice, so the unchecked cast holds for the view's
  // whole life.
  return static_cast<TXYPadDevice*>(Device());
}

void TXYPadDeviceView::UpdateAxisSetup() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool x = PadDevice()->XAxisSetupShown().Value();
  mXSetupView->SetVisible(x);
  mYSetupView->SetVisible(!x);
}

void TXYPadDeviceView::UpdateLayout() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool expanded = PadDevice()->mSlidersVisible.Value();
  mSetupColumn->SetVisible(expanded);
  mAutoResetPair->SetVisible(expanded);
  mSnapXBox->SetVisible(expanded);
  mSnapYBox->SetVisible(expanded);
  mHideButton->SetVisible(expanded);
  mShowButton->SetVisible(!expanded);
  // The pad is square and both level bars take its height, so 110 or 90 applies to all three. The
  // sizes are set before the widths below are read, because the pad row's width is part of the
  // frame width.
  const int pad = expanded ? kExpandedPadSize : kCollapsedPadSize;
  mPad->SetSize(pad, pad);
  mXLevelBar->SetSize(kXYPadMeterWidth, pad);
  mYLevelBar->SetSize(kXYPadMeterWidth, pad);
  const int setupWidth = mSetupColumn->Width();
  int width = 0;
  if (expanded) {
    mPadRow->SetPosition(setupWidth + kXYPadExpandedGap, kXYPadPadRowY);
    // The hide button's right edge meets the pad row's left edge: with a setup width of 300 the
    // row starts at 308, and a button 12 wide goes to 296.
    mHideButton->SetPosition(setupWidth + kXYPadExpandedGap - mHideButton->Width(), kXYPadHideButtonY);
    // The row starts 8 after the setup column and the frame ends 4 after the row; a setup width of
    // 300 and a row of 140 give 452.
    width = setupWidth + kXYPadExpandedGap + kXYPadPanelGap + mPadRow->Width();
  } else {
    // The frame ends 4 pixels right of the pad row, as when expanded.
    mPadRow->SetPosition(mShowButton->Width() + kXYPadPanelGap, kXYPadCollapsedPadRowY);
    mShowButton->SetPosition(kXYPadShowButtonX, kXYPadShowButtonY);
    width = mPadRow->Position().mX + mPadRow->Width() + kXYPadPanelGap;
  }
  SetContentWidth(width, width - kHeaderWidthReserve);
}

void TXYPadDeviceView::OnShowSetupClick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TObservableBaseType<bool>& shown = PadDevice()->mSlidersVisible;
  // Writes only on a real change, so a click in a state already reached sets nothing. The layout
  // is not touched here: the value's notifier runs UpdateLayout.
  if (!shown.Value()) {
    shown.SetValue(true);
  }
}

void TXYPadDeviceView::OnHideSetupClick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TObservableBaseType<bool>& shown = PadDevice()->mSlidersVisible;
  if (shown.Value()) {
    shown.SetValue(false);
  }
}

void TXYPadDeviceView::FollowAutoReset() {
  const bool on = PadDevice()->mResetOnRelease.Value();
  // Goes on only when the state really flips, so a repeated notification with the same value does
  // not pull the pad away from where the user holds it.
  if (!AssignIfChanged(mPad->mSpringBack, on)) {
    return;
  }
  if (on) {
    MovePadToSnapBack();
  }
}

void TXYPadDeviceView::OnSnapBackValueChanged(TObservable*, int code) {
  // This notifier gets every code the value sends, so the others are filtered out. With spring
  // back off, editing a snap-back value leaves the pad where it is.
  if (code == TObservable::kDidChange && mPad && mPad->mSpringBack) {
    MovePadToSnapBack();
  }
}

void TXYPadDeviceView::MovePadToSnapBack() {
  const TObservableBaseType<float>* x = mPad->mRestXSource.Get();
  const TObservableBaseType<float>* y = mPad->mRestYSource.Get();
  // A missing rest source falls back to 0.5, the middle of the 0 to 1 range, so the pad returns to
  // its centre on that axis.
  mPad->SetX(x ? x->Value() : 0.5f);
  mPad->SetY(y ? y->Value() : 0.5f);
  mPad->Invalidate();
}

void TXYPadDeviceView::OnXLinkChanged() {
  RefreshDestinationTexts(0);
}

void TXYPadDeviceView::OnYLinkChanged() {
  RefreshDestinationTexts(1);
}

void TXYPadDeviceView::RefreshDestinationTexts(int link) {
  const TMetaDeviceLinkViewCreator& creator = *LinkViewCreators().at(static_cast<size_t>(link));
  // The texts depend on the link's converters and not on the slider's own value, which has not
  // changed, so they must be rewritten by hand. Either slider may be null.
  for (TFilterDeviceSlider* slider : {creator.MinSlider(), creator.MaxSlider()}) {
    if (slider) {
      RefreshSliderValueText(*slider);
    }
  }
}
