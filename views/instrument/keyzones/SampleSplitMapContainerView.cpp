/*
 * Shows the keyzones of the selected instrument's shown layer as boxes on a plane of notes by
 * velocities, keeps their selection and marks the notes now playing. The boxes are child views
 * made anew from the map's list when the instrument, the layer or that list changes; a zone whose
 * range changes just lays its own box out again. OnResized sets the two converters, in notes and
 * velocities per pixel, and box layout, drawing and the way back from a point to a note all read
 * them. The selection lives in the boxes' states: 0 is the active box, 1 a selected one, 2 one not
 * selected. Methods that change those states do so between a will-change and a did-change
 * notification.
 */
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"

#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/Window.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/NoteNames.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "model/hooks/EditorEngine.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/song/KorvaneSong.h"
#include "views/common/PianoView.h"
#include "views/files/FileHandler.h"

#include <algorithm>
#include <cmath>

namespace {

// Boxes, grid lines and markers share this rounding, so an edge they have in common lands on the
// same pixel.
int Nearest(double value) { return TPixelTimeConverter::RoundHalfAway(value); }

// Takes the ends in either order: 60 and 48 give {48, 60}.
std::pair<int, int> Ordered(int first, int second) {
  return {std::min(first, second), std::max(first, second)};
}

// The colour comes by value, so the blend changes a copy and the skin's colour stays as it was.
TColor Blended(TColor colour, const TColor& towards, float amount) {
  colour.Blend(towards, amount);
  return colour;
}

TString NoteName(int note) {
  return NoteNumberToText(note, TRange<int>(0, TSampleSplitMapContainerView::kTopNote), 120);
}

// Two hexadecimal digits: 100 gives "64", as 100 / 16 is 6 with 4 left over. The clamp comes first
// because a value outside 0 to 255 would index outside the sixteen digits.
TString HexVelocity(int velocity) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  const int value = std::clamp(velocity, 0, 255);
  const char16_t text[] = {kDigits[value / 16], kDigits[value % 16], 0};
  return TString(text);
}

// Null: the editor's own door.
TSampleSplitMapContainerView::TPlayingNotesQuery gPlayingNotesQuery = nullptr;

}  // namespace

// ---- TMappingView

TSampleSplitMapContainerView::TMappingView::TMappingView(TSampleSplitMapContainerView* owner,
                                                         TSampleSplitMapping* mapping, bool resizable)
    : TDragBoxView(owner), mpMapping(mapping), mpSample(mapping->GetSample()), mpOwner(owner) {
  SetResizable(resizable);
  ReadColors();
  SetLabel(mapping->GetDisplayName());
  // Either range moves or resizes the box, so both lead to Layout.
  mapping->NoteRangeChanged().AddDidChangeNotifier<&TMappingView::Layout>(this);
  mapping->VelocityRangeChanged().AddDidChangeNotifier<&TMappingView::Layout>(this);
  // A mapping may have no sample. The name is followed on the sample kept in mpSample, so the
  // destructor unhooks from the same one.
  if (TSample* sample = mpSample.Get()) {
    sample->mName.AddDidChangeNotifier<&TMappingView::FollowName>(this);
  }
  // The notifiers report only later changes, so the first placing is done by hand.
  Layout();
}

TSampleSplitMapContainerView::TMappingView::~TMappingView() {
  mpMapping->NoteRangeChanged().RemoveDidChangeNotifier<&TMappingView::Layout>(this);
  mpMapping->VelocityRangeChanged().RemoveDidChangeNotifier<&TMappingView::Layout>(this);
  if (TSample* sample = mpSample.Get()) {
    sample->mName.RemoveDidChangeNotifier<&TMappingView::FollowName>(this);
  }
}

void TSampleSplitMapContainerView::TMappingView::OnCaptureReleased(int x, int y, int modifiers) {
  // The base class goes first, so it still finds mTakingPart as it was during the drag.
  TDragBoxView::OnCaptureReleased(x, y, modifiers);
  mSnapshot.mTakingPart = false;
}

// Notes are written by name and velocities in hexadecimal. The ends appear as the mapping stores
// them, not put in order as NoteRange and VelocityRange do.
TString TSampleSplitMapContainerView::TMappingView::TooltipText() const {
  const TSampleSplitMapping& mapping = *mpMapping;
  TString text(u"Sample: ");
  text += mapping.GetDisplayName();
  text += TString(u"\nBase Note: ");
  text += NoteName(mapping.mBaseNote.Value());
  text += TString(u"\nNote Range: (");
  text += NoteName(mapping.mNoteStart.Value());
  text += TString(u" to ");
  text += NoteName(mapping.mNoteEnd.Value());
  text += TString(u")\nVelocity Range: (");
  text += HexVelocity(mapping.mVelocityStart.Value());
  text += TString(u" to ");
  text += HexVelocity(mapping.mVelocityEnd.Value());
  text += TString(u")");
  return ExpandProductPlaceholders(text);
}

void TSampleSplitMapContainerView::TMappingView::OnSkinChanged() {
  ReadColors();
  Invalidate();
}

// The box keeps copies of the skin's colours, so a skin change reaches it only through
// OnSkinChanged. Without a skin the colours it had stay.
void TSampleSplitMapContainerView::TMappingView::ReadColors() {
  if (const TSkinColors* colours = TSkinColors::Instance()) {
    mBodyColor = colours->mAutomation_Line_Fill.Value();
    mFrameColor = colours->mAutomation_Line_Edge.Value();
    mLabelColor = colours->mAutomation_Point.Value();
    mHandleColor = colours->mAutomation_Point.Value();
  }
}

void TSampleSplitMapContainerView::TMappingView::SetResizable(bool resizable) {
  // A box that cannot be edited is drawn and hit as the disabled drag box: faint, no handles.
  SetEnabled(resizable);
}

// The low note first, whichever way round the mapping stores its ends; both ends belong to the
// range.
std::pair<int, int> TSampleSplitMapContainerView::TMappingView::NoteRange() const {
  return Ordered(mpMapping->mNoteStart.Value(), mpMapping->mNoteEnd.Value());
}

std::pair<int, int> TSampleSplitMapContainerView::TMappingView::VelocityRange() const {
  return Ordered(mpMapping->mVelocityStart.Value(), mpMapping->mVelocityEnd.Value());
}

// The owner holds the scale that turns ranges into pixels. Once it is gone there is nothing to
// compute with, and the box stays where it was.
void TSampleSplitMapContainerView::TMappingView::Layout() {
  const TSampleSplitMapContainerView* owner = mpOwner.Get();
  if (!owner) {
    return;
  }
  const auto [low, high] = NoteRange();
  const auto [velocityLow, velocityHigh] = VelocityRange();
  const TRectT<int> rect = owner->ZoneRect(low, high, velocityLow, velocityHigh);
  SetPosition(rect.mX, rect.mY);
  SetSize(rect.mWidth, rect.mHeight);
}

void TSampleSplitMapContainerView::TMappingView::FollowName() {
  SetLabel(mpMapping->GetDisplayName());
}

// ---- TSampleSplitMapContainerView: set-up

void TSampleSplitMapContainerView::SetPlayingNotesQuery(TPlayingNotesQuery query) {
  // The query is held at file level, so one call changes where all views of this class get their
  // playing notes.
  gPlayingNotesQuery = query;
}

TSampleSplitMapContainerView::TSampleSplitMapContainerView(TScrollableContentView* content,
                                                           TSampleSplitMapPage* page, TKorvaneSong* song,
                                                           const TDoor<TEnginePlayPositions>& playPositions)
    : mpVelocities(new TVelocityPixelTimeConverter()),
      mpNotes(new TNotePixelTimeConverter()),
      mpContent(content),
      mpPage(page),
      mpSong(song),
      mPlayPositions(playPositions) {
  // -1 marks a note that is not playing. Zero would not do, as it is a velocity DrawOverlay draws
  // a marker for.
  mPlayingVelocities.fill(-1);
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable()
        .AddDidChangeNotifier<&TSampleSplitMapContainerView::OnSelectedInstrumentChanged>(this);
  }
  if (TSampleSplitMapPage* page = Page()) {
    page->NotSlicedObservable().AddDidChangeNotifier<&TSampleSplitMapContainerView::OnNotSlicedChanged>(this);
    page->ShownLayerObservable().AddDidChangeNotifier<&TSampleSplitMapContainerView::Rebuild>(this);
  }
  // The same two steps as on a change of instrument: watch the map, then make the boxes from it.
  AttachToMap();
  Rebuild();
}

TSampleSplitMapContainerView::~TSampleSplitMapContainerView() {
  StopAutoScroll();
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable()
        .RemoveDidChangeNotifier<&TSampleSplitMapContainerView::OnSelectedInstrumentChanged>(this);
  }
  DetachFromPage();
  // The notifiers sit on the map attached last, so that one is unhooked, not whatever ShownMap()
  // would find by now.
  if (TSampleSplitMap* map = mpWatchedMap.Get()) {
    map->NoteOnKeyzonesChanged().RemoveNotifier(this, &TSampleSplitMapContainerView::OnNoteOnKeyzonesChanged);
    map->NoteOffKeyzonesChanged().RemoveNotifier(this,
                                                 &TSampleSplitMapContainerView::OnNoteOffKeyzonesChanged);
  }
}

TSampleSplitMapPage* TSampleSplitMapContainerView::Page() const { return mpPage.Get(); }

// May be called more than once: the reference is cleared at the end, so a later call, such as the
// destructor's, finds no page and skips the notifiers. From then on IsSliced() is false and
// ShownLayer() is the note-on layer.
void TSampleSplitMapContainerView::DetachFromPage() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSampleSplitMapPage* page = Page()) {
    page->NotSlicedObservable().RemoveDidChangeNotifier<&TSampleSplitMapContainerView::OnNotSlicedChanged>(
        this);
    page->ShownLayerObservable().RemoveDidChangeNotifier<&TSampleSplitMapContainerView::Rebuild>(this);
  }
  mpPage = TSampleSplitMapPageRef();
}

bool TSampleSplitMapContainerView::IsSliced() const {
  const TSampleSplitMapPage* page = Page();
  return page && !page->IsNotSliced();
}

int TSampleSplitMapContainerView::ShownLayer() const {
  const TSampleSplitMapPage* page = Page();
  return page ? page->ShownLayer() : TInstrumentTypes::kSampleSplitNoteOnLayer;
}

// Looked up through the song on each call. It can differ from mpWatchedMap between a change of
// instrument and the AttachToMap that follows.
TSampleSplitMap* TSampleSplitMapContainerView::ShownMap() const {
  const TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  return instrument ? &instrument->SampleGenerator().SplitMap() : nullptr;
}

// Any layer but the note-off one reads as note-on, the same split the two keyzone handlers make.
// The order is that of the map's list, and Rebuild carries it over to mMappingViews. The pointers
// are plain ones, good only while the mappings live.
std::vector<TSampleSplitMapping*> TSampleSplitMapContainerView::ShownMappings() const {
  std::vector<TSampleSplitMapping*> mappings;
  if (const TSampleSplitMap* map = ShownMap()) {
    const auto& list = ShownLayer() == TInstrumentTypes::kSampleSplitNoteOffLayer ? map->NoteOffKeyzones()
                                                                                  : map->NoteOnKeyzones();
    for (const TPtr<TSampleSplitMapping>& mapping : list) {
      mappings.push_back(mapping.Get());
    }
  }
  return mappings;
}

void TSampleSplitMapContainerView::AttachToMap() {
  TSampleSplitMap* map = ShownMap();
  // Leaving early for the same map keeps the notifiers from being added twice.
  if (map == mpWatchedMap.Get()) {
    return;
  }
  if (TSampleSplitMap* old = mpWatchedMap.Get()) {
    old->NoteOnKeyzonesChanged().RemoveNotifier(this, &TSampleSplitMapContainerView::OnNoteOnKeyzonesChanged);
    old->NoteOffKeyzonesChanged().RemoveNotifier(this,
                                                 &TSampleSplitMapContainerView::OnNoteOffKeyzonesChanged);
  }
  mpWatchedMap = map;
  if (map) {
    map->NoteOnKeyzonesChanged().AddNotifier(this, &TSampleSplitMapContainerView::OnNoteOnKeyzonesChanged);
    map->NoteOffKeyzonesChanged().AddNotifier(this, &TSampleSplitMapContainerView::OnNoteOffKeyzonesChanged);
  }
}

// Replaces the boxes and carries the selection over by mapping, since the old boxes themselves go
// away. A mapping no longer shown drops out of the selection.
void TSampleSplitMapContainerView::Rebuild() {
  // Read before the boxes are removed, because the selection is stored in them. The references
  // held here keep the mappings alive, so the pointer comparisons below stay meaningful.
  const TPtr<TSampleSplitMapping> active = ActiveMapping();
  std::vector<TPtr<TSampleSplitMapping>> selected;
  for (TSampleSplitMapping* mapping : SelectedMappings()) {
    selected.emplace_back(mapping);
  }
  const bool hadViews = !mMappingViews.empty();
  mSelectionChanged.Notify(TObservable::kWillChange);
  for (const TPtr<TMappingView>& view : mMappingViews) {
    RemoveChild(view.Get());
  }
  mMappingViews.clear();
  TMappingView* restoredActive = nullptr;
  const bool resizable = !IsSliced();
  for (TSampleSplitMapping* mapping : ShownMappings()) {
    const TPtr<TMappingView> view(new TMappingView(this, mapping, resizable));
    mMappingViews.push_back(view);
    InsertChild(view.Get(), ChildCount());
    const bool isSelected =
        std::any_of(selected.begin(), selected.end(),
                    [mapping](const TPtr<TSampleSplitMapping>& entry) { return entry.Get() == mapping; });
    // The active mapping's new box gets state 0 again; the others return to selected or not
    // selected.
    if (mapping == active.Get()) {
      view->SetState(0);
      restoredActive = view.Get();
    } else {
      view->SetState(isSelected ? 1 : 2);
    }
  }
  if (restoredActive != mpActiveView.Get()) {
    SetActiveView(restoredActive);
  }
  // When the anchor has gone with the old boxes, the active box takes its place, so that a Shift
  // step in SelectNeighbourMapping still has a start. Without an active box there is no anchor
  // either.
  if (mpAnchorView.Get() == nullptr) {
    mpAnchorView = restoredActive;
  }
  BringToFront(restoredActive);
  mSelectionChanged.Notify(TObservable::kDidChange);
  // Going from no boxes to some, or back, decides whether DrawOverlay writes its hint for an empty
  // map, so just then the whole view is redrawn.
  if (hadViews != !mMappingViews.empty()) {
    Invalidate();
  }
}

void TSampleSplitMapContainerView::OnSelectedInstrumentChanged() {
  AttachToMap();
  Rebuild();
}

// Slicing changes what can be done with the boxes, not which ones there are, so they are kept and
// only switched. The redraw brings up or takes away the notice DrawOverlay lays over them.
void TSampleSplitMapContainerView::OnNotSlicedChanged() {
  const bool resizable = !IsSliced();
  for (const TPtr<TMappingView>& view : mMappingViews) {
    view->SetResizable(resizable);
  }
  Invalidate();
}

void TSampleSplitMapContainerView::OnNoteOnKeyzonesChanged(TObservable*, int code) {
  // Acts after the change, as the will-change call would still read the old list, and only while
  // this layer is the one shown.
  if (code == TObservable::kDidChange && ShownLayer() != TInstrumentTypes::kSampleSplitNoteOffLayer) {
    Rebuild();
  }
}

void TSampleSplitMapContainerView::OnNoteOffKeyzonesChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && ShownLayer() == TInstrumentTypes::kSampleSplitNoteOffLayer) {
    Rebuild();
  }
}

void TSampleSplitMapContainerView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A zero size would mean a division by zero below. The scales keep their last values until the
  // view has a size again.
  if (Width() <= 0 || Height() <= 0) {
    return;
  }
  // Units per pixel: at a height of 256 this is 0.5, so one velocity step is two pixels high. Both
  // scales must be set before the loop, since each box's Layout goes through ZoneRect, which reads
  // them.
  mpVelocities->mTimePerPixel = 128.0 / double(Height());
  mpNotes->mTimePerPixel = double(kNoteCount) / double(Width());
  for (const TPtr<TMappingView>& view : mMappingViews) {
    view->Layout();
  }
}

// ---- geometry

TRectT<int> TSampleSplitMapContainerView::ZoneRect(int noteLow, int noteHigh, int velocityLow,
                                                   int velocityHigh) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const double n = mpNotes->mTimePerPixel;
  const double v = mpVelocities->mTimePerPixel;
  const int height = Height();
  // The result is relative to this view, as child boxes need it, with velocity growing upwards. At
  // height 256 and v = 0.5, velocities 64 to 127 give y = 256 - 128 / 0.5 = 0 and a height of 256
  // - 64 / 0.5 - 0 = 128, the upper half.
  const int x = Nearest(noteLow / n);
  const int y = height - Nearest((velocityHigh + 1) / v);
  // The high ends are inclusive, hence the + 1: a zone ending at note 59 stops on the pixel where
  // one starting at 60 begins. The minimum of 3 pixels keeps narrow zones visible at small scales.
  const int width = std::max(Nearest((noteHigh + 1) / n) - x, 3);
  const int zoneHeight = std::max(height - Nearest(velocityLow / v) - y, 3);
  return {x, y, width, zoneHeight};
}

// x is absolute, so the view's origin comes off first. At 0.5 notes per pixel, a point 25 pixels
// in gives 12.5 and thus note 12. Nothing is clamped: a point beyond the right edge gives a note
// above the range.
int TSampleSplitMapContainerView::NoteAt(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return Truncated((x - AbsolutePosition().mX) * mpNotes->mTimePerPixel);
}

// Counted from the top, where the velocity is kTopVelocity; at 0.5 velocities per pixel, 56 pixels
// further down it is 28 less. Not clamped either, so callers must expect values outside the range.
int TSampleSplitMapContainerView::VelocityAt(int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return kTopVelocity - Truncated((y - AbsolutePosition().mY) * mpVelocities->mTimePerPixel);
}

// Scrolling moves the content to a negative position, so the sign is turned: content at x = -200
// gives an offset of 200.
TPointT<int> TSampleSplitMapContainerView::ContentOffset() const {
  const TScrollableContentView* content = mpContent.Get();
  return content ? TPointT<int>{-content->Position().mX, -content->Position().mY} : TPointT<int>{0, 0};
}

// ---- selection

TSampleSplitMapping* TSampleSplitMapContainerView::ActiveMapping() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TMappingView* view = mpActiveView.Get();
  return view ? view->Mapping() : nullptr;
}

// Null when no box stands for the mapping, as with one of the layer not shown. SelectMapping takes
// that as a wish to select nothing.
TSampleSplitMapContainerView::TMappingView* TSampleSplitMapContainerView::ViewOf(
    const TSampleSplitMapping* mapping) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TMappingView>& view : mMappingViews) {
    if (view->Mapping() == mapping) {
      return view.Get();
    }
  }
  return nullptr;
}

TSampleSplitMapContainerView::TMappingView* TSampleSplitMapContainerView::MappingViewAt(int x, int y) const {
  for (const TPtr<TView>& child : Children()) {
    auto* view = dynamic_cast<TMappingView*>(child.Get());
    if (view && view->IsVisible() && view->AbsoluteRect().ContainsPoint({x, y})) {
      return view;
    }
  }
  return nullptr;
}

// The last child is the front one. Only the order of the children changes: mMappingViews keeps the
// list's order, which DeleteSelectedMappings and the choice of a new active box in ToggleMapping
// rely on. Null is accepted and does nothing.
void TSampleSplitMapContainerView::BringToFront(TMappingView* view) {
  if (view && ChildCount() > 0 && ChildAt(ChildCount() - 1) != view) {
    // Holds the box through the gap between its removal and its return.
    const TPtr<TMappingView> keep = view;
    RemoveChild(view);
    InsertChild(view, ChildCount());
  }
}

// Notifies only when the active box really changes. It leaves the boxes' states alone, so a caller
// has to set them to match.
void TSampleSplitMapContainerView::SetActiveView(TMappingView* view) {
  if (view == mpActiveView.Get()) {
    return;
  }
  mActiveChanged.Notify(TObservable::kWillChange);
  mpActiveView = view;
  mActiveChanged.Notify(TObservable::kDidChange);
}

// Makes the mapping's box active. With exclusive the other boxes are deselected; without it they
// keep their selection and only the earlier active box steps down from 0 to 1. A mapping without a
// box clears the selection when exclusive is set and otherwise changes nothing.
void TSampleSplitMapContainerView::SelectMapping(TSampleSplitMapping* mapping, bool exclusive) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSelectionChanged.Notify(TObservable::kWillChange);
  TMappingView* view = ViewOf(mapping);
  if (!view) {
    if (exclusive) {
      SetActiveView(nullptr);
      mpAnchorView = nullptr;
      for (const TPtr<TMappingView>& other : mMappingViews) {
        other->SetState(2);
      }
    }
    mSelectionChanged.Notify(TObservable::kDidChange);
    return;
  }
  view->SetState(0);
  for (const TPtr<TMappingView>& other : mMappingViews) {
    // Touches only boxes whose state has to change: with exclusive those not yet at 2, otherwise
    // the one at 0, so that a single box is left in state 0.
    if (other.Get() != view && (exclusive ? other->State() != 2 : other->State() == 0)) {
      other->SetState(exclusive ? 2 : 1);
    }
  }
  SetActiveView(view);
  // A plain selection also moves the start of later range selections. SelectMappingRange leaves
  // the anchor alone when it spans two boxes, so repeated Shift steps run from the same one.
  mpAnchorView = view;
  BringToFront(view);
  mSelectionChanged.Notify(TObservable::kDidChange);
}

// Selects the boxes that meet the smallest rectangle around both zones and makes the target
// active. Zones at notes 10 to 20, velocities 0 to 63, and at notes 40 to 50, velocities 64 to
// 127, span notes 10 to 50 and all of 0 to 127, so a zone at notes 25 to 30 between them joins in.
void TSampleSplitMapContainerView::SelectMappingRange(TSampleSplitMapping* mapping,
                                                      TSampleSplitMapping* target) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mapping == target) {
    SelectMapping(target, true);
    return;
  }
  TMappingView* first = ViewOf(mapping);
  TMappingView* last = ViewOf(target);
  // Both zones need a box; if either has none, the selection stays as it is and nobody is
  // notified.
  if (!first || !last) {
    return;
  }
  mSelectionChanged.Notify(TObservable::kWillChange);
  const auto [firstLow, firstHigh] = first->NoteRange();
  const auto [lastLow, lastHigh] = last->NoteRange();
  const auto [firstVelocityLow, firstVelocityHigh] = first->VelocityRange();
  const auto [lastVelocityLow, lastVelocityHigh] = last->VelocityRange();
  const int low = std::min(firstLow, lastLow);
  const int high = std::max(firstHigh, lastHigh);
  const int velocityLow = std::min(firstVelocityLow, lastVelocityLow);
  const int velocityHigh = std::max(firstVelocityHigh, lastVelocityHigh);
  for (const TPtr<TMappingView>& view : mMappingViews) {
    const auto [noteLow, noteHigh] = view->NoteRange();
    const auto [zoneVelocityLow, zoneVelocityHigh] = view->VelocityRange();
    // Sharing a single note and velocity is enough, as the ends are inclusive: with a span up to
    // note 50, a zone starting at 50 is in and one starting at 51 is out.
    const bool inside = noteLow <= high && noteHigh >= low && zoneVelocityLow <= velocityHigh &&
                        zoneVelocityHigh >= velocityLow;
    view->SetState(inside ? 1 : 2);
  }
  // Comes after the loop, which gave the target state 1 like the other boxes inside.
  last->SetState(0);
  SetActiveView(last);
  BringToFront(last);
  mSelectionChanged.Notify(TObservable::kDidChange);
}

// An unselected box becomes the active one and joins the selection; a selected or active one
// leaves it.
void TSampleSplitMapContainerView::ToggleMapping(TSampleSplitMapping* mapping) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMappingView* view = ViewOf(mapping);
  if (!view) {
    return;
  }
  mSelectionChanged.Notify(TObservable::kWillChange);
  if (view->State() == 2) {
    // The box active so far stays selected but gives up state 0, which belongs to one box at a
    // time.
    for (const TPtr<TMappingView>& other : mMappingViews) {
      if (other->State() == 0) {
        other->SetState(1);
      }
    }
    view->SetState(0);
    SetActiveView(view);
  } else {
    if (view == mpActiveView.Get()) {
      SetActiveView(nullptr);
    }
    view->SetState(2);
  }
  // When the active box was the one taken out, the first box still selected, in list order,
  // becomes active. With nothing left selected there is no active box, and BringToFront gets null.
  if (!mpActiveView.Get()) {
    for (const TPtr<TMappingView>& other : mMappingViews) {
      if (other->State() == 1) {
        other->SetState(0);
        SetActiveView(other.Get());
        break;
      }
    }
  }
  BringToFront(mpActiveView.Get());
  mSelectionChanged.Notify(TObservable::kDidChange);
}

// Selects just the given mappings. The active box keeps its role if it is listed; otherwise the
// last mapping given takes over.
void TSampleSplitMapContainerView::SelectMappings(const std::vector<TSampleSplitMapping*>& mappings) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSelectionChanged.Notify(TObservable::kWillChange);
  TMappingView* active = mpActiveView.Get();
  bool activeListed = false;
  for (const TPtr<TMappingView>& view : mMappingViews) {
    const bool listed = std::find(mappings.begin(), mappings.end(), view->Mapping()) != mappings.end();
    if (view.Get() == active) {
      activeListed = listed;
      if (!listed) {
        view->SetState(2);
      }
      // Skips the line below, which would turn a listed active box into a merely selected one.
      continue;
    }
    view->SetState(listed ? 1 : 2);
  }
  // SelectMapping notifies by itself, so its will-change and did-change pair nests inside this
  // method's pair. An empty list also clears the active box and the anchor.
  if (!activeListed) {
    if (mappings.empty()) {
      SelectMapping(nullptr, true);
    } else {
      // Not exclusive, since the other listed boxes were just set to 1 and have to stay selected.
      SelectMapping(mappings.back(), false);
    }
  }
  mSelectionChanged.Notify(TObservable::kDidChange);
}

void TSampleSplitMapContainerView::SelectAllMappings() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsSliced()) {
    return;
  }
  mSelectionChanged.Notify(TObservable::kWillChange);
  for (const TPtr<TMappingView>& view : mMappingViews) {
    // Only unselected boxes are raised to 1, so the active one stays at 0.
    if (view->State() == 2) {
      view->SetState(1);
    }
  }
  mSelectionChanged.Notify(TObservable::kDidChange);
}

// In list order, with the active box among them, as only state 2 is left out.
std::vector<TSampleSplitMapping*> TSampleSplitMapContainerView::SelectedMappings() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TSampleSplitMapping*> mappings;
  for (const TPtr<TMappingView>& view : mMappingViews) {
    if (view->State() != 2) {
      mappings.push_back(view->Mapping());
    }
  }
  return mappings;
}

// Steps from the active box: 0 goes to a higher velocity, 1 to a lower one, 2 to a lower note and
// any other value to a higher note. Steps in velocity look only at zones sharing a note with the
// active one; steps in notes ignore velocity. Zones are compared by their low ends. Without an
// active box each mapping is a candidate, so 0 finds the lowest velocity and 1 the highest.
void TSampleSplitMapContainerView::SelectNeighbourMapping(int direction) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const std::vector<TSampleSplitMapping*> candidates = ShownMappings();
  if (candidates.empty()) {
    return;
  }
  const TMappingView* active = mpActiveView.Get();
  const std::pair<int, int> notes = active ? active->NoteRange() : std::pair<int, int>{0, 0};
  const int velocityLow = active ? active->VelocityRange().first : 0;
  TSampleSplitMapping* result = nullptr;
  int best = 0;
  for (TSampleSplitMapping* mapping : candidates) {
    const auto [low, high] = Ordered(mapping->mNoteStart.Value(), mapping->mNoteEnd.Value());
    const int zoneVelocityLow = std::min(mapping->mVelocityStart.Value(), mapping->mVelocityEnd.Value());
    const bool overlaps = low <= notes.second && high >= notes.first;
    bool candidate = true;
    int key = 0;
    // The nearest zone wins: the smallest key when going up, the largest when going down. From a
    // zone starting at note 36, a step up with zones at 48 and 60 takes 48.
    bool smallestWins = true;
    switch (direction) {
      case 0:
        candidate = !active || (overlaps && zoneVelocityLow > velocityLow);
        key = zoneVelocityLow;
        break;
      case 1:
        candidate = !active || (overlaps && zoneVelocityLow < velocityLow);
        key = zoneVelocityLow;
        smallestWins = false;
        break;
      case 2:
        candidate = !active || low < notes.first;
        key = low;
        smallestWins = false;
        break;
      default:
        candidate = !active || low > notes.first;
        key = low;
        break;
    }
    // Ties keep the earlier mapping of the list.
    if (candidate && (!result || (smallestWins ? key < best : key > best))) {
      result = mapping;
      best = key;
    }
  }
  // Nothing further in that direction: the selection stays, without wrapping round to the other
  // side.
  if (!result) {
    return;
  }
  const TMappingView* anchor = mpAnchorView.Get();
  // With Shift the range runs from the anchor, not from the active box, so further steps widen or
  // narrow one range.
  if ((CurrentModifierState() & TKeyboardKey::kShiftModifier) != 0 && anchor) {
    SelectMappingRange(anchor->Mapping(), result);
  } else {
    SelectMapping(result, true);
  }
}

// Deletes the samples behind the selected boxes from the generator, then selects a neighbour of
// what was removed. A sliced instrument is left alone.
void TSampleSplitMapContainerView::DeleteSelectedMappings() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator =
      mpSong && mpSong->SelectedInstrument() ? &mpSong->SelectedInstrument()->SampleGenerator() : nullptr;
  if (IsSliced() || !generator) {
    return;
  }
  // Gathered before anything is deleted, since a change of the keyzone list runs Rebuild, which
  // replaces mMappingViews. The references are weak because a delete may take mappings with it.
  std::vector<TWeakPtr<TSampleSplitMapping>> doomed;
  int first = -1;
  for (size_t index = 0; index < mMappingViews.size(); ++index) {
    if (mMappingViews[index]->State() != 2) {
      if (first < 0) {
        first = int(index);
      }
      doomed.emplace_back(mMappingViews[index]->Mapping());
    }
  }
  if (doomed.empty()) {
    return;
  }
  {
    const TManeuverScope step(mpSong.Get());
    for (const TWeakPtr<TSampleSplitMapping>& entry : doomed) {
      const TSampleSplitMapping* mapping = entry.Get();
      const TSample* sample = mapping ? mapping->GetSample() : nullptr;
      // Looked up afresh for each entry, as a delete can shift the places of the samples after it.
      // A mapping or sample that went with an earlier delete gives -1 and is skipped.
      const int index = sample ? generator->Samples().IndexOf(sample) : -1;
      if (index >= 0) {
        generator->DeleteSample(index, true, true);
      }
    }
  }
  const std::vector<TSampleSplitMapping*> left = ShownMappings();
  if (!left.empty()) {
    // Selects what moved up into the first deleted place: of boxes 0 to 4 with 2 and 3 deleted,
    // three remain, and index 2 is the former 4. If the end of the list was deleted, the last one
    // left is taken.
    SelectMapping(left[size_t(std::min(int(left.size()) - 1, std::max(first, 0)))], true);
  }
}

// ---- playing notes

TRectT<int> TSampleSplitMapContainerView::PlayingMarkerRect(int note, int velocity) const {
  const double n = mpNotes->mTimePerPixel;
  const double v = mpVelocities->mTimePerPixel;
  const TPointT<int>& origin = AbsolutePosition();
  const int left = Nearest(note / n);
  // Absolute, and one pixel larger on each side than what DrawOverlay draws: a bar two pixels high
  // with circles of radius 2 around its ends, which reach from 1 above the marker's y to 3 below
  // it. A larger marker needs a larger rectangle here, or traces of it stay on the screen.
  return {origin.mX + left - 3, origin.mY + Nearest((kTopVelocity - velocity) / v) - 2,
          Nearest((note + 1) / n) - left + 6, 6};
}

// Compares the notes playing now with those of the last update and redraws just the markers that
// differ.
void TSampleSplitMapContainerView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  mPlayingScratch.clear();
  // When playing notes are not wanted, or the view is hidden, the list stays empty, and the
  // comparison below then puts out the markers still recorded.
  if (mShowPlaying && instrument && IsVisibleInTree()) {
    if (gPlayingNotesQuery) {
      gPlayingNotesQuery(mpSong->mSelectedInstrumentIndex.Value(), mPlayingScratch);
    } else {
      ReadEnginePlayingNotes(mPlayPositions, mpSong->mSelectedInstrumentIndex.Value(), mPlayingScratch);
    }
  }
  std::array<int, kNoteCount> playing;
  playing.fill(-1);
  for (const auto& [note, velocity] : mPlayingScratch) {
    // The first entry of a note wins: {60, 100} followed by {60, 40} leaves 100. Notes outside the
    // range are dropped, as they would index past the array.
    if (note >= 0 && note < kNoteCount && playing[size_t(note)] < 0) {
      playing[size_t(note)] = std::clamp(velocity, 0, kTopVelocity);
    }
  }
  for (int note = 0; note < kNoteCount; ++note) {
    const int old = mPlayingVelocities[size_t(note)];
    const int now = playing[size_t(note)];
    if (old == now) {
      continue;
    }
    mPlayingVelocities[size_t(note)] = now;
    // A new velocity moves the marker, so both its old and its new place are redrawn.
    if (old >= 0) {
      InvalidateRect(PlayingMarkerRect(note, old));
    }
    if (now >= 0) {
      InvalidateRect(PlayingMarkerRect(note, now));
    }
  }
}

// ---- drawing

void TSampleSplitMapContainerView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours || Width() <= 0 || Height() <= 0) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const TColor back = colours->mMain_Back.Value();
  const TColor grid = colours->mAutomation_Grid.Value();
  const TColor major = Blended(grid, back, 0.55f);
  const TColor minor = Blended(grid, back, 0.35f);
  const TColor blackKeys = Blended(grid, back, 0.075f);
  // The note lines inside the view go to the surface together, after the black keys' strips,
  // written row by row: a strip runs from its note's line to the next note's, so the only line
  // it covers is one at its own first column, whose own note's line is drawn there after it;
  // each column keeps the last line drawn there, as one line after the other leaves it. A line
  // outside the view is drawn at once (its column is no other's). At a unit scale, where the
  // view's columns are pixel columns, the background and the strips inside the view go with
  // the lines, as columns of the view's height in their colours: each column then holds what
  // the fills and the lines after them leave there (a line's colour over a strip's over the
  // background's), written once.
  const bool pixelColumns = !RatiosDiffer(port.ScaleRatio(), TRatio{1, 1});
  // These index lineColours, where 0 and 1 are the minor and major note lines. A column at 2 or
  // above therefore holds no line yet, which the black key strips test for.
  constexpr int kBackColumn = 2;
  constexpr int kBlackKeyColumn = 3;
  if (!pixelColumns) {
    port.FillRect(rect, back, 1.0f);
  }
  const TColor lineColours[4] = {minor, major, back, blackKeys};
  mGridLines.assign(size_t(rect.mWidth), pixelColumns ? TSurface::TColumnLine{rect.mY, rect.mHeight, kBackColumn}
                                                      : TSurface::TColumnLine{});
  const auto blackKeyStrip = [&](int offset, int width) {
    if (!pixelColumns) {
      port.FillRect({rect.mX + offset, rect.mY, width, rect.mHeight}, blackKeys, 1.0f);
      return;
    }
    // The parts outside the view's columns are filled at once, as lines there are drawn.
    const int first = std::clamp(offset, 0, rect.mWidth);
    // In a view 100 wide, a strip at offset 96 of width 8 has first = 96 and end = 100: columns 96
    // to 99 go into mGridLines, and the 4 pixels from 100 on are filled directly.
    const int end = std::clamp(offset + std::max(width, 0), 0, rect.mWidth);
    if (offset < first) {
      port.FillRect({rect.mX + offset, rect.mY, std::min(width, first - offset), rect.mHeight}, blackKeys, 1.0f);
    }
    if (offset + width > end && end >= first) {
      const int from = std::max(end, offset);
      port.FillRect({rect.mX + from, rect.mY, offset + width - from, rect.mHeight}, blackKeys, 1.0f);
    }
    for (int column = first; column < end; ++column) {
      TSurface::TColumnLine& line = mGridLines[size_t(column)];
      // A column that already holds a line keeps it; only background turns into strip.
      if (line.mColour >= kBackColumn) {
        line.mColour = kBlackKeyColumn;
      }
    }
  };
  const auto noteLine = [&](int offset, bool isMajor) {
    if (offset >= 0 && offset < rect.mWidth) {
      mGridLines[size_t(offset)] = {rect.mY, rect.mHeight, isMajor ? 1 : 0};
    } else {
      port.DrawVerticalLine({rect.mX + offset, rect.mY}, rect.mHeight, isMajor ? major : minor, 1.0f);
    }
  };
  const auto drawLines = [&](TPixelTimeConverter& converter, int range, bool vertical) {
    double labelStep = 0.0;
    double tickStep = 0.0;
    converter.GetGridSteps(labelStep, tickStep);
    // At least 1, since a step of 0 would never end the loop.
    const int step = std::max(Truncated(tickStep), 1);
    const int labelEvery = tickStep > 0.0 ? Nearest(labelStep / tickStep) : 0;
    const double perPixel = converter.mTimePerPixel;
    for (int index = 0, value = 0; value < range; ++index, value += step) {
      const bool isMajor = labelEvery == 0 || index % labelEvery == 0;
      const int offset = Nearest(value / perPixel);
      if (vertical) {
        // Strips need a line for every note; with wider steps the loop passes notes over, and the
        // black keys among them would be missing.
        if (tickStep == 1.0 && IsBlackKey(value)) {
          blackKeyStrip(offset, Nearest((value + 1) / perPixel) - offset);
        }
        noteLine(offset, isMajor);
      } else {
        port.DrawHorizontalLine({rect.mX, rect.mY + offset}, rect.mWidth, isMajor ? major : minor, 1.0f);
      }
    }
    if (vertical) {
      // The loop stops short of the range's end, so the closing line is added here, on the last
      // column still inside the view.
      noteLine(rect.mWidth - 1, true);
      // The columns are complete only now, with the strips and lines settled, and go out in one
      // call.
      port.DrawVerticalLines(rect.mX, mGridLines.data(), rect.mWidth, lineColours, 4, 1.0f);
    } else {
      port.DrawHorizontalLine({rect.mX, rect.mY + rect.mHeight - 1}, rect.mWidth, major, 1.0f);
    }
  };
  // Notes first: at a unit scale their columns carry the background over the full height and would
  // cover velocity lines drawn before them.
  drawLines(*mpNotes, kNoteCount, true);
  drawLines(*mpVelocities, 128, false);
}

void TSampleSplitMapContainerView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const TColor back = colours->mMain_Back.Value();
  const TColor font = colours->mMain_Font.Value();
  if (mRubberBandActive) {
    const TRectT<int> band = RubberBandRect();
    port.FillRect(band, font, 0.15f);
    port.DrawRect(band, font, 0.8f);
  }
  const double n = mpNotes->mTimePerPixel;
  const double v = mpVelocities->mTimePerPixel;
  const TColor play = colours->mAutomation_Marker_Play.Value();
  for (int note = 0; note < kNoteCount; ++note) {
    const int velocity = mPlayingVelocities[size_t(note)];
    if (velocity < 0) {
      continue;
    }
    // Rounded like the edges of the boxes, so the bar is as wide as its note's column.
    const int left = rect.mX + Nearest(note / n);
    const int right = rect.mX + Nearest((note + 1) / n);
    const int y = rect.mY + Nearest((kTopVelocity - velocity) / v);
    port.FillRect({left, y, right - left, 2}, play, 1.0f);
    port.FillCircle({float(left), float(y + 1)}, 2.0f, play, 1.0f);
    port.FillCircle({float(right), float(y + 1)}, 2.0f, play, 1.0f);
  }
  // The background colour laid thinly over the whole view fades the boxes, which are locked while
  // sliced, and keeps the notice readable.
  if (IsSliced()) {
    port.FillRect(rect, back, 0.35f);
    DrawTextInRect(
        port, rect,
        ExpandProductPlaceholders(TString(u"The current instrument is sliced, and thus automatically "
                                          u"mapped.\nChange mapping options with the 'Drum Kit' options.")),
        kTextAlignCentre, font, 0);
  } else if (mDropHoverNote < 0 && mMappingViews.empty() && ShownMap() && ShownMap()->Generator() &&
             ShownMap()->Generator()->GetSampleCount() == 0) {
    // Reached only when the generator holds no samples at all; a layer without zones in an
    // instrument that has samples stays blank. A hovering drop hides the hint, as its preview
    // takes the place.
    DrawTextInRect(port, rect,
                   ExpandProductPlaceholders(
                       TString(u"No samples present.\nDrag one or multiple audio files here to map them.")),
                   kTextAlignCentre, Blended(font, back, 0.75f), 0);
  }
  // Last, so the boxes for dropped files lie over everything else drawn here.
  DrawDropPreview(port);
}

// Draws one box per dragged file, side by side from the hovered note upwards. A negative hover
// note means that nothing is being dragged over the view.
void TSampleSplitMapContainerView::DrawDropPreview(TSurface& port) const {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours || mDropHoverNote < 0) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const TColor back = colours->mMain_Back.Value();
  const TColor font = colours->mMain_Font.Value();
  const double n = mpNotes->mTimePerPixel;
  const double v = mpVelocities->mTimePerPixel;
  int note = mDropHoverNote;
  // With the hover at note 48 and zones 12 notes wide, three files get 48 to 59, 60 to 71 and 72
  // to 83. Files that would start above kTopNote get no box.
  for (int file = 0; file < mDroppedFileCount && note <= kTopNote; ++file) {
    // The last box is cut off at the top note instead of running out of the view.
    const int end = std::clamp(note + mDropZoneWidth - 1, 0, kTopNote);
    const int left = rect.mX + Nearest(note / n) + 1;
    const int top = rect.mY + rect.mHeight - Nearest(127 / v) + 1;
    // One pixel inside the zone's edges, so that neighbouring boxes do not touch, and never less
    // than 2 pixels wide or high.
    const TRectT<int> box{left, top, std::max(rect.mX + Nearest((end + 1) / n) - 1 - left, 2),
                          std::max(rect.mY + rect.mHeight - 1 - top, 2)};
    port.FillRect(box, back, 0.6f);
    port.DrawRect(box, font, 1.0f);
    const TString label = NoteName(note);
    const int labelWidth = port.TextWidth(label, 0) + 4;
    const int labelHeight = port.FontHeight(0) + 4;
    const int labelTop = box.mY + box.mHeight - 4 - labelHeight;
    // The note name goes inside when it fits. In narrower boxes only the first file's name is
    // written, to the left of its box, as the names of the others would fall on the boxes beside
    // them.
    if (box.mWidth >= labelWidth + 2) {
      DrawTextInRect(port, {box.mX + 2, labelTop, labelWidth, labelHeight}, label, kTextAlignCentre, font, 0);
    } else if (file == 0) {
      DrawTextInRect(port, {box.mX - 2 - labelWidth, labelTop, labelWidth, labelHeight}, label,
                     kTextAlignCentre, font, 0);
    }
    note = end + 1;
  }
}
