/*
 * Builds the multiband send's controls and keeps them in step with the device. Widgets write to
 * the device, and the device's notifiers call the Update methods, which read it again and adjust
 * choosers, icons and frame width; the arrows work the same way, through the device's graph flag.
 * The band number travels as a template argument in the chooser delegates and as a plain index
 * elsewhere. What the constructor registers on the device the destructor takes back, while the
 * view still holds its reference.
 */
#include "views/devices/routing/CrossoverDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MultiSendDeviceOutput.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/routing/CrossoverResponseView.h"
#include "views/devices/routing/SendDeviceView.h"

namespace {

// Three band rows of 18 and the graph's 90 come to 144, more than this length, so the graph cannot
// go below the controls.
constexpr int kCrossoverViewWrapLength = 98;
constexpr int kCrossoverViewColumnGap = 4;
constexpr int kCrossoverViewSideMargin = 4;
constexpr int kCrossoverViewCheckStyle = 5;
constexpr int kCrossoverViewIconMargin = 2;
constexpr int kCrossoverViewTypeLabelWidth = 40;

// The status comes out as const, but adding and removing a notifier needs a mutable observable.
// The cast serves just that; the status itself is not written through it.
TObservableBaseType<TString>& CrossoverViewStatus(const TMultiSendDeviceOutput& output) {
  return const_cast<TObservableBaseType<TString>&>(output.ReceiverStatus());
}

}  // namespace

// The band is a template argument so that each instance has the bare int() signature that the
// chooser's delegate takes.
template <int kBand>
int TCrossoverDeviceView::BandReceiverIndex() const {
  return mCrossover->Output(kBand).ReceiverIndex();
}

// Works from the inside out: a rack is filled and laid out before its width is read, the frame
// takes its width from the content, and the first updates come last because they reach into
// choosers, icons, arrows and graph.
TCrossoverDeviceView::TCrossoverDeviceView(TCrossoverDevice* device) : TFilterDeviceView(device), mCrossover(device) {
  // 1. The content: the controls, then the graph, which the wrap puts right of them.
  mContentRack = new TColumnRack(1, kCrossoverViewWrapLength);
  mContentRack->SetMargins(kCrossoverViewSideMargin, kCrossoverViewSideMargin, 0, 0);
  mContentRack->SetSpacing(kCrossoverViewColumnGap, 0);
  mControlsRack = new TRowRack(1, kCrossoverViewWrapLength);
  mControlsRack->SetUniformMargin(0);
  mControlsRack->SetSpacing(0, 0);

  // A loop variable cannot be a template argument, so these two tables turn the band of the loop
  // below into the matching instance. A change of kBands needs entries here as well.
  const TDelegate<int()> getters[kBands] = {{this, &TCrossoverDeviceView::BandReceiverIndex<0>},
                                            {this, &TCrossoverDeviceView::BandReceiverIndex<1>},
                                            {this, &TCrossoverDeviceView::BandReceiverIndex<2>}};
  const TDelegate<void(int)> setters[kBands] = {{this, &TCrossoverDeviceView::SetBandReceiverIndex<0>},
                                                {this, &TCrossoverDeviceView::SetBandReceiverIndex<1>},
                                                {this, &TCrossoverDeviceView::SetBandReceiverIndex<2>}};
  for (int band = 0; band < kBands; ++band) {
    TMultiSendDeviceOutput& output = device->Output(band);
    const TPtr<TRowRack> row = new TRowRack();
    row->SetUniformMargin(0);
    row->SetSpacing(0, 0);
    const TPtr<TFilterDeviceSlider> amount = new TFilterDeviceSlider(&output.Amount(), 0);
    AppendChildView(*row, amount.Get());

    TPtr<TSwitchButton<bool>>& mute = mMuteSwitches[size_t(band)];
    mute = new TSwitchButton<bool>(&output.mMuteSource, kCrossoverViewCheckStyle);
    mute->SetButtonBitmaps(nullptr, nullptr, false);
    mute->SetTexts(ExpandProductPlaceholders(u"Mute"), ExpandProductPlaceholders(u"Keep"));
    mute->SetSize(kMuteSwitchWidth, kRowHeight);
    AppendChildView(*row, mute.Get());

    TPtr<TPopUpMenu>& chooser = mReceiverPopUps[size_t(band)];
    chooser = NewSendReceiverPopUp(this, output, getters[band], setters[band], kReceiverWidth);
    AppendChildView(*row, chooser.Get());
    AppendChildView(*row, NewEffectAutomationIndicator(&output.Receiver(), kIndicatorSize).Get());

    TPtr<TRecolorableBitmapView>& icon = mWarningIcons[size_t(band)];
    // The band is captured by value, since the loop variable is gone by the time the icon calls
    // back.
    icon = NewSendWarningIcon([this, band] { ShowReceiverWarning(band); });
    const TPtr<TColumnRack> iconWrapper = new TColumnRack();
    iconWrapper->SetUniformMargin(kCrossoverViewIconMargin);
    AppendChildView(*iconWrapper, icon.Get());
    AppendChildView(*row, iconWrapper.Get());
    AppendChildView(*mControlsRack, row.Get());
  }
  for (TFilterDeviceParameter* split : {&device->LowFrequency(), &device->HighFrequency()}) {
    const TPtr<TFilterDeviceSlider> slider = new TFilterDeviceSlider(split, 0);
    AppendChildView(*mControlsRack, slider.Get());
  }
  // Laid out before it is nested, so that its width is settled when the content rack places the
  // graph beside it. UpdateGraphVisibility reads the same width later.
  mControlsRack->LayoutChildren();
  AppendChildView(*mContentRack, mControlsRack.Get());
  mGraph = new TCrossoverResponseView(device);
  mGraph->SetSize(kGraphWidth, kGraphHeight);
  AppendChildView(*mContentRack, mGraph.Get());
  mContentRack->LayoutChildren();

  // 2. The frame.
  BuildFrame(mContentRack->Width(), -1);
  mContentRack->SetPosition(kEffectSliderColumnX, kEffectSliderColumnY);
  AddToContent(mContentRack.Get());

  // 3. Post-mixer option.
  const TPtr<TView> postPair = NewSendPostVolumeOption(*device, mPostVolumeSwitch);
  postPair->SetPosition(kOptionX, kPostVolumeY);
  AddToContent(postPair.Get());

  // 4. Type.
  mTypePopUp = new TPopUpMenu(&device->mCrossoverType);
  mTypePopUp->SetSize(kReceiverWidth, kRowHeight);
  mTypePopUp->SetTooltip(ExpandProductPlaceholders(u"Choose the crossover filter type."));
  const TPtr<TViewPair> typePair(
      new TViewPair(ExpandProductPlaceholders(u"Type"), mTypePopUp.Get(), kCrossoverViewTypeLabelWidth));
  typePair->SetPosition(kOptionX, kTypeY);
  AddToContent(typePair.Get());

  // 5. Arrows.
  TBitmap* right = SendViewIcon(u"Icons/ArrowRight.bmp");
  TBitmap* left = SendViewIcon(u"Icons/ArrowLeft.bmp");
  // The arrows start at the origin because their place depends on the controls' width;
  // UpdateGraphVisibility moves them.
  mShowGraphButton = ContentView()->AddBitmapButton({0, 0}, {kArrowWidth, kArrowHeight}, right, right,
                                                    [this] { ShowGraph(); }, nullptr);
  mHideGraphButton = ContentView()->AddBitmapButton({0, 0}, {kArrowWidth, kArrowHeight}, left, left,
                                                    [this] { HideGraph(); }, nullptr);

  // 6. Notifiers.
  device->mGraphVisible.AddDidChangeNotifier<&TCrossoverDeviceView::UpdateGraphVisibility>(this);
  // Each notifier added in this step needs its removal in the destructor, or the device would go
  // on calling a view that no longer exists.
  device->ReceiversChangedObservable().AddDidChangeNotifier<&TCrossoverDeviceView::UpdateReceiverLists>(this);
  for (int band = 0; band < kBands; ++band) {
    CrossoverViewStatus(device->Output(band))
        .AddDidChangeNotifier<&TCrossoverDeviceView::UpdateWarningIcons>(this);
  }

  // 7.
  UpdateGraphVisibility();
  // These first calls bring the new widgets to the device's present state; the notifiers take over
  // from the next change.
  UpdateWarningIcons();
  UpdateReceiverLists();
}

// Mirrors the constructor's registrations one for one. The device is still there to be
// unregistered from, because mCrossover is released after this body has run.
TCrossoverDeviceView::~TCrossoverDeviceView() {
  mCrossover->mGraphVisible.RemoveDidChangeNotifier<&TCrossoverDeviceView::UpdateGraphVisibility>(this);
  mCrossover->ReceiversChangedObservable()
      .RemoveDidChangeNotifier<&TCrossoverDeviceView::UpdateReceiverLists>(this);
  for (int band = 0; band < kBands; ++band) {
    CrossoverViewStatus(mCrossover->Output(band))
        .RemoveDidChangeNotifier<&TCrossoverDeviceView::UpdateWarningIcons>(this);
  }
}

void TCrossoverDeviceView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFilterDeviceView::OnSkinChanged();
  // The tint is put on each icon separately, so it has to be applied again for the new skin.
  for (const TPtr<TRecolorableBitmapView>& icon : mWarningIcons) {
    ColourSendWarningIcon(*icon);
  }
}

// The choosers arrive here through SetBandReceiverIndex. A band outside 0 to 2 is ignored.
void TCrossoverDeviceView::SetReceiverIndex(int band, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (band >= 0 && band < kBands) {
    SetSendReceiverIndex(mCrossover->Output(band), index);
  }
}

// The band must be 0 to 2; the icons' callbacks pass the index they were built with.
void TCrossoverDeviceView::ShowReceiverWarning(int band) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowSendReceiverWarning(mCrossover->Output(band));
}

void TCrossoverDeviceView::UpdateReceiverLists() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const std::vector<TString> names = SendReceiverNames(*mCrossover, true);
  for (const TPtr<TPopUpMenu>& chooser : mReceiverPopUps) {
    chooser->SetItems(names);
  }
  // The choosers hold positions in the list, and a new list can move a receiver: with one more
  // name in front, position 2 becomes 3. The linked values are therefore read again after the
  // items are set.
  RefreshLinkedValues();
}

// The notifier does not tell which band's status changed, so one change refreshes all three icons.
void TCrossoverDeviceView::UpdateWarningIcons() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (int band = 0; band < kBands; ++band) {
    UpdateSendWarningIcon(*mWarningIcons[size_t(band)], mCrossover->Output(band));
  }
}

void TCrossoverDeviceView::UpdateGraphVisibility() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool shown = mCrossover->mGraphVisible.Value();
  const int extra = shown ? mGraph->Width() : 0;
  // Graph and arrows follow one flag, so exactly one arrow shows at a time: the one that leads to
  // the other state.
  mGraph->SetVisible(shown);
  mShowGraphButton->SetVisible(!shown);
  mHideGraphButton->SetVisible(shown);
  const int controls = mControlsRack->Width();
  for (TButton* button : {mShowGraphButton, mHideGraphButton}) {
    // Both arrows share one spot at the right end of the controls, so the pointer rests on the
    // opposite arrow after a click. With controls 300 wide, x is 300 - 14 + 4 = 290; the 4 makes
    // up for the rack's left margin.
    button->SetPosition(controls - button->Width() + kCrossoverViewSideMargin, kArrowY);
  }
  // With controls 300 wide and the graph at 180, the content is 312 wide while the graph is hidden
  // and 492 while it is shown.
  SetContentWidth(controls + extra + kFrameExtra, -1);
}

// Writes the device's flag and nothing else; the view changes when the notifier calls
// UpdateGraphVisibility. The check spares the device a write that changes nothing.
void TCrossoverDeviceView::ShowGraph() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mCrossover->mGraphVisible.Value()) {
    mCrossover->mGraphVisible = true;
  }
}

void TCrossoverDeviceView::HideGraph() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mCrossover->mGraphVisible.Value()) {
    mCrossover->mGraphVisible = false;
  }
}
