/*
 * Implements the state that widgets share: whether they are enabled, which overlay covers them and
 * which key hint they show. The enabled state comes from a flag or a condition; a linked value
 * watches the condition and reports changes through OnEnableLinkChanged, and the hit and capture
 * tests ask IsEnabled afresh. The mapping frame is a child kept at the control's size, and it
 * changes the outcome of those tests. The drawing and measuring of hints both start from HintKey,
 * so they agree on the key.
 */
#include "gui/widgets/Control.h"

#include "app/application/Application.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/Window.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/FocusRootView.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/statics/StaticViews.h"

namespace {

// One modifier bit and the icon shown for it. DrawModifierIcons and ModifierIconsWidth walk the
// same table, so a new entry is both drawn and measured.
struct TControlModifierIcon {
  int32_t mBit;
  const char16_t* mFile;
};

// In drawing order.
constexpr TControlModifierIcon kControlModifierIcons[] = {
    {TKeyboardKey::kControlModifier, u"Icons/KeyCommand_Pc.bmp"},
    {TKeyboardKey::kShiftModifier, u"Icons/KeyShift_Pc.bmp"},
    {TKeyboardKey::kAltModifier, u"Icons/KeyAlt_Pc.bmp"},
    {TKeyboardKey::kWinKeyModifier, u"Icons/KeyMeta_Pc.bmp"},
};

TRecolorableBitmap* ControlModifierIcon(const char16_t* file) {
  return TBitmapCache::Instance()->GetRecolorableBitmap<TControl, 0>(TString(file));
}

// The main window's key bindings when the control's action can be looked up there.
TKeyboardBindings* ControlActionBindings(const TKeyBindingAction& action) {
  // Null without an application, an action or a main window. HintKey then falls back to the fixed
  // key, and HintKeyContext gives an empty text.
  TApplication* application = GetApplication();
  if (!application || action.IsEmpty()) {
    return nullptr;
  }
  TWindow* window = application->MainWindow();
  return window ? window->KeyBindings() : nullptr;
}

TString ControlKeyName(const TKeyboardKey& key) {
  // The key is rebuilt without modifiers because those appear as icons; otherwise the name could
  // show them a second time.
  return TKeyboardKey(key.KeyCode(), 0).GetDisplayName(false);
}

}  // namespace

TControl::TControl() = default;

TControl::~TControl() {
  // The link's observers are told while the control is still whole.
  if (mEnableLink) {
    TConstLinkedViewValue<bool>* link = mEnableLink;
    // Cleared before the removal, so that code reached from it finds no link to remove again.
    mEnableLink = nullptr;
    RemoveLinkedValue(link);
  }
}

bool TControl::IsEnabled() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The condition runs on every call and nothing is cached here, so it should be cheap and free of
  // side effects. The stored flag has no say while a condition is set.
  return mEnableCondition ? mEnableCondition() : mEnabled;
}

void TControl::SetEnabled(bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mEnabled, enabled)) {
    return;
  }
  Invalidate();
  OnEnabledChanged();
}

void TControl::SetEnableCondition(TEnableCondition condition) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Taken before the condition is replaced, as the comparison at the end needs the result of the
  // old one.
  const bool old = IsEnabled();
  mEnableCondition = std::move(condition);
  if (mEnableLink) {
    TConstLinkedViewValue<bool>* link = mEnableLink;
    mEnableLink = nullptr;
    RemoveLinkedValue(link);
  }
  if (mEnableCondition) {
    // Created after mEnableCondition is stored, since the constructor reads IsEnabled once for its
    // cache. The link thus starts with the new result and reports only later changes; the change
    // made by this call is handled below. The control owns the link as its view.
    mEnableLink = new TConstLinkedViewValue<bool>(this, {this, &TControl::IsEnabled});
    mEnableLink->AddDidChangeNotifier<&TControl::OnEnableLinkChanged>(this, TObservable::kDeliverDirect);
  }
  // With the stored flag true, setting a condition that gives false redraws once, and clearing it
  // redraws again as the flag returns. A condition that gives true changes nothing visible.
  if (IsEnabled() != old) {
    Invalidate();
    OnEnabledChanged();
  }
}

void TControl::OnEnableLinkChanged() {
  Invalidate();
  OnEnabledChanged();
}

void TControl::SetMappingFrame(TView* frame) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (frame == mMappingFrame.Get()) {
    return;
  }
  if (mMappingFrame) {
    // Keeps the old frame alive through RemoveChild, after the member has given up its reference.
    const TPtr<TView> old = mMappingFrame;
    mMappingFrame = nullptr;
    RemoveChild(old.Get());
  }
  mMappingFrame = frame;
  if (mMappingFrame) {
    // A control without a size yet skips the fitting; OnResized does it once there is one.
    if (Width() > 0 && Height() > 0) {
      FitMappingFrame();
    }
    // Inserting at the child count makes the frame the last child.
    InsertChild(mMappingFrame.Get(), ChildCount());
  }
  UpdateMappingFrame();
}

void TControl::FitMappingFrame() {
  // The caller makes sure that a frame is set.
  mMappingFrame->SetPosition(0, 0);
  mMappingFrame->SetSize(Width(), Height());
}

void TControl::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mMappingFrame) {
    FitMappingFrame();
  }
}

bool TControl::IsHit(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A shown frame takes the enabled state out of the test, so a disabled control can still be
  // reached through its overlay.
  if (mMappingFrame && mMappingFrame->IsVisibleInTree()) {
    return IsVisible() && ContainsPoint(x, y);
  }
  return IsEnabled() && IsVisible() && ContainsPoint(x, y);
}

bool TControl::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mMappingFrame && mMappingFrame->ContainsPoint(x, y)) {
    return false;
  }
  if (!IsEnabled()) {
    return false;
  }
  // A child under the point keeps the control from capturing if it is a control or a focus root,
  // even a disabled one, or if it wants the capture itself. Other children, such as plain
  // decoration, leave the press to this control.
  for (const TPtr<TView>& child : Children()) {
    if (!child->ContainsPoint(x, y)) {
      continue;
    }
    if (dynamic_cast<TControl*>(child.Get()) || dynamic_cast<TFocusRootView*>(child.Get()) ||
        child->WantsMouseCapture(x, y, modifiers)) {
      return false;
    }
  }
  return ContainsPoint(x, y);
}

void TControl::SetKeyBindingAction(TKeyBindingAction::TFunction function) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mKeyBindingAction = function ? TKeyBindingAction(function) : TKeyBindingAction();
}

TKeyboardKey TControl::HintKey() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Once bindings are found their answer is final: the fixed key is not consulted, even if the
  // action has no key there.
  if (TKeyboardBindings* bindings = ControlActionBindings(mKeyBindingAction)) {
    return bindings->KeyOfAction(mKeyBindingAction);
  }
  return TKeyboardKey(mFixedKey.KeyCode(), mFixedKey.Modifiers(), mFixedKey.Character());
}

TString TControl::HintKeyContext() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKeyboardBindings* bindings = ControlActionBindings(mKeyBindingAction);
  if (!bindings) {
    return TString();
  }
  const TString category = bindings->CategoryOfAction(mKeyBindingAction);
  if (category == TString(u"Global")) {
    return TString();
  }
  // A category "Mixer" gives "- when 'Mixer' is focused".
  return FormatWithString(TString(u"- when '%s' is focused"), category);
}

int TControl::DrawModifierIcons(TSurface& port, const TKeyboardKey& key, const TPointT<int>& position,
                                int height, const TColor& colour, const TColor& secondColour) const {
  int x = position.mX;
  for (const TControlModifierIcon& entry : kControlModifierIcons) {
    if (!(key.Modifiers() & entry.mBit)) {
      continue;
    }
    TRecolorableBitmap* icon = ControlModifierIcon(entry.mFile);
    icon->SetColorKey(true, TColor(0, 0, 0));
    icon->SetRecolor(true, colour, secondColour);
    const TPointT<int> size = icon->Size();
    // Icons run left to right, each centred by itself: one 12 high in a height of 20 starts 4
    // lower. Widths of 10 and 12 from x 100 put the second icon at 110 and return 122.
    icon->Draw(port, {x, position.mY + (height - size.mY) / 2}, 1.0f);
    x += size.mX;
  }
  return x;
}

void TControl::DrawHintKey(TSurface& port, const TPointT<int>& position, const TPointT<int>& textPosition,
                           int height, const TColor& colour, const TColor& secondColour) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKeyboardKey key = HintKey();
  // The returned x is ignored: the name has its own position, so a caller can line names up
  // whatever the number of icons.
  DrawModifierIcons(port, key, position, height, colour, secondColour);
  port.DrawText(textPosition, ControlKeyName(key), colour, 0);
}

void TControl::DrawHintKeyInline(TSurface& port, const TPointT<int>& position, int height,
                                 const TColor& colour, const TColor& secondColour) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKeyboardKey key = HintKey();
  const int after = DrawModifierIcons(port, key, position, height, colour, secondColour);
  // If the icons end at 122 the name starts at 124; without modifiers it starts at the position
  // itself, with no gap.
  const int x = (key.Modifiers() & 0xF) != 0 ? after + 2 : position.mX;
  port.DrawText({x, position.mY + (height - port.FontHeight(0)) / 2}, ControlKeyName(key), colour, 0);
}

int TControl::HintKeyNameWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The extra 2 is added even when the name is empty.
  return StaticTextWidth(ControlKeyName(HintKey()), 0) + 2;
}

int TControl::HintModifierIconsWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ModifierIconsWidth(HintKey().Modifiers());
}

int ModifierIconsWidth(int32_t modifierMask) {
  int width = 0;
  bool any = false;
  for (const TControlModifierIcon& entry : kControlModifierIcons) {
    if (modifierMask & entry.mBit) {
      width += ControlModifierIcon(entry.mFile)->Size().mX;
      any = true;
    }
  }
  // The 2 matches the gap in DrawHintKeyInline: icons 10 and 12 wide give 24, the offset at which
  // the name starts there.
  return any ? width + 2 : 0;
}
