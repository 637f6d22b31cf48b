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

constexpr int kPhraseMapKeyControl = TKeyboardKey::kControlModifier;
constexpr int kPhraseMapNoKey = -1;
constexpr int kPhraseMapKeyUp = 93;
constexpr int kPhraseMapKeyDown = 94;
constexpr int kPhraseMapKeyLeft = 95;
constexpr int kPhraseMapKeyRight = 96;
constexpr int kPhraseMapKeyHome = 99;
constexpr int kPhraseMapKeyEnd = 100;
constexpr int kPhraseMapKeyInsert = 101;
constexpr int kPhraseMapKeyDelete = 102;
constexpr int kPhraseMapKeyReturn = 104;
constexpr int kPhraseMapKeyA = 11;
constexpr int kPhraseMapKeyD = 14;

TInstrumentPhraseMapView* PhraseMapPressedView(uint32_t kind) { return kind == 0 ? FindPhraseMapView() : nullptr; }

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
      if (FindPhraseMapViewAt(frame, press.mX, press.mY) == view) {
        return view;
      }
    }
  }
  return views.empty() ? nullptr : views.front();
}

void RegisterPhraseMapKeyBindings(TKeyboardBindings& bindings) {
  const TString category(u"Phrase Map");
  constexpr int kC = kPhraseMapKeyControl;
  const TViewKeyBinding table[] = {
      {u"Navigation", u"Move to Previous", &PhraseMapMoveCurrentAction<0>, kPhraseMapKeyDown, kC, true},
      {u"Navigation", u"Move to Next", &PhraseMapMoveCurrentAction<1>, kPhraseMapKeyUp, kC, true},
      {u"Navigation", u"Move to First", &PhraseMapMoveCurrentAction<4>, kPhraseMapKeyHome, kC, false},
      {u"Navigation", u"Move to Last", &PhraseMapMoveCurrentAction<5>, kPhraseMapKeyEnd, kC, false},
      {u"Selection", u"Move Selection to Previous", &PhraseMapMoveSelectionAction<2>, kPhraseMapKeyLeft, 0,
       true},
      {u"Selection", u"Move Selection to Next", &PhraseMapMoveSelectionAction<3>, kPhraseMapKeyRight, 0,
       true},
      {u"Selection", u"Move Selection to First", &PhraseMapMoveSelectionAction<4>, kPhraseMapKeyHome, 0,
       false},
      {u"Selection", u"Move Selection to Last", &PhraseMapMoveSelectionAction<5>, kPhraseMapKeyEnd, 0, false},
      {u"Selection", u"Select All", &PhraseMapSelectAllAction, kPhraseMapKeyA, kC, false},
      {u"Playback", u"Play/Stop Phrase", &PhraseMapPlayAction, kPhraseMapKeyReturn, 0, false},
      {u"Playback", u"Stop Phrase", &PhraseMapStopAction, kPhraseMapNoKey, 0, false},
      {u"Edit", u"Insert", &PhraseMapInsertAction, kPhraseMapKeyInsert, 0, false},
      {u"Edit", u"Duplicate", &PhraseMapDuplicateKeyAction, kPhraseMapKeyD, kC, false},
      {u"Edit", u"Delete", &PhraseMapDeleteKeyAction, kPhraseMapKeyDelete, 0, false},
  };
  RegisterViewKeyBindings(bindings, category, typeid(TInstrumentPhraseMapView), table);
}
