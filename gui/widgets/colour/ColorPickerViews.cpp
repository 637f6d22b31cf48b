/*
 * Edits one colour through sliders, boxes, a pad and swatches, holding it as RGB and HSV floats at
 * the same time. A slider or box reaches SetComponent through its linked value; there the other
 * model is derived from the edited one, and WriteColour stores the result in the bound value. The
 * pad takes the same way through SetHueAndValue, while a swatch writes the bound value directly.
 * The bound value then notifies both frame and pad, and a flag in the frame and two counters in
 * the pad keep each from treating its own write as a change from outside.
 */
#include "gui/widgets/colour/ColorPickerViews.h"

#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/Window.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/HexCharConverter.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"

#include <algorithm>
#include <cmath>

namespace {

// BuildLayout indexes the palette from 0 to 15, so a palette that is not null must hold at least
// this many colours.
constexpr int kColorPickerPaletteCount = 16;
constexpr int kColorPickerUserColourCount = 32;
constexpr TPointT<int> kColorPickerSwatchSize{17, 9};
constexpr TPointT<int> kColorPickerPadSize{102, 86};

// A component's float and its setter, as the linked values reach them.
struct TColorPickerAccess {
  float (TColorPickerMainFrameView::*mGetter)() const;
  void (TColorPickerMainFrameView::*mSetter)(float);
};

// Red, green and blue come first in the enum, so one comparison picks the hex text for them. The
// others get a decimal converter without fraction digits, whose range ends at 360 for hue and at
// 100 for saturation and value, although the linked values themselves run from 0 to 1.
TPtr<TValueConverter<float>> ColorPickerConverter(int component) {
  if (component <= TColorPickerMainFrameView::kBlue) {
    return TPtr<TValueConverter<float>>(new THexCharConverter(false));
  }
  const float top = component == TColorPickerMainFrameView::kHue ? 360.0f : 100.0f;
  return TPtr<TValueConverter<float>>(
      new TValueConverter<float>({0.0f, top}, TString(), TString(), TString(u"%.0f"), TString(u"%f")));
}

// Returns the rack it was given so that SetSpacing can be chained to the call.
TRackView* ColorPickerRack(TRackView* rack, int left = 0) {
  rack->SetUniformMargin(0);
  rack->SetMargins(left, 0, 0, 0);
  return rack;
}

}  // namespace

// ---- the frame

TColorPickerMainFrameView::TColorPickerMainFrameView(TWindow* window, TValue<TColor>* colour,
                                                     TObservableBaseType<TColor>* palette)
    : mWindow(window), mColour(colour), mPalette(palette) {
  // The floats must be filled before the layout is built, because the linked values made there
  // read them through the getters. Without a colour the frame starts at black.
  FillFromColour(colour ? colour->Value() : TColor(0, 0, 0));
  BuildLayout();
  if (colour) {
    colour->AddNotifier(this, &TColorPickerMainFrameView::OnColourChanged);
  }
}

// The colour is held weakly and may be gone by now; if it still lives, the notifier must be taken
// off or it would call into a dead frame.
TColorPickerMainFrameView::~TColorPickerMainFrameView() {
  if (TValue<TColor>* colour = mColour.Get()) {
    colour->RemoveNotifier(this, &TColorPickerMainFrameView::OnColourChanged);
  }
}

void TColorPickerMainFrameView::BuildLayout() {
  using TAccessor = TLinkedViewValue<float>;
  // The rows must stay in the order of EComponent: the loop below uses the row number as the
  // component index for mValues, and the sliders, boxes and letters use the same index.
  const TColorPickerAccess access[kComponentCount] = {
      {&TColorPickerMainFrameView::Red, &TColorPickerMainFrameView::SetRed},
      {&TColorPickerMainFrameView::Green, &TColorPickerMainFrameView::SetGreen},
      {&TColorPickerMainFrameView::Blue, &TColorPickerMainFrameView::SetBlue},
      {&TColorPickerMainFrameView::Hue, &TColorPickerMainFrameView::SetHue},
      {&TColorPickerMainFrameView::Saturation, &TColorPickerMainFrameView::SetSaturation},
      {&TColorPickerMainFrameView::Value, &TColorPickerMainFrameView::SetValue},
  };
  // These come first because the pad, sliders and boxes built below are handed the pointers.
  for (int i = 0; i < kComponentCount; ++i) {
    mValues[i] = new TAccessor(this, TAccessor::TGetter(this, access[i].mGetter),
                               TAccessor::TSetter(this, access[i].mSetter));
  }

  TPtr<TUniformedColumnRack> outer = new TUniformedColumnRack();
  outer->SetBackgroundStyle(3);
  outer->SetMargins(2, 4, 4, 4);
  outer->SetSpacing(4, 4);

  TPtr<TUniformedRowRack> top = new TUniformedRowRack();
  ColorPickerRack(top.Get());
  // This upright slider is separate from the one in mSliders[kSaturation]. Both work on the same
  // linked value, so either one ends in SetComponent(kSaturation, ...).
  TPtr<TMiniSlider<float>> saturation = new TMiniSlider<float>(mValues[kSaturation], {0.0f, 1.0f}, 1.0f, 0);
  saturation->SetSize(14, 86);
  top->InsertChild(saturation.Get(), top->ChildCount());
  top->AddEmptyView({4, 1});
  mPad = new TColorPickerXYPadView(mColour.Get(), mValues[kSaturation], this);
  mPad->SetSize(kColorPickerPadSize.mX, kColorPickerPadSize.mY);
  top->InsertChild(mPad.Get(), top->ChildCount());
  top->AddEmptyView({8, 1});
  TPtr<TColumnRack> paletteRack = new TColumnRack(1, 88);
  ColorPickerRack(paletteRack.Get())->SetSpacing(2, 2);
  for (int i = 0; i < kColorPickerPaletteCount; ++i) {
    // With no palette the swatch gets a null value: it still takes its place in the rack, but
    // draws nothing and changes nothing on a click.
    TPtr<TControl> swatch = new TColorPickerSwatchView(mColour.Get(), mPalette ? &mPalette[i] : nullptr);
    swatch->SetSize(kColorPickerSwatchSize.mX, kColorPickerSwatchSize.mY);
    paletteRack->InsertChild(swatch.Get(), paletteRack->ChildCount());
    mPaletteSwatches.push_back(swatch);
  }
  top->InsertChild(paletteRack.Get(), top->ChildCount());
  top->AddEmptyView({8, 1});
  TPtr<TRowRack> userRack = new TRowRack(1, 76);
  ColorPickerRack(userRack.Get())->SetSpacing(2, 2);
  TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  for (int i = 0; i < kColorPickerUserColourCount; ++i) {
    // Without preferences, or with fewer than 32 stored colours, the remaining swatches get null
    // and stay blank, so the layout is the same size in every case.
    TValue<TColor>* user =
        prefs && i < prefs->mColorPickerUserColors.Count() ? prefs->mColorPickerUserColors.At(i) : nullptr;
    TPtr<TControl> swatch = new TColorPickerSwatchView(mColour.Get(), user);
    swatch->SetSize(kColorPickerSwatchSize.mX, kColorPickerSwatchSize.mY);
    userRack->InsertChild(swatch.Get(), userRack->ChildCount());
    mUserSwatches.push_back(swatch);
  }
  top->InsertChild(userRack.Get(), top->ChildCount());
  outer->InsertChild(top.Get(), outer->ChildCount());

  TPtr<TUniformedRowRack> bottom = new TUniformedRowRack();
  ColorPickerRack(bottom.Get())->SetSpacing(4, 4);
  static const char16_t* const kLetters[kComponentCount] = {u"R", u"G", u"B", u"H", u"S", u"V"};
  // 9 wide, or wider where the font's widest letter would not fit: a label view cuts a text
  // that does not fit, and a cut letter shows nothing at all.
  int labelWidth = 9;
  for (const char16_t* letter : kLetters) {
    labelWidth = std::max(labelWidth, StaticTextWidth(TString(letter), 0) + 1);
  }
  for (int group = 0; group < 2; ++group) {
    TPtr<TUniformedColumnRack> column = new TUniformedColumnRack();
    ColorPickerRack(column.Get(), 1)->SetSpacing(2, 2);
    // Group 0 covers components 0 to 2 (red, green, blue) and group 1 covers 3 to 5 (hue,
    // saturation, value), one column each.
    for (int i = group * 3; i < group * 3 + 3; ++i) {
      TPtr<TRowRack> row = new TRowRack(0, 0);
      ColorPickerRack(row.Get())->SetSpacing(0, 0);
      TPtr<TTextView> label = new TTextView(TString(kLetters[i]), 1, 0, 0);
      label->SetSize(labelWidth, 14);
      row->InsertChild(label.Get(), row->ChildCount());
      mSliders[i] = new TMiniSlider<float>(mValues[i], {0.0f, 1.0f}, 1.0f, 0);
      mSliders[i]->SetSize(84, 14);
      row->InsertChild(mSliders[i].Get(), row->ChildCount());
      mBoxes[i] = new TValueBox<float>(mValues[i], {0.0f, 1.0f});
      mBoxes[i]->SetValueConverter(ColorPickerConverter(i).Get());
      mBoxes[i]->ArrowPair()->SetVisible(false);
      mBoxes[i]->SetSize(group == 0 ? 22 : 28, 14);
      // Each box reports its edit changes here, so that the window stops passing keys to its
      // parent while a number is being typed.
      mBoxes[i]->Dragger()->mEditNotification =
          TDelegate<void()>(this, &TColorPickerMainFrameView::UpdateKeyForwarding);
      row->InsertChild(mBoxes[i].Get(), row->ChildCount());
      column->InsertChild(row.Get(), column->ChildCount());
    }
    bottom->InsertChild(column.Get(), bottom->ChildCount());
  }
  outer->InsertChild(bottom.Get(), outer->ChildCount());

  InsertChild(outer.Get(), ChildCount());
  // Read last, once everything is in the outer rack, so that the frame takes the size of the
  // complete layout.
  SetSize(outer->Width(), outer->Height());
}

float TColorPickerMainFrameView::Component(int component) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  switch (component) {
    case kRed:
      return mRgb.mRed;
    case kGreen:
      return mRgb.mGreen;
    case kBlue:
      return mRgb.mBlue;
    case kHue:
      return mHsv.mHue;
    case kSaturation:
      return mHsv.mSaturation;
    // An index outside the named cases reads the HSV value; SetComponent falls back in the same
    // way.
    default:
      return mHsv.mValue;
  }
}

// Only the edited model is changed directly and the other is recomputed from it, so the two always
// describe one colour afterwards. From black, setting red to 1 gives RGB (1, 0, 0) and HSV (0, 1,
// 1).
void TColorPickerMainFrameView::SetComponent(int component, float value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  switch (component) {
    case kRed:
      mRgb.mRed = value;
      break;
    case kGreen:
      mRgb.mGreen = value;
      break;
    case kBlue:
      mRgb.mBlue = value;
      break;
    case kHue:
      mHsv.mHue = value;
      break;
    case kSaturation:
      mHsv.mSaturation = value;
      break;
    default:
      mHsv.mValue = value;
      break;
  }
  if (component <= kBlue) {
    mHsv = RgbToHsvCore(mRgb);
    WriteColour(ColorFromFloatRgb(mRgb));
  } else {
    // mHsv itself is not recomputed here. With hue 0.5, value 0.8 and saturation set to 0, the RGB
    // becomes (0.8, 0.8, 0.8), a grey that carries no hue, yet mHsv keeps 0.5 and raising the
    // saturation again brings the old hue back.
    mRgb = HsvToRgb(mHsv);
    WriteColour(ColorFromHsv(mHsv.mHue, mHsv.mSaturation, mHsv.mValue));
  }
}

// Sets both floats before one single write. Two SetComponent calls would publish an intermediate
// colour with the new hue and the old value.
void TColorPickerMainFrameView::SetHueAndValue(float hue, float value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mHsv.mHue = hue;
  mHsv.mValue = value;
  mRgb = HsvToRgb(mHsv);
  WriteColour(ColorFromHsv(mHsv.mHue, mHsv.mSaturation, mHsv.mValue));
}

void TColorPickerMainFrameView::WriteColour(const TColor& colour) {
  TValue<TColor>* value = mColour.Get();
  if (!value) {
    return;
  }
  // SetValue notifies OnColourChanged, which would refill the floats from the stored colour and
  // lose what it cannot hold, such as the hue of a grey. The earlier flag is restored rather than
  // cleared, so that a nested write does not end the protection of the outer one.
  const bool wasUpdating = mUpdating;
  mUpdating = true;
  value->SetValue(colour);
  mUpdating = wasUpdating;
}

// Maps the 0..255 channels to 0..1, so 51 becomes 0.2. It sets only the floats and writes nothing
// back to the colour.
void TColorPickerMainFrameView::FillFromColour(const TColor& colour) {
  mRgb = {float(colour.mRed) / 255.0f, float(colour.mGreen) / 255.0f, float(colour.mBlue) / 255.0f};
  mHsv = RgbToHsv(colour);
}

void TColorPickerMainFrameView::OnColourChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange || mUpdating) {
    return;
  }
  if (TValue<TColor>* value = mColour.Get()) {
    FillFromColour(value->Value());
  }
}

void TColorPickerMainFrameView::UpdateKeyForwarding() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  bool editing = false;
  for (const TPtr<TValueBox<float>>& box : mBoxes) {
    // All boxes are asked, not just the one that reported, so the result does not depend on which
    // box stopped or started editing first. The null test covers boxes that have not been created
    // yet.
    editing = editing || (box && box->Dragger()->IsEditing());
  }
  if (TWindow* window = mWindow.Get()) {
    window->SetForwardsKeysToParent(!editing);
  }
}

// ---- the pad

TColorPickerXYPadView::TColorPickerXYPadView(TValue<TColor>* colour, TValue<float>* saturation,
                                             TColorPickerMainFrameView* frame)
    : TXYPadView<float>(nullptr, nullptr, {0.0f, 1.0f}, {0.0f, 1.0f}, 0.0f, 0.0f),
      mSaturation(saturation),
      mColour(colour),
      mFrame(frame) {
  const THsvColor hsv = RgbToHsv(colour ? colour->Value() : TColor(0, 0, 0));
  // The sources are seeded silently and before the notifiers are added, so opening the pad does
  // not write a colour.
  mXSource.SetValueSilently(hsv.mHue);
  mYSource.SetValueSilently(hsv.mValue);
  // The base was constructed with null sources because these two members do not exist until the
  // base constructor has finished; only now can it be given their addresses.
  Setup(&mXSource, &mYSource, {0.0f, 1.0f}, {0.0f, 1.0f}, 0.0f, 0.0f);
  SetSize(kColorPickerPadSize.mX, kColorPickerPadSize.mY);
  mXSource.AddNotifier(this, &TColorPickerXYPadView::OnSourceChanged);
  mYSource.AddNotifier(this, &TColorPickerXYPadView::OnSourceChanged);
  if (saturation) {
    // The background depends on the saturation, so a change of it must cause a repaint even when
    // hue and value stay put.
    saturation->AddDidChangeNotifier<&TColorPickerXYPadView::Invalidate>(this);
  }
  if (colour) {
    colour->AddNotifier(this, &TColorPickerXYPadView::OnColourChanged);
  }
}

TColorPickerXYPadView::~TColorPickerXYPadView() {
  mXSource.RemoveNotifier(this, &TColorPickerXYPadView::OnSourceChanged);
  mYSource.RemoveNotifier(this, &TColorPickerXYPadView::OnSourceChanged);
  if (TValue<float>* saturation = mSaturation.Get()) {
    saturation->RemoveDidChangeNotifier<&TColorPickerXYPadView::Invalidate>(this);
  }
  if (TValue<TColor>* colour = mColour.Get()) {
    colour->RemoveNotifier(this, &TColorPickerXYPadView::OnColourChanged);
  }
}

void TColorPickerXYPadView::OnSourceChanged(TObservable* sender, int code) {
  // Changes made by OnColourChanged are ignored here, since they come from the colour and must not
  // be written back to it.
  if (code != TObservable::kDidChange || !mColour.Get() || mSyncing > 0) {
    return;
  }
  // While this is above zero OnColourChanged leaves the sources alone. Otherwise the written
  // colour would come back and replace the pad's position; at value 0 the colour is black and its
  // hue would be lost.
  ++mPushing;
  if (TColorPickerMainFrameView* frame = mFrame.Get()) {
    frame->SetHueAndValue(mXSource.Value(), mYSource.Value());
  }
  --mPushing;
}

void TColorPickerXYPadView::OnColourChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange || mPushing > 0) {
    return;
  }
  TValue<TColor>* colour = mColour.Get();
  if (!colour) {
    return;
  }
  // The sources are set one after the other, and the first notifies while the second is still old.
  // Going from hue 0, value 1 to hue 0.5, value 0.2, the pair briefly reads (0.5, 1); without the
  // counter that mixture would be written to the colour.
  ++mSyncing;
  const THsvColor hsv = RgbToHsv(colour->Value());
  mXSource.SetValue(hsv.mHue);
  mYSource.SetValue(hsv.mValue);
  --mSyncing;
}

void TColorPickerXYPadView::DrawBackground(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TValue<float>* saturationValue = mSaturation.Get();
  const float saturation = saturationValue ? saturationValue->Value() : 1.0f;
  // Scale and clip are saved because the image is drawn in device pixels with the scale reset.
  // They are restored at the end on every path, also when the pad has no area.
  const TRatio ratio = port.ScaleRatio();
  const TRectT<int> clip = port.ClipRect();
  TRectT<int> device = AbsoluteRect();
  port.ResetScale(&device);
  const int width = device.mWidth;
  const int height = device.mHeight;
  if (width > 0 && height > 0) {
    TGraphPort* graphPort = TGraphPort::Instance();
    // A failed create or lock leaves mImage null, which counts as stale, so the next paint tries
    // again.
    const bool stale = !mImage || mImage->Size() != TPointT<int>{width, height} || mImageSaturation != saturation;
    if (stale && graphPort) {
      mImage = graphPort->CreateSurface({width, height});
      // Kept locked: it is drawn from on every paint.
      if (mImage && !mImage->IsLocked() && !mImage->Lock()) {
        mImage = nullptr;
      }
      mImageSaturation = saturation;
      ++mImageBuilds;
      // At 102 by 86 device pixels, column 51 has hue 0.5 and row 43 has value 0.5. Hue stops just
      // short of 1, which would be the same red as 0, and the bottom row has value 1/86 rather
      // than 0.
      for (int row = 0; mImage && row < height; ++row) {
        for (int column = 0; column < width; ++column) {
          mImage->SetPixel({column, row},
                           ColorFromHsv(float(column) / float(width), saturation, float(height - row) / float(height)),
                           1.0f);
        }
      }
    }
    if (mImage) {
      port.DrawSurface({device.mX, device.mY}, *mImage, {0, 0, width, height}, 1.0f, false);
    }
  }
  port.SetScaleAndClip(ratio, clip);
}

// ---- the swatches

TColorPickerSwatchView::TColorPickerSwatchView(TValue<TColor>* colour, TValue<TColor>* swatch)
    : mColour(colour), mSwatch(swatch) {
  SetTooltip(TString(u"Right-click to save current color to this swatch."));
}

bool TColorPickerSwatchView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TValue<TColor>* colour = mColour.Get();
  const TValue<TColor>* swatch = mSwatch.Get();
  if (colour && swatch) {
    // Frame and pad are not told directly; both follow through their notifiers on the colour.
    colour->SetValue(swatch->Value());
  }
  return true;
}

bool TColorPickerSwatchView::OnRightButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TValue<TColor>* colour = mColour.Get();
  TValue<TColor>* swatch = mSwatch.Get();
  if (colour && swatch) {
    swatch->SetValue(colour->Value());
    // The swatch registers no notifier on its value, so it has to ask for its own repaint after
    // storing.
    Invalidate();
  }
  return true;
}

void TColorPickerSwatchView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TValue<TColor>* swatch = mSwatch.Get();
  if (!swatch) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  port.FillRect(rect, swatch->Value(), 1.0f);
  // The outline goes on after the fill, which covers the same rectangle and would hide it.
  port.DrawRect(rect, TColor(0, 0, 0), 1.0f);
}
