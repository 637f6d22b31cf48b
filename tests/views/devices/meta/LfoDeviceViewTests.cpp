// The LFO view: the waveform that decides the custom envelope panel, the external editor that
// follows this LFO only, the phase marker, the six preset slots kept in the preferences, Reset
// requests that are never lost, the registry's view, its look.

#include "tests/views/devices/meta/MetaDeviceViewTestSupport.h"

#include "devices/native/KorvaneTrackDspsPrefs.h"
#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceKinds.h"
#include "devices/native/NativeDeviceTable.h"
#include "document/DocumentList.h"
#include "document/UndoChain.h"
#include "gui/widgets/buttons/ButtonField.h"
#include "model/devices/Envelope.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/meta/LfoDevice.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"
#include "views/devices/meta/LfoDeviceView.h"
#include "views/devices/meta/LfoExternalEnvelopeEditor.h"
#include "views/devices/registry/NativeDeviceViewBindings.h"
#include "views/envelope_editor/EmbeddedEnvelopeEditorView.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/ExternalEnvelopeView.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Drives the LFO view over real LFO devices at the end of the fixture's chain and checks what the
// user would see, store and undo. Two shared instances stand behind the tests: the preferences,
// which hold the preset slots, and the external envelope view, which several LFO views compete
// for. SetUp creates both before a view exists, and TearDown releases the views before either
// instance goes. Tests that click use ShowView, while ViewOf makes views that stay alive without
// being shown, which is enough to follow a device's type, name and selection.
class TTestEnvelopePlace : public TEmbeddedEnvelopeEditorView {
public:
  void OnEditorShown() override {}
  void OnEditorClosed() override {}
};

// Counts the changes the audio side would take as requests.
class TRequestCounter : public TObserver {
public:
  explicit TRequestCounter(TObservable& observable) : TObserver(kThreadRoleGui) {
    observable.AddNotifier(this, &TRequestCounter::OnChanged);
  }
  int mRequests = 0;

private:
  // Codes other than 3 add nothing, so one write that sends several kinds of notification still
  // counts as one request.
  void OnChanged(TObservable*, int code) { mRequests += code == 3 ? 1 : 0; }
};

// Walks depth first and adds a graph before its descendants, so the order follows the child order
// and graphs[0] is the first graph met. The vector is appended to and not cleared.
void CollectGraphs(TView& view, std::vector<TEnvelopeGraphView*>& graphs) {
  if (auto* graph = dynamic_cast<TEnvelopeGraphView*>(&view)) {
    graphs.push_back(graph);
  }
  for (int i = 0; i < view.ChildCount(); ++i) {
    CollectGraphs(*view.ChildAt(i), graphs);
  }
}

class LfoDeviceViewTest : public MetaDeviceViewTest {
protected:
  // The base fixture comes first because the rest builds on it. The external envelope view needs
  // an embedded place before a test can open an editor in it.
  void SetUp() override {
    MetaDeviceViewTest::SetUp();
    TKorvaneTrackDspsPrefs::CreateInstance()->OnCreated();
    mPlace = new TTestEnvelopePlace();
    mPlace->SetSize(300, 200);
    TExternalEnvelopeView::CreateInstance()->SetEmbeddedView(mPlace.Get());
  }
  void TearDown() override {
    // Views go first because ending one may close the external editor, which needs the external
    // envelope view to exist still. Destroying that instance earlier would leave the views to end
    // without it.
    mLfoViews.clear();
    CloseMeta();
    TExternalEnvelopeView::DestroyInstance();
    mPlace = nullptr;
    TKorvaneTrackDspsPrefs::DestroyInstance();
    MetaDeviceViewTest::TearDown();
  }

  TLfoDevice& NewLfo(const char* name) {
    TLfoDevice& lfo = InsertMeta<TLfoDevice>(Chain(), Chain().DeviceCount());
    lfo.mCustomDeviceName = TString(name);
    // InsertMeta has already cleared the history, but the name is written after that. Clearing
    // again means CanUndo reports only what the test itself does.
    mSong->ClearUndoHistory();
    return lfo;
  }
  // The vector keeps the view alive until TearDown. The returned reference stays good when the
  // vector grows, because only the pointers move and not the views.
  TLfoDeviceView& ViewOf(TLfoDevice& lfo) {
    mLfoViews.emplace_back(new TLfoDeviceView(&lfo));
    return *mLfoViews.back();
  }
  // Takes a float so that a test can store values between two types. In these tests 0 is Sin and 4
  // is Custom.
  static void SetType(TLfoDevice& lfo, float type) { lfo.Type().mValue.SetValue(type); }

  TPtr<TTestEnvelopePlace> mPlace;
  std::vector<TPtr<TLfoDeviceView>> mLfoViews;
};

TEST_F(LfoDeviceViewTest, TheTypeRoundsToCustomAndCustomShowsTheEnvelopePanel) {
  TLfoDevice& lfo = NewLfo("Wobble");
  // 3.6 rounds to 4, which is Custom, while 3.4 below rounds to 3, which is not. Truncation would
  // make both 3, and rounding up would make both 4.
  SetType(lfo, 3.6f);
  TLfoDeviceView& view = ShowView<TLfoDeviceView>(lfo);
  EXPECT_TRUE(view.IsCustom());
  EXPECT_TRUE(view.EnvelopePanel()->IsVisible());
  const int wide = view.ContentWidth();
  EXPECT_EQ(wide, view.MainColumn()->Width() + view.SidePanel()->Width() + view.EnvelopePanel()->Width() + 4);

  SetType(lfo, 3.4f);
  EXPECT_FALSE(view.IsCustom());
  EXPECT_FALSE(view.EnvelopePanel()->IsVisible());
  // Hiding the panel takes exactly its own width away, so the main column, the side panel and the
  // 4 extra pixels keep their room.
  EXPECT_EQ(view.ContentWidth(), wide - view.EnvelopePanel()->Width());

  // A view opened on Sin starts narrow.
  SetType(lfo, 0.0f);
  TLfoDeviceView& reopened = ShowView<TLfoDeviceView>(lfo);
  EXPECT_FALSE(reopened.EnvelopePanel()->IsVisible());
  ASSERT_EQ(reopened.TypeSwitch()->ButtonCount(), 5);
  EXPECT_EQ(reopened.EnvelopeView()->mLengthRange, TRange<int>(1, 1024));
}

TEST_F(LfoDeviceViewTest, LeavingCustomClosesTheExternalEditorOnlyWhileItShowsThisLfo) {
  TLfoDevice& wobble = NewLfo("Wobble");
  TLfoDevice& other = NewLfo("Other");
  SetType(wobble, 4.0f);
  SetType(other, 4.0f);
  TLfoDeviceView& mine = ViewOf(wobble);
  TLfoDeviceView& theirs = ViewOf(other);

  mine.SetExternalEditorOpen(true);
  ASSERT_TRUE(IsExternalEnvelopeEditorShowing(&wobble.CustomEnvelope()));
  EXPECT_EQ(Text(ExternalEnvelopeEditorTitle()), "Wobble > Custom LFO Envelope");
  // IsExternalEditorOpen asks about the one shared editor, so it is true for both views. Whose
  // envelope is shown is a separate question, answered by IsExternalEnvelopeEditorShowing.
  EXPECT_TRUE(theirs.IsExternalEditorOpen()) << "open, whatever envelope it shows";

  // Other leaves Custom while the editor shows Wobble's envelope. A view that closed the editor
  // without comparing envelopes would fail here.
  SetType(other, 0.0f);
  EXPECT_TRUE(IsExternalEnvelopeEditorShowing(&wobble.CustomEnvelope())) << "another LFO leaves it open";
  // A rename of another LFO leaves the title, one of this LFO changes it.
  other.mCustomDeviceName = TString(u"Renamed");
  EXPECT_EQ(Text(ExternalEnvelopeEditorTitle()), "Wobble > Custom LFO Envelope");
  wobble.mCustomDeviceName = TString(u"Wub");
  EXPECT_EQ(Text(ExternalEnvelopeEditorTitle()), "Wub > Custom LFO Envelope");

  SetType(wobble, 1.0f);
  EXPECT_FALSE(IsExternalEnvelopeEditorOpen());
}

TEST_F(LfoDeviceViewTest, TheExtEditorSwitchTakesTheEditorOverFromAnotherDevice) {
  TLfoDevice& wobble = NewLfo("Wobble");
  TLfoDevice& other = NewLfo("Other");
  SetType(wobble, 4.0f);
  SetType(other, 4.0f);
  TLfoDeviceView& theirs = ViewOf(other);
  theirs.SetExternalEditorOpen(true);
  TLfoDeviceView& mine = ShowView<TLfoDeviceView>(wobble);
  // The editor was opened through the other view before this one was shown, so the switch is
  // brought up to date before it is clicked.
  mine.RefreshLinkedValues();
  // The switch shows on while another device's envelope is open: a click closes that editor.
  UserClick(*mine.ExternalEditorSwitch());
  EXPECT_FALSE(IsExternalEnvelopeEditorOpen());
  // Taking over by the switch needs two clicks: the first closes the other device's editor, the
  // second opens this LFO's envelope.
  UserClick(*mine.ExternalEditorSwitch());
  EXPECT_TRUE(IsExternalEnvelopeEditorShowing(&wobble.CustomEnvelope()));
  // The view's end closes the editor that shows its envelope.
  CloseMeta();
  EXPECT_FALSE(IsExternalEnvelopeEditorOpen());
}

TEST_F(LfoDeviceViewTest, SelectingACustomLfoTakesTheOpenEditorOver) {
  TLfoDevice& wobble = NewLfo("Wobble");
  TLfoDevice& other = NewLfo("Other");
  SetType(wobble, 4.0f);
  SetType(other, 0.0f);
  // The reference is dropped on purpose, since the view lives on in mLfoViews. It must exist for
  // the selection of Wobble below to have a listener.
  ViewOf(wobble);
  TLfoDeviceView& theirs = ViewOf(other);
  // Opening by call works although Other is on Sin; the Custom condition applies to the takeover
  // by selection.
  theirs.SetExternalEditorOpen(true);
  ASSERT_TRUE(IsExternalEnvelopeEditorShowing(&other.CustomEnvelope()));
  other.mIsSelected.SetValue(true);
  EXPECT_TRUE(IsExternalEnvelopeEditorShowing(&other.CustomEnvelope())) << "not Custom: nothing changes";
  wobble.mIsSelected.SetValue(true);
  EXPECT_TRUE(IsExternalEnvelopeEditorShowing(&wobble.CustomEnvelope()));
  EXPECT_EQ(Text(ExternalEnvelopeEditorTitle()), "Wobble > Custom LFO Envelope");
}

TEST_F(LfoDeviceViewTest, ThePhaseMarkerFollowsTheLengthAndTheAdjustedLength) {
  TLfoDevice& lfo = NewLfo("Wobble");
  SetType(lfo, 4.0f);
  TLfoDeviceView& view = ViewOf(lfo);
  struct TCase {
    int mLength;
    bool mAdjusted;
    int mPlayMode;
    float mPoint;
  };
  // A phase of 90 degrees is a quarter turn. Length 16 gives 16 / 4 = 4, and the adjusted length
  // in line mode gives (16 - 1) / 4 = 3.75. Point mode ignores the adjustment and stays at 4. A
  // length of 1 is not reduced to 0, so its marker is at 1 / 4 = 0.25.
  for (const TCase& c : {TCase{16, false, TEnvelope::kLines, 4.0f}, TCase{16, true, TEnvelope::kLines, 3.75f},
                         TCase{16, true, TEnvelope::kPoints, 4.0f}, TCase{1, true, TEnvelope::kLines, 0.25f}}) {
    lfo.CustomEnvelope().mLength.SetValue(c.mLength);
    lfo.CustomEnvelope().mPlayMode.SetValue(TEnvelope::TPlayMode(c.mPlayMode));
    lfo.mUseAdjustedEnvelopeLength.SetValue(c.mAdjusted);
    lfo.SetDisplayedPhase(90.0f);
    const std::vector<TEnvelopePlayMarker> markers = view.PlayPositionMarkers();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].mKind, 0);
    EXPECT_NEAR(markers[0].mTime, c.mPoint, 1e-5f) << c.mLength << " " << c.mAdjusted;
  }
}

TEST_F(LfoDeviceViewTest, PresetSlotsStoreRecallAndSurviveThePreferences) {
  TLfoDevice& lfo = NewLfo("Wobble");
  SetType(lfo, 4.0f);
  TLfoDeviceView& view = ShowView<TLfoDeviceView>(lfo);
  for (int slot = 0; slot < 6; ++slot) {
    // Slots count from 0 in the code and from 1 in the file names, so slot 0 uses InactivePreset1
    // and slot 5 uses InactivePreset6.
    EXPECT_EQ(Text(view.PresetIconFile(slot)), "Icons/InactivePreset" + std::to_string(slot + 1) + ".bmp");
    EXPECT_EQ(Text(view.PresetButton(slot)->Tooltip()),
              "No preset stored.\nStore a preset with a right mouse button click.");
  }
  UserClick(*view.PresetButton(2));
  EXPECT_FALSE(mSong->CanUndo()) << "an empty slot recalls nothing";

  TEnvelope& envelope = lfo.CustomEnvelope();
  envelope.mLength.SetValue(8);
  envelope.AddPoint(0, 0.25f);
  envelope.AddPoint(4, 0.75f);
  // Read back from the envelope instead of written as a number, so that the later comparisons hold
  // for whatever the two AddPoint calls left in it.
  const int stored = envelope.PointCount();
  mSong->ClearUndoHistory();
  // The true argument makes this a right click, which stores. The plain click on the same button
  // further down recalls.
  UserClick(*view.PresetButton(4), true);
  EXPECT_EQ(Text(view.PresetIconFile(4)), "Icons/Preset5.bmp");
  EXPECT_EQ(Text(view.PresetButton(4)->Tooltip()), "Click to recall the stored preset.");
  UserClick(*view.PresetButton(1), true);
  // The recall tooltip is not worded alike in both slots: this one says "envelope preset", slot 4
  // says "preset". Both texts are pinned.
  EXPECT_EQ(Text(view.PresetButton(1)->Tooltip()), "Click to recall the stored envelope preset.");

  // Points and length are both changed, so the recall has to bring back both: the stored point
  // count and the length of 8.
  envelope.DeleteAllPoints();
  envelope.mLength.SetValue(3);
  mSong->ClearUndoHistory();
  UserClick(*view.PresetButton(4));
  EXPECT_EQ(envelope.PointCount(), stored);
  EXPECT_EQ(envelope.mLength.Value(), 8);
  ASSERT_TRUE(mSong->CanUndo());
  EXPECT_EQ(Text(mSong->UndoChain().UndoName()), "Change Envelope");
  // A single undo must return to no points and length 3. If the recall wrote points and length as
  // separate steps, one of them would remain and CanUndo would still be true.
  mSong->Undo();
  EXPECT_EQ(envelope.PointCount(), 0);
  EXPECT_EQ(envelope.mLength.Value(), 3);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";

  // The slots are saved with the preferences as well-formed XML and come back.
  std::vector<uint8_t> bytes;
  TKorvaneTrackDspsPrefs::Instance()->SaveToXmlMemory(bytes, 0);
  const std::string path = ::testing::TempDir() + "LfoPresetPrefs.xml";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // The exit status 0 means that xmllint parsed the file without an error, so the tool has to be
  // installed where the tests run. The quotes keep a path with spaces in one piece.
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  std::remove(path.c_str());
  // A fresh instance starts with empty slots, so the icon that returns below can come only from
  // the loaded bytes. The view stays open across the swap and must ask the current instance each
  // time.
  TKorvaneTrackDspsPrefs::DestroyInstance();
  TKorvaneTrackDspsPrefs::CreateInstance()->OnCreated();
  EXPECT_EQ(Text(view.PresetIconFile(4)), "Icons/InactivePreset5.bmp");
  TKorvaneTrackDspsPrefs::Instance()->LoadFromXmlMemory(bytes.data(), bytes.size());
  EXPECT_EQ(Text(view.PresetIconFile(4)), "Icons/Preset5.bmp");
  EXPECT_EQ(TKorvaneTrackDspsPrefs::Instance()->LfoDeviceEnvelopePresets().At(4)->PointCount(), stored);
}

TEST_F(LfoDeviceViewTest, EveryResetClickIsARequestEvenBeforeTheAudioSideTookThePreviousOne) {
  TLfoDevice& lfo = NewLfo("Wobble");
  TLfoDeviceView& view = ShowView<TLfoDeviceView>(lfo);
  auto& reset = lfo.ResetParameter().AudioValue();
  const TPtr<TRequestCounter> requests(new TRequestCounter(reset));
  UserClick(*view.ResetButton());
  EXPECT_EQ(reset.Value(), 0.0f);
  // The value already rests at 0 from the first click, so this write changes nothing. It must
  // still notify, and a right click counts like a left one.
  UserClick(*view.ResetButton(), true);
  EXPECT_EQ(requests->mRequests, 2) << "no audio side put the value back in between";
  // The audio side takes it and rests the value silently.
  reset.SetValueSilently(TNonContinuesDeviceParameter::kUnsetValue);
  UserClick(*view.ResetButton());
  EXPECT_EQ(requests->mRequests, 3);
}

TEST_F(LfoDeviceViewTest, TheRegistryBuildsTheLfoView) {
  ASSERT_TRUE(BindNativeDeviceKinds());
  BindGenericNativeDeviceViews();
  const TNativeDeviceCreators* kind = NativeDeviceBinding(NativeDeviceRowIndexOf(TString(u"TLfoDevice")));
  ASSERT_NE(kind, nullptr);
  ASSERT_NE(kind->mCreateView, nullptr);
  // The creator returns a bare pointer to the base type. The TPtr takes hold of it, and the cast
  // below checks which view class the registry row really builds.
  const TPtr<TReferenceCountable> view(kind->mCreateView(&NewLfo("Wobble")));
  EXPECT_NE(dynamic_cast<TLfoDeviceView*>(view.Get()), nullptr);
  // The bindings were made through free functions and do not belong to the fixture, so they are
  // undone here before other tests run.
  UnbindNativeDevices();
}

TEST_F(LfoDeviceViewTest, LooksInCustomModeWithThePhaseMarker) {
  TLfoDevice& lfo = NewLfo("Wobble");
  SetType(lfo, 4.0f);
  TEnvelope& envelope = lfo.CustomEnvelope();
  envelope.mLength.SetValue(16);
  envelope.AddPoint(0, 0.0f);
  envelope.AddPoint(8, 1.0f);
  envelope.AddPoint(15, 0.25f);
  lfo.SetDisplayedPhase(90.0f);
  mSong->ClearUndoHistory();
  TLfoDeviceView& view = ShowView<TLfoDeviceView>(lfo);
  // The graphs poll the marker on their timer.
  std::vector<TEnvelopeGraphView*> graphs;
  CollectGraphs(*view.EnvelopeView(), graphs);
  ASSERT_FALSE(graphs.empty());
  for (TEnvelopeGraphView* graph : graphs) {
    // The test ticks each graph by hand instead of waiting for its timer. Without a tick
    // mPlayMarkers would not yet hold the phase set above.
    graph->OnTimerTick();
  }
  ASSERT_EQ(graphs[0]->mPlayMarkers.size(), 1u);
  // (16 - 1) / 4 = 3.75, so a new LFO uses the adjusted length and line mode without being told
  // to.
  EXPECT_NEAR(graphs[0]->mPlayMarkers[0].mTime, 3.75f, 1e-5f);
  // The canvas is exactly as large as the view, so the view must sit at the origin to be drawn
  // whole.
  view.SetPosition(0, 0);
  const TPtr<TSurface> canvas = Canvas(view.Width(), view.Height());
  mFrame->DrawTree(*canvas);
  ExpectSurfaceMatchesGoldenImage(*canvas, "views/meta/LfoCustomView");
}

}  // namespace
