/*
 * Binds keys to the operations of the current keyzone page. A key event reaches one of the plain
 * action functions, which passes through a template to ActingPage and then calls a member function
 * on the page it returns, or does nothing if there is none. The actions hold no state, so the page
 * is looked up anew for each event.
 */
#include "views/instrument/keyzones/SampleSplitMapKeyBindings.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/String.h"
#include "gui/core/ViewKeyBindings.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"

namespace {

// The page an action runs on: none on key release.
TSampleSplitMapView* ActingPage(uint32_t kind) {
  return kind != 0 ? nullptr : TSampleSplitMapView::Current();
}

// The operation is a template argument because a binding takes a plain function pointer and cannot
// carry a captured member function. The repeat flag is ignored.
template <void (TSampleSplitMapView::*Operation)()>
void PageAction(uint32_t kind, bool) {
  if (TSampleSplitMapView* page = ActingPage(kind)) {
    (page->*Operation)();
  }
}

// Direction is handed to SelectNeighbourMapping as it is. The table below fixes its meaning: 0 and
// 1 step to the previous and next zone by velocity, 2 and 3 by note.
template <int Direction>
void NeighbourAction(uint32_t kind, bool) {
  if (TSampleSplitMapView* page = ActingPage(kind)) {
    page->SelectNeighbourMapping(Direction);
  }
}

}  // namespace

void DrumKitMapKeyAction(uint32_t kind, bool isRepeat) {
  PageAction<&TSampleSplitMapView::GenerateDrumKitMap>(kind, isRepeat);
}

void DistributedRangeMapKeyAction(uint32_t kind, bool isRepeat) {
  PageAction<&TSampleSplitMapView::GenerateDistributedRangeMap>(kind, isRepeat);
}

void LayeredMapKeyAction(uint32_t kind, bool isRepeat) {
  PageAction<&TSampleSplitMapView::GenerateLayeredMap>(kind, isRepeat);
}

void SelectAllMappingsKeyAction(uint32_t kind, bool isRepeat) {
  PageAction<&TSampleSplitMapView::SelectAllMappings>(kind, isRepeat);
}

void DeleteSelectedMappingsKeyAction(uint32_t kind, bool isRepeat) {
  PageAction<&TSampleSplitMapView::DeleteSelectedMappings>(kind, isRepeat);
}

void RegisterSampleKeyzonesKeyBindings(TKeyboardBindings& bindings) {
  using namespace view_keys;
  const TString category(u"Sample Keyzones");
  // Delete and Backspace are separate rows with names of their own but share one action.
  const TViewKeyBinding table[] = {
      {u"Navigation", u"Select Previous by Note", &NeighbourAction<2>, kLeft, 0, true},
      {u"Navigation", u"Select Next by Note", &NeighbourAction<3>, kRight, 0, true},
      {u"Navigation", u"Select Previous by Velocity", &NeighbourAction<0>, kUp, 0, true},
      {u"Navigation", u"Select Next by Velocity", &NeighbourAction<1>, kDown, 0, true},
      {u"Edit", u"Select All", &SelectAllMappingsKeyAction, Letter('A'), kControl, false},
      {u"Edit", u"Delete Selected", &DeleteSelectedMappingsKeyAction, kDelete, 0, false},
      {u"Edit", u"Delete Selected (2nd)", &DeleteSelectedMappingsKeyAction, kBack, 0, false},
      {u"Generate", u"Drum Kit Map", &DrumKitMapKeyAction, Letter('D'), kControl, false},
      {u"Generate", u"Distributed Range Map", &DistributedRangeMapKeyAction, Letter('E'), kControl, false},
      {u"Generate", u"Layered Map", &LayeredMapKeyAction, Letter('L'), kControl, false},
  };
  RegisterViewKeyBindings(bindings, category, typeid(TSampleSplitMapView), table);
}
