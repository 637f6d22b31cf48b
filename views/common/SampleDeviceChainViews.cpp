/*
 * Draws and handles two row controls that hold no data of their own but read observable values
 * through weak pointers. Their constructors subscribe Invalidate to those values, so a change made
 * elsewhere leads to a redraw, and Draw reads the current state afresh. The header turns index and
 * name into text, cuts it to its width and edits the name through a rename field. The chooser
 * writes true into its linked value on a click and otherwise only mirrors it. Both destructors
 * unsubscribe from the values that still exist.
 */
#include "views/common/SampleDeviceChainViews.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "document/Serializable.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/text/TextField.h"
#include "views/common/InPlaceRenameField.h"

#include <cstdio>

namespace {

// The header text is measured in the body font; two pixels stay free on each side.
constexpr int kSampleDeviceChainHeaderFontRole = 0;
// Used both for the width available to the text in ShownText and for the text's position in Draw,
// so the two stay in step: a header 100 px wide leaves 96 px for text that starts at x + 2.
constexpr int kSampleDeviceChainHeaderTextInset = 2;

// Works in floats so that odd sizes keep their half pixel: x = 10 with width 15 gives 17.5.
TPointT<float> SampleDeviceChainChooserCentre(const TRectT<int>& rect) {
  return {float(rect.mX) + float(rect.mWidth) * 0.5f, float(rect.mY) + float(rect.mHeight) * 0.5f};
}

}  // namespace

// Takes a member pointer rather than a colour, so the lookup happens at each call and a draw uses
// the skin that is current then.
TColor SampleDeviceChainSkinColour(TObservableBaseType<TColor> TSkinColors::*member) {
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? (colours->*member).Value() : TColor();
}

// Draws nothing without a current skin; the header's text does not depend on it.
void DrawSampleDeviceChainSelectionFrame(TSurface& port, const TRectT<int>& rect, bool focusActive) {
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  if (focusActive) {
    skin->DrawSelectionBox(port, rect, TString(), 0, 1.0f);
  } else {
    skin->DrawStandBySelectionBox(port, rect, TString(), 0, 1.0f);
  }
}

// ---- the header

TSampleDeviceChainHeaderView::TSampleDeviceChainHeaderView(TConstValue<int>* index, TValue<TString>* name,
                                                           TValue<bool>* selected)
    : mIndex(index), mName(name), mSelected(selected) {
  // Each value may be null, so each is tested before subscribing. The destructor has to mirror
  // these three subscriptions.
  if (index) {
    index->AddDidChangeNotifier<&TSampleDeviceChainHeaderView::Invalidate>(this, TObservable::kDeliverDirect);
  }
  if (name) {
    name->AddDidChangeNotifier<&TSampleDeviceChainHeaderView::Invalidate>(this, TObservable::kDeliverDirect);
  }
  if (selected) {
    selected->AddDidChangeNotifier<&TSampleDeviceChainHeaderView::Invalidate>(this,
                                                                              TObservable::kDeliverDirect);
  }
}

TSampleDeviceChainHeaderView::~TSampleDeviceChainHeaderView() {
  if (mRenameField) {
    // The field is reference counted and may outlive this header, so its editing callback is
    // cleared before the header goes.
    mRenameField->SetEditingCallback(nullptr);
  }
  // A value that died first yields null here and needs no unsubscribing.
  if (TConstValue<int>* index = mIndex.Get()) {
    index->RemoveDidChangeNotifier<&TSampleDeviceChainHeaderView::Invalidate>(this);
  }
  if (TValue<TString>* name = mName.Get()) {
    name->RemoveDidChangeNotifier<&TSampleDeviceChainHeaderView::Invalidate>(this);
  }
  if (TValue<bool>* selected = mSelected.Get()) {
    selected->RemoveDidChangeNotifier<&TSampleDeviceChainHeaderView::Invalidate>(this);
  }
}

bool TSampleDeviceChainHeaderView::IsSelected() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TValue<bool>* selected = mSelected.Get();
  return selected && selected->Value();
}

TString TSampleDeviceChainHeaderView::HeaderText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TString text;
  if (const TConstValue<int>* index = mIndex.Get()) {
    char number[16];
    // The stored index counts from 0 and the label from 1, with at least two digits: 0 gives "01:
    // ", 99 gives "100: ".
    std::snprintf(number, sizeof number, "%.2d: ", index->Value() + 1);
    text = TString(number);
  }
  if (const TValue<TString>* name = mName.Get()) {
    // An existing but empty name leaves just the number, as in "01: ". "None" stands only for a
    // missing name value, so index 0 without one reads "01: None".
    return text + name->Value();
  }
  return text + ExpandProductPlaceholders(TString(u"None"));
}

TString TSampleDeviceChainHeaderView::ShownText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AbbreviateTextToWidth(HeaderText(), Width() - 2 * kSampleDeviceChainHeaderTextInset,
                               kSampleDeviceChainHeaderFontRole);
}

bool TSampleDeviceChainHeaderView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A right click opens the row's menu; it must never start a capture (nor a chain drag).
  if (modifiers & kMouseRightHeld) {
    return false;
  }
  return TControl::WantsMouseCapture(x, y, modifiers);
}

bool TSampleDeviceChainHeaderView::OnLeftDoubleClick(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a name value the double click is reported as unhandled. With one it counts as handled
  // even when a rename is already open.
  if (!mName.Get()) {
    return false;
  }
  BeginRename();
  return true;
}

void TSampleDeviceChainHeaderView::BeginRename() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TValue<TString>* name = mName.Get();
  if (!name || mRenameField) {
    return;
  }
  // The rectangle starts at 0, 0 because it is relative to the header, unlike the absolute one in
  // Draw; the field covers the whole header.
  OpenInPlaceRenameField(*this, mRenameField, name, kRenameFieldStyle, {0, 0, Width(), Height()},
                         &TSampleDeviceChainHeaderView::CloseRenameField);
}

void TSampleDeviceChainHeaderView::CloseRenameField() {
  // Makes a further call harmless when no field is open.
  if (!mRenameField) {
    return;
  }
  CloseInPlaceRenameField(*this, mRenameField);
  Invalidate();
}

void TSampleDeviceChainHeaderView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  if (rect.mWidth <= 0 || rect.mHeight <= 0) {
    return;
  }
  const bool selected = IsSelected();
  if (selected) {
    // The frame sits one pixel inside the row on each side, hence two pixels less in width and
    // height.
    DrawSampleDeviceChainSelectionFrame(
        port, TRectT<int>(rect.mX + 1, rect.mY + 1, rect.mWidth - 2, rect.mHeight - 2), IsInFocusChain());
  }
  TGraphPort* graphPort = TGraphPort::Instance();
  const TPtr<TFont> font = graphPort ? graphPort->Font(kSampleDeviceChainHeaderFontRole) : TPtr<TFont>();
  // The selection frame is already drawn at this point, so a missing font costs only the text.
  if (!font) {
    return;
  }
  const TString text = ShownText();
  const TColor colour = SampleDeviceChainSkinColour(selected ? &TSkinColors::mStrong_Body_Font : &TSkinColors::mBody_Font);
  const int textHeight = font->TextHeight(port, text);
  const int innerHeight = rect.mHeight - 2 * kSampleDeviceChainHeaderTextInset;
  // Centres the text in the height between the insets: height 20 leaves 16, and text 12 high
  // starts at 2 + (16 - 12) / 2 = 4 px from the top.
  font->DrawText(port,
                 {rect.mX + kSampleDeviceChainHeaderTextInset,
                  rect.mY + kSampleDeviceChainHeaderTextInset + (innerHeight - textHeight) / 2},
                 text, colour);
}

TString TSampleDeviceChainHeaderView::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString full = HeaderText();
  // A tooltip appears only when the shown text was cut; an empty string means none.
  return ShownText() == full ? TString() : full;
}

void TSampleDeviceChainHeaderView::OnFocusChanged(TFocusRootView*, TFocusRootView*, bool) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Draw picks the frame by IsInFocusChain, so a focus change needs a redraw even though no value
  // changed.
  Invalidate();
}

// ---- the chooser

TSampleDeviceChainChooserView::TSampleDeviceChainChooserView(TLinkedViewValue<bool>* value) : mValue(value) {
  if (value) {
    value->AddDidChangeNotifier<&TSampleDeviceChainChooserView::Invalidate>(this,
                                                                            TObservable::kDeliverDirect);
  }
}

TSampleDeviceChainChooserView::~TSampleDeviceChainChooserView() {
  if (TLinkedViewValue<bool>* value = mValue.Get()) {
    value->RemoveDidChangeNotifier<&TSampleDeviceChainChooserView::Invalidate>(this);
  }
}

bool TSampleDeviceChainChooserView::IsLit() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TLinkedViewValue<bool>* value = mValue.Get();
  return value && value->Value();
}

bool TSampleDeviceChainChooserView::OnLeftButtonDown(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A press counts only while this view holds the mouse capture; otherwise it is left unhandled
  // and assigns nothing.
  if (!HasMouseCapture()) {
    return false;
  }
  // Always written, also when lit: the assignment is made again, never undone by a click.
  if (TLinkedViewValue<bool>* value = mValue.Get()) {
    value->SetValueAlways(true);
  }
  return true;
}

void TSampleDeviceChainChooserView::OnMouseEnter(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // While a view holds the capture, as during a drag, passing over the lamp does not light it up.
  if (IsEnabled() && !MouseCaptureView()) {
    mHovered = true;
    Invalidate();
  }
}

void TSampleDeviceChainChooserView::OnMouseLeave(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!MouseCaptureView()) {
    mHovered = false;
    Invalidate();
  }
}

void TSampleDeviceChainChooserView::OnMoved() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Moving the view can change what lies under a resting mouse, so the hover state is asked for
  // anew. The enabled state is not checked here; Draw does that itself.
  mHovered = IsMouseOver();
}

void TSampleDeviceChainChooserView::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mHovered = IsMouseOver();
}

void TSampleDeviceChainChooserView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<float> centre = SampleDeviceChainChooserCentre(AbsoluteRect());
  const TColor bodyBack = SampleDeviceChainSkinColour(&TSkinColors::mBody_Back);
  const bool enabled = IsEnabled();
  if (IsLit()) {
    TColor base = SampleDeviceChainSkinColour(&TSkinColors::mStrong_Body_Font);
    // Being disabled takes precedence over hovering, so a disabled lamp never brightens.
    if (!enabled) {
      base.Blend(bodyBack, 0.25f);
    } else if (mHovered) {
      base = base * 1.25f;
    }
    // A glowing dot: brighter towards the middle.
    port.FillCircle(centre, 4.5f, base, 1.0f);
    // Each smaller circle paints over the one before, so the order must run from large to small.
    // The factors multiply with the hover one: the innermost gets 1.25 * 1.5 = 1.875 times the
    // base colour.
    port.FillCircle(centre, 3.5f, base * 1.2f, 1.0f);
    port.FillCircle(centre, 2.5f, base * 1.35f, 1.0f);
    port.FillCircle(centre, 1.5f, base * 1.5f, 1.0f);
    return;
  }
  if (enabled && mHovered) {
    TColor colour = SampleDeviceChainSkinColour(&TSkinColors::mBody_Font);
    colour.Blend(bodyBack, 0.15f);
    port.FillCircle(centre, 4.0f, colour, 1.0f);
    port.DrawCircle(centre, 4.5f, colour * 0.5f, 1.0f, 1.0f);
    return;
  }
  // Reached when the lamp is unlit and either disabled or not hovered.
  const TColor colour = bodyBack * kBrightnessSunken;
  port.FillCircle(centre, 3.5f, colour, 1.0f);
  port.DrawCircle(centre, 3.5f, colour * 0.5f, 1.0f, 1.0f);
}
