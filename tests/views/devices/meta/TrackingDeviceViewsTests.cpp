// The key and velocity tracker views and the signal follower view: the source box and name by
// chain, typed sources and ranges, the Octave mode, the velocity bounds, the lookahead that
// follows plug-in delay compensation in every open view, the input channel switch, the
// registry's views.

#include "tests/views/devices/meta/MetaDeviceViewTestSupport.h"

#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceKinds.h"
#include "devices/native/NativeDeviceTable.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/devices/meta/KeyTrackingDevice.h"
#include "model/devices/meta/SignalFollowerDevice.h"
#include "model/devices/meta/VelocityDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/meta/SignalFollowerDeviceView.h"
#include "views/devices/meta/TrackingDeviceViews.h"
#include "views/devices/registry/NativeDeviceViewBindings.h"

namespace {

// Tests put a device into a chain, open its view, drive the view's boxes and choosers, and then
// compare two things: the value stored in the device and the text a box would show for it.
// Checking both catches a box that shows one value and stores another.
class TrackingDeviceViewsTest : public MetaDeviceViewTest {
protected:
  // The text comes from the box's own converter and range, applied to its current value. A stored
  // source of 26 therefore reads "1A" here, while an open editor's text has no influence.
  template <class T>
  std::string Shown(TValueBox<T>& box) {
    return Text(box.ValueConverter()->ValueToString(box.CurrentValue(), box.Range()));
  }
  // Inline text entry as the user does it: a double click opens the editor, the text is
  // typed and committed, as one gesture.
  template <class T>
  void Type(TValueBox<T>& box, const char16_t* text) {
    // The dragger covers the value part of the box, so its centre is where a double click opens
    // the inline editor.
    const TPointT<int> at = CentreOf(*box.Dragger());
    LetTimePass();
    BeginGesture();
    DoubleClick(at.mX, at.mY);
    // ASSERT macros need a function that returns void and leave only that function. If no editor
    // opens, the null pointer below is not touched, but the calling test still runs its own
    // expectations.
    ASSERT_NE(box.Dragger()->Editor(), nullptr);
    box.Dragger()->Editor()->SetText(TString(text));
    box.Dragger()->Editor()->EndEditing();
    EndGesture();
  }
  // Creates instrument 0 and its first device chain only where they are absent, so a repeated call
  // returns the same chain. It gives tests a chain that belongs to a sample generator, as opposed
  // to the one from Chain().
  TSampleFilterDeviceChain& SampleChain() {
    if (mSong->Instruments().Count() == 0) {
      mSong->InsertInstrument(0);
    }
    TInstrumentSampleGenerator& generator = mSong->Instruments().At(0)->SampleGenerator();
    if (generator.DeviceChains().Count() == 0) {
      generator.InsertDeviceChain(0);
    }
    return *generator.DeviceChains().At(0);
  }
};

// The source is "Any" in both linked views, yet the wording of the name differs: a device in
// Chain() speaks of instruments, one in a sample chain of samples, and one in no chain has an
// empty name.
TEST_F(TrackingDeviceViewsTest, TheSourceReadsAnyAndItsNameDependsOnTheChain) {
  TKeyTrackingDevice& tracked = InsertMeta<TKeyTrackingDevice>(Chain(), 1);
  TKeyTrackingDeviceView& view = ShowView<TKeyTrackingDeviceView>(tracked);
  EXPECT_EQ(Shown(*view.SourceBox()), "Any");
  // The name is read from the widget here, so the view is refreshed first; the checks further down
  // ask SourceName() directly.
  view.RefreshLinkedValues();
  EXPECT_EQ(Text(view.SourceNameView()->CurrentText()), "No specific instrument selected");

  TVelocityDevice& sampled = InsertMeta<TVelocityDevice>(SampleChain(), 0);
  TVelocityDeviceView& velocity = ShowView<TVelocityDeviceView>(sampled);
  EXPECT_EQ(Shown(*velocity.SourceBox()), "Any");
  EXPECT_EQ(Text(velocity.SourceName()), "No specific sample selected");

  // No chain holds this device, so the local pointer keeps it alive while its view is open.
  const TPtr<TKeyTrackingDevice> loose(new TKeyTrackingDevice());
  TKeyTrackingDeviceView& outside = ShowView<TKeyTrackingDeviceView>(*loose);
  EXPECT_EQ(Text(outside.SourceName()), "");
}

// Covers what the source box accepts: two hex digits, the word for "Any" in any letter case, and
// text that is neither. The stored value is -1 for "Any" and otherwise a zero-based instrument
// index.
TEST_F(TrackingDeviceViewsTest, TypedSourcesReadHexAndAnyAndAnIndexBeyondTheInstrumentsHasNoName) {
  if (mSong->Instruments().Count() == 0) {
    mSong->InsertInstrument(0);
  }
  mSong->Instruments().At(0)->mName = TString(u"Organ");
  TKeyTrackingDevice& device = InsertMeta<TKeyTrackingDevice>(Chain(), 1);
  TKeyTrackingDeviceView& view = ShowView<TKeyTrackingDeviceView>(device);

  // Hex 1A is 1 * 16 + 10 = 26. The index is stored and shown although the song has no such
  // instrument; only the name stays empty.
  Type(*view.SourceBox(), u"1A");
  EXPECT_EQ(device.mSrcInstrument.Value(), 26);
  EXPECT_EQ(Shown(*view.SourceBox()), "1A");
  EXPECT_EQ(Text(view.SourceName()), "") << "no instrument 26";
  ASSERT_TRUE(mSong->CanUndo());
  // One undo has to take back the whole typed entry, which is why Type wraps the double click and
  // the commit in one gesture.
  mSong->Undo();
  EXPECT_EQ(device.mSrcInstrument.Value(), -1);

  Type(*view.SourceBox(), u"00");
  EXPECT_EQ(Text(view.SourceName()), "Organ");
  Type(*view.SourceBox(), u"aNy");
  EXPECT_EQ(device.mSrcInstrument.Value(), -1);
  // The letter z is no hex digit. The source is already -1 at this point, so the check is that the
  // failed entry does not turn it into 0 or some other index.
  Type(*view.SourceBox(), u"zz");
  EXPECT_EQ(device.mSrcInstrument.Value(), -1) << "a text that does not read changes nothing";

  // A long name is cut to the name's width and ends in dots.
  mSong->Instruments().At(0)->mName = TString(u"A very long instrument name that cannot fit into the space beside the box");
  // The source is still "Any" after the unreadable text, so it must point at instrument 0 before
  // the long name can appear.
  device.mSrcInstrument.SetValue(0);
  const std::string cut = Text(view.SourceName());
  // The full name has 73 characters and no dot. A result below 60 proves that it was shortened,
  // and a dot found in it can only come from the cut.
  EXPECT_LT(cut.size(), 60u);
  EXPECT_NE(cut.find('.'), std::string::npos) << cut;
}

// The range boxes must be disabled in Octave mode by two separate routes: a mode change while the
// view is open, and a view opened on a device that is already in that mode. The second half types
// notes into the range.
TEST_F(TrackingDeviceViewsTest, OctaveDisablesTheKeyRangeAtOnceAndOnOpenAndNotesStayWithinTheRange) {
  TKeyTrackingDevice& device = InsertMeta<TKeyTrackingDevice>(Chain(), 1);
  TKeyTrackingDeviceView& view = ShowView<TKeyTrackingDeviceView>(device);
  EXPECT_EQ(Shown(*view.RangeMinBox()), "C-3");
  EXPECT_TRUE(view.RangeMinBox()->IsEnabled());
  // Entry 2 of the chooser is the Octave mode, as the next check confirms; entry 1 is a mode that
  // uses the range, so going back to it must enable both boxes again.
  ChooseIn(*view.ModeChooser(), 2);
  EXPECT_EQ(device.mKeyTrackingMode.Value(), TKeyTrackingDevice::kOctave);
  EXPECT_FALSE(view.RangeMinBox()->IsEnabled());
  EXPECT_FALSE(view.RangeMaxBox()->IsEnabled());
  ChooseIn(*view.ModeChooser(), 1);
  EXPECT_TRUE(view.RangeMinBox()->IsEnabled());
  EXPECT_TRUE(view.RangeMaxBox()->IsEnabled());

  // Set on the device before the second view is made, so that view has to read the mode while it
  // opens and cannot rely on a later change.
  device.mKeyTrackingMode.SetValue(TKeyTrackingDevice::kOctave);
  TKeyTrackingDeviceView& reopened = ShowView<TKeyTrackingDeviceView>(device);
  EXPECT_FALSE(reopened.RangeMinBox()->IsEnabled());
  EXPECT_FALSE(reopened.RangeMaxBox()->IsEnabled());
  // Octave mode disables the range boxes, so the device leaves it before text is typed into them.
  device.mKeyTrackingMode.SetValue(TKeyTrackingDevice::kClamp);

  // A note is its octave times 12 plus the semitone: C-1 is 12, C-5 is 60 and B-9 is 9 * 12 + 11 =
  // 119, the top of the range. C#12 would be 145; the check asks only that nothing above 119 is
  // stored, whether the text is limited or refused.
  Type(*reopened.RangeMaxBox(), u"C#12");
  EXPECT_LE(device.mKeyTrackingMax.Value(), 119);
  Type(*reopened.RangeMaxBox(), u"B-9");
  EXPECT_EQ(device.mKeyTrackingMax.Value(), 119);
  EXPECT_EQ(Shown(*reopened.RangeMaxBox()), "B-9");
  // A minimum above the maximum is kept.
  Type(*reopened.RangeMaxBox(), u"C-1");
  Type(*reopened.RangeMinBox(), u"C-5");
  EXPECT_EQ(device.mKeyTrackingMin.Value(), 60);
  EXPECT_EQ(device.mKeyTrackingMax.Value(), 12);
}

// Velocities are shown as two hex digits, so the full range 0 to 127 reads 00 to 7F. Typed FF is
// 255 and must not get past 127.
TEST_F(TrackingDeviceViewsTest, VelocityBoundsAreHexAndStopAt7F) {
  TVelocityDevice& device = InsertMeta<TVelocityDevice>(Chain(), 1);
  TVelocityDeviceView& view = ShowView<TVelocityDeviceView>(device);
  EXPECT_EQ(Shown(*view.RangeMinBox()), "00");
  EXPECT_EQ(Shown(*view.RangeMaxBox()), "7F");
  Type(*view.RangeMaxBox(), u"FF");
  EXPECT_EQ(device.mVelocityMax.Value(), 127);
  Type(*view.RangeMinBox(), u"7F");
  EXPECT_EQ(device.mVelocityMin.Value(), 127) << "above the maximum is accepted";
  // The minimum already stands at the end of its range, so a further fine step has to leave it at
  // 127 and not reach 128.
  view.RangeMinBox()->StepUpFine();
  EXPECT_EQ(device.mVelocityMin.Value(), 127);
}

TEST_F(TrackingDeviceViewsTest, TheLookaheadFollowsDelayCompensationInEveryOpenFollowerView) {
  // The preference is shared by the whole program, so the test sets it before the views are built
  // and does not depend on its earlier state.
  TPlayerPrefs::Instance()->mPluginDelayCompensationIsOn.SetValue(false);
  TSignalFollowerDevice& first = InsertMeta<TSignalFollowerDevice>(Chain(), 1);
  TSignalFollowerDevice& second = InsertMeta<TSignalFollowerDevice>(Chain(), 2);
  // Both views are built directly and held here, so they are alive together when the preference
  // changes. A follower that updated just one view would fail on the other.
  const TPtr<TSignalFollowerDeviceView> one(new TSignalFollowerDeviceView(&first));
  const TPtr<TSignalFollowerDeviceView> two(new TSignalFollowerDeviceView(&second));
  EXPECT_FALSE(one->LookaheadBox()->IsEnabled());
  EXPECT_FALSE(two->LookaheadBox()->IsEnabled());
  TPlayerPrefs::Instance()->mPluginDelayCompensationIsOn.SetValue(true);
  EXPECT_TRUE(one->LookaheadBox()->IsEnabled());
  EXPECT_TRUE(two->LookaheadBox()->IsEnabled());
  // rfind with start position 0 can match only at the beginning, so this is a prefix test: the
  // text must begin with three decimals, whatever follows the number.
  EXPECT_EQ(Text(one->LookaheadBox()->ValueConverter()->ValueToString(12.5f, {0.0f, 100.0f})).rfind("12.500", 0), 0u);
}

TEST_F(TrackingDeviceViewsTest, ADestinationChangeRewritesTheRangeTextsButNotDestOff) {
  // The target's parameter runs from 20 to 20000 and gets its own converter in Hz, so the range
  // texts of a link to it must differ from those of an unlinked one.
  TWidgetTestDevice& target = NewDevice({{u"Cutoff", TFilterDeviceParameter::kRamped, 20, 20000, 1000}});
  Parameter(0).SetValueConverter(new TValueConverter<float>(TRange<float>(20.0f, 20000.0f), TString(u"Hz"), TString(),
                                                            TString(u"%.1f"), TString(u"%g")));
  TSignalFollowerDevice& device = InsertMeta<TSignalFollowerDevice>(Chain(), 1);
  TSignalFollowerDeviceView& view = ShowView<TSignalFollowerDeviceView>(device);
  const auto shown = [](TFilterDeviceSlider& slider) { return Text(slider.ValueView()->Text()); };
  const std::string minimum = shown(*view.DestMinSlider());
  const std::string offset = shown(*view.DestOffSlider());
  TMetaDeviceLinkViewCreator& creator = *view.LinkViewCreators()[0];
  // The device's position is looked up after the follower was inserted, since an insert can shift
  // it. Entries for devices start at 1 in this chooser, hence the + 1.
  ChooseIn(*creator.EffectChooser(), Chain().IndexOfDevice(&target) + 1);
  // The action normally run as the menu opens is called by hand, so that the menu matches the
  // device just chosen before an entry is picked. Entry 2 is then Parameter(0), as the assertion
  // confirms.
  creator.ParameterChooser()->mBeforeOpenAction();
  ChooseIn(*creator.ParameterChooser(), 2);
  ASSERT_EQ(device.Link(0).GetDestinationParameter(), &Parameter(0));
  TFilterDeviceParameter& min = device.Link(0).Min();
  EXPECT_NE(shown(*view.DestMinSlider()), minimum);
  // The expected text is built from the link's Min parameter with its current converter and range,
  // so the slider must have picked up the new converter and not just changed in some way.
  EXPECT_EQ(shown(*view.DestMinSlider()),
            Text(min.ValueConverter()->ValueToString(min.mValue.Value(), min.ValueRange())));
  EXPECT_EQ(shown(*view.DestOffSlider()), offset);
  // Only the wording follows the destination. The link keeps its stored 0.0, which now reads in
  // the destination's unit.
  EXPECT_EQ(device.Link(0).Min().mValue.Value(), 0.0f) << "the value stays";
}

// The button order is fixed by index: 0 is left, 2 is both channels and is lit on a new device.
// After undo the lit button must follow the stored mode back to 2, not stay with the last click.
TEST_F(TrackingDeviceViewsTest, ExactlyOneInputChannelButtonIsOnAndAClickSwitches) {
  TSignalFollowerDevice& device = InsertMeta<TSignalFollowerDevice>(Chain(), 1);
  TSignalFollowerDeviceView& view = ShowView<TSignalFollowerDeviceView>(device);
  TSwitchButtonField<int>& field = *view.InputModeField();
  ASSERT_EQ(field.ButtonCount(), 3);
  EXPECT_EQ(Text(field.ButtonAt(0)->Text()), "L");
  EXPECT_EQ(Text(field.ButtonAt(2)->Text()), "L+R");
  EXPECT_EQ(LitButton(field), 2);
  UserClick(*field.ButtonAt(0));
  EXPECT_EQ(device.mInputMode.Value(), TSignalFollowerDevice::kLeft);
  EXPECT_EQ(LitButton(field), 0);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(LitButton(field), 2);

  UserClick(*view.ListenSwitch());
  EXPECT_TRUE(device.mListenToInput.Value());
}

TEST_F(TrackingDeviceViewsTest, TheRegistryBuildsTheTrackerAndFollowerViews) {
  // Both bind calls must come before the first lookup by class name. The unbind at the end removes
  // the bindings so that they do not reach other tests.
  ASSERT_TRUE(BindNativeDeviceKinds());
  BindGenericNativeDeviceViews();
  // Finds the row by class name and lets its creator build the view. Without a creator it reports
  // a failure and returns an empty pointer, so the cast yields null instead of a call through a
  // null function. The returned pointer owns the view until the full expression ends, so the cast
  // result is compared within it.
  const auto viewOf = [](const char16_t* className, TFilterDevice& device) {
    const TNativeDeviceCreators* kind = NativeDeviceBinding(NativeDeviceRowIndexOf(TString(className)));
    EXPECT_NE(kind ? kind->mCreateView : nullptr, nullptr) << Text(TString(className));
    return kind && kind->mCreateView ? TPtr<TReferenceCountable>(kind->mCreateView(&device))
                                     : TPtr<TReferenceCountable>();
  };
  EXPECT_NE(dynamic_cast<TKeyTrackingDeviceView*>(
                viewOf(u"TKeyTrackingDevice", InsertMeta<TKeyTrackingDevice>(Chain(), 1)).Get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TVelocityDeviceView*>(viewOf(u"TVelocityDevice", InsertMeta<TVelocityDevice>(Chain(), 1)).Get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TSignalFollowerDeviceView*>(
                viewOf(u"TSignalFollowerDevice", InsertMeta<TSignalFollowerDevice>(Chain(), 1)).Get()),
            nullptr);
  // The creator for one class is given a device of another; it must return nothing rather than a
  // view on the wrong type.
  EXPECT_EQ(viewOf(u"TVelocityDevice", InsertMeta<TKeyTrackingDevice>(Chain(), 1)), nullptr);
  UnbindNativeDevices();
}

}  // namespace
