/*
 * Tests the document of keyboard bindings: how stored keys merge with registered defaults, how
 * conflicts are settled, how a key press finds its actions and how the document is written and
 * read back. Most tests follow one order: load stored XML if there is any, add categories and
 * bindings in code, then resolve conflicts, which drops stale entries and clears keys that may not
 * stay. Each category is tied to a scope type, and invoking a key with a scope runs that
 * category's matching actions. The actions append to one shared list of calls, which the tests
 * then compare.
 */
#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/KeyboardLayout.h"
#include "app/keyboard/KeyboardTranslator.h"
#include "app/keyboard/PianoKeys.h"
#include "app/platform/x11/XkbKeyboardLayout.h"
#include "base/files/File.h"
#include "base/folders/KnownFolders.h"
#include "tests/app/AppTestSupport.h"
#include "tests/base/EnvironmentSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The two scope classes stay empty because only their typeid is used, to tie a category to a scope
// and to pick it again on a key press.
class TScopeA {};
class TScopeB {};

// Key codes as the key code tables give them; KeyCodeForScanCode must keep agreeing with these
// numbers.
constexpr int32_t kKeyA = 11;
constexpr int32_t kKeyB = 12;
constexpr int32_t kKeyUp = 93;
constexpr int32_t kKeyF1 = 72;
constexpr int32_t kShift = TKeyboardKey::kShiftModifier;
constexpr int32_t kControl = TKeyboardKey::kControlModifier;
constexpr int32_t kAlt = TKeyboardKey::kAltModifier;

// Every call an action hears, as "<name> <kind> <repeat>".
std::vector<std::string> gBindingCalls;

// An action target that notes each call under its own name. Its actions hold the object's address,
// so it has to outlive the bindings that use them.
class TRecordingTarget {
public:
  explicit TRecordingTarget(std::string name) : mName(std::move(name)) {}
  void Run(uint32_t kind, bool isRepeat) {
    gBindingCalls.push_back(mName + " " + std::to_string(kind) + (isRepeat ? " repeat" : ""));
  }
  // Same signature as Run but another method, needed to show that two actions on one object can
  // still differ.
  void Other(uint32_t, bool) {}
  // Builds a new action on each call. Such actions compare equal because they wrap the same object
  // and method.
  TKeyBindingAction Action() { return TKeyBindingAction(this, &TRecordingTarget::Run); }

private:
  std::string mName;
};

// Plain functions have no object to hold a name, which is why the list of calls is a global.
void PlainUndo(uint32_t, bool) { gBindingCalls.push_back("plain undo"); }
void PlainRedo(uint32_t, bool) {}

// A windowing start-up with a US layout, so that keys have their text form.
class KeyboardBindingsTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    std::unique_ptr<TXkbKeyboardLayout> layout = TXkbKeyboardLayout::Compile("us");
    // A failed assertion here ends SetUp and makes gtest skip the test body, so no test runs
    // without a layout.
    ASSERT_TRUE(layout);
    InstallKeyboardLayout(std::move(layout));
    TKeyboardTranslator::CreateSingleton();
    // The result of the stylesheet check is remembered across documents. It is dropped here and
    // again in TearDown so that it does not leak from one test into the next.
    TKeyboardBindings::ForgetStylesheetCheck();
    gBindingCalls.clear();
  }
  void TearDown() override {
    // Released here and not left to the destructor: mTargets is declared after mBindings and so
    // would be destroyed before it, leaving the bindings with actions on dead targets.
    mBindings = nullptr;
    TKeyboardBindings::ForgetStylesheetCheck();
    TKeyboardTranslator::DestroyInstance();
    InstallKeyboardLayout(nullptr);
    AppFrameworkTest::TearDown();
  }

  // Creates the document on first use. Tests that loop over cases set mBindings to null and get an
  // empty document from the next call.
  TKeyboardBindings& Bindings() {
    if (!mBindings) {
      mBindings = new TKeyboardBindings();
    }
    return *mBindings;
  }
  // Registers a binding under the fixed topic "Topic", with a target of the same name as the
  // binding, so that an entry in the list of calls tells which binding ran.
  TKeyBinding* Add(const char16_t* category, const char16_t* name, const TKeyboardKey& key, bool repeat = true) {
    // The targets are held by pointer, so their addresses stay valid while the vector grows.
    TRecordingTarget* target = mTargets.emplace_back(std::make_unique<TRecordingTarget>(Utf8(name))).get();
    return Bindings().AddBinding(TString(category), TString(u"Topic"), TString(name), target->Action(), key, repeat);
  }
  void LoadText(const std::string& xml) { Bindings().LoadFromXmlMemory(xml.data(), xml.size()); }
  std::string Written() {
    std::vector<uint8_t> bytes;
    Bindings().SaveToXmlMemory(bytes, 0);
    return std::string(bytes.begin(), bytes.end());
  }
  TKeyboardKey KeyOf(const char16_t* category, const char16_t* name) {
    return Bindings().KeyOf(TString(category), TString(u"Topic"), TString(name));
  }
  static std::string Utf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
  static std::string Text(const TKeyboardKey& key) { return Utf8(key.ToString()); }
  // Looks the code up by the key's position, so it follows the scan code table and needs no
  // constant here.
  static int32_t LetterZ() { return KeyCodeForScanCode(kScanZ); }

  // A stored document of one category and its bindings (name, key text).
  // The category element is "KeyboardCategory" as written, or "Category" as older files have it.
  static std::string StoredDocument(const std::string& category,
                                    const std::vector<std::pair<std::string, std::string>>& bindings,
                                    const std::string& element = "KeyboardCategory") {
    // The texts go into the XML unescaped, so names and keys passed in must not contain characters
    // such as < or &.
    std::string xml = "<?xml version=\"1.0\"?>\n<KeyboardBindings doc_version=\"0\"><Categories><" + element +
                      "><Identifier>" + category + "</Identifier><KeyBindings>";
    for (const auto& [name, key] : bindings) {
      // An empty key text gives an empty Key element, which stands for a binding that the user has
      // cleared.
      xml += "<KeyBinding><Topic>Topic</Topic><Binding>" + name + "</Binding><Key>" + key + "</Key></KeyBinding>";
    }
    return xml + "</KeyBindings></" + element + "></Categories></KeyboardBindings>";
  }

  TPtr<TKeyboardBindings> mBindings;
  // Grows until the test ends, even if the document is replaced in between, so targets of earlier
  // documents stay alive too.
  std::vector<std::unique_ptr<TRecordingTarget>> mTargets;
};

// Three bindings meet their stored state: one stored without a key, one stored with another key
// and one not stored at all. Only the last may take the default passed at registration.
TEST_F(KeyboardBindingsTest, StoredKeysSurviveRegistrationAndOnlyNewBindingsGetTheirDefault) {
  LoadText(StoredDocument("Global", {{"Cleared", ""}, {"Changed", "Control + B"}}));
  // Written in another case than the stored "Global", so the lookup must ignore case to find the
  // category and not add a second one.
  Bindings().AddCategory(TString(u"global"), typeid(TScopeA));
  Add(u"Global", u"cleared", TKeyboardKey(kKeyA, kControl));
  Add(u"Global", u"Changed", TKeyboardKey(kKeyA, kAlt));
  Add(u"Global", u"New", TKeyboardKey(kKeyF1, 0));
  Bindings().ResolveConflicts();

  // A key code of -1 means no key. An empty stored key must not be mistaken for a missing entry,
  // or the default Control + A would come back.
  EXPECT_EQ(KeyOf(u"Global", u"Cleared").KeyCode(), -1) << "a key the user cleared stays cleared";
  EXPECT_EQ(Text(KeyOf(u"Global", u"Changed")), "Control + B");
  EXPECT_EQ(Text(KeyOf(u"Global", u"New")), "F1");
  TKeyboardCategory* category = Bindings().FindCategory(TString(u"GLOBAL"));
  ASSERT_NE(category, nullptr);
  // Case is treated differently on the two levels: a binding takes over the spelling from the
  // code, while a category keeps the stored one.
  EXPECT_EQ(category->mpKeyBindings->At(0)->mBinding.Value(), TString(u"cleared")) << "the registered spelling";
  EXPECT_EQ(category->mIdentifier.Value(), TString(u"Global")) << "the category keeps its identifier";
}

TEST_F(KeyboardBindingsTest, FilesWithEitherCategoryElementAreReadAndKeyboardCategoryIsWritten) {
  for (const char* element : {"KeyboardCategory", "Category"}) {
    SCOPED_TRACE(element);
    // Starts each element name with an empty document, so the second pass cannot profit from what
    // the first one loaded.
    mBindings = nullptr;
    LoadText(StoredDocument("Global", {{"Changed", "Control + B"}}, element));
    ASSERT_EQ(Bindings().Categories().Count(), 1);
    Bindings().AddCategory(TString(u"Global"), typeid(TScopeA));
    Add(u"Global", u"Changed", TKeyboardKey(kKeyA, kAlt));
    Bindings().ResolveConflicts();
    EXPECT_EQ(Text(KeyOf(u"Global", u"Changed")), "Control + B") << "the stored key wins over the default";
    const std::string written = Written();
    EXPECT_NE(written.find("<KeyboardCategory>"), std::string::npos) << written;
    // The closing bracket in the search text matters: "<Categories>" is expected in the output and
    // must not match.
    EXPECT_EQ(written.find("<Category>"), std::string::npos) << written;
  }
}

// The stored document holds a category that no code registers and, inside a registered category, a
// binding that no code registers. Both must be gone after the conflicts are resolved.
TEST_F(KeyboardBindingsTest, StaleCategoriesAndBindingsVanishAndAreNotWritten) {
  const std::string stored = "<?xml version=\"1.0\"?>\n<KeyboardBindings doc_version=\"0\"><Categories>"
                             "<Category><Identifier>Gone Editor</Identifier><KeyBindings><KeyBinding><Topic>T</Topic>"
                             "<Binding>Zap</Binding><Key>F5</Key></KeyBinding></KeyBindings></Category>"
                             "<Category><Identifier>Global</Identifier><KeyBindings><KeyBinding><Topic>Topic</Topic>"
                             "<Binding>Retired</Binding><Key>F6</Key></KeyBinding></KeyBindings></Category>"
                             "</Categories></KeyboardBindings>";
  LoadText(stored);
  ASSERT_EQ(Bindings().Categories().Count(), 2);
  // Loading alone does not claim a category, and an unclaimed one stays in the document until
  // ResolveConflicts, as the count of 2 above shows.
  EXPECT_FALSE(Bindings().FindCategory(TString(u"Gone Editor"))->IsClaimed());

  Bindings().AddCategory(TString(u"Global"), typeid(TScopeA));
  Add(u"Global", u"Undo", TKeyboardKey(kKeyA, kControl));
  Bindings().ResolveConflicts();

  EXPECT_EQ(Bindings().CategoryIdentifiers(), (TStringDeque{TString(u"Global")}));
  // One binding remains although two were known: the stored "Retired" was never registered, so it
  // does not count.
  ASSERT_EQ(Bindings().FindCategory(TString(u"Global"))->mpKeyBindings->Count(), 1);
  const std::string written = Written();
  EXPECT_EQ(written.find("Gone Editor"), std::string::npos) << written;
  EXPECT_EQ(written.find("Retired"), std::string::npos) << written;
  EXPECT_NE(written.find("<Binding>Undo</Binding>"), std::string::npos) << written;
}

TEST_F(KeyboardBindingsTest, SameKeyTwiceInOneCategory) {
  struct TCase {
    const char16_t* mCategory;
    bool mEarlierKeeps;
  };
  // Only the exact identifier "Global" keeps the earlier binding.
  for (const TCase& c : {TCase{u"Sample Editor", false}, TCase{u"Global", true}, TCase{u"global", false}}) {
    mBindings = nullptr;
    Bindings().AddCategory(TString(c.mCategory), typeid(TScopeA));
    Add(c.mCategory, u"Earlier", TKeyboardKey(kKeyA, kControl));
    Add(c.mCategory, u"Later", TKeyboardKey(kKeyA, kControl));
    Bindings().ResolveConflicts();
    // Exactly one of the two bindings keeps the key. In an ordinary category the later
    // registration wins and the earlier one is cleared.
    EXPECT_EQ(KeyOf(c.mCategory, u"Earlier").KeyCode() != -1, c.mEarlierKeeps) << Utf8(TString(c.mCategory));
    EXPECT_EQ(KeyOf(c.mCategory, u"Later").KeyCode() != -1, !c.mEarlierKeeps) << Utf8(TString(c.mCategory));
  }
}

// Registers the same two categories in both orders and expects the same outcome, so the result
// must not hang on which binding was seen first.
TEST_F(KeyboardBindingsTest, AGlobalBindingWinsOverAnyOtherCategoryWhateverTheOrder) {
  for (const bool globalFirst : {true, false}) {
    mBindings = nullptr;
    const auto addGlobal = [&] {
      Bindings().AddCategory(TString(u"Global"), typeid(TScopeA));
      Add(u"Global", u"Save", TKeyboardKey(kKeyB, kControl));
    };
    const auto addEditor = [&] {
      Bindings().AddCategory(TString(u"Editor"), typeid(TScopeB));
      Add(u"Editor", u"Bounce", TKeyboardKey(kKeyB, kControl));
      Add(u"Editor", u"Other", TKeyboardKey(kKeyB, kAlt));
    };
    if (globalFirst) {
      addGlobal();
      addEditor();
    } else {
      addEditor();
      addGlobal();
    }
    Bindings().ResolveConflicts();
    EXPECT_EQ(Text(KeyOf(u"Global", u"Save")), "Control + B") << globalFirst;
    // The editor's binding loses its key but stays in the document, without a key.
    EXPECT_EQ(KeyOf(u"Editor", u"Bounce").KeyCode(), -1) << globalFirst;
    EXPECT_EQ(Text(KeyOf(u"Editor", u"Other")), "Alt + B") << "other modifiers are another key";
  }
}

// Resolving conflicts also clears keys that a binding may not have at all, even when nothing else
// uses them.
TEST_F(KeyboardBindingsTest, ForbiddenKeysAreCleared) {
  // Looked up in the key code table by its scan code, like the letter Z below.
  const int32_t kTab = KeyCodeForScanCode(kScanTab);
  const int32_t z = LetterZ();
  struct TCase {
    TKeyboardKey mKey;
    bool mNoteKeys;
    bool mKept;
  };
  const TCase cases[] = {
      {TKeyboardKey(kTab, kAlt), false, false},           // a system shortcut
      {TKeyboardKey(kKeyUp, kShift), false, false},       // Shift + Up runs Up's binding
      {TKeyboardKey(kKeyUp, kShift | kAlt), false, false},
      {TKeyboardKey(kKeyUp, kControl | kShift), false, true},
      {TKeyboardKey(z, 0), true, false},                  // plays a note
      {TKeyboardKey(z, kControl), true, true},
      {TKeyboardKey(z, 0), false, true},
  };
  for (const TCase& c : cases) {
    mBindings = nullptr;
    // Set before the conflicts are resolved, because it decides whether a bare letter is free. Z
    // alone is cleared with note keys on and kept with them off, while Control + Z is kept even
    // with them on.
    Bindings().SetUsesNoteKeys(c.mNoteKeys);
    Bindings().AddCategory(TString(u"Editor"), typeid(TScopeA));
    Add(u"Editor", u"Key", c.mKey);
    Bindings().ResolveConflicts();
    EXPECT_EQ(KeyOf(u"Editor", u"Key").KeyCode() != -1, c.mKept)
        << Text(c.mKey) << " note keys " << c.mNoteKeys;
  }
}

// ResolveConflicts is left out on purpose: "up" and "up once" share a key, and in a category other
// than "Global" resolving would clear the earlier one.
TEST_F(KeyboardBindingsTest, InvokeRunsEveryMatchOfTheScopesCategory) {
  Bindings().AddCategory(TString(u"Editor"), typeid(TScopeA));
  Bindings().AddCategory(TString(u"Other"), typeid(TScopeB));
  Add(u"Editor", u"up", TKeyboardKey(kKeyUp, 0), true);
  Add(u"Editor", u"up once", TKeyboardKey(kKeyUp, 0), false);
  Add(u"Editor", u"control up", TKeyboardKey(kKeyUp, kControl), true);
  Add(u"Other", u"other up", TKeyboardKey(kKeyUp, 0), true);

  struct TCase {
    TKeyboardKey mKey;
    uint32_t mKind;
    bool mRepeat;
    std::vector<std::string> mCalls;
  };
  // A repeat skips the binding registered without repeat, so just "up" runs. Shift or Shift + Alt
  // with Up falls back to the plain Up bindings, but Shift + Control + Up does not and runs
  // nothing.
  const TCase cases[] = {
      {TKeyboardKey(kKeyUp, 0), 0, false, {"up 0", "up once 0"}},
      {TKeyboardKey(kKeyUp, 0), 0, true, {"up 0 repeat"}},
      {TKeyboardKey(kKeyUp, 0), 1, false, {"up 1", "up once 1"}},
      {TKeyboardKey(kKeyUp, kShift), 0, false, {"up 0", "up once 0"}},
      {TKeyboardKey(kKeyUp, kShift | kAlt), 0, false, {"up 0", "up once 0"}},
      {TKeyboardKey(kKeyUp, kShift | kControl), 0, false, {}},
      {TKeyboardKey(kKeyUp, kControl), 0, false, {"control up 0"}},
      {TKeyboardKey(105, 0), 0, false, {}},  // a modifier key runs nothing
  };
  for (const TCase& c : cases) {
    gBindingCalls.clear();
    // The kind goes through to the action unchanged, which is why the expected texts end in 0 or
    // 1. The "Other" category binds the same key but belongs to another scope, so its call never
    // appears.
    const bool ran = Bindings().InvokeBindings(typeid(TScopeA), c.mKey, c.mKind, c.mRepeat);
    EXPECT_EQ(gBindingCalls, c.mCalls) << Text(c.mKey) << " kind " << c.mKind << " repeat " << c.mRepeat;
    // The return value tells whether at least one action ran, so a caller can pass an unused key
    // on.
    EXPECT_EQ(ran, !c.mCalls.empty());
  }
  EXPECT_FALSE(Bindings().InvokeBindings(typeid(int), TKeyboardKey(kKeyUp, 0), 0, false)) << "a scope without category";
}

// Both categories use the same scope type and the same key. The one added later replaces the
// earlier for this scope, so "first" must not be heard as well.
TEST_F(KeyboardBindingsTest, TheLastCategoryOfAScopeIsTheOneThatRuns) {
  Bindings().AddCategory(TString(u"First"), typeid(TScopeA));
  Bindings().AddCategory(TString(u"Second"), typeid(TScopeA));
  Add(u"First", u"first", TKeyboardKey(kKeyA, 0));
  Add(u"Second", u"second", TKeyboardKey(kKeyA, 0));
  EXPECT_TRUE(Bindings().InvokeBindings(typeid(TScopeA), TKeyboardKey(kKeyA, 0), 0, false));
  EXPECT_EQ(gBindingCalls, (std::vector<std::string>{"second 0"}));
}

// Lookups by action depend on actions being comparable, so the test first settles when two actions
// are equal and then searches the document with freshly built ones.
TEST_F(KeyboardBindingsTest, ActionsAreTheSameWhenTheyWrapTheSameTarget) {
  TRecordingTarget first("first"), second("second");
  EXPECT_TRUE(first.Action() == first.Action());
  EXPECT_FALSE(first.Action() == second.Action());
  EXPECT_FALSE(first.Action() == TKeyBindingAction(&first, &TRecordingTarget::Other));
  EXPECT_TRUE(TKeyBindingAction(&PlainUndo) == TKeyBindingAction(&PlainUndo));
  EXPECT_FALSE(TKeyBindingAction(&PlainUndo) == TKeyBindingAction(&PlainRedo));
  int token = 0;
  // Two separate lambdas have different types and cannot be compared. The address passed along
  // decides, so equal tokens make equal actions.
  EXPECT_TRUE(TKeyBindingAction(&token, [](uint32_t, bool) {}) == TKeyBindingAction(&token, [](uint32_t, bool) {}));
  EXPECT_TRUE(TKeyBindingAction(nullptr).IsEmpty());

  // Asked before any category exists, so the lookup has to cope with an empty document.
  EXPECT_EQ(Bindings().KeyOf(TString(u"Global"), TString(u"Topic"), TString(u"Undo")).KeyCode(), -1)
      << "a document without categories has no keys";
  // "Editor" comes before "Global", so finding the plain function's key means searching past the
  // first category.
  Bindings().AddCategory(TString(u"Editor"), typeid(TScopeB));
  Bindings().AddCategory(TString(u"Global"), typeid(TScopeA));
  Bindings().AddBinding(TString(u"Global"), TString(u"Edit"), TString(u"Undo"), TKeyBindingAction(&PlainUndo),
                        TKeyboardKey(kKeyA, kControl), false);
  Bindings().AddBinding(TString(u"Editor"), TString(u"Edit"), TString(u"Bounce"), second.Action(),
                        TKeyboardKey(kKeyB, kAlt), false);
  EXPECT_EQ(Text(Bindings().KeyOfFunction(&PlainUndo)), "Control + A");
  EXPECT_EQ(Text(Bindings().KeyOfAction(second.Action())), "Alt + B");
  // An action that was never bound gives a key code of -1, and its category below comes back
  // empty.
  EXPECT_EQ(Bindings().KeyOfFunction(&PlainRedo).KeyCode(), -1);
  EXPECT_EQ(Bindings().CategoryOfAction(TKeyBindingAction(&PlainUndo)), TString(u"Global"));
  EXPECT_EQ(Bindings().CategoryOfAction(second.Action()), TString(u"Editor"));
  EXPECT_TRUE(Bindings().CategoryOfAction(first.Action()).IsEmpty());
  // Category, topic and name are all matched without regard to case.
  EXPECT_EQ(Text(Bindings().KeyOf(TString(u"global"), TString(u"EDIT"), TString(u"undo"))), "Control + A");
}

// The first argument is a binding to leave out of the search, as when asking which other binding
// already has a key. ResolveConflicts is not called, because it would take Control + B away from
// the mixer.
TEST_F(KeyboardBindingsTest, FindBindingByKeySearchesTheCategoryThenGlobal) {
  Bindings().AddCategory(TString(u"Editor"), typeid(TScopeA));
  Bindings().AddCategory(TString(u"Mixer"), typeid(TScopeB));
  Bindings().AddCategory(TString(u"Global"), typeid(TScopeA));
  // Carries a character besides key code and modifiers, while the key searched for below has none.
  // The two must still match.
  TKeyBinding* editor = Add(u"Editor", u"editor", TKeyboardKey(kKeyA, kControl, u'a'));
  TKeyBinding* mixer = Add(u"Mixer", u"mixer", TKeyboardKey(kKeyB, kControl));
  TKeyBinding* global = Add(u"Global", u"global", TKeyboardKey(kKeyB, kControl));

  const TKeyboardKey controlA(kKeyA, kControl), controlB(kKeyB, kControl);
  EXPECT_EQ(Bindings().FindBindingByKey(nullptr, TString(u"Editor"), controlA), editor) << "the character is ignored";
  EXPECT_EQ(Bindings().FindBindingByKey(editor, TString(u"Editor"), controlA), nullptr);
  // The mixer has this key too, but a search from the editor looks in its own category and in
  // "Global", so it finds the global binding.
  EXPECT_EQ(Bindings().FindBindingByKey(nullptr, TString(u"Editor"), controlB), global);
  // The category's own binding is preferred to the global one with the same key.
  EXPECT_EQ(Bindings().FindBindingByKey(nullptr, TString(u"Mixer"), controlB), mixer);
  EXPECT_EQ(Bindings().FindBindingByKey(global, TString(u"Global"), controlB), mixer) << "Global searches all";
  // A key that is no key must find nothing.
  EXPECT_EQ(Bindings().FindBindingByKey(nullptr, TString(u"Global"), TKeyboardKey()), nullptr);
}

TEST_F(KeyboardBindingsTest, PianoKeysFollowTheLetterRows) {
  EXPECT_EQ(KeyToPianoNote(TKeyboardKey(KeyCodeForScanCode(kScanZ), 0)), 0);
  EXPECT_EQ(KeyToPianoNote(TKeyboardKey(KeyCodeForScanCode(kScanM), 0)), 11);
  EXPECT_EQ(KeyToPianoNote(TKeyboardKey(KeyCodeForScanCode(kScanQ), 0)), 12);
  EXPECT_EQ(KeyToPianoNote(TKeyboardKey(KeyCodeForScanCode(kScanI), 0)), 24);
  EXPECT_EQ(KeyToPianoNote(TKeyboardKey(KeyCodeForScanCode(kScanZ), kShift)), -1);
  EXPECT_EQ(KeyToPianoNote(TKeyboardKey(kKeyF1, 0)), -1);
  EXPECT_EQ(KeyToPianoNote(TKeyboardKey()), -1);
}

// ---- the file

class KeyBindingsFileTest : public KeyboardBindingsTest {
protected:
  void SetUp() override {
    // Set before the base SetUp and released after the base TearDown, so the resource folder is
    // known during the whole start-up and shutdown.
    mResources = std::make_unique<TScopedVariable>(kResourceDirectoryVariable,
                                                   std::string(LUMBO_SOURCE_DIR) + "/resources");
    KeyboardBindingsTest::SetUp();
  }
  void TearDown() override {
    KeyboardBindingsTest::TearDown();
    mResources.reset();
  }

  // Registers the same categories and bindings, in the same order, on whichever document it is
  // given, so two documents can be compared byte by byte after saving. A stored file must be
  // loaded before this call, since registration is where stored keys meet the defaults.
  void Register(TKeyboardBindings& bindings) {
    // Note keys are in use, but the Z bindings below carry modifiers and so keep their keys.
    bindings.SetUsesNoteKeys(true);
    bindings.AddCategory(TString(u"Global"), typeid(TScopeA));
    bindings.AddBinding(TString(u"Global"), TString(u"Edit"), TString(u"Undo"), TKeyBindingAction(&PlainUndo),
                        TKeyboardKey(LetterZ(), kControl), false);
    bindings.AddBinding(TString(u"Global"), TString(u"Edit"), TString(u"Redo"), TKeyBindingAction(&PlainRedo),
                        TKeyboardKey(LetterZ(), kControl | kShift), false);
    bindings.AddCategory(TString(u"Sample Editor"), typeid(TScopeB));
    // The name contains characters that XML reserves, so saving has to escape them and loading has
    // to restore them.
    bindings.AddBinding(TString(u"Sample Editor"), TString(u"Selection"), TString(u"Delete <Selected> & more"),
                        TKeyBindingAction(&PlainUndo), TKeyboardKey(TKeyboardKey::DeleteKeyCode(), 0), true);
    bindings.AddBinding(TString(u"Sample Editor"), TString(u"Selection"), TString(u"Unassigned"),
                        TKeyBindingAction(&PlainRedo), TKeyboardKey(), true);
    // Has a real default (the code after F1), so a test can clear it and see whether the default
    // wrongly returns.
    bindings.AddBinding(TString(u"Sample Editor"), TString(u"Selection"), TString(u"Cleared By User"),
                        TKeyBindingAction(&PlainRedo), TKeyboardKey(kKeyF1 + 1, 0), true);
    bindings.ResolveConflicts();
  }

  // Runs a shell command and returns its output, error stream included, followed by a line "exit"
  // and the status. Callers look for "exit 0"; the number is the raw status from pclose, so a
  // program that ends with 1 shows as 256. If the pipe cannot be opened, the result is empty and
  // the search fails.
  static std::string Run(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
      char buffer[4096];
      while (size_t read = std::fread(buffer, 1, sizeof(buffer), pipe)) {
        output.append(buffer, read);
      }
      output += "\nexit " + std::to_string(::pclose(pipe));
    }
    return output;
  }

  std::unique_ptr<TScopedVariable> mResources;
};

// Takes a document through the whole cycle of register, clear one key, save, load into a second
// document, register again and save again. The outside tools xmllint and xsltproc then judge the
// file.
TEST_F(KeyBindingsFileTest, ASavedDocumentLoadsBackEqualAndRendersWithTheStylesheet) {
  Register(Bindings());
  TKeyBinding* cleared =
      Bindings().FindCategory(TString(u"Sample Editor"))->FindBinding(TString(u"Selection"), TString(u"Cleared By User"));
  ASSERT_TRUE(cleared && cleared->HasKey());
  // Done after the conflicts are resolved, as a user's change would be, so the empty key is what
  // gets saved.
  cleared->mKey.Assign(TKeyboardKey());
  const TString path = KeyBindingsFilePath();
  Bindings().SaveToXmlFile(path, 0);
  const std::string file = Utf8(path);
  const std::string text = ReadTextFile(file);
  EXPECT_NE(text.find("<?xml-stylesheet type=\"text/xsl\" href=\"KeyBindings.xslt\"?>"), std::string::npos) << text;
  EXPECT_NE(text.find("<KeyboardBindings doc_version="), std::string::npos) << text;
  EXPECT_NE(text.find("<Key>Control + Z</Key>"), std::string::npos) << text;
  EXPECT_NE(text.find("<Key>Shift + Control + Z</Key>"), std::string::npos) << text;
  // The search starts at the root element, because the stylesheet instruction before it contains a
  // type attribute of its own.
  EXPECT_EQ(text.find(" type=", text.find("<KeyboardBindings")), std::string::npos)
      << "items of the lists' own classes carry no type\n" << text;
  // Saving the document also puts the stylesheet beside it, where the relative href in the file
  // expects it.
  EXPECT_TRUE(FileExists(UserSettingsDirectory().Path() + TString(u"KeyBindings.xslt"))) << "copied once";

  TPtr<TKeyboardBindings> loaded(new TKeyboardBindings());
  loaded->LoadFromXmlFile(path);
  Register(*loaded);
  std::vector<uint8_t> original, again;
  Bindings().SaveToXmlMemory(original, 0);
  loaded->SaveToXmlMemory(again, 0);
  // Equal bytes mean that order, spelling, keys and the cleared binding all came through the file.
  EXPECT_EQ(std::string(again.begin(), again.end()), std::string(original.begin(), original.end()));
  EXPECT_EQ(loaded->KeyOf(TString(u"Sample Editor"), TString(u"Selection"), TString(u"Cleared By User")).KeyCode(), -1)
      << "a key the user cleared stays cleared across the file";

  // xmllint prints nothing for a well-formed file with --noout, so the exit status is the answer.
  EXPECT_NE(Run("xmllint --noout '" + file + "'").find("exit 0"), std::string::npos);
  const std::string html =
      Run("xsltproc '" + SettingsFolder() + "KeyBindings.xslt' '" + file + "'");
  EXPECT_NE(html.find("exit 0"), std::string::npos) << html;
  EXPECT_NE(html.find("<h2>Sample Editor</h2>"), std::string::npos) << html;
  // The name was escaped in the XML, read by the XSLT processor and escaped again for HTML,
  // exactly once each time.
  EXPECT_NE(html.find("<td>Delete &lt;Selected&gt; &amp; more</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("Shift + Control + Z"), std::string::npos) << html;
}

TEST_F(KeyBindingsFileTest, WithoutTheStylesheetFilesCarryNoProcessingInstruction) {
  mResources->Set(SettingsFolder() + "none");
  // The check's result is remembered, so it has to be dropped after the folder changes, or the
  // next save might go by the old folder.
  TKeyboardBindings::ForgetStylesheetCheck();
  Register(Bindings());
  Bindings().SaveToXmlFile(KeyBindingsFilePath(), 0);
  const std::string text = ReadTextFile(Utf8(KeyBindingsFilePath()));
  // Saving still works without the stylesheet; the file just does not refer to one.
  EXPECT_EQ(text.find("xml-stylesheet"), std::string::npos) << text;
}

// An unreadable key counts as stored without a key, not as missing, so the default Control + A is
// not used in its place.
TEST_F(KeyBindingsFileTest, AKeyTextNamingNoKeyReadsAsNoKey) {
  LoadText(StoredDocument("Global", {{"Undo", "Control + NoSuchKey"}}));
  Bindings().AddCategory(TString(u"Global"), typeid(TScopeA));
  Bindings().AddBinding(TString(u"Global"), TString(u"Topic"), TString(u"Undo"), TKeyBindingAction(&PlainUndo),
                        TKeyboardKey(kKeyA, kControl), false);
  // ResolveConflicts has not run here, so the stored state is already taken over while the binding
  // is being added.
  EXPECT_EQ(KeyOf(u"Global", u"Undo").KeyCode(), -1);
  // The default key must not trigger the action either, which shows that the binding really has no
  // key.
  EXPECT_FALSE(Bindings().InvokeBindings(typeid(TScopeA), TKeyboardKey(kKeyA, kControl), 0, false));
}

}  // namespace
