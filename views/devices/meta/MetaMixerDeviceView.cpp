/*
 * Shows the mixer device: a destination row, three input rows with their weights, a weight graph
 * and an output meter. The constructor works from the inside out, filling the racks first, then
 * building the frame from their widths, and placing the captions once the boxes have their final
 * positions. The weight graph runs on its own: the weights' notifiers fill its cache and ask for a
 * redraw, and Draw turns the cache into segments. A change of the link's converters only makes the
 * two range boxes repaint.
 */
#include "views/devices/meta/MetaMixerDeviceView.h"

#include "app/graphics/surface/Surface.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Color.h"
#include "document/Observable.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/MetaMixerDevice.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/graphs/DeviceThemeColor.h"
#include "views/devices/meta/MetaDeviceLinkViewCreator.h"
#include "views/devices/meta/MetaDevicePanelParts.h"
#include "views/envelope_editor/ParameterAutomationView.h"

#include <cmath>

namespace {

constexpr int kMetaMixerSliderLabelWidth = 40;
constexpr int kMetaMixerWeightTextWidth = 50;
constexpr int kMetaMixerWeightBoxWidth = 90;
constexpr int kMetaMixerRowHeight = 18;
constexpr int kMetaMixerIndicatorSize = 12;
constexpr int kMetaMixerIndicatorMargin = 3;
constexpr int kMetaMixerRightColumnY = 13;
constexpr int kMetaMixerCaptionHeight = 18;
constexpr int kMetaMixerScalingCaptionGap = 17;
constexpr const char16_t* kMetaMixerLetters[] = {u"A", u"B", u"C"};
constexpr const char16_t* kMetaMixerWeightNames[] = {u"Weight A", u"Weight B", u"Weight C"};

TPtr<TRowRack> NewMetaMixerPlainRow() {
  TPtr<TRowRack> row = new TRowRack();
  row->SetUniformMargin(0);
  row->SetSpacing(0, 0);
  return row;
}

// The blended inner background with its outline.
void DrawMetaMixerInner(TSurface& port, const TRectT<int>& inner, float backgroundShare) {
  TColor fill = DeviceThemeColor(&TSkinColors::mMain_Back);
  fill.Blend(DeviceThemeColor(&TSkinColors::mAutomation_Line_Fill), backgroundShare);
  port.FillRect(inner, fill, 1.0f);
  port.DrawRect(inner, DeviceThemeColor(&TSkinColors::mAutomation_Line_Edge), 1.0f);
}

}  // namespace

// ---- the weight graph

TMetaMixerWeightGraphView::TMetaMixerWeightGraphView(TMetaMixerDevice* device) : mDevice(device) {
  SetSize(kWidth, kHeight);
  SetTooltip(ExpandProductPlaceholders(u"Output = A*WeightA + B*WeightB + C*WeightC) / (WeightA + WeightB + WeightC)."));
  // The weights are not read here. The cache starts at 0 and OnWeightChanged is the one place that
  // fills it.
  for (int i = 0; i < 3; ++i) {
    device->WeightParameter(i).mValue.AddNotifier(this, &TMetaMixerWeightGraphView::OnWeightChanged);
  }
}

TMetaMixerWeightGraphView::~TMetaMixerWeightGraphView() {
  // The device is held weakly and may be gone before the view; then there is nothing left to
  // unregister from.
  if (TMetaMixerDevice* device = mDevice.Get()) {
    for (int i = 0; i < 3; ++i) {
      device->WeightParameter(i).mValue.RemoveNotifier(this, &TMetaMixerWeightGraphView::OnWeightChanged);
    }
  }
}

void TMetaMixerWeightGraphView::OnWeightChanged(TObservable* sender, int code) {
  TMetaMixerDevice* device = mDevice.Get();
  // Code 0 and kDidChange both lead to reading the value; other notices are dropped, as is
  // whatever arrives once the device is gone.
  if (!device || (code != 0 && code != TObservable::kDidChange)) {
    return;
  }
  for (int i = 0; i < 3; ++i) {
    // One handler serves three weights, so the sender's address tells which cache entry to renew.
    // The other two keep their values.
    if (sender == &device->WeightParameter(i).mValue) {
      mWeights[size_t(i)] = device->WeightParameter(i).mValue.Value();
      Invalidate();
      return;
    }
  }
}

bool TMetaMixerWeightGraphView::HasOutput(const std::array<float, 3>& weights) {
  // Only the sum counts, so weights of -1, 0 and 2 still have output. One weight that is infinite
  // or not a number spoils the sum and gives false, and so does a sum that overflows.
  const float sum = weights[0] + weights[1] + weights[2];
  return std::isfinite(sum) && sum > 0.0f;
}

std::vector<TMetaMixerWeightGraphView::TSegment> TMetaMixerWeightGraphView::Segments(
    const std::array<float, 3>& weights, int innerWidth) {
  std::vector<TSegment> segments;
  // This check also guards the division below, which needs a sum above 0.
  if (!HasOutput(weights)) {
    return segments;
  }
  const float sum = weights[0] + weights[1] + weights[2];
  int offset = 0;
  for (int i = 0; i < 3; ++i) {
    // Weights 1, 1, 2 over a width of 113 have the sum 4 and shares of 28.25, 28.25 and 56.5. Cut
    // to whole pixels they are 28, 28 and 56 at offsets 0, 28 and 56, which leaves one pixel free
    // on the right. A very small sum can make 1 / sum infinite, and isfinite must catch that
    // before the cast to int, which is undefined for such values.
    const float share = (1.0f / sum) * weights[size_t(i)] * float(innerWidth);
    // A negative weight beside larger ones would make a negative share: no segment.
    const int width = std::isfinite(share) && share > 0.0f ? int(share) : 0;
    // A weight without a visible pixel takes no place, but the others keep their own index:
    // weights 0, 1, 1 put B at offset 0, still lettered B.
    if (width <= 0) {
      continue;
    }
    segments.push_back({i, offset, width});
    offset += width;
  }
  return segments;
}

void TMetaMixerWeightGraphView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  const TColor back = DeviceThemeColor(&TSkinColors::mMain_Back);
  const TColor edge = DeviceThemeColor(&TSkinColors::mAutomation_Line_Edge);
  const TColor font = DeviceThemeColor(&TSkinColors::mMain_Font);
  port.FillRect(rect, back, 1.0f);
  // Leaves a border one pixel wide on each side, so 115 by 51 becomes an inner area of 113 by 49.
  // Segment offsets count from its left edge.
  const TRectT<int> inner{rect.mX + 1, rect.mY + 1, rect.mWidth - 2, rect.mHeight - 2};
  if (!HasOutput(mWeights)) {
    DrawMetaMixerInner(port, inner, 0.75f);
    const TString text(u"No output");
    port.DrawText({inner.mWidth / 2 + inner.mX - port.TextWidth(text, 0) / 2,
                   inner.mHeight / 2 + inner.mY - port.TextHeight(text, 0)},
                  text, font, 0);
    return;
  }
  DrawMetaMixerInner(port, inner, 0.5f);
  for (const TSegment& segment : Segments(mWeights, inner.mWidth)) {
    const int o = segment.mOffset;
    const int x0 = inner.mX + o;
    // The first segment starts at the outline and needs a single edge line. Each later one opens
    // with a gap of three columns, edge, background, edge: at offset 28 these are the inner
    // columns 27, 28 and 29.
    if (o == 0) {
      port.DrawVerticalLine({x0, inner.mY}, inner.mHeight, edge, 1.0f);
    } else {
      port.DrawVerticalLine({x0 - 1, inner.mY}, inner.mHeight, edge, 1.0f);
      port.DrawVerticalLine({x0, inner.mY}, inner.mHeight, back, 1.0f);
    }
    if (o > 0 && o < inner.mWidth) {
      port.DrawVerticalLine({x0 + 1, inner.mY}, inner.mHeight, edge, 1.0f);
    }
    const TString letter(kMetaMixerLetters[segment.mWeight]);
    const int letterWidth = port.TextWidth(letter, 0);
    // The letter needs one pixel more than its own width: a letter 7 wide appears from a segment
    // width of 8 on. Narrower segments stay blank.
    if (segment.mWidth >= letterWidth + 1) {
      port.DrawText({segment.mWidth / 2 + o + inner.mX - letterWidth / 2,
                     inner.mHeight / 2 + inner.mY - port.TextHeight(letter, 0)},
                    letter, font, 0);
    }
  }
}

// ---- the view

TMetaMixerDeviceView::TMetaMixerDeviceView(TMetaMixerDevice* device) : TMetaDeviceView(device) {
  // Link 0 is taken without a check, so the device must not be null and must have at least one
  // link.
  TMetaDeviceLinkViewCreator& creator = *LinkViewCreators()[0];
  const TPtr<TColumnRack> main = NewMetaPlainColumn(4, 4);
  AppendSpacer(*main, 1, 9);
  AppendChildView(*main, creator.CreateCompactDestinationRow().Get());
  AppendSpacer(*main, 1, 9);

  const TPtr<TRowRack> body = NewMetaMixerPlainRow();
  const TPtr<TColumnRack> inputs = NewMetaPlainColumn(0, 0);
  const char16_t* pairTooltips[] = {u"Determines how much of Input A is mixed into the final output.",
                                    u"Determines how much of Input B is mixed into the final output.",
                                    u"Determines how much of Input C is mixed into the final output."};
  for (int i = 0; i < 3; ++i) {
    const TPtr<TRowRack> row = NewMetaMixerPlainRow();
    const TPtr<TFilterDeviceSlider> slider = new TFilterDeviceSlider(&device->InputParameter(i), 0);
    slider->SetLabelWidth(kMetaMixerSliderLabelWidth);
    slider->UpdateLabelTooltip();
    slider->Layout();
    slider->SetTooltip(
        ExpandProductPlaceholders(u"Connect the outputs of other Meta Devices to these inputs, then mix them together "
                   u"using the Weight controls."));
    AppendChildView(*row, slider.Get());
    mInputSliders[size_t(i)] = slider.Get();
    AppendSpacer(*row, 10, 1);

    TFilterDeviceParameter& weight = device->WeightParameter(i);
    const TPtr<TView> text = new TView();
    text->SetSize(kMetaMixerWeightTextWidth, kMetaMixerRowHeight);
    text->AddTextView({0, 0}, {kMetaMixerWeightTextWidth, kMetaMixerRowHeight},
                      ExpandProductPlaceholders(kMetaMixerWeightNames[i]), 1, 1, 0);
    const TPtr<TFilterDeviceValueBox> box = new TFilterDeviceValueBox(&weight);
    box->SetSize(kMetaMixerWeightBoxWidth, kMetaMixerRowHeight);
    mWeightBoxes[size_t(i)] = box.Get();
    const TPtr<TViewPair> pair = new TViewPair(text.Get(), box.Get(), 0);
    pair->SetTooltip(ExpandProductPlaceholders(pairTooltips[i]));
    AppendChildView(*row, pair.Get());

    const TPtr<TColumnRack> indicatorColumn = new TColumnRack();
    // A margin of 3 on both sides of the 12 pixel indicator adds up to 18, the height of the row.
    indicatorColumn->SetUniformMargin(kMetaMixerIndicatorMargin);
    indicatorColumn->SetSpacing(0, 0);
    const TPtr<TView> indicator = CreateParameterAutomationView(&weight);
    indicator->SetSize(kMetaMixerIndicatorSize, kMetaMixerIndicatorSize);
    AppendChildView(*indicatorColumn, indicator.Get());
    AppendChildView(*row, indicatorColumn.Get());
    AppendChildView(*inputs, row.Get());
  }
  AppendChildView(*body, inputs.Get());
  mWeightGraph = new TMetaMixerWeightGraphView(device);
  AppendChildView(*body, mWeightGraph.Get());
  AppendChildView(*main, body.Get());
  main->SetPosition(0, kMetaMainColumnY);

  const TPtr<TColumnRack> right = NewMetaPlainColumn(4, 4);
  AppendChildView(*right, creator.CreateOutputMeter().Get());
  // The right column starts where the main one ends, so main must hold all its children before its
  // width is read here and for the frame.
  right->SetPosition(main->Width(), kMetaMixerRightColumnY);

  BuildFrame(right->Width() + main->Width(), -1);
  // The content view belongs to the frame, so the columns can only go in after BuildFrame.
  AddToContent(main.Get());
  AddToContent(right.Get());

  // The captions stand over the boxes wherever the racks put them.
  const TPointT<int> origin = ContentView()->AbsolutePosition();
  auto captionAt = [&](int index, const TView& box, int x, const char16_t* text) {
    const TPointT<int> at = box.AbsolutePosition();
    mRangeCaptions[size_t(index)] =
        ContentView()->AddTextView({x - origin.mX, at.mY - origin.mY - kMetaMixerCaptionHeight},
                                   {box.Width(), kMetaMixerCaptionHeight}, ExpandProductPlaceholders(text), 1, 1, 0);
  };
  const TView& minimum = *creator.MinValueBox();
  const TView& maximum = *creator.MaxValueBox();
  captionAt(0, minimum, minimum.AbsolutePosition().mX, u"Min");
  captionAt(1, maximum, maximum.AbsolutePosition().mX, u"Max");
  // This caption has no box of its own to measure. It stands 17 pixels right of the Max box and
  // borrows that box's width and height position.
  captionAt(2, maximum, maximum.AbsolutePosition().mX + maximum.Width() + kMetaMixerScalingCaptionGap, u"Scaling");

  device->Link(0).ConvertersChangedObservable().AddDidChangeNotifier<&TMetaMixerDeviceView::OnLinkChanged>(
      this);
  RebuildAllMenus();
}

void TMetaMixerDeviceView::OnLinkChanged() {
  TMetaDeviceLinkViewCreator& creator = *LinkViewCreators()[0];
  // The boxes are only marked for repainting, their values are left alone. A box the creator does
  // not have is passed over.
  if (TView* minimum = creator.MinValueBox()) {
    minimum->Invalidate();
  }
  if (TView* maximum = creator.MaxValueBox()) {
    maximum->Invalidate();
  }
}
