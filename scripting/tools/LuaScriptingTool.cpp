/*
 * Runs a bundle's "main.lua" in a Lua state of its own and carries calls between that script and
 * the application. The script registers actions and timers; each action is kept as a pair of a
 * native handle and its Lua functions, and the handle's index is its position in the registry, so
 * removals renumber the later ones. The application calls back by that index: the entry point
 * checks it, pushes the stored function, runs it protected and turns a failure into a message box.
 * Script code can change the registries or drop the tool during such a call, so references to the
 * tool and engine are held across it. The script must have finished loading before changes to the
 * registries post rebuild requests.
 */
#include "scripting/tools/LuaScriptingTool.h"

#include "app/application/Application.h"
#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/files/File.h"
#include "base/folders/UserSettings.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/ScriptDocumentFiles.h"
#include "model/song/MidiMapper.h"
#include "scripting/app/ScriptingToolApplication.h"
#include "scripting/engine/ScriptingEngine.h"
#include "scripting/engine/ScriptingNotifier.h"
#include "scripting/lua/LuaBinding.h"

extern "C" {
#include <lua.h>
}

#include <stdexcept>
#include <string>

namespace {

// Key in the Lua registry under which the state finds its tool. The constructor writes the entry
// and the destructor sets it to nil, so both must use the same text.
const char kLuaToolRegistryKey[] = "__tool_script";
const char16_t kLuaToolErrorCaption[] = u"Scripting Tool Error";

// The header declares RequestRebuild with a plain int, which lets these kinds stay private to this
// source file.
enum ELuaToolRebuild : int { kLuaToolRebuildMenu, kLuaToolRebuildKeys, kLuaToolRebuildMidi, kLuaToolRebuildHooks };

// A function-local static is constructed on first use, so the hook can be set even during static
// initialisation elsewhere. There is one hook for the whole process, shared by all tools.
TLuaScriptingTool::TStateSetUpHook& LuaToolStateSetUpHook() {
  static TLuaScriptingTool::TStateSetUpHook hook;
  return hook;
}

std::string LuaToolUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// The field of a table value; a non-table has none (nil).
TLuaObject LuaToolField(const TLuaObject& table, const char* name) {
  // An empty object has no state to push to, so it is answered with an empty object as well. A
  // caller that passes something other than a table therefore fails its own field checks instead
  // of raising a Lua error here.
  lua_State* state = table.State();
  if (!state || table.Type() != LUA_TTABLE) {
    return TLuaObject();
  }
  table.Push(state);
  lua_getfield(state, -1, name);
  TLuaObject value(state, -1);
  // Two values go: the field and the table below it. The field has been taken into the TLuaObject
  // before that, and the stack is back at the height it had on entry.
  lua_pop(state, 2);
  return value;
}

// Compares the exact type, unlike lua_isstring, which also accepts numbers. A script that gives
// name = 12 is therefore refused.
bool LuaToolIsString(const TLuaObject& value) { return value.Type() == LUA_TSTRING; }
bool LuaToolIsFunction(const TLuaObject& value) { return value.Type() == LUA_TFUNCTION; }
// Optional fields may be absent, which shows either as an invalid object or as one that holds nil;
// both count as not specified.
bool LuaToolIsFunctionOrNil(const TLuaObject& value) {
  return !value.IsValid() || value.Type() == LUA_TNIL || value.Type() == LUA_TFUNCTION;
}

TString LuaToolString(const TLuaObject& value) { return LuaBinding::LuaCast<TString>(value); }

// "a:b": a ':' somewhere, none first or last, none doubled.
bool LuaToolHasColonForm(const TString& name) {
  // "a:b" and "a:b:c" pass. "ab" has no colon, ":a" and "a:" have one at an end, and "a::b" has a
  // doubled one, so these four fail.
  return name.FindChar(u':') >= 0 && !name.StartsWith(TString(u":")) && !name.EndsWithChar(u':') &&
         name.Find(TString(u"::")) < 0;
}

// A result of an active or selected function as a flag.
bool LuaToolResultFlag(lua_State* state, int index) {
  switch (lua_type(state, index)) {
    case LUA_TBOOLEAN:
      return lua_toboolean(state, index) != 0;
    case LUA_TNUMBER:
      // The cast cuts off the fraction before the comparison, so 0.5 and -0.9 count as false while
      // 1 and -2 count as true.
      return static_cast<long long>(lua_tonumber(state, index)) != 0;
    case LUA_TNIL:
    case LUA_TNONE:
      return false;
    default:
      // Strings, tables, functions and the other remaining types count as true whatever they
      // contain, so an empty string is true too, as in Lua itself.
      return true;
  }
}

// Does nothing while there is no application or no document, so the invoke methods can call it
// without checking first.
void LuaToolNameManeuver(const TString& name) {
  TApplication* application = GetApplication();
  if (TDocumentRoot* document = application ? application->Document() : nullptr) {
    document->SetManeuverName(name, false, 2000.0f);
  }
}

// Works on each of the four action registries, since all are vectors of pairs with the handle
// first. The match function gets the handle, not the Lua part; the first hit wins and -1 means
// none.
template <class TRegistry, class TMatch>
int LuaToolFindEntry(const TRegistry& registry, TMatch match) {
  for (std::size_t index = 0; index < registry.size(); ++index) {
    if (match(*registry[index].first)) {
      return static_cast<int>(index);
    }
  }
  return -1;
}

template <class TRegistry>
void LuaToolEraseEntry(TRegistry& registry, int index) {
  registry.erase(registry.begin() + index);
  // Handles forward to the tool by index, so those behind the gap must move down with their
  // entries. Erasing index 1 of four entries gives the former 2 and 3 the indexes 1 and 2; without
  // this they would run their neighbour's function.
  for (std::size_t later = static_cast<std::size_t>(index); later < registry.size(); ++later) {
    registry[later].first->SetIndex(static_cast<int>(later));
  }
}

// Takes the matching entry out of the registry, the later ones renumbered; throws notAdded()'s
// text when there is none.
template <class TRegistry, class TMatch, class TMessage>
void LuaToolRemoveEntry(TRegistry& registry, TMatch match, TMessage notAdded) {
  const int index = LuaToolFindEntry(registry, match);
  if (index < 0) {
    throw std::runtime_error(notAdded());
  }
  LuaToolEraseEntry(registry, index);
}

}  // namespace

// ---- timers

TLuaScriptingTool::TTimerNotifier::TTimerNotifier(TPtr<TScriptingNotifier> notifier, double intervalMilliseconds)
    : mInterval(intervalMilliseconds), mNotifier(std::move(notifier)) {}

// Defined here because the header only forward-declares TScriptingNotifier, and releasing the TPtr
// to it needs the complete type.
TLuaScriptingTool::TTimerNotifier::~TTimerNotifier() = default;

// ---- life

TLuaScriptingTool::TLuaScriptingTool(const TString& bundlePath, const TString& author, const TString& id)
    : mBundlePath(bundlePath), mAuthor(author), mId(id) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mEngine = new TScriptingEngine(TScriptingEngine::kAllFlags);
  mEngine->SetAuthor(author);
  lua_State* state = mEngine->State();
  // The registry gets a userdata block that holds the plain address of this object. That takes no
  // reference, so the Lua state does not keep its tool alive, and the destructor has to clear the
  // entry.
  lua_pushstring(state, kLuaToolRegistryKey);
  *static_cast<TLuaScriptingTool**>(lua_newuserdata(state, sizeof(TLuaScriptingTool*))) = this;
  lua_settable(state, LUA_REGISTRYINDEX);
  RegisterScriptingToolApi(state);
  // An empty std::function throws when called, hence the test. The hook runs after the API
  // registration, so it can replace or extend what was registered.
  if (LuaToolStateSetUpHook()) {
    LuaToolStateSetUpHook()(*this, state);
  }
}

TLuaScriptingTool::~TLuaScriptingTool() {
  lua_State* state = mEngine->State();
  // The address in the registry is cleared before anything else is released, so that Lua code
  // which still runs during the teardown finds nil there and not a dying tool.
  lua_pushstring(state, kLuaToolRegistryKey);
  lua_pushnil(state);
  lua_settable(state, LUA_REGISTRYINDEX);
  // The Lua references go while the state still exists; the handles stay valid objects.
  for (auto& entry : mMenuEntries) {
    // Assigning an empty entry releases the Lua functions but keeps the handle in place. Whoever
    // else holds a reference to the handle can go on using the object.
    entry.second = TLuaMenuEntry();
  }
  for (auto& entry : mKeyBindings) {
    entry.second = TLuaKeyboardBinding();
  }
  for (auto& entry : mMidiMappings) {
    entry.second = TLuaMidiMapping();
  }
  for (auto& entry : mFileImportHooks) {
    entry.second = TLuaFileImportHook();
  }
  for (auto& timer : mTimers) {
    timer->mNotifier = nullptr;
  }
  // Comes last because the references released above need the state. In the calling methods the
  // local engine reference is declared after the one to the tool, so it is released first, and
  // this destructor still finds the engine through its own member.
  mEngine = nullptr;
}

// Affects tools constructed from now on; those that already exist have passed the point where the
// hook is called.
void TLuaScriptingTool::SetStateSetUpHook(TStateSetUpHook hook) { LuaToolStateSetUpHook() = std::move(hook); }

lua_State* TLuaScriptingTool::State() const { return mEngine->State(); }

bool TLuaScriptingTool::RunMainScript() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mEngine->InstallStrictGlobals();
  TString printed, error;
  // The path is joined without a separator, so the bundle path has to end with one.
  if (!mEngine->DoFile(mBundlePath + u"main.lua", printed, error)) {
    ShowErrorMessage(FormatWithArguments(TString(u"'%s' failed to load.\n\nPlease remove this tool or contact the "
                                                 u"author (%s) for assistance...\n\n%s"),
                                         mBundlePath, mAuthor, error),
                     TString(kLuaToolErrorCaption));
    return false;
  }
  // Set after the script has succeeded. Until then RequestRebuild returns at once, so a script
  // that adds ten menu entries while loading posts no rebuilds, and a script that failed never
  // does.
  mLoaded = true;
  lua_State* state = mEngine->State();
  lua_pushstring(state, "_AUTO_RELOAD_DEBUG");
  // A raw read skips any metatable on the table of globals, so an undefined name gives plain nil
  // and cannot run an __index handler, which matters with strict globals installed.
  lua_rawget(state, LUA_GLOBALSINDEX);
  // Anything but nil switches the flag on: a function, true, and even false.
  mAutoReloadDebug = !lua_isnil(state, -1);
  lua_pop(state, 1);
  return true;
}

void TLuaScriptingTool::CallAutoReloadDebugNotifier() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mLoaded || !mAutoReloadDebug) {
    return;
  }
  // The script may cause the last outside reference to this tool to be dropped while it runs. The
  // local references keep the tool and its engine alive until the method returns.
  const TPtr<TLuaScriptingTool> self(this);
  const TPtr<TScriptingEngine> engine(mEngine);
  const TScriptingEngineScope scope(*engine);
  lua_State* state = engine->State();
  lua_pushstring(state, "_AUTO_RELOAD_DEBUG");
  lua_rawget(state, LUA_GLOBALSINDEX);
  // A value that is no function, such as true, asks for auto-reloading without a notifier. It is
  // popped, and the flag stays on.
  if (!lua_isfunction(state, -1)) {
    lua_pop(state, 1);
    return;
  }
  if (LuaProtectedCall(state, 0, 0) != 0) {
    TScriptingEngine::TakeScriptError(state);
    mAutoReloadDebug = false;
    ShowErrorMessage(FormatWithArguments(
                         TString(u"'%s' failed while executing the auto reload debug notifier: %s"), mBundlePath,
                         engine->ScriptError()),
                     TString(kLuaToolErrorCaption));
  }
}

// ---- preferences

TString TLuaScriptingTool::PreferencesPath() const {
  const TDirectory bundle(mBundlePath);
  const TDirectory settings = UserSettingsDirectory();
  // A bundle inside the settings folder can hold its own preferences. For one elsewhere, the last
  // component of its path names a folder below "Scripts/Tools/" in the settings, so two outside
  // bundles with the same folder name share one file.
  if (bundle.IsSubDirectoryOf(settings)) {
    return bundle.Path() + u"preferences.xml";
  }
  const TStringDeque components = bundle.PathComponents(TDirectory());
  TDirectory folder = settings;
  folder.Append(TString(u"Scripts/Tools/"));
  if (!components.empty()) {
    folder.Append(components.back());
  }
  // Asking for the path already creates the folder, even when the caller only wants to read.
  folder.Create(true);
  return folder.Path() + u"preferences.xml";
}

void TLuaScriptingTool::LoadPreferences() {
  if (!mPreferences) {
    return;
  }
  const TString path = PreferencesPath();
  // No file is the normal state before the first save, so it is not logged and the document keeps
  // the values it has.
  if (!TFile(path).Exists()) {
    return;
  }
  try {
    const TScriptFileResult result = LoadDocumentForScript(*mPreferences, path);
    if (!result.mSucceeded) {
      WriteLogEntry(TString(u"ScriptingTools"), FormatWithArguments(TString(u"Failed to load the preferences '%s': %s"),
                                                                    path, result.mErrorText));
    }
  } catch (const std::exception& exception) {
    WriteLogEntry(TString(u"ScriptingTools"), FormatWithArguments(TString(u"Failed to load the preferences '%s': %s"),
                                                                  path, exception.what()));
  }
}

void TLuaScriptingTool::SavePreferences() {
  // A bundle whose folder is gone saves nothing. The test has to come before PreferencesPath,
  // which would otherwise create a settings folder for the removed tool.
  if (!mPreferences || !TDirectory(mBundlePath).Exists()) {
    return;
  }
  const TString path = PreferencesPath();
  try {
    const TScriptFileResult result = SaveDocumentForScript(*mPreferences, path);
    if (!result.mSucceeded) {
      WriteLogEntry(TString(u"ScriptingTools"), FormatWithArguments(TString(u"Failed to save the preferences '%s': %s"),
                                                                    path, result.mErrorText));
    }
  } catch (const std::exception& exception) {
    WriteLogEntry(TString(u"ScriptingTools"), FormatWithArguments(TString(u"Failed to save the preferences '%s': %s"),
                                                                  path, exception.what()));
  }
}

void TLuaScriptingTool::SetPreferences(TDocumentNode* document) {
  // Stored first because LoadPreferences reads into this member. The document held before is
  // released without being saved.
  mPreferences = document;
  if (document) {
    LoadPreferences();
  }
}

// ---- timers

void TLuaScriptingTool::AddTimer(const TLuaObject& notifier, double intervalMilliseconds) {
  if (intervalMilliseconds <= 0.0) {
    throw std::out_of_range("invalid timer interval. timer interval must be > 0");
  }
  TPtr<TScriptingNotifier> timerNotifier = TScriptingNotifier::FromLuaValue(notifier);
  // Timers are identified by their notifier alone, so adding the same function again with another
  // interval is refused too. RemoveTimer relies on this when it stops at the first match.
  for (const auto& timer : mTimers) {
    if (timer->mNotifier && timer->mNotifier->Equals(*timerNotifier)) {
      throw std::logic_error("The given timer function was already registered.");
    }
  }
  mTimers.push_back(TPtr<TTimerNotifier>(new TTimerNotifier(std::move(timerNotifier), intervalMilliseconds)));
}

bool TLuaScriptingTool::HasTimer(const TLuaObject& notifier) const {
  const TPtr<TScriptingNotifier> wanted = TScriptingNotifier::FromLuaValue(notifier);
  for (const auto& timer : mTimers) {
    if (timer->mNotifier && timer->mNotifier->Equals(*wanted)) {
      return true;
    }
  }
  return false;
}

void TLuaScriptingTool::RemoveTimer(const TLuaObject& notifier) {
  const TPtr<TScriptingNotifier> wanted = TScriptingNotifier::FromLuaValue(notifier);
  for (std::size_t index = 0; index < mTimers.size(); ++index) {
    if (mTimers[index]->mNotifier && mTimers[index]->mNotifier->Equals(*wanted)) {
      mTimers.erase(mTimers.begin() + static_cast<std::ptrdiff_t>(index));
      // A timer function may remove timers while ProcessTimers is iterating. With timers 0 to 3
      // and number 2 running, removing 1 or 2 sets the index to 1; the loop then steps to 2, which
      // is the former 3. Without the correction that timer would be skipped in this pass. Removing
      // number 3 needs no change, as the loop reads the size anew.
      if (mTimerIndex >= 0 && static_cast<int>(index) <= mTimerIndex) {
        --mTimerIndex;
      }
      return;
    }
  }
  throw std::logic_error("The given timer function was not registered.");
}

void TLuaScriptingTool::ProcessTimers() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The index doubles as the mark of a running pass: -1 means idle, and a nested call that finds
  // another value returns.
  if (mTimers.empty() || mTimerIndex != -1) {
    return;
  }
  const TPtr<TLuaScriptingTool> self(this);
  for (mTimerIndex = 0; mTimerIndex < static_cast<int>(mTimers.size()); ++mTimerIndex) {
    // The extra reference keeps the timer alive if its function removes it, and the copy stays
    // valid if the function adds timers and the vector reallocates.
    const TPtr<TTimerNotifier> timer = mTimers[static_cast<std::size_t>(mTimerIndex)];
    // The 5 ms of tolerance let a timer fire on a slightly early pass instead of waiting for the
    // next one: an interval of 100 is due from 95 ms on. Intervals of 5 or less are due on each
    // pass.
    if (timer->mStopwatch.ElapsedMilliseconds() >= timer->mInterval - 5.0) {
      // Restarted before the call, so the time the function takes counts towards the next
      // interval. A disabled notifier is restarted as well, although CallTimer then returns
      // without calling it.
      timer->mStopwatch.Restart();
      if (timer->mNotifier) {
        CallTimer(*timer->mNotifier);
      }
    }
  }
  mTimerIndex = -1;
}

void TLuaScriptingTool::CallTimer(TScriptingNotifier& notifier) {
  // A notifier with a recorded failure is not called again, so a broken timer function does not
  // report the same error on each pass. It stays in the list until it is removed.
  if (!notifier.IsEnabled() || notifier.FailureCount() != 0) {
    return;
  }
  const TPtr<TScriptingNotifier> held(&notifier);
  const TPtr<TScriptingEngine> engine(mEngine);
  const TScriptingEngineScope scope(*engine);
  lua_State* state = engine->State();
  notifier.Function().Push(state);
  // For an object/function pair the object goes on the stack after the function and becomes its
  // first argument, as self does in a Lua method call.
  const bool withObject = notifier.Object().IsValid();
  if (withObject) {
    notifier.Object().Push(state);
  }
  ++notifier.mCallDepth;
  const int status = LuaProtectedCall(state, withObject ? 1 : 0, 0);
  --notifier.mCallDepth;
  // The error value is still on the stack here; OnFailure gets the state to deal with it.
  if (status != 0) {
    notifier.OnFailure(state);
  }
}

// ---- calls into the tool's functions

TString TLuaScriptingTool::TakeError() {
  lua_State* state = mEngine->State();
  TScriptingEngine::TakeScriptError(state);
  return mEngine->ScriptError();
}

// The caller pushes the function first and then its arguments. On success the results are left for
// the caller to pop; on failure nothing is left, because TakeError has removed the error value.
bool TLuaScriptingTool::CallFunction(int argumentCount, int resultCount, TString& error) {
  if (LuaProtectedCall(mEngine->State(), argumentCount, resultCount) != 0) {
    error = TakeError();
    return false;
  }
  return true;
}

// The message needs three %s, filled in this order: bundle path, author, error text.
void TLuaScriptingTool::ShowInvokeError(const char16_t* message, const TString& error) const {
  ShowErrorMessage(FormatWithArguments(TString(message), mBundlePath, mAuthor, error), TString(kLuaToolErrorCaption));
}

void TLuaScriptingTool::RequestRebuild(int kind) const {
  if (!mLoaded) {
    return;
  }
  TApplication* application = GetApplication();
  switch (kind) {
    case kLuaToolRebuildMenu:
      if (application) {
        application->PostRebuildMenu();
      }
      break;
    case kLuaToolRebuildKeys:
      if (application) {
        application->PostRebuildKeybindings();
      }
      break;
    case kLuaToolRebuildMidi:
      TScriptingToolApplication::PostRebuildMidiMappings();
      break;
    // Takes file import hooks and any kind not named above.
    default:
      TScriptingToolApplication::PostRebuildFileImportHooks();
      break;
  }
}

namespace {

const char16_t kLuaToolQueryFailed[] =
    u"'%s' failed to execute.\n\nPlease contact the author (%s) for assistance...\n\n%s";

}  // namespace

// An entry without an 'active' function is always available, hence true as the answer without a
// query. For 'selected' it is false: no check mark unless the script asks for one.
bool TLuaScriptingTool::IsMenuEntryActive(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return MenuEntryFlag(index, &TLuaMenuEntry::mActive, true);
}

bool TLuaScriptingTool::IsMenuEntrySelected(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return MenuEntryFlag(index, &TLuaMenuEntry::mSelected, false);
}

// The member pointer picks mActive or mSelected, so both queries share the same call and error
// handling.
bool TLuaScriptingTool::MenuEntryFlag(int index, TLuaObject TLuaMenuEntry::*query, bool withoutQuery) {
  if (index < 0 || index >= static_cast<int>(mMenuEntries.size())) {
    return false;
  }
  TLuaMenuEntry& entry = mMenuEntries[static_cast<std::size_t>(index)].second;
  if (!LuaToolIsFunction(entry.*query)) {
    return withoutQuery;
  }
  const TPtr<TLuaScriptingTool> self(this);
  const TPtr<TScriptingEngine> engine(mEngine);
  const TScriptingEngineScope scope(*engine);
  lua_State* state = engine->State();
  (entry.*query).Push(state);
  TString error;
  if (!CallFunction(0, 1, error)) {
    // The registry is indexed afresh, since the function may have added or removed entries before
    // it failed and the reference taken above may no longer be valid. The bounds test covers a
    // registry that has shrunk.
    if (index < static_cast<int>(mMenuEntries.size())) {
      // Dropping the query keeps a broken function from raising a box each time the menu asks.
      // This call answers true; later ones get the default, true for active and false for
      // selected.
      mMenuEntries[static_cast<std::size_t>(index)].second.*query = TLuaObject();
    }
    ShowInvokeError(kLuaToolQueryFailed, error);
    return true;
  }
  const bool flag = LuaToolResultFlag(state, -1);
  lua_pop(state, 1);
  return flag;
}

void TLuaScriptingTool::InvokeMenuEntry(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The bounds are tested twice because IsMenuEntryActive runs script code that may remove
  // entries. With index 2 of three entries and one removed by that code, the size is 2 and the
  // second test stops the access. The order of the operands matters.
  if (index < 0 || index >= static_cast<int>(mMenuEntries.size()) || !IsMenuEntryActive(index) ||
      index >= static_cast<int>(mMenuEntries.size())) {
    return;
  }
  const auto& [handle, entry] = mMenuEntries[static_cast<std::size_t>(index)];
  if (!LuaToolIsFunction(entry.mInvoke)) {
    return;
  }
  const TPtr<TLuaScriptingTool> self(this);
  const TPtr<TScriptingEngine> engine(mEngine);
  LuaToolNameManeuver(LastNameComponent(handle->NormalizedName()));
  const TScriptingEngineScope scope(*engine);
  // Once pushed, the function is held by the Lua stack, so the script may remove its own menu
  // entry while it runs. The references into the registry are not used after this point.
  entry.mInvoke.Push(engine->State());
  TString error;
  if (!CallFunction(0, 0, error)) {
    ShowInvokeError(u"'%s' failed to execute in one of its menu entry functions.\n\nPlease contact the author (%s) "
                    u"for assistance...\n\n%s",
                    error);
  }
}

void TLuaScriptingTool::InvokeKeyBinding(int index, bool repeated) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (index < 0 || index >= static_cast<int>(mKeyBindings.size())) {
    return;
  }
  const auto& [handle, binding] = mKeyBindings[static_cast<std::size_t>(index)];
  if (!LuaToolIsFunction(binding.mInvoke)) {
    return;
  }
  const TPtr<TLuaScriptingTool> self(this);
  const TPtr<TScriptingEngine> engine(mEngine);
  LuaToolNameManeuver(LastNameComponent(LastNameComponent(handle->Name())));
  const TScriptingEngineScope scope(*engine);
  lua_State* state = engine->State();
  binding.mInvoke.Push(state);
  // The function gets one argument, the flag that tells a repeated key press from a first one.
  lua_pushboolean(state, repeated ? 1 : 0);
  TString error;
  if (!CallFunction(1, 0, error)) {
    ShowInvokeError(u"'%s' failed to execute in one of its key binding functions.\n\nPlease contact the author (%s) "
                    u"for assistance...\n\n%s",
                    error);
  }
}

void TLuaScriptingTool::InvokeMidiMapping(int index, const TMidiActionMessage& message) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (index < 0 || index >= static_cast<int>(mMidiMappings.size())) {
    return;
  }
  const auto& [handle, mapping] = mMidiMappings[static_cast<std::size_t>(index)];
  if (!LuaToolIsFunction(mapping.mInvoke)) {
    return;
  }
  const TPtr<TLuaScriptingTool> self(this);
  const TPtr<TScriptingEngine> engine(mEngine);
  LuaToolNameManeuver(LastNameComponent(handle->Name()));
  const TScriptingEngineScope scope(*engine);
  lua_State* state = engine->State();
  // Remembered for the catch block: if converting the message throws, the function already pushed
  // would otherwise stay on the stack.
  const int top = lua_gettop(state);
  TString error;
  bool failed = false;
  bool luaError = false;
  try {
    mapping.mInvoke.Push(state);
    LuaBinding::TLuaValue<TMidiActionMessage>::Push(state, message);
    // A Lua error and a native exception are told apart because they end differently: the first
    // disables the mapping, the second leaves it usable for the next message.
    if (!CallFunction(1, 0, error)) {
      failed = luaError = true;
    }
  } catch (const TReadableException& exception) {
    lua_settop(state, top);
    error = exception.Message();
    failed = true;
  }
  if (!failed) {
    return;
  }
  if (luaError) {
    if (index < static_cast<int>(mMidiMappings.size())) {
      // Only the function is released. The mapping stays registered under its name, and later
      // messages return early at the function test without another box.
      mMidiMappings[static_cast<std::size_t>(index)].second.mInvoke = TLuaObject();
    }
    ShowInvokeError(u"'%s' failed to execute in one of its midi mapping functions. The MIDI mapping will be disabled "
                    u"to prevent further errors.\n\nPlease contact the author (%s) for assistance...\n\n%s",
                    error);
  } else {
    ShowInvokeError(u"'%s' failed to execute in one of its midi mapping functions.\n\nPlease contact the author (%s) "
                    u"for assistance...\n\n%s",
                    error);
  }
}

bool TLuaScriptingTool::InvokeFileImportHook(int index, const TString& filePath) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (index < 0 || index >= static_cast<int>(mFileImportHooks.size())) {
    return false;
  }
  const auto& [handle, hook] = mFileImportHooks[static_cast<std::size_t>(index)];
  if (!LuaToolIsFunction(hook.mInvoke)) {
    return false;
  }
  const TPtr<TLuaScriptingTool> self(this);
  const TPtr<TScriptingEngine> engine(mEngine);
  LuaToolNameManeuver(FormatWithArguments(TString(u"Import %s"), handle->Category()));
  const TScriptingEngineScope scope(*engine);
  lua_State* state = engine->State();
  hook.mInvoke.Push(state);
  LuaBinding::TLuaValue<TString>::Push(state, filePath);
  TString error;
  if (!CallFunction(1, 1, error)) {
    ShowInvokeError(u"'%s' failed to execute in one of its file import hooks.\n\nPlease contact the author (%s) for "
                    u"assistance...\n\n%s",
                    error);
    return false;
  }
  // Stricter than the menu flags: only the boolean true reports an import. A hook that returns
  // nothing, 1 or a string counts as not having imported the file.
  const bool imported = lua_type(state, -1) == LUA_TBOOLEAN && lua_toboolean(state, -1) != 0;
  lua_pop(state, 1);
  return imported;
}

// ---- registries

void TLuaScriptingTool::AddMenuEntry(const TLuaObject& table) {
  // All fields are read and checked before the registry is touched, so a throw on the way leaves
  // it as it was. An argument that is no table yields no fields and ends in the first error below.
  const TLuaObject name = LuaToolField(table, "name");
  const TLuaObject invoke = LuaToolField(table, "invoke");
  const TLuaObject active = LuaToolField(table, "active");
  const TLuaObject selected = LuaToolField(table, "selected");
  if (!LuaToolIsString(name) || !LuaToolIsFunction(invoke)) {
    throw std::runtime_error(
        "invalid menu entry: every entry needs a valid 'name' (string) and 'invoke' (function) field.");
  }
  if (!LuaToolIsFunctionOrNil(active) || !LuaToolIsFunctionOrNil(selected)) {
    throw std::runtime_error(
        "invalid menu entry: 'active' or 'selected' should be functions or should not be specified.");
  }
  const TString entryName = LuaToolString(name);
  if (!LuaToolHasColonForm(entryName)) {
    throw std::runtime_error("invalid menu entry: menu entries must have the form 'menu:optional_sub_menu:name'. "
                             "leading, trailing or doubled colons are not allowed.");
  }
  // Duplicates are found by the normalised name, so two spellings that normalise alike are one
  // entry. Error texts still show the name as the script wrote it.
  const TString normalized = NormalizeMenuEntryName(entryName);
  if (LuaToolFindEntry(mMenuEntries, [&](const auto& handle) { return handle.NormalizedName() == normalized; }) >= 0) {
    throw std::runtime_error("invalid menu entry: entry '" + LuaToolUtf8(entryName) + "' was already added.");
  }
  TLuaMenuEntry entry;
  entry.mInvoke = invoke;
  // Absent queries stay default-constructed, which MenuEntryFlag recognises as having no function.
  if (LuaToolIsFunction(active)) {
    entry.mActive = active;
  }
  if (LuaToolIsFunction(selected)) {
    entry.mSelected = selected;
  }
  // The size before the append is the position the new entry will take, which keeps index and
  // position equal.
  TPtr<TScriptingToolMenuEntry> handle(
      new TScriptingToolMenuEntry(this, static_cast<int>(mMenuEntries.size()), entryName, normalized));
  mMenuEntries.emplace_back(std::move(handle), std::move(entry));
  RequestRebuild(kLuaToolRebuildMenu);
}

bool TLuaScriptingTool::HasMenuEntry(const TString& name) const {
  const TString normalized = NormalizeMenuEntryName(name);
  return LuaToolFindEntry(mMenuEntries, [&](const auto& handle) { return handle.NormalizedName() == normalized; }) >= 0;
}

void TLuaScriptingTool::RemoveMenuEntry(const TString& name) {
  const TString normalized = NormalizeMenuEntryName(name);
  // Throws when the name is unknown, so the rebuild below is requested only after a real removal.
  LuaToolRemoveEntry(
      mMenuEntries, [&](const auto& handle) { return handle.NormalizedName() == normalized; },
      [&] {
        return "invalid menu entry: entry '" + LuaToolUtf8(name) + "' was not added and thus can not be removed.";
      });
  RequestRebuild(kLuaToolRebuildMenu);
}

void TLuaScriptingTool::AddKeyBinding(const TLuaObject& table) {
  const TLuaObject name = LuaToolField(table, "name");
  const TLuaObject invoke = LuaToolField(table, "invoke");
  if (!LuaToolIsString(name) || !LuaToolIsFunction(invoke)) {
    throw std::runtime_error("invalid key binding entry: a key binding needs a valid 'name' (string), and 'invoke' "
                             "(function) field");
  }
  const TString bindingName = LuaToolString(name);
  // Exactly two colons: "a:b:c" passes and "a:b" fails. "a::b" also has two, which is why the
  // colon form is checked as well.
  if (bindingName.CountChar(u':') != 2 || !LuaToolHasColonForm(bindingName)) {
    throw std::runtime_error("invalid key binding entry: name should have the form 'scope:topic:name'. leading, "
                             "trailing or doubled colons are also not allowed.");
  }
  if (HasKeyBinding(bindingName)) {
    throw std::runtime_error("invalid key binding entry: entry '" + LuaToolUtf8(bindingName) + "' was already added.");
  }
  TPtr<TScriptingToolKeyBinding> handle(
      new TScriptingToolKeyBinding(this, static_cast<int>(mKeyBindings.size()), bindingName));
  mKeyBindings.emplace_back(std::move(handle), TLuaKeyboardBinding{invoke});
  RequestRebuild(kLuaToolRebuildKeys);
}

bool TLuaScriptingTool::HasKeyBinding(const TString& name) const {
  // Key bindings, like MIDI mappings, are compared by their exact name, without the normalisation
  // that menu entries get.
  return LuaToolFindEntry(mKeyBindings, [&](const auto& handle) { return handle.Name() == name; }) >= 0;
}

void TLuaScriptingTool::RemoveKeyBinding(const TString& name) {
  LuaToolRemoveEntry(
      mKeyBindings, [&](const auto& handle) { return handle.Name() == name; },
      [&] {
        return "invalid key binding: entry '" + LuaToolUtf8(name) + "' was not added and thus can not be removed.";
      });
  RequestRebuild(kLuaToolRebuildKeys);
}

void TLuaScriptingTool::AddMidiMapping(const TLuaObject& table) {
  const TLuaObject name = LuaToolField(table, "name");
  const TLuaObject invoke = LuaToolField(table, "invoke");
  if (!LuaToolIsString(name) || !LuaToolIsFunction(invoke)) {
    throw std::runtime_error("invalid midi mapping entry: a midi mapping binding needs a valid 'name' (string), and "
                             "'invoke' (function) field");
  }
  const TString mappingName = LuaToolString(name);
  // Looser than the rule for menus and keys: any number of groups is accepted, so "a:b" and
  // "a:b:c:d" both pass.
  if (mappingName.FindChar(u':') < 0) {
    throw std::runtime_error("invalid midi mapping entry: entry names should at least specify one group, using ':' "
                             "characters to separate. use the tools name as group if you can't come up with something "
                             "useful.");
  }
  if (HasMidiMapping(mappingName)) {
    throw std::runtime_error("invalid midi mapping entry: entry '" + LuaToolUtf8(mappingName) +
                             "' was already added.");
  }
  TPtr<TScriptingToolMidiMapping> handle(
      new TScriptingToolMidiMapping(this, static_cast<int>(mMidiMappings.size()), mappingName));
  mMidiMappings.emplace_back(std::move(handle), TLuaMidiMapping{invoke});
  RequestRebuild(kLuaToolRebuildMidi);
}

bool TLuaScriptingTool::HasMidiMapping(const TString& name) const {
  return LuaToolFindEntry(mMidiMappings, [&](const auto& handle) { return handle.Name() == name; }) >= 0;
}

void TLuaScriptingTool::RemoveMidiMapping(const TString& name) {
  LuaToolRemoveEntry(
      mMidiMappings, [&](const auto& handle) { return handle.Name() == name; },
      [&] {
        return "invalid midi mapping: entry '" + LuaToolUtf8(name) + "' was not added and thus can not be removed.";
      });
  RequestRebuild(kLuaToolRebuildMidi);
}

void TLuaScriptingTool::AddFileImportHook(const TLuaObject& table) {
  const TLuaObject category = LuaToolField(table, "category");
  const TLuaObject extensions = LuaToolField(table, "extensions");
  const TLuaObject invoke = LuaToolField(table, "invoke");
  if (!LuaToolIsString(category) || extensions.Type() != LUA_TTABLE || !LuaToolIsFunction(invoke)) {
    throw std::runtime_error("invalid file import hook entry: a file import hook needs a valid 'category' (string), "
                             "'extensions' (table of strings), and 'invoke' (function) field");
  }
  std::vector<TString> extensionList;
  lua_State* state = extensions.State();
  extensions.Push(state);
  // A nil key starts the traversal. From then on the table lies below the key, at -2, where
  // lua_next expects it.
  lua_pushnil(state);
  while (lua_next(state, -2) != 0) {
    if (lua_type(state, -1) != LUA_TSTRING) {
      // Value, key and table are on the stack at this point, and all three must go before the
      // throw.
      lua_pop(state, 3);
      throw std::runtime_error("invalid file import hook 'extensions' entry: expected a table of strings.");
    }
    extensionList.push_back(LuaBinding::TLuaValue<TString>::Get(state, -1));
    // Pops the value but keeps the key, which lua_next needs to find the next pair. When it
    // returns 0 it has removed the key itself, so one pop after the loop takes the table.
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
  if (extensionList.empty()) {
    throw std::runtime_error("invalid file import hook 'extensions' entry: expected a table with at least one string.");
  }
  const TString categoryName = LuaToolString(category);
  // Must come before the handle is built, because the list is moved into it there.
  if (HasFileImportHook(categoryName, extensionList)) {
    throw std::runtime_error("invalid file import hook: an entry with category '" + LuaToolUtf8(categoryName) +
                             "' was already added.");
  }
  TPtr<TScriptingToolFileImportHook> handle(new TScriptingToolFileImportHook(
      this, static_cast<int>(mFileImportHooks.size()), categoryName, std::move(extensionList)));
  mFileImportHooks.emplace_back(std::move(handle), TLuaFileImportHook{invoke});
  RequestRebuild(kLuaToolRebuildHooks);
}

// The lists must agree in number and order: with {"a", "b"} registered, {"b", "a"} under the same
// category is a different hook. Removal compares in the same way.
bool TLuaScriptingTool::HasFileImportHook(const TString& category, const std::vector<TString>& extensions) const {
  return LuaToolFindEntry(mFileImportHooks, [&](const auto& handle) {
           return handle.Category() == category && handle.Extensions() == extensions;
         }) >= 0;
}

void TLuaScriptingTool::RemoveFileImportHook(const TString& category, const std::vector<TString>& extensions) {
  LuaToolRemoveEntry(
      mFileImportHooks,
      [&](const auto& handle) { return handle.Category() == category && handle.Extensions() == extensions; },
      [&] {
        return "invalid file import hook: an entry with category '" + LuaToolUtf8(category) +
               "' and the given extensions was not added, and thus can not be removed.";
      });
  RequestRebuild(kLuaToolRebuildHooks);
}
