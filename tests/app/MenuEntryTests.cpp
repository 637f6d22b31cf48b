/*
 * Checks menu entries: their ids, the actions they run, the queries behind their states, and the
 * two ways a list of entries is rebuilt, grouping by path and merging. An entry gets either an
 * action or a list of sub-entries from its constructor. Describe flattens the resulting tree into
 * one line, so that order, nesting and separators are compared as a single string. Only the key
 * test starts an application, because there the key comes from the main window's bindings.
 */
#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "tests/app/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Empty because only its type identity is used, to register a category of key bindings.
class TMenuScope {};

int gMenuCalls = 0;
// A call with kind 0 and no repeat adds 1 and every other call adds 100, so a total of 1 proves
// exactly one call with the right arguments.
void MenuKeyFunction(uint32_t kind, bool isRepeat) { gMenuCalls += kind == 0 && !isRepeat ? 1 : 100; }

using TEntries = TMenuEntry::TEntries;

// The action does nothing; the explicit TAction picks the constructor among those for the other
// kinds of action.
TPtr<TMenuEntry> Entry(const std::u16string& name, bool beginsGroup = false) {
  TPtr<TMenuEntry> entry(new TMenuEntry(TMenuEntry::TAction([] {})));
  entry->mName = TString(name.c_str());
  entry->mBeginsGroup = beginsGroup;
  return entry;
}
TPtr<TMenuEntry> SubMenu(const std::u16string& name, const TEntries& entries) {
  TPtr<TMenuEntry> entry(new TMenuEntry(entries));
  entry->mName = TString(name.c_str());
  return entry;
}
// The sign and space in front mark an added entry. Merging looks past them when it compares names,
// so a marked "Render" meets a plain "Render".
std::u16string Marked(const std::u16string& name) { return u"\u223F " + name; }

// "|" before an entry that begins a group, sub-menus as "name(entries)".
std::string Describe(const TEntries& entries) {
  std::string text;
  for (const TPtr<TMenuEntry>& entry : entries) {
    if (!text.empty()) {
      text += " ";
    }
    if (entry->mBeginsGroup) {
      text += "|";
    }
    text += entry->mName.ToStdString(TString::kEncodingUtf8);
    if (entry->HasSubEntries()) {
      text += "(" + Describe(entry->mSubEntries) + ")";
    }
  }
  return text;
}

TEntries Entries(const std::vector<std::u16string>& names) {
  TEntries entries;
  for (const std::u16string& name : names) {
    entries.push_back(Entry(name));
  }
  return entries;
}

TEST(MenuEntryTest, IdsAreUniqueAndFoundOnlyWhileTheEntryLives) {
  TPtr<TMenuEntry> first = Entry(u"First");
  const int32_t id = first->mCommandId;
  EXPECT_EQ(TMenuEntry::FindById(id), first.Get());
  // This drops the only pointer to the entry and so ends its life; the id must then find nothing.
  first = nullptr;
  EXPECT_EQ(TMenuEntry::FindById(id), nullptr);
  TPtr<TMenuEntry> second = Entry(u"Second");
  EXPECT_GT(second->mCommandId, id) << "ids are never reused";
  EXPECT_EQ(TMenuEntry::FindById(second->mCommandId), second.Get());
  EXPECT_EQ(TMenuEntry::FindById(0), nullptr);
}

TEST(MenuEntryTest, InvokeRunsTheFilledSlotAndCountsRunningActions) {
  std::vector<std::string> calls;
  TPtr<TMenuEntry> plain(new TMenuEntry(TMenuEntry::TAction([&] {
    calls.push_back("plain " + std::to_string(TMenuEntry::RunningActionCount()));
  })));
  // The lambda captures withId by reference because the command id exists only once the entry is
  // built. It is read during Invoke, when the pointer has been assigned.
  TPtr<TMenuEntry> withId(new TMenuEntry(TMenuEntry::TIdAction([&](int32_t id) {
    calls.push_back(id == withId->mCommandId ? "own id" : "other id");
    // A nested frame loop (a dialog) runs another entry meanwhile.
    plain->Invoke();
    calls.push_back(TMenuEntry::IsInvokingAction() ? "still invoking" : "not invoking");
  })));
  gMenuCalls = 0;
  TPtr<TMenuEntry> keyed(new TMenuEntry(&MenuKeyFunction));
  TPtr<TMenuEntry> subMenu = SubMenu(u"Sub", {Entry(u"x")});

  EXPECT_FALSE(TMenuEntry::IsInvokingAction());
  // The outer action raises the count to 1 and the nested one to 2, hence "plain 2". When the
  // nested action returns, the count is back at 1, so an action still counts as running.
  withId->Invoke();
  keyed->Invoke();
  // An entry that holds sub-entries has no action to run, so this adds nothing to the recorded
  // calls.
  subMenu->Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"own id", "plain 2", "still invoking"}));
  EXPECT_EQ(gMenuCalls, 1) << "called with 0 and false";
  EXPECT_FALSE(TMenuEntry::IsInvokingAction());

  TPtr<TMenuEntry> throwing(new TMenuEntry(TMenuEntry::TAction([] { throw std::runtime_error("no"); })));
  EXPECT_THROW(throwing->Invoke(), std::runtime_error);
  EXPECT_EQ(TMenuEntry::RunningActionCount(), 0) << "lowered also when the action throws";
}

TEST(MenuEntryTest, StatesFollowTheirQueries) {
  TPtr<TMenuEntry> entry = Entry(u"Entry");
  EXPECT_TRUE(entry->IsEnabled());
  EXPECT_FALSE(entry->IsChecked());
  EXPECT_TRUE(entry->DynamicText().IsEmpty());
  // Both queries read this one flag in opposite senses, so false must give a disabled and checked
  // entry, the reverse of the defaults above.
  bool state = false;
  entry->SetEnabledQuery([&] { return state; });
  entry->SetCheckedQuery([&] { return !state; });
  entry->SetDynamicText([] { return TString(u"(3)"); });
  EXPECT_FALSE(entry->IsEnabled());
  EXPECT_TRUE(entry->IsChecked());
  EXPECT_EQ(entry->DynamicText(), TString(u"(3)"));
  // A null key binding action is accepted, and the entry then reports its own key, which is unset
  // with code -1.
  entry->SetKeyBindingAction(nullptr);
  EXPECT_EQ(entry->KeyBindingAction(), nullptr);
  EXPECT_EQ(entry->Key().KeyCode(), -1);
}

TEST(MenuEntryTest, GroupByPath) {
  struct TCase {
    std::vector<std::u16string> mNames;
    std::string mGrouped;
  };
  // The part before each separator becomes a sub-menu, at any depth. Sub-menus come before plain
  // entries, and the first plain entry after them begins a group: "q" in the first case. Numbers
  // sort by value, so "File 9" precedes "File 10". A lone sub-menu is kept rather than dissolved
  // into its parent.
  const TCase cases[] = {
      {{u"A:x", u"B:y", u"A:z", u"q"}, "A(x z) B(y) |q"},
      {{u"File 10", u"File 9"}, "File 9 File 10"},
      {{u"b", u"A", u"c"}, "A b c"},
      {{u"Z:deep:one", u"Z:deep:two", u"Z:flat"}, "Z(deep(one two) |flat)"},
      {{u"x:1", u"x:2"}, "x(1 2)"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Describe(TMenuEntry::GroupByPath(Entries(c.mNames), TString(u":"))), c.mGrouped);
  }
  // The first entry never begins a group; a sub-menu takes the flag of its first entry.
  TEntries flagged{Entry(u"first", true), Entry(u"S:a", true), Entry(u"S:b")};
  // The flag of "S:a" moves up to S, so "a" shows no separator inside the sub-menu.
  EXPECT_EQ(Describe(TMenuEntry::GroupByPath(flagged, TString(u":"))), "|S(a b) |first");
}

TEST(MenuEntryTest, MergeEntries) {
  struct TCase {
    const char* mWhat;
    TEntries mExisting;
    TEntries mAdditions;
    bool mPlaceByWords;
    std::string mMerged;
  };
  // In the tie case "Sample Render" shares one word with each of the first three entries; the last
  // of them, "Render Song", wins. Additions begin a group, and the entry after them begins
  // another, which sets them apart on both sides. When sub-menus merge, the existing unmarked name
  // stays, while a replaced plain entry takes the marked one.
  const TCase cases[] = {
      {"a marked addition replaces its namesake and keeps its separator flag",
       {Entry(u"Open"), Entry(u"Render", true), Entry(u"Quit")},
       {Entry(Marked(u"Render"))},
       false,
       "Open |\u223F Render Quit"},
      {"inserted before trailing Toggle and Show entries, set apart",
       {Entry(u"Open"), Entry(u"Save"), Entry(u"Toggle Mixer"), Entry(u"Show Log")},
       {Entry(Marked(u"One")), Entry(Marked(u"Two"))},
       false,
       "Open Save |\u223F One \u223F Two |Toggle Mixer Show Log"},
      {"placed after the entry sharing most words, the later on a tie",
       {Entry(u"Sample Edit"), Entry(u"Sample Tools"), Entry(u"Render Song"), Entry(u"Quit")},
       {Entry(Marked(u"Sample Render"))},
       true,
       "Sample Edit Sample Tools Render Song |\u223F Sample Render |Quit"},
      {"no shared word: at the end",
       {Entry(u"Open"), Entry(u"Quit")},
       {Entry(Marked(u"Other"))},
       true,
       "Open Quit |\u223F Other"},
      {"sub-menus of the same name merge recursively",
       {Entry(u"Open"), SubMenu(u"Tools", {Entry(u"Old")})},
       {SubMenu(Marked(u"Tools"), {Entry(Marked(u"New"))})},
       false,
       "Open Tools(Old |\u223F New)"},
      {"a menu never starts with a separator",
       {},
       {Entry(Marked(u"Only"))},
       false,
       "\u223F Only"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Describe(TMenuEntry::MergeEntries(c.mExisting, c.mAdditions, c.mPlaceByWords)), c.mMerged) << c.mWhat;
  }
}

class MenuEntryKeyTest : public ApplicationTest {};

// The function pointer links entry and binding: the same function is given to both, and the entry
// then shows the binding's key in place of its own.
TEST_F(MenuEntryKeyTest, AnEntryWithAKeyFunctionShowsTheMainWindowsKey) {
  TPtr<TMenuEntry> entry(new TMenuEntry(&MenuKeyFunction));
  entry->mKey.Assign(TKeyboardKey(72, 0));
  EXPECT_EQ(entry->Key().KeyCode(), 72) << "without an application its own key";

  StartApplication();
  TFakeWindow& window = ShowMainWindow();
  window.KeyBindings()->AddCategory(TString(u"Global"), typeid(TMenuScope));
  window.KeyBindings()->AddBinding(TString(u"Global"), TString(u"Edit"), TString(u"Keyed"),
                                   TKeyBindingAction(&MenuKeyFunction),
                                   TKeyboardKey(11, TKeyboardKey::kControlModifier), false);
  // The entry's own key is still 72, but the binding in the main window now takes precedence.
  EXPECT_EQ(entry->Key(), TKeyboardKey(11, TKeyboardKey::kControlModifier));
  // An entry without a key function keeps showing its own key while the application runs.
  TPtr<TMenuEntry> plain = Entry(u"Plain");
  plain->mKey.Assign(TKeyboardKey(73, 0));
  EXPECT_EQ(plain->Key().KeyCode(), 73);
}

}  // namespace
