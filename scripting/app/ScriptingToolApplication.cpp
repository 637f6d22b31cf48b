/*
 * Finds the scripting tool bundles on disk, loads them into mTools and derives from that list what
 * the tools add to the application: menu entries, key bindings, MIDI mappings and file import
 * hooks. The mapping and hook lists are copies that are refilled as a whole, so a change in a tool
 * shows there after the next rebuild, which a tool's thread can request through a posted command.
 * Key bindings live in the main window's document instead, and mToolKeyBindings remembers which
 * ones were added so that they can be taken out again with their keys. A reload or shut-down
 * therefore removes the bindings first, then changes the tools, then rebuilds the rest.
 */
#include "scripting/app/ScriptingToolApplication.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/windows/Window.h"
#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/files/VisitedLinkTargets.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/globals/GlobalStorage.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "scripting/app/ScriptingToolDocumentAdapters.h"
#include "scripting/engine/ScriptingEngine.h"
#include "scripting/tools/LuaScriptingTool.h"
#include "scripting/tools/ScriptingToolBundle.h"

#include <algorithm>
#include <map>

namespace {

const char16_t kToolAppLogCategory[] = u"ScriptingTools";

void ToolAppLog(const TString& text) { WriteLogEntry(TString(kToolAppLogCategory), text); }

// Requests that arrive while a command is waiting fold into it, because the rebuild reads the
// tools when it runs and not when it was posted. The count belongs to the command class of one
// Function, so a waiting MIDI rebuild does not hold back one of the import hooks. Without a
// communicator the request is dropped.
template <void (TScriptingToolApplication::*Function)()>
void PostToolApplicationCommand() {
  using TCommandClass = TInvokeScriptingToolApplicationFunctionCommand<Function>;
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (communicator && TCommandClass::PendingCount() == 0) {
    communicator->PostCommand(kThreadRoleGui, new TCommandClass());
  }
}

TString JoinedIds(const TStringDeque& ids) { return TString::Join(ids, TString(u", ")); }

// The id must match exactly, case included. Without a preferences instance no tool counts as
// disabled.
bool ToolAppIdIsDisabled(const TString& id) {
  TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  if (!prefs) {
    return false;
  }
  for (int index = 0; index < prefs->mDisabledScriptingTools.Count(); ++index) {
    if (prefs->mDisabledScriptingTools.At(index)->Value() == id) {
      return true;
    }
  }
  return false;
}

// Appends without looking for the id first; LoadToolsBelow gets here only with ids that
// ToolAppIdIsDisabled has just denied.
void ToolAppDisableId(const TString& id) {
  if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
    prefs->mDisabledScriptingTools.Append(id);
  }
}

bool ToolAppSameNoCase(const TString& first, const TString& second) { return CompareStringsNoCase(first, second) == 0; }

// scope:topic:name of a key binding's name.
void ToolAppSplitBindingName(const TString& full, TString& scope, TString& topic, TString& name) {
  // With "Global:Tools:Run", first is 6 and last is 12, which gives the scope "Global", the topic
  // "Tools" and the name "Run". Further colons stay in the topic: "A:B:C:D" has the topic "B:C".
  // With a single colon first equals last and the topic is empty; with none the whole text is the
  // scope.
  const int first = full.FindChar(u':');
  const int last = full.FindChar(u':', full.Length() - 1, true);
  scope = first < 0 ? full : full.SubString(0, first);
  name = LastNameComponent(full);
  topic = first >= 0 && last > first ? full.SubString(first + 1, last) : TString();
}

// Refills `list` with a record (made by `record` from the entry's handle) of every entry that
// `entries` answers for each Lua tool, the observers told around it. GUI role.
template <class TEntries, class TList, class TRecord>
void ToolAppRebuildEntries(const std::deque<TPtr<TScriptingTool>>& tools,
                           const TEntries& (TLuaScriptingTool::*entries)() const, TObservableBang& changed,
                           TList& list, const TRecord& record) {
  // Between the two notifications the list is empty or half filled, so observers should read it
  // only after the second. Each record holds a counted handle, which keeps a tool's entry alive
  // until the next rebuild clears it. With no tools loaded the call just empties the list, which
  // ShutDown relies on.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  changed.Notify(TObservable::kWillChange);
  list.clear();
  for (const TPtr<TScriptingTool>& tool : tools) {
    if (TLuaScriptingTool* luaTool = tool->LuaTool()) {
      for (const auto& [handle, lua] : (luaTool->*entries)()) {
        list.push_back(record(handle));
      }
    }
  }
  changed.Notify(TObservable::kDidChange);
}

}  // namespace

const char16_t TScriptingToolApplication::kToolTitlePrefix[] = u"\u223F ";

template <void (TScriptingToolApplication::*Function)()>
void TInvokeScriptingToolApplicationFunctionCommand<Function>::Execute() {
  // The scope comes first because GetApplication answers for the current instance, and the command
  // has to reach the one it belongs to. The cast gives null for no application or one of another
  // class, and the flag test drops commands that run before Initialize has finished or after
  // ShutDown.
  const TGlobalStorageScope instance(GlobalStorageIndex());
  auto* application = dynamic_cast<TScriptingToolApplication*>(GetApplication());
  if (application && application->IsToolApplicationInitialized()) {
    (application->*Function)();
  }
}

// Execute is defined in this source file and not in the header, so these lines provide it to other
// code that uses the two commands. A command for another function needs its own line here if other
// sources are to use it.
template class TInvokeScriptingToolApplicationFunctionCommand<&TScriptingToolApplication::RebuildMidiMappings>;
template class TInvokeScriptingToolApplicationFunctionCommand<&TScriptingToolApplication::RebuildFileImportHooks>;

// The constructor and destructor stand here because the header only forward declares
// TScriptingToolDocumentKeys, and the unique_ptr needs the complete type to delete it.
TScriptingToolApplication::TScriptingToolApplication() : mDocumentKeys(new TScriptingToolDocumentKeys()) {}

// Releases the tools while the other members still exist. Left to the member order, mDocumentKeys
// would be destroyed before them.
TScriptingToolApplication::~TScriptingToolApplication() { mTools.clear(); }

double TScriptingToolApplication::ToolApiVersion() const {
  // The initial -1.0 of mApiVersion is never returned, since mHasApiVersion becomes true only
  // together with a set version.
  return mHasApiVersion ? mApiVersion : TScriptingEngine::ApiVersion();
}

void TScriptingToolApplication::SetToolApiVersion(double version) {
  mHasApiVersion = true;
  mApiVersion = version;
}

// ---- start and stop

bool TScriptingToolApplication::Initialize(const TStringDeque& arguments) {
  ShowStatusMessage(ExpandProductPlaceholders(TString(u"Loading scripting tools...")), 0);
  LoadAllTools();
  // Set after loading, so a rebuild command executed earlier does nothing; AfterInitialize then
  // fills both lists from the complete set of tools.
  mToolsInitialized = true;
  return true;
}

void TScriptingToolApplication::AfterInitialize() {
  RebuildMidiMappings();
  RebuildFileImportHooks();
}

// May also run when Initialize never finished: it then skips the unregistering and the rebuilds,
// and still releases the window, clears the tools and shuts down the framework.
void TScriptingToolApplication::ShutDown() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ReleaseMainWindow();
  const bool initialized = mToolsInitialized;
  if (initialized) {
    UnregisterToolKeyBindings();
  }
  mTools.clear();
  // These rebuilds must follow the clearing of mTools. They find no tools, so the two lists drop
  // their handles to the tools' entries and their observers learn of it. The flag falls only
  // afterwards, which makes any rebuild command still waiting do nothing.
  if (initialized) {
    RebuildMenu();
    RebuildKeybindings();
    RebuildMidiMappings();
    RebuildFileImportHooks();
  }
  mToolsInitialized = false;
  TApplication::ShutDown();
}

void TScriptingToolApplication::ReleaseMainWindow() { TApplication::ReleaseMainWindow(); }

void TScriptingToolApplication::CloseModalDialogs() {
  TWindow* main = MainWindow();
  // Innermost first; a dialog that does not leave its parent ends the loop.
  for (TWindow* modal = main ? TWindow::FindModalDialog(main) : nullptr; modal && modal != main;
       modal = TWindow::FindModalDialog(main)) {
    // Holds a reference across both calls, since removing the dialog from its parent may release
    // the last other one, and the pointer is still compared afterwards. The parent is read before
    // the native window is destroyed.
    const TPtr<TWindow> held(modal);
    TWindow* parent = modal->Parent();
    modal->DestroyNativeWindow();
    if (!parent) {
      break;
    }
    parent->RemoveChild(modal);
    if (TWindow::FindModalDialog(main) == modal) {
      break;
    }
  }
}

// ---- loading

void TScriptingToolApplication::LoadAllTools() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TStringDeque autoUpgraded, incompatible;
  TDirectory user = UserSettingsDirectory();
  user.Append(TString(u"Scripts/Tools/"));
  TDirectory resources = ResourceBaseDirectory();
  resources.Append(TString(u"Scripts/Tools/"));
  // The order decides between two bundles with the same id: the user's copy is loaded first, and
  // the resource folder's copy is then ignored as a duplicate.
  for (const TDirectory& folder : {user, resources}) {
    if (folder.Exists()) {
      LoadToolsInFolder(folder, autoUpgraded, incompatible);
    }
  }
  // The ids of both folders are collected before anything is shown, so the user gets at most one
  // message of each kind. A tool that was upgraded but failed to load is only logged.
  if (!autoUpgraded.empty()) {
    ShowInfoMessage(
        FormatWithArguments(
            TString(u"The following tools have been automatically upgraded, so that they can run in the current "
                    u"version of $MProductString:\n\n%s\n\nPlease note: Automatic upgrading is not 100% reliable. "
                    u"Auto-upgraded tools may fail to run or may not work properly and not all tools can be "
                    u"automatically upgraded. Thus it's recommended to contact the authors of the installed tools "
                    u"for assistance, or to download a fully compatible new version of the tool which was written "
                    u"for this version of $MProductString."),
            JoinedIds(autoUpgraded)),
        ExpandProductPlaceholders(TString(u"Auto-upgraded Tools")));
  }
  if (!incompatible.empty()) {
    ShowWarningMessage(
        FormatWithArguments(
            TString(u"The following tools have been disabled, because they are not compatible with this version of "
                    u"$MProductString:\n\n%s\n\nPlease download the latest version of the tools from "
                    u"$MProductHomeURL or contact the authors of the tools for assistance.\n\nTool Developers: the "
                    u"$MProductString log file contains information why a tool has not been auto-upgraded."),
            JoinedIds(incompatible)),
        ExpandProductPlaceholders(TString(u"Incompatible Scripting Tools")));
  }
}

void TScriptingToolApplication::LoadToolsInFolder(const TDirectory& folder, TStringDeque& autoUpgraded,
                                                  TStringDeque& incompatible) {
  // One set serves the whole recursion below this folder. A new one at each level would forget the
  // links followed further up, and a link to a parent folder could then recurse without end.
  TVisitedLinkTargets linkTargets;
  LoadToolsBelow(folder, autoUpgraded, incompatible, linkTargets);
}

void TScriptingToolApplication::LoadToolsBelow(const TDirectory& folder, TStringDeque& autoUpgraded,
                                               TStringDeque& incompatible, TVisitedLinkTargets& linkTargets) {
  TStringDeque names = folder.SubDirectoryNames(TString(u"*"), &linkTargets);
  // The order matters beyond looks: among bundles with the same id the first that loads wins, and
  // mTools keeps this order for the menus, key bindings and lists built from it.
  std::sort(names.begin(), names.end(), [](const TString& a, const TString& b) { return CompareNatural(a, b) < 0; });
  const double currentApiVersion = ToolApiVersion();
  for (const TString& name : names) {
    TDirectory path = folder;
    path.Append(name);
    // A folder that is not named as a bundle is only searched, and a bundle is not searched for
    // further bundles inside it.
    if (!MatchesFilePatterns(name, TStringDeque{TString(u"*.xkvx")})) {
      LoadToolsBelow(path, autoUpgraded, incompatible, linkTargets);
      continue;
    }
    double apiVersion = 0.0;
    TString id, platform;
    bool readable = false;
    // A bundle whose identity can't be read, by result or by exception, is passed over so that it
    // does not stop the loading of the others.
    try {
      readable = ReadScriptingToolBundleIdentity(path.Path(), apiVersion, id, platform);
    } catch (const std::exception&) {
      readable = false;
    }
    if (!readable || ToolAppIdIsDisabled(id)) {
      continue;
    }
    // Compares with loaded tools only. When a bundle fails to load, a later one with the same id
    // still gets its turn.
    const bool duplicate = std::any_of(mTools.begin(), mTools.end(),
                                       [&](const TPtr<TScriptingTool>& tool) { return tool->BundleName() == id; });
    if (duplicate) {
      ToolAppLog(FormatWithArguments(TString(u"A script with the ID '%s' is already loaded. Ignoring the tool..."), id));
      continue;
    }
    bool tooRecent = false;
    if (IsScriptingToolApiCompatible(apiVersion, currentApiVersion, tooRecent)) {
      TPtr<TScriptingTool> tool(new TScriptingTool(path.Path()));
      if (tool->Load(currentApiVersion)) {
        mTools.push_back(tool);
      }
      continue;
    }
    TStringDeque reasons;
    // The tool is created from the same path only after the upgrade has succeeded. If it then
    // fails to load, its id is not disabled, so a later scan tries the bundle again.
    if (AutoUpgradeScriptingToolBundle(path.Path(), reasons, currentApiVersion)) {
      TPtr<TScriptingTool> tool(new TScriptingTool(path.Path()));
      if (tool->Load(currentApiVersion)) {
        mTools.push_back(tool);
        autoUpgraded.push_back(id);
        ToolAppLog(FormatWithArguments(
            TString(u"Script with the ID '%s' was automatically upgraded to the latest API version"), id));
      } else {
        ToolAppLog(FormatWithArguments(
            TString(u"Script with the ID '%s' was automatically upgraded to the latest API version but failed to "
                    u"initialize"),
            id));
      }
    } else {
      // From here on ToolAppIdIsDisabled skips the id, in the rest of this scan too, so the
      // warning does not return while the id stays in the preferences.
      ToolAppDisableId(id);
      incompatible.push_back(id);
      ToolAppLog(FormatWithArguments(TString(u"Script with the ID '%s' is NOT compatible and can't be auto-upgraded "
                                             u"because of token(s) '%s'. Disabling the tool..."),
                                     id, JoinedIds(reasons)));
    }
  }
}

// ---- menus

void TScriptingToolApplication::AddMenuEntries(TScriptingToolMenu& menu, const TString& menuPath) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The colon keeps "Main Menu:Tools" from matching "Main Menu:Toolset:Run". For that path the
  // entry "Main Menu:Tools:My Tool:Run" becomes a source named "My Tool:Run".
  const TString prefix = menuPath + u":";
  for (const TPtr<TScriptingTool>& tool : mTools) {
    TLuaScriptingTool* luaTool = tool->LuaTool();
    if (!luaTool) {
      continue;
    }
    std::vector<TToolMenuSource> sources;
    for (const auto& [handle, lua] : luaTool->MenuEntries()) {
      const TString& normalized = handle->NormalizedName();
      if (normalized.StartsWith(prefix)) {
        sources.push_back({normalized.SubString(prefix.Length()), handle});
      }
    }
    if (!sources.empty()) {
      // Each tool is built and merged on its own, so sub-menus are grouped and separators chosen
      // per tool. The flag is false for "Main Menu:Tools" alone.
      menu.MergeMenuEntries(BuildToolMenuEntries(sources), !(menuPath == u"Main Menu:Tools"));
    }
  }
}

// Takes one name component off per level and calls itself for the remainder, ending when no colon
// is left. From "My Tool:Run", "My Tool:Edit:Undo" and "About" it makes the sub-menu "My Tool",
// holding the sub-menu "Edit" and the leaf "Run", followed by the leaf "About". The leaves are
// pointers into `sources`, which must stay unchanged meanwhile.
std::vector<TScriptingToolMenuItem> TScriptingToolApplication::BuildToolMenuEntries(
    const std::vector<TToolMenuSource>& sources) {
  std::vector<std::pair<TString, std::vector<TToolMenuSource>>> groups;
  std::vector<const TToolMenuSource*> leaves;
  for (const TToolMenuSource& source : sources) {
    const int colon = source.mName.FindChar(u':');
    if (colon < 0) {
      leaves.push_back(&source);
      continue;
    }
    const TString group = source.mName.SubString(0, colon);
    auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& entry) { return entry.first == group; });
    if (found == groups.end()) {
      groups.emplace_back(group, std::vector<TToolMenuSource>());
      found = groups.end() - 1;
    }
    found->second.push_back({source.mName.SubString(colon + 1), source.mEntry});
  }
  // Stable, so groups whose different names compare as equal keep the order in which they were
  // first met.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& a, const auto& b) { return CompareNatural(a.first, b.first) < 0; });

  std::vector<TScriptingToolMenuItem> entries;
  for (const auto& [group, items] : groups) {
    TScriptingToolMenuItem subMenu;
    subMenu.mTitle = TString(kToolTitlePrefix) + group;
    subMenu.mEntries = BuildToolMenuEntries(items);
    entries.push_back(std::move(subMenu));
  }
  const bool builtSubMenus = !groups.empty();
  bool firstLeaf = true;
  for (const TToolMenuSource* leaf : leaves) {
    TScriptingToolMenuItem item;
    const TString& normalized = leaf->mEntry->NormalizedName();
    item.mTitle = TString(kToolTitlePrefix) + LastNameComponent(normalized);
    // A separator comes before a leaf whose own name starts with a dash, and, in the main menu,
    // before the first leaf that follows sub-menus. The dash is looked for in Name(), while the
    // title and the menu test use the normalized name. Sub-menus get no separator here.
    item.mSeparatorBefore = leaf->mEntry->Name().StartsWith(TString(u"-")) ||
                            (firstLeaf && builtSubMenus && normalized.StartsWith(TString(u"Main Menu:")));
    item.mAction = leaf->mEntry;
    entries.push_back(std::move(item));
    firstLeaf = false;
  }
  return entries;
}

// ---- key bindings

TScriptingToolKeyBindings* TScriptingToolApplication::ToolKeyBindings() {
  TKeyboardBindings* document = MainWindow() ? MainWindow()->KeyBindings() : nullptr;
  // Set on every call, also to null, so the adapter follows a change of the main window. Callers
  // should ask again each time and not keep the pointer, which mDocumentKeys owns.
  mDocumentKeys->SetDocument(document);
  return document ? mDocumentKeys.get() : nullptr;
}

// The argument is evaluated first, so the old bindings are gone and mToolKeyBindings is empty
// before the new ones are added.
void TScriptingToolApplication::RegisterKeyBindings() { RegisterToolKeyBindings(UnregisterToolKeyBindings()); }

void TScriptingToolApplication::RegisterToolKeyBindings(const std::vector<TSavedToolKey>& savedKeys) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TScriptingToolKeyBindings* bindings = MainWindow() ? ToolKeyBindings() : nullptr;
  if (!bindings) {
    return;
  }
  for (const TPtr<TScriptingTool>& tool : mTools) {
    TLuaScriptingTool* luaTool = tool->LuaTool();
    if (!luaTool) {
      continue;
    }
    for (const auto& [handle, lua] : luaTool->KeyBindings()) {
      TString scope, topic, name;
      ToolAppSplitBindingName(handle->Name(), scope, topic, name);
      TString key;
      // The comparison ignores case, so a user's key survives when a reloaded script changes only
      // the capitals of a binding's name. Without a match the key stays empty.
      for (const TSavedToolKey& saved : savedKeys) {
        if (ToolAppSameNoCase(saved.mScope, scope) && ToolAppSameNoCase(saved.mTopic, topic) &&
            ToolAppSameNoCase(saved.mName, name)) {
          key = saved.mKey;
          break;
        }
      }
      if (!bindings->HasCategory(scope)) {
        bindings->AddCategory(scope);
      }
      // The copied handle is captured by value, so the action lives as long as the binding that
      // calls it, even if the tool has dropped it.
      const TPtr<TScriptingTool::TKeyBinding> action = handle;
      bindings->AddBinding(
          scope, topic, TString(kToolTitlePrefix) + name,
          [action](bool firstFlag, bool repeated) { action->Invoke(firstFlag, repeated); }, key, true);
      // The name is kept without the title prefix, which UnregisterToolKeyBindings puts back for
      // its lookup. The key stays empty because the user may change it later; it is read from the
      // table on removal.
      mToolKeyBindings.push_back({scope, topic, name, TString()});
    }
  }
}

std::vector<TScriptingToolApplication::TSavedToolKey> TScriptingToolApplication::UnregisterToolKeyBindings() {
  std::vector<TSavedToolKey> saved;
  TScriptingToolKeyBindings* bindings = MainWindow() ? ToolKeyBindings() : nullptr;
  if (bindings) {
    for (const TSavedToolKey& binding : mToolKeyBindings) {
      if (!bindings->HasCategory(binding.mScope)) {
        continue;
      }
      const TString prefixedName = TString(kToolTitlePrefix) + binding.mName;
      // The key has to be read before the binding is erased. Only bindings that were really erased
      // are returned.
      const TString key = bindings->KeyOf(binding.mScope, binding.mTopic, prefixedName);
      if (bindings->EraseBinding(binding.mScope, binding.mTopic, prefixedName)) {
        saved.push_back({binding.mScope, binding.mTopic, binding.mName, key});
      }
    }
  }
  // Cleared even when there is no window. A second call thus returns nothing, and the keys survive
  // only in the result of the first.
  mToolKeyBindings.clear();
  return saved;
}

// ---- MIDI mappings and file import hooks

void TScriptingToolApplication::RebuildMidiMappings() {
  ToolAppRebuildEntries(mTools, &TLuaScriptingTool::MidiMappings, mMidiMappingsChanged, mMidiMappings,
                        [](const auto& handle) {
                          return TToolMidiMapping{handle->Name(), handle};
                        });
}

void TScriptingToolApplication::RebuildFileImportHooks() {
  ToolAppRebuildEntries(mTools, &TLuaScriptingTool::FileImportHooks, mImportHooksChanged, mFileImportHooks,
                        [](const auto& handle) {
                          return TToolFileImportHook{handle->Category(), handle->Extensions(), handle};
                        });
}

void TScriptingToolApplication::PostRebuildMidiMappings() {
  PostToolApplicationCommand<&TScriptingToolApplication::RebuildMidiMappings>();
}

void TScriptingToolApplication::PostRebuildFileImportHooks() {
  PostToolApplicationCommand<&TScriptingToolApplication::RebuildFileImportHooks>();
}

// ---- reloading

void TScriptingToolApplication::ReloadToolOfFile(const TString& filePath) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TDirectory folder = ExtractDirectory(filePath);
  TPtr<TScriptingTool> tool;
  for (const TPtr<TScriptingTool>& candidate : mTools) {
    // Matches a file directly in the bundle folder as well as one in a folder below it.
    if (candidate->BundlePath() == folder || folder.IsSubDirectoryOf(candidate->BundlePath())) {
      tool = candidate;
      break;
    }
  }
  if (!tool) {
    return;
  }
  ShowStatusMessage(FormatWithArguments(TString(u"Reloading scripting tool '%s'..."), tool->BundleName()), 0);
  // Takes out the bindings of every loaded tool, not just this one's, while the old entries still
  // exist. The registration below must therefore run whether or not the tool loads again.
  const std::vector<TSavedToolKey> savedKeys = UnregisterToolKeyBindings();
  if (MainWindow()) {
    CloseModalDialogs();
  }
  // Saved before Load, which may replace the Lua tool and with it any values not yet written. For
  // the same reason LuaTool() is asked again afterwards.
  if (TLuaScriptingTool* luaTool = tool->LuaTool(); luaTool && luaTool->Preferences()) {
    luaTool->SavePreferences();
  }
  if (tool->Load(ToolApiVersion())) {
    TLuaScriptingTool* luaTool = tool->LuaTool();
    if (luaTool && luaTool->IsLoaded() && luaTool->AutoReloadDebug()) {
      luaTool->CallAutoReloadDebugNotifier();
    }
  }
  // Also reached when Load failed: the other tools get their keys back, and the menus and lists
  // are refilled from what the tools hold now. The failed tool stays in mTools, so a later change
  // to its files can reload it.
  RegisterToolKeyBindings(savedKeys);
  RebuildMenu();
  RebuildKeybindings();
  RebuildMidiMappings();
  RebuildFileImportHooks();
}
