/*
 * Builds the instrument's keyzone page: a header with layer chooser and generator buttons, the
 * zoomable map between its rulers, and the properties strip below. The page follows the song's
 * selected instrument: it watches that instrument's sample generator, sample list and slice
 * markers, and condenses them into one "not sliced" flag that decides which edits are possible.
 * Rulers and map share converters whose units-per-pixel ratio is rewritten on each resize. Header
 * buttons and keyboard shortcuts run the same key actions, which look up the current page and call
 * its operations. Each notifier added while attaching must be removed again on switching
 * instruments and on destruction.
 */
#include "views/instrument/keyzones/SampleSplitMapView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/NoteValueConverter.h"
#include "gui/core/ViewKeyBindings.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"
#include "views/instrument/keyzones/SampleSplitMapKeyBindings.h"
#include "views/instrument/keyzones/SampleSplitMapPropertiesView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kControlHeight = 18;
constexpr int kGeneratorButtonWidth = 68;
constexpr int kLayerChooserWidth = 180;
constexpr int kHeaderGap = 8;
constexpr int kPageMargin = 6;
constexpr int kMapRowMargin = 2;
constexpr int kStartNoteBoxWidth = 64;

TLengthPolicy* Flexible(int minimum = 0) { return new TDynamicLength(minimum, -1); }

// Fixed in both directions, so the same helper makes a vertical gap in a column and a horizontal
// one in a row.
TView* NewSpacer(int size) {
  auto* spacer = new TView();
  FixViewSize(*spacer, size, size);
  return spacer;
}

// The action is a key binding function, not a closure over the page. A click therefore takes the
// same route as the shortcut and reaches the page through TSampleSplitMapView::Current().
TButton* NewTextButton(const char16_t* caption, const char16_t* tooltip,
                       TKeyBindingAction::TFunction action) {
  auto* button = new TButton();
  button->SetText(ExpandProductPlaceholders(caption));
  button->SetTooltip(ExpandProductPlaceholders(tooltip));
  button->SetAction(action);
  FixViewSize(*button, kGeneratorButtonWidth, kControlHeight);
  return button;
}

// Can be null, so the code below checks the result and falls back to a default or does nothing.
TPlayerPrefs* Prefs() { return TPlayerPrefs::Instance(); }

// A row that takes its content's size.
void FitToContent(TDynamicLayoutView& row) {
  // The size is measured once and then fixed, so call this after the last child has been appended;
  // a child added later would not widen the row.
  const TPointT<int> size = row.ContentSize();
  row.SetLengthPolicies(new TFixedLength(size.mX), new TFixedLength(size.mY));
}

// Both edges of the base note marker are rounded here. The right edge of note 48 and the left edge
// of note 49 come from the same product, so neighbouring notes meet without a gap or an overlap.
int NearestPixel(double value) { return TPixelTimeConverter::RoundHalfAway(value); }

}  // namespace

// ---- TSampleSplitmapNoteRulerView

TSampleSplitmapNoteRulerView::TSampleSplitmapNoteRulerView(TNotePixelTimeConverter* converter, int position,
                                                           TLinkedViewValue<int>* baseNote)
    : TRulerView(converter, position == 1 ? kBottomTicks : kTopTicks),
      mPosition(position),
      mpBaseNote(baseNote) {}

// Turns a click into a note and hands it to the shared linked value, which writes it to the
// selected zones. The click counts as handled even if there is no value to set.
bool TSampleSplitmapNoteRulerView::OnLeftButtonDown(int x, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // x is an absolute coordinate, so the ruler's own position comes off first. Truncating keeps the
  // whole width of a key on that key: at 0.2 notes per pixel, pixel 243 gives 48.6 and thus note
  // 48. The clamp catches positions beyond either end, such as the pixel just past the last key.
  const int note =
      std::clamp(static_cast<int>(std::trunc((x - AbsolutePosition().mX) * Converter().mTimePerPixel)), 0,
                 TNotePixelTimeConverter::kRange - 1);
  if (mpBaseNote) {
    mpBaseNote->SetValue(note);
  }
  return true;
}

// Computes the marker on each call from the current ratio, so nothing has to be kept up to date
// after a zoom. The result is empty when no zone is active (note -1), when the note is out of
// range, or before the ratio is positive; the last check also guards the divisions below.
TRectT<int> TSampleSplitmapNoteRulerView::BaseNoteMarkerRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int note = mpBaseNote ? mpBaseNote->Value() : -1;
  const double perPixel = Converter().mTimePerPixel;
  if (note < 0 || note >= TNotePixelTimeConverter::kRange || !(perPixel > 0.0)) {
    return {};
  }
  const TRectT<int> ruler = AbsoluteRect();
  // At 0.2 notes per pixel, note 48 spans pixels 240 to 245. The marker then starts at 241 and is
  // 4 wide, leaving one pixel free for the line at the key's left edge.
  const int left = NearestPixel(note / perPixel);
  const int right = NearestPixel((note + 1) / perPixel);
  const int half = ruler.mHeight / 2;
  // Position 1 is the ruler above the map and puts the marker in its lower half; the ruler below
  // uses its upper half, so both markers lie next to the map. In a ruler 20 pixels high, the
  // marker is 8 high and starts at 12 or at 0.
  const int top = mPosition == 1 ? ruler.mY + half + 2 : ruler.mY;
  return {ruler.mX + left + 1, top, right - left - 1, ruler.mHeight - half - 2};
}

void TSampleSplitmapNoteRulerView::Draw(TSurface& surface) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The base class draws the ruler first, so the marker ends up on top of it.
  TRulerView::Draw(surface);
  const TRectT<int> marker = BaseNoteMarkerRect();
  const TSkinColors* colours = TSkinColors::Instance();
  // Besides the empty result, this skips keys too narrow to mark: at one pixel per note, the width
  // is 49 - 48 - 1 = 0.
  if (colours && marker.mWidth > 0 && marker.mHeight > 0) {
    surface.FillRect(marker, colours->mAutomation_Grid.Value(), 0.75f);
  }
}

// ---- TSampleSplitMapContentView

TSampleSplitMapContentView::TSampleSplitMapContentView(TSampleSplitMapView* page, TKorvaneSong* song,
                                                       const TDoor<TEnginePlayPositions>& playPositions)
    : mpPage(page), mpNotes(new TNotePixelTimeConverter()), mpColumn(new TDynamicColumnLayoutView()) {
  // The container has to exist before the linked value, since ActiveBaseNote and
  // SetSelectedBaseNotes both go through it.
  mpContainer = new TSampleSplitMapContainerView(this, page, song, playPositions);
  mpBaseNote = new TLinkedViewValue<int>(this, {this, &TSampleSplitMapContentView::ActiveBaseNote},
                                         {this, &TSampleSplitMapContentView::SetSelectedBaseNotes});
  // Both rulers get the same converter and the same linked value, so a click on either one moves
  // the marker in both.
  mpTopRuler = new TSampleSplitmapNoteRulerView(mpNotes.Get(), 1, mpBaseNote);
  mpBottomRuler = new TSampleSplitmapNoteRulerView(mpNotes.Get(), 0, mpBaseNote);
  mpTopRuler->SetLengthPolicies(Flexible(), new TFixedLength(kRulerHeight));
  mpContainer->SetLengthPolicies(Flexible(), Flexible());
  mpBottomRuler->SetLengthPolicies(Flexible(), new TFixedLength(kRulerHeight));
  AppendChildView(*mpColumn, mpTopRuler.Get());
  AppendChildView(*mpColumn, mpContainer.Get());
  AppendChildView(*mpColumn, mpBottomRuler.Get());
  AppendChildView(*this, mpColumn.Get());
}

void TSampleSplitMapContentView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A view without width keeps the previous ratio instead of dividing by zero. Otherwise the full
  // note range is spread over the content: 120 notes on 600 pixels give 0.2 notes per pixel.
  // Zooming changes the width and so the ratio.
  if (Width() > 0) {
    mpNotes->mTimePerPixel = double(TNotePixelTimeConverter::kRange) / double(Width());
  }
  mpColumn->SetSize(Width(), Height());
  // Both rulers draw with the ratio written above, so they are redrawn even where their own
  // position has not changed.
  mpTopRuler->Invalidate();
  mpBottomRuler->Invalidate();
}

// The height is pinned to the viewport here and in ConstrainSize, so the map can grow sideways
// only and does not need vertical scrolling. kMaximumWidth is the limit for horizontal zoom.
TPointT<int> TSampleSplitMapContentView::MaximumSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return {kMaximumWidth, GetViewportRect().mHeight};
}

TPointT<int> TSampleSplitMapContentView::ConstrainSize(const TPointT<int>& requested) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return {requested.mX, GetViewportRect().mHeight};
}

// Getter of the linked base note. The -1 for "no active zone" lies outside the note range on
// purpose: BaseNoteMarkerRect tests for it and draws no marker.
int TSampleSplitMapContentView::ActiveBaseNote() {
  const TSampleSplitMapping* active = mpContainer->ActiveMapping();
  return active ? active->mBaseNote.Value() : -1;
}

// Setter of the linked base note. It reads the active zone's note but writes to every selected
// zone, and it ignores the edit on a sliced instrument, just as the number boxes in the strip are
// disabled there.
void TSampleSplitMapContentView::SetSelectedBaseNotes(int note) {
  const TSampleSplitMapView* page = mpPage.Get();
  if (!page || !page->IsNotSliced()) {
    return;
  }
  for (TSampleSplitMapping* mapping : mpContainer->SelectedMappings()) {
    mapping->mBaseNote = note;
  }
}

// ---- TSampleSplitMapView

TSampleSplitMapView::TSampleSplitMapView(TKorvaneSong* song, const TDoor<TEnginePlayPositions>& playPositions)
    : mpVelocities(new TVelocityPixelTimeConverter()), mpSong(song) {
  // The order matters. BuildMapRow puts mpContent into the scroller and hands mpVelocities to the
  // rulers, and both build steps append to mpMainColumn, so all three must exist by then. The
  // order of the AppendChildView calls is the order from top to bottom.
  mpContent = new TSampleSplitMapContentView(this, song, playPositions);
  mpMainColumn = new TDynamicColumnLayoutView();
  mpMainColumn->SetBackgroundStyle(6);
  mpMainColumn->SetMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
  BuildHeader();
  AppendChildView(*mpMainColumn, NewSpacer(2));
  BuildMapRow();
  AppendChildView(*mpMainColumn, NewSpacer(2));
  mpProperties = new TSampleSplitMapPropertiesView(this, song);
  mpProperties->SetLengthPolicies(Flexible(mpProperties->Width()), new TFixedLength(mpProperties->Height()));
  AppendChildView(*mpMainColumn, mpProperties.Get());
  AppendChildView(*this, mpMainColumn.Get());

  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable()
        .AddDidChangeNotifier<&TSampleSplitMapView::OnSelectedInstrumentChanged>(this);
  }
  Attach();
  // Attach refreshes the flag only when it finds a generator. This call also covers a song without
  // a selected instrument, which counts as not sliced.
  RefreshNotSliced();
}

TSampleSplitMapView::~TSampleSplitMapView() {
  // The container was constructed with a pointer to this page, so it is detached first, while the
  // page's members still exist.
  mpContent->Container().DetachFromPage();
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable()
        .RemoveDidChangeNotifier<&TSampleSplitMapView::OnSelectedInstrumentChanged>(this);
  }
  // Mirrors the registrations made in Attach. A notifier added there needs its counterpart here
  // and in Attach's own branch for the old generator, or it would keep calling a page that is
  // gone.
  if (TInstrumentSampleGenerator* generator = mpGenerator.Get()) {
    generator->Samples().GetAddedRemovedOrSwappedObservable().RemoveNotifier(
        this, &TSampleSplitMapView::OnSampleListChanged);
    generator->HasSampleDataObservable().RemoveDidChangeNotifier<&TSampleSplitMapView::RefreshNotSliced>(
        this);
  }
  UnwatchAllSamples();
}

void TSampleSplitMapView::BuildHeader() {
  TPtr<TDynamicRowLayoutView> header(new TDynamicRowLayoutView());
  header->SetSpacing(kHeaderGap);

  TPtr<TDynamicRowLayoutView> layerRow(new TDynamicRowLayoutView());
  layerRow->SetSpacing(kHeaderGap);
  // The linked value reads and writes the shown layer through the page, so the chooser holds no
  // state of its own and follows a layer set from elsewhere.
  auto* layer = new TLinkedViewValue<int>(this, {this, &TSampleSplitMapView::ShownLayer},
                                          {this, &TSampleSplitMapView::SetShownLayer});
  mpLayerChooser = new TSwitchButtonField<int>(layer, 2, false);
  mpLayerChooser->SetButtonTexts(
      {ExpandProductPlaceholders(u"Note-On Layer"), ExpandProductPlaceholders(u"Note-Off Layer")});
  mpLayerChooser->SetTooltip(
      ExpandProductPlaceholders(u"Select if keyzones for Note-On (key press) or Note-Off (key release) inputs "
                                u"should be shown."));
  FixViewSize(*mpLayerChooser, kLayerChooserWidth, kControlHeight);
  AppendChildView(*layerRow, mpLayerChooser.Get());
  FitToContent(*layerRow);
  AppendChildView(*header, layerRow.Get());

  auto* name = new TConstLinkedViewValue<TString>(this, {this, &TSampleSplitMapView::ActiveSampleName});
  TPtr<TTextView> nameView(new TTextView(name, 1, 0));
  nameView->SetSize(20, kControlHeight);
  // The name is the header's only child with a flexible width; the layer chooser and the generator
  // group are fixed to their content. It takes up the spare room and so pushes the generators to
  // the right edge.
  nameView->SetLengthPolicies(Flexible(20), new TFixedLength(kControlHeight));
  AppendChildView(*header, nameView.Get());

  TPtr<TDynamicRowLayoutView> generators(new TDynamicRowLayoutView());
  // Both conditions are evaluated when the button asks, not here, so they follow later changes of
  // layer and instrument. The drum kit controls need just the Note-On layer, because
  // GenerateDrumKitMap has a route for sliced instruments. Distribute and Layer also require an
  // unsliced one.
  const auto noteOnShown = [this] { return ShownLayer() == TInstrumentTypes::kSampleSplitNoteOnLayer; };
  const auto wholeMapEditable = [this] {
    return ShownLayer() == TInstrumentTypes::kSampleSplitNoteOnLayer && IsNotSliced();
  };
  mpDrumKitButton = NewTextButton(u"Drum Kit", u"Create one zone per sample, using options on the right.",
                                  &DrumKitMapKeyAction);
  mpDrumKitButton->SetEnableCondition(noteOnShown);
  AppendChildView(*generators, mpDrumKitButton.Get());

  mpOptionsButton = new TButton();
  // If the bitmap cannot be found, the button just stays without a picture and still opens its
  // menu.
  if (TBitmap* options =
          TBitmapCache::FindRecolorableBitmap<TSampleSplitMapView, 0>(TString(u"Icons/Options.bmp"))) {
    mpOptionsButton->SetBitmaps(options, options, true);
  }
  mpOptionsButton->mLeftClickAction = [this] { OpenDrumKitOptions(); };
  mpOptionsButton->SetEnableCondition(noteOnShown);
  FixViewSize(*mpOptionsButton, kControlHeight, kControlHeight);
  AppendChildView(*generators, mpOptionsButton.Get());

  TPlayerPrefs* prefs = Prefs();
  // The box edits the preference itself, so the chosen start note applies to all instruments.
  // Without preferences it gets no value, and GenerateDrumKitMap uses its own default.
  TValue<int>* startNote = prefs ? &prefs->mGenerateDrumKitStartNote : nullptr;
  mpStartNoteBox = new TValueBox<int>(startNote, TRange<int>(0, TSampleSplitMap::kKeyCount - 1));
  mpStartNoteBox->SetValueConverter(new TNoteValueConverter<int>(TRange<int>(0, 119), 120));
  mpStartNoteBox->SetTooltip(ExpandProductPlaceholders(u"Select a start note for drum-kits."));
  mpStartNoteBox->SetEnableCondition(noteOnShown);
  FixViewSize(*mpStartNoteBox, kStartNoteBoxWidth, kControlHeight);
  TPtr<TViewPair> from(new TViewPair(ExpandProductPlaceholders(u"from"), mpStartNoteBox.Get(), -1));
  from->SetLengthPolicies(new TFixedLength(from->Width()), new TFixedLength(kControlHeight));
  AppendChildView(*generators, from.Get());

  // Captures the local row by reference, so the lambda must not be kept beyond this function.
  const auto appendDivider = [&generators] {
    AppendChildView(*generators, NewSpacer(8));
    auto* divider = new TBackgroundView(15);
    FixViewSize(*divider, 2, kControlHeight);
    AppendChildView(*generators, divider);
    AppendChildView(*generators, NewSpacer(8));
  };
  appendDivider();
  mpDistributeButton =
      NewTextButton(u"Distribute", u"Create a separate zone per sample, spread on the entire keyboard.",
                    &DistributedRangeMapKeyAction);
  mpDistributeButton->SetEnableCondition(wholeMapEditable);
  AppendChildView(*generators, mpDistributeButton.Get());
  appendDivider();
  mpLayerButton = NewTextButton(
      u"Layer", u"Create overlapping zones, to play all samples on the full note range simultaneously.",
      &LayeredMapKeyAction);
  mpLayerButton->SetEnableCondition(wholeMapEditable);
  AppendChildView(*generators, mpLayerButton.Get());
  FitToContent(*generators);
  AppendChildView(*header, generators.Get());

  // Measured after the last child has been added. The content width becomes the header's minimum,
  // and any extra width goes to the sample name.
  const TPointT<int> size = header->ContentSize();
  header->SetLengthPolicies(Flexible(size.mX), new TFixedLength(size.mY));
  AppendChildView(*mpMainColumn, header.Get());
}

// The velocity rulers are siblings of the scroller, so they stay in place while the map scrolls
// sideways. The note rulers are part of the scrolled content and move along with the keys. Ticks
// point towards the map on both sides.
void TSampleSplitMapView::BuildMapRow() {
  mpMapRow = new TDynamicRowLayoutView();
  mpMapRow->SetBackgroundStyle(2);
  mpMapRow->SetMargins(kMapRowMargin, kMapRowMargin, kMapRowMargin, kMapRowMargin);
  mpLeftVelocityRuler = new TRulerView(mpVelocities.Get(), TRulerView::kRightTicks);
  mpRightVelocityRuler = new TRulerView(mpVelocities.Get(), TRulerView::kLeftTicks);
  mpScroller = new TScrollerView(TScrollerView::kZoomableBar, TScrollerView::kAlwaysShownBar,
                                 TScrollerView::kPlainBar, TScrollerView::kNoBar);
  mpScroller->SetBackgroundStyle(0);
  // The page zooms with the wheel: the scroller must pass it on.
  mpScroller->mWheelScrolls = false;
  mpScroller->SetContentView(mpContent.Get());
  mpScroller->SetLengthPolicies(Flexible(), Flexible());
  for (TRulerView* ruler : {mpLeftVelocityRuler.Get(), mpRightVelocityRuler.Get()}) {
    ruler->SetLengthPolicies(new TFixedLength(kVelocityRulerWidth), Flexible());
  }
  AppendChildView(*mpMapRow, mpLeftVelocityRuler.Get());
  AppendChildView(*mpMapRow, mpScroller.Get());
  AppendChildView(*mpMapRow, mpRightVelocityRuler.Get());
  mpMapRow->SetLengthPolicies(Flexible(), Flexible());
  AppendChildView(*mpMainColumn, mpMapRow.Get());
}

TView& TSampleSplitMapView::MapRow() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return *mpMapRow;
}

// Covers only the map with its rulers, not the header above or the properties strip below.
TRectT<int> TSampleSplitMapView::FocusRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpMapRow->AbsoluteRect();
}

void TSampleSplitMapView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpMainColumn->SetSize(Width(), Height());
  const int height = mpMapRow->Height();
  // With no room left for the map, the rulers keep what the layout gave them, and the division by
  // rulerHeight below cannot meet zero or a negative height.
  if (height <= kMapRowChrome) {
    return;
  }
  const int rulerHeight = height - kMapRowChrome;
  for (TRulerView* ruler : {mpLeftVelocityRuler.Get(), mpRightVelocityRuler.Get()}) {
    // The layout gives the velocity rulers the full height of the row, but the map starts below
    // the top note ruler. They are shifted down by that ruler's height, starting from the position
    // that the column's SetSize above leads to, so this must come after it.
    ruler->SetPosition(ruler->Position().mX, ruler->Position().mY + TSampleSplitMapContentView::kRulerHeight);
    ruler->SetSize(kVelocityRulerWidth, rulerHeight);
    ruler->Invalidate();
  }
  // Uses the same height as the rulers, so that velocities line up with the zones: a range of 128
  // over 256 pixels gives 0.5 per pixel.
  mpVelocities->mTimePerPixel = double(TVelocityPixelTimeConverter::kRange) / double(rulerHeight);
}

// ---- zoom

bool TSampleSplitMapView::OnWheelUp(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return Zoom(x, y, kZoomInFactor);
}

bool TSampleSplitMapView::OnWheelDown(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return Zoom(x, y, kZoomOutFactor);
}

// Zooms around the key under the mouse: it notes the key before and after the width changes, then
// scrolls by the difference. Outside the map's viewport it returns false, leaving the wheel event
// unhandled.
bool TSampleSplitMapView::Zoom(int x, int y, float factor) {
  const TRectT<int> viewport = mpScroller->GetViewportRect();
  if (viewport.mWidth <= 0 || !viewport.ContainsPoint(TPointT<int>{x, y})) {
    return false;
  }
  const auto noteAt = [&](const TSampleSplitMapContentView& content) {
    // Pixels per note, the inverse of the converter's ratio, taken from the content's width at the
    // time of the call. This is why the same lambda gives a different key after zooming.
    const double notesWide = double(content.Width()) / double(TNotePixelTimeConverter::kRange);
    return notesWide > 0.0 ? std::trunc((x - viewport.mX - content.Position().mX) / notesWide) : 0.0;
  };
  const double before = noteAt(*mpContent);
  mpContent->ZoomHorizontally(factor);
  const double after = noteAt(*mpContent);
  // Example with 120 notes, content 1200 wide at position -300 and the mouse at 405: the key is
  // 705 / 10, so 70. At double width and the same position it would be 705 / 20, so 35. The new
  // scroll position is 35 * 20 + 300 = 1000, and 1405 / 20 is key 70 again.
  const double notesWide = double(mpContent->Width()) / double(TNotePixelTimeConverter::kRange);
  mpScroller->SetHorizontalPosition(
      static_cast<int>(std::trunc((before - after) * notesWide)) - mpContent->Position().mX, false);
  return true;
}

// ---- generators

void TSampleSplitMapView::GenerateDrumKitMap() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = mpGenerator.Get();
  TPlayerPrefs* prefs = Prefs();
  // The shortcuts do not go through the buttons' enable conditions, so every generator method
  // checks the layer and the instrument itself. Keep these checks in step with the conditions in
  // BuildHeader.
  if (!generator || ShownLayer() != TInstrumentTypes::kSampleSplitNoteOnLayer) {
    return;
  }
  const int start = prefs ? prefs->mGenerateDrumKitStartNote.Value() : 36;
  const bool whiteKeys = prefs && prefs->mGenerateDrumKitWhiteKeysOnly.Value();
  const bool firstOctave = prefs && prefs->mGenerateDrumKitFirstOctaveTranspose.Value();
  // In a sliced instrument the zones belong to the slices of the first sample, so its marker list
  // lays them out with the same three options, and the split map generator is not used.
  if (generator->IsSliced()) {
    const TManeuverScope step(mpSong.Get());
    generator->GetSample(0)->SliceMarkers().LayOutKeyzones(start, whiteKeys, firstOctave);
    return;
  }
  const int capacity = TSampleSplitMap::DrumkitCapacity(start, whiteKeys, firstOctave);
  const int count = generator->GetSampleCount();
  // An exact fit is allowed: 40 samples pass with a capacity of 40, 41 do not. The test comes
  // before the undo scope is opened, so a refusal changes nothing and shows only the message.
  if (capacity < count) {
    ShowStatusMessage(
        FormatWithStrings2(ExpandProductPlaceholders(u"Failed to create a drum-kit: Up to %s samples can be mapped "
                                                     u"with the current drum-kit settings, "
                                                     u"but the instrument has %s samples.\n\nTry choosing a lower "
                                                     u"base-note in the drum kit settings or "
                                                     u"remove some samples to be able to use a drum-kit mapping."),
                           IntToString(capacity), IntToString(count)),
        2);
    return;
  }
  const TManeuverScope step(mpSong.Get());
  generator->SplitMap().GenerateDrumkitSampleMap(start, whiteKeys, firstOctave);
}

void TSampleSplitMapView::GenerateDistributedRangeMap() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = mpGenerator.Get();
  // Unlike the drum kit, this map is refused for sliced instruments, and silently so, because its
  // button is disabled then.
  if (!generator || !IsNotSliced() || ShownLayer() != TInstrumentTypes::kSampleSplitNoteOnLayer) {
    return;
  }
  const int count = generator->GetSampleCount();
  if (count > kDistributeLimit) {
    ShowStatusMessage(FormatWithStrings2(ExpandProductPlaceholders(
                                             u"Failed to create mappings: Up to %s samples can be mapped this way, "
                                             u"but the instrument has %s samples."),
                                         IntToString(kDistributeLimit), IntToString(count)),
                      2);
    return;
  }
  const TManeuverScope step(mpSong.Get());
  generator->SplitMap().GenerateDistributedRangeMap();
}

void TSampleSplitMapView::GenerateLayeredMap() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = mpGenerator.Get();
  if (!generator || !IsNotSliced() || ShownLayer() != TInstrumentTypes::kSampleSplitNoteOnLayer) {
    return;
  }
  const TManeuverScope step(mpSong.Get());
  generator->SplitMap().GenerateLayeredMap();
}

void TSampleSplitMapView::SelectAllMappings() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpContent->Container().SelectAllMappings();
}

void TSampleSplitMapView::DeleteSelectedMappings() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpContent->Container().DeleteSelectedMappings();
}

void TSampleSplitMapView::SelectNeighbourMapping(int direction) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpContent->Container().SelectNeighbourMapping(direction);
}

std::vector<TPtr<TMenuEntry>> TSampleSplitMapView::DrumKitOptionEntries() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The returned closures outlive this function, so they capture the member pointer by value and
  // fetch the preferences anew on each call. Without preferences, a click does nothing and the
  // entry shows no tick.
  const auto toggle = [](TObservableBaseType<bool> TPlayerPrefs::*member) {
    return [member] {
      if (TPlayerPrefs* prefs = Prefs()) {
        (prefs->*member).SetValue(!(prefs->*member).Value());
      }
    };
  };
  const auto ticked = [](TObservableBaseType<bool> TPlayerPrefs::*member) {
    return [member] {
      const TPlayerPrefs* prefs = Prefs();
      return prefs && (prefs->*member).Value();
    };
  };
  TPtr<TMenuEntry> white =
      TMenuEntry::Named(u"Use White Keys Only", toggle(&TPlayerPrefs::mGenerateDrumKitWhiteKeysOnly));
  white->SetCheckedQuery(ticked(&TPlayerPrefs::mGenerateDrumKitWhiteKeysOnly));
  TPtr<TMenuEntry> octave = TMenuEntry::Named(u"First Octave for Transposing",
                                              toggle(&TPlayerPrefs::mGenerateDrumKitFirstOctaveTranspose));
  octave->SetCheckedQuery(ticked(&TPlayerPrefs::mGenerateDrumKitFirstOctaveTranspose));
  return {white, octave};
}

void TSampleSplitMapView::OpenDrumKitOptions() {
  // The menu opens at the button's lower left corner: a button at y 40 with a height of 18 puts it
  // at 58.
  const TRectT<int> button = mpOptionsButton->AbsoluteRect();
  new TContextMenu(mpOptionsButton.Get(), TString(), DrumKitOptionEntries(),
                   TPointT<int>{button.mX, button.mY + button.mHeight}, false);
}

// ---- layer and watched generator

TSampleSplitMapContainerView* TSampleSplitMapView::ZoneEditor() const {
  return mpContent ? &mpContent->Container() : nullptr;
}

// The chooser passes a plain int. Values other than the two layers are dropped before the cast, so
// mShownLayer never holds an invalid layer.
void TSampleSplitMapView::SetShownLayer(int layer) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (layer == TInstrumentTypes::kSampleSplitNoteOnLayer ||
      layer == TInstrumentTypes::kSampleSplitNoteOffLayer) {
    mShownLayer.SetEnumValue(static_cast<TInstrumentTypes::TSampleSplitNoteLayer>(layer));
  }
}

TString TSampleSplitMapView::ActiveSampleName() {
  const TSampleSplitMapping* active = mpContent->Container().ActiveMapping();
  return active ? active->GetDisplayName() : TString();
}

// Attach returns early if the generator is unchanged, or without a refresh if there is none, so
// the flag is refreshed here in any case.
void TSampleSplitMapView::OnSelectedInstrumentChanged() {
  Attach();
  RefreshNotSliced();
}

// The one place that registers or removes the slice marker notifier, so both directions name the
// same callback. Callers must keep the calls paired, with mWatchedSamples as the record of what is
// registered.
void TSampleSplitMapView::WatchSample(TSample& sample, bool watch) {
  TObservableBang& markers = sample.SliceMarkers().MarkersChangedObservable();
  if (watch) {
    markers.AddDidChangeNotifier<&TSampleSplitMapView::RefreshNotSliced>(this);
  } else {
    markers.RemoveDidChangeNotifier<&TSampleSplitMapView::RefreshNotSliced>(this);
  }
}

void TSampleSplitMapView::Attach() {
  const TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  TInstrumentSampleGenerator* generator = instrument ? &instrument->SampleGenerator() : nullptr;
  // Selecting the same instrument again must not register the notifiers a second time. With a
  // different one, the old generator and its samples are released before mpGenerator is
  // overwritten, as the old pointer is needed for that.
  if (generator == mpGenerator.Get()) {
    return;
  }
  if (TInstrumentSampleGenerator* old = mpGenerator.Get()) {
    old->Samples().GetAddedRemovedOrSwappedObservable().RemoveNotifier(
        this, &TSampleSplitMapView::OnSampleListChanged);
    old->HasSampleDataObservable().RemoveDidChangeNotifier<&TSampleSplitMapView::RefreshNotSliced>(this);
  }
  UnwatchAllSamples();
  mpGenerator = generator;
  if (generator) {
    generator->Samples().GetAddedRemovedOrSwappedObservable().AddNotifier(
        this, &TSampleSplitMapView::OnSampleListChanged);
    // Slices need sample data to count: the flag also follows it.
    generator->HasSampleDataObservable().AddDidChangeNotifier<&TSampleSplitMapView::RefreshNotSliced>(this);
    WatchAllSamples();
    RefreshNotSliced();
  }
}

void TSampleSplitMapView::UnwatchAllSamples() {
  // The key is just an address and is never dereferenced, since its sample may be gone. The weak
  // pointer tells: it yields null for a dead sample, which then needs no removal.
  for (const auto& [key, sample] : mWatchedSamples) {
    if (TSample* watched = sample.Get()) {
      WatchSample(*watched, false);
    }
  }
  mWatchedSamples.clear();
}

void TSampleSplitMapView::WatchAllSamples() {
  // Starting from an empty record lets this serve as a full resync at any time, without
  // registering twice for samples that are already watched.
  UnwatchAllSamples();
  if (const TInstrumentSampleGenerator* generator = mpGenerator.Get()) {
    for (int index = 0; index < generator->GetSampleCount(); ++index) {
      TSample* sample = generator->GetSample(index);
      // emplace reports false for a sample that is already in the record, so one that is listed
      // twice is still registered only once.
      if (mWatchedSamples.emplace(sample, sample).second) {
        WatchSample(*sample, true);
      }
    }
  }
}

void TSampleSplitMapView::OnSampleListChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // Only the sample the event names changes its watch (an import inserts thousands, one at a
  // time); a swap keeps the same samples; an event without details watches the list anew.
  using TChange = TInstrumentSampleGenerator::TSampleListChange;
  const TChange change = TInstrumentSampleGenerator::SampleListChangeOf(sender);
  if (change.mKind == TChange::kInserted) {
    // An unknown address gets an empty entry here, whose Get() differs from the sample, so the
    // sample is recorded and watched. If the same living sample is reported again, the entry
    // matches and no second notifier is added.
    TWeakPtr<TSample>& entry = mWatchedSamples[change.mSample];
    // An entry of a sample that died in the meantime is that address's new sample's now.
    if (entry.Get() != change.mSample) {
      entry = change.mSample;
      WatchSample(*change.mSample, true);
    }
  } else if (change.mKind == TChange::kRemoved) {
    const auto entry = mWatchedSamples.find(change.mSample);
    if (entry != mWatchedSamples.end()) {
      // The notifier is removed only if the entry still refers to this very sample. An entry left
      // by a dead sample at the same address has no registration to undo and is just erased.
      if (entry->second.Get() == change.mSample) {
        WatchSample(*change.mSample, false);
      }
      mWatchedSamples.erase(entry);
    }
  } else if (change.mKind == TChange::kUnknown) {
    WatchAllSamples();
  }
  // Runs for swaps too, because any change of the list may alter whether the generator counts as
  // sliced.
  RefreshNotSliced();
}

void TSampleSplitMapView::RefreshNotSliced() {
  const TInstrumentSampleGenerator* generator = mpGenerator.Get();
  // Without a generator the flag is true, so "not sliced" does not imply that there is an
  // instrument. That is why the generator methods test the pointer as well.
  mNotSliced.SetValue(!(generator && generator->IsSliced()));
}

// ---- the "Sample Keyzones" key bindings (SampleSplitMapKeyBindings.h), built beside the page
// operations they run

namespace {

// The page an action runs on: none on key release.
TSampleSplitMapView* ActingPage(uint32_t kind) {
  // Kind 0 is the press; any other kind yields null, so an action runs once per stroke and not
  // again on release. The result can also be null when there is no current page, and the callers
  // then do nothing.
  return kind != 0 ? nullptr : TSampleSplitMapView::Current();
}

// Adapts a page method without arguments to the key action signature. The repeat flag is ignored,
// so a repeated press runs the operation again.
template <void (TSampleSplitMapView::*Operation)()>
void PageAction(uint32_t kind, bool) {
  if (TSampleSplitMapView* page = ActingPage(kind)) {
    (page->*Operation)();
  }
}

// Direction is passed on to SelectNeighbourMapping as it is. The table below binds 0 to Up, 1 to
// Down, 2 to Left and 3 to Right: velocity neighbours first, then note neighbours.
template <int Direction>
void NeighbourAction(uint32_t kind, bool) {
  if (TSampleSplitMapView* page = ActingPage(kind)) {
    page->SelectNeighbourMapping(Direction);
  }
}

}  // namespace

// Has external linkage, unlike the templates above, because the header's Drum Kit button uses it
// as well as the binding table. The same goes for the Distribute and Layer actions.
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
  // Each entry needs its own name within the category, so the second key for deleting is listed as
  // "(2nd)" and runs the same action as the first.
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
