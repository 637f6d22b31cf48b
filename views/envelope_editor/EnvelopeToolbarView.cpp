/*
 * Builds the envelope editor's toolbar as one row of controls, chosen by a group mask, and
 * connects them to the envelope view. Controls are bound to getter and setter methods of the
 * toolbar, which look up the view, its current graph and its current envelope on each call and do
 * nothing or return a default when one is absent. Enable conditions ask the same view. Clipboard
 * content and presets both pass through SanitizeForeignEnvelope on a separate copy before
 * PasteEnvelope assigns them to the current envelope. The time chooser and the value box can be
 * replaced later, and the replacement takes over the old control's place in the row and in the
 * control list.
 */
#include "views/envelope_editor/EnvelopeToolbarView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "document/ObservableValue.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/ButtonField.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/devices/Envelope.h"
#include "model/hooks/ApplicationClipboard.h"
#include "model/hooks/ApplicationClipboardHook.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/MultipleEnvelopeScrollerView.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>

namespace {

constexpr int kEnvelopeToolbarSwitchStyle = 5;

}  // namespace

// Where the skin lacks an icon, the control keeps its caption.
TBitmap* TEnvelopeToolbarView::Icon(const TString& file) {
  return TBitmapCache::FindRecolorableBitmap<TEnvelopeToolbarView, 0>(file);
}

namespace {

// Halves away from zero, as every time and pixel conversion of the envelope editor.
int EnvelopeToolbarRound(double value) { return int(value < 0.0 ? std::ceil(value - 0.5) : std::floor(value + 0.5)); }

// The scaling's read-out: "N/A" outside the mode where a segment can bend.
class TEnvelopeScalingConverter : public TValueConverter<float> {
public:
  TEnvelopeScalingConverter()
      : TValueConverter<float>(TRange<float>(-1.0f, 1.0f), TString(), TString(), TString(u"%.3f"), TString(u"%g")) {}
  TString ValueToString(float value, const TRange<float>& range) const override {
    // An exact comparison is enough here, because SelectedScaling returns this very constant and
    // not a computed value.
    if (value == TEnvelopeToolbarView::kNoScaling) {
      return TString(u"N/A");
    }
    return TValueConverter<float>::ValueToString(value, range);
  }
};

// For a view that is not in the row the result is the child count, which as an insert position
// means the end. Callers must ask before they remove the child, or its position is lost.
int RowIndexOf(const TView& row, const TView* child) {
  for (int i = 0; i < row.ChildCount(); ++i) {
    if (row.ChildAt(i) == child) {
      return i;
    }
  }
  return row.ChildCount();
}

// Copying, pasting and the paste button's condition all find their clipboard through this lookup,
// so they agree on the content type. The result can be null, and callers test it.
TApplicationClipboard* WholeEnvelopeClipboard() {
  return FindClipboardOfType(DocumentTypeNameFromClassName(TString(u"TEnvelope")));
}

}  // namespace

TEnvelopeToolbarView::TObservables::TObservables() = default;

TEnvelopeToolbarView::TObservables::~TObservables() = default;

// The order of the blocks below is the order of the controls in the row. Passing null for the
// observables creates a set of the toolbar's own, so mpObservables is used without a test from
// here on, while its members may still be null. The view may be null as well: the controls are
// then built with default ranges and their getters return defaults.
TEnvelopeToolbarView::TEnvelopeToolbarView(TEnvelopeView* envelopeView, TObservables* observables, int groupMask,
                                           bool showLabels)
    : mpObservables(observables ? observables : new TObservables()),
      mpEnvelopeView(envelopeView),
      mShowLabels(showLabels) {
  mpRow = new TRowRack();
  mpRow->SetMargins(0, 0, 2, 2);
  mpRow->SetSpacing(0, 0);
  InsertChild(mpRow.Get(), 0);
  // True when at least one of the given bits is set, so a combined mask such as kTimeBox |
  // kSnapTime asks for either group, not for both.
  const auto has = [groupMask](int bits) { return (groupMask & bits) != 0; };

  if (has(kDrawTool)) {
    auto* value = new TLinkedViewValue<bool>(this, TDelegate<bool()>(this, &TEnvelopeToolbarView::DrawToolOn),
                                             TDelegate<void(bool)>(this, &TEnvelopeToolbarView::SetDrawToolOn));
    TPtr<TSwitchButton<bool>> button = new TSwitchButton<bool>(value, kEnvelopeToolbarSwitchStyle);
    button->SetTexts(ExpandProductPlaceholders(u"Draw"), ExpandProductPlaceholders(u"Draw"));
    if (TBitmap* icon = Icon(TString(u"Icons/EnvelopeEd_DrawTool.bmp"))) {
      button->SetButtonBitmaps(icon, icon, false);
    }
    button->SetSize(54, kRowHeight);
    button->SetTooltip(
        ExpandProductPlaceholders(u"Enable to draw envelope points. Hold down Shift to select in draw mode."));
    Add(button.Get(), TString(u"Draw"));
  }
  if (has(kLineTool)) {
    auto* value = new TLinkedViewValue<bool>(this, TDelegate<bool()>(this, &TEnvelopeToolbarView::LineToolOn),
                                             TDelegate<void(bool)>(this, &TEnvelopeToolbarView::SetLineToolOn));
    TPtr<TSwitchButton<bool>> button = new TSwitchButton<bool>(value, kEnvelopeToolbarSwitchStyle);
    button->SetTexts(ExpandProductPlaceholders(u"Line"), ExpandProductPlaceholders(u"Line"));
    if (TBitmap* icon = Icon(TString(u"Icons/EnvelopeEd_LineTool.bmp"))) {
      button->SetButtonBitmaps(icon, icon, false);
    }
    button->SetSize(48, kRowHeight);
    button->SetTooltip(ExpandProductPlaceholders(u"Enable to draw a linear ramp over multiple patterns."));
    Add(button.Get(), TString(u"Line"));
  }
  // The divider and the "Time" caption separate the tools from the time controls, so they need a
  // control from both sides. A toolbar without tools starts directly with the time controls.
  if (has(kDrawTool | kLineTool) && has(kTimeBox | kSnapTime)) {
    AddSeparator();
    if (mShowLabels) {
      AddLabel(u"Time");
    }
  }
  if (has(kTimeBox)) {
    const TEnvelopeView* view = mpEnvelopeView.Get();
    const TRange<int> lengths = view ? view->mLengthRange : TRange<int>(1, 6144);
    auto* value = new TLinkedViewValue<float>(this, TDelegate<float()>(this, &TEnvelopeToolbarView::SelectedTime),
                                              TDelegate<void(float)>(this, &TEnvelopeToolbarView::SetSelectedTime));
    // Times count from 0, so the upper end is the difference of the length limits: lengths of 1 to
    // 6144 allow times of 0 to 6143.
    mpTimeBox = new TValueBox<float>(value, TRange<float>(0.0f, float(lengths.Max() - lengths.Min())));
    mpTimeBox->SetSize(102, kRowHeight);
    mpTimeBox->SetTooltip(ExpandProductPlaceholders(u"The selected point's time."));
    mpTimeBox->SetEnableCondition([this] { return EditableWithSelectedPoint(); });
    Add(mpTimeBox.Get(), TString(u"TimeBox"));
  }
  if (has(kSnapTime)) {
    if (has(kTimeBox)) {
      AddSpacer(8, 8);
    }
    TPtr<TSwitchButton<bool>> button =
        new TSwitchButton<bool>(mpObservables->mpSnapTimeEnabled.Get(), kEnvelopeToolbarSwitchStyle);
    if (TBitmap* icon = Icon(TString(u"Icons/SnapX.bmp"))) {
      button->SetButtonBitmaps(icon, icon, true);
    }
    button->SetSize(22, kRowHeight);
    button->SetTooltip(
        ExpandProductPlaceholders(u"Enable to snap the time of envelope points when creating and dragging."));
    Add(button.Get(), TString(u"SnapTimeSwitch"));
    BuildSnapTimeChooser();
  }
  if (has(kSnapValue | kValueBox | kScalingBox)) {
    AddSeparator();
    if (mShowLabels) {
      AddLabel(u"Value");
    }
  }
  if (has(kValueBox)) {
    auto* value = new TLinkedViewValue<float>(this, TDelegate<float()>(this, &TEnvelopeToolbarView::SelectedValue),
                                              TDelegate<void(float)>(this, &TEnvelopeToolbarView::SetSelectedValue));
    // Kept because SetValueBoxFormat may have to build a second box, which must be bound to the
    // same value.
    mpSelectedValue = value;
    mpValueBox = new TValueBox<float>(value, TRange<float>(0.0f, 1.0f));
    mpValueBox->SetSize(78, kRowHeight);
    mpValueBox->SetTooltip(ExpandProductPlaceholders(u"The selected point's value."));
    mpValueBox->SetEnableCondition([this] { return EditableWithSelectedPoint(); });
    Add(mpValueBox.Get(), TString(u"ValueBox"));
  }
  if (has(kScalingBox)) {
    if (has(kValueBox)) {
      AddSpacer(4, 4);
    }
    if (mShowLabels) {
      AddIcon(u"Icons/Vel_LogFast.bmp", true);
      // AddIcon returns nothing, but Add has just appended the icon, so it is the last control.
      // This line has to follow AddIcon directly; with another control added in between, the cast
      // would be applied to the wrong view. The zoom icon below is fetched the same way.
      mpScalingIcon = static_cast<TBitmapView*>(mControls.back().Get());
    }
    auto* value =
        new TLinkedViewValue<float>(this, TDelegate<float()>(this, &TEnvelopeToolbarView::SelectedScaling),
                                    TDelegate<void(float)>(this, &TEnvelopeToolbarView::SetSelectedScaling));
    mpScalingBox = new TValueBox<float>(value, TRange<float>(-1.0f, 1.0f));
    mpScalingBox->SetValueConverter(new TEnvelopeScalingConverter());
    mpScalingBox->SetSize(68, kRowHeight);
    mpScalingBox->SetTooltip(
        ExpandProductPlaceholders(u"The selected point's scaling to the next point. Available in 'Lines' mode only."));
    // Only the Lines mode bends a segment by its scaling. In the other modes SelectedScaling
    // yields kNoScaling, so the box reads "N/A" and must not accept input.
    mpScalingBox->SetEnableCondition(
        [this] { return EditableWithSelectedPoint() && InterpolationType() == TEnvelope::kLines; });
    Add(mpScalingBox.Get(), TString(u"ScalingBox"));
  }
  if (has(kSnapValue)) {
    if (has(kValueBox | kScalingBox)) {
      AddSpacer(8, 8);
    }
    TPtr<TSwitchButton<bool>> button =
        new TSwitchButton<bool>(mpObservables->mpSnapValueEnabled.Get(), kEnvelopeToolbarSwitchStyle);
    if (TBitmap* icon = Icon(TString(u"Icons/SnapY.bmp"))) {
      button->SetButtonBitmaps(icon, icon, true);
    }
    button->SetSize(22, kRowHeight);
    button->SetTooltip(
        ExpandProductPlaceholders(u"Enable to snap the value of envelope points when creating and dragging."));
    Add(button.Get(), TString(u"SnapValueSwitch"));
    TPtr<TValueBox<int>> divisions = new TValueBox<int>(mpObservables->mpSnapValueDivisions.Get(), TRange<int>(1, 128));
    divisions->SetSize(55, kRowHeight);
    divisions->SetTooltip(ExpandProductPlaceholders(u"Set number of snap divisions for the value."));
    divisions->SetEnableCondition([this] { return SnapValueOn(); });
    Add(divisions.Get(), TString(u"SnapValueDivisions"));
  }
  if (has(kZoom)) {
    AddSeparator();
    AddIcon(u"Icons/Zoom.bmp", true);
    mpZoomIcon = static_cast<TBitmapView*>(mControls.back().Get());
    auto* locked = new TLinkedViewValue<bool>(this, TDelegate<bool()>(this, &TEnvelopeToolbarView::ZoomLocked),
                                              TDelegate<void(bool)>(this, &TEnvelopeToolbarView::SetZoomLocked));
    TPtr<TSwitchButton<bool>> lock = new TSwitchButton<bool>(locked, kEnvelopeToolbarSwitchStyle);
    lock->SetTexts(ExpandProductPlaceholders(u"Lock"), ExpandProductPlaceholders(u"Lock"));
    lock->SetSize(40, kRowHeight);
    lock->SetTooltip(
        ExpandProductPlaceholders(u"Enable to lock zooming to envelope boundaries, disable to zoom freely."));
    Add(lock.Get(), TString(u"ZoomLock"));
    auto* level = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TEnvelopeToolbarView::ZoomLevel),
                                            TDelegate<void(int)>(this, &TEnvelopeToolbarView::SetZoomLevel));
    mpZoomChooser = new TPopUpMenu(level);
    std::vector<TString> names;
    // The position of a name in the menu is the number passed to SetZoomLevel, so the names have
    // to stay in the order of the enum's values.
    for (const char* name : TEnumValueNames<TEnvelopeView::TZoomLevel>::Names()) {
      names.push_back(TString(name));
    }
    mpZoomChooser->SetItems(names);
    mpZoomChooser->SetSize(60, kRowHeight);
    mpZoomChooser->SetTooltip(ExpandProductPlaceholders(u"Number of envelopes to show."));
    mpZoomChooser->SetEnableCondition([this] { return ZoomLocked(); });
    Add(mpZoomChooser.Get(), TString(u"Zoom"));
  }
  if (has(kInterpolation)) {
    AddSeparator();
    auto* type = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TEnvelopeToolbarView::InterpolationType),
                                           TDelegate<void(int)>(this, &TEnvelopeToolbarView::SetInterpolationType));
    mpInterpolation = new TPopUpMenu(type);
    // The item order must match TEnvelope::TPlayMode, since SetInterpolationType casts the chosen
    // number directly to that enum.
    mpInterpolation->SetItems({ExpandProductPlaceholders(u"Points"), ExpandProductPlaceholders(u"Lines"),
                               ExpandProductPlaceholders(u"Curves")});
    mpInterpolation->SetSize(60, kRowHeight);
    mpInterpolation->SetTooltip(ExpandProductPlaceholders(u"Set the envelope interpolation type."));
    mpInterpolation->SetEnableCondition([this] { return IsInterpolationEditable(); });
    Add(mpInterpolation.Get(), TString(u"Interpolation"));
  }
  if (has(kLength)) {
    AddSeparator();
    const TEnvelopeView* view = mpEnvelopeView.Get();
    const TRange<int> lengths = view ? view->mLengthRange : TRange<int>(1, 6144);
    auto* value = new TLinkedViewValue<float>(this, TDelegate<float()>(this, &TEnvelopeToolbarView::Length),
                                              TDelegate<void(float)>(this, &TEnvelopeToolbarView::SetLength));
    mpLengthBox = new TValueBox<float>(value, TRange<float>(float(lengths.Min()), float(lengths.Max())));
    mpLengthBox->SetSize(102, kRowHeight);
    mpLengthBox->SetTooltip(ExpandProductPlaceholders(u"Set the envelope length."));
    // Unlike the conditions of the point boxes, this one asks for no selected point and no points
    // at all: an empty envelope has a length too.
    mpLengthBox->SetEnableCondition([this] {
      const TEnvelopeView* shown = mpEnvelopeView.Get();
      return shown && shown->IsEditable();
    });
    Add(mpLengthBox.Get(), TString(u"Length"));
  }
  if (has(kClipboard)) {
    AddSeparator();
    TPtr<TButton> cut = AddBitmapButton(u"Icons/Cut.bmp", 22, u"Cut the whole envelope.", u"Cut");
    cut->mLeftClickAction = [this] { CutEnvelope(); };
    cut->SetEnableCondition([this] { return EditableWithPoints(); });
    TPtr<TButton> copy = AddBitmapButton(u"Icons/Copy.bmp", 22, u"Copy the whole envelope.", u"Copy");
    copy->mLeftClickAction = [this] { CopyEnvelope(); };
    copy->SetEnableCondition([this] { return EditableWithPoints(); });
    TPtr<TButton> paste = AddBitmapButton(u"Icons/Paste.bmp", 22, u"Paste the whole envelope.", u"Paste");
    paste->mLeftClickAction = [this] { PasteEnvelopeFromClipboard(); };
    paste->SetEnableCondition([this] { return CanPasteEnvelope(); });
  }
  if (has(kPresets)) {
    AddSeparator();
    const TDocumentList<TEnvelope>* presets = mpObservables->mpPresets.Get();
    const int count = presets ? presets->Count() : 0;
    mpPresetButtons = new TButtonField(count, false);
    // With no presets the product is 0; the lower limit keeps the field at least one pixel wide.
    mpPresetButtons->SetSize(std::max(1, count * kPresetButtonWidth), kRowHeight);
    mpPresetButtons->mClickCallback = [this](int index) { RecallPreset(index); };
    mpPresetButtons->mRightClickCallback = [this](int index) { StorePreset(index); };
    Add(mpPresetButtons.Get(), TString(u"Presets"));
    // Must come after mpPresetButtons is set, because the refresh returns early without the button
    // field and the buttons would stay without icon, text and tooltip.
    RefreshPresetButtons();
  }
  if (has(kProcessing)) {
    AddSeparator();
    TPtr<TButton> left = AddBitmapButton(
        u"Icons/ArrowLeft.bmp", 18,
        u"Shift/rotate selected points or the whole envelope to the left by the current snap amount.", u"ShiftLeft");
    left->mAutoRepeat = true;
    // The view is fetched at the click instead of being captured, and the condition is tested
    // again. A click that arrives after the view has gone or its points were deleted therefore has
    // no effect. The other processing buttons follow the same pattern.
    left->mLeftClickAction = [this] {
      if (TEnvelopeView* view = mpEnvelopeView.Get(); view && EditableWithPoints()) {
        view->ShiftValuesLeft();
      }
    };
    TPtr<TButton> right = AddBitmapButton(
        u"Icons/ArrowRight.bmp", 18,
        u"Shift/rotate selected points or the whole envelope to the right by the current snap amount.", u"ShiftRight");
    right->mAutoRepeat = true;
    right->mLeftClickAction = [this] {
      if (TEnvelopeView* view = mpEnvelopeView.Get(); view && EditableWithPoints()) {
        view->ShiftValuesRight();
      }
    };
    AddSpacer(4, 4);
    TPtr<TButton> flip = AddBitmapButton(u"Icons/Flip.bmp", 18, u"Flip the selected envelope points.", u"Flip");
    flip->mLeftClickAction = [this] {
      if (TEnvelope* envelope = CurrentEnvelope(); envelope && EditableWithPoints()) {
        envelope->Flip();
      }
    };
    TPtr<TButton> mirror =
        AddBitmapButton(u"Icons/Mirror.bmp", 18, u"Mirror the selected envelope points.", u"Mirror");
    mirror->mLeftClickAction = [this] {
      if (TEnvelope* envelope = CurrentEnvelope(); envelope && EditableWithPoints()) {
        envelope->Mirror();
      }
    };
    AddSpacer(4, 4);
    TPtr<TButton> humanize =
        AddBitmapButton(u"Icons/Random.bmp", 18, u"Humanize the selected envelope points.", u"Humanize");
    humanize->mLeftClickAction = [this] {
      if (TEnvelope* envelope = CurrentEnvelope(); envelope && EditableWithPoints()) {
        envelope->Humanize();
      }
    };
    for (TButton* button : {left.Get(), right.Get(), flip.Get(), mirror.Get(), humanize.Get()}) {
      button->SetEnableCondition([this] { return EditableWithPoints(); });
    }
  }
  // The row has to be laid out first, as the toolbar takes its own width from the result. An empty
  // mask gives an empty row, and the lower limit then keeps the width at 1.
  mpRow->LayoutChildren();
  SetSize(std::max(1, mpRow->Width()), kToolbarHeight);

  if (TEnvelopeView* view = mpEnvelopeView.Get()) {
    // The handlers are stored in the view, which can outlive this toolbar. They hold it weakly and
    // do nothing once it is gone. They also read the box at the time of the call, because
    // SetValueBoxFormat may have replaced the value box since.
    const TWeakPtr<TEnvelopeToolbarView> self(this);
    // The two notifications enclose the change of the callbacks, so the assignment has to stay
    // between them.
    view->mSettingsChanged.Notify(TObservable::kWillChange);
    view->Callbacks()->mEditPointTime = [self](TEnvelope&) {
      if (TEnvelopeToolbarView* toolbar = self.Get(); toolbar && toolbar->mpTimeBox) {
        toolbar->mpTimeBox->Dragger()->StartTyping(0, 0, 0);
      }
    };
    view->mSettingsChanged.Notify(TObservable::kDidChange);
    view->SetEditPointValueHandler([self](TEnvelope&) {
      if (TEnvelopeToolbarView* toolbar = self.Get(); toolbar && toolbar->mpValueBox) {
        toolbar->mpValueBox->Dragger()->StartTyping(0, 0, 0);
      }
    });
  }
}

void TEnvelopeToolbarView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpRow) {
    mpRow->SetSize(Width(), Height());
  }
}

void TEnvelopeToolbarView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  // An icon pointer is null when its group, or for the scaling icon its label, was not built. The
  // cast then gives null too, so such icons are skipped along with views that cannot be
  // recoloured.
  for (TBitmapView* icon : {mpZoomIcon.Get(), mpScalingIcon.Get()}) {
    if (auto* recolourable = dynamic_cast<TRecolorableBitmapView*>(icon)) {
      recolourable->SetColors(colours->mBody_Font.Value(), colours->mBody_Back.Value());
    }
  }
}

// ---- building

void TEnvelopeToolbarView::Add(TView* view, const TString& name) {
  // The row, mControls and mControlNames grow together: the name at an index belongs to the
  // control at that index. ControlNamed depends on this, so a control that is replaced later must
  // overwrite its slot instead of being added again.
  mpRow->InsertChild(view, mpRow->ChildCount());
  mControls.push_back(view);
  mControlNames.push_back(name);
}

void TEnvelopeToolbarView::AddSpacer(int width, int height) {
  TPtr<TView> spacer = new TView();
  spacer->SetSize(width, height);
  Add(spacer.Get(), TString(u"Spacer"));
}

void TEnvelopeToolbarView::AddSeparator() {
  // The first group in the row needs nothing to set it off. Later ones get 8 + 3 + 8 = 19 pixels
  // between them and the group before, as the row itself adds no spacing.
  if (mControls.empty()) {
    return;
  }
  AddSpacer(8, 8);
  TPtr<TBackgroundView> divider = new TBackgroundView(1);
  divider->SetSize(3, kRowHeight);
  Add(divider.Get(), TString(u"Divider"));
  AddSpacer(8, 8);
}

void TEnvelopeToolbarView::AddLabel(const char16_t* text) {
  TPtr<TTextView> label = new TTextView(ExpandProductPlaceholders(text), 1, 0, 0);
  label->SetSize(36, kRowHeight);
  Add(label.Get(), TString(u"Label:") + text);
}

void TEnvelopeToolbarView::AddIcon(const char16_t* file, bool recolour) {
  TBitmap* bitmap = Icon(TString(file));
  TPtr<TBitmapView> icon = recolour ? new TRecolorableBitmapView(bitmap) : new TBitmapView(bitmap);
  icon->SetSize(18, kRowHeight);
  Add(icon.Get(), TString(u"Icon:") + file);
}

// The name serves twice: as the key for ControlNamed and as the button's text when the icon is not
// found. The button comes back already placed in the row, and the caller still has to set its
// action and condition.
TPtr<TButton> TEnvelopeToolbarView::AddBitmapButton(const char16_t* file, int width, const char16_t* tip,
                                                    const char16_t* name) {
  TPtr<TButton> button = new TButton();
  if (TBitmap* icon = Icon(TString(file))) {
    button->SetBitmaps(icon, icon, true);
  } else {
    button->SetText(TString(name));
  }
  button->SetSize(width, kRowHeight);
  button->SetTooltip(ExpandProductPlaceholders(tip));
  Add(button.Get(), TString(name));
  return button;
}

// Runs once during construction, when it appends the chooser, and again from SetTimeConverter,
// when it swaps the chooser in place. If the observables hold names for the snap steps, the
// chooser is a menu and the value is an index into them; otherwise it is a number box and the
// value is a step from 1 to 128.
void TEnvelopeToolbarView::BuildSnapTimeChooser() {
  TView* old = mpSnapTimeChooser.Get();
  const std::vector<TString>& names = mpObservables->mSnapTimeNames;
  TPtr<TView> chooser;
  if (!names.empty()) {
    TPtr<TPopUpMenu> menu = new TPopUpMenu(mpObservables->mpSnapTime.Get());
    menu->SetItems(names);
    menu->SetSize(60, kRowHeight);
    menu->SetTooltip(ExpandProductPlaceholders(u"Set what to snap time to."));
    menu->SetEnableCondition([this] { return SnapTimeOn(); });
    // A value left over from a longer list or from the number box may point past the last name.
    // With 5 names, a value of 8 becomes 4, the last item.
    if (TValue<int>* snap = mpObservables->mpSnapTime.Get(); snap && snap->Value() >= int(names.size())) {
      snap->SetValue(int(names.size()) - 1);
    }
    chooser = menu.Get();
  } else {
    TPtr<TValueBox<int>> box = new TValueBox<int>(mpObservables->mpSnapTime.Get(), TRange<int>(1, 128));
    box->SetSize(55, kRowHeight);
    box->SetTooltip(ExpandProductPlaceholders(u"Set snap step for the time."));
    box->SetEnableCondition([this] { return SnapTimeOn(); });
    chooser = box.Get();
  }
  if (!old) {
    mpSnapTimeChooser = chooser;
    Add(chooser.Get(), TString(u"SnapTime"));
    return;
  }
  // In place of the old chooser, at its row position.
  const auto at = std::find_if(mControls.begin(), mControls.end(), [old](const TPtr<TView>& v) { return v.Get() == old; });
  // The position is taken before the removal, because afterwards the old chooser could not be
  // found in the row. The old view stays alive meanwhile, as its slot in mControls still refers to
  // it until the assignment below. That slot exists because the first call went through Add.
  const int rowIndex = RowIndexOf(*mpRow, old);
  mpRow->RemoveChild(old);
  mpRow->InsertChild(chooser.Get(), rowIndex);
  *at = chooser;
  mpSnapTimeChooser = chooser;
  mpRow->LayoutChildren();
}

// Returns the first match, so a name that is used repeatedly, such as "Spacer", leads only to its
// first entry. The result is null for an unknown name and also for an entry that is a plain view
// and not a control.
TControl* TEnvelopeToolbarView::ControlNamed(const TString& name) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (size_t i = 0; i < mControlNames.size(); ++i) {
    if (mControlNames[i] == name) {
      return dynamic_cast<TControl*>(mControls[i].Get());
    }
  }
  return nullptr;
}

// ---- settings from the owner

void TEnvelopeToolbarView::SetTimeConverter(TValueConverter<float>* converter) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (converter) {
    for (TValueBox<float>* box : {mpTimeBox.Get(), mpLengthBox.Get()}) {
      if (box) {
        box->SetValueConverter(converter);
      }
    }
  }
  if (mpSnapTimeChooser) {
    BuildSnapTimeChooser();
  }
}

// The ends of the range may come in either order: (1, -1) gives -1 to 1. The display converter
// goes to the box and the parameter converter to its dragger; null leaves the one in place. A
// changed range creates a new box that does not take over the old converters, so the caller has to
// pass them along with the new range.
void TEnvelopeToolbarView::SetValueBoxFormat(std::pair<float, float> displayRange,
                                             TValueConverter<float>* displayConverter,
                                             TValueConverter<float>* parameterConverter) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpValueBox) {
    return;
  }
  const TRange<float> range(std::min(displayRange.first, displayRange.second),
                            std::max(displayRange.first, displayRange.second));
  if (!(mpValueBox->Range() == range)) {
    // The box takes its range at construction: a new box at the old one's place.
    TValueBox<float>* old = mpValueBox.Get();
    const auto at =
        std::find_if(mControls.begin(), mControls.end(), [old](const TPtr<TView>& v) { return v.Get() == old; });
    const int rowIndex = RowIndexOf(*mpRow, old);
    TPtr<TValueBox<float>> box = new TValueBox<float>(mpSelectedValue, range);
    box->SetSize(old->Width(), old->Height());
    box->SetTooltip(old->Tooltip());
    box->SetEnableCondition([this] { return EditableWithSelectedPoint(); });
    mpRow->RemoveChild(old);
    mpRow->InsertChild(box.Get(), rowIndex);
    *at = box.Get();
    mpValueBox = box;
    mpRow->LayoutChildren();
  }
  // Converters are set after the possible replacement, otherwise they would go to the box that is
  // being discarded.
  if (displayConverter) {
    mpValueBox->SetValueConverter(displayConverter);
  }
  if (parameterConverter) {
    mpValueBox->Dragger()->SetValueConverter(parameterConverter);
  }
}

// ---- conditions

TEnvelope* TEnvelopeToolbarView::CurrentEnvelope() const {
  const TEnvelopeView* view = mpEnvelopeView.Get();
  return view ? view->CurrentEnvelope() : nullptr;
}

bool TEnvelopeToolbarView::EditableWithSelectedPoint() {
  const TEnvelopeView* view = mpEnvelopeView.Get();
  return view && view->IsEditable() && view->HasSelectedPoint();
}

bool TEnvelopeToolbarView::EditableWithPoints() {
  const TEnvelopeView* view = mpEnvelopeView.Get();
  return view && view->IsEditable() && view->CurrentRackHasPoints();
}

bool TEnvelopeToolbarView::SnapTimeOn() {
  // A missing switch value counts as off, which disables the snap chooser instead of failing.
  const TValue<bool>* on = mpObservables->mpSnapTimeEnabled.Get();
  return on && on->Value();
}

bool TEnvelopeToolbarView::SnapValueOn() {
  const TValue<bool>* on = mpObservables->mpSnapValueEnabled.Get();
  return on && on->Value();
}

// ---- slots

bool TEnvelopeToolbarView::IsInterpolationEditable() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelopeView* view = mpEnvelopeView.Get();
  return view && view->CurrentRackHasPoints();
}

int TEnvelopeToolbarView::InterpolationType() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelope* envelope = CurrentEnvelope();
  // Without an envelope the menu shows the type chosen last through SetInterpolationType, or the
  // initial default if there was none.
  return envelope ? int(envelope->mPlayMode.Value()) : mDefaultInterpolation;
}

void TEnvelopeToolbarView::SetInterpolationType(int type) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The range check has to precede the cast to the enum below; a number outside it changes neither
  // the envelope nor the default.
  if (type < TEnvelope::kPoints || type > TEnvelope::kCurves) {
    return;
  }
  if (TEnvelope* envelope = CurrentEnvelope()) {
    envelope->mPlayMode.SetEnumValue(TEnvelope::TPlayMode(type));
  }
  // Remembered even when an envelope has taken the type, so the menu goes on showing the same
  // choice when there is no current envelope.
  mDefaultInterpolation = type;
}

bool TEnvelopeToolbarView::CanPasteEnvelope() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelopeView* view = mpEnvelopeView.Get();
  const TApplicationClipboard* clipboard = WholeEnvelopeClipboard();
  return view && view->IsEditable() && clipboard && clipboard->HasContent();
}

void TEnvelopeToolbarView::PasteEnvelope(const TEnvelope& envelope) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelope* current = CurrentEnvelope();
  // An envelope without points never replaces the current one, and assigning an envelope to itself
  // is skipped. The values are not checked here: the clipboard and preset paths run
  // SanitizeForeignEnvelope first, and any new caller with outside data has to do the same.
  if (current && current != &envelope && envelope.PointCount() > 0) {
    current->Assign(envelope);
  }
}

// ---- the whole-envelope clipboard

void TEnvelopeToolbarView::CopyEnvelope() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelope* envelope = CurrentEnvelope();
  TApplicationClipboard* clipboard = WholeEnvelopeClipboard();
  if (!envelope || !clipboard) {
    return;
  }
  // The clipboard is set only after the envelope has been written completely, so an exception
  // while saving leaves its earlier content in place and shows the message instead.
  try {
    std::vector<uint8_t> bytes;
    envelope->SaveToXmlMemory(bytes, 0);
    clipboard->SetContent(bytes);
    ShowStatusMessage(ExpandProductPlaceholders(u"Copied current envelope to the clipboard."), 0);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), 2);
  }
}

void TEnvelopeToolbarView::CutEnvelope() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!CurrentEnvelope()) {
    return;
  }
  // The copy has to come first, since it reads the envelope that is deleted next.
  CopyEnvelope();
  if (TEnvelopeView* view = mpEnvelopeView.Get()) {
    view->DeleteCurrentEnvelope();
  }
}

void TEnvelopeToolbarView::PasteEnvelopeFromClipboard() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TApplicationClipboard* clipboard = WholeEnvelopeClipboard();
  if (!CurrentEnvelope() || !clipboard || !clipboard->HasContent()) {
    return;
  }
  // Bytes from another instance or program: a malformed text changes nothing, and the points
  // are held to the value range and the envelope's length.
  const std::vector<uint8_t> bytes = clipboard->GetContent();
  // Loading goes into a temporary envelope, so an exception halfway through leaves the current one
  // as it was.
  TPtr<TEnvelope> read = new TEnvelope();
  try {
    read->LoadFromXmlMemory(bytes.data(), bytes.size());
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), 2);
    return;
  }
  if (!SanitizeForeignEnvelope(*read)) {
    ShowStatusMessage(ExpandProductPlaceholders(u"The clipboard holds no usable envelope."), 1);
    return;
  }
  PasteEnvelope(*read);
}

// Brings an envelope from outside into the ranges the editor works with. On a length below 1 or a
// number that is not finite it returns false and leaves the envelope as it was. Otherwise it
// rewrites the points: with length 64, a point at time 100 with value 1.5 and curve -3 becomes
// time 63, value 1 and curve -1.
bool TEnvelopeToolbarView::SanitizeForeignEnvelope(TEnvelope& envelope) {
  const int length = envelope.mLength.Value();
  if (length < 1) {
    return false;
  }
  std::deque<TEnvelopePoint> points;
  for (int i = 0; i < envelope.PointCount(); ++i) {
    TEnvelopePoint point = envelope.PointAt(i);
    // This test has to come before the clamping: NaN compares false with both limits, so
    // std::clamp would pass it through unchanged.
    if (!std::isfinite(point.mValue) || !std::isfinite(point.mCurve)) {
      return false;
    }
    point.mTime = std::clamp(point.mTime, 0, length - 1);
    point.mValue = std::clamp(point.mValue, 0.0f, 1.0f);
    point.mCurve = std::clamp(point.mCurve, -1.0f, 1.0f);
    points.push_back(point);
  }
  // The old points are dropped only now that every point has passed, which is what keeps a
  // rejected envelope intact.
  envelope.DeleteAllPoints();
  envelope.AddPoints(points);
  // The points were added in the order in which they were read, and nothing before this has
  // checked that order.
  envelope.SortPoints(true);
  return true;
}

// ---- presets

void TEnvelopeToolbarView::RecallPreset(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TDocumentList<TEnvelope>* presets = mpObservables->mpPresets.Get();
  if (!presets || index < 0 || index >= presets->Count() || presets->At(index)->PointCount() == 0) {
    return;
  }
  // Stored presets come from the preference file: checked like clipboard content.
  TPtr<TEnvelope> preset = new TEnvelope();
  preset->Assign(*presets->At(index));
  if (SanitizeForeignEnvelope(*preset)) {
    PasteEnvelope(*preset);
  }
}

void TEnvelopeToolbarView::StorePreset(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDocumentList<TEnvelope>* presets = mpObservables->mpPresets.Get();
  const TEnvelope* envelope = CurrentEnvelope();
  // An empty envelope is not stored, so a right-click cannot clear a slot this way. A slot that is
  // already filled is overwritten without a question.
  if (presets && envelope && index >= 0 && index < presets->Count() && envelope->PointCount() > 0) {
    presets->At(index)->Assign(*envelope);
  }
  RefreshPresetButtons();
}

TString TEnvelopeToolbarView::PresetIconName(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The name is recorded even when no bitmap was found for it, so it tells which icon was asked
  // for, not which one is visible. An index out of range gives an empty string.
  return index >= 0 && index < int(mPresetIconNames.size()) ? mPresetIconNames[size_t(index)] : TString();
}

void TEnvelopeToolbarView::RefreshPresetButtons() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Cleared before the early return, so without presets or buttons no names from an earlier
  // refresh remain.
  mPresetIconNames.clear();
  const TDocumentList<TEnvelope>* presets = mpObservables->mpPresets.Get();
  if (!mpPresetButtons || !presets) {
    return;
  }
  // The number of buttons is fixed at construction while the list may change later, so only the
  // indexes that exist in both are visited.
  const int count = std::min(presets->Count(), mpPresetButtons->ButtonCount());
  for (int i = 0; i < count; ++i) {
    const bool stored = presets->At(i)->PointCount() > 0;
    const TString number = IntToString(i + 1, TString(u"%d"));
    // The numbers start at 1: the preset at index 0 uses Icons/Preset1.bmp when it has points and
    // Icons/InactivePreset1.bmp when it is empty.
    const TString icon = TString(stored ? u"Icons/Preset" : u"Icons/InactivePreset") + number + TString(u".bmp");
    mPresetIconNames.push_back(icon);
    if (TBitmap* bitmap = Icon(icon)) {
      mpPresetButtons->SetButtonBitmaps(i, bitmap, bitmap, true);
    } else {
      mpPresetButtons->SetButtonText(i, number);
    }
    mpPresetButtons->SetButtonToolTip(
        i, ExpandProductPlaceholders(stored ? u"Click to recall the stored preset."
                                            : u"No preset stored. Right-click to store a preset."));
  }
}

// ---- linked values

bool TEnvelopeToolbarView::DrawToolOn() {
  const TEnvelopeView* view = mpEnvelopeView.Get();
  return view && view->IsDrawToolOn();
}

void TEnvelopeToolbarView::SetDrawToolOn(bool on) {
  if (TEnvelopeView* view = mpEnvelopeView.Get()) {
    view->SetDrawTool(on);
  }
}

bool TEnvelopeToolbarView::LineToolOn() {
  const TEnvelopeView* view = mpEnvelopeView.Get();
  return view && view->IsLineToolOn();
}

void TEnvelopeToolbarView::SetLineToolOn(bool on) {
  if (TEnvelopeView* view = mpEnvelopeView.Get()) {
    view->SetLineTool(on);
  }
}

float TEnvelopeToolbarView::SelectedTime() {
  const TEnvelopeView* view = mpEnvelopeView.Get();
  const TEnvelopeGraphView* graph = view ? view->CurrentGraph() : nullptr;
  return graph && graph->HasCurrentPoint() ? float(graph->mCurrentPoint.mTime) : 0.0f;
}

void TEnvelopeToolbarView::SetSelectedTime(float time) {
  TEnvelopeView* view = mpEnvelopeView.Get();
  TEnvelopeGraphView* graph = view ? view->CurrentGraph() : nullptr;
  TEnvelope* envelope = graph ? graph->Envelope() : nullptr;
  if (!envelope || !graph->HasCurrentPoint() || !std::isfinite(time)) {
    return;
  }
  const int from = graph->mCurrentPoint.mTime;
  // The graph keeps its own copy of the current point, and the envelope may no longer have a point
  // at that time. Then there is nothing to move.
  if (!envelope->HasPointAt(from)) {
    return;
  }
  // Converting a double outside the range of int is undefined, so the limit comes before the cast.
  // The time is then truncated and held inside the envelope: with length 64, 12.9 becomes 12, 100
  // becomes 63 and -5 becomes 0.
  const double limited = std::clamp(double(time), -2147483648.0, 2147483647.0);
  const int to = std::max(0, std::min(int(limited), envelope->mLength.Value() - 1));
  envelope->MovePoint(from, to);
  if (to != from) {
    // The graph's copy has to follow the moved point; with the old time, the next edit would look
    // for a point where there is none.
    graph->mCurrentPoint.mTime = to;
    graph->RefreshCurrentPoint();
    graph->Invalidate();
  }
}

float TEnvelopeToolbarView::SelectedValue() {
  const TEnvelopeView* view = mpEnvelopeView.Get();
  return view ? view->SelectedPointValue() : 0.0f;
}

void TEnvelopeToolbarView::SetSelectedValue(float value) {
  if (TEnvelopeView* view = mpEnvelopeView.Get(); view && std::isfinite(value)) {
    view->SetSelectedPointValue(value);
  }
}

float TEnvelopeToolbarView::SelectedScaling() {
  // This test precedes the search for a point, so outside the Lines mode the box reads "N/A"
  // whether or not a point is selected.
  if (InterpolationType() != TEnvelope::kLines) {
    return kNoScaling;
  }
  const TEnvelopeView* view = mpEnvelopeView.Get();
  const TEnvelopeGraphView* graph = view ? view->CurrentGraph() : nullptr;
  if (!graph || !graph->HasCurrentPoint() || !graph->Envelope()) {
    return 0.0f;
  }
  // The curve is read from the envelope itself and not from the graph's copy of the point.
  return graph->Envelope()->GetPointAt(graph->mCurrentPoint.mTime).mCurve;
}

void TEnvelopeToolbarView::SetSelectedScaling(float scaling) {
  TEnvelopeView* view = mpEnvelopeView.Get();
  TEnvelopeGraphView* graph = view ? view->CurrentGraph() : nullptr;
  TEnvelope* envelope = graph ? graph->Envelope() : nullptr;
  // kNoScaling is only a marker for the read-out. Refusing it here keeps it from being clamped and
  // stored as a real curve when it is written back.
  if (!envelope || !graph->HasCurrentPoint() || !std::isfinite(scaling) || scaling == kNoScaling) {
    return;
  }
  const float curve = std::clamp(scaling, -1.0f, 1.0f);
  // Time and value are taken from the envelope and handed back unchanged to AddPoint, so the curve
  // is the only thing that differs.
  const TEnvelopePoint point = envelope->GetPointAt(graph->mCurrentPoint.mTime);
  graph->mCurrentPoint.mCurve = curve;
  // The flag must be set for exactly the duration of AddPoint, so that the graph can recognise the
  // change while it happens. The graph's own copy of the curve is updated beforehand and already
  // agrees with the envelope by then.
  graph->mSelfUpdate = true;
  envelope->AddPoint(point.mTime, point.mValue, curve);
  graph->mSelfUpdate = false;
}

bool TEnvelopeToolbarView::ZoomLocked() {
  const TEnvelopeView* view = mpEnvelopeView.Get();
  return view && view->IsZoomLocked();
}

void TEnvelopeToolbarView::SetZoomLocked(bool locked) {
  if (TEnvelopeView* view = mpEnvelopeView.Get()) {
    if (locked) {
      view->LockZoom();
    } else {
      view->UnlockZoom();
    }
  }
}

int TEnvelopeToolbarView::ZoomLevel() {
  const TEnvelopeView* view = mpEnvelopeView.Get();
  return view ? view->ZoomLevel() : int(TEnvelopeView::kZoom1);
}

void TEnvelopeToolbarView::SetZoomLevel(int level) {
  TEnvelopeView* view = mpEnvelopeView.Get();
  if (!view) {
    return;
  }
  const int rack = view->CurrentRack();
  // Has to be determined before the zoom changes. The view scrolls only if the current envelope
  // was mostly visible and the new level has moved it out of sight; if the user had scrolled away
  // from it before, the position is left alone.
  const bool wasVisible = view->Content() && view->Content()->IsRackMostlyVisible(rack);
  view->SetZoomLevel(level);
  if (wasVisible && view->Content() && !view->Content()->IsRackMostlyVisible(rack)) {
    view->ScrollToRack(rack);
  }
}

float TEnvelopeToolbarView::Length() {
  const TEnvelope* envelope = CurrentEnvelope();
  if (!envelope) {
    return 0.0f;
  }
  const TEnvelopeView* view = mpEnvelopeView.Get();
  const bool asCount = view && view->mLengthAsCount;
  // The length reads either as a count or as the last time in the envelope: a length of 64 shows
  // as 64 or as 63. SetLength reverses this by adding 1 in the second case.
  return float(asCount ? envelope->mLength.Value() : envelope->mLength.Value() - 1);
}

void TEnvelopeToolbarView::SetLength(float length) {
  TEnvelope* envelope = CurrentEnvelope();
  const TEnvelopeView* view = mpEnvelopeView.Get();
  if (!envelope || !view || !std::isfinite(length)) {
    return;
  }
  // Calculated in double, so adding 1 loses nothing to float precision. Clamping to the view's
  // limits comes before rounding, which keeps the result in the range of int: an entry of 63 gives
  // 64, and with a maximum of 6144 an entry of 10000 gives 6144.
  const double count = view->mLengthAsCount ? double(length) : double(length) + 1.0;
  const TRange<int> lengths = view->mLengthRange;
  const double limited = std::clamp(count, double(lengths.Min()), double(lengths.Max()));
  envelope->mLength = EnvelopeToolbarRound(limited);
}
