// The envelope modulation view: texts and snap modes that follow the time base, the release
// only at Volume, the steps points snap to, point and marker drags, the bypassed device's
// controls and markers, presets that keep the polarity, the external editor's title, and its
// looks in milliseconds and in beats.

#include "views/modulation/SampleEnvelopeModulationDeviceView.h"

#include "base/threads/ThreadCommunicator.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/GlobalSongData.h"
#include "tests/views/modulation/ModulationDeviceViewTestSupport.h"
#include "views/envelope_editor/EmbeddedEnvelopeEditorView.h"
#include "views/envelope_editor/ExternalEnvelopeView.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/EnvelopeViewMarkers.h"
#include "views/modulation/SampleModulationDeviceFactory.h"
#include "views/modulation/ModulationExternalEditorLink.h"
#include "views/prefs/InstrumentEditorPrefs.h"

#include <algorithm>

namespace {

// A bare host for the external envelope editor. Its hooks do nothing, since the tests look at the
// envelope view and the title that the base class holds.
class TPlace : public TEmbeddedEnvelopeEditorView {
public:
  void OnEditorShown() override {}
  void OnEditorClosed() override {}
};

// Adds to the base fixture the two singletons the envelope view works with, the instrument editor
// preferences and the external envelope view, plus a place for the latter to appear in.
class EnvelopeDeviceViewTest : public ModulationDeviceViewTest {
protected:
  void SetUp() override {
    ModulationDeviceViewTest::SetUp();
    TInstrumentEditorPrefs::CreateInstance()->OnCreated();
    mPlace = new TPlace();
    mPlace->SetSize(400, 120);
    TExternalEnvelopeView::CreateInstance()->SetEmbeddedView(mPlace.Get());
  }
  // Takes things down in the reverse order of SetUp. The external view goes first because it was
  // given mPlace as a raw pointer, and the preferences stay until both are gone.
  void TearDown() override {
    TExternalEnvelopeView::DestroyInstance();
    mPlace = nullptr;
    TInstrumentEditorPrefs::DestroyInstance();
    ModulationDeviceViewTest::TearDown();
  }
  static TInstrumentEditorPrefs& Prefs() { return *TInstrumentEditorPrefs::Instance(); }
  // Gives the text of the length box by running its current value through its own converter and
  // range. It reads the box and not the device, so the tests refresh the toolbar after writing a
  // length straight into the envelope.
  static std::string LengthText(TSampleEnvelopeModulationDeviceView& view) {
    TValueBox<float>& box = *view.Toolbar()->LengthBox();
    return Text(box.ValueConverter()->ValueToString(box.CurrentValue(), box.Range()));
  }
  // The active parameter is a float with the opposite sense: 0 means bypassed and 1 means active.
  void Bypass(TSampleEnvelopeModulationDevice& device, bool bypassed) {
    device.IsActiveParameter()->mValue.SetValue(bypassed ? 0.0f : 1.0f);
  }

  // Keeps the place alive from SetUp until TearDown has destroyed the external view.
  TPtr<TPlace> mPlace;
};

TEST_F(EnvelopeDeviceViewTest, TempoSyncTurnsTheTextsIntoBeatsAndWidensTheSnapModes) {
  auto& device = NewModulation<TSampleEnvelopeModulationDevice>();
  device.SetTempoSynced(false);
  device.Envelope().mLength = 1500;
  mSong->ClearUndoHistory();
  auto& view = ShowView<TSampleEnvelopeModulationDeviceView>(device);
  view.RefreshLinkedValues();
  view.Toolbar()->RefreshLinkedValues();
  EXPECT_EQ(LengthText(view), "1.500 s");
  EXPECT_EQ(view.Observables()->mSnapTimeNames.size(), 1u);

  UserClick(*view.SyncSwitch());
  ASSERT_TRUE(device.mTempoSynced.Value());
  // Set after the switch, because turning tempo sync on converts the times by the song's tempo.
  // 640 ticks are 2 * 256 + 128, hence "2:128 beats".
  device.Envelope().mLength = 640;
  view.Toolbar()->RefreshLinkedValues();
  EXPECT_EQ(LengthText(view), "2:128 beats");
  EXPECT_EQ(view.Observables()->mSnapTimeNames,
            (std::vector<TString>{TString(u"Grid"), TString(u"Lines"), TString(u"Beats")}));
  EXPECT_EQ(view.TimeConverter()->ValueToString(128.0f, {1.0f, 64.0f}), TString(u"0:128 beats"));

  // Back to milliseconds with "Beats" chosen: the preference falls back to "Grid".
  Prefs().mModulationEnvelopeSnapXMode.SetValue(kEnvelopeTimeSnapBeats);
  // Switched on the device this time and not by a click, so the view has to notice the change by
  // itself.
  device.SetTempoSynced(false);
  EXPECT_EQ(int(Prefs().mModulationEnvelopeSnapXMode.Value()), int(kEnvelopeTimeSnapGrid));
  EXPECT_EQ(view.Observables()->mSnapTimeNames, (std::vector<TString>{TString(u"Grid")}));
}

TEST_F(EnvelopeDeviceViewTest, OnlyTheVolumeEnvelopeHasARelease) {
  auto& volume = NewModulation<TSampleEnvelopeModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  auto& pitch = NewModulation<TSampleEnvelopeModulationDevice>(TInstrumentTypes::kModulationTargetPitch);
  const TPtr<TSampleEnvelopeModulationDeviceView> pitchView = new TSampleEnvelopeModulationDeviceView(&pitch);
  EXPECT_EQ(pitchView->ReleaseBox(), nullptr);
  // Without a release box its cell remains as a narrow placeholder.
  EXPECT_EQ(pitchView->ReleaseCell()->Size(), TPointT<int>(1, 18));

  auto& view = ShowView<TSampleEnvelopeModulationDeviceView>(volume);
  ASSERT_NE(view.ReleaseBox(), nullptr);
  EXPECT_EQ(view.ReleaseBox()->Range(), TRange<float>(0.0f, 4095.0f));
  // The loop mode chooser and the sustain switch edit the device.
  EXPECT_EQ(view.LoopMenu()->Entries(),
            (std::vector<TString>{TString(u"Off"), TString(u"Forward"), TString(u"Backward"), TString(u"PingPong")}));
  EXPECT_TRUE(view.LoopMenu()->mSeparatorAfterFirst);
  const bool sustained = volume.mSustainIsActive.Value();
  ClickAndExpectOneUndoStep(*view.SustainSwitch(), [&] { return volume.mSustainIsActive.Value() != sustained; });
  BeginGesture();
  // Entry 3 is PingPong. The entry's index is also the loop mode's value, so the order of the menu
  // texts must match that of the modes.
  view.LoopMenu()->Choose(3, 0);
  EndGesture();
  EXPECT_EQ(int(volume.mLoopMode.Value()), 3);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(int(volume.mLoopMode.Value()), 0);
}

// The callback rewrites both the point and the step. It is fetched once and used throughout, so
// the time base, the length and the open editor are all looked up when it runs.
TEST_F(EnvelopeDeviceViewTest, EmbeddedEditorPointsSnapToStepsOfTheLength) {
  auto& device = NewModulation<TSampleEnvelopeModulationDevice>();
  device.SetTempoSynced(false);
  device.Envelope().mLength = 2000;
  const TPtr<TSampleEnvelopeModulationDeviceView> view = new TSampleEnvelopeModulationDeviceView(&device);
  const auto& adjust = view->EnvelopeEditor()->Callbacks()->mAdjustPoint;
  ASSERT_TRUE(adjust);
  TEnvelopePoint point{1234, 0.5f};
  int step = 1;
  adjust(device.Envelope(), point, step);
  // At 2000 ms the step is 10, so 1234 becomes 1230. 1999 would round to 2000, but the last valid
  // time is the length less one, so it stays off the step.
  EXPECT_EQ(step, 10);
  EXPECT_EQ(point.mTime, 1230);
  point = {1999, 0.5f};
  adjust(device.Envelope(), point, step);
  EXPECT_EQ(point.mTime, 1999) << "clamped into the envelope";

  device.SetTempoSynced(true);
  device.Envelope().mLength = 1000;
  point = {502, 0.5f};
  adjust(device.Envelope(), point, step);
  // In ticks the step also grows with the length: 4 at 1000, where 502 / 4 = 125.5 rounds up to
  // 126 * 4 = 504, and 16 at 5000, where 502 / 16 = 31.4 rounds down to 31 * 16 = 496.
  EXPECT_EQ(step, 4);
  EXPECT_EQ(point.mTime, 504);
  device.Envelope().mLength = 5000;
  point = {502, 0.5f};
  adjust(device.Envelope(), point, step);
  EXPECT_EQ(step, 16);
  EXPECT_EQ(point.mTime, 496);

  // In the external editor the instrument editor's snapping decides.
  view->ExternalEditor()->SetShown(true);
  Prefs().mModulationEnvelopeSnapXEnabled = true;
  Prefs().mModulationEnvelopeSnapXMode.SetValue(kEnvelopeTimeSnapBeats);
  Prefs().mModulationEnvelopeSnapYEnabled = true;
  point = {700, 0.47f};
  adjust(device.Envelope(), point, step);
  // The beat step of 256 replaces the step of 16 taken from the length: 700 / 256 = 2.7 rounds to
  // 3 beats, or 768. The value snaps as well, from 0.47 to 0.5.
  EXPECT_EQ(step, 256);
  EXPECT_EQ(point.mTime, 768);
  EXPECT_FLOAT_EQ(point.mValue, 0.5f);
  view->ExternalEditor()->SetShown(false);
}

TEST_F(EnvelopeDeviceViewTest, DraggedPointsAndMarkersEditTheDeviceAsOneUndoStep) {
  auto& device = NewModulation<TSampleEnvelopeModulationDevice>();
  device.SetTempoSynced(false);
  device.Envelope().mLength = 2000;
  device.mSustainIsActive = true;
  device.mSustainPos = 200;
  mSong->ClearUndoHistory();
  auto& view = ShowView<TSampleEnvelopeModulationDeviceView>(device);
  TEnvelopeGraphView& graph = *view.EnvelopeEditor()->GraphAt(0);
  // Turns a time into the graph's pixel column, so the drags can be written in milliseconds.
  const auto xOf = [&](double time) { return graph.TimeOrigin() + int(std::lround(time / graph.TimePerPixel())); };

  // The sustain marker's square, dragged right.
  TEnvelopeViewMarker& sustain = *view.Marker(2);
  ASSERT_TRUE(sustain.IsActive());
  const int markerY = sustain.AbsoluteRect().mY + 3;
  // Pressed slightly right of the line and below the marker's top edge, to hit the square itself.
  UserPress(sustain.LineX() + 2, markerY);
  UserDrag(xOf(900), markerY);
  UserRelease();
  // The exact landing time depends on the pixel scale, so the test asks just for a move to the
  // right.
  EXPECT_GT(device.mSustainPos.Value(), 200);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.mSustainPos.Value(), 200);

  // A point dragged in the embedded editor lands on a 10 ms step.
  ASSERT_GT(device.Envelope().PointCount(), 1);
  const TEnvelopePoint point = device.Envelope().PointAt(1);
  // The times before and after are compared as lists, so the moved point is found by its new time
  // and not by an assumed index.
  std::vector<int> before;
  for (int i = 0; i < device.Envelope().PointCount(); ++i) {
    before.push_back(device.Envelope().PointAt(i).mTime);
  }
  // Cleared again so that the single Undo below can take back nothing but the point's drag.
  mSong->ClearUndoHistory();
  UserPress(xOf(point.mTime), graph.ValueToPixel(point.mValue));
  UserDrag(xOf(point.mTime + 137), graph.ValueToPixel(point.mValue));
  UserRelease();
  std::vector<int> after;
  for (int i = 0; i < device.Envelope().PointCount(); ++i) {
    after.push_back(device.Envelope().PointAt(i).mTime);
  }
  EXPECT_NE(after, before);
  for (size_t i = 0; i < after.size(); ++i) {
    // A time missing from the old list belongs to the moved point. Points left in place need not
    // lie on a 10 ms step and are skipped.
    if (std::find(before.begin(), before.end(), after[i]) == before.end()) {
      EXPECT_EQ(after[i] % 10, 0) << "the moved point";
    }
  }
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.Envelope().PointAt(1).mTime, point.mTime);
}

TEST_F(EnvelopeDeviceViewTest, ABypassedDeviceDisablesItsControlsAndMarkersButNotTheExternalEditor) {
  auto& device = NewModulation<TSampleEnvelopeModulationDevice>();
  // Loop and sustain are both on, so all three markers start active and it is the bypass that
  // turns them off.
  device.mLoopMode.SetValue(TAudioTypes::kLoopModeForward);
  device.mSustainIsActive = true;
  mSong->ClearUndoHistory();
  auto& view = ShowView<TSampleEnvelopeModulationDeviceView>(device);
  EXPECT_TRUE(view.SustainSwitch()->IsOn());
  for (int kind = 0; kind < 3; ++kind) {
    EXPECT_TRUE(view.Marker(kind)->IsActive()) << kind;
  }
  Bypass(device, true);
  EXPECT_FALSE(view.LoopMenu()->IsEnabled());
  EXPECT_FALSE(view.SustainSwitch()->IsEnabled());
  EXPECT_FALSE(view.ReleaseBox()->IsEnabled());
  // The switch reads off while bypassed although nothing here clears the device's sustain setting.
  // That setting shows again at the end, once the device is active.
  EXPECT_FALSE(view.SustainSwitch()->IsOn());
  for (int kind = 0; kind < 3; ++kind) {
    EXPECT_FALSE(view.Marker(kind)->IsActive()) << kind;
  }
  EXPECT_TRUE(view.ExternalEditorSwitch()->IsEnabled());
  UserClick(*view.ExternalEditorSwitch());
  EXPECT_TRUE(device.IsExternalEditorOpen());
  Bypass(device, false);
  EXPECT_TRUE(view.LoopMenu()->IsEnabled());
  EXPECT_TRUE(view.SustainSwitch()->IsOn());
}

TEST_F(EnvelopeDeviceViewTest, PresetsKeepThePolarityAndAnEmptyOneChangesNothing) {
  auto& device = NewModulation<TSampleEnvelopeModulationDevice>(TInstrumentTypes::kModulationTargetPitch);
  auto& view = ShowView<TSampleEnvelopeModulationDeviceView>(device);
  const int points = device.Envelope().PointCount();
  const auto polarity = int(device.Envelope().mPolarity.Value());

  // This envelope gets a length but no points. Pasting it must leave no undo step, so its length
  // of 300 must not reach the device either.
  const TPtr<TEnvelope> empty = new TEnvelope();
  empty->mLength = 300;
  mSong->ClearUndoHistory();
  view.Toolbar()->PasteEnvelope(*empty);
  EXPECT_EQ(device.Envelope().PointCount(), points);
  EXPECT_FALSE(mSong->CanUndo());

  const TPtr<TEnvelope> preset = new TEnvelope();
  preset->mLength = 2048;
  // The preset takes the opposite polarity of the device, otherwise a paste that copied it would
  // go unnoticed.
  preset->mPolarity.SetValue(polarity == TEnvelope::kBipolar ? TEnvelope::kUnipolar : TEnvelope::kBipolar);
  preset->AddPoints(std::deque<TEnvelopePoint>{{0, 0.0f}, {1024, 1.0f}, {2047, 0.25f}});
  BeginGesture();
  view.Toolbar()->PasteEnvelope(*preset);
  EndGesture();
  EXPECT_EQ(device.Envelope().PointCount(), 3);
  EXPECT_EQ(device.Envelope().mLength.Value(), 2048);
  EXPECT_EQ(int(device.Envelope().mPolarity.Value()), polarity);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(device.Envelope().PointCount(), points);
}

TEST_F(EnvelopeDeviceViewTest, TheExternalEditorIsTitledBySetAndTarget) {
  // Ten sets before this one: it stands at position 10.
  auto* instrument = mSong->Instruments().At(0);
  // Each new set goes in at the front and pushes the fixture's own set back by one, from index 0
  // to 10.
  for (int i = 0; i < 10; ++i) {
    const TPtr<TSampleModulationSet> set = new TSampleModulationSet();
    instrument->SampleGenerator().ModulationSets().InsertNode(set.Get(), 0);
  }
  ASSERT_EQ(mSet->SetIndex(), 10);
  auto& device = NewModulation<TSampleEnvelopeModulationDevice>(TInstrumentTypes::kModulationTargetPitch);
  auto& view = ShowView<TSampleEnvelopeModulationDeviceView>(device);
  UserClick(*view.ExternalEditorSwitch());
  ASSERT_EQ(mPlace->EnvelopeView(), view.ExternalEditor()->ExternalView());
  // The title counts sets from one and in hexadecimal: index 10 is the eleventh set, 0B.
  EXPECT_EQ(Text(mPlace->Title()), "Set 0B > Pitch Envelope");
  // The factory must pick this view class for an envelope device. The cast result is merely
  // compared with null, so the temporary view may go away at once.
  EXPECT_NE(dynamic_cast<TSampleEnvelopeModulationDeviceView*>(NewModulationDeviceView(&device).Get()), nullptr);
}

TEST_F(EnvelopeDeviceViewTest, TheEnvelopeViewLooksAsBeforeInMillisecondsAndInBeats) {
  auto& device = NewModulation<TSampleEnvelopeModulationDevice>();
  device.SetTempoSynced(false);
  mSong->ClearUndoHistory();
  auto& view = ShowView<TSampleEnvelopeModulationDeviceView>(device);
  // Moved to the origin because the canvas is exactly as large as the view.
  view.SetPosition(0, 0);
  {
    const TPtr<TSurface> canvas = Canvas(view.Width(), view.Height());
    mFrame->DrawTree(*canvas);
    ExpectSurfaceMatchesGoldenImage(*canvas, "views/modulation/envelope_device_view_ms");
  }
  device.SetTempoSynced(true);
  // The converted times follow the tempo of whichever song is current: fix them.
  device.Envelope().mLength = 384;
  const TPtr<TEnvelope> fixed = new TEnvelope();
  fixed->mLength = 384;
  // The last point sits at 383, the final tick of a length of 384, which is one and a half beats.
  // The sustain and loop positions below lie inside that length too.
  fixed->AddPoints(std::deque<TEnvelopePoint>{{0, 0.0f}, {64, 1.0f}, {128, 0.5f}, {383, 0.5f}});
  device.Envelope().AssignPoints(*fixed);
  device.mSustainPos = 256;
  device.mLoopStart = 0;
  device.mLoopEnd = 300;
  // The values were written straight into the model, so the view and its toolbar are refreshed
  // before drawing.
  view.RefreshLinkedValues();
  view.Toolbar()->RefreshLinkedValues();
  const TPtr<TSurface> canvas = Canvas(view.Width(), view.Height());
  mFrame->DrawTree(*canvas);
  ExpectSurfaceMatchesGoldenImage(*canvas, "views/modulation/envelope_device_view_beats");
}

}  // namespace
