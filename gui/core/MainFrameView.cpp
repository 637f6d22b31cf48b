#include "gui/core/MainFrameView.h"

#include "app/application/Application.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/Window.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/skin/SkinColors.h"

#include <algorithm>
#include <utility>

namespace {
constexpr size_t kMainFrameReservedDirtyRects = 512;
constexpr size_t kMainFrameGroupingThreshold = 128;
// How far the queue may outgrow the count its grid's cells were laid out for.
constexpr size_t kMainFrameGridGrowth = 4;

long long MainFrameRectArea(const TRectT<int>& rect) { return static_cast<long long>(rect.mWidth) * rect.mHeight; }

long long MainFrameCornerDistance(const TRectT<int>& rect) {
  return static_cast<long long>(rect.mX) * rect.mX + static_cast<long long>(rect.mY) * rect.mY;
}

// Orders the rectangles by the key, equal keys in their order, in time linear in the count: a
// radix sort of (key, position) pairs a byte of the key's span per pass (each pass stable), in
// the buffers that std::stable_sort would allocate afresh for each merge.
template <typename TKey>
void MainFrameStableSort(std::vector<TRectT<int>>& rects, TMainFrameView::TDirtyRectMergeBuffers& buffers,
                         TKey&& key) {
  std::vector<std::pair<uint64_t, uint32_t>>& order = buffers.mOrder;
  std::vector<std::pair<uint64_t, uint32_t>>& spare = buffers.mSpareOrder;
  order.clear();
  long long low = 0;
  long long high = 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    const long long value = key(rects[i]);
    low = i == 0 ? value : std::min(low, value);
    high = i == 0 ? value : std::max(high, value);
    order.emplace_back(uint64_t(value), uint32_t(i));
  }
  // Unsigned differences from the lowest key keep the order and wrap nowhere.
  for (auto& entry : order) {
    entry.first -= uint64_t(low);
  }
  const uint64_t span = uint64_t(high) - uint64_t(low);
  spare.resize(order.size());
  for (int shift = 0; shift < 64 && (span >> shift) != 0; shift += 8) {
    size_t starts[257] = {};
    for (const auto& entry : order) {
      ++starts[((entry.first >> shift) & 0xFF) + 1];
    }
    for (int digit = 0; digit < 256; ++digit) {
      starts[digit + 1] += starts[digit];
    }
    for (const auto& entry : order) {
      spare[starts[(entry.first >> shift) & 0xFF]++] = entry;
    }
    order.swap(spare);
  }
  std::vector<TRectT<int>>& sorted = buffers.mRects;
  sorted.clear();
  for (const auto& entry : order) {
    sorted.push_back(rects[entry.second]);
  }
  rects.swap(sorted);
}

// ⌊log10 n⌋ for n ≥ 1, counted in integers.
int MainFrameDecimalExponent(size_t count) {
  int exponent = 0;
  for (; count >= 10; count /= 10) {
    ++exponent;
  }
  return exponent;
}
}  // namespace

TMainFrameView::TMainFrameView() {
  mDirtyRects.reserve(kMainFrameReservedDirtyRects);
  StoreMainFrameLink(this);
}

void TMainFrameView::SetFrameWindow(TWindow* window) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWindow = window;
}

void TMainFrameView::AddDirtyRect(const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (rect.IsEmpty()) {
    return;
  }
  const TRectT<int> bounds(0, 0, Size().mX, Size().mY);
  const bool outgrown = mDirtyRects.size() > kMainFrameGridGrowth * mDirtyRectGrid.LaidOutCount();
  if (!mDirtyRectGrid.IsLaidOut() || mDirtyRectGrid.Bounds() != bounds || outgrown) {
    // A frame that changed its size since the last rectangle lists the queued ones again, and
    // so does a busy one on finer cells: the count grows geometrically, so relisting stays
    // linear overall.
    mDirtyRectGrid.Reset(bounds, std::max(kMainFrameReservedDirtyRects, kMainFrameGridGrowth * mDirtyRects.size()));
    for (const TRectT<int>& queued : mDirtyRects) {
      mDirtyRectGrid.Insert(queued);
    }
  }
  if (mDirtyRectGrid.AnyContains(rect)) {
    return;
  }
  mDirtyRectGrid.Insert(rect);
  mDirtyRects.push_back(rect);
}

void TMainFrameView::MergeDirtyRects(std::vector<TRectT<int>>& rects) {
  TDirtyRectMergeBuffers buffers;
  MergeDirtyRects(rects, buffers);
}

void TMainFrameView::MergeDirtyRects(std::vector<TRectT<int>>& rects, TDirtyRectMergeBuffers& buffers) {
  if (rects.size() < 2) {
    return;
  }
  MainFrameStableSort(rects, buffers, [](const TRectT<int>& rect) { return -MainFrameRectArea(rect); });
  // Largest first, a rectangle is dropped when one kept before it contains it: a container is
  // never smaller, and of equal ones the first stays. The grid over the rectangles' bounds
  // lists the kept ones.
  TRectT<int> bounds = rects.front();
  for (const TRectT<int>& rect : rects) {
    bounds.Unite(rect);
  }
  TDirtyRectGrid& grid = buffers.mGrid;
  grid.Reset(bounds, rects.size());
  size_t kept = 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    const TRectT<int> rect = rects[i];
    if (grid.AnyContains(rect)) {
      continue;
    }
    grid.Insert(rect);
    rects[kept++] = rect;
  }
  rects.resize(kept);
  GroupDirtyRects(rects, buffers);
}

void TMainFrameView::MergeQueuedDirtyRects() {
  if (mDirtyRects.size() < 2) {
    return;
  }
  // The queue holds no empty rectangle and none inside an earlier one (so no two equal ones),
  // and its grid lists every entry. Sorted largest first, an entry would be dropped for a kept
  // one before it that contains it; such a one exists exactly when any other entry contains
  // it (a container of equal area is the same rectangle, and a dropped container lies inside
  // a kept one before it). So the cut asks the queue's grid for any other container and the
  // survivors are sorted afterwards, which keeps their order of the sorted whole.
  std::vector<TRectT<int>>& kept = mMergeBuffers.mKept;
  kept.clear();
  for (const TRectT<int>& rect : mDirtyRects) {
    if (!mDirtyRectGrid.AnyOtherContains(rect)) {
      kept.push_back(rect);
    }
  }
  mDirtyRects.swap(kept);
  MainFrameStableSort(mDirtyRects, mMergeBuffers,
                      [](const TRectT<int>& rect) { return -MainFrameRectArea(rect); });
  GroupDirtyRects(mDirtyRects, mMergeBuffers);
}

void TMainFrameView::GroupDirtyRects(std::vector<TRectT<int>>& rects, TDirtyRectMergeBuffers& buffers) {
  if (rects.size() < kMainFrameGroupingThreshold) {
    return;
  }
  MainFrameStableSort(rects, buffers, MainFrameCornerDistance);
  const size_t count = rects.size();
  const size_t groupCount = size_t(std::max(12, 20 * MainFrameDecimalExponent(count)));
  std::vector<TRectT<int>>& groups = buffers.mRects;
  groups.assign(groupCount, TRectT<int>());
  for (size_t i = 0; i < count; ++i) {
    groups[std::min(groupCount * i / count, groupCount - 1)].Unite(rects[i]);
  }
  rects.clear();
  for (const TRectT<int>& group : groups) {
    if (!group.IsEmpty()) {
      rects.push_back(group);
    }
  }
}

std::vector<TRectT<int>> TMainFrameView::PaintDirtyRects(TSurface& surface) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mDirtyRects.empty()) {
    return {};
  }
  const TPtr<TMainFrameView> keep = this;
  MergeQueuedDirtyRects();
  TWindow* window = FrameWindow();
  const float dim = window ? window->DimFactor() : 1.0f;
  for (const TRectT<int>& rect : mDirtyRects) {
    const TRectT<int> saved = surface.ClipRect();
    surface.SetClipRect(rect);
    DrawTree(surface);
    if (dim < 1.0f) {
      surface.FillRect(rect, TColor(0, 0, 0), 1.0f - dim);
    }
    surface.SetClipRect(saved);
  }
  std::vector<TRectT<int>> painted = mDirtyRects;
  mDirtyRects.clear();
  mDirtyRectGrid.Clear();
  return painted;
}

namespace {
// The windows' own key-binding documents, used while no other dispatcher is installed.
class TMainFrameDocumentKeyBindings : public TKeyBindingDispatcher {
public:
  bool HasCategories(const TKeyboardBindings& bindings) const override { return bindings.HasCategories(); }
  bool InvokeBindings(TKeyboardBindings& bindings, std::type_index category, const TKeyboardKey& key, int released,
                      int repeat) override {
    return bindings.InvokeBindings(category, key, static_cast<uint32_t>(released), repeat != 0);
  }
};

TMainFrameDocumentKeyBindings gMainFrameDocumentKeyBindings;
TKeyBindingDispatcher* gMainFrameKeyBindingDispatcher = &gMainFrameDocumentKeyBindings;

void MainFrameFocusChainChange(TFocusRootView* view, TFocusRootView* previous, TFocusRootView* next, bool flag) {
  if (view) {
    view->SetFocusChainState(previous, next, flag);
    view->InvalidateFocusRect();
  }
}
}  // namespace

void InstallKeyBindingDispatcher(TKeyBindingDispatcher* dispatcher) {
  gMainFrameKeyBindingDispatcher = dispatcher ? dispatcher : &gMainFrameDocumentKeyBindings;
}
TKeyBindingDispatcher* InstalledKeyBindingDispatcher() { return gMainFrameKeyBindingDispatcher; }

std::vector<TWindow*> TMainFrameView::OpenTransientChildren() const {
  std::vector<TWindow*> windows;
  if (TWindow* window = FrameWindow()) {
    for (const TPtr<TWindow>& child : window->Children()) {
      if (child->IsTransient() && child->IsOpen()) {
        windows.push_back(child.Get());
      }
    }
  }
  return windows;
}

bool TMainFrameView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return !OpenTransientChildren().empty();
}

bool TMainFrameView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWindowsToClose.clear();
  for (TWindow* window : OpenTransientChildren()) {
    mWindowsToClose.emplace_back(window);
  }
  return !mWindowsToClose.empty();
}

bool TMainFrameView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mWindowsToClose.empty()) {
    return false;
  }
  std::deque<TWeakPtr<TWindow>> windows = std::move(mWindowsToClose);
  mWindowsToClose.clear();
  for (const TWeakPtr<TWindow>& window : windows) {
    if (const TPtr<TWindow> alive = window.Get(); alive && alive->HasNativeWindow()) {
      alive->DestroyNativeWindow();
    }
  }
  return true;
}

bool TMainFrameView::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (key.IsModifierKey()) {
    PropagateState(key.Modifiers());
  }
  TWindow* window = FrameWindow();
  if (!window) {
    return false;
  }
  const TPtr<TMainFrameView> keep = this;
  TKeyBindingDispatcher* bindings = gMainFrameKeyBindingDispatcher;
  const TPtr<TFocusRootView> focus = FocusView();
  if (focus && focus.Get() != this) {
    if (bindings && window->KeyBindings() &&
        bindings->InvokeBindings(*window->KeyBindings(), focus->FocusTypeId(), key, released, repeat)) {
      return true;
    }
    const TKeyboardKey copy(key.KeyCode(), key.Modifiers(), key.Character());
    if (focus->HandleRawKey(copy, released, repeat)) {
      return true;
    }
  }
  if (!bindings) {
    return false;
  }
  if ((window->KeyBindings() && bindings->HasCategories(*window->KeyBindings())) || window->Kind() > 1) {
    return window->KeyBindings() &&
           bindings->InvokeBindings(*window->KeyBindings(), FocusTypeId(), key, released, repeat);
  }
  TApplication* application = GetApplication();
  TWindow* mainWindow = application ? application->MainWindow() : nullptr;
  const auto* holder = dynamic_cast<const TMainFrameHolder*>(mainWindow);
  TMainFrameView* mainFrame = holder ? holder->HeldMainFrameView() : nullptr;
  if (mainWindow && mainWindow->KeyBindings() && mainFrame) {
    return bindings->InvokeBindings(*mainWindow->KeyBindings(), std::type_index(typeid(*mainFrame)), key, released,
                                    repeat);
  }
  return false;
}

void TMainFrameView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRatio ratio = port.ScaleRatio();
  const TPointT<int> frame = UnscaleByRatio(Size(), ratio);
  const TPointT<int> surface = port.Size();
  if (surface.mX <= frame.mX && surface.mY <= frame.mY) {
    return;
  }
  const TSkinColors* colours = TSkinColors::Instance();
  const TColor back = colours ? colours->mMain_Back.Value() : TSkinColors::DefaultMainBack();
  const TRectT<int> clip = port.ClipRect();
  // The margin lies outside every child and outside the clip that their opaque area was cut
  // from: it is filled whole.
  const std::vector<TRectT<int>> uncovered = port.OpaqueFillArea();
  port.ClearOpaqueFillArea();
  port.ResetScale();
  port.SetClipRect({0, 0, surface.mX, surface.mY});
  if (surface.mX > frame.mX) {
    port.FillRect({frame.mX, 0, surface.mX - frame.mX, surface.mY}, back, 1.0f);
  }
  if (surface.mY > frame.mY) {
    port.FillRect({0, frame.mY, surface.mX, surface.mY - frame.mY}, back, 1.0f);
  }
  port.SetScaleAndClip(ratio, clip);
  port.SetOpaqueFillArea(uncovered);
}

void TMainFrameView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSkinNotifier.Notify(TObservable::kDidChange);
}

void TMainFrameView::HandleWindowActivated() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TMainFrameView> keep = this;
  OnWindowActivated();
  if (const TPtr<TFocusRootView> saved = SavedFocusView()) {
    const TPtr<TFocusRootView> old = FocusView();
    mFocusView = saved.Get();
    mSavedFocusView = nullptr;
    if (saved != old) {
      MainFrameFocusChainChange(old.Get(), old.Get(), saved.Get(), false);
      MainFrameFocusChainChange(saved.Get(), old.Get(), saved.Get(), true);
    }
  } else if (!FocusView()) {
    if (const TPtr<TFocusRootView> initial = InitialFocusView()) {
      mFocusView = initial.Get();
      MainFrameFocusChainChange(initial.Get(), nullptr, initial.Get(), true);
    }
  }
}

void TMainFrameView::HandleWindowDeactivated(TWindow* other) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TMainFrameView> keep = this;
  OnWindowDeactivated(other);
  const TPtr<TFocusRootView> focus = FocusView();
  if (!focus) {
    return;
  }
  // A pop-up list of this window, or a transient window it opened over itself (a multi-line
  // field's floating edit window), has the keys for a while: the focus stays where it is.
  const bool ownPopupList =
      other && other->Kind() == TWindow::kPopupList && TWindow::NearestNonPopupAncestor(other) == FrameWindow();
  const bool ownTransient = other && other->IsTransient() && other->Parent() == FrameWindow();
  if (ownPopupList || ownTransient) {
    mSavedFocusView = focus.Get();
    return;
  }
  mSavedFocusView = focus.Get();
  mFocusView = nullptr;
  MainFrameFocusChainChange(focus.Get(), focus.Get(), nullptr, false);
}

void TMainFrameView::DismissPopups() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TMainFrameView> keep = this;
  for (TWindow* window : OpenTransientChildren()) {
    window->DestroyNativeWindow();
  }
  TWindow* window = FrameWindow();
  if (window && window->IsTransient()) {
    if (window->HasNativeWindow()) {
      window->DestroyNativeWindow();
    }
    return;
  }
  if (const TPtr<TFocusRootView> focus = FocusView(); focus && focus.Get() != this) {
    const auto* holder = dynamic_cast<const TMainFrameHolder*>(window);
    const TManeuverScope maneuver(holder ? holder->HeldDocumentRoot() : nullptr);
    focus->EndEditing();
  }
  OnPopupsDismissed();
}

void TMainFrameView::HandleAppDeactivated() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TMainFrameView> keep = this;
  for (TWindow* window : OpenTransientChildren()) {
    window->DestroyNativeWindow();
  }
  OnAppDeactivated();
}

void TMainFrameView::MoveFocus(int step) {
  std::vector<TFocusRootView*> views;
  FocusCycleViews(views);
  if (views.empty()) {
    return;
  }
  const int count = int(views.size());
  for (int i = 0; i < count; ++i) {
    if (views[size_t(i)]->HasFocus()) {
      views[size_t((i + step + count) % count)]->TakeFocus();
      return;
    }
  }
  views[step > 0 ? 0 : size_t(count - 1)]->TakeFocus();
}

void TMainFrameView::FocusNextView() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MoveFocus(1);
}
void TMainFrameView::FocusPreviousView() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  MoveFocus(-1);
}
