/*
 * Supplies the phrase map's keyboard commands and the search that decides which live map a command
 * works on. RegisterPhraseMapKeyBindings ties command names and default keys to plain functions.
 * When one of them runs, it gets its map through PhraseMapPressedView, which drops key releases
 * and asks FindPhraseMapView, then hands the work to the map, its strip or the phrase editor. No
 * map pointer is kept between two commands.
 */
#include "views/phrase/PhraseMapKeyBindings.h"

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/String.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/ViewKeyBindings.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/InstrumentPhraseMapContainerView.h"
#include "views/phrase/InstrumentPhraseMapView.h"
#include "views/phrase/InstrumentPhraseMappingView.h"
#include "views/phrase/PhraseEditorKeyBindings.h"

#include <typeinfo>

namespace {

// Kind 0 is a key press. Any other kind yields null, so the callers' null check covers both a
// release and a missing map.
TInstrumentPhraseMapView* PhraseMapPressedView(uint32_t kind) { return kind == 0 ? FindPhraseMapView() : nullptr; }

// Direction is a template argument so that each table entry gets a plain function pointer without
// extra data. The table uses 0 and 1 for previous and next here, but 2 and 3 for the selection; 4
// and 5 mean first and last in both.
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

// There may be no current box, and a box may have no mapping; both count as no current mapping.
bool PhraseMapHasCurrentMapping(const TInstrumentPhraseMapView& view) {
  const TInstrumentPhraseMappingView* box = view.Strip().CurrentBox();
  return box && box->Mapping();
}

// "Play/Stop Phrase" only ever starts the preview; stopping is "Stop Phrase".
void PhraseMapPlayAction(uint32_t kind, bool) {
  TInstrumentPhraseMapView* view = PhraseMapPressedView(kind);
  TInstrumentPhraseEditorView* editor = GetPhraseEditorView();
  // The preview runs in the phrase editor, not in the map, so both views must exist and the map
  // must have a current mapping.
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

TInstrumentPhraseMapView* FindPhraseMapViewAt(TView* view, int x, int y) {
  if (!view) {
    return nullptr;
  }
  // A map that contains the point ends the search before its own children are looked at.
  if (auto* map = dynamic_cast<TInstrumentPhraseMapView*>(view); map && view->ContainsPoint(x, y)) {
    return map;
  }
  // Children are tried in order and the first hit wins. A child that does not contain the point is
  // skipped with its whole subtree, while the starting view's own bounds do not limit the search.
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
  // While a menu entry's action runs, focus is not consulted and the choice falls to the last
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
      // The hit must be this very map: a press on another map in the same frame must not select
      // this one.
      if (FindPhraseMapViewAt(frame, press.mX, press.mY) == view) {
        return view;
      }
    }
  }
  return views.empty() ? nullptr : views.front();
}

void RegisterPhraseMapKeyBindings(TKeyboardBindings& bindings) {
  using namespace view_keys;
  const TString category(u"Phrase Map");
  constexpr int kC = kControl;
  const TViewKeyBinding table[] = {
      {u"Navigation", u"Move to Previous", &PhraseMapMoveCurrentAction<0>, kDown, kC, true},
      {u"Navigation", u"Move to Next", &PhraseMapMoveCurrentAction<1>, kUp, kC, true},
      {u"Navigation", u"Move to First", &PhraseMapMoveCurrentAction<4>, kHome, kC, false},
      {u"Navigation", u"Move to Last", &PhraseMapMoveCurrentAction<5>, kEnd, kC, false},
      {u"Selection", u"Move Selection to Previous", &PhraseMapMoveSelectionAction<2>, kLeft, 0,
       true},
      {u"Selection", u"Move Selection to Next", &PhraseMapMoveSelectionAction<3>, kRight, 0,
       true},
      {u"Selection", u"Move Selection to First", &PhraseMapMoveSelectionAction<4>, kHome, 0,
       false},
      {u"Selection", u"Move Selection to Last", &PhraseMapMoveSelectionAction<5>, kEnd, 0, false},
      {u"Selection", u"Select All", &PhraseMapSelectAllAction, Letter('A'), kC, false},
      {u"Playback", u"Play/Stop Phrase", &PhraseMapPlayAction, kReturn, 0, false},
      {u"Playback", u"Stop Phrase", &PhraseMapStopAction, kNoKey, 0, false},
      {u"Edit", u"Insert", &PhraseMapInsertAction, kInsert, 0, false},
      {u"Edit", u"Duplicate", &PhraseMapDuplicateKeyAction, Letter('D'), kC, false},
      {u"Edit", u"Delete", &PhraseMapDeleteKeyAction, kDelete, 0, false},
  };
  // The type id is the scope of these bindings, so it has to name the map view's class.
  RegisterViewKeyBindings(bindings, category, typeid(TInstrumentPhraseMapView), table);
}
