#pragma once

// What the effect device view tests share: a device of the kind in the song's track chain
// (so that its edits are undo steps), its view placed in the frame and handed the doors the
// view factory would hand it, the arrow icons, and the check that a click on a control changes
// its value as one undo step that undo takes back.

#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceKinds.h"
#include "devices/native/NativeDeviceTable.h"
#include "gui/core/View.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/devices/registry/NativeDeviceViewBindings.h"

#include <functional>
#include <string>
#include <vector>

// The parameter sliders under the view, in tree order.
inline void CollectSliders(TView& view, std::vector<TFilterDeviceSlider*>& sliders) {
  if (auto* slider = dynamic_cast<TFilterDeviceSlider*>(&view)) {
    sliders.push_back(slider);
    return;
  }
  for (int i = 0; i < view.ChildCount(); ++i) {
    CollectSliders(*view.ChildAt(i), sliders);
  }
}
inline std::vector<TFilterDeviceSlider*> SlidersIn(TView& root) {
  std::vector<TFilterDeviceSlider*> sliders;
  CollectSliders(root, sliders);
  return sliders;
}

// The views of the class under the view, in tree order.
template <class TViewClass>
void CollectViewsOf(TView& view, std::vector<TViewClass*>& found) {
  if (auto* own = dynamic_cast<TViewClass*>(&view)) {
    found.push_back(own);
  }
  for (int i = 0; i < view.ChildCount(); ++i) {
    CollectViewsOf(*view.ChildAt(i), found);
  }
}
template <class TViewClass>
std::vector<TViewClass*> ViewsOf(TView& root) {
  std::vector<TViewClass*> found;
  CollectViewsOf(root, found);
  return found;
}

class EffectDeviceViewTest : public DeviceParameterWidgetTest {
protected:
  void SetUp() override {
    DeviceParameterWidgetTest::SetUp();
    for (const char* name : {"ArrowLeft", "ArrowRight"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 9,
                   [name](int x, int y) { return (name[5] == 'L' ? 6 - x : x) >= (y < 5 ? y : 8 - y) ? 255 : 0; });
    }
    mFrame->SetSize(640, 300);
  }

  // Five tiny LFO wave pictures under the skin's icons, told apart by where their stroke lies.
  void WriteLfoIcons() {
    int shape = 0;
    for (const char* name : {"Sin", "Tri", "Exp", "Saw", "Pulse"}) {
      WriteGreyBmp(std::string("Skin/Icons/LFO_") + name + ".bmp", 11, 7,
                   [shape](int x, int y) { return (x + shape) % 5 == y ? 255 : 0; });
      ++shape;
    }
  }

  // A new device of the class at the end of the track chain, with no undo history.
  template <class TDevice>
  TDevice& NewEffect() {
    const TPtr<TDevice> device(new TDevice());
    Chain().InsertDevice(device.Get(), Chain().DeviceCount(), true);
    mSong->ClearUndoHistory();
    return *device;
  }
  // The device's view at the frame's origin (a view placed before goes).
  template <class TViewClass, class TDevice>
  TViewClass& ShowView(TDevice& device) {
    for (const TPtr<TView>& view : mPlaced) {
      if (view->Parent()) {
        view->Parent()->RemoveChild(view.Get());
      }
    }
    mPlaced.clear();
    const TPtr<TViewClass> view(new TViewClass(&device));
    view->HandDoors(RegisteredEditorDoors());
    return Put(view.Get(), 0, 0);
  }

  static std::string Text(const TString& text) { return DeviceViewUtf8(text); }
  // The parameter names of the view's sliders, in rack order.
  static std::vector<std::string> SliderNames(TView& root) {
    std::vector<std::string> names;
    for (TFilterDeviceSlider* slider : SlidersIn(root)) {
      names.push_back(Text(slider->Parameter()->DisplayName().Value()));
    }
    return names;
  }
  static std::vector<std::string> ButtonTexts(const TButtonField& field) {
    std::vector<std::string> texts;
    for (int i = 0; i < field.ButtonCount(); ++i) {
      texts.push_back(Text(field.ButtonAt(i)->Text()));
    }
    return texts;
  }
  // The index of the lit button, -1 for none, -2 for more than one.
  template <class T>
  static int LitButton(const TSwitchButtonField<T>& field) {
    int lit = -1;
    for (int i = 0; i < field.ButtonCount(); ++i) {
      if (field.ButtonAt(i)->BaseState() == 0) {
        lit = lit == -1 ? i : -2;
      }
    }
    return lit;
  }

  // The list window's click on an entry of the menu.
  void UserChoose(TPopUpMenu& menu, int index, bool right = false) {
    LetTimePass();
    const TManeuverScope choice(mSong.Get());
    menu.Choose(index, right ? 1 : 0);
  }

  // A click on each button that is not lit sets the value it stands for as one undo step,
  // and undo brings the value back. `value` reads what the buttons edit; `prepare` runs before
  // each click.
  template <class T>
  void ExpectEveryButtonEditsOneUndoStep(TSwitchButtonField<T>& field, const std::function<float()>& value,
                                         const std::function<float(int)>& valueOfButton,
                                         const std::function<void()>& prepare = {}) {
    for (int i = 0; i < field.ButtonCount(); ++i) {
      SCOPED_TRACE("button " + std::to_string(i));
      if (prepare) {
        prepare();
      }
      const float before = value();
      if (before == valueOfButton(i)) {
        continue;
      }
      mSong->ClearUndoHistory();
      UserClick(*field.ButtonAt(i));
      EXPECT_EQ(value(), valueOfButton(i));
      ASSERT_TRUE(mSong->CanUndo());
      mSong->Undo();
      EXPECT_EQ(value(), before);
      EXPECT_FALSE(mSong->CanUndo()) << "one step";
    }
  }
  // A click on the bar `eighths` eighths of its length from the end away from the value moves
  // the parameter as one undo step.
  void ExpectBarClickEditsOneUndoStep(const TView& bar, TFilterDeviceParameter& parameter, int eighths) {
    SCOPED_TRACE(Text(parameter.DisplayName().Value()));
    mSong->ClearUndoHistory();
    const float before = parameter.mValue.Value();
    const TRange<float> range = parameter.ValueRange();
    const bool towardsMax = before < (range.Min() + range.Max()) / 2;
    const TRectT<int> rect = bar.AbsoluteRect();
    const int offset = rect.mWidth * eighths / 8;
    UserPress(towardsMax ? rect.mX + rect.mWidth - offset : rect.mX + offset, rect.mY + rect.mHeight / 2);
    UserRelease();
    EXPECT_NE(parameter.mValue.Value(), before);
    ExpectUndoRestores(parameter, before);
  }
  void ExpectSliderEditsOneUndoStep(TFilterDeviceSlider& slider) {
    ExpectBarClickEditsOneUndoStep(*slider.Slider(), *slider.Parameter(), 2);
  }
  // Mini sliders are short: nearer the end.
  void ExpectMiniSliderEditsOneUndoStep(TFilterDeviceMiniSlider& slider) {
    ExpectBarClickEditsOneUndoStep(slider, *slider.Parameter(), 1);
  }
  void ExpectEveryMiniSliderEditsOneUndoStep(TView& root, int expectedCount) {
    const std::vector<TFilterDeviceMiniSlider*> sliders = ViewsOf<TFilterDeviceMiniSlider>(root);
    EXPECT_EQ(int(sliders.size()), expectedCount);
    for (TFilterDeviceMiniSlider* slider : sliders) {
      ExpectMiniSliderEditsOneUndoStep(*slider);
    }
  }
  // A drag upwards on the box raises its value as one undo step; the raised value is returned.
  float ExpectValueBoxDragEditsOneUndoStep(TView& box, TFilterDeviceParameter& parameter) {
    SCOPED_TRACE(Text(parameter.DisplayName().Value()));
    mSong->ClearUndoHistory();
    const float before = parameter.mValue.Value();
    const TPointT<int> at = CentreOf(box);
    UserPress(at.mX, at.mY);
    UserDrag(at.mX, at.mY - 40);
    UserRelease();
    const float after = parameter.mValue.Value();
    EXPECT_GT(after, before);
    ExpectUndoRestores(parameter, before);
    return after;
  }

  // Every slider of the view (in its racks) passes the check above.
  void ExpectEverySliderEditsOneUndoStep(TView& root, int expectedCount) {
    const std::vector<TFilterDeviceSlider*> sliders = SlidersIn(root);
    EXPECT_EQ(int(sliders.size()), expectedCount);
    for (TFilterDeviceSlider* slider : sliders) {
      ExpectSliderEditsOneUndoStep(*slider);
    }
  }

  // The kind of the document class makes the view class for a device of its own class.
  template <class TViewClass, class TDevice>
  void ExpectKindMakesView(const char16_t* className) {
    ASSERT_TRUE(BindNativeDeviceKinds());
    BindGenericNativeDeviceViews();
    const TNativeDeviceCreators* kind = NativeDeviceBinding(NativeDeviceRowIndexOf(TString(className)));
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(kind->mCreateView, nullptr);
    const TPtr<TReferenceCountable> view(kind->mCreateView(&NewEffect<TDevice>()));
    EXPECT_NE(dynamic_cast<TViewClass*>(view.Get()), nullptr) << DeviceViewUtf8(TString(className));
    UnbindNativeDevices();
  }

  // The view drawn alone, compared with its golden image.
  void ExpectViewMatchesGoldenImage(TView& view, const std::string& name) {
    view.SetPosition(0, 0);
    const TPtr<TSurface> canvas = Canvas(view.Width(), view.Height());
    mFrame->DrawTree(*canvas);
    ExpectSurfaceMatchesGoldenImage(*canvas, "views/effects/" + name);
  }
};
