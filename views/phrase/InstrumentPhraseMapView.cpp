/*
 * Frames the phrase key map strip in a column with margins and decides which phrase and trigger
 * options are current for it. In keymap mode they come from the strip's current box, otherwise
 * from the generator's selected phrase. Each view enters itself in a shared list while it lives.
 * The key and menu commands are plain functions without a view argument, so they search that list
 * through FindPhraseMapView and then call the view or its strip.
 */
#include "views/phrase/InstrumentPhraseMapView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/ViewKeyBindings.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/Skin.h"
#include "model/InstrumentTypes.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/song/KorvaneSong.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/InstrumentPhraseMapContainerView.h"
#include "views/phrase/InstrumentPhraseMappingView.h"
#include "views/phrase/PhraseEditorKeyBindings.h"
#include "views/phrase/PhraseMapKeyBindings.h"

#include <algorithm>
#include <typeinfo>

namespace {

// The list is a function-local static, created on first use, and holds plain pointers in order of
// construction. It owns nothing; the constructor and destructor of the view keep it correct.
std::vector<TInstrumentPhraseMapView*>& PhraseMapFrameLiveViews() {
  static std::vector<TInstrumentPhraseMapView*> views;
  return views;
}

}  // namespace

TInstrumentPhraseMapView::TInstrumentPhraseMapView(TKorvaneSong* song, TView* content,
                                                   const TDoor<TEnginePlayPositions>& playPositions,
                                                   const TDoor<TLiveNoteInputHook>& liveInput)
    : mpSong(song) {
  mpColumn = new TDynamicColumnLayoutView();
  mpColumn->SetMargins(kMargin, kMargin, kMargin, kMargin);
  mpStrip = new TInstrumentPhraseMapContainerView(song, content, playPositions, liveInput);
  // The strip is reference counted and keeps this callback, so it could outlive the view. The weak
  // pointer turns a late call into a no-op.
  const TWeakPtr<TInstrumentPhraseMapView> self(this);
  mpStrip->mDeleteSelection = [self] {
    if (TInstrumentPhraseMapView* view = self.Get()) {
      view->DeleteSelection();
    }
  };
  mpStrip->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(kStripMinimumHeight - 4, -1));
  mpColumn->InsertChild(mpStrip.Get(), 0);
  // OnResized uses mpColumn without a null check, so the column must exist before the view is
  // sized.
  SetSize(400, kHeight);
  InsertChild(mpColumn.Get(), 0);
  mpColumn->SetSize(Width(), Height());
  // Registration comes last, so a view found through the list has its column and strip.
  PhraseMapFrameLiveViews().push_back(this);
}

// Without this removal FindPhraseMapView would walk over a dangling pointer.
TInstrumentPhraseMapView::~TInstrumentPhraseMapView() {
  std::vector<TInstrumentPhraseMapView*>& views = PhraseMapFrameLiveViews();
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

const std::vector<TInstrumentPhraseMapView*>& TInstrumentPhraseMapView::LiveViews() { return PhraseMapFrameLiveViews(); }

void TInstrumentPhraseMapView::SetCompactLook(bool compact) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mCompactLook, compact)) {
    return;
  }
  // The height is asked for only after the new flag is stored. An unchanged flag returns above,
  // without a resize or redraw.
  SetSize(Width(), ContentHeight());
  Invalidate();
}

// ---- operations

TInstrumentPhrase* TInstrumentPhraseMapView::CurrentPhrase() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseGenerator* generator = mpStrip->PhraseGenerator();
  if (!generator) {
    return nullptr;
  }
  // Outside keymap mode the strip's current box is ignored, even if there is one.
  if (generator->mPlaybackMode.Value() != TInstrumentTypes::kPhrasePlaybackKeymap) {
    return generator->GetSelectedPhrase();
  }
  const TInstrumentPhraseMappingView* box = mpStrip->CurrentBox();
  return box && box->Mapping() ? box->Mapping()->GetPhrase() : nullptr;
}

// Chooses by the same rule as CurrentPhrase, but in keymap mode the options belong to the mapping
// and not to its phrase. Two mappings of one phrase can thus loop or track keys differently.
TInstrumentPhraseTriggerOptions* TInstrumentPhraseMapView::CurrentTriggerOptions() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseGenerator* generator = mpStrip->PhraseGenerator();
  if (!generator) {
    return nullptr;
  }
  if (generator->mPlaybackMode.Value() == TInstrumentTypes::kPhrasePlaybackKeymap) {
    const TInstrumentPhraseMappingView* box = mpStrip->CurrentBox();
    return box && box->Mapping() ? &box->Mapping()->TriggerOptions() : nullptr;
  }
  TInstrumentPhrase* phrase = generator->GetSelectedPhrase();
  return phrase ? &phrase->TriggerOptions() : nullptr;
}

// Directions 0 and 2 step back, 1 and 3 step forward, 4 goes to the first mapping and 5 to the
// last; other values do nothing. There is no wrap-around: with five mappings, stepping forward
// from index 4 leaves the target at -1 and nothing happens. From an index of -1, a forward step
// selects mapping 0.
void TInstrumentPhraseMapView::MoveCurrentMapping(int direction) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseMap* map = mpStrip->PhraseMap();
  const int count = int(mpStrip->Boxes().size());
  if (!map || count == 0) {
    return;
  }
  const int i = map->mSelectedMappingIndex.Value();
  int target = -1;
  switch (direction) {
    case 0:
    case 2:
      target = i <= 0 ? -1 : i - 1;
      break;
    case 1:
    case 3:
      target = i >= count - 1 ? -1 : i + 1;
      break;
    case 4:
      target = 0;
      break;
    case 5:
      target = count - 1;
      break;
    default:
      break;
  }
  if (target >= 0 && target != i) {
    map->SelectMapping(target);
  }
}

void TInstrumentPhraseMapView::DeleteSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseMap* map = mpStrip->PhraseMap();
  if (!map || mpStrip->IsReadOnly()) {
    return;
  }
  std::vector<int> indices;
  for (TInstrumentPhraseMappingView* box : mpStrip->SelectedBoxes()) {
    // Boxes whose mapping the map does not know give a negative index and are skipped.
    const int index = map->IndexOfMapping(box->Mapping());
    if (index >= 0) {
      indices.push_back(index);
    }
  }
  if (indices.empty()) {
    return;
  }
  // Sorting through reverse iterators puts the highest index first, so a removal does not shift
  // the ones still to come. Indices 1, 3 and 4 are removed as 4, 3, 1; in rising order, removing 1
  // would move the mapping at 3 down to 2.
  std::sort(indices.rbegin(), indices.rend());
  // One step for the whole selection: undo brings every removed mapping back at once.
  const TManeuverScope step(mpSong.Get());
  for (const int index : indices) {
    map->RemoveMapping(index);
  }
}

// ---- view and focus

bool TInstrumentPhraseMapView::OnLeftDoubleClick(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A read-only strip ignores the double click. The result is false whether or not the handler
  // ran.
  if (!mpStrip->IsReadOnly() && mDoubleClickHandler) {
    mDoubleClickHandler(x, y, this);
  }
  return false;
}

void TInstrumentPhraseMapView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  const TColor line = skin->LineColor();
  const TRectT<int> rect = AbsoluteRect();
  // The lines lie one pixel inside the top and bottom edges: at a height of 50 they are drawn at
  // offsets 1 and 48.
  port.DrawHorizontalLine({rect.mX, rect.mY + 1}, rect.mWidth, line, 1.0f);
  port.DrawHorizontalLine({rect.mX, rect.mY + rect.mHeight - 2}, rect.mWidth, line, 1.0f);
}

void TInstrumentPhraseMapView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpColumn->SetSize(Width(), Height());
}

TRectT<int> TInstrumentPhraseMapView::FocusRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ClipRect();
}

bool TInstrumentPhraseMapView::ContainsFocusPoint(int x, int y, int modifiers) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A read-only map refuses focus by position before the focus lock or the point is looked at.
  if (mpStrip->IsReadOnly()) {
    return false;
  }
  if (!FocusLockAllows(modifiers)) {
    return false;
  }
  return ContainsPoint(x, y);
}

// ---- the key-binding table (PhraseMapKeyBindings.h), built beside the commands it runs

namespace {

// Shared guard of the commands below: any kind other than 0 yields null, and the command does
// nothing.
TInstrumentPhraseMapView* PhraseMapPressedView(uint32_t kind) {
  return kind == 0 ? FindPhraseMapView() : nullptr;
}

// The direction is a template argument because the binding table stores plain function pointers,
// which cannot carry a value of their own.
template <int Direction>
void PhraseMapMoveCurrentAction(uint32_t kind, bool) {
  if (TInstrumentPhraseMapView* view = PhraseMapPressedView(kind)) {
    view->MoveCurrentMapping(Direction);
  }
}

template <int Direction>
void PhraseMapMoveSelectionAction(uint32_t kind, bool) {
  if (TInstrumentPhraseMapView* view = PhraseMapPressedView(kind)) {
    view->Strip().MoveSelection(Direction);
  }
}

void PhraseMapSelectAllAction(uint32_t kind, bool) {
  if (TInstrumentPhraseMapView* view = PhraseMapPressedView(kind)) {
    view->Strip().SelectAll();
  }
}

// Playing and stopping both need a current box with a mapping, although the editor call itself is
// given neither.
bool PhraseMapHasCurrentMapping(const TInstrumentPhraseMapView& view) {
  const TInstrumentPhraseMappingView* box = view.Strip().CurrentBox();
  return box && box->Mapping();
}

// "Play/Stop Phrase" only ever starts the preview; stopping is "Stop Phrase".
void PhraseMapPlayAction(uint32_t kind, bool) {
  TInstrumentPhraseMapView* view = PhraseMapPressedView(kind);
  TInstrumentPhraseEditorView* editor = GetPhraseEditorView();
  if (view && editor && PhraseMapHasCurrentMapping(*view)) {
    editor->PlayPhrase();
  }
}

void PhraseMapStopAction(uint32_t kind, bool) {
  TInstrumentPhraseMapView* view = PhraseMapPressedView(kind);
  TInstrumentPhraseEditorView* editor = GetPhraseEditorView();
  if (view && editor && PhraseMapHasCurrentMapping(*view)) {
    editor->StopPhrase();
  }
}

void PhraseMapInsertAction(uint32_t kind, bool) {
  if (TInstrumentPhraseMapView* view = PhraseMapPressedView(kind)) {
    view->Strip().InsertAfterCurrent();
  }
}

}  // namespace

void PhraseMapDuplicateKeyAction(uint32_t kind, bool) {
  if (TInstrumentPhraseMapView* view = PhraseMapPressedView(kind)) {
    view->Strip().DuplicateSelection(-1);
  }
}

void PhraseMapDeleteKeyAction(uint32_t kind, bool) {
  if (TInstrumentPhraseMapView* view = PhraseMapPressedView(kind)) {
    view->DeleteSelection();
  }
}

// Searches depth first for a map under the point. Only children that contain the point are
// entered, and if one branch holds no map the next sibling is tried. A map is returned before its
// own children are searched.
TInstrumentPhraseMapView* FindPhraseMapViewAt(TView* view, int x, int y) {
  if (!view) {
    return nullptr;
  }
  if (auto* map = dynamic_cast<TInstrumentPhraseMapView*>(view); map && view->ContainsPoint(x, y)) {
    return map;
  }
  for (const TPtr<TView>& child : view->Children()) {
    if (child->ContainsPoint(x, y)) {
      if (TInstrumentPhraseMapView* found = FindPhraseMapViewAt(child.Get(), x, y)) {
        return found;
      }
    }
  }
  return nullptr;
}

TInstrumentPhraseMapView* FindPhraseMapView() {
  const std::vector<TInstrumentPhraseMapView*>& views = TInstrumentPhraseMapView::LiveViews();
  // While a menu action runs, focus is not consulted at all and the choice falls to the last
  // press.
  if (TMenuEntry::RunningActionCount() == 0) {
    for (TInstrumentPhraseMapView* view : views) {
      if (view->HasFocus()) {
        return view;
      }
    }
  }
  // A menu's action, or a key without a focused map: the map the user last pressed on.
  for (TInstrumentPhraseMapView* view : views) {
    if (TMainFrameView* frame = view->MainFrame()) {
      const TPointT<int> press = frame->LastPressPosition();
      // The hit test runs from the view's own main frame and must lead back to this very view. A
      // press elsewhere in the frame, or on another map in it, does not match.
      if (FindPhraseMapViewAt(frame, press.mX, press.mY) == view) {
        return view;
      }
    }
  }
  // With neither focus nor a matching press, the oldest live view is used; the result is null only
  // when there is none.
  return views.empty() ? nullptr : views.front();
}

void RegisterPhraseMapKeyBindings(TKeyboardBindings& bindings) {
  using namespace view_keys;
  const TString category(u"Phrase Map");
  constexpr int kC = kControl;
  // Each row names its group and command, the function to run and the default key with its
  // modifiers. Control with Down steps to a lower index and Control with Up to a higher one,
  // following the direction codes of MoveCurrentMapping. "Stop Phrase" is listed with kNoKey, so
  // it has a binding entry but no default key.
  const TViewKeyBinding table[] = {
      {u"Navigation", u"Move to Previous", &PhraseMapMoveCurrentAction<0>, kDown, kC, true},
      {u"Navigation", u"Move to Next", &PhraseMapMoveCurrentAction<1>, kUp, kC, true},
      {u"Navigation", u"Move to First", &PhraseMapMoveCurrentAction<4>, kHome, kC, false},
      {u"Navigation", u"Move to Last", &PhraseMapMoveCurrentAction<5>, kEnd, kC, false},
      {u"Selection", u"Move Selection to Previous", &PhraseMapMoveSelectionAction<2>, kLeft, 0, true},
      {u"Selection", u"Move Selection to Next", &PhraseMapMoveSelectionAction<3>, kRight, 0, true},
      {u"Selection", u"Move Selection to First", &PhraseMapMoveSelectionAction<4>, kHome, 0, false},
      {u"Selection", u"Move Selection to Last", &PhraseMapMoveSelectionAction<5>, kEnd, 0, false},
      {u"Selection", u"Select All", &PhraseMapSelectAllAction, Letter('A'), kC, false},
      {u"Playback", u"Play/Stop Phrase", &PhraseMapPlayAction, kReturn, 0, false},
      {u"Playback", u"Stop Phrase", &PhraseMapStopAction, kNoKey, 0, false},
      {u"Edit", u"Insert", &PhraseMapInsertAction, kInsert, 0, false},
      {u"Edit", u"Duplicate", &PhraseMapDuplicateKeyAction, Letter('D'), kC, false},
      {u"Edit", u"Delete", &PhraseMapDeleteKeyAction, kDelete, 0, false},
  };
  RegisterViewKeyBindings(bindings, category, typeid(TInstrumentPhraseMapView), table);
}
