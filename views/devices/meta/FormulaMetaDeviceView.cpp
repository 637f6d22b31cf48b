/*
 * Lays out the panel of a formula device and keeps it in step with the device's editor choice and
 * its last message. The constructor fills three racks, adds the warning icon and the two arrows,
 * then registers for the device's changes and the formula field's focus. From then on a click on
 * an arrow writes the device's value, and the change notifier calls UpdateLayout, which alone
 * decides what is shown and how wide the panel is. While the external dialog is open,
 * mEditedExternally overrides the device's choice and keeps the inline editor hidden.
 */
#include "views/devices/meta/FormulaMetaDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/skin/SkinColors.h"
#include "gui/text/MultilineScriptTextField.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/FormulaMetaDevice.h"
#include "views/devices/AudioMeterView.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/meta/FormulaDeviceEditorDialog.h"
#include "views/devices/meta/FormulaEditingComponents.h"
#include "views/devices/meta/MetaDeviceLinkViewCreator.h"
#include "views/devices/meta/MetaDevicePanelParts.h"

namespace {

constexpr int kFormulaNameFieldStyle = 27;
constexpr int kFormulaNameFieldWidth = 60;
constexpr int kFormulaRowHeight = 18;
constexpr int kFormulaEditorHeight = 98;
constexpr int kFormulaStatusMargin = 2;
constexpr int kFormulaStatusSpacing = 2;
constexpr int kFormulaArrowWidth = 14;
constexpr int kFormulaArrowHeight = 18;
constexpr int kFormulaArrowBottom = 122;
constexpr int kFormulaIndicatorRight = 5;
constexpr int kFormulaIndicatorY = 7;
constexpr int kFormulaPanelY = 4;
constexpr int kFormulaHeaderReserve = 108;
constexpr int kFormulaFrameExtra = 4;
constexpr int kFormulaExternalButtonWidth = 60;

TBitmap* LoadFormulaArrow(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TFormulaMetaDeviceView, 0>(TString(path));
}

}  // namespace

// The racks have to be filled before their widths are read for the frame, and the arrows have to
// exist before the closing UpdateLayout, which uses them without a test. The closing calls bring
// the view to the device's present state, since the notifiers report later changes.
TFormulaMetaDeviceView::TFormulaMetaDeviceView(TFormulaMetaDevice* device) : TMetaDeviceView(device) {
  TMetaDeviceLinkViewCreator& creator = *LinkViewCreators()[0];

  mInputsColumn = NewMetaPlainColumn(4, 4);
  const TPtr<TColumnRack> inputs = NewMetaPlainColumn(0, 0);
  AppendSpacer(*inputs, 9, 9);
  AppendChildView(*inputs, creator.CreateDestinationRow().Get());
  AppendSpacer(*inputs, 9, 9);
  // The two arrays run in parallel: index i pairs an input's name with the parameter its slider
  // moves.
  TObservableBaseType<TString>* names[] = {&device->mInputNameA, &device->mInputNameB, &device->mInputNameC};
  TFilterDeviceParameter* parameters[] = {&device->InputA(), &device->InputB(), &device->InputC()};
  for (int i = 0; i < 3; ++i) {
    const TPtr<TTextField> name = new TTextField(names[i], kFormulaNameFieldStyle);
    name->SetSize(kFormulaNameFieldWidth, kFormulaRowHeight);
    mInputNameFields[i] = name.Get();
    const TPtr<TFilterDeviceSlider> slider = new TFilterDeviceSlider(parameters[i], 0);
    // The name field stands where the slider's own label would.
    slider->SetLabelWidth(0);
    slider->Layout();
    AppendChildView(*inputs, TPtr<TViewPair>(new TViewPair(name.Get(), slider.Get(), 0)).Get());
  }
  AppendChildView(*mInputsColumn, inputs.Get());

  mMeterRack = new TRowRack();
  mMeterRack->SetUniformMargin(2);
  mMeterRack->SetSpacing(0, 0);
  AppendChildView(*mMeterRack, creator.CreateOutputMeter().Get());

  mEditorColumn = NewMetaPlainColumn(0, 0);
  const TPtr<TColumnRack> editor = NewMetaPlainColumn(0, 0);
  const TPtr<TRowRack> status = new TRowRack();
  status->SetMargins(kFormulaStatusMargin, kFormulaStatusMargin, 0, 0);
  status->SetSpacing(kFormulaStatusSpacing, 0);
  mStatusText = new TTextView(&device->mShortInfoText, 1, 0);
  // The text takes what the button leaves of the row: 380 - 2 * 2 - 2 - 60 = 314.
  mStatusText->SetSize(kEditorWidth - 2 * kFormulaStatusMargin - kFormulaStatusSpacing - kFormulaExternalButtonWidth,
                       kFormulaRowHeight);
  AppendChildView(*status, mStatusText.Get());
  mExternalEditorButton = new TButton();
  mExternalEditorButton->SetText(TString(u"Ext.Editor"));
  mExternalEditorButton->SetSize(kFormulaExternalButtonWidth, kFormulaRowHeight);
  mExternalEditorButton->SetTooltip(ExpandProductPlaceholders(u"Open external formula editor dialog."));
  mExternalEditorButton->mLeftClickAction = [this] { OpenExternalEditor(); };
  AppendChildView(*status, mExternalEditorButton.Get());
  AppendChildView(*editor, status.Get());
  const TPtr<TColumnRack> fields = NewMetaPlainColumn(0, 0);
  mFunctionsField = CreateFunctionsScriptField(*device, std::nullopt, nullptr);
  mFormulaField = CreateFormulaTextField(*device);
  // The two heights share kFormulaEditorHeight, whatever the row height is. With a row height of
  // 16, lineHeight is 14, the functions field gets 98 - 6 - 14 = 78 and the formula field 14 + 6 =
  // 20, together 98. A change to the 6 in one line needs the same change in the other.
  const int lineHeight = mFormulaField->RowHeight() - 2;
  mFunctionsField->SetSize(kEditorWidth, kFormulaEditorHeight - 6 - lineHeight);
  mFormulaField->SetSize(kEditorWidth, lineHeight + 6);
  AppendChildView(*fields, mFunctionsField.Get());
  AppendChildView(*fields, mFormulaField.Get());
  AppendChildView(*editor, fields.Get());
  AppendChildView(*mEditorColumn, editor.Get());

  const int a = mInputsColumn->Width();
  const int c = mEditorColumn->Width();
  // The frame starts at the width for a shown editor, the same sum that UpdateLayout forms. If the
  // device's editor is hidden, the UpdateLayout call at the end narrows it.
  BuildFrame(c + mMeterRack->Width() + a + kFormulaFrameExtra, a - kFormulaHeaderReserve);
  mInputsColumn->SetPosition(0, kMetaMainColumnY);
  mEditorColumn->SetPosition(a + 2, kFormulaPanelY);
  mMeterRack->SetPosition(c + a, kFormulaPanelY);
  AddToContent(mInputsColumn.Get());
  AddToContent(mEditorColumn.Get());
  AddToContent(mMeterRack.Get());

  mErrorIndicator = CreateFormulaErrorIndicator();
  if (mErrorIndicator) {
    // The click action holds the device weakly, so it neither keeps the device alive nor uses it
    // once it is gone; the click then does nothing.
    TWeakPtr<TFormulaMetaDevice> shown(device);
    mErrorIndicator->mLeftReleaseAction = [shown] {
      if (const TFormulaMetaDevice* formula = shown.Get()) {
        ShowFormulaError(*formula);
      }
    };
    AddToContent(mErrorIndicator.Get());
  }
  TBitmap* right = LoadFormulaArrow(u"Icons/ArrowRight.bmp");
  TBitmap* left = LoadFormulaArrow(u"Icons/ArrowLeft.bmp");
  // Both arrows are made at 0, 0 and get their real place from UpdateLayout. They share one spot,
  // which works because their visibility conditions exclude each other.
  mShowEditorButton = ContentView()->AddBitmapButton({0, 0}, {kFormulaArrowWidth, kFormulaArrowHeight}, right, right,
                                                     [this] { OnShowEditorClick(); }, nullptr);
  mShowEditorButton->SetTooltip(ExpandProductPlaceholders(u"Show the formula editor."));
  mHideEditorButton = ContentView()->AddBitmapButton({0, 0}, {kFormulaArrowWidth, kFormulaArrowHeight}, left, left,
                                                     [this] { OnHideEditorClick(); }, nullptr);
  mHideEditorButton->SetTooltip(ExpandProductPlaceholders(u"Hide the formula editor."));

  device->mEditorVisible.AddDidChangeNotifier<&TFormulaMetaDeviceView::UpdateLayout>(this);
  // Text and type are separate values that may change one after the other. ShowInfoState reads
  // both afresh on either change, so the later call settles the icon and the marks.
  device->mInfoText.AddDidChangeNotifier<&TFormulaMetaDeviceView::ShowInfoState>(this);
  device->mInfoTextType.AddDidChangeNotifier<&TFormulaMetaDeviceView::ShowInfoState>(this);
  mFormulaField->FocusObservable().AddNotifier(this, &TFormulaMetaDeviceView::OnFormulaEditingChanged);

  RebuildAllMenus();
  UpdateLayout();
  ShowInfoState();
  ColourIndicator();
}

TFormulaMetaDeviceView::~TFormulaMetaDeviceView() {
  // The dialog's close action reaches this view while it is whole.
  TFormulaDeviceEditorDialog* dialog = TFormulaDeviceEditorDialog::OpenInstance();
  if (dialog && dialog->Device() == FormulaDevice()) {
    dialog->RequestClose();
  }
  if (mFormulaField) {
    mFormulaField->FocusObservable().RemoveNotifier(this, &TFormulaMetaDeviceView::OnFormulaEditingChanged);
  }
}

TFormulaMetaDevice* TFormulaMetaDeviceView::FormulaDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TFormulaMetaDevice*>(MetaDevice());
}

// The base class handles the new skin first, then the icon is coloured again, because its colours
// were read from the skin when they were last set.
void TFormulaMetaDeviceView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMetaDeviceView::OnSkinChanged();
  ColourIndicator();
}

// Does nothing when the skin had no warning icon and the indicator was therefore not made.
void TFormulaMetaDeviceView::ColourIndicator() {
  if (mErrorIndicator) {
    ColourFormulaErrorIndicator(*mErrorIndicator);
  }
}

// Works out the whole arrangement anew from the device's choice and mEditedExternally, so it can
// be called at any time after construction. A missing device counts as a hidden editor.
void TFormulaMetaDeviceView::UpdateLayout() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFormulaMetaDevice* device = FormulaDevice();
  const bool visible = device && device->mEditorVisible.Value();
  const bool shown = visible && !mEditedExternally;
  const int a = mInputsColumn->Width();
  const int b = mMeterRack->Width();
  // A hidden editor still takes kCollapsedEditorWidth, which leaves a small gap before the meter.
  // With inputs 200, meter 20 and editor 380 wide, the meter stands at 580 and the content is 604
  // wide; collapsed, these become 204 and 228.
  const int c = shown ? mEditorColumn->Width() : kCollapsedEditorWidth;
  if (mErrorIndicator) {
    mErrorIndicator->SetPosition(a - mErrorIndicator->Width() - kFormulaIndicatorRight, kFormulaIndicatorY);
  }
  for (TButton* arrow : {mShowEditorButton.Get(), mHideEditorButton.Get()}) {
    arrow->SetPosition(a - arrow->Width() + 3, kFormulaArrowBottom - arrow->Height());
  }
  // With the dialog open neither arrow is shown, so the device's choice cannot be switched from
  // here until the dialog closes.
  mShowEditorButton->SetVisible(!visible && !mEditedExternally);
  mHideEditorButton->SetVisible(shown);
  mEditorColumn->SetVisible(shown);
  mMeterRack->SetPosition(a + b + c - mMeterRack->Width(), kFormulaPanelY);
  SetContentWidth(a + b + c + kFormulaFrameExtra, a - kFormulaHeaderReserve);
}

void TFormulaMetaDeviceView::OnShowEditorClick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFormulaMetaDevice* device = FormulaDevice();
  // The click changes just the device's value; the layout follows through the notifier on
  // mEditorVisible. That way a change made elsewhere moves the panel in the same manner.
  if (device && !device->mEditorVisible.Value() && !mEditedExternally) {
    device->mEditorVisible = true;
  }
}

void TFormulaMetaDeviceView::OnHideEditorClick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFormulaMetaDevice* device = FormulaDevice();
  if (device && device->mEditorVisible.Value() && !mEditedExternally) {
    device->mEditorVisible = false;
  }
}

void TFormulaMetaDeviceView::OpenExternalEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFormulaMetaDevice* device = FormulaDevice();
  if (!device) {
    return;
  }
  // The other dialog is asked to close, and the open instance is looked up again afterwards. If
  // one is still there, be it the other device's or this device's own, nothing is opened and the
  // flag stays as it was.
  if (TFormulaDeviceEditorDialog* other = TFormulaDeviceEditorDialog::OpenInstance(); other && other->Device() != device) {
    other->RequestClose();
  }
  if (TFormulaDeviceEditorDialog::OpenInstance()) {
    return;
  }
  // The flag is set and the inline editor hidden before the dialog is made, so the two are not
  // shown side by side. The close action puts both back, and the device's own choice decides
  // again.
  mEditedExternally = true;
  UpdateLayout();
  // The dialog may outlive this view, so its close action holds the view weakly and skips the
  // reset when the view is gone.
  const TWeakPtr<TFormulaMetaDeviceView> self(this);
  new TFormulaDeviceEditorDialog(device, [self] {
    if (TFormulaMetaDeviceView* view = self.Get()) {
      view->mEditedExternally = false;
      view->UpdateLayout();
    }
  });
}

void TFormulaMetaDeviceView::ShowInfoState() {
  const TFormulaMetaDevice* device = FormulaDevice();
  if (!device) {
    return;
  }
  if (mErrorIndicator) {
    mErrorIndicator->SetVisible(device->mInfoTextType.Value() == TFormulaMetaDevice::kWarning);
  }
  // Runs for messages that are no warning too, because that is what clears the marks of an earlier
  // error.
  UpdateFormulaErrorMarkers(*device, *mFunctionsField, *mFormulaField);
}

void TFormulaMetaDeviceView::OnFormulaEditingChanged(TObservable*, int code) {
  if (TFormulaMetaDevice* device = FormulaDevice()) {
    FinishFormulaEditing(*device, *mFormulaField, code);
  }
}
