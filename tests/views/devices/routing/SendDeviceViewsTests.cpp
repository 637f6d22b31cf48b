// The send views: the receiver lists of the send and the multiband send over send tracks and
// FX chains, the setters' range check, the warning icons and their status messages, the
// crossover graph's geometry, grid, drags and range menu, and the multiband send's fold.

#include "tests/views/devices/graphs/GraphTestSupport.h"

#include "app/windows/Window.h"
#include "base/desktop/StatusMessages.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/SendDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/devices/MultiSendDeviceOutput.h"
#include "views/devices/graphs/FrequencyAxis.h"
#include "views/devices/routing/CrossoverDeviceView.h"
#include "views/devices/routing/CrossoverResponseView.h"
#include "views/devices/routing/SendDeviceView.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using TSendNames = std::vector<std::string>;

// One message as the status handler received it, with the text already converted to UTF-8 so that
// tests can compare it with plain literals.
struct TSendStatusCall {
  std::string mText;
  int mSeverity;
};

// The context is an untyped pointer, so the cast holds only because SetUp registers this handler
// with the address of mStatusCalls. Registering it with any other object would make the push_back
// undefined behaviour.
void RecordSendStatus(void* context, const TString& text, int severity) {
  static_cast<std::vector<TSendStatusCall>*>(context)->push_back({DeviceViewUtf8(text), severity});
}

// Adds a recorded status log, song builders and image checks to the graph fixture. Tests insert a
// device into a chain, show its view, act as a user on it and then read back the device, the
// song's undo history or mStatusCalls.
class SendDeviceViewsTest : public GraphTest {
protected:
  void SetUp() override {
    // The base goes first because the copy below needs mResources, and the icon has to be in place
    // before a test builds a view with a warning icon.
    GraphTest::SetUp();
    const std::filesystem::path target = mResources + "Skin/Icons";
    std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/Warning.bmp",
                               target / "Warning.bmp", std::filesystem::copy_options::overwrite_existing);
    SetStatusHandler(&RecordSendStatus, &mStatusCalls);
  }
  void TearDown() override {
    // The handler is detached while mStatusCalls still exists. The registration holds a raw
    // pointer to this fixture's member, which would dangle once the fixture is destroyed.
    SetStatusHandler(nullptr, nullptr);
    GraphTest::TearDown();
  }

  // Unnamed send tracks after the master.
  void AddSendTracks(int count) {
    for (int i = 0; i < count; ++i) {
      // Inserting at Count() appends, so Count() - 1 on the next line is the track just added. Its
      // name is emptied to make the views fall back to a number.
      mSong->InsertSendTrack(mSong->Tracks().Count());
      mSong->Tracks().At(mSong->Tracks().Count() - 1)->mName = TString();
    }
    // Setup edits are dropped from the history, so a later CanUndo() or Undo() in a test concerns
    // only the action under test.
    mSong->ClearUndoHistory();
  }
  TTrackFilterDeviceChain& TrackChain(int index) const { return mSong->Tracks().At(index)->FilterDevices(); }
  // The track list runs sequencer tracks, then the one master, then sends. With 8 sequencer tracks
  // the master has index 8 and the first send index 9.
  int FirstSendTrack() const { return mSong->GetSequencerTrackCount() + 1; }
  template <class TDevice>
  TDevice& InsertInto(TFilterDeviceContainer& chain) {
    // The local pointer is released on return, so the reference handed out relies on the chain
    // keeping the device. Do not use it after the device has been removed.
    const TPtr<TDevice> device(new TDevice());
    chain.InsertDevice(device.Get(), chain.DeviceCount(), true);
    mSong->ClearUndoHistory();
    return *device;
  }
  // An instrument whose first FX chain is "A" and whose second has no name.
  TInstrumentSampleGenerator& MakeFxChains() {
    mSong->InsertInstrument(0);
    TInstrumentSampleGenerator& generator = mSong->Instruments().At(0)->SampleGenerator();
    generator.InsertDeviceChain(0);
    generator.InsertDeviceChain(1);
    generator.DeviceChains().At(0)->mName = TString(u"A");
    // An empty name is what selects the numbered form: the chain at index 1 is listed as "FX Chain
    // 02".
    generator.DeviceChains().At(1)->mName = TString();
    mSong->ClearUndoHistory();
    return generator;
  }
  // Collects the entry texts, but answers with an empty list when HasEntries() is false, whatever
  // Entries() yields. Tests can therefore compare against an empty TSendNames.
  static TSendNames Names(const TPopUpMenu& menu) {
    TSendNames out;
    for (const TString& text : menu.Entries()) {
      out.push_back(Text(text));
    }
    return menu.HasEntries() ? out : TSendNames{};
  }
  static std::string Tooltip(const TView& view) { return Text(view.ResolveTooltipText()); }
  // The view drawn alone at the frame's origin, against its golden image.
  void ExpectLooksAsBefore(TView& view, const std::string& name) {
    // The whole frame is drawn onto a canvas of the view's size, so the view must sit at the
    // origin or part of it would fall outside. The view stays there afterwards.
    view.SetPosition(0, 0);
    const TPtr<TSurface> canvas = Canvas(view.Width(), view.Height());
    mFrame->DrawTree(*canvas);
    ExpectSurfaceMatchesGoldenImage(*canvas, "views/routing/" + name);
  }

  std::vector<TSendStatusCall> mStatusCalls;
};

// ---- receivers

TEST_F(SendDeviceViewsTest, UnnamedSendTracksAreNumberedAndTheOwnAndEarlierSendsMarked) {
  // A send can only feed a send track after its own. On the second of two send tracks both entries
  // are therefore marked, while a sequencer track can reach both.
  AddSendTracks(2);
  struct TCase {
    const char* mPlace;
    int mTrack;
    TSendNames mSend;
    TSendNames mMultiband;
  };
  // The two views format the number differently, "S01" for the single send and "S 01" for the
  // multiband one, so each case needs its own expected lists.
  const TCase cases[] = {
      {"a sequencer track", 0, {"S01", "S02"}, {"S 01", "S 02"}},
      {"the first send track", FirstSendTrack(), {"S01 (N/A)", "S02"}, {"S 01 (N/A)", "S 02"}},
      {"the second send track", FirstSendTrack() + 1, {"S01 (N/A)", "S02 (N/A)"}, {"S 01 (N/A)", "S 02 (N/A)"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mPlace);
    TSendDevice& send = InsertInto<TSendDevice>(TrackChain(c.mTrack));
    EXPECT_EQ(Names(*ShowView<TSendDeviceView>(send).ReceiverPopUp()), c.mSend);
    // The multiband device joins the same chain behind the send, which stays in place. Receivers
    // depend on the track, not on the position within the chain.
    TCrossoverDevice& multiband = InsertInto<TCrossoverDevice>(TrackChain(c.mTrack));
    TCrossoverDeviceView& view = ShowView<TCrossoverDeviceView>(multiband);
    for (int band = 0; band < 3; ++band) {
      EXPECT_EQ(Names(*view.ReceiverPopUp(band)), c.mMultiband) << "band " << band;
    }
  }
}

TEST_F(SendDeviceViewsTest, FxChainsAreListedByNameOrNumberFromTheirInstrument) {
  TInstrumentSampleGenerator& generator = MakeFxChains();
  // The device in the last chain has no later chain to feed, so its own entry and the earlier "A"
  // are both marked. From the first chain below, only "A" itself is unavailable and chain 02 stays
  // open.
  TSendDevice& second = InsertInto<TSendDevice>(*generator.DeviceChains().At(1));
  EXPECT_EQ(Names(*ShowView<TSendDeviceView>(second).ReceiverPopUp()), (TSendNames{"A (N/A)", "FX Chain 02 (N/A)"}));
  TSendDevice& first = InsertInto<TSendDevice>(*generator.DeviceChains().At(0));
  EXPECT_EQ(Names(*ShowView<TSendDeviceView>(first).ReceiverPopUp()), (TSendNames{"A (N/A)", "FX Chain 02"}));
}

TEST_F(SendDeviceViewsTest, WithoutSendTracksTheListIsEmptyAndTheIconExplainsOnAClick) {
  TSendDevice& device = InsertInto<TSendDevice>(Chain());
  TSendDeviceView& view = ShowView<TSendDeviceView>(device);
  EXPECT_FALSE(view.ReceiverPopUp()->HasEntries());
  EXPECT_EQ(Text(view.ReceiverPopUp()->PlaceholderText()), "");
  ASSERT_TRUE(view.WarningIcon()->IsVisible());
  EXPECT_EQ(Tooltip(*view.WarningIcon()), "No send tracks available.");

  // The click takes the same text as the tooltip to the status handler, which is why exactly one
  // recorded call is expected.
  UserClick(*view.WarningIcon());
  ASSERT_EQ(mStatusCalls.size(), 1u);
  EXPECT_EQ(mStatusCalls[0].mText, "No send tracks available.");
  EXPECT_EQ(mStatusCalls[0].mSeverity, 1);

  // A send track makes receiver 0 valid: the text empties, the icon hides and says nothing.
  AddSendTracks(1);
  // Nothing refreshes the view between adding the track and this line, so the list has to follow
  // the song's tracks by itself.
  EXPECT_EQ(Names(*view.ReceiverPopUp()), (TSendNames{"S01"}));
  EXPECT_EQ(view.ReceiverPopUp()->CurrentValue(), 0);
  EXPECT_FALSE(view.WarningIcon()->IsVisible());
  // A hidden icon cannot be clicked, so the method is called directly. The count stays at the 1
  // left by the earlier click, which proves that a valid receiver reports nothing.
  view.ShowReceiverWarning();
  EXPECT_EQ(mStatusCalls.size(), 1u);
}

TEST_F(SendDeviceViewsTest, AnIndexOutsideTheListIsStoredAsNoReceiverAndExplained) {
  AddSendTracks(2);
  TSendDevice& device = InsertInto<TSendDevice>(Chain());
  TSendDeviceView& view = ShowView<TSendDeviceView>(device);
  TFilterDeviceParameter& receiver = device.Output(0).Receiver();
  // With two send tracks the valid indices are 0 and 1. Both 2, just past the end, and -3 are
  // stored as -1 rather than clamped to the nearest entry, and the closing 0 shows that a valid
  // index is accepted again after a refused one.
  for (const auto& [index, stored] : std::vector<std::pair<int, float>>{{1, 1.0f}, {2, -1.0f}, {-3, -1.0f}, {0, 0.0f}}) {
    SCOPED_TRACE(index);
    view.SetReceiverIndex(index);
    EXPECT_EQ(receiver.AudioValue().Value(), stored);
  }

  // A stored index beyond the list (a loaded song) shows no entry, and the device says why.
  receiver.AudioValue().SetValue(7.0f);
  view.RefreshLinkedValues();
  EXPECT_EQ(view.ReceiverPopUp()->CurrentValue(), 7);
  EXPECT_TRUE(view.WarningIcon()->IsVisible());
  EXPECT_EQ(Tooltip(*view.WarningIcon()), "Linked send track does not exist.");
  receiver.AudioValue().SetValue(-1.0f);
  // No refresh comes before this check, so the tooltip text is worked out when asked for. A
  // negative index reads as deleted, an index past the end as not existing.
  EXPECT_EQ(Tooltip(*view.WarningIcon()), "Linked send track was deleted.");
}

TEST_F(SendDeviceViewsTest, ChoosingAReceiverIsOneUndoStep) {
  AddSendTracks(2);
  TSendDevice& device = InsertInto<TSendDevice>(Chain());
  TSendDeviceView& view = ShowView<TSendDeviceView>(device);
  // The device starts at receiver 0, so choosing 1 is a real change and the undo below has to
  // bring back 0.
  UserChoose(*view.ReceiverPopUp(), 1);
  EXPECT_EQ(device.Output(0).ReceiverIndex(), 1);
  ASSERT_EQ(mEdits.size(), 1u) << "the edit hook hears of a chosen receiver";
  EXPECT_EQ(mEdits[0].mParameters, std::vector<TFilterDeviceParameter*>{&device.Output(0).Receiver()});
  EXPECT_TRUE(mEdits[0].mFlag);
  ExpectUndoRestores(device.Output(0).Receiver(), 0.0f);
  // The undo changed the parameter behind the view, so the view is refreshed before the popup's
  // value is read.
  view.RefreshLinkedValues();
  EXPECT_EQ(view.ReceiverPopUp()->CurrentValue(), 0);
}

TEST_F(SendDeviceViewsTest, TheModeAndThePostMixerOptionSwitchAsUndoSteps) {
  TSendDevice& device = InsertInto<TSendDevice>(Chain());
  TSendDeviceView& view = ShowView<TSendDeviceView>(device);
  EXPECT_EQ(Text(view.ModeSwitch()->OnButton()->Text()), "Mute Source");
  EXPECT_EQ(Text(view.ModeSwitch()->OffButton()->Text()), "Keep Source");
  ASSERT_TRUE(device.Output(0).mMuteSource.Value());
  // Muting is on by default, so the off button is the one whose click changes something and leaves
  // an undo step.
  UserClick(*view.ModeSwitch()->OffButton());
  EXPECT_FALSE(device.Output(0).mMuteSource.Value());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_TRUE(device.Output(0).mMuteSource.Value());

  ASSERT_TRUE(device.mApplyPostVolume.Value());
  UserClick(*view.PostVolumeSwitch());
  EXPECT_FALSE(device.mApplyPostVolume.Value());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_TRUE(device.mApplyPostVolume.Value());
  EXPECT_EQ(SliderNames(view).size(), 2u);
}

TEST_F(SendDeviceViewsTest, TheWarningIconsRecolourWithTheSkin) {
  TSendDevice& device = InsertInto<TSendDevice>(Chain());
  TSendDeviceView& view = ShowView<TSendDeviceView>(device);
  TSkinColors& colours = *TSkinColors::Instance();
  colours.mBody_Font = TColor(10, 200, 30);
  // Changing the shared skin object does not repaint views by itself here; the view picks the
  // colours up in OnSkinChanged.
  view.OnSkinChanged();
  EXPECT_EQ(view.WarningIcon()->FirstColor(), TColor(10, 200, 30));
  EXPECT_EQ(view.WarningIcon()->SecondColor(), colours.mBody_Back.Value());

  TCrossoverDevice& multiband = InsertInto<TCrossoverDevice>(Chain());
  TCrossoverDeviceView& bands = ShowView<TCrossoverDeviceView>(multiband);
  colours.mBody_Font = TColor(40, 50, 60);
  colours.mMain_Back = TColor(0, 0, 0);
  colours.mMain_Font = TColor(200, 100, 50);
  bands.OnSkinChanged();
  bands.Graph()->OnSkinChanged();
  for (int band = 0; band < 3; ++band) {
    EXPECT_EQ(bands.WarningIcon(band)->FirstColor(), TColor(40, 50, 60));
  }
  EXPECT_EQ(bands.Graph()->OptionsButton()->SecondColor(), TColor(0, 0, 0));
  // Each channel is the mean of Main_Font (200, 100, 50) and Main_Back (0, 0, 0), giving (100, 50,
  // 25). This differs from the warning icons, which take Body_Font unmixed.
  EXPECT_EQ(bands.Graph()->OptionsButton()->FirstColor(), TColor(100, 50, 25)) << "halfway to the back";
}

// ---- the crossover graph

class CrossoverResponseViewTest : public SendDeviceViewsTest {
protected:
  // The graph keeps a 3 pixel frame on each side, so the default 180 by 90 leaves a plot of 174 by
  // 84 pixels. The expected offsets and levels in these tests are counted in that plot.
  TCrossoverResponseView& PlaceCrossoverGraph(TCrossoverDevice& device, int width = 180, int height = 90) {
    return PlaceGraph(new TCrossoverResponseView(&device), width, height);
  }
  // Places the recorded pointer on the same point as the press, so that later moves are measured
  // from where the drag began. The caller ends the gesture with LetGo().
  void Grab(const TPointT<int>& at) {
    mPointer.mPosition = at;
    LetTimePass();
    BeginGesture();
    Press(at.mX, at.mY);
  }
  // The amount runs from 0 to 1 over 96 dB: 1.0 is 0 dB, 0.5 is -48 dB and 0.0 is -96 dB.
  static float DbOf(const TCrossoverDevice& device, int band) {
    return (device.Output(band).Amount().AudioValue().Value() - 1.0f) * 96.0f;
  }
};

TEST_F(CrossoverResponseViewTest, TheAxisAndTheLevelsFollowTheDeviceAndTheRange) {
  TCrossoverDevice& device = InsertInto<TCrossoverDevice>(Chain());
  TCrossoverResponseView& graph = PlaceCrossoverGraph(device);
  // 174 pixels from 10 Hz to 22040 Hz; the defaults stand at 800 Hz and 8 kHz.
  EXPECT_EQ(FrequencyAxis::OffsetOfHz(10.0f, 174), 0);
  EXPECT_EQ(FrequencyAxis::OffsetOfHz(22040.0f, 174), 174);
  EXPECT_EQ(FrequencyAxis::NormalizedToHz(0.0f), 10.0f);
  // The normalized scale is exponential with base 100: (100^0.5 - 1) / 99 is 9/99, which gives
  // about 2013.6 Hz. At 1.0 the fraction is 1 and the result 22050 Hz, slightly above the 22040 Hz
  // at the plot's right edge.
  EXPECT_NEAR(FrequencyAxis::NormalizedToHz(0.5f), 9.0f / 99.0f * 22040.0f + 10.0f, 1e-2f);
  EXPECT_NEAR(FrequencyAxis::NormalizedToHz(1.0f), 22050.0f, 1e-2f);
  for (int index = 0; index < 2; ++index) {
    const TFilterDeviceParameter& split = index == 0 ? device.LowFrequency() : device.HighFrequency();
    EXPECT_EQ(graph.CrossoverPosition(index),
              FrequencyAxis::OffsetOfHz(FrequencyAxis::NormalizedToHz(split.AudioValue().Value()), 174));
  }
  // 800 Hz is 80 times the 10 Hz start and the axis spans a factor of 2204, so the split lands
  // near 174 * 1.903 / 3.343, about pixel 99. By the same sum 8 kHz lands near 151.
  EXPECT_NEAR(graph.CrossoverPosition(0), 174.0 * std::log10(80.0) / std::log10(2204.0), 2.0) << "near 800 Hz";
  EXPECT_NEAR(graph.CrossoverPosition(1), 174.0 * std::log10(800.0) / std::log10(2204.0), 2.0) << "near 8 kHz";
  for (int band = 0; band < 3; ++band) {
    EXPECT_EQ(graph.BandLevel(band), 0) << "0 dB at the top";
  }
  device.SetOutputAmountDb(1, -48.0f);
  // Levels are pixels down from the top: 48 of 96 dB over 84 pixels is 42. With the range cut to
  // 12 the same -48 dB is held at 84, and -6 dB is again half way.
  EXPECT_EQ(graph.BandLevel(1), 42);
  device.mGraphLevelRange = 12.0f;
  EXPECT_EQ(graph.BandLevel(1), 84) << "beyond -R at the bottom";
  device.SetOutputAmountDb(1, -6.0f);
  EXPECT_EQ(graph.BandLevel(1), 42);

  struct TCase {
    float mRange;
    std::vector<int> mValues;
  };
  // The grid divides the range into six equal steps and lists the five inner lines, leaving out 0
  // and -R. For 96 the step is 16, for 6 it is 1.
  for (const TCase& c : {TCase{96, {-16, -32, -48, -64, -80}}, TCase{48, {-8, -16, -24, -32, -40}},
                         TCase{12, {-2, -4, -6, -8, -10}}, TCase{6, {-1, -2, -3, -4, -5}}}) {
    EXPECT_EQ(TCrossoverResponseView::DecibelGridValues(c.mRange), c.mValues) << c.mRange;
  }
}

TEST_F(CrossoverResponseViewTest, TheHitTestSplitsBandsAndHandles) {
  TCrossoverDevice& device = InsertInto<TCrossoverDevice>(Chain());
  TCrossoverResponseView& graph = PlaceCrossoverGraph(device);
  const int left = graph.AbsolutePosition().mX + 3;
  const int low = graph.CrossoverPosition(0);
  const int high = graph.CrossoverPosition(1);
  using THit = std::pair<int, int>;
  // The first number tells the kind, 1 for a band and 2 for a crossover, and the second its index.
  // A crossover is caught from 2 pixels left to 3 pixels right of its line, and only the absolute
  // x matters.
  EXPECT_EQ(graph.HitTest(left + low - 3), THit(1, 0));
  EXPECT_EQ(graph.HitTest(left + low - 2), THit(2, 0));
  EXPECT_EQ(graph.HitTest(left + low + 3), THit(2, 0));
  EXPECT_EQ(graph.HitTest(left + low + 4), THit(1, 1));
  EXPECT_EQ(graph.HitTest(left + high), THit(2, 1));
  EXPECT_EQ(graph.HitTest(left + high + 4), THit(1, 2));
}

TEST_F(CrossoverResponseViewTest, ABandDragStopsAtTheTopAndAtMinusRAsOneUndoStep) {
  TCrossoverDevice& device = InsertInto<TCrossoverDevice>(Chain());
  // The level starts below the visible -48 dB, so the handle sits at the bottom while the stored
  // value lies further down.
  device.SetOutputAmountDb(1, -90.0f);
  device.mGraphLevelRange = 48.0f;
  mSong->ClearUndoHistory();
  TCrossoverResponseView& graph = PlaceCrossoverGraph(device);
  Grab(graph.BandHandlePoint(1));
  EXPECT_EQ(graph.CaptureKind(), 1);
  EXPECT_EQ(mPointer.mShapes.back(), 9) << "hidden";
  MovePointer(0, -1);
  EXPECT_FLOAT_EQ(DbOf(device, 1), -48.0f) << "the first step raises a level below -R to -R";
  // One pixel is 48 / 200 = 0.24 dB, so 50 pixels up add 12 dB to -48. With Control 50 pixels down
  // take away 1.2 dB, and the 400 pixels up would add 96 dB but stop at 0.
  MovePointer(0, -50);
  EXPECT_NEAR(DbOf(device, 1), -36.0f, 1e-3) << "200 pixels for R dB, every step whole";
  MovePointer(0, 50, kControl);
  EXPECT_NEAR(DbOf(device, 1), -37.2f, 1e-3) << "ten times slower";
  MovePointer(0, -400);
  EXPECT_FLOAT_EQ(DbOf(device, 1), 0.0f);
  LetGo();
  EXPECT_EQ(graph.CaptureKind(), 0);
  EXPECT_EQ(mPointer.mWarps.back(), graph.BandHandlePoint(1)) << "back on the handle";
  EXPECT_EQ(mPointer.mShapes.back(), 0);
  ASSERT_TRUE(mSong->CanUndo());
  // One undo returns to -90 dB, the level before the drag, and not to the -48 dB that the first
  // movement snapped to.
  mSong->Undo();
  EXPECT_FLOAT_EQ(DbOf(device, 1), -90.0f);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
}

TEST_F(CrossoverResponseViewTest, CrossoverDragsKeepTheirOrderAndControlIsEightTimesSlower) {
  TCrossoverDevice& device = InsertInto<TCrossoverDevice>(Chain());
  TCrossoverResponseView& graph = PlaceCrossoverGraph(device);
  TFilterDeviceParameter& low = device.LowFrequency();
  TFilterDeviceParameter& high = device.HighFrequency();
  const float start = low.AudioValue().Value();
  Grab(graph.CrossoverHandlePoint(0));
  ASSERT_EQ(graph.CaptureKind(), 2);
  // The full 0 to 1 range takes 360 pixels, twice the 180 pixel view, so 36 pixels change the
  // value by 0.1. With Control the same distance gives 0.1 / 8 = 0.0125.
  MovePointer(36, 0);
  EXPECT_NEAR(low.AudioValue().Value(), start + 0.1f, 1e-5f) << "twice the width for the range";
  MovePointer(-36, 0, kControl);
  EXPECT_NEAR(low.AudioValue().Value(), start + 0.1f - 0.0125f, 1e-5f);
  MovePointer(1000, 0);
  EXPECT_EQ(low.AudioValue().Value(), high.AudioValue().Value()) << "stops at the high crossover";
  LetGo();
  EXPECT_EQ(mPointer.mWarps.back(), graph.CrossoverHandlePoint(0));

  // The previous drag left both crossovers on the same spot. Moving the low one away lets the next
  // press hit the high handle unambiguously, and sets the 0.2 at which that drag must stop.
  low.mValue = 0.2f;
  Grab(graph.CrossoverHandlePoint(1));
  ASSERT_EQ(graph.DraggedCrossover(), 1);
  MovePointer(-1000, 0);
  EXPECT_EQ(high.AudioValue().Value(), 0.2f);
  MovePointer(1000, 0);
  EXPECT_EQ(high.AudioValue().Value(), 1.0f);
  LetGo();
}

TEST_F(CrossoverResponseViewTest, ThePointerComesBackWhenItStraysAndWhenTheCaptureIsLost) {
  TCrossoverDevice& device = InsertInto<TCrossoverDevice>(Chain());
  TCrossoverResponseView& graph = PlaceCrossoverGraph(device);
  Grab(graph.CrossoverHandlePoint(1));
  // These 5 pixels stay within the tolerance. The 30 that follow exceed it, and the pointer is put
  // back on the handle at its new place.
  MovePointer(5, 0);
  EXPECT_TRUE(mPointer.mWarps.empty()) << "within 10 pixels";
  MovePointer(30, 0);
  ASSERT_FALSE(mPointer.mWarps.empty());
  EXPECT_EQ(mPointer.mWarps.back(), graph.CrossoverHandlePoint(1));
  mPointer.mWarps.clear();
  // Called directly to stand for a capture taken away in mid-drag. The warp list was cleared
  // first, so exactly one return to the handle is expected, and the LetGo() at the end meets no
  // drag.
  graph.OnCaptureReleased(0, 0, 0);
  EXPECT_EQ(mPointer.mWarps, std::vector<TPointT<int>>{graph.CrossoverHandlePoint(1)});
  EXPECT_EQ(mPointer.mShapes.back(), 0);
  EXPECT_EQ(graph.DraggedCrossover(), -1);
  LetGo();
}

TEST_F(CrossoverResponseViewTest, TheOptionsButtonOpensTheRangeMenuAndStartsNoDrag) {
  TCrossoverDevice& device = InsertInto<TCrossoverDevice>(Chain());
  TCrossoverResponseView& graph = PlaceCrossoverGraph(device);
  const TPointT<int> at = CentreOf(*graph.OptionsButton());
  // The button lies inside the graph. If the graph captured the mouse here, the press would begin
  // a drag and the button would not get its click.
  EXPECT_FALSE(graph.WantsMouseCapture(at.mX, at.mY, 0));
  const TContextMenuEntries entries = graph.OptionsMenuEntries();
  std::vector<std::string> names;
  for (const TPtr<TMenuEntry>& entry : entries) {
    names.push_back(Text(entry->mName));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"-96 dB", "-48 dB", "-24 dB", "-12 dB", "-6 dB"}));
  EXPECT_TRUE(entries[0]->mIsChecked);
  EXPECT_FALSE(entries[3]->mIsChecked);
  entries[3]->Invoke();
  EXPECT_EQ(device.mGraphLevelRange.Value(), 12.0f);
  // The entries are fetched anew because the check mark is set from the device's range when the
  // list is built; the old list still shows the former state.
  EXPECT_TRUE(graph.OptionsMenuEntries()[3]->mIsChecked);
  auto openMenus = [] {
    std::vector<TContextMenu*> menus;
    for (TWindow* window : TWindow::AllWindows()) {
      if (auto* menu = dynamic_cast<TContextMenu*>(window)) {
        menus.push_back(menu);
      }
    }
    return menus;
  };
  // Counted beforehand so that menus already among the application's windows do not distort the
  // result.
  const size_t before = openMenus().size();
  UserClick(*graph.OptionsButton());
  EXPECT_EQ(graph.CaptureKind(), 0);
  EXPECT_TRUE(mPointer.mShapes.empty()) << "no drag hid the pointer";
  const std::vector<TContextMenu*> menus = openMenus();
  ASSERT_EQ(menus.size(), before + 1) << "the range menu opened";
  for (TContextMenu* menu : menus) {
    // The strong reference keeps the menu alive through its own destruction. Looping over the
    // copied list also avoids walking AllWindows() while windows leave it.
    const TPtr<TWindow> keep = menu;
    menu->DestroyNativeWindow();
  }
}

TEST_F(CrossoverResponseViewTest, TheGraphOfANewDeviceLooksAsBefore) {
  TCrossoverDevice& device = InsertInto<TCrossoverDevice>(Chain());
  for (float range : {96.0f, 12.0f}) {
    device.mGraphLevelRange = range;
    TCrossoverResponseView& graph = PlaceCrossoverGraph(device);
    ExpectLooksAsBefore(graph, "CrossoverGraph" + std::to_string(int(range)));
    // Without this the first graph would remain in the frame and be drawn along with the next one.
    mFrame->RemoveChild(&graph);
  }
}

TEST_F(CrossoverResponseViewTest, ABandAtTheBottomAndALowViewDrawNoBand) {
  TCrossoverDevice& device = InsertInto<TCrossoverDevice>(Chain());
  // Each call builds a fresh graph, draws it with the device's current amounts and takes it out
  // again, so two canvases differ only by what was set in between.
  auto draw = [&](int height) {
    TCrossoverResponseView& graph = PlaceCrossoverGraph(device, 180, height);
    graph.SetPosition(0, 0);
    TPtr<TSurface> canvas = Canvas(graph.Width(), graph.Height());
    mFrame->DrawTree(*canvas);
    mFrame->RemoveChild(&graph);
    return canvas;
  };
  // Compares a rectangle pixel by pixel; the right and bottom limits are exclusive.
  auto sameInColumns = [](TSurface& a, TSurface& b, int from, int to, int top, int bottom) {
    for (int x = from; x < to; ++x) {
      for (int y = top; y < bottom; ++y) {
        if (a.GetPixel({x, y}) != b.GetPixel({x, y})) {
          return false;
        }
      }
    }
    return true;
  };
  for (int band = 0; band < 3; ++band) {
    device.SetOutputAmountDb(band, -96.0f);
  }
  const TPtr<TSurface> empty = draw(90);
  device.SetOutputAmountDb(0, 0.0f);
  device.SetOutputAmountDb(2, 0.0f);
  const TPtr<TSurface> middleDown = draw(90);
  // This graph is never put into the frame. It is sized like the drawn ones only to tell where the
  // crossovers fall, and the 3 added below turns plot offsets into canvas columns.
  const TPtr<TCrossoverResponseView> probe(new TCrossoverResponseView(&device));
  probe->SetSize(180, 90);
  const int low = probe->CrossoverPosition(0) + 3;
  const int high = probe->CrossoverPosition(1) + 3;
  // The column of the low crossover is left out because the low band's edge is drawn there, as the
  // third check shows. Rows 3 to 86 are the plot without its frame.
  EXPECT_TRUE(sameInColumns(*empty, *middleDown, low + 1, high, 3, 87)) << "no fill and no top line in the middle";
  EXPECT_FALSE(sameInColumns(*empty, *middleDown, 4, low, 3, 87)) << "the low band is drawn";
  EXPECT_FALSE(sameInColumns(*empty, *middleDown, low, low + 1, 3, 87)) << "its edge reaches up to the low band";

  // Under 7 pixels: the background, the grid and the frame only, whatever the amounts.
  const TPtr<TSurface> lowUp = draw(6);
  for (int band = 0; band < 3; ++band) {
    device.SetOutputAmountDb(band, -96.0f);
  }
  const TPtr<TSurface> lowDown = draw(6);
  EXPECT_TRUE(sameInColumns(*lowUp, *lowDown, 0, 180, 0, 6));
}

TEST_F(CrossoverResponseViewTest, TheHoverShapeNamesWhatAPressWouldDrag) {
  TCrossoverDevice& device = InsertInto<TCrossoverDevice>(Chain());
  TCrossoverResponseView& graph = PlaceCrossoverGraph(device);
  const TPointT<int> band = graph.BandHandlePoint(1);
  const TPointT<int> split = graph.CrossoverHandlePoint(0);
  const TPointT<int> options = CentreOf(*graph.OptionsButton());
  // The point is 20 pixels below the band's handle and still counts as the band, since the hit
  // test looks at x alone. Repeated moves over the same target add no entry, so five moves give
  // three shapes.
  graph.OnMouseMove(band.mX, band.mY + 20, 0);
  graph.OnMouseMove(band.mX + 1, band.mY + 20, 0);
  graph.OnMouseMove(split.mX, split.mY, 0);
  graph.OnMouseMove(options.mX, options.mY, 0);
  graph.OnMouseMove(options.mX, options.mY, 0);
  EXPECT_EQ(mPointer.mShapes, (std::vector<int>{20, 21, 0})) << "each shape set once";
}

// ---- the multiband send

TEST_F(SendDeviceViewsTest, TheMultibandSendFoldsItsGraphWithTheArrows) {
  TCrossoverDevice& device = InsertInto<TCrossoverDevice>(Chain());
  TCrossoverDeviceView& view = ShowView<TCrossoverDeviceView>(device);
  const int controls = view.ControlsRack()->Width();
  EXPECT_TRUE(view.Graph()->IsVisible());
  EXPECT_TRUE(view.HideGraphButton()->IsVisible());
  EXPECT_FALSE(view.ShowGraphButton()->IsVisible());
  // Both arrows share this spot at the right edge of the controls and replace each other, so the
  // user can fold and unfold without moving the pointer.
  EXPECT_EQ(view.HideGraphButton()->Position(), (TPointT<int>{controls - 10, 98}));
  EXPECT_EQ(Text(view.TypePopUp()->RowTexts().at(size_t(view.TypePopUp()->CurrentValue()))), "LR8");
  EXPECT_GT(view.Graph()->AbsolutePosition().mX, view.ControlsRack()->AbsolutePosition().mX + controls)
      << "the graph is right of the controls";
  // Kept from before the fold, to show at the end that unfolding restores exactly this width.
  const int wide = view.ContentView()->Width();

  UserClick(*view.HideGraphButton());
  EXPECT_FALSE(device.mGraphVisible.Value());
  EXPECT_FALSE(view.Graph()->IsVisible());
  EXPECT_TRUE(view.ShowGraphButton()->IsVisible());
  EXPECT_EQ(view.ShowGraphButton()->Position(), (TPointT<int>{controls - 10, 98}));
  // Folded, the content is the controls plus a strip of 12 pixels.
  EXPECT_EQ(view.ContentView()->Width(), controls + 12);
  ASSERT_TRUE(mSong->CanUndo());
  {
    // A device whose graph was hidden opens narrow.
    const TPtr<TCrossoverDeviceView> reopened(new TCrossoverDeviceView(&device));
    EXPECT_FALSE(reopened->Graph()->IsVisible());
    EXPECT_EQ(reopened->ContentView()->Width(), controls + 12);
  }

  UserClick(*view.ShowGraphButton());
  EXPECT_TRUE(device.mGraphVisible.Value());
  EXPECT_EQ(view.ContentView()->Width(), wide);
}

TEST_F(SendDeviceViewsTest, EachBandHasItsSwitchReceiverAndWarning) {
  AddSendTracks(2);
  TCrossoverDevice& device = InsertInto<TCrossoverDevice>(Chain());
  TCrossoverDeviceView& view = ShowView<TCrossoverDeviceView>(device);
  for (int band = 0; band < 3; ++band) {
    EXPECT_EQ(Text(view.MuteSwitch(band)->OnButton()->Text()), "Mute");
    EXPECT_FALSE(view.WarningIcon(band)->IsVisible());
  }
  // Bands start muted, so this click on the switch turns muting off for band 0 and brings up the
  // other button.
  UserClick(*view.MuteSwitch(0));
  EXPECT_FALSE(device.Output(0).mMuteSource.Value());
  EXPECT_EQ(Text(view.MuteSwitch(0)->OffButton()->Text()), "Keep");
  EXPECT_TRUE(view.MuteSwitch(0)->OffButton()->IsVisible());

  // Index 5 is outside the two entries and is stored as -1 for band 1 alone. The neighbours keep
  // receiver 0, so only the middle icon appears.
  view.SetReceiverIndex(1, 5);
  EXPECT_EQ(device.Output(1).ReceiverIndex(), -1);
  EXPECT_EQ(device.Output(0).ReceiverIndex(), 0);
  EXPECT_FALSE(view.WarningIcon(0)->IsVisible());
  ASSERT_TRUE(view.WarningIcon(1)->IsVisible());
  EXPECT_EQ(Tooltip(*view.WarningIcon(1)), "Linked send track was deleted.");
  EXPECT_FALSE(view.WarningIcon(2)->IsVisible());
  UserClick(*view.WarningIcon(1));
  ASSERT_EQ(mStatusCalls.size(), 1u);
  EXPECT_EQ(mStatusCalls[0].mText, "Linked send track was deleted.");
  EXPECT_EQ(mStatusCalls[0].mSeverity, 1);
}

TEST_F(SendDeviceViewsTest, TheSendViewsLookAsBefore) {
  mFrame->SetSize(800, 300);
  AddSendTracks(2);
  TSendDevice& send = InsertInto<TSendDevice>(Chain());
  ExpectLooksAsBefore(ShowView<TSendDeviceView>(send), "SendView");

  TCrossoverDevice& multiband = InsertInto<TCrossoverDevice>(Chain());
  // Leaves the middle band without a receiver, so that the golden image covers a shown warning
  // icon next to two hidden ones.
  multiband.Output(1).Receiver().AudioValue().SetValue(-1.0f);
  ExpectLooksAsBefore(ShowView<TCrossoverDeviceView>(multiband), "MultibandSendView");
}

TEST_F(SendDeviceViewsTest, TheSendKindsMakeTheirViews) {
  ExpectKindMakesView<TSendDeviceView, TSendDevice>(u"TSendDevice");
  ExpectKindMakesView<TCrossoverDeviceView, TCrossoverDevice>(u"TCrossoverDevice");
}

}  // namespace
