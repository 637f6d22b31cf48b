#include "app/application/MenuEntry.h"

#include "app/application/Application.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/windows/Window.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"

#include <algorithm>
#include <map>
#include <type_traits>
#include <unordered_map>

static_assert(std::is_same_v<TKeyBindingFunction, TKeyBindingAction::TFunction>);

namespace {

std::unordered_map<int32_t, TMenuEntry*>& MenuEntryRegistry() {
  static std::unordered_map<int32_t, TMenuEntry*> registry;
  return registry;
}

int32_t gMenuEntryNextCommandId = 1;

// The name with the first occurrence of the marker removed.
TString MenuEntryWithoutMarker(const TString& name) {
  TString stripped = name;
  stripped.RemoveFirst(TMenuEntry::ContributedMarker());
  return stripped;
}

bool MenuEntryIsTrailing(const TMenuEntry& entry) {
  return entry.mName.StartsWith(TString(u"Toggle ")) || entry.mName.StartsWith(TString(u"Show "));
}

// The words of a name split at spaces, without empty ones and without the marker's.
TStringDeque MenuEntryWords(const TString& name) {
  TStringDeque words;
  const TString marker = TMenuEntry::ContributedMarker().SubString(0, 1);
  for (const TString& word : name.SplitAtChar(u' ')) {
    if (!word.IsEmpty() && !(word == marker)) {
      words.push_back(word);
    }
  }
  return words;
}

int MenuEntrySharedWords(const TStringDeque& words, const TString& otherName) {
  const TStringDeque other = MenuEntryWords(otherName);
  int shared = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const bool seenBefore = std::find(words.begin(), words.begin() + static_cast<long>(i), words[i]) !=
                            words.begin() + static_cast<long>(i);
    if (!seenBefore && std::find(other.begin(), other.end(), words[i]) != other.end()) {
      ++shared;
    }
  }
  return shared;
}

class TMenuEntryActionCount {
public:
  explicit TMenuEntryActionCount(int32_t& count) : mCount(count) { ++mCount; }
  ~TMenuEntryActionCount() { --mCount; }
  TMenuEntryActionCount(const TMenuEntryActionCount&) = delete;
  TMenuEntryActionCount& operator=(const TMenuEntryActionCount&) = delete;

private:
  int32_t& mCount;
};

}  // namespace

TMenuEntry::TMenuEntry() : mCommandId(gMenuEntryNextCommandId++) { MenuEntryRegistry()[mCommandId] = this; }

TMenuEntry::TMenuEntry(TAction action) : TMenuEntry() { mAction = std::move(action); }

TPtr<TMenuEntry> TMenuEntry::Named(const char16_t* name, TAction action, bool beginsGroup, bool enabled) {
  TPtr<TMenuEntry> entry(new TMenuEntry(std::move(action)));
  entry->mName = ExpandProductPlaceholders(TString(name));
  entry->mBeginsGroup = beginsGroup;
  entry->mIsEnabled = enabled;
  return entry;
}

TMenuEntry::TMenuEntry(TIdAction idAction) : TMenuEntry() { mIdAction = std::move(idAction); }

TMenuEntry::TMenuEntry(TKeyBindingFunction function) : TMenuEntry() { mKeyBindingAction = function; }

TMenuEntry::TMenuEntry(const TEntries& subEntries) : TMenuEntry() { mSubEntries = subEntries; }

TMenuEntry::~TMenuEntry() { MenuEntryRegistry().erase(mCommandId); }

TMenuEntry* TMenuEntry::FindById(int32_t commandId) {
  const auto found = MenuEntryRegistry().find(commandId);
  return found == MenuEntryRegistry().end() ? nullptr : found->second;
}

TString TMenuEntry::ContributedMarker() { return TString(u"\u223F "); }

void TMenuEntry::Invoke() {
  const TPtr<TMenuEntry> keep(this);
  const TMenuEntryActionCount running(sRunningActionCount);
  if (mAction) {
    mAction();
  } else if (mIdAction) {
    mIdAction(mCommandId);
  } else if (mKeyBindingAction) {
    mKeyBindingAction(0, false);
  }
}

TString TMenuEntry::DynamicText() const { return mDynamicText ? mDynamicText() : TString(); }

TKeyboardKey TMenuEntry::Key() const {
  if (mKeyBindingAction) {
    const TApplication* application = GetApplication();
    const TWindow* mainWindow = application ? application->MainWindow() : nullptr;
    if (mainWindow && mainWindow->KeyBindings()) {
      return mainWindow->KeyBindings()->KeyOfFunction(mKeyBindingAction);
    }
  }
  return TKeyboardKey(mKey);
}

void TMenuEntry::SetKeyBindingAction(TKeyBindingFunction function) {
  if (function) {
    mKeyBindingAction = function;
  }
}

// ---- grouping

TMenuEntry::TEntries TMenuEntry::GroupByPath(const TEntries& entries, const TString& separator) {
  TEntries list;
  std::vector<std::pair<TString, TEntries>> groups;
  for (const TPtr<TMenuEntry>& entry : entries) {
    const int at = separator.IsEmpty() ? -1 : entry->mName.Find(separator);
    if (at < 0) {
      list.push_back(entry);
      continue;
    }
    const TString group = entry->mName.SubString(0, at);
    entry->mName = entry->mName.SubString(at + separator.Length());
    auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& known) { return known.first == group; });
    if (found == groups.end()) {
      groups.emplace_back(group, TEntries());
      found = groups.end() - 1;
    }
    found->second.push_back(entry);
  }
  for (const auto& [group, members] : groups) {
    // The flag as the first entry had it, before grouping its own list clears it.
    const bool beginsGroup = members.front()->mBeginsGroup;
    TPtr<TMenuEntry> subMenu(new TMenuEntry(GroupByPath(members, separator)));
    subMenu->mName = group;
    subMenu->mBeginsGroup = beginsGroup;
    list.push_back(subMenu);
  }
  if (!list.empty()) {
    list.front()->mBeginsGroup = false;
    list.front()->mGroupTitle = TString();
  }
  std::stable_sort(list.begin(), list.end(), [](const TPtr<TMenuEntry>& a, const TPtr<TMenuEntry>& b) {
    if (a->HasSubEntries() != b->HasSubEntries()) {
      return a->HasSubEntries();
    }
    TString left = a->mName, right = b->mName;
    left.Trim();
    right.Trim();
    return CompareNatural(left, right) < 0;
  });
  if (!groups.empty()) {
    const auto plain = std::find_if(list.begin(), list.end(), [](const auto& entry) { return !entry->HasSubEntries(); });
    if (plain != list.end()) {
      (*plain)->mBeginsGroup = true;
      (*plain)->mGroupTitle = TString();
    }
  }
  return list;
}

// ---- merging

TMenuEntry::TEntries TMenuEntry::MergeEntries(const TEntries& existing, const TEntries& additions,
                                              bool placeByWords) {
  TEntries result = existing;
  size_t position = result.size();
  bool firstPlaced = true;
  for (size_t k = 0; k < additions.size(); ++k) {
    const TPtr<TMenuEntry>& addition = additions[k];
    const TString plainName = MenuEntryWithoutMarker(addition->mName);

    const auto subMenu = std::find_if(existing.begin(), existing.end(), [&](const TPtr<TMenuEntry>& entry) {
      return entry->HasSubEntries() && MenuEntryWithoutMarker(entry->mName) == plainName;
    });
    if (subMenu != existing.end()) {
      (*subMenu)->mSubEntries = MergeEntries((*subMenu)->mSubEntries, addition->mSubEntries, placeByWords);
      continue;
    }

    const auto match = std::find_if(result.begin(), result.end(),
                                    [&](const TPtr<TMenuEntry>& entry) { return entry->mName == plainName; });

    if (firstPlaced) {
      firstPlaced = false;
      addition->mBeginsGroup = true;
      addition->mGroupTitle = TString();
      if (placeByWords) {
        const TStringDeque words = MenuEntryWords(addition->mName);
        int best = 0;
        for (size_t i = 0; i < result.size(); ++i) {
          const int shared = MenuEntrySharedWords(words, result[i]->mName);
          if (shared >= 1 && shared >= best) {
            best = shared;
            position = i + 1;
          }
        }
      }
    }

    if (match != result.end()) {
      addition->mBeginsGroup = (*match)->mBeginsGroup;
      addition->mGroupTitle = TString();
      *match = addition;
    } else {
      if (position == result.size()) {
        while (position > 0 && MenuEntryIsTrailing(*result[position - 1])) {
          --position;
        }
      }
      result.insert(result.begin() + static_cast<long>(position), addition);
      ++position;
    }

    if (k + 1 == additions.size() && position != result.size()) {
      result[position]->mBeginsGroup = true;
      result[position]->mGroupTitle = TString();
    }
  }
  if (!result.empty() && result.front()->mBeginsGroup) {
    result.front()->mBeginsGroup = false;
    result.front()->mGroupTitle = TString();
  }
  return result;
}
