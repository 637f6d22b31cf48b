// The envelope graph's context menu: which entries it shows and enables for the envelope, the
// selection, the clipboard, the scroller's bar and the owner's hooks, entries without a bound
// action shown disabled, and a processing entry run as one undo step.

#include "tests/views/envelope_editor/EnvelopeViewTestSupport.h"

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "views/envelope_editor/EnvelopeGraphContextMenu.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Builds the graph's context menu from a binding table the tests fill themselves, and reads which
// entries appear, are enabled or are checked. The state comes from the envelope's selection and
// lock, the clipboard, and the view with its hooks, so a test sets these first and then asks for
// the menu. Entries() gives the whole menu as a map of names, and Entry() picks one entry to query
// or run. These are names of bindings; menu entries may be labelled differently, as "Flip" is
// shown as "Flip Selection".
constexpr const char16_t* kBindingNames[] = {
    u"Cut",       u"Copy",      u"Paste",     u"Paste Continuously",   u"Insert",
    u"Cut Time",  u"Delete Envelope", u"Flip", u"Mirror",              u"Humanize",
    u"Create Random Points",    u"Create Exponential Ramp",            u"Create Linear Ramp",
    u"Create Sine Curve",       u"Lock Zoom", u"Zoom Out Fully",       u"Zoom to Current",
    u"Draw Tool", u"Line Tool"};

class EnvelopeGraphContextMenuTest : public EnvelopeViewTest {
protected:
  void SetUp() override {
    EnvelopeViewTest::SetUp();
    mBindings = new TKeyboardBindings();
    // The category starts without bindings, so menu entries have no action until a test adds some.
    mBindings->AddCategory(TString(kAutomationBindingCategory), typeid(TEnvelopeView));
  }
  void TearDown() override {
    // The bound actions hold a pointer to this fixture, so the table goes before the rest is taken
    // down.
    mBindings = nullptr;
    EnvelopeViewTest::TearDown();
  }
  // Every menu binding runs an action that notes its name.
  void BindAll() {
    for (const char16_t* name : kBindingNames) {
      // The action takes its own copy of this text, as the variable ends with each pass of the
      // loop.
      const std::string text = Utf8(TString(name));
      mBindings->AddBinding(TString(kAutomationBindingCategory), TString(u"Edit"), TString(name),
                            TKeyBindingAction(name, [this, text](uint32_t, bool) { mRan.push_back(text); }),
                            TKeyboardKey(), false);
    }
  }
  // Name → enabled, over the entries and the "Process" sub-menu.
  std::map<std::string, bool> Entries(const TKeyboardBindings* bindings) {
    std::map<std::string, bool> states;
    for (const TPtr<TMenuEntry>& entry : EnvelopeGraphMenuEntries(Graph(), bindings)) {
      states[Utf8(entry->mName)] = entry->IsEnabled();
      for (const TPtr<TMenuEntry>& sub : entry->mSubEntries) {
        states[Utf8(sub->mName)] = sub->IsEnabled();
      }
    }
    return states;
  }
  // The pointer is valid only until the next call, which replaces the list in mKept that keeps the
  // entry alive.
  TMenuEntry* Entry(const std::string& name) {
    mKept = EnvelopeGraphMenuEntries(Graph(), mBindings.Get());
    for (const TPtr<TMenuEntry>& entry : mKept) {
      if (Utf8(entry->mName) == name) {
        return entry.Get();
      }
      for (const TPtr<TMenuEntry>& sub : entry->mSubEntries) {
        if (Utf8(sub->mName) == name) {
          return sub.Get();
        }
      }
    }
    return nullptr;
  }
  // The bare element, without any envelope data, is enough to enable the paste entries.
  void FillClipboard() { mClipboards->Find("EnvelopeSelectionContent")->SetText("<EnvelopeSelectionContent/>"); }

  TPtr<TKeyboardBindings> mBindings;
  TContextMenuEntries mKept;
  std::vector<std::string> mRan;
};

TEST_F(EnvelopeGraphContextMenuTest, EntriesFollowTheEnvelopeTheSelectionAndTheClipboard) {
  BindAll();
  struct TCase {
    const char* mName;
    bool mSelection;
    bool mClip;
    bool mLocked;
    // Names only the entries that matter for the case; others are not compared.
    std::map<std::string, bool> mExpected;
  };
  // "Insert Paste" needs both clipboard content and a selection, so it is enabled in the third
  // case only. Locking disables the entries that edit, yet "Paste" and the "Process" sub-menu
  // itself stay enabled while the sub-menu's entries are off.
  const std::vector<TCase> cases{
      {"empty clipboard, a selection", true, false, false,
       {{"Cut", true}, {"Copy", true}, {"Paste", false}, {"Paste Continuously", false}, {"Insert Paste", false},
        {"Cut Selected Time", true}, {"Flip Selection", true}, {"Create Sine Curve", true}}},
      {"envelope content, no selection", false, true, false,
       {{"Cut", false}, {"Paste", true}, {"Paste Continuously", true}, {"Insert Paste", false},
        {"Delete Envelope", true}, {"Mirror Selection", false}, {"Create Random Points", true}}},
      {"content and a selection", true, true, false, {{"Insert Paste", true}, {"Humanize Selection", true}}},
      {"a locked envelope", true, true, true,
       {{"Cut", false}, {"Paste", true}, {"Insert Paste", false}, {"Delete Envelope", false},
        {"Flip Selection", false}, {"Create Linear Curve", false}, {"Process", true}, {"Draw Tool", true}}},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    // The clipboard outlives a case, so content from the one before has to go first.
    mClipboards->Find("EnvelopeSelectionContent")->mBytes.clear();
    if (testCase.mClip) {
      FillClipboard();
    }
    Envelope().mLocked = testCase.mLocked;
    testCase.mSelection ? Envelope().Selection()->SetRange(4, 12) : Envelope().Selection()->Clear();
    const std::map<std::string, bool> states = Entries(mBindings.Get());
    for (const auto& [name, enabled] : testCase.mExpected) {
      // Stops at a missing entry, since at() on the next line would throw for it.
      ASSERT_TRUE(states.count(name)) << name;
      EXPECT_EQ(states.at(name), enabled) << name;
    }
  }
}

TEST_F(EnvelopeGraphContextMenuTest, ZoomAndLineToolEntriesOnlyWhereTheViewHasThem) {
  BindAll();
  std::map<std::string, bool> states = Entries(mBindings.Get());
  EXPECT_FALSE(states.count("Lock Zoom") || states.count("Zoom Out Fully") || states.count("Zoom To Current"));
  EXPECT_FALSE(states.count("Line Tool"));
  EXPECT_TRUE(states.count("Draw Tool"));

  // A view made with true, together with the line tool hook, brings in the four entries that were
  // absent above.
  MakeView(true);
  View().Callbacks()->mLineTool = [](int) {};
  states = Entries(mBindings.Get());
  for (const char* name : {"Lock Zoom", "Zoom Out Fully", "Zoom To Current", "Line Tool"}) {
    EXPECT_TRUE(states.count(name) && states.at(name)) << name;
  }
  // "Lock Zoom" asks the view when the menu shows it.
  TMenuEntry* lock = Entry("Lock Zoom");
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(lock->IsChecked());
  View().UnlockZoom();
  EXPECT_FALSE(lock->IsChecked());
  View().SetLineTool(true);
  // Replaces the kept list, so the "Lock Zoom" entry fetched above must not be used from here on.
  // The two tools exclude each other.
  EXPECT_TRUE(Entry("Line Tool")->IsChecked());
  EXPECT_FALSE(Entry("Draw Tool")->IsChecked());
}

TEST_F(EnvelopeGraphContextMenuTest, EntriesWithoutABoundActionAreDisabled) {
  // With content and a selection in place, the missing actions are the only reason left for an
  // entry to be disabled.
  FillClipboard();
  Envelope().Selection()->SetRange(2, 6);
  // Covers no table at all and a table that has the category but no bindings; both must give the
  // same menu.
  for (const TKeyboardBindings* bindings : {static_cast<const TKeyboardBindings*>(nullptr),
                                            static_cast<const TKeyboardBindings*>(mBindings.Get())}) {
    for (const auto& [name, enabled] : Entries(bindings)) {
      // "Process" only opens its sub-menu and needs no action of its own.
      EXPECT_EQ(enabled, name == "Process") << name;
    }
  }
  // A bound action enables its entry and runs when chosen.
  mBindings->AddBinding(TString(kAutomationBindingCategory), TString(u"Edit"), TString(u"Copy"),
                        TKeyBindingAction(this, [this](uint32_t, bool) { mRan.push_back("copy"); }),
                        TKeyboardKey(13, TKeyboardKey::kControlModifier), false);
  TMenuEntry* copy = Entry("Copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsEnabled());
  // The entry shows the key of its binding.
  EXPECT_EQ(copy->mKey, TKeyboardKey(13, TKeyboardKey::kControlModifier));
  copy->Invoke();
  EXPECT_EQ(mRan, std::vector<std::string>{"copy"});
  // The clipboard still has content, but only "Copy" has been bound.
  EXPECT_FALSE(Entry("Paste")->IsEnabled());
}

TEST_F(EnvelopeGraphContextMenuTest, AProcessingEntryOnASelectedRangeIsOneUndoStep) {
  mBindings->AddBinding(TString(kAutomationBindingCategory), TString(u"Edit"), TString(u"Flip"),
                        TKeyBindingAction(this, [this](uint32_t, bool) { View().CurrentEnvelope()->Flip(); }),
                        TKeyboardKey(), false);
  // The points at 2, 5 and 9 lie in the range from 2 to 10; the one at 20 lies outside it.
  SetPoints({{2, 0.1f, 0.25f}, {5, 0.4f}, {9, 0.9f, -0.5f}, {20, 0.3f}});
  Envelope().Selection()->SetRange(2, 10);
  const std::string before = Points();
  const int steps = UndoSteps();
  TMenuEntry* flip = Entry("Flip Selection");
  ASSERT_TRUE(flip && flip->IsEnabled());
  {
    // The maneuver ends with the block, so the step is complete before it is counted and undone.
    const TManeuverScope choice(mRoot.Get());
    flip->Invoke();
  }
  EXPECT_NE(Points(), before);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(UndoName(), "Flip in Envelope");
  mRoot->Undo();
  EXPECT_EQ(Points(), before);
}

}  // namespace
