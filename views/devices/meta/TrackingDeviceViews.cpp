/*
 * Builds the panels of the key tracking and velocity devices, which share a main column and differ
 * in the range column of the side panel. The shared base class builds the input row, the
 * destination row and the two destination sliders in its constructor. Each derived constructor
 * then fills its own range column and hands it to the base class, which adds the meters, places
 * both panels and starts listening for converter changes. Rebuilding the menus is the last step,
 * once the choosers are in place.
 */
#include "views/devices/meta/TrackingDeviceViews.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/NoteValueConverter.h"
#include "dsp/converters/SentinelValueConverter.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/KeyTrackingDevice.h"
#include "model/devices/meta/VelocityDevice.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/meta/MetaDeviceLinkViewCreator.h"
#include "views/devices/meta/MetaDevicePanelParts.h"

namespace {

constexpr int kBoxWidth = 60;
constexpr int kBoxHeight = 18;
constexpr int kLabelWidth = 60;
constexpr int kCaptionHeight = 16;
constexpr int kScalingChooserWidth = 48;
constexpr int kLowestNote = 0;
constexpr int kHighestNote = 119;
// One past the highest note, so the number that stands for note-off in the converter lies outside
// the 0 .. 119 that the range boxes accept.
constexpr int kNoteOff = 120;
constexpr int kHighestVelocity = 127;
constexpr int kHighestSource = 255;
constexpr int kHexadecimalStyle = 0;
constexpr int kDecimalStyle = 1;
constexpr const char16_t* kInputScalingTooltip = u"Configure the input scaling.";

// Inserting at the current child count appends, so the order of calls is the order on screen.
void AppendTo(TRackView& rack, TView* view) {
  rack.InsertChild(view, rack.ChildCount());
}

// The source box (hexadecimal, -1 "Any") and the source name beside it, under the label
// "Input", appended to the main column.
template <class TOwner>
void AppendInputRow(TOwner& owner, TColumnRack& main, TObservableBaseType<int>& source, TPtr<TValueBox<int>>& box,
                    TPtr<TTextView>& name) {
  // Box and name go into a row of their own, so that the pair below can put one label in front of
  // both.
  const TPtr<TRowRack> row = new TRowRack();
  row->SetUniformMargin(0);
  row->SetSpacing(0, 0);
  // -1 is a legal value here and means "Any"; the sources proper run from 0 to 255. The converter
  // writes two hexadecimal digits and reads without a fixed width, so source 10 shows as "0A" and
  // typing "A" is enough to enter it.
  box = new TValueBox<int>(&source, TRange<int>(-1, kHighestSource), kHexadecimalStyle);
  const TPtr<TValueConverter<int>> converter =
      new TSpecialValueValueConverter<int>(TRange<int>(-1, kHighestSource), TString(), TString(), -1,
                                           ExpandProductPlaceholders(u"Any"), TString(u"%02X"), TString(u"%X"));
  box->SetValueConverter(converter.Get());
  box->SetSize(kBoxWidth, kBoxHeight);
  AppendTo(*row, box.Get());
  // The name is pulled from the owner's SourceName instead of being stored. The owner is still
  // under construction at this point, so whatever SourceName reads must be initialized before this
  // runs.
  auto* text = new TConstLinkedViewValue<TString>(&owner, TDelegate<TString()>(&owner, &TOwner::SourceName));
  name = new TTextView(text, 1, 0);
  name->SetSize(TNoteTrackerDeviceView::kSourceNameWidth, kBoxHeight);
  AppendTo(*row, name.Get());
  const TPtr<TViewPair> input = new TViewPair(ExpandProductPlaceholders(u"Input"), row.Get(), kLabelWidth);
  AppendTo(main, input.Get());
}

// The main column of a tracker: the input row, the destination row, Dest. Min and Dest. Max.
template <class TOwner>
TPtr<TColumnRack> NewTrackerMainColumn(TOwner& owner, TObservableBaseType<int>& source, TPtr<TValueBox<int>>& box,
                                       TPtr<TTextView>& name, TPtr<TFilterDeviceSlider>& minimum,
                                       TPtr<TFilterDeviceSlider>& maximum) {
  // Hands the new widgets back through the reference parameters, so the owner's members are set
  // when this returns. The link comes from the owner's first link view creator, which therefore
  // has to exist beforehand.
  TPtr<TColumnRack> main = NewMetaMainColumn();
  AppendInputRow(owner, *main, source, box, name);
  owner.LinkViewCreators()[0]->AppendDestinationRow(*main);
  TMetaDeviceLink& link = *owner.LinkViewCreators()[0]->Link();
  minimum = AppendLabelledSlider(*main, link.Min(), u"Dest. Min");
  maximum = AppendLabelledSlider(*main, link.Max(), u"Dest. Max");
  return main;
}

// A caption takes its width from its text. With fixedHeight its height is set to 16; otherwise it
// keeps the height the text view gave itself.
void AppendCaption(TRackView& rack, const char16_t* text, bool fixedHeight) {
  const TPtr<TTextView> caption = new TTextView(TString(text), 1, 0, 0);
  if (fixedHeight) {
    caption->SetSize(caption->Width(), kCaptionHeight);
  }
  AppendTo(rack, caption.Get());
}

TPtr<TColumnRack> NewRangeColumn() {
  TPtr<TColumnRack> column = new TColumnRack();
  column->SetUniformMargin(0);
  column->SetSpacing(0, 0);
  return column;
}

// The range column beside the link meters in the side panel.
void CompleteSidePanel(TMetaDeviceView& view, TRowRack& side, TColumnRack& range) {
  // The meters are joined to the range column as a pair, so the side panel receives them as one
  // child.
  const TPtr<TRowRack> meters = view.CreateLinkMeterRow();
  const TPtr<TViewPair> pair = new TViewPair(&range, meters.Get(), 0);
  AppendTo(side, pair.Get());
}

// Takes the sliders as references, so both must have been created before a converter change can
// arrive.
void RefreshDestinationTexts(TFilterDeviceSlider& minimum, TFilterDeviceSlider& maximum) {
  RefreshSliderValueText(minimum);
  RefreshSliderValueText(maximum);
}

}  // namespace

// ---- TNoteTrackerDeviceView

TNoteTrackerDeviceView::TNoteTrackerDeviceView(TMetaDevice* device, TObservableBaseType<int>& source)
    : TMetaDeviceView(device), mSource(source) {
  // Runs in the body, after the initializer list has bound mSource, because the name view built
  // here depends on it through SourceName. Only the main column is made; the side panel needs the
  // range boxes of the derived class.
  mMainColumn = NewTrackerMainColumn(*this, source, mSourceBox, mSourceNameView, mDestMinSlider, mDestMaxSlider);
}

// Looks the name up anew from the current source number on each call. The width of the name view
// is passed along so that the name can be matched to the space it has.
TString TNoteTrackerDeviceView::SourceName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return MetaSourceName(*Device(), mSource.Value(), kSourceNameWidth);
}

// Derived constructors call this once, after filling the range column. The side panel is completed
// before both panels are placed, and the converter notifier follows at the end, when the sliders
// it refreshes are long in place.
void TNoteTrackerDeviceView::PlacePanels(TRowRack& side, TColumnRack& range, TMetaDeviceLink& link) {
  CompleteSidePanel(*this, side, range);
  PlaceMetaPanels(*this, *mMainColumn, side);
  link.ConvertersChangedObservable().AddDidChangeNotifier<&TNoteTrackerDeviceView::OnDestinationChanged>(
      this);
}

// The stored minimum and maximum do not change with the destination's converters, but their texts
// do, so only the texts are refreshed.
void TNoteTrackerDeviceView::OnDestinationChanged() {
  RefreshDestinationTexts(*mDestMinSlider, *mDestMaxSlider);
}

// ---- TKeyTrackingDeviceView

TKeyTrackingDeviceView::TKeyTrackingDeviceView(TKeyTrackingDevice* device)
    : TNoteTrackerDeviceView(device, device->mSrcInstrument) {
  // The scaling chooser and the converter notifier must refer to the same link as the destination
  // sliders, which take theirs from the first link view creator.
  TMetaDeviceLink& link = device->Link(0);
  const TPtr<TRowRack> side = NewMetaSidePanel(0);
  const TPtr<TColumnRack> range = NewRangeColumn();
  AppendCaption(*range, u"Scaling", true);
  AppendTo(*range, NewScalingChooser(link, kScalingChooserWidth, kInputScalingTooltip).Get());
  AppendCaption(*range, u"Range", true);
  mModeChooser = new TPopUpMenu(&device->mKeyTrackingMode);
  mModeChooser->SetSize(kBoxWidth, kBoxHeight);
  mModeChooser->SetTooltip(ExpandProductPlaceholders(
      u"Specify how the input keys are used:\n'Clamp': notes outside the range will be clipped.\n'Soft': "
      u"notes "
      u"outside the range will be ignored.\n'Octave': only played notes, ignoring the octave, are used."));
  AppendTo(*range, mModeChooser.Get());
  // Builds both boxes with the same settings. Comparing the member's address tells which one is
  // being made and so which observable it edits; the minimum comes first and ends up above the
  // maximum.
  for (TPtr<TValueBox<int>>* box : {&mRangeMinBox, &mRangeMaxBox}) {
    TObservableBaseType<int>& value = box == &mRangeMinBox ? device->mKeyTrackingMin : device->mKeyTrackingMax;
    *box = new TValueBox<int>(&value, TRange<int>(kLowestNote, kHighestNote), kDecimalStyle);
    // Shows the stored numbers as notes. Each box gets a converter of its own with the same limits
    // as the box.
    const TPtr<TValueConverter<int>> notes = new TNoteValueConverter<int>(TRange<int>(kLowestNote, kHighestNote), kNoteOff);
    (*box)->SetValueConverter(notes.Get());
    (*box)->SetSize(kBoxWidth, kBoxHeight);
    AppendTo(*range, box->Get());
  }
  // Called directly because the notifier below reports later changes only; without it a device
  // already in octave mode would open with both boxes enabled. It needs the boxes, so it follows
  // the loop.
  UpdateRangeBoxes();
  device->mKeyTrackingMode.AddDidChangeNotifier<&TKeyTrackingDeviceView::UpdateRangeBoxes>(this);
  PlacePanels(*side, *range, link);
  RebuildAllMenus();
}

// Octave mode ignores the octave of the played notes, so a note range has no meaning there and
// both boxes are disabled. Their stored limits are kept and apply again when another mode is
// chosen.
void TKeyTrackingDeviceView::UpdateRangeBoxes() {
  const auto* device = static_cast<const TKeyTrackingDevice*>(Device());
  const bool enabled = device->mKeyTrackingMode.Value() != TKeyTrackingDevice::kOctave;
  mRangeMaxBox->SetEnabled(enabled);
  mRangeMinBox->SetEnabled(enabled);
}

// ---- TVelocityDeviceView

TVelocityDeviceView::TVelocityDeviceView(TVelocityDevice* device)
    : TNoteTrackerDeviceView(device, device->mSrcInstrument) {
  TMetaDeviceLink& link = device->Link(0);
  const TPtr<TRowRack> side = NewMetaSidePanel(0);
  const TPtr<TColumnRack> range = NewRangeColumn();
  // This panel has no mode chooser, and its captions keep their natural height, so a spacer sets
  // the start of the column instead.
  AppendSpacer(*range, 18, 9);
  AppendCaption(*range, u"Scaling", false);
  AppendTo(*range, NewScalingChooser(link, kScalingChooserWidth, kInputScalingTooltip).Get());
  AppendCaption(*range, u"Range", false);
  // Both limits are edited in hexadecimal, so the highest velocity, 127, reads 7F. Each box is
  // held to 0 .. 127 separately; neither limits the other, and a minimum above the maximum can be
  // entered.
  mRangeMinBox = new TValueBox<int>(&device->mVelocityMin, TRange<int>(0, kHighestVelocity), kHexadecimalStyle);
  mRangeMinBox->SetTooltip(ExpandProductPlaceholders(u"Configure the input range minimum."));
  AppendTo(*range, mRangeMinBox.Get());
  mRangeMaxBox = new TValueBox<int>(&device->mVelocityMax, TRange<int>(0, kHighestVelocity), kHexadecimalStyle);
  mRangeMaxBox->SetTooltip(ExpandProductPlaceholders(u"Configure the input range maximum."));
  AppendTo(*range, mRangeMaxBox.Get());
  // Must follow the last addition to the range column, since this joins the column to the meters
  // and places the finished panels.
  PlacePanels(*side, *range, link);
  RebuildAllMenus();
}
