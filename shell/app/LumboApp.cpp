/*
 * Fills the application's hooks for start, preferences, key bindings, idle work and crash backups.
 * TLumboPluginApp::Initialize checks for the resources and then runs TLumboApp::Initialize, which
 * starts the base application before it registers device kinds. LoadPreferences and
 * SaveAndReleasePreferences work as a pair through one flag in the object. The update check is
 * shared by the whole process through two atomics, while the other steps work on the instance's
 * own window, document and preferences or on singletons that may be absent.
 */
#include "shell/app/LumboApp.h"

#include "app/application/GlobalActions.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/windows/Window.h"
#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/AudioIOArchitecture.h"
#include "audio_io/audio/PluginHostSlaveDriver.h"
#include "audio_io/midi/MidiIO.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "devices/native/KorvaneTrackDspsFactory.h"
#include "formats/documents/InstrumentFiles.h"
#include "gui/windows/MessageDialog.h"
#include "model/song/KorvaneSong.h"
#include "shell/editor/EditorDoors.h"
#include "shell/editor/LumboGlobalKeyBindings.h"
#include "shell/prefs/LumboPrefs.h"
#include "shell/update/UpdateCheck.h"
#include "views/browser/DiskBrowserKeyBindings.h"
#include "views/devices/chain/FilterDeviceChainKeyBindings.h"
#include "views/envelope_editor/AutomationKeyBindings.h"
#include "views/files/FileConfigsView.h"
#include "views/instrument/effects/SampleEffectsMixerKeyBindings.h"
#include "views/instrument/keyzones/SampleSplitMapKeyBindings.h"
#include "views/modulation/SampleModulationDeviceFactory.h"
#include "views/modulation/SampleModulationMatrixKeyBindings.h"
#include "views/phrase/PhraseEditorKeyBindings.h"
#include "views/phrase/PhraseMapKeyBindings.h"
#include "views/phrase/PhraseScriptEditorKeyBindings.h"
#include "views/prefs/GuiConfigsView.h"
#include "views/prefs/KeyboardConfigsView.h"
#include "views/prefs/PreferencesDialog.h"
#include "views/prefs/ThemeConfigsView.h"
#include "views/sample_editor/SampleEditorKeyBindings.h"

#include <atomic>
#include <utility>

namespace {

// Once per host process, whichever instance's window is visible first.
std::atomic<bool> gLumboAppUpdateCheckStarted{false};
// Null selects CheckForUpdates; otherwise this function is called in its place, with the same mode
// 0.
std::atomic<void (*)(int)> gLumboAppUpdateCheckStarter{nullptr};

void LumboAppStartUpdateCheck() {
  if (void (*start)(int) = gLumboAppUpdateCheckStarter.load(std::memory_order_acquire)) {
    start(0);
  } else {
    CheckForUpdates(0);
  }
}

}  // namespace

TString TLumboApp::ProductFullName() const { return TString(u"Korvane Lumbo"); }

void TLumboApp::LoadPreferences() {
  ShowStatusMessage(ExpandProductPlaceholders(TString(u"Loading the preferences...")), 0);
  AddPreferencesUser();
  // Set as soon as the user is added, not after the preferences exist: the user must be released
  // even if the singleton below comes back null.
  mHoldsPreferencesUser = true;
  if (TApplicationPreferences* preferences = CreateApplicationPreferencesSingleton(&CreateLumboPrefs)) {
    preferences->Load();
  }
}

void TLumboApp::SaveAndReleasePreferences() {
  // The flag is cleared as it is read, so a second call, or a call without a load before it,
  // releases nothing and the count of users stays balanced.
  if (std::exchange(mHoldsPreferencesUser, false)) {
    ReleasePreferences();
  }
}

bool TLumboApp::Initialize(const TStringDeque& arguments) {
  // The base application starts first; if it fails, no device kinds are registered.
  if (!TKorvaneSongViewsApp::Initialize(arguments)) {
    return false;
  }
  // The modulation kinds, then the native devices.
  TSampleModulationDeviceFactory::RegisterDeviceKinds();
  if (TKorvaneTrackDspsFactory* natives = TKorvaneTrackDspsFactory::Instance()) {
    natives->RegisterNativeDevices();
  }
  return true;
}

bool TLumboApp::OnInitialized() {
  ShowStatusMessage(ExpandProductPlaceholders(TString(u"Successfully initialized. Welcome to $MProductString.")), 0);
  return true;
}

// Builds a new list on every call. Each application keeps its own in mKeyBindingTables, so
// changing one application's list does not affect another's.
std::vector<TLumboKeyBindingTable> LumboEditorKeyBindingTables() {
  return {
      // Entries come with the editors that own the tables, in the order above.
      {u"Disk Browser", &RegisterLumboDiskBrowserKeyBindings},
      {u"Phrase Editor", &RegisterPhraseEditorKeyBindings},
      {u"Phrase Map", &RegisterPhraseMapKeyBindings},
      {u"Phrase Script Editor", &RegisterPhraseScriptEditorKeyBindings},
      {u"Sample Editor", &RegisterSampleEditorKeyBindings},
      {u"Sample Keyzones", &RegisterSampleKeyzonesKeyBindings},
      {u"Sample FX Mixer", &RegisterSampleFxMixerKeyBindings},
      {u"Sample Modulation Matrix", &RegisterSampleModulationMatrixKeyBindings},
      {u"Automation", &RegisterAutomationKeyBindings},
      {u"DSP Chain", &RegisterDeviceChainKeyBindings},
  };
}

void TLumboApp::RegisterKeyBindings() {
  // The tools' categories first, each with no scope: one that no table below claims goes at
  // validation.
  TKorvaneSongViewsApp::RegisterKeyBindings();
  TWindow* window = MainWindow();
  // Without a main window or its bindings only the base class's part has run; nothing else is
  // registered and conflicts are not resolved.
  TKeyboardBindings* bindings = window ? window->KeyBindings() : nullptr;
  if (!bindings) {
    return;
  }
  // The computer keyboard plays notes: plain note keys cannot be bound.
  bindings->SetUsesNoteKeys(true);
  RegisterGlobalKeyBindings(*bindings);
  RegisterGlobalActions(*bindings, kGlobalActionsDocument | kGlobalActionsClipboard);
  for (const TLumboKeyBindingTable& table : mKeyBindingTables) {
    // An entry without a function is skipped, and the others keep their order.
    if (table.mRegister) {
      table.mRegister(*bindings);
    }
  }
  // Once, after all tables: conflicts are decided by the complete set.
  bindings->ResolveConflicts();
}

void TLumboApp::ShowPreferences() {
  // A dialog object without a native window does not count as open, and a new one is built.
  if (TPreferencesDialog* open = TPreferencesDialog::Instance(); open && open->HasNativeWindow()) {
    open->Reshow();
    return;
  }
  // Null when there are no preferences or they are of another type; the GUI pane then gets a null
  // pointer for the compact mode setting, and the dialog gets null preferences.
  auto* prefs = dynamic_cast<TLumboPrefs*>(TApplicationPreferences::Instance());
  const TPreferencesDialog::TPanes panes{
      new TKeyboardConfigsView(), new TLumboFileConfigsView(InstanceEditorDoors().mMidiOutputs),
      new TLumboGuiConfigsView(prefs ? &prefs->mAlwaysStartInCompactMode : nullptr), new TThemeConfigsView()};
  // The parent window keeps the dialog while it is open.
  new TPreferencesDialog(panes, prefs, ConfigFilePath());
}

void TLumboApp::OnIdle() {
  // A cheap look first, as this runs on every idle call; the exchange below makes the decision.
  if (!gLumboAppUpdateCheckStarted.load(std::memory_order_acquire)) {
    const TWindow* window = MainWindow();
    // The exchange comes last, so a missing or hidden window does not use up the single start. If
    // two instances get here together, only the one that reads false starts the check.
    if (window && window->IsVisible() && !gLumboAppUpdateCheckStarted.exchange(true)) {
      LumboAppStartUpdateCheck();
    }
  }
  TAudioIO* audio = TAudioIO::Instance();
  if (audio) {
    for (int index = 0; index < audio->NumArchitectures(); ++index) {
      audio->Architecture(index)->OnIdle();
    }
    if (TPluginHostSlaveDriver* host = audio->HostDriver()) {
      host->OnIdle();
    }
  }
  // Commands for the engine must not pile up while the host drives no audio.
  const TPluginHostSlaveDriver* host = audio ? audio->HostDriver() : nullptr;
  // A missing audio object, a missing driver and a stopped driver are all treated alike: the
  // queued commands are flushed here, unless a thread serves the role.
  if (!host || !host->IsRunning()) {
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->FlushCommandsIfNotServed(kThreadRoleAudio);
    }
  }
  if (TMidiIO* midi = TMidiIO::Instance()) {
    midi->OnIdle();
  }
}

TLumboPluginApp::TLumboPluginApp() { mCrashMessageMode = 1; }

TString TLumboPluginApp::CrashBackupFileFilter() const { return TString(u"*.xkvi"); }

bool TLumboPluginApp::SaveCrashBackupFile(const TString& path) {
  // The application's document is the instance's song; the state is its selected instrument.
  auto* song = dynamic_cast<TKorvaneSong*>(Document());
  // No document, or one that is not a song, means no backup; the file has not been touched yet.
  if (!song) {
    return false;
  }
  TFile file(path);
  try {
    // The state is built in memory before the file is created, so a failure here leaves no file
    // behind. If CreateNew fails, the function returns without deleting anything at that path.
    const std::vector<uint8_t> state = SaveInstrumentToMemory(*song, EZipEntryTimes::kFixed);
    if (state.empty() || !file.CreateNew()) {
      return false;
    }
    file.WriteExactly(state.data(), state.size());
    file.Close();
    return true;
  } catch (const TReadableException&) {
    // An open file means that this call created it and then failed while writing, so the partial
    // backup is removed. When the state itself could not be built, the file was never opened and
    // there is nothing to delete.
    if (file.IsOpen()) {
      file.Close();
      file.Delete();
    }
    return false;
  }
}

bool TLumboPluginApp::Initialize(const TStringDeque& arguments) {
  // System boxes (the log, with their default answers) until the editor's dialogs exist.
  SetMessageBoxHandler({});
  TDirectory skin = ResourceBaseDirectory();
  skin.Append(TString(u"Skin"));
  // Checked before the base application starts, so a missing folder ends the start with nothing
  // set up but the message box handler. The toolkit's handler is installed only after a successful
  // start; both failure paths leave the system boxes in place.
  if (skin.Exists()) {
    if (!TLumboApp::Initialize(arguments)) {
      return false;
    }
    // The editor's message dialog shows the boxes from now on (where one can be shown).
    InstallToolkitMessageBoxHandler();
    return true;
  }
  // The first argument names the plug-in file; when there is none, or it is empty, the library's
  // own path is used. The base name of that path goes into the folder name in the message.
  const TString pluginPath = arguments.empty() || arguments.front().IsEmpty() ? ModuleFilePath(true) : arguments.front();
  ShowErrorMessage(
      FormatWithString(TString(u"Failed to locate the resource directory for $MProductString.\n\nWhen renaming or "
                               u"moving the plugin file manually, make sure you've moved/renamed the accompanying "
                               u"'%s.res' folder as well."),
                       ExtractFileBaseName(pluginPath)),
      TString(u"Missing resource files"));
  return false;
}

void SetAutomaticUpdateCheckForTesting(void (*start)(int mode)) {
  // The release store pairs with the acquire load in LumboAppStartUpdateCheck. Storing null brings
  // back the default check.
  gLumboAppUpdateCheckStarter.store(start, std::memory_order_release);
}

// After this, the next idle call that finds a visible main window starts the check again.
void ForgetAutomaticUpdateCheckForTesting() { gLumboAppUpdateCheckStarted.store(false, std::memory_order_release); }
