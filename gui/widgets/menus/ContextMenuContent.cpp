// The entry list of one context-menu level: layout, highlight, mouse, keys and drawing.

#include "app/application/MenuEntry.h"
#include "app/application/TimerDispatcher.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/statics/StaticViews.h"

#include <algorithm>

namespace {

constexpr int kContextMenuCheckColumn = 22;
// The tick is shorter than kHoverMs, so a rest is noticed at the first tick after the 200 ms have
// passed, roughly 200 to 300 ms after the pointer reached the entry.
constexpr int kContextMenuHoverTimerMs = 100;

// Null for a picture the skin lacks: the menu is then built and drawn without it. A throw here
// would leave the menu's window half-built, registered with a frame that never came.
TRecolorableBitmap* ContextMenuIcon(const char16_t* file) {
  return TBitmapCache::FindRecolorableBitmap<TContextMenuScrollableContentView, 0>(TString(file));
}

// Black is the transparent colour. The colours are set again before each drawing because the same
// bitmap serves both normal and highlighted entries. The icon is centred in the entry's height:
// one 12 pixels high starts (18 - 12) / 2 = 3 pixels below top. A null icon draws nothing, which
// covers pictures the skin lacks.
void ContextMenuDrawIcon(TSurface& port, TBitmap* icon, int x, int top, const TColor& text, const TColor& back) {
  if (!icon) {
    return;
  }
  icon->SetColorKey(true, TColor(0, 0, 0));
  if (TRecolorableBitmap* recolourable = dynamic_cast<TRecolorableBitmap*>(icon)) {
    recolourable->SetRecolor(true, text, back);
  }
  const TPointT<int> size = icon->Size();
  icon->Draw(port, {x, top + (TContextMenuScrollableContentView::kEntryHeight - size.mY) / 2}, 1.0f);
}

}  // namespace

// ---- TMenuEntryView

TMenuEntryView::TMenuEntryView(TMenuEntry* entry) : mEntry(entry) {
  // A key binding action takes precedence over the entry's own key, which is used as a fixed key
  // when there is no action. A null entry leaves both unset.
  if (entry && entry->KeyBindingAction()) {
    SetKeyBindingAction(entry->KeyBindingAction());
  } else if (entry) {
    mFixedKey = entry->Key();
  }
}

TMenuEntryView::~TMenuEntryView() = default;

// ---- TContextMenuScrollableContentView

TContextMenuScrollableContentView::TContextMenuScrollableContentView(TContextMenuMainFrameView* frame,
                                                                     const TContextMenuEntries& entries,
                                                                     bool checkColumn)
    : mFrame(frame), mEntries(entries), mCheckColumn(checkColumn) {
  // The views run parallel to mEntries: UpdateLayout and Draw use one index for both vectors, so
  // length and order must stay the same.
  for (const TPtr<TMenuEntry>& entry : mEntries) {
    mEntryViews.push_back(new TMenuEntryView(entry.Get()));
  }
  mArrowIcon = ContextMenuIcon(u"Icons/ArrowRight.bmp");
  mCheckIcon = ContextMenuIcon(u"Icons/SwitchOn.bmp");
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    // The handler is the pair of the TView pointer and the base method. The destructor builds the
    // same pair to take the timer out again, so the two expressions must stay alike.
    timers->AddTimer(TTimerHandler(static_cast<TView*>(this), &TView::OnTimerTick), kContextMenuHoverTimerMs);
    mTimerRunning = true;
  }
  mHoverWatch.Restart();
  // Comes last because the layout reads the entry views and the check column flag.
  UpdateLayout();
}

TContextMenuScrollableContentView::~TContextMenuScrollableContentView() {
  // A handler left behind would be called on a destroyed view. The dispatcher is looked up again,
  // as it may have gone before the menu.
  if (mTimerRunning) {
    if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
      timers->RemoveTimer(TTimerHandler(static_cast<TView*>(this), &TView::OnTimerTick));
    }
  }
}

// The entry is recognised by its expanded name alone, so another entry with that text would get
// the Alt and "Click" hint as well.
bool TContextMenuScrollableContentView::IsFocusEntry(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return index >= 0 && index < int(mEntries.size()) &&
         mEntries[size_t(index)]->mName == ExpandProductPlaceholders(TString(u"(Set Keyboard Focus Here)"));
}

// The range check lets callers pass mHighlighted as it is: -1 (nothing highlighted) counts as not
// enabled.
bool TContextMenuScrollableContentView::IsEnabledEntry(int index) const {
  return index >= 0 && index < int(mEntries.size()) && mEntries[size_t(index)]->IsEnabled();
}

// Measuring in UpdateLayout and drawing in Draw both take the label from here, so the column width
// fits what is painted. The index must be valid.
TString TContextMenuScrollableContentView::LabelOf(int index) const {
  const TMenuEntry& entry = *mEntries[size_t(index)];
  const TString suffix = entry.DynamicText();
  if (suffix.IsEmpty()) {
    return entry.mName;
  }
  TString label = entry.mName;
  label += u" ";
  label += suffix;
  return label;
}

// A checked entry with sub-entries gets no check mark in Draw; its different font shows the state
// instead. UpdateLayout measures with the same role.
int TContextMenuScrollableContentView::LabelFontRole(int index) const {
  const TMenuEntry& entry = *mEntries[size_t(index)];
  return entry.IsChecked() && entry.HasSubEntries() ? 2 : 0;
}

// Adds up the gaps above the entries as far as this one, 8 pixels for a plain group and 19 for a
// titled one. With entry 1 starting a plain group and entry 2 a titled one, the tops are 0, 18 + 8
// = 26 and 36 + 8 + 19 = 63.
int TContextMenuScrollableContentView::EntryTop(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int top = kEntryHeight * index;
  for (int k = 0; k <= index && k < int(mEntries.size()); ++k) {
    const TMenuEntry& entry = *mEntries[size_t(k)];
    if (entry.mBeginsGroup) {
      top += entry.mGroupTitle.IsEmpty() ? 8 : 19;
    }
  }
  return top;
}

TRectT<int> TContextMenuScrollableContentView::EntryRect(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int> origin = AbsolutePosition();
  // The strip under the scroll bar is left out, so the highlight box does not run beneath it.
  return {origin.mX, origin.mY + EntryTop(index), Width() - (mHasScrollBar ? 18 : 0), kEntryHeight};
}

// The gaps that hold separators and captions belong to no entry: with a plain group starting at
// entry 1, y = 22 lies between 18 and 26 and gives -1.
int TContextMenuScrollableContentView::EntryAtPoint(const TPointT<int>& point) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (int i = 0; i < int(mEntries.size()); ++i) {
    const int top = EntryTop(i);
    if (top <= point.mY && point.mY <= top + kEntryHeight) {
      return i;
    }
  }
  return -1;
}

void TContextMenuScrollableContentView::SetHasScrollBar(bool hasScrollBar) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The bar takes part in the content width, so a change needs a new layout; an unchanged state
  // stops here.
  if (AssignIfChanged(mHasScrollBar, hasScrollBar)) {
    UpdateLayout();
  }
}

void TContextMenuScrollableContentView::UpdateLayout() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The columns are sized by their widest member: labels (20 at least, titles included), modifier
  // icons and key names. One wide entry therefore moves the key column for the whole level.
  int labels = 20;
  int modifiers = 0;
  int keys = 0;
  for (int i = 0; i < int(mEntries.size()); ++i) {
    const TMenuEntry& entry = *mEntries[size_t(i)];
    labels = std::max(labels, StaticTextWidth(LabelOf(i), LabelFontRole(i)));
    if (entry.mBeginsGroup && !entry.mGroupTitle.IsEmpty()) {
      labels = std::max(labels, StaticTextWidth(entry.mGroupTitle, 3));
    }
    const TMenuEntryView& view = *mEntryViews[size_t(i)];
    if (view.HintKey().KeyCode() != -1) {
      modifiers = std::max(modifiers, view.HintModifierIconsWidth());
      keys = std::max(keys, view.HintKeyNameWidth());
    } else if (IsFocusEntry(i)) {
      modifiers = std::max(modifiers, ModifierIconsWidth(TKeyboardKey::kAltModifier));
      keys = std::max(keys, StaticTextWidth(TString(u"Click"), 0) + 2);
    }
  }
  const int check = mCheckColumn ? kContextMenuCheckColumn : 0;
  // Modifier icons end at this x and key names start at it. With a check column of 22, labels 100,
  // modifiers 16 and keys 30, it is 22 + 14 + 16 + 100 = 152 and the width is 190, which leaves 8
  // pixels after the key names.
  mKeyColumnX = check + 14 + modifiers + labels;
  const int width = (mHasScrollBar ? 20 : 0) + check + modifiers + keys + labels + 22;
  // The last entry's top already contains the group gaps, so one entry height completes the sum.
  // An empty list has height 0.
  const int height = mEntries.empty() ? 0 : EntryTop(int(mEntries.size()) - 1) + kEntryHeight;
  SetSize(width, height);
}

// An index out of range clears both the highlight and the pending hover. The source matters: the
// mouse starts the hover wait, while the keyboard scrolls the entry into view and opens nothing by
// itself.
void TContextMenuScrollableContentView::SetHighlighted(int index, bool byMouse) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (index < 0 || index >= int(mEntries.size())) {
    if (mHighlighted >= 0) {
      Invalidate();
    }
    mHighlighted = -1;
    mPending = -1;
    return;
  }
  // Moves within the same entry stop here, so they do not restart the hover watch, and a hover
  // that has been served is not armed again until the highlight changes.
  if (index == mHighlighted) {
    return;
  }
  Invalidate();
  mHighlighted = index;
  if (byMouse) {
    mPending = index;
    mHoverWatch.Restart();
    return;
  }
  // By keyboard: the entry is scrolled to the top when it is not fully visible.
  const TRectT<int> rect = EntryRect(index);
  // Both rectangles are compared in window coordinates, but ScrollTo gets the content-relative
  // top. A viewport without height skips the scrolling.
  const TRectT<int> viewport = GetViewportRect();
  if (viewport.mHeight > 0 && (rect.mY < viewport.mY || rect.mY + rect.mHeight > viewport.mY + viewport.mHeight)) {
    ScrollTo({0, EntryTop(index)});
  }
}

bool TContextMenuScrollableContentView::IsInside(int x, int y) const {
  const TPointT<int> origin = AbsolutePosition();
  return x - origin.mX >= 0 && x - origin.mX < Width() && y - origin.mY >= 0 && y - origin.mY < Height();
}

bool TContextMenuScrollableContentView::OnMouseMove(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Leaving the list, or a view holding the mouse capture, drops the highlight and with it the
  // pending hover.
  if (!IsInside(x, y) || MouseCaptureView()) {
    SetHighlighted(-1, true);
    return true;
  }
  TContextMenuMainFrameView* frame = mFrame.Get();
  if (TContextMenuMainFrameView* parent = frame ? frame->ParentMenu() : nullptr) {
    if (TContextMenuScrollableContentView* content = parent->Content()) {
      // The pointer has reached this sub-menu, perhaps across other entries of the parent.
      // Dropping the parent's pending hover keeps its timer from closing this level, and the
      // parent's highlight returns to the entry this level belongs to. The keyboard path is used
      // so that no new hover starts.
      content->mPending = -1;
      content->SetHighlighted(frame->ParentEntry(), false);
    }
  }
  const TPointT<int> origin = AbsolutePosition();
  SetHighlighted(EntryAtPoint({x - origin.mX, y - origin.mY}), true);
  return true;
}

void TContextMenuScrollableContentView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TContextMenuMainFrameView* frame = mFrame.Get();
  TWindow* window = frame ? frame->FrameWindow() : nullptr;
  // A hidden level or one without an open window ignores the tick; its pending hover stays as it
  // is.
  if (!IsVisibleInTree() || !window || !window->IsOpen()) {
    return;
  }
  if (mPending < 0 || mHoverWatch.ElapsedMilliseconds() <= float(kHoverMs)) {
    return;
  }
  const int pending = mPending;
  // Cleared before the frame acts, so the same hover is served once.
  mPending = -1;
  // Opening or closing windows may release this view; the pointer keeps it, and the entry read
  // below, alive until the method ends.
  const TPtr<TView> keep = this;
  const TMenuEntry& entry = *mEntries[size_t(pending)];
  if (entry.IsEnabled() && entry.HasSubEntries()) {
    frame->OpenSubMenu(pending);
  } else {
    frame->CloseSubMenu();
  }
}

bool TContextMenuScrollableContentView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Repeats sent while the button is held are no choice; otherwise a held button could run an
  // entry.
  if (modifiers & kMouseAutoRepeat) {
    return false;
  }
  if (!IsInside(x, y) || MouseCaptureView()) {
    return true;
  }
  const TPointT<int> origin = AbsolutePosition();
  const int index = EntryAtPoint({x - origin.mX, y - origin.mY});
  TContextMenuMainFrameView* frame = mFrame.Get();
  // A click on a gap or a disabled entry is consumed and the menu stays open.
  if (index < 0 || !frame || !IsEnabledEntry(index)) {
    return true;
  }
  const TPtr<TView> keep = this;
  if (mEntries[size_t(index)]->HasSubEntries()) {
    frame->OpenSubMenu(index);
    // The click has done what the hover was waiting for, so the timer must not act on the entry
    // again.
    mPending = -1;
  } else {
    frame->Choose(index);
  }
  return true;
}

bool TContextMenuScrollableContentView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // At the end of the scroll range the event is reported as unhandled. The step is one entry
  // height.
  if (!CanScrollVertically(-kEntryHeight)) {
    return false;
  }
  ScrollVerticallyBy(-kEntryHeight);
  return true;
}

bool TContextMenuScrollableContentView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!CanScrollVertically(kEntryHeight)) {
    return false;
  }
  ScrollVerticallyBy(kEntryHeight);
  return true;
}

// Wraps round at both ends and passes over disabled entries. With three entries and no highlight,
// down starts at 0 and up at 2; from 2, down goes to 0.
void TContextMenuScrollableContentView::MoveHighlight(int step) {
  const int count = int(mEntries.size());
  if (count == 0) {
    return;
  }
  int index = mHighlighted;
  // At most one pass over all entries: with every entry disabled the highlight still lands.
  for (int tries = 0; tries < count; ++tries) {
    if (step < 0) {
      index = index <= 0 ? count - 1 : index - 1;
    } else {
      index = index < 0 || index >= count - 1 ? 0 : index + 1;
    }
    if (IsEnabledEntry(index)) {
      break;
    }
  }
  SetHighlighted(index, false);
}

// Navigation keys count as handled even when they have nothing to do, such as Return without a
// highlight. Releases and other keys are passed back to the caller.
bool TContextMenuScrollableContentView::HandleKey(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (released) {
    return false;
  }
  TContextMenuMainFrameView* frame = mFrame.Get();
  const TPtr<TView> keep = this;
  switch (key.KeyCode()) {
    case key_code::kReturn:
    case key_code::kNumpadEnter:
      // Auto-repeat is ignored here and for Escape, so that holding the key acts once.
      if (!repeat && frame && IsEnabledEntry(mHighlighted)) {
        frame->Choose(mHighlighted);
      }
      return true;
    case key_code::kEscape:
      if (!repeat && frame) {
        frame->Close();
      }
      return true;
    case key_code::kUp:
      MoveHighlight(-1);
      return true;
    case key_code::kDown:
      MoveHighlight(1);
      return true;
    case key_code::kLeft:
      // Left leaves a sub-menu but, unlike Escape, does not close the first level.
      if (frame && frame->ParentMenu()) {
        frame->Close();
      }
      return true;
    case key_code::kRight:
      // The enabled test also checks the range, so it must come before mEntries is indexed.
      if (frame && IsEnabledEntry(mHighlighted) && mEntries[size_t(mHighlighted)]->HasSubEntries()) {
        frame->OpenSubMenu(mHighlighted);
        mPending = -1;
      }
      return true;
    default:
      return false;
  }
}

void TContextMenuScrollableContentView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  const TSkinColors* colours = TSkinColors::Instance();
  if (!skin || !colours) {
    return;
  }
  const int check = mCheckColumn ? kContextMenuCheckColumn : 0;
  const int x = AbsolutePosition().mX;
  // A common right-hand reference for both states. For a content width of 200 the arrow icon ends
  // at 218 - 24 = 194 without a scroll bar and at 200 - 24 = 176 with one, clear of the bar's 18
  // pixels.
  const int fullWidth = Width() + (mHasScrollBar ? 0 : 18);
  for (int i = 0; i < int(mEntries.size()); ++i) {
    const TMenuEntry& entry = *mEntries[size_t(i)];
    const TRectT<int> rect = EntryRect(i);
    const int top = rect.mY;
    TColor text = colours->mStrong_Body_Font.Value();
    TColor back = colours->mBody_Back.Value();
    const bool enabled = entry.IsEnabled();
    if (!enabled) {
      text.Blend(back, 0.4f);
    }
    // A disabled entry can hold the highlight but gets no box. The box comes before label and
    // icons so that they lie on top, and the colours chosen here serve the rest of the entry.
    if (i == mHighlighted && enabled) {
      skin->DrawSelectionBox(port, {rect.mX + 4, rect.mY, rect.mWidth - 8, rect.mHeight}, TString(), 0, 1.0f);
      text = colours->mSelection_Font.Value();
      back = colours->mSelection_Back.Value();
    }
    // Painted upwards into the gap that EntryTop left: of a titled group's 19 pixels, the caption
    // takes those from top - 16 to top - 5 and the line sits at top - 4.
    if (entry.mBeginsGroup) {
      const int line = fullWidth - check - 26;
      if (!entry.mGroupTitle.IsEmpty()) {
        TColor caption = colours->mBody_Back.Value();
        caption.Blend(colours->mBody_Font.Value(), 0.75f);
        DrawTextInRect(port, {x + check + 2, top - 16, line, 11}, entry.mGroupTitle, 0, caption, 3);
      }
      skin->DrawHorizontalSeparator(port, {x + check + 4, top - 4}, line);
    }
    if (mCheckColumn) {
      // The check mark replaces the entry's own icon. A checked entry with sub-entries keeps its
      // icon.
      if (entry.IsChecked() && !entry.HasSubEntries()) {
        ContextMenuDrawIcon(port, mCheckIcon.Get(), x + 4, top, text, back);
      } else if (entry.Icon()) {
        ContextMenuDrawIcon(port, entry.Icon(), x + 4, top, text, back);
      }
    }
    DrawTextInRect(port, {x + check + 4, top, fullWidth - 26, kEntryHeight}, LabelOf(i), 0, text, LabelFontRole(i));
    const TMenuEntryView& view = *mEntryViews[size_t(i)];
    if (view.HintKey().KeyCode() != -1) {
      // Modifier icons are right-aligned against the key column, so key names line up however many
      // modifiers an entry has.
      const int iconsX = x + mKeyColumnX - view.HintModifierIconsWidth();
      view.DrawHintKey(port, {iconsX, top}, {x + mKeyColumnX, top}, kEntryHeight, text, back);
    } else if (IsFocusEntry(i)) {
      ContextMenuDrawIcon(port, ContextMenuIcon(u"Icons/KeyAlt_Pc.bmp"),
                          x + mKeyColumnX - ModifierIconsWidth(TKeyboardKey::kAltModifier), top, text, back);
      DrawTextInRect(port, {x + mKeyColumnX, top, fullWidth - mKeyColumnX, kEntryHeight}, TString(u"Click"), 0, text,
                     0);
    }
    if (entry.HasSubEntries() && mArrowIcon) {
      const TPointT<int> size = mArrowIcon->Size();
      ContextMenuDrawIcon(port, mArrowIcon.Get(), x + fullWidth - size.mX - 24, top, text, back);
    }
  }
}
