#pragma once

// The slider looks over TSliderBase (SliderBase.h):
//  - TSlider<T>: the full slider with a pair of arrow buttons at its start (left of a
//    horizontal track, under a vertical one), 146 × 18. The arrows step by the converter's small
//    step on a left click and its large step on a right click.
//  - TMiniSlider<T>: the thin slider of dense device panels, 60 × 14, its track inset by 4.
//  - TLedSliderView<float>: a round LED of 12 × 12 whose colour runs from the skin's dark body
//    colour (minimum) to the theme's Slider colour (maximum); dragged up and down like a
//    slider, and brighter under the pointer.
//
// TSlider and TMiniSlider pass every user edit on to OnUserEdit, which device sliders override.
// GUI thread only.

#include "base/core/Ptr.h"
#include "gui/widgets/values/SliderBase.h"

#include <type_traits>

class TIncDecButtonPair;

template <class T>
class TSlider : public TSliderBase<T> {
public:
  TSlider(TValue<T>* value, const TRange<T>& range, T defaultValue, int mode);
  ~TSlider() override;

  void Draw(TSurface& port) override;
  void OnResized() override;
  void OnEnabledChanged() override;
  TRectT<int> SliderRect() const override;
  int KnobLength() const override { return 18; }
  void OnValueEdited(bool rightButton) override { OnUserEdit(rightButton); }

  // ---- slots, in order
  virtual void OnUserEdit(bool rightButton) {}

  TIncDecButtonPair* ArrowPair() const { return mArrows.Get(); }

private:
  void Step(bool up, bool large);

  TPtr<TIncDecButtonPair> mArrows;
};

template <class T>
class TMiniSlider : public TSliderBase<T> {
public:
  TMiniSlider(TValue<T>* value, const TRange<T>& range, T defaultValue, int mode);
  ~TMiniSlider() override;

  void Draw(TSurface& port) override;
  void OnEnabledChanged() override { this->Invalidate(); }
  TRectT<int> SliderRect() const override;
  int KnobLength() const override;
  void OnValueEdited(bool rightButton) override { OnUserEdit(rightButton); }

  // ---- slots, in order
  virtual void OnUserEdit(bool rightButton) {}
};

template <class T>
class TLedSliderView : public TSliderBase<T> {
  static_assert(std::is_same_v<T, float>, "LED sliders exist for float");

public:
  TLedSliderView(TValue<T>* value, const TRange<T>& range, T defaultValue, int mode);
  ~TLedSliderView() override;

  void Draw(TSurface& port) override;
  // A square LED counts as vertical.
  bool IsVertical() const override { return this->Height() >= this->Width(); }

  // The fill for the value (without the hover brightening).
  TColor FillColor(T value) const;
};

extern template class TSlider<float>;
extern template class TSlider<int>;
extern template class TMiniSlider<float>;
extern template class TMiniSlider<int>;
extern template class TLedSliderView<float>;
