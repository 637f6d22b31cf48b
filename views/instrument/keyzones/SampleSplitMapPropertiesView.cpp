/*
 * Builds the strip of controls that edits keyzones and links each control to a getter and setter
 * of the view. Getters read the zone editor's active zone, while setters write to all of its
 * selected zones within one maneuver. The overlap mode is the exception: it belongs to the
 * selected instrument's sample generator and needs no zone. Zones are reached through a weakly
 * held page and looked up on each call, so nothing here caches a mapping, and without a page the
 * getters return fallbacks and the zone setters do nothing.
 */
#include "views/instrument/keyzones/SampleSplitMapPropertiesView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Range.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/NoteValueConverter.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/InstrumentTypes.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/song/KorvaneSong.h"
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"

#include <algorithm>

namespace {

constexpr int kSplitMapPropertiesControlHeight = 18;
constexpr int kSplitMapPropertiesNoteBoxWidth = 54;
constexpr int kSplitMapPropertiesVelocityBoxWidth = 50;
constexpr int kSplitMapPropertiesGap = 4;

// Freezes the row at the size its content has now, so it must be called after the last child is
// added; a child added later would not widen it.
TDynamicRowLayoutView* SplitMapPropertiesFitted(TDynamicRowLayoutView* row) {
  const TPointT<int> size = row->ContentSize();
  row->SetLengthPolicies(new TFixedLength(size.mX), new TFixedLength(size.mY));
  return row;
}

TView* SplitMapPropertiesSpacer(int size) {
  auto* spacer = new TView();
  FixViewSize(*spacer, size, size);
  return spacer;
}

// A labelled row of controls, sized to its content.
TDynamicRowLayoutView* SplitMapPropertiesLabelledRow(const char16_t* label, std::initializer_list<TView*> controls) {
  auto* row = new TDynamicRowLayoutView();
  row->SetSpacing(kSplitMapPropertiesGap);
  if (label) {
    auto* text = new TTextView(ExpandProductPlaceholders(label), 1, 0, 0);
    text->SetLengthPolicies(new TFixedLength(text->Width()), new TFixedLength(kSplitMapPropertiesControlHeight));
    AppendChildView(*row, text);
  }
  for (TView* control : controls) {
    AppendChildView(*row, control);
  }
  return SplitMapPropertiesFitted(row);
}

template <class TOwner, int kSlot>
void SplitMapPropertiesSwitchPicture(TSwitchButton<bool>& button, const char16_t* fileName) {
  // A skin without the picture keeps the switch's own look.
  if (TBitmap* picture = TBitmapCache::FindRecolorableBitmap<TOwner, kSlot>(TString(fileName))) {
    button.SetButtonBitmaps(picture, picture, true);
  }
}

// A mapping may store its start above its end. Readers and writers go through this, so 60 and 48
// are treated as 48 to 60.
std::pair<int, int> SplitMapPropertiesOrdered(int start, int end) { return {std::min(start, end), std::max(start, end)}; }

}  // namespace

// Creates the controls first, then the rows that hold them, and measures last, because each fitted
// row takes its size from the children it already has.
TSampleSplitMapPropertiesView::TSampleSplitMapPropertiesView(TSampleSplitMapPage* page, TKorvaneSong* song)
    : mpRow(new TDynamicRowLayoutView()), mpPage(page), mpSong(song) {
  using TSelf = TSampleSplitMapPropertiesView;
  // The linked value and the enable condition keep a plain pointer to this view, so the box must
  // not be used after the view is gone. The same holds for the two factories below.
  const auto noteBox = [this](int (TSelf::*getter)(), void (TSelf::*setter)(int), const char16_t* tooltip) {
    TPtr<TValueBox<int>> box =
        new TValueBox<int>(new TLinkedViewValue<int>(this, {this, getter}, {this, setter}),
                           TRange<int>(0, kHighestNote), 1);
    box->SetValueConverter(new TNoteValueConverter<int>(TRange<int>(0, kHighestNote), kHighestNote + 1));
    box->SetEnableCondition([this] { return AreNumbersEditable(); });
    // Only the base note box passes null: its tooltip is set on the whole labelled row instead, so
    // that it covers the label too.
    if (tooltip) {
      box->SetTooltip(ExpandProductPlaceholders(tooltip));
    }
    FixViewSize(*box, kSplitMapPropertiesNoteBoxWidth, kSplitMapPropertiesControlHeight);
    return box;
  };
  const auto velocityBox = [this](int (TSelf::*getter)(), void (TSelf::*setter)(int), const char16_t* tooltip) {
    TPtr<TValueBox<int>> box =
        new TValueBox<int>(new TLinkedViewValue<int>(this, {this, getter}, {this, setter}),
                           TRange<int>(0, kHighestVelocity), 0);
    box->SetEnableCondition([this] { return AreNumbersEditable(); });
    box->SetTooltip(ExpandProductPlaceholders(tooltip));
    FixViewSize(*box, kSplitMapPropertiesVelocityBoxWidth, kSplitMapPropertiesControlHeight);
    return box;
  };
  const auto switchButton = [this](bool (TSelf::*getter)(), void (TSelf::*setter)(bool), int width,
                                   const char16_t* tooltip) {
    TPtr<TSwitchButton<bool>> button =
        new TSwitchButton<bool>(new TLinkedViewValue<bool>(this, {this, getter}, {this, setter}), 5);
    // The switches need only an active zone. The number boxes also need an instrument that is not
    // sliced, because slices determine the ranges there.
    button->SetEnableCondition([this] { return HasActiveZone(); });
    button->SetTooltip(ExpandProductPlaceholders(tooltip));
    FixViewSize(*button, width, kSplitMapPropertiesControlHeight);
    return button;
  };

  mpBaseNoteBox = noteBox(&TSelf::BaseNote, &TSelf::SetBaseNote, nullptr);
  mpNoteLowBox = noteBox(&TSelf::NoteLow, &TSelf::SetNoteLow, u"Lower bound of the active zone's note range.");
  mpNoteHighBox = noteBox(&TSelf::NoteHigh, &TSelf::SetNoteHigh, u"Upper bound of the active zone's note range.");
  mpKeyToPitchSwitch = switchButton(
      &TSelf::KeyToPitch, &TSelf::SetKeyToPitch, 52,
      u"When enabled, the sample will be transposed within the key-zone.\nWhen disabled, the sample will always "
      u"play at the base-note's pitch.");
  SplitMapPropertiesSwitchPicture<TSelf, 0>(*mpKeyToPitchSwitch, u"Icons/KeyZones_KeyToPitch.bmp");
  mpVelocityLowBox = velocityBox(&TSelf::VelocityLow, &TSelf::SetVelocityLow,
                                 u"Lower bound of the active zone's velocity range.");
  mpVelocityHighBox = velocityBox(&TSelf::VelocityHigh, &TSelf::SetVelocityHigh,
                                  u"Upper bound of the active zone's velocity range.");
  mpVelocityToVolumeSwitch = switchButton(
      &TSelf::VelocityToVolume, &TSelf::SetVelocityToVolume, 48,
      u"When enabled, velocity will be mapped to the volume of the sample.\nDisabling can be useful when samples "
      u"at lower velocities are already recorded at a lower volume.");
  SplitMapPropertiesSwitchPicture<TSelf, 1>(*mpVelocityToVolumeSwitch, u"Icons/KeyZones_VelToVol.bmp");

  TPtr<TDynamicRowLayoutView> zones(new TDynamicRowLayoutView());
  TPtr<TDynamicRowLayoutView> baseNoteRow(SplitMapPropertiesLabelledRow(u"Base Note", {mpBaseNoteBox.Get()}));
  baseNoteRow->SetTooltip(
      ExpandProductPlaceholders(u"Note representing the original pitch of the selected zone's sample."));
  AppendChildView(*zones, baseNoteRow.Get());
  AppendChildView(*zones, SplitMapPropertiesSpacer(4));
  AppendChildView(*zones, SplitMapPropertiesLabelledRow(u"Note", {mpNoteLowBox.Get(), mpNoteHighBox.Get()}));
  AppendChildView(*zones, SplitMapPropertiesLabelledRow(nullptr, {mpKeyToPitchSwitch.Get()}));
  AppendChildView(*zones, SplitMapPropertiesSpacer(8));
  AppendChildView(*zones,
                  SplitMapPropertiesLabelledRow(u"Velocity", {mpVelocityLowBox.Get(), mpVelocityHighBox.Get()}));
  AppendChildView(*zones, SplitMapPropertiesLabelledRow(nullptr, {mpVelocityToVolumeSwitch.Get()}));
  // Fitted only now, with all zone controls in place, so the group keeps its width when the strip
  // is resized.
  SplitMapPropertiesFitted(zones.Get());
  AppendChildView(*mpRow, zones.Get());

  // Takes up the spare width, which keeps the zone controls at the left and the overlap menu at
  // the right.
  AppendChildView(*mpRow, new TDynamicLayoutView::THorizontalSpring());

  mpOverlapPopUp =
      new TPopUpMenu(new TLinkedViewValue<int>(this, {this, &TSelf::OverlapMode}, {this, &TSelf::SetOverlapMode}));
  // The chosen value reaches SetOverlapMode unchanged as the mode, so the items must stay in the
  // order of the overlap constants, from Play All to Random.
  mpOverlapPopUp->SetItems({ExpandProductPlaceholders(u"Play All"), ExpandProductPlaceholders(u"Cycle"),
                            ExpandProductPlaceholders(u"Random")});
  mpOverlapPopUp->SetTooltip(ExpandProductPlaceholders(
      u"Defines how overlapped zones are played back in the instrument:\n'Play All': Plays back all zones "
      u"simultaneously\n'Cycle': Plays back a single sample in sequential order\n'Random': Plays back a single "
      u"sample in random order (Round-Robin)"));
  FixViewSize(*mpOverlapPopUp, 70, kSplitMapPropertiesControlHeight);
  AppendChildView(*mpRow, SplitMapPropertiesLabelledRow(u"Overlap", {mpOverlapPopUp.Get()}));

  mpRow->SetHorizontalAlignment(3);
  mpRow->SetSpacing(kSplitMapPropertiesGap);
  AppendChildView(*this, mpRow.Get());
  // The strip starts as wide as its content and at least kHeight high; OnResized then stretches
  // the row to whatever size the view is given.
  const TPointT<int> size = mpRow->ContentSize();
  SetSize(size.mX, std::max(size.mY, int(kHeight)));
}

void TSampleSplitMapPropertiesView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpRow->SetSize(Width(), Height());
}

// ---- what the controls read

TSampleSplitMapping* TSampleSplitMapPropertiesView::ActiveMapping() const {
  // Null in three cases: the page died, it has no zone editor, or the editor has no active zone.
  // Callers must expect it on each call.
  const TSampleSplitMapPage* page = mpPage.Get();
  return page && page->ZoneEditor() ? page->ZoneEditor()->ActiveMapping() : nullptr;
}

std::vector<TSampleSplitMapping*> TSampleSplitMapPropertiesView::SelectedMappings() const {
  const TSampleSplitMapPage* page = mpPage.Get();
  return page && page->ZoneEditor() ? page->ZoneEditor()->SelectedMappings() : std::vector<TSampleSplitMapping*>();
}

// Follows the song's selected instrument at the time of the call. A result that is not null also
// proves that mpSong is set, which SetOverlapMode relies on.
TInstrumentSampleGenerator* TSampleSplitMapPropertiesView::Generator() const {
  TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  return instrument ? &instrument->SampleGenerator() : nullptr;
}

bool TSampleSplitMapPropertiesView::HasActiveZone() const { return ActiveMapping() != nullptr; }

bool TSampleSplitMapPropertiesView::AreNumbersEditable() const {
  const TSampleSplitMapPage* page = mpPage.Get();
  return page && page->IsNotSliced() && HasActiveZone();
}

// Runs edit on each selected zone, not just the active one whose values the controls show. It
// returns before opening a maneuver when nothing is selected or the song is gone, so no empty step
// is made.
template <class TEdit>
void TSampleSplitMapPropertiesView::EditSelectedMappings(TEdit edit) {
  const std::vector<TSampleSplitMapping*> mappings = SelectedMappings();
  if (mappings.empty() || !mpSong) {
    return;
  }
  // Opened before the loop and closed after it, so a change to many zones forms a single named
  // maneuver.
  const TManeuverScope step(mpSong.Get());
  mpSong->SetManeuverName(ExpandProductPlaceholders(u"Update Sample Mapping"), 0.0f);
  for (TSampleSplitMapping* mapping : mappings) {
    edit(*mapping);
  }
}

int TSampleSplitMapPropertiesView::BaseNote() {
  const TSampleSplitMapping* active = ActiveMapping();
  // The fallback only gives the box something to show; without an active zone the box is disabled.
  return active ? active->mBaseNote.Value() : kDefaultBaseNote;
}

void TSampleSplitMapPropertiesView::SetBaseNote(int note) {
  // The note names read past the keys ("C#12"): the model only ever holds a key.
  const int key = std::clamp(note, 0, int(kHighestNote));
  EditSelectedMappings([key](TSampleSplitMapping& mapping) { mapping.mBaseNote = key; });
}

// Serves both note and velocity ranges: the member pointers choose the pair and high chooses the
// end. The ends are put in order first, so the low box never shows more than the high box.
int TSampleSplitMapPropertiesView::RangeEnd(TRangeMember startMember, TRangeMember endMember, bool high,
                                            int fallback) const {
  const TSampleSplitMapping* active = ActiveMapping();
  if (!active) {
    return fallback;
  }
  const auto [low, top] = SplitMapPropertiesOrdered((active->*startMember).Value(), (active->*endMember).Value());
  return high ? top : low;
}

// Sets one end of every selected zone to the same value, while each zone keeps its own other end.
// For a zone 40 to 50, a low end of 60 gives 60 to 60 and a high end of 30 gives 30 to 30, so the
// range never turns around.
void TSampleSplitMapPropertiesView::SetRangeEnd(TRangeMember startMember, TRangeMember endMember,
                                                TRangeSetter setter, bool high, int value, int limit) {
  // Limited here as well as by the box's range, so the model gets a valid end whatever value
  // arrives.
  const int end = std::clamp(value, 0, limit);
  EditSelectedMappings([=](TSampleSplitMapping& mapping) {
    const auto [low, top] = SplitMapPropertiesOrdered((mapping.*startMember).Value(), (mapping.*endMember).Value());
    // The zone keeps its other end unless the new end passes it.
    (mapping.*setter)(high ? TRange<int>(std::min(end, low), end) : TRange<int>(end, std::max(top, end)));
  });
}

int TSampleSplitMapPropertiesView::NoteLow() {
  return RangeEnd(&TSampleSplitMapping::mNoteStart, &TSampleSplitMapping::mNoteEnd, false, 0);
}

// Passes the setter along with the members, so both ends are written in one call and the mapping
// never holds a half-changed range.
void TSampleSplitMapPropertiesView::SetNoteLow(int note) {
  SetRangeEnd(&TSampleSplitMapping::mNoteStart, &TSampleSplitMapping::mNoteEnd, &TSampleSplitMapping::SetNoteRange,
              false, note, kHighestNote);
}

int TSampleSplitMapPropertiesView::NoteHigh() {
  return RangeEnd(&TSampleSplitMapping::mNoteStart, &TSampleSplitMapping::mNoteEnd, true, kHighestNote);
}

void TSampleSplitMapPropertiesView::SetNoteHigh(int note) {
  SetRangeEnd(&TSampleSplitMapping::mNoteStart, &TSampleSplitMapping::mNoteEnd, &TSampleSplitMapping::SetNoteRange,
              true, note, kHighestNote);
}

bool TSampleSplitMapPropertiesView::KeyToPitch() {
  const TSampleSplitMapping* active = ActiveMapping();
  // Shows the switch as on when there is no active zone; it is disabled then, so this value is
  // never written back.
  return active ? active->mMapKeyToPitch.Value() : true;
}

void TSampleSplitMapPropertiesView::SetKeyToPitch(bool on) {
  EditSelectedMappings([on](TSampleSplitMapping& mapping) { mapping.mMapKeyToPitch = on; });
}

// The velocity accessors take the same route as the note ones, with the velocity members and
// kHighestVelocity as limit.
int TSampleSplitMapPropertiesView::VelocityLow() {
  return RangeEnd(&TSampleSplitMapping::mVelocityStart, &TSampleSplitMapping::mVelocityEnd, false, 0);
}

void TSampleSplitMapPropertiesView::SetVelocityLow(int velocity) {
  SetRangeEnd(&TSampleSplitMapping::mVelocityStart, &TSampleSplitMapping::mVelocityEnd,
              &TSampleSplitMapping::SetVelocityRange, false, velocity, kHighestVelocity);
}

int TSampleSplitMapPropertiesView::VelocityHigh() {
  return RangeEnd(&TSampleSplitMapping::mVelocityStart, &TSampleSplitMapping::mVelocityEnd, true, kHighestVelocity);
}

void TSampleSplitMapPropertiesView::SetVelocityHigh(int velocity) {
  SetRangeEnd(&TSampleSplitMapping::mVelocityStart, &TSampleSplitMapping::mVelocityEnd,
              &TSampleSplitMapping::SetVelocityRange, true, velocity, kHighestVelocity);
}

bool TSampleSplitMapPropertiesView::VelocityToVolume() {
  const TSampleSplitMapping* active = ActiveMapping();
  return active ? active->mMapVelocityToVolume.Value() : true;
}

void TSampleSplitMapPropertiesView::SetVelocityToVolume(bool on) {
  EditSelectedMappings([on](TSampleSplitMapping& mapping) { mapping.mMapVelocityToVolume = on; });
}

// Belongs to the instrument as a whole, so it is read without regard to the active zone and falls
// back to Play All when no instrument is selected.
int TSampleSplitMapPropertiesView::OverlapMode() {
  const TInstrumentSampleGenerator* generator = Generator();
  return generator ? generator->mKeyzoneOverlappingMode.Value()
                   : int(TInstrumentTypes::kSampleKeyZoneOverlappingPlayAll);
}

void TSampleSplitMapPropertiesView::SetOverlapMode(int mode) {
  TInstrumentSampleGenerator* generator = Generator();
  // Values outside the known modes are dropped rather than clamped, so a wrong value leaves the
  // current mode as it is. This relies on the constants being consecutive from Play All to Random.
  if (!generator || mode < TInstrumentTypes::kSampleKeyZoneOverlappingPlayAll ||
      mode > TInstrumentTypes::kSampleKeyZoneOverlappingRandom) {
    return;
  }
  const TManeuverScope step(mpSong.Get());
  generator->mKeyzoneOverlappingMode.SetValue(mode);
}
