// The "Sample Keyzones" key bindings: the table's rows in order and their scope, and the keys
// pressed on a focused keyzone page: the arrows walk the zones without touching the model,
// select all and both delete keys, the three layout keys, each change one undo step that undo
// takes back exactly; releases, unwanted auto-repeats and a missing page run nothing.

#include "views/instrument/keyzones/SampleSplitMapKeyBindings.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/Window.h"
#include "tests/views/instrument/KeyzoneTestSupport.h"
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"

#include <string>
#include <typeindex>
#include <vector>

namespace {

constexpr int kZoneKeysControl = TKeyboardKey::kControlModifier;
constexpr int kZoneKeysUp = 93;
constexpr int kZoneKeysDown = 94;
constexpr int kZoneKeysLeft = 95;
constexpr int kZoneKeysRight = 96;
constexpr int kZoneKeysDelete = 102;
constexpr int kZoneKeysBack = 103;
constexpr int kZoneKeysA = 11;
constexpr int kZoneKeysD = 14;
constexpr int kZoneKeysE = 15;
constexpr int kZoneKeysL = 22;

class SampleSplitMapKeyBindingsTest : public KeyzoneViewTest {
protected:
  void SetUp() override {
    KeyzoneViewTest::SetUp();
    RegisterSampleKeyzonesKeyBindings(*mWindow->KeyBindings());
  }
  void TearDown() override {
    mPage = nullptr;
    KeyzoneViewTest::TearDown();
  }
  // The page, made and focused on first use.
  TSampleSplitMapView& Page() {
    if (!mPage) {
      mPage = PlaceView(new TSampleSplitMapView(mSong.Get()), {0, 0, 664, 368});
      mPage->TakeFocus();
    }
    return *mPage;
  }
  TSampleSplitMapContainerView& Editor() { return Page().ContentView().Container(); }
  bool Key(int code, int modifiers = 0, int released = 0, int repeat = 0) {
    return mFrame->OnKeyDown(TKeyboardKey(code, modifiers), released, repeat);
  }
  const TKeyboardCategory& Category() const {
    const TKeyboardCategory* category = mWindow->KeyBindings()->FindCategory(TString(u"Sample Keyzones"));
    EXPECT_NE(category, nullptr);
    return *category;
  }
  // Presses the key and expects one undo step of the name that undo takes back exactly; then
  // leaves the zones as before with an empty history.
  void ExpectOneUndoStep(int code, int modifiers, const std::string& name) {
    const std::vector<TZoneSnapshot> before = Zones();
    const int count = Generator().GetSampleCount();
    const int steps = UndoSteps();
    EXPECT_TRUE(Key(code, modifiers));
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(UndoName(), name);
    const std::vector<TZoneSnapshot> after = Zones();
    EXPECT_NE(after, before) << "the key changed something";
    mSong->Undo();
    EXPECT_EQ(Generator().GetSampleCount(), count);
    EXPECT_EQ(Zones(), before) << "undo restores every zone";
    mSong->Redo();
    EXPECT_EQ(Zones(), after);
    mSong->Undo();
    mSong->ClearUndoHistory();
  }

  TPtr<TSampleSplitMapView> mPage;
};

}  // namespace

TEST_F(SampleSplitMapKeyBindingsTest, TheTableHasItsRowsInOrderAndNothingRunsWithoutAPage) {
  const TKeyboardCategory& category = Category();
  EXPECT_EQ(category.Scope(), std::type_index(typeid(TSampleSplitMapView)));
  std::vector<std::string> rows;
  for (int i = 0; i < category.mpKeyBindings->Count(); ++i) {
    const TKeyBinding& binding = *category.mpKeyBindings->At(i);
    rows.push_back(Utf8(binding.mTopic.Value()) + " | " + Utf8(binding.mBinding.Value()) + " | " +
                   Utf8(binding.mKey.ToString()) + " | " + (binding.mAllowsRepeat ? "repeat" : "once"));
  }
  const std::vector<std::string> expected = {
      "Navigation | Select Previous by Note | Left | repeat",
      "Navigation | Select Next by Note | Right | repeat",
      "Navigation | Select Previous by Velocity | Up | repeat",
      "Navigation | Select Next by Velocity | Down | repeat",
      "Edit | Select All | Control + A | once",
      "Edit | Delete Selected | Delete | once",
      "Edit | Delete Selected (2nd) | Back | once",
      "Generate | Drum Kit Map | Control + D | once",
      "Generate | Distributed Range Map | Control + E | once",
      "Generate | Layered Map | Control + L | once",
  };
  EXPECT_EQ(rows, expected);

  // No keyzone page in the instance: every action is a no-op.
  MakeZones({{10, 20, 0, 127}, {30, 40, 0, 127}});
  ASSERT_EQ(TSampleSplitMapView::Current(), nullptr);
  const std::vector<TZoneSnapshot> before = Zones();
  for (int i = 0; i < category.mpKeyBindings->Count(); ++i) {
    const TKeyBinding& binding = *category.mpKeyBindings->At(i);
    ASSERT_FALSE(binding.mAction.IsEmpty()) << Utf8(binding.mBinding.Value());
    binding.mAction(0, false);
  }
  EXPECT_EQ(Zones(), before);
  EXPECT_EQ(Generator().GetSampleCount(), 2);
  EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(SampleSplitMapKeyBindingsTest, TheArrowsWalkTheZonesAndTheDeleteKeysTakeTheSelectionInOneUndoStep) {
  MakeZones({{0, 9, 0, 127}, {20, 29, 0, 63}, {20, 29, 64, 127}, {60, 69, 0, 127}});
  Page();
  const std::vector<TZoneSnapshot> zones = Zones();

  // Without an active zone Right takes the lowest note; then by note and velocity.
  EXPECT_TRUE(Key(kZoneKeysRight));
  EXPECT_EQ(ActiveSampleOf(Editor()), 0);
  EXPECT_TRUE(Key(kZoneKeysRight));
  EXPECT_EQ(ActiveSampleOf(Editor()), 1);
  EXPECT_TRUE(Key(kZoneKeysUp));
  EXPECT_EQ(ActiveSampleOf(Editor()), 2) << "the zone just above";
  EXPECT_TRUE(Key(kZoneKeysDown));
  EXPECT_EQ(ActiveSampleOf(Editor()), 1) << "the zone just below";
  EXPECT_TRUE(Key(kZoneKeysRight, 0, 0, 1));
  EXPECT_EQ(ActiveSampleOf(Editor()), 3) << "navigation follows auto-repeats";
  Key(kZoneKeysLeft, 0, 1, 0);
  EXPECT_EQ(ActiveSampleOf(Editor()), 3) << "a release moves nothing";
  EXPECT_TRUE(Key(kZoneKeysLeft));
  EXPECT_EQ(ActiveSampleOf(Editor()), 1);
  EXPECT_EQ(SelectedSamplesOf(Editor()), (std::vector<int>{1}));
  EXPECT_EQ(Zones(), zones);
  EXPECT_EQ(UndoSteps(), 0) << "selecting is no model change";

  // Delete takes the selected zone's sample.
  ExpectOneUndoStep(kZoneKeysDelete, 0, "Delete Sample");
  EXPECT_EQ(Generator().GetSampleCount(), 4);

  // Control + A selects every zone; Back deletes them all at once.
  EXPECT_TRUE(Key(kZoneKeysA, kZoneKeysControl));
  EXPECT_EQ(SelectedSamplesOf(Editor()), (std::vector<int>{0, 1, 2, 3}));
  Key(kZoneKeysDelete, 0, 1, 0);
  Key(kZoneKeysBack, 0, 0, 1);
  EXPECT_EQ(Generator().GetSampleCount(), 4) << "neither a release nor an auto-repeat deletes";
  EXPECT_EQ(UndoSteps(), 0);
  ExpectOneUndoStep(kZoneKeysBack, 0, "Delete Sample");
}

TEST_F(SampleSplitMapKeyBindingsTest, TheLayoutKeysEachMakeOneUndoStepThatUndoTakesBack) {
  MakeZones({{5, 9, 0, 40}, {50, 52, 41, 127}, {100, 119, 0, 127}});
  Page();
  const struct {
    int mKey;
    const char* mStep;
  } layouts[] = {
      {kZoneKeysD, "Generate Drumkit Sample Map"},
      {kZoneKeysE, "Generate Distributed Range Map"},
      {kZoneKeysL, "Generate Layered Map"},
  };
  const std::vector<TZoneSnapshot> zones = Zones();
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.mStep);
    Key(layout.mKey, kZoneKeysControl, 1, 0);
    EXPECT_EQ(Zones(), zones) << "a release lays out nothing";
    EXPECT_EQ(UndoSteps(), 0);
    ExpectOneUndoStep(layout.mKey, kZoneKeysControl, layout.mStep);
    EXPECT_EQ(Zones(), zones);
  }
}
