/*
 * Checks which shortcut and which context text a control offers for its hint. Each test binds an
 * action function in the main window's key bindings, gives a control an action, and reads back the
 * key and context the control finds for it. The fixture needs a running application with a main
 * window, because the bindings live there.
 */
#include "app/keyboard/KeyboardBindings.h"
#include "gui/widgets/Control.h"
#include "tests/app/ApplicationTestSupport.h"

#include <gtest/gtest.h>

namespace {

class THintScope {};

// Two actions with the same empty body: the tests need distinct functions, since a control is
// matched to its binding by the action it was given.
void HintTestAction(uint32_t, bool) {}
void HintTestOtherAction(uint32_t, bool) {}

class ControlHintTest : public ApplicationTest {
protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    TKeyboardBindings::ForgetStylesheetCheck();
    StartApplication();
    mBindings = ShowMainWindow().KeyBindings();
  }
  void TearDown() override {
    mBindings = nullptr;
    TKeyboardBindings::ForgetStylesheetCheck();
    ApplicationTest::TearDown();
  }

  void Bind(const char16_t* category, TKeyBindingAction::TFunction action, const TKeyboardKey& key) {
    mBindings->AddCategory(TString(category), typeid(THintScope));
    mBindings->AddBinding(TString(category), TString(u"Edit"), TString(u"Something"),
                          TKeyBindingAction(action), key, false);
  }

  // Borrowed from the main window, not owned, so it is cleared before the application is torn
  // down.
  TKeyboardBindings* mBindings = nullptr;
};

TEST_F(ControlHintTest, ContextNamesTheCategoryUnlessItIsExactlyGlobal) {
  struct TCase {
    const char16_t* mCategory;
    const char16_t* mContext;
  };
  for (const TCase& row :
       {TCase{u"Global", u""}, TCase{u"Pattern Editor", u"- when 'Pattern Editor' is focused"},
        TCase{u"global", u"- when 'global' is focused"}}) {
    // Starts every row with fresh bindings; otherwise the same action would still be bound under
    // the previous row's category. The pointer is fetched again after the reset.
    mMainWindow->ResetKeyBindings();
    mBindings = mMainWindow->KeyBindings();
    Bind(row.mCategory, &HintTestAction, TKeyboardKey(11, TKeyboardKey::kControlModifier));
    TPtr<TControl> control = new TControl();
    control->SetKeyBindingAction(&HintTestAction);
    EXPECT_EQ(control->HintKeyContext(), TString(row.mContext))
        << TString(row.mCategory).ToStdString(TString::kEncodingUtf8);
    EXPECT_EQ(control->HintKey(), TKeyboardKey(11, TKeyboardKey::kControlModifier));
  }
}

TEST_F(ControlHintTest, ActionWithoutBindingHasNoKeyEvenWithAFixedKey) {
  Bind(u"Global", &HintTestOtherAction, TKeyboardKey(12, 0));
  TPtr<TControl> control = new TControl();
  control->mFixedKey = TKeyboardKey(30, 0);
  control->SetKeyBindingAction(&HintTestAction);
  // Key code -1 means no key.
  EXPECT_EQ(control->HintKey().KeyCode(), -1) << "the action decides, not the fixed key";

  control->SetKeyBindingAction(nullptr);
  EXPECT_EQ(control->HintKey(), TKeyboardKey(30, 0)) << "without action the fixed key";
  control->SetKeyBindingAction(&HintTestOtherAction);
  EXPECT_EQ(control->HintKey(), TKeyboardKey(12, 0));
}

}  // namespace
