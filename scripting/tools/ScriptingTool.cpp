/*
 * Takes one tool from its bundle folder to a running script and down again. Load validates the
 * bundle, runs "main.lua" in a fresh Lua side and swaps that in, HandleEvent turns application
 * events into notifications of the script's observables, and Unload saves, notifies and releases.
 * The state they share is mLuaTool; methods that call into the script first copy it into a local
 * TPtr, so the Lua side stays alive even if the member is replaced or cleared meanwhile. Load also
 * records the folder's time and its list of Lua files, which HandleActivation later compares to
 * decide on a reload. The handles reach the Lua side by weak pointer and index.
 */
#include "scripting/tools/ScriptingTool.h"

#include "app/application/Application.h"
#include "app/events/ApplicationEvents.h"
#include "app/windows/Window.h"
#include "base/core/LogEntry.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "scripting/app/ScriptingToolApplication.h"
#include "scripting/engine/ScriptingEngine.h"
#include "scripting/tools/LuaScriptingTool.h"
#include "scripting/tools/ScriptingToolBundle.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

// The length test keeps the root path: "/a/b//" becomes "/a/b", while "/" stays "/".
TString ToolWithoutTrailingSlash(const TString& path) {
  TString result = path;
  while (result.Length() > 1 && result.EndsWithChar(u'/')) {
    result = result.SubString(0, result.Length() - 1);
  }
  return result;
}

// Compares without case in both directions and falls back to the exact bytes when neither side is
// smaller. "A.lua" and "a.lua" tie at first, then 'A' (65) sorts before 'a' (97). Different paths
// thus have one fixed order, whatever order the folder walk delivers them in, and two lists can be
// compared element by element.
bool ToolPathLessIgnoringCase(const std::string& first, const std::string& second) {
  // The parameter is unsigned because std::tolower is undefined for negative values, which bytes
  // of a UTF-8 path would be where char is signed.
  const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
  const bool less = std::lexicographical_compare(first.begin(), first.end(), second.begin(), second.end(),
                                                 [&](char a, char b) { return lower(a) < lower(b); });
  const bool greater = std::lexicographical_compare(second.begin(), second.end(), first.begin(), first.end(),
                                                    [&](char a, char b) { return lower(a) < lower(b); });
  return less || (!greater && first < second);
}

// Notifies with code 3 inside one maneuver of the current document, so that what the
// script's notifiers change is one undo step.
void ToolNotify(TObservable& observable) {
  TApplication* application = GetApplication();
  const TManeuverScope maneuver(application ? application->Document() : nullptr);
  observable.Notify(TObservable::kDidChange);
}

}  // namespace

// Works with an error code instead of exceptions: a folder that cannot be opened gives an empty
// list, and an error during the walk ends it with the files found so far.
TLuaScriptFiles CollectLuaScriptFiles(const TDirectory& folder) {
  std::vector<std::pair<std::string, int64_t>> found;
  std::error_code error;
  const std::filesystem::path root(folder.Path().ToStdString(TString::kEncodingUtf8));
  std::filesystem::recursive_directory_iterator walk(
      root, std::filesystem::directory_options::skip_permission_denied, error);
  for (const std::filesystem::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
    const std::filesystem::directory_entry& entry = *walk;
    // The extension is compared with its case, so "Main.LUA" is left out. A folder called "x.lua"
    // is not listed itself, but the walk still goes into it.
    if (entry.path().extension() != ".lua" || entry.is_directory(error)) {
      continue;
    }
    const std::string path = entry.path().string();
    found.emplace_back(path, TFile(TString(path.c_str(), TString::kEncodingUtf8)).ModificationTime());
  }
  std::sort(found.begin(), found.end(),
            [](const auto& first, const auto& second) { return ToolPathLessIgnoringCase(first.first, second.first); });
  TLuaScriptFiles files;
  files.reserve(found.size());
  for (const auto& [path, time] : found) {
    files.emplace_back(TString(path.c_str(), TString::kEncodingUtf8), time);
  }
  return files;
}

// Compares paths and times pairwise, so an added, removed, renamed or edited file counts as a
// difference. A file put back with an older time counts too, since the test is for inequality and
// not for "newer".
bool LuaScriptFilesDiffer(const TLuaScriptFiles& first, const TLuaScriptFiles& second) { return first != second; }

TString NormalizeMenuEntryName(const TString& name) {
  int start = 0;
  // The length test ends the loop for a name made of dashes and spaces only. "--- My Entry\n"
  // loses its first four characters here, and the line feed becomes a space that Trim removes,
  // which leaves "My Entry".
  while (start < name.Length() && (name[start] == u'-' || name[start] == u' ')) {
    ++start;
  }
  TString result = name.SubString(start);
  result.ReplaceChar(u'\r', u' ');
  result.ReplaceChar(u'\n', u' ');
  result.Trim();
  return result;
}

TString LastNameComponent(const TString& name) {
  // Searches backwards from the end: "Main Menu:Tools:Foo" gives "Foo", while "Tools:" comes back
  // whole because nothing follows its colon.
  const int colon = name.FindChar(u':', name.Length() - 1, true);
  if (colon < 0 || colon == name.Length() - 1) {
    return name;
  }
  return name.SubString(colon + 1);
}

// ---- the tool

TScriptingTool::TScriptingTool(const TString& bundlePath)
    : mBundlePath(bundlePath), mAuthor(u"Unknown author"), mId(u"unknown.tool.id") {}

// Unload clears mLuaTool, so a tool that was unloaded explicitly is not saved and notified a
// second time here.
TScriptingTool::~TScriptingTool() {
  if (mLuaTool) {
    Unload();
  }
}

bool TScriptingTool::Load() { return Load(TScriptingEngine::ApiVersion()); }

bool TScriptingTool::Load(double currentApiVersion) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString bundlePath = mBundlePath.Path();
  WriteLogEntry(TString(u"ScriptingTools"), FormatWithArguments(TString(u"Initializing '%s'..."), bundlePath));
  mAuthor = TString(u"Unknown author");
  mId = TString();

  TScriptingToolIdentity identity;
  const TScriptingToolValidationResult validation =
      ValidateScriptingToolBundle(bundlePath, identity, currentApiVersion);
  // Check 1 fails when the two required files are not there. From check 2 on the times are
  // recorded even if the load fails later, so that the next activation compares with the state
  // last tried. They are taken before the script runs, so an edit made during the run still shows
  // up as a change.
  if (validation.mFailedCheck != 1) {
    mBundleModificationTime = mBundlePath.ModificationTime(false);
    mLuaFiles = CollectLuaScriptFiles(mBundlePath);
  }
  mAuthor = identity.mAuthor;
  mId = identity.mId;
  // The validation stores the version right after check 9. A failure at 10 or above therefore
  // still brings a version, while a failure at 9 or below leaves the previous mVersion in place.
  if (validation.Passed() || validation.mFailedCheck > 9) {
    mVersion = identity.mVersion;
  }
  if (!validation.Passed()) {
    return false;
  }

  // Keeps this object alive to the end of the method, should script code run below drop the last
  // other reference to it.
  const TPtr<TScriptingTool> self(this);
  // The new Lua side runs its main script beside the old one. If that fails, the local pointer
  // releases the new one and mLuaTool has not been touched.
  TPtr<TLuaScriptingTool> luaTool(new TLuaScriptingTool(bundlePath, mAuthor, mId));
  if (!luaTool->RunMainScript()) {
    return false;
  }
  // The old Lua side hears of its unloading only now that its successor is known to work, and
  // before the assignment below gives up the reference to it.
  if (mLuaTool) {
    mLuaTool->mToolWillUnload.Notify(TObservable::kDidChange);
  }
  mLuaTool = luaTool;
  luaTool = nullptr;
  const TPtr<TLuaScriptingTool> current = mLuaTool;
  current->mToolFinishedLoading.Notify(TObservable::kDidChange);
  TApplication* application = GetApplication();
  // A tool loaded while a document is already open missed the event for it, so the notification is
  // made up for here. While the application is not yet running this is skipped.
  if (application && application->IsRunning() && application->Document()) {
    current->mAppNewDocument.Notify(TObservable::kDidChange);
  }
  return true;
}

// The order matters: preferences are written first, then the script is told, and only then are the
// members cleared and the Lua side released. The bundle path is cleared too, so a later Load on
// this object would have no folder to read. A second call returns at the null test.
void TScriptingTool::Unload() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPtr<TLuaScriptingTool> luaTool = mLuaTool;
  if (!luaTool) {
    return;
  }
  if (luaTool->Preferences()) {
    luaTool->SavePreferences();
  }
  luaTool->mToolWillUnload.Notify(TObservable::kDidChange);
  mBundlePath = TDirectory();
  mAuthor = TString();
  mId = TString();
  mVersion = 0.0;
  mLuaTool = nullptr;
  luaTool = nullptr;
}

// For "/Tools/com.foo.Bar.xkvx/" the result is "com.foo.Bar"; the slash has to go first so that
// the last component is the folder's name.
TString TScriptingTool::BundleName() const {
  return ExtractFileBaseName(ToolWithoutTrailingSlash(mBundlePath.Path()));
}

int32_t TScriptingTool::HandleEvent(TApplicationEvent* event) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Script code run by a notification can cause further events, for example by opening a dialog.
  // Such nested events are dropped for this tool instead of entering its script again.
  if (mEventGuard || !mLuaTool) {
    return 1;
  }
  const TPtr<TScriptingTool> self(this);
  mEventGuard = true;
  // Resets the guard on each way out, an exception included. `self` is declared earlier and so
  // destroyed later, which means the member still exists when the destructor writes to it.
  struct TGuardReset {
    bool& mGuard;
    ~TGuardReset() { mGuard = false; }
  } guardReset{mEventGuard};

  const TPtr<TLuaScriptingTool> luaTool = mLuaTool;
  if (dynamic_cast<TGuiIdleEvent*>(event)) {
    HandleIdle();
  } else if (dynamic_cast<TAppActivatedEvent*>(event)) {
    HandleActivation();
  } else if (dynamic_cast<TAppDeactivatedEvent*>(event)) {
    ToolNotify(luaTool->mAppResignedActive);
  } else if (dynamic_cast<TAppCreatedNewDocumentEvent*>(event)) {
    ToolNotify(luaTool->mAppNewDocument);
  } else if (dynamic_cast<TAppReleasesDocumentEvent*>(event)) {
    ToolNotify(luaTool->mAppReleaseDocument);
  } else if (dynamic_cast<TAppPrepareSavingDocumentEvent*>(event)) {
    ToolNotify(luaTool->mAppWillSaveDocument);
  } else if (dynamic_cast<TAppFinishSavingDocumentEvent*>(event)) {
    ToolNotify(luaTool->mAppSavedDocument);
  }
  return 1;
}

void TScriptingTool::HandleIdle() {
  TApplication* application = GetApplication();
  if (!application || !application->IsRunning()) {
    return;
  }
  // Timers and idle notifications both pause while a modal dialog of the main window is open.
  if (application->MainWindow() && TWindow::FindModalDialog(application->MainWindow())) {
    return;
  }
  const TPtr<TLuaScriptingTool> luaTool = mLuaTool;
  if (!luaTool->mAppIdle.HasNotifiers() && luaTool->TimerCount() == 0) {
    return;
  }
  {
    // The inner block closes this maneuver before the idle notification opens its own, so changes
    // made by timers and changes made by idle notifiers become separate undo steps.
    const TManeuverScope maneuver(application->Document());
    luaTool->ProcessTimers();
  }
  // Timers are processed at each idle event that gets here, the observable only after more than 50
  // ms. With idle events every 20 ms it fires at the third, at 60 ms. The restart follows the
  // notification, so a slow notifier still leaves a pause of that length after it.
  if (mIdleStopwatch.ElapsedMilliseconds() > 50.0f) {
    ToolNotify(luaTool->mAppIdle);
    mIdleStopwatch.Restart();
  }
}

void TScriptingTool::HandleActivation() {
  const TPtr<TLuaScriptingTool> luaTool = mLuaTool;
  if (luaTool->IsLoaded() && luaTool->AutoReloadDebug()) {
    // A folder's own time changes when entries directly in it are added, removed or renamed, but
    // not when a file is edited in place or deeper down. The file list covers those cases, and is
    // only collected when the cheaper test finds nothing.
    const bool folderChanged = mBundlePath.ModificationTime(false) > mBundleModificationTime;
    if (folderChanged || LuaScriptFilesDiffer(CollectLuaScriptFiles(mBundlePath), mLuaFiles)) {
      if (auto* application = dynamic_cast<TScriptingToolApplication*>(GetApplication())) {
        application->ReloadToolOfFile(mBundlePath.Path() + u"main.lua");
      }
    }
  }
  // Reads the member again, because the reload above may have swapped or released the Lua side;
  // `luaTool` would still be the old one. The new script thus gets the activation that caused its
  // reload.
  if (const TPtr<TLuaScriptingTool> current = mLuaTool) {
    ToolNotify(current->mAppBecameActive);
  }
}

// ---- the handles of a tool's actions

TScriptingToolHandle::TScriptingToolHandle(TLuaScriptingTool* tool, int index) : mTool(tool), mIndex(index) {}

TScriptingToolMenuEntry::TScriptingToolMenuEntry(TLuaScriptingTool* tool, int index, const TString& name,
                                                 const TString& normalizedName)
    : TScriptingToolHandle(tool, index), mName(name), mNormalizedName(normalizedName) {}

bool TScriptingToolMenuEntry::IsActive() const {
  TLuaScriptingTool* tool = mTool.Get();
  return tool && tool->IsMenuEntryActive(mIndex);
}

bool TScriptingToolMenuEntry::IsSelected() const {
  TLuaScriptingTool* tool = mTool.Get();
  return tool && tool->IsMenuEntrySelected(mIndex);
}

void TScriptingToolMenuEntry::Invoke() const {
  if (TLuaScriptingTool* tool = mTool.Get()) {
    tool->InvokeMenuEntry(mIndex);
  }
}

TScriptingToolKeyBinding::TScriptingToolKeyBinding(TLuaScriptingTool* tool, int index, const TString& name)
    : TScriptingToolHandle(tool, index), mName(name) {}

// A call with firstFlag set does nothing; `repeated` is passed on for the script to judge.
void TScriptingToolKeyBinding::Invoke(bool firstFlag, bool repeated) const {
  TLuaScriptingTool* tool = mTool.Get();
  if (tool && !firstFlag) {
    tool->InvokeKeyBinding(mIndex, repeated);
  }
}

// Looks for the first colon, unlike LastNameComponent: "Global:Edit:Undo" gives "Global", and a
// name without a colon is returned whole.
TString TScriptingToolKeyBinding::ScopeName() const {
  const int colon = mName.FindChar(u':');
  return colon < 0 ? mName : mName.SubString(0, colon);
}

TScriptingToolMidiMapping::TScriptingToolMidiMapping(TLuaScriptingTool* tool, int index, const TString& name)
    : TScriptingToolHandle(tool, index), mName(name) {}

void TScriptingToolMidiMapping::Invoke(const TMidiActionMessage& message) const {
  if (TLuaScriptingTool* tool = mTool.Get()) {
    tool->InvokeMidiMapping(mIndex, message);
  }
}

TScriptingToolFileImportHook::TScriptingToolFileImportHook(TLuaScriptingTool* tool, int index,
                                                           const TString& category,
                                                           std::vector<TString> extensions)
    : TScriptingToolHandle(tool, index), mCategory(category), mExtensions(std::move(extensions)) {}

// False also when the Lua side is gone, so to the caller a dead hook looks like one that did not
// take the file.
bool TScriptingToolFileImportHook::Invoke(const TString& filePath) const {
  TLuaScriptingTool* tool = mTool.Get();
  return tool && tool->InvokeFileImportHook(mIndex, filePath);
}
