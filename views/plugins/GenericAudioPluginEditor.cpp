/*
 * Puts a plug-in's parameters on screen as sliders inside a dialog that an editor object opens and
 * closes. A slider reads the plug-in's cached value and sends a moved value back to it through a
 * weak pointer, so the views can outlast the plug-in. The rack shows or hides its sliders when the
 * first visible index changes, whether the scroll bar or the wheel moved it. On closing, the
 * dialog notes its placement while its native window exists and then reports to the editor, which
 * stores the position and drops the dialog.
 */
#include "views/plugins/GenericAudioPluginEditor.h"

#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "model/devices/AudioPluginParameterValueConverter.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kGenericEditorMargin = 4;
constexpr int kGenericEditorRowHeight = 18;
constexpr int kGenericEditorButtonWidth = 60;
constexpr int kGenericEditorEmptyWidth = 200;
// Any of these modifier bits turns a wheel step of one slider into a step of a full page.
constexpr int kGenericEditorWheelModifiers = 0x7;
constexpr int kGenericEditorNameFontRole = 0;
constexpr int kGenericEditorNameReserve = 10;

}  // namespace

// ---- slider

TAudioPluginEditorSlider::TAudioPluginEditorSlider(TView* owner, TAudioPlugin* plugin, int index)
    : TAudioPluginEditorSliderTarget(plugin, index),
      TDeviceSlider<float>(
          new TLinkedViewValue<float>(owner, {this, &TAudioPluginEditorSlider::Value},
                                      {this, &TAudioPluginEditorSlider::SetValue}),
          TRange<float>(0.0f, 1.0f), index < plugin->ParameterCount() ? plugin->ParameterInfo(index).mValue : 0.0f) {
  SetValueConverter(TPtr<TValueConverter<float>>(new TAudioPluginParameterValueConverter(plugin, index)).Get());
  SetLabelText(ParameterName());
  UpdateLabelTooltip();
}

// Reads 0 once the plug-in is gone. The index is not compared with the parameter count here,
// unlike in ParameterName.
float TAudioPluginEditorSlider::Value() const {
  const TAudioPlugin* plugin = mPlugin.Get();
  return plugin ? plugin->CachedParameterValue(mIndex) : 0.0f;
}

void TAudioPluginEditorSlider::SetValue(float value) {
  if (TAudioPlugin* plugin = mPlugin.Get()) {
    plugin->HandleParameterAutomated(mIndex, value);
  }
}

// The index counts from zero and follows the word without a space, so index 12 past the count
// reads "Parameter12".
TString TAudioPluginEditorSlider::ParameterName() const {
  const TAudioPlugin* plugin = mPlugin.Get();
  if (plugin && mIndex < plugin->ParameterCount()) {
    return plugin->ParameterInfo(mIndex).mName;
  }
  return TString(u"Parameter") + IntToString(mIndex);
}

// Renews only the label and its tooltip; the value is read again by the rack's
// RefreshLinkedValues.
void TAudioPluginEditorSlider::Refresh() {
  SetLabelText(ParameterName());
  UpdateLabelTooltip();
}

// ---- main rack

TGenericAudioPluginEditorMainRack::TGenericAudioPluginEditorMainRack(TGenericAudioPluginEditorDialog*,
                                                                     TAudioPlugin* plugin)
    : mPlugin(plugin) {
  mColumn = new TUniformedColumnRack();
  mColumn->SetUniformMargin(0);
  mSliderRack = new TColumnRack();
  mSliderRack->SetUniformMargin(kGenericEditorMargin);
  mSliderRack->SetSpacing(0, kGenericEditorMargin);
  // A null plug-in counts as one without parameters, so the loops below never dereference it.
  const int count = plugin ? plugin->ParameterCount() : 0;
  if (count == 0) {
    mEmptyText = new TTextView(ExpandProductPlaceholders(u"No parameters available."), 1, 0, 0);
    mEmptyText->SetSize(kGenericEditorEmptyWidth, kGenericEditorRowHeight);
    AppendChildView(*mSliderRack, mEmptyText.Get());
  } else {
    // One width for all labels, hidden ones included, so the bars line up and stay put while
    // scrolling. A widest text of 55 gives 65; a text of 30 or less leaves the minimum of 40.
    int nameWidth = kMinimumNameWidth;
    for (int i = 0; i < count; ++i) {
      nameWidth = std::max(nameWidth, StaticTextWidth(plugin->ParameterInfo(i).mName, kGenericEditorNameFontRole) +
                                          kGenericEditorNameReserve);
    }
    for (int i = 0; i < count; ++i) {
      // The rack is passed as the owner of the linked value, which lets OnValuesReloaded refresh
      // all sliders with one call.
      TPtr<TAudioPluginEditorSlider> slider = new TAudioPluginEditorSlider(this, plugin, i);
      slider->SetSliderWidth(kSliderBarWidth);
      slider->SetValueWidth(kValueFieldWidth);
      slider->SetLabelWidth(nameWidth);
      slider->SetVisible(i < kVisibleSliders);
      AppendChildView(*mSliderRack, slider.Get());
      mSliders.push_back(slider);
    }
  }
  AppendChildView(*mColumn, mSliderRack.Get());

  // The button at the right edge of the row.
  mRandomButton = new TButton();
  mRandomButton->SetText(ExpandProductPlaceholders(u"Random"));
  mRandomButton->SetSize(kGenericEditorButtonWidth, kGenericEditorRowHeight);
  // The button may be clicked after the plug-in is gone, so the action holds it weakly and then
  // does nothing.
  TWeakPtr<TAudioPlugin> weak(plugin);
  mRandomButton->mLeftClickAction = [weak] {
    if (TAudioPlugin* target = weak.Get()) {
      target->RandomizeParameters();
    }
  };
  // The empty text fills the row up to the button: a slider rack 350 wide gives a spacer of 290.
  // The clamp keeps the width from going negative.
  const TPtr<TView> spacer = new TTextView(TString(), 1, 0, 0);
  spacer->SetSize(std::max(0, mSliderRack->Width() - kGenericEditorButtonWidth), kGenericEditorRowHeight);
  const TPtr<TRackView> buttonRow = new TRowRack();
  buttonRow->SetUniformMargin(0);
  AppendChildView(*buttonRow, TPtr<TView>(new TViewPair(spacer.Get(), mRandomButton.Get(), 0)).Get());
  AppendChildView(*mColumn, buttonRow.Get());
  InsertChild(mColumn.Get(), 0);

  int width = mColumn->Width();
  // Exactly 15 parameters need no bar; with 16 there is one. Without a bar the first visible index
  // stays 0.
  if (count > kVisibleSliders) {
    mTotal = count;
    mScrollBar = new TScrollBar(&mFirstVisible, &mPage, &mTotal, 1, 0);
    // The bar overlaps the rack's right edge by 3 and leaves 3 free above and below. With a rack
    // 350 wide it spans 347 to 365.
    mScrollBar->SetPosition(mSliderRack->Width() - 3, 3);
    mScrollBar->SetSize(kScrollBarWidth, mSliderRack->Height() - 6);
    InsertChild(mScrollBar.Get(), ChildCount());
    width += kScrollBarWidth;
  }
  SetSize(width, mColumn->Height());
  mFirstVisible.AddDidChangeNotifier<&TGenericAudioPluginEditorMainRack::ShowVisibleSliders>(this);
  if (plugin) {
    plugin->ParameterValuesChangedObservable()
        .AddDidChangeNotifier<&TGenericAudioPluginEditorMainRack::OnValuesReloaded>(this);
  }
}

TGenericAudioPluginEditorMainRack::~TGenericAudioPluginEditorMainRack() {
  // Both registrations hold a plain pointer to this rack, so they must end before it does. The
  // plug-in's is removed only if the plug-in still exists.
  mFirstVisible.RemoveDidChangeNotifier<&TGenericAudioPluginEditorMainRack::ShowVisibleSliders>(this);
  if (TAudioPlugin* plugin = mPlugin.Get()) {
    plugin->ParameterValuesChangedObservable()
        .RemoveDidChangeNotifier<&TGenericAudioPluginEditorMainRack::OnValuesReloaded>(this);
  }
}

TView* TGenericAudioPluginEditorMainRack::SliderRack() const { return mSliderRack.Get(); }

void TGenericAudioPluginEditorMainRack::SetFirstVisibleIndex(int index) {
  // Without a bar all sliders are in view and the index is ignored.
  if (mScrollBar) {
    mScrollBar->SetScrollPosition(index);
  }
}

void TGenericAudioPluginEditorMainRack::ShowVisibleSliders() {
  const int first = mFirstVisible.Value();
  for (int i = 0; i < static_cast<int>(mSliders.size()); ++i) {
    // The shown range excludes its end: a first index of 3 shows sliders 3 to 17.
    mSliders[static_cast<std::size_t>(i)]->SetVisible(i >= first && i < first + kVisibleSliders);
  }
}

bool TGenericAudioPluginEditorMainRack::Wheel(int x, int y, int modifiers, int direction) {
  if (!mScrollBar) {
    return false;
  }
  const TRectT<int> rack(mSliderRack->Position().mX, mSliderRack->Position().mY, mSliderRack->Width(),
                         mSliderRack->Height());
  // The right and bottom edges lie outside. Returning false leaves the wheel event unhandled.
  if (x < rack.mX || y < rack.mY || x >= rack.mX + rack.mWidth || y >= rack.mY + rack.mHeight) {
    return false;
  }
  const int step = (modifiers & kGenericEditorWheelModifiers) != 0 ? kVisibleSliders : 1;
  mScrollBar->ScrollBy(direction * step);
  return true;
}

bool TGenericAudioPluginEditorMainRack::OnWheelUp(int x, int y, int modifiers) { return Wheel(x, y, modifiers, -1); }

bool TGenericAudioPluginEditorMainRack::OnWheelDown(int x, int y, int modifiers) { return Wheel(x, y, modifiers, 1); }

void TGenericAudioPluginEditorMainRack::OnValuesReloaded() {
  // The sliders made in the constructor stay, whatever the new parameter count; only their names
  // and values are renewed.
  for (const TPtr<TAudioPluginEditorSlider>& slider : mSliders) {
    slider->Refresh();
  }
  RefreshLinkedValues();
}

// ---- dialog

TGenericAudioPluginEditorDialog::TGenericAudioPluginEditorDialog(TGenericAudioPluginEditor* editor,
                                                                 TAudioPlugin* plugin, const TPointT<int>& position,
                                                                 TWindow* parent)
    : TDialog(parent, kPlainDialog, TWindowCaption::kCloseButton, true), mEditor(editor) {
  SetForwardsKeysToParent(true);
  mRack = new TGenericAudioPluginEditorMainRack(this, plugin);
  TDialogBackgroundView* background = Frame()->Background();
  background->InsertChild(mRack.Get(), 0);
  background->SetContentView(mRack.Get());
  // The rack must be complete by now, since the window is laid out around its size.
  const TPointT<int> size = Frame()->LayoutForContent(plugin ? plugin->DisplayName() : TString(), mRack->Size());
  // Only -1 in both coordinates means no position; (-1, 40) is a real place. The dialog is shown
  // first because the move needs the native window.
  if (position.mX != -1 || position.mY != -1) {
    ShowCentered(size, false);
    if (TWindowImpl* native = NativeWindow()) {
      native->SetPosition(position);
    }
  } else {
    ShowCentered(size, false);
  }
}

void TGenericAudioPluginEditorDialog::CapturePlacement() {
  // Once the native window is gone this keeps the earlier capture, which OnClosed then reports.
  if (HasNativeWindow()) {
    mWasVisible = IsVisible();
    mLastPosition = GetScreenPosition();
  }
}

bool TGenericAudioPluginEditorDialog::CanClose(bool force) {
  // The native window is gone by the time OnClosed runs.
  CapturePlacement();
  return TDialog::CanClose(force);
}

void TGenericAudioPluginEditorDialog::OnClosed() {
  TDialog::OnClosed();
  if (TGenericAudioPluginEditor* editor = mEditor) {
    // Cleared before the call so that the close is reported once. The report comes last because
    // the editor gives up its reference to this dialog in it.
    mEditor = nullptr;
    editor->OnDialogClosed(mLastPosition, mWasVisible);
  }
}

// ---- editor

TGenericAudioPluginEditor::TGenericAudioPluginEditor(TAudioPlugin* plugin) : mPlugin(plugin) {}

TGenericAudioPluginEditor::~TGenericAudioPluginEditor() {
  // Closing here lets the dialog report back while the editor's members still exist.
  if (mDialog && mDialog->HasNativeWindow()) {
    Close();
  }
  mDialog = nullptr;
}

void TGenericAudioPluginEditor::Open(const TPointT<int>& position, void* parentWindow) {
  // An open dialog stays where it is; the new position and parent are ignored.
  if (mDialog) {
    return;
  }
  TWindow* parent = nullptr;
  if (parentWindow) {
    for (TWindow* window : TWindow::AllWindows()) {
      // Only the low 32 bits of the given pointer take part in the comparison.
      if (window->NativeWindow() && window->NativeWindow()->HasHandle() &&
          window->NativeWindow()->Handle() == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parentWindow))) {
        parent = window;
        break;
      }
    }
  }
  if (!parent) {
    parent = DefaultParentWindow();
  }
  // The stored position itself starts as (-1, -1), so a first opening without a position is
  // centred.
  const TPointT<int> placed = position.mX == -1 && position.mY == -1 ? mStoredPosition : position;
  // Observers find the editor still closed at the first notice and open at the second.
  OpenStateObservable().Notify(TObservable::kWillChange);
  mDialog = new TGenericAudioPluginEditorDialog(this, mPlugin.Get(), placed, parent);
  OpenStateObservable().Notify(TObservable::kDidChange);
}

void TGenericAudioPluginEditor::Close() {
  if (mDialog) {
    // The dialog's close reports back and releases it.
    const TPtr<TGenericAudioPluginEditorDialog> dialog = mDialog;
    dialog->CapturePlacement();
    dialog->DestroyNativeWindow();
    // Still set when destroying the window brought no report. Passing false for visible then
    // leaves the stored position as it was.
    if (mDialog) {
      OnDialogClosed(TPointT<int>{-1, -1}, false);
    }
  }
}

TPointT<int> TGenericAudioPluginEditor::EditorSize() const { return mDialog ? mDialog->GetSize() : TPointT<int>{0, 0}; }

void TGenericAudioPluginEditor::OnDialogClosed(const TPointT<int>& position, bool visible) {
  // A second report of the same close ends here, so observers are notified once.
  if (!mDialog) {
    return;
  }
  if (visible) {
    mStoredPosition = position;
    // The bound value is held by a plain pointer: it must outlive the editor or be unbound with
    // null first.
    if (mStoredPositionValue) {
      mStoredPositionValue->SetValue(position);
    }
  }
  OpenStateObservable().Notify(TObservable::kWillChange);
  mDialog = nullptr;
  OpenStateObservable().Notify(TObservable::kDidChange);
}
