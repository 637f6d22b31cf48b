// The generic slider editor of plug-ins without an editor of their own: the empty text, the
// sliders with the scroll bar and the wheel, the names after the parameter count dropped, the
// position stored by the close box and used again, "Random" against a table for a fixed seed.

#include "views/plugins/GenericAudioPluginEditor.h"

#include "app/windows/WindowImpl.h"
#include "document/Observer.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/Sliders.h"
#include "hosting/host/AudioPluginEditorCreators.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "views/plugins/ThirdPartyPluginEditorCreators.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Tests the slider editor by opening it on a small fake plug-in and driving its dialog with
// simulated mouse and wheel events. The fixture owns one editor, which its Open helper makes on
// first use and returns the dialog's main rack of; the other helpers aim at views by their
// absolute rectangles and list which sliders show. Expectations are read from the rack, from the
// plug-in's own values and from a log of the editor's open state codes. Random draws come from
// generator state shared by all plug-ins, so the test that compares numbers seeds it first.
std::string EditorUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// A plug-in with named parameters that keeps what it is told.
class TGenericTestPlugin : public TAudioPlugin {
public:
  explicit TGenericTestPlugin(int count) { SetCount(count); }
  // Puts every parameter back to 0.5, whatever was applied before. The count and the values are
  // replaced before UpdateParameterValues runs, because the getters of this class read both.
  void SetCount(int count) {
    mCount = count;
    mValues.assign(static_cast<size_t>(count), 0.5f);
    UpdateParameterValues(true, false);
  }
  TString DisplayName() const override { return TString(u"Acme: Tone"); }
  int ParameterCount() const override { return mCount; }
  TAudioPluginParameterInfo ParameterInfo(int index) const override {
    TAudioPluginParameterInfo info;
    info.mName = TString(u"Knob ") + TString(std::to_string(index).c_str());
    info.mValue = 0.5f;
    return info;
  }
  float ParameterValue(int index) const override {
    // After the count has dropped, sliders with higher indices still exist, so an index past the
    // end reads as 0 instead of reaching beyond the vector. Negative indices are not expected.
    return index < mCount ? mValues[static_cast<size_t>(index)] : 0.0f;
  }
  void ApplyParameterValue(int index, float value) override {
    if (index < mCount) {
      mValues[static_cast<size_t>(index)] = value;
    }
  }

protected:
  void Process(float* const*, float* const*, int) override {}

private:
  int mCount = 0;
  std::vector<float> mValues;
};

class TOpenStateLog : public TObserver {
public:
  TOpenStateLog() : TObserver(kThreadRoleGui) {}
  void OnChanged(TObservable*, int code) { mCodes.push_back(code); }
  std::vector<int> mCodes;
};

class GenericAudioPluginEditorTest : public DialogTest {
protected:
  // The base class goes first, then four plain 8 by 8 grey pictures are written under the arrow
  // icon names before a test opens an editor.
  void SetUp() override {
    DialogTest::SetUp();
    for (const char* name : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 8, 8, [](int, int) { return 128; });
    }
  }
  // The editor goes before the base class takes its set-up down, and the GUI role is pumped in
  // between so that work still queued for it runs while that set-up exists.
  void TearDown() override {
    mEditor.reset();
    PumpRole(kThreadRoleGui);
    DialogTest::TearDown();
  }
  // The editor is made for the plug-in of the first call and kept, so a second call in the same
  // test reopens the same editor and does not look at its plug-in argument. The default of -1, -1
  // names no particular position.
  TGenericAudioPluginEditorMainRack& Open(TAudioPlugin& plugin, const TPointT<int>& at = {-1, -1}) {
    if (!mEditor) {
      mEditor = std::make_unique<TGenericAudioPluginEditor>(&plugin);
    }
    mEditor->Open(at, nullptr);
    return *mEditor->Dialog()->MainRack();
  }
  std::vector<int> VisibleSliders(const TGenericAudioPluginEditorMainRack& rack) const {
    std::vector<int> visible;
    for (const TPtr<TAudioPluginEditorSlider>& slider : rack.Sliders()) {
      if (slider->IsVisible()) {
        visible.push_back(slider->ParameterIndex());
      }
    }
    return visible;
  }
  static std::vector<int> Range(int first, int count) {
    std::vector<int> indices;
    for (int i = 0; i < count; ++i) {
      indices.push_back(first + i);
    }
    return indices;
  }
  // The event goes to the dialog's frame at a point 20 pixels in from the view's top left corner,
  // so the view must be larger than that for the wheel to land on it.
  void WheelOver(const TView& view, bool down, int modifiers = 0) {
    TMouseDriver mouse(*mEditor->Dialog()->Frame());
    const TRectT<int> rect = view.AbsoluteRect();
    mouse.Send(rect.mX + 20, rect.mY + 20, down ? kMouseWheelDown : kMouseWheelUp, modifiers);
  }
  void ClickOn(const TView& view) {
    TMouseDriver mouse(*mEditor->Dialog()->Frame());
    const TRectT<int> rect = view.AbsoluteRect();
    mouse.Press(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
    mouse.Release(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
  }

  std::unique_ptr<TGenericAudioPluginEditor> mEditor;
};

TEST_F(GenericAudioPluginEditorTest, APluginWithoutParametersShowsTheTextAndTheRandomButton) {
  const TPtr<TGenericTestPlugin> plugin(new TGenericTestPlugin(0));
  TGenericAudioPluginEditorMainRack& rack = Open(*plugin);
  ASSERT_NE(rack.EmptyText(), nullptr);
  EXPECT_EQ(EditorUtf8(rack.EmptyText()->CurrentText()), "No parameters available.");
  ASSERT_NE(rack.RandomButton(), nullptr);
  EXPECT_EQ(EditorUtf8(rack.RandomButton()->Text()), "Random");
  EXPECT_EQ(rack.ScrollBar(), nullptr);
  EXPECT_TRUE(rack.Sliders().empty());
  EXPECT_EQ(EditorUtf8(mEditor->Dialog()->Title().Value()), "Acme: Tone");
  // Nothing is expected afterwards: the click shows that "Random" copes with a plug-in that has no
  // parameter to move.
  ClickOn(*rack.RandomButton());
}

TEST_F(GenericAudioPluginEditorTest, SixteenParametersScrollByTheWheelOneOrAPageAtATime) {
  const TPtr<TGenericTestPlugin> plugin(new TGenericTestPlugin(16));
  TGenericAudioPluginEditorMainRack& rack = Open(*plugin);
  ASSERT_NE(rack.ScrollBar(), nullptr);
  EXPECT_EQ(rack.ScrollBar()->TotalSize(), 16);
  EXPECT_EQ(rack.ScrollBar()->VisibleSize(), 15);
  EXPECT_EQ(rack.Width(), rack.SliderRack()->Width() + TGenericAudioPluginEditorMainRack::kScrollBarWidth);
  EXPECT_EQ(VisibleSliders(rack), Range(0, 15));

  // With 16 parameters and 15 visible, the first visible index can only be 0 or 1 (16 - 15). One
  // step down therefore shows sliders 1 to 15, and the next has nowhere to go.
  WheelOver(*rack.SliderRack(), true);
  EXPECT_EQ(rack.FirstVisibleIndex(), 1);
  EXPECT_EQ(VisibleSliders(rack), Range(1, 15));
  WheelOver(*rack.SliderRack(), true);
  EXPECT_EQ(rack.FirstVisibleIndex(), 1) << "clamped by the scroll bar";
  WheelOver(*rack.SliderRack(), false, 1);
  EXPECT_EQ(rack.FirstVisibleIndex(), 0) << "a page up, clamped";

  // A second editor beside the fixture's, for a count that fits without scrolling. The plug-in is
  // declared before it and so outlives it.
  const TPtr<TGenericTestPlugin> few(new TGenericTestPlugin(3));
  TGenericAudioPluginEditor other(few.Get());
  other.Open({-1, -1}, nullptr);
  EXPECT_EQ(other.Dialog()->MainRack()->ScrollBar(), nullptr);
  EXPECT_FALSE(other.Dialog()->MainRack()->OnWheelDown(10, 10, 0)) << "no scroll bar, no wheel";
  other.Close();
}

TEST_F(GenericAudioPluginEditorTest, ASliderPastADroppedCountIsNamedByItsIndex) {
  const TPtr<TGenericTestPlugin> plugin(new TGenericTestPlugin(25));
  TGenericAudioPluginEditorMainRack& rack = Open(*plugin);
  EXPECT_EQ(EditorUtf8(rack.Sliders()[20]->Label()->Text()), "Knob 20");
  plugin->SetCount(10);
  // The rack keeps its 25 sliders and only renames them on this notification. Index 20 is now past
  // the count of 10 and gets the fallback name, written without a space, while index 9 still has a
  // name from the plug-in.
  plugin->ParameterValuesChangedObservable().Notify(TObservable::kDidChange);
  EXPECT_EQ(EditorUtf8(rack.Sliders()[20]->Label()->Text()), "Parameter20");
  EXPECT_EQ(EditorUtf8(rack.Sliders()[9]->Label()->Text()), "Knob 9");
}

TEST_F(GenericAudioPluginEditorTest, TheCloseBoxStoresThePositionAndReopeningUsesIt) {
  const TPtr<TGenericTestPlugin> plugin(new TGenericTestPlugin(2));
  TOpenStateLog log;
  Open(*plugin);
  TObservableBaseType<TPointT<int>> stored{TPointT<int>{-1, -1}};
  // Attached only after the first opening, so the -1, -1 inside can be replaced by nothing but the
  // closing below.
  mEditor->SetStoredPositionValue(&stored);
  mEditor->OpenStateObservable().AddNotifier(&log, &TOpenStateLog::OnChanged);
  ASSERT_TRUE(mEditor->IsOpen());
  mEditor->Dialog()->NativeWindow()->SetPosition({300, 200});
  // Read back from the dialog instead of taking 300, 200 for granted; the later checks compare
  // with what the dialog itself reports.
  const TPointT<int> position = mEditor->Dialog()->GetScreenPosition();
  ASSERT_TRUE(mEditor->Dialog()->RequestClose());
  EXPECT_FALSE(mEditor->IsOpen());
  EXPECT_EQ(stored.Value(), position);
  EXPECT_EQ(mEditor->StoredPosition(), position);
  // The log was added while the editor was already open, so the single pair of 2 and 3 belongs to
  // the closing.
  EXPECT_EQ(log.mCodes, (std::vector<int>{0, 2, 3}));

  // No position is passed here, so the one the dialog shows can only come from the stored value.
  Open(*plugin);
  EXPECT_EQ(mEditor->Dialog()->GetScreenPosition(), position);
  // The editor lives on until TearDown, while the stored value and the log are locals of this
  // test. It is closed and the notifier removed before they go out of scope.
  mEditor->Close();
  EXPECT_FALSE(mEditor->IsOpen());
  mEditor->OpenStateObservable().RemoveNotifier(&log, &TOpenStateLog::OnChanged);
}

TEST_F(GenericAudioPluginEditorTest, RandomMovesEachParameterATenthTowardsTheSharedGenerator) {
  const TPtr<TGenericTestPlugin> plugin(new TGenericTestPlugin(4));
  TGenericAudioPluginEditorMainRack& rack = Open(*plugin);
  // Seeded after the editor is open and directly before the click, since any draw in between would
  // shift the whole table.
  TAudioPlugin::SetRandomState(1);
  ClickOn(*rack.RandomButton());
  // From the generator state' = (12345 - state * 1043968403) mod 2^31, starting at 1.
  const float golden[] = {0.50138701f, 0.46757413f, 0.48086515f, 0.50345339f};
  // The parameters start at 0.5 and draw in index order. For the first, state 1 becomes
  // 1103527590, which is about 0.51387 of 2^31, and 0.5 + 0.1 * (0.51387 - 0.5) gives 0.501387.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(plugin->CachedParameterValue(i), golden[i], 1e-6f) << i;
    EXPECT_NEAR(plugin->ParameterValue(i), golden[i], 1e-6f) << "passed to the plug-in";
  }
  EXPECT_NE(TAudioPlugin::RandomState(), 1u) << "the state is shared and moves on";
}

}  // namespace

namespace {

TEST_F(GenericAudioPluginEditorTest, PluginsWithoutAnEditorOfTheirOwnGetTheSliderEditor) {
  InstallThirdPartyPluginEditorCreators();
  const TGenericEditorCreator creator = InstalledGenericEditorCreator();
  ASSERT_NE(creator, nullptr);
  const TPtr<TGenericTestPlugin> plugin(new TGenericTestPlugin(2));
  // The creator returns a raw pointer that the caller owns, hence the unique_ptr; the cast then
  // tells which kind of editor was made.
  const std::unique_ptr<TAudioPluginEditor> editor(creator(*plugin));
  EXPECT_NE(dynamic_cast<TGenericAudioPluginEditor*>(editor.get()), nullptr);
  RemoveThirdPartyPluginEditorCreators();
  EXPECT_EQ(InstalledGenericEditorCreator(), nullptr);
}

}  // namespace
