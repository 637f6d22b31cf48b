#include "app/application/Application.h"
#include "app/events/AppGlobalStorageSlots.h"

#include "app/application/ApplicationPreferences.h"
#include "app/application/CrashBackups.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/platform/MessagePump.h"
#include "app/windows/Window.h"
#include "base/core/LogEntry.h"
#include "base/crash/CrashHandling.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/UserSettings.h"
#include "base/globals/GlobalStorage.h"
#include "base/instance/SystemCallbacks.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/DocumentRoot.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A path is far shorter; a longer note is read only this far (and then names no file).
constexpr uint64_t kCrashBackupNoteLimit = 65536;

// The about box's second and third lines: the product's web address, and its licence.
constexpr const char16_t* kAboutBoxLegalLine =
    u"Lumbo is free software under the GNU General Public License, version 3 or later.";

void LogApplication(const TString& text) { WriteLogEntry(TString(u"Application"), text); }
void LogShutDown(const char16_t* text) { WriteLogEntry(TString(u"Shut down"), TString(text)); }

bool IsDebugSwitch(const TString& argument) {
  TString lower = argument;
  lower.ToLower();
  return lower == u"--debug" || lower == u"/debug";
}

// The settings folder takes a new file: one made and deleted again.
bool IsFolderWritable(const TDirectory& folder) {
  TFile probe(UniqueTempFilePath(folder, TString(u".tmp")));
  if (!probe.Open(TFile::kModeWrite)) {
    return false;
  }
  probe.Close();
  probe.Delete();
  return true;
}

// The backup that "CrashBackup.log" names, when the log can be read and the backup exists;
// the log is deleted in every case.
TString TakeCrashBackupToRecover() {
  TString backupPath;
  TFile log(CrashBackupLogFilePath());
  if (!log.Exists()) {
    return backupPath;
  }
  try {
    if (log.Open(TFile::kModeRead)) {
      // The whole file is the path, UTF-8 without a line end; a note that is no UTF-8 reads
      // as "???", which names no backup.
      std::vector<uint8_t> bytes(static_cast<std::size_t>(std::min<uint64_t>(log.Size(), kCrashBackupNoteLimit)));
      log.ReadExactly(bytes.data(), bytes.size());
      TString text;
      text.AssignBytes(bytes.data(), static_cast<int>(bytes.size()), TString::kEncodingUtf8);
      if (!text.IsEmpty() && TFile(text).Exists()) {
        backupPath = text;
      }
    }
  } catch (const TReadableException&) {
    backupPath.Clear();
  }
  log.Close();
  log.Delete();
  return backupPath;
}

}  // namespace

TApplication* GetApplication() {
  return static_cast<TApplication*>(GetGlobalStorageSlot(kGlobalStorageSlotApplication));
}

TApplication::TApplication() : mGlobalStorageIndex(CurrentGlobalStorageIndex()) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetGlobalStorageSlot(kGlobalStorageSlotApplication, this);
  BecomeCurrentMainWindowHolder();
  sApplicationCount.fetch_add(1, std::memory_order_relaxed);
  // Crashes on the guarded paths (editor, engine, mixer slaves) reach the current instance's
  // application; the engine knows nothing of it but this hook.
  SetFatalExceptionHandler(&HandleFatalErrorOfCurrentInstance);
  ReserveFatalErrorSave();
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->SetRoleHooks(kThreadRoleGui, &OnBeforeGuiCommands, &OnAfterGuiCommands, this);
  }
  // The model's application service (the queries whether an application exists, has started
  // and runs, and its document) is registered here once the model layer offers it.
}

TApplication::~TApplication() {
  const TGlobalStorageScope ownInstance(mGlobalStorageIndex);
  sApplicationCount.fetch_sub(1, std::memory_order_relaxed);
  // An application made later in the same instance owns the slot and the hooks by now.
  if (GetGlobalStorageSlot(kGlobalStorageSlotApplication) == this) {
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->SetRoleHooks(kThreadRoleGui, nullptr, nullptr, nullptr);
    }
    SetGlobalStorageSlot(kGlobalStorageSlotApplication, nullptr);
  }
  // Made and dropped without a shut-down (a failed start): nothing may step a gone object.
  if (TSystemGlobals* globals = TSystemGlobals::Instance();
      globals && globals->mFrameStepHandler.mContext == this) {
    globals->mFrameStepHandler = TFrameStepHandler();
  }
  DropFatalErrorSave();
  StopBeingCurrentMainWindowHolder();
  mMainWindow = nullptr;
  mDocument = nullptr;
}

// ---- the undo step of a batch of GUI commands

void TApplication::OnBeforeGuiCommands(void* context) {
  auto* application = static_cast<TApplication*>(context);
  // A fatal error of the engine or a mixer slave left its backup to this role.
  application->RunPendingFatalErrorSave();
  TDocumentRoot* document = application->mDocument.Get();
  if (application->mIsRunning && document && !document->IsManeuverOpen()) {
    document->BeginManeuver(application);
    application->mManeuverOpened = true;
    application->mManeuverDocument = document;
  } else {
    application->mManeuverOpened = false;
    application->mManeuverDocument = nullptr;
  }
}

void TApplication::OnAfterGuiCommands(void* context) {
  auto* application = static_cast<TApplication*>(context);
  TDocumentRoot* document = application->mDocument.Get();
  if (application->mIsRunning && document && document == application->mManeuverDocument.Get() &&
      application->mManeuverOpened && document->IsManeuverOpen() &&
      document->ManeuverOwnerToken() == application) {
    document->EndManeuver();
  }
  application->mManeuverOpened = false;
  application->mManeuverDocument = nullptr;
}

// ---- virtual operations with a body

bool TApplication::UsesNativeCaptions() const { return sUsesNativeCaptions.load(std::memory_order_relaxed); }

void TApplication::SetUsesNativeCaptions(bool uses) { sUsesNativeCaptions.store(uses, std::memory_order_relaxed); }

void TApplication::ForgetQuitRequest() {
  sQuitRequested.store(false, std::memory_order_relaxed);
  DiscardQuitMessage();
}

void TApplication::LoadPreferences() {
  TApplicationPreferences* preferences = TApplicationPreferences::Instance();
  if (!preferences) {
    preferences = TSingleton<TApplicationPreferences>::CreateInstance();
  }
  preferences->Load();
}

TString TApplication::DocumentKindName() const { return TString(u"Document"); }

TString TApplication::TemplateDocumentPath() const {
  TString extension = DocumentFileFilter();
  extension.RemoveFirst(TString(u"*"));
  return UserSettingsDirectory().Path() + TString(u"TemplateDocument") + extension;
}

bool TApplication::HasDocument() const { return mDocument.Get() != nullptr; }

TStringDeque TApplication::DocumentFilePatterns() const { return TStringDeque{DocumentFileFilter()}; }

TString TApplication::DocumentFileFilter() const { return TString(u"*.xml"); }

void TApplication::ShowAboutDialog() {
  const TString text = FormatWithStrings2(ExpandProductPlaceholders(TString(u"$MProductString $MVersionString\n%s\n\n%s")),
                                          TString(ProductHomeUrl()), TString(kAboutBoxLegalLine));
  ShowInfoMessage(text, ExpandProductPlaceholders(TString(u"About $MProductString")));
}

bool TApplication::CanOpenFiles(const TStringDeque& paths) const {
  const TStringDeque patterns = DocumentFilePatterns();
  for (const TString& path : paths) {
    if (MatchesFilePatterns(path, patterns)) {
      return true;
    }
  }
  return false;
}

void TApplication::OpenFiles(const TStringDeque& paths) {
  const TStringDeque patterns = DocumentFilePatterns();
  for (const TString& path : paths) {
    if (MatchesFilePatterns(path, patterns)) {
      OpenDocumentLater(path);
      return;
    }
  }
}

// ---- access

void TApplication::SetDocument(TDocumentRoot* document) {
  if (document == mDocument.Get()) {
    return;
  }
  mDocumentObservable.Notify(TObservable::kWillChange);
  mDocument = document;
  mDocumentObservable.Notify(TObservable::kDidChange);
}

// ---- start and stop

bool TApplication::Start(const TStringDeque& arguments) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  LogApplication(TString(u"Loading the preferences..."));
  LoadPreferences();

  const TDirectory settings = UserSettingsDirectory();
  if (settings.Exists() && !IsFolderWritable(settings)) {
    ShowStatusMessage(
        ExpandProductPlaceholders(FormatWithString(
            TString(u"The configuration folder '%s' seems to have wrong permissions or a wrong owner set.\n\n"
                    u"$MProductString might not be able to update the existing preferences or write new ones.\n"
                    u"Please fix this before you start $MProductString the next time..."),
            settings.Path())),
        1);
  }

  PruneRecentFiles();

  TStringDeque workList;
  if (!mPendingDocumentPath.IsEmpty()) {
    workList.push_back(arguments.empty() ? TString() : arguments.front());
    workList.push_back(mPendingDocumentPath);
    mPendingDocumentPath.Clear();
  } else {
    workList = arguments;
  }
  const std::size_t countWithSwitches = workList.size();
  std::erase_if(workList, IsDebugSwitch);
  if (workList.size() != countWithSwitches) {
    mIsDebugMode = true;
  }

  const TString backup = TakeCrashBackupToRecover();
  if (!backup.IsEmpty()) {
    try {
      const TString question = FormatWithString(
          ExpandProductPlaceholders(TString(
              u"$MProductString was not properly shut down the last time it ran, but a backup of the modified "
              u"document was successfully saved.\n\nYou will find the backed-up document at:\n'%s'\n\n"
              u"Would you like to try to recover the document now?")),
          backup);
      if (AskYesNo(question, ProductNameAndVersionText()) == 1) {
        const TString program = workList.empty() ? TString() : workList.front();
        workList = TStringDeque{program, backup};
      }
    } catch (const TReadableException&) {
    }
  }

  LogApplication(TString(u"Init..."));
  mHasStarted = true;
  if (Initialize(workList)) {
    mIsRunning = true;
    // Hosted plug-ins that hold the GUI thread keep the frames coming through this.
    SetFrameStepHandler(TFrameStepHandler{
        [](void* application) { static_cast<TApplication*>(application)->ProcessFrame(); },
        [](void*) { return OutsideFrameStepIntervalMilliseconds(TGraphPortPrefs::Instance()); }, this});
    AfterInitialize();
    OnStarted();
    LogApplication(TString(u"Init OK"));
    return true;
  }
  LogApplication(TString(u"Init FAILED"));
  return false;
}

void TApplication::ShutDown() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetMessageBoxHandler(TMessageBoxHandler());
  SetFrameStepHandler(TFrameStepHandler());

  ReleaseMainWindow();
  LogShutDown(u"Destroyed the Window");

  SendApplicationEvent(new TAppReleasesDocumentEvent());
  SetDocument(nullptr);
  LogShutDown(u"Destroyed the Document");

  if (TGraphPort* port = TGraphPort::Instance()) {
    port->Close();
  }
  LogShutDown(u"Destroyed the GraphPort");

  LogShutDown(u"Saving Preferences");
  SaveAndReleasePreferences();
}

void TApplication::SaveAndReleasePreferences() {
  if (TApplicationPreferences* preferences = TApplicationPreferences::Instance()) {
    preferences->Save();
    TSingleton<TApplicationPreferences>::DestroyInstance();
  }
}

// ---- rebuilding

void TApplication::RebuildMenu() {
  mMenuObservable.Notify(TObservable::kWillChange);
  BuildMenu();
  mMenuObservable.Notify(TObservable::kDidChange);
}

void TApplication::RebuildKeybindings() {
  mKeyBindingsObservable.Notify(TObservable::kWillChange);
  RegisterKeyBindings();
  mKeyBindingsObservable.Notify(TObservable::kDidChange);
  RebuildMenu();
}

// ---- helpers

void TApplication::SendApplicationEvent(TApplicationEvent* event) {
  const TPtr<TApplicationEvent> held(event);
  if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance()) {
    queue->SendEvent(event);
  }
}
