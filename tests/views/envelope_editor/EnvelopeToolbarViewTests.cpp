/*
 * Builds envelope toolbars from bit masks and drives their controls with synthetic mouse events
 * and typed text, then checks the envelope, the undo steps, the presets and the clipboard. The
 * fixture owns the snap values and presets a toolbar is linked to, and puts the toolbar in the
 * same frame as the envelope view, so events sent to the frame can reach both. Edits go from a
 * control to the envelope, and the toolbar shows outside changes after RefreshLinkedValues, which
 * most helpers call at their end. A test that changes the view or the envelope directly has to
 * refresh before it reads a control.
 */
#include "views/envelope_editor/EnvelopeToolbarView.h"

#include "base/desktop/StatusMessages.h"
#include "document/DocumentList.h"
#include "document/ObservableValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/ButtonField.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/devices/Envelope.h"
#include "tests/views/envelope_editor/EnvelopeViewTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

class EnvelopeToolbarTest : public EnvelopeViewTest {
public:
  static constexpr int kToolbarTop = 240;

  // The base class runs first because the lines below use its frame and clipboards. Six empty
  // presets are made here, which is where the six buttons of the preset tests come from.
  void SetUp() override {
    EnvelopeViewTest::SetUp();
    mFrame->SetSize(1600, 300);
    mClipboards->RegisterClipboardType(TString(u"Envelope"));
    SetStatusHandler(&NoteStatus, this);
    mPresets = new TDocumentList<TEnvelope>();
    for (int i = 0; i < 6; ++i) {
      mPresets->AppendNode(new TEnvelope());
    }
    // The observables hold plain addresses of this fixture's members, so changing mSnapTime or its
    // neighbours is seen by the toolbar without a new one being made.
    mObservables = new TEnvelopeToolbarView::TObservables();
    mObservables->mpSnapTimeEnabled = &mSnapTimeOn;
    mObservables->mpSnapTime = &mSnapTime;
    mObservables->mpSnapValueEnabled = &mSnapValueOn;
    mObservables->mpSnapValueDivisions = &mSnapDivisions;
    mObservables->mpPresets = mPresets.Get();
  }
  // Takes things down in the reverse order: the toolbar leaves the frame while the frame and the
  // linked values still exist, and the base class goes last. The status handler is reset because
  // it carries this fixture as its context.
  void TearDown() override {
    RemoveToolbar();
    ResetStatusHandlerIfCurrent(&NoteStatus, this);
    mObservables = nullptr;
    mPresets = nullptr;
    EnvelopeViewTest::TearDown();
  }
  // Replaces the current toolbar, so references to controls of the earlier one must be fetched
  // again after a call. With mObservables set to null beforehand it builds a toolbar that has
  // nothing linked.
  TEnvelopeToolbarView& MakeToolbar(int mask, bool labels) {
    RemoveToolbar();
    mToolbar = new TEnvelopeToolbarView(mView.Get(), mObservables.Get(), mask, labels);
    mToolbar->SetPosition(0, kToolbarTop);
    mFrame->InsertChild(mToolbar.Get(), mFrame->ChildCount());
    mToolbar->SetSize(mToolbar->Width(), mToolbar->Height());
    mToolbar->RefreshLinkedValues();
    return *mToolbar;
  }
  // Does nothing when no toolbar was made, so that both TearDown and the first MakeToolbar can
  // call it.
  void RemoveToolbar() {
    if (mToolbar) {
      mFrame->RemoveChild(mToolbar.Get());
      mToolbar = nullptr;
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TString& name : mToolbar->ControlNames()) {
      names.push_back(Utf8(name));
    }
    return names;
  }
  // Clicks the point so that it becomes the selected one.
  void SelectPoint(int time, float value) {
    Press(X(time), Y(value));
    Release(X(time), Y(value));
    // Whatever steps the click itself made are dropped, so a test must read UndoSteps() after this
    // call and not before it.
    mRoot->ClearUndoHistory();
    mToolbar->RefreshLinkedValues();
  }
  // Edits a box as a user would: a double click opens the editor, the text is replaced, and the
  // editing is ended.
  void Type(TValueBox<float>& box, const char16_t* text) {
    // The fake clock moves on a full second, so the double click is timed apart from the clicks of
    // an earlier call.
    TFakeStopwatchClock::sMilliseconds += 1000;
    const TPointT<int> at = CentreOf(*box.Dragger());
    DoubleClick(at.mX, at.mY);
    // A failed assertion leaves only this helper, and the calling test goes on.
    ASSERT_NE(box.Dragger()->Editor(), nullptr);
    {
      // The scope closes before the refresh, so the edit is complete, as one undo step, when the
      // controls read the envelope again.
      const TManeuverScope maneuver(mRoot.Get());
      box.Dragger()->Editor()->SetText(TString(text));
      box.Dragger()->Editor()->EndEditing();
    }
    mToolbar->RefreshLinkedValues();
  }
  // The text the box's converter makes of its value, such as "N/A" or "0.500", or an empty string
  // when the box has no converter.
  static std::string Shown(const TValueBox<float>& box) {
    return Utf8(box.ValueConverter() ? box.ValueConverter()->ValueToString(box.CurrentValue(), box.Range())
                                     : TString());
  }
  void Click(TView& view, bool right = false) {
    const TPointT<int> at = CentreOf(view);
    Send(at.mX, at.mY, right ? kMouseRightDown : kMouseLeftDown, right ? kMouseRightHeld : kMouseLeftHeld);
    Send(at.mX, at.mY, right ? kMouseRightUp : kMouseLeftUp, 0);
    mToolbar->RefreshLinkedValues();
  }
  TMemoryClipboard& WholeClipboard() const { return *mClipboards->Find("Envelope"); }
  // A static function, since the handler is a plain function with a context pointer. Text and
  // severity are joined, so a message of severity 0 ends in "/0".
  static void NoteStatus(void* context, const TString& text, int severity) {
    static_cast<EnvelopeToolbarTest*>(context)->mStatus.push_back(Utf8(text) + "/" + std::to_string(severity));
  }

  TObservableBaseType<bool> mSnapTimeOn{false};
  TObservableBaseType<int> mSnapTime{4};
  TObservableBaseType<bool> mSnapValueOn{false};
  TObservableBaseType<int> mSnapDivisions{10};
  TPtr<TDocumentList<TEnvelope>> mPresets;
  TPtr<TEnvelopeToolbarView::TObservables> mObservables;
  TPtr<TEnvelopeToolbarView> mToolbar;
  std::vector<std::string> mStatus;
};

// Compares the complete list of control names, so an extra, missing or misplaced control or
// separator fails the case.
TEST_F(EnvelopeToolbarTest, TheMaskBuildsExactlyItsGroupsInRowOrder) {
  struct TCase {
    int mMask;
    bool mLabels;
    std::vector<std::string> mNames;
  };
  // A separator counts as three controls in the name list. The cases join it in only between
  // groups that are both present.
  const std::vector<std::string> separator = {"Spacer", "Divider", "Spacer"};
  const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts) {
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  };
  const TCase cases[] = {
      // The envelope editor panel's toolbar.
      {0x15FD, true,
       join({{"Draw"}, separator, {"Label:Time", "TimeBox", "Spacer", "SnapTimeSwitch", "SnapTime"}, separator,
             {"Label:Value", "ValueBox", "Spacer", "Icon:Icons/Vel_LogFast.bmp", "ScalingBox", "Spacer",
              "SnapValueSwitch", "SnapValueDivisions"},
             separator, {"Interpolation"}, separator, {"Length"}, separator, {"Cut", "Copy", "Paste"}, separator,
             {"ShiftLeft", "ShiftRight", "Spacer", "Flip", "Mirror", "Spacer", "Humanize"}})},
      // The modulation device's toolbar: no tool, so no "Time" label, and no labels at all.
      {0x9A4, false,
       join({{"TimeBox"}, separator, {"ValueBox"}, separator, {"Interpolation"}, separator, {"Length"}, separator,
             {"Presets"}})},
      // A leading separator is never made.
      {0x200, true, {"Icon:Icons/Zoom.bmp", "ZoomLock", "Zoom"}},
      // The "Time" label only follows a tool.
      {0x4, true, {"TimeBox"}},
  };
  for (const TCase& c : cases) {
    MakeToolbar(c.mMask, c.mLabels);
    EXPECT_EQ(Names(), c.mNames) << std::hex << c.mMask;
  }
  // Every group without anything linked: the snap controls stay off and disabled.
  mObservables = nullptr;
  // 0x1FFF sets the low thirteen bits, which cover the bits of every mask in the table above.
  TEnvelopeToolbarView& bare = MakeToolbar(0x1FFF, true);
  EXPECT_FALSE(bare.ControlNamed(TString(u"SnapValueDivisions"))->IsEnabled());
  EXPECT_EQ(bare.PresetButtons()->ButtonCount(), 0);
}

// Typed times are held to 0 and the envelope's last position: "-5" gives 0, "1000" gives kLength -
// 1, and "20" is taken as it is.
TEST_F(EnvelopeToolbarTest, TheTimeBoxMovesTheSelectedPointInsideTheLengthInOneStep) {
  SetPoints({{8, 0.5f}, {32, 0.25f}});
  MakeToolbar(0x15FD, true);
  ASSERT_FALSE(mToolbar->TimeBox()->IsEnabled());
  SelectPoint(32, 0.25f);
  ASSERT_TRUE(View().HasSelectedPoint());
  ASSERT_TRUE(mToolbar->TimeBox()->IsEnabled());
  EXPECT_EQ(mToolbar->TimeBox()->CurrentValue(), 32.0f);

  struct TCase {
    const char16_t* mTyped;
    int mTime;
  };
  for (const TCase& c : {TCase{u"-5", 0}, TCase{u"1000", kLength - 1}, TCase{u"20", 20}}) {
    // Each case starts from the same two points, and SelectPoint clears the history, so the step
    // count is read after both.
    SetPoints({{8, 0.5f}, {32, 0.25f}});
    SelectPoint(32, 0.25f);
    const std::string before = Points();
    const int steps = UndoSteps();
    Type(*mToolbar->TimeBox(), c.mTyped);
    EXPECT_EQ(Graph().mCurrentPoint.mTime, c.mTime) << Utf8(TString(c.mTyped));
    EXPECT_TRUE(Envelope().HasPointAt(c.mTime));
    // Nothing may stay at 32, which tells a moved point from a copied one.
    EXPECT_FALSE(Envelope().HasPointAt(32));
    EXPECT_EQ(UndoSteps(), steps + 1);
    mRoot->Undo();
    EXPECT_EQ(Points(), before);
  }
}

// By default the box shows the last position, one less than the length: 64 shows as 63, and typing
// 127 gives a length of 128. With mLengthAsCount the number is the length itself.
TEST_F(EnvelopeToolbarTest, TheLengthBoxShowsTheLastPositionUnlessCountingAndTypesBack) {
  MakeToolbar(0x100, false);
  EXPECT_EQ(mToolbar->LengthBox()->CurrentValue(), 63.0f);
  const int steps = UndoSteps();
  Type(*mToolbar->LengthBox(), u"127");
  EXPECT_EQ(Envelope().mLength.Value(), 128);
  EXPECT_EQ(UndoSteps(), steps + 1);
  mRoot->Undo();
  EXPECT_EQ(Envelope().mLength.Value(), 64);

  View().mLengthAsCount = true;
  // The flag is set directly on the view, so the box has to be refreshed before it shows the new
  // way of counting.
  mToolbar->RefreshLinkedValues();
  EXPECT_EQ(mToolbar->LengthBox()->CurrentValue(), 64.0f);
  Type(*mToolbar->LengthBox(), u"100");
  EXPECT_EQ(Envelope().mLength.Value(), 100);

  View().SetEnvelopes({});
  mToolbar->RefreshLinkedValues();
  EXPECT_EQ(mToolbar->LengthBox()->CurrentValue(), 0.0f);
  EXPECT_FALSE(mToolbar->LengthBox()->IsEnabled());
}

TEST_F(EnvelopeToolbarTest, TheScalingIsOnlyAvailableInLinesMode) {
  struct TCase {
    int mMode;
    std::string mShown;
    bool mEnabled;
  };
  // Lines mode comes last on purpose: the typing after the loop needs the enabled box and the
  // selected point this case leaves behind.
  for (const TCase& c : {TCase{TEnvelope::kPoints, "N/A", false}, TCase{TEnvelope::kCurves, "N/A", false},
                         TCase{TEnvelope::kLines, "0.500", true}}) {
    SetPoints({{8, 0.5f, 0.5f}, {32, 0.25f}}, c.mMode);
    MakeToolbar(0x15FD, true);
    SelectPoint(8, 0.5f);
    ASSERT_TRUE(View().HasSelectedPoint());
    EXPECT_EQ(Shown(*mToolbar->ScalingBox()), c.mShown) << c.mMode;
    EXPECT_EQ(mToolbar->ScalingBox()->IsEnabled(), c.mEnabled) << c.mMode;
  }
  const int steps = UndoSteps();
  Type(*mToolbar->ScalingBox(), u"-0.25");
  EXPECT_EQ(Envelope().GetPointAt(8).mCurve, -0.25f);
  // Typing a scaling changes the point's curve and must leave its value at 0.5.
  EXPECT_EQ(Envelope().GetPointAt(8).mValue, 0.5f);
  EXPECT_EQ(UndoSteps(), steps + 1);
}

TEST_F(EnvelopeToolbarTest, TheInterpolationIsOneStepAndRemembersTheLastTypeWithoutEnvelope) {
  SetPoints({{8, 0.5f}});
  MakeToolbar(0x80, false);
  EXPECT_EQ(mToolbar->InterpolationChooser()->CurrentValue(), TEnvelope::kLines);
  const int steps = UndoSteps();
  {
    // The value is set without a mouse event, so the test opens the scope itself and its closing
    // ends the undo step.
    const TManeuverScope maneuver(mRoot.Get());
    mToolbar->InterpolationChooser()->Value()->SetValue(TEnvelope::kCurves);
  }
  EXPECT_EQ(int(Envelope().mPlayMode.Value()), TEnvelope::kCurves);
  EXPECT_EQ(UndoSteps(), steps + 1);

  View().SetEnvelopes({});
  mToolbar->RefreshLinkedValues();
  // With no envelope to read, the chooser keeps showing the type that was set last, here curves,
  // although it is disabled.
  EXPECT_EQ(mToolbar->InterpolationChooser()->CurrentValue(), TEnvelope::kCurves);
  EXPECT_FALSE(mToolbar->InterpolationChooser()->IsEnabled());

  // A fresh toolbar starts with "Lines".
  MakeToolbar(0x80, false);
  EXPECT_EQ(mToolbar->InterpolationChooser()->CurrentValue(), TEnvelope::kLines);
  EXPECT_FALSE(mToolbar->InterpolationChooser()->IsEnabled());
}

TEST_F(EnvelopeToolbarTest, PresetsStoreByRightClickOnlyWithPointsAndRecallByLeftClick) {
  MakeToolbar(0x800, false);
  TButtonField& field = *mToolbar->PresetButtons();
  ASSERT_EQ(field.ButtonCount(), 6);
  EXPECT_EQ(field.Width(), 6 * 18);
  // Buttons are indexed from 0 and the icons numbered from 1, so index 1 has the icon of preset 2.
  EXPECT_EQ(Utf8(mToolbar->PresetIconName(1)), "Icons/InactivePreset2.bmp");

  // An empty envelope stores nothing.
  Click(*field.ButtonAt(1), true);
  EXPECT_EQ(mPresets->At(1)->PointCount(), 0);
  EXPECT_EQ(Utf8(mToolbar->PresetIconName(1)), "Icons/InactivePreset2.bmp");
  EXPECT_EQ(Utf8(field.ButtonAt(1)->Tooltip()), "No preset stored. Right-click to store a preset.");

  SetPoints({{8, 0.5f}, {40, 1.0f}});
  Click(*field.ButtonAt(1), true);
  EXPECT_EQ(EnvelopePointsText(*mPresets->At(1)), Points());
  EXPECT_EQ(Utf8(mToolbar->PresetIconName(1)), "Icons/Preset2.bmp");
  EXPECT_EQ(Utf8(field.ButtonAt(1)->Tooltip()), "Click to recall the stored preset.");

  // The envelope is given other points first, so that the recall has something to change.
  SetPoints({{0, 0.0f}});
  const int steps = UndoSteps();
  Click(*field.ButtonAt(1));
  EXPECT_EQ(Points(), EnvelopePointsText(*mPresets->At(1)));
  EXPECT_EQ(UndoSteps(), steps + 1);
  // An empty preset recalls nothing.
  Click(*field.ButtonAt(2));
  EXPECT_EQ(UndoSteps(), steps + 1);
}

// The stored length of 16 is taken over, and the bad point is held to it: time 40 becomes 15, the
// last position, and value 3.0 becomes 1.0.
TEST_F(EnvelopeToolbarTest, ARecalledPresetFromThePreferencesIsHeldToTheRanges) {
  MakeToolbar(0x800, false);
  TEnvelope& stored = *mPresets->At(0);
  stored.mLength = 16;
  stored.AddPoints(std::deque<TEnvelopePoint>{{0, 0.5f}, {10, 0.75f}});
  // What a hand-edited preference file can hold.
  stored.PointList().At(1)->SetValue(TEnvelopePoint{40, 3.0f, 0.0f});
  SetPoints({{4, 0.5f}});
  Click(*mToolbar->PresetButtons()->ButtonAt(0));
  EXPECT_EQ(Envelope().mLength.Value(), 16);
  EXPECT_EQ(Points(), EnvelopePointsText(std::vector<TEnvelopePoint>{{0, 0.5f}, {15, 1.0f}}));
}

TEST_F(EnvelopeToolbarTest, TheWholeEnvelopeClipboardCopiesXmlAndRefusesWhatIsNoEnvelope) {
  SetPoints({{8, 0.5f}, {40, 1.0f}}, TEnvelope::kCurves);
  MakeToolbar(0x400, false);
  TControl& copy = *mToolbar->ControlNamed(TString(u"Copy"));
  TControl& paste = *mToolbar->ControlNamed(TString(u"Paste"));
  EXPECT_FALSE(paste.IsEnabled());
  Click(copy);
  ASSERT_FALSE(WholeClipboard().mBytes.empty());
  EXPECT_EQ(mStatus.back(), "Copied current envelope to the clipboard./0");
  {
    const std::string path = ::testing::TempDir() + "WholeEnvelopeClipboard.xml";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before xmllint opens it.
    std::ofstream(path, std::ios::binary) << WholeClipboard().Text();
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << WholeClipboard().Text();
  }
  const std::string copied = WholeClipboard().Text();
  const std::string points = Points();

  // Cut empties the envelope as one step; paste brings it back as one step.
  const int steps = UndoSteps();
  Click(*mToolbar->ControlNamed(TString(u"Cut")));
  EXPECT_EQ(Envelope().PointCount(), 0);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_TRUE(paste.IsEnabled());
  Click(paste);
  EXPECT_EQ(Points(), points);
  EXPECT_EQ(int(Envelope().mPlayMode.Value()), TEnvelope::kCurves);
  EXPECT_EQ(UndoSteps(), steps + 2);

  // Malformed text changes nothing.
  SetPoints({{1, 0.25f}});
  // Counted after SetPoints, so that the comparison below sees steps made by the pastes alone.
  const int kept = UndoSteps();
  // One text is no XML at all, the other is cut off inside its first tag. Neither may change a
  // point or add an undo step.
  for (const std::string& text : {std::string("not xml"), std::string("<?xml version=\"1.0\"?><Envelope")}) {
    WholeClipboard().SetText(text);
    Click(paste);
    EXPECT_EQ(Points(), EnvelopePointsText(std::vector<TEnvelopePoint>{{1, 0.25f}}))
        << text;
    EXPECT_EQ(UndoSteps(), kept) << text;
  }
}

}  // namespace
