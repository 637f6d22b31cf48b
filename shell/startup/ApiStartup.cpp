#include "shell/startup/ApiStartup.h"

#include "app/application/Application.h"
#include "app/application/ApplicationPreferences.h"
#include "app/application/Clipboard.h"
#include "app/platform/x11/X11WindowingBackend.h"
#include "app/services/WindowingStartUp.h"
#include "audio_io/AudioAndMidiDevices.h"
#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/AudioRunMode.h"
#include "audio_io/midi/MidiIO.h"
#include "audio_io/midi/MidiIOPlatformImpl.h"
#include "audio_io/midi/MidiRunMode.h"
#include "base/desktop/ShellDialogs.h"
#include "base/desktop/StatusMessages.h"
#include "base/folders/KnownFolders.h"
#include "base/log/Log.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "devices/native/NativeDeviceKinds.h"
#include "devices/native/NativeDevicesModule.h"
#include "document/DocumentTypeRegistry.h"
#include "dsp/audio/MeterScales.h"
#include "dsp/filters/va/VACombFilterDelayLineAllocator.h"
#include "formats/documents/DocumentTranslators.h"
#include "formats/documents/MultiSampleFiles.h"
#include "formats/documents/SongFiles.h"
#include "formats/documents/import/ExtendedInstrumentImport.h"
#include "formats/documents/import/MidiImporter.h"
#include "formats/documents/import/TrackerModuleImport.h"
#include "formats/documents/legacy/LegacyDspChainFile.h"
#include "formats/documents/legacy/LegacyInstrumentFile.h"
#include "formats/documents/legacy/LegacySongFile.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/text/MultilineScriptTextView.h"
#include "gui/text/SyntaxColouring.h"
#include "gui/text/lsp/LspService.h"
#include "gui/windows/ToolkitStartup.h"
#include "gui/windows/markdown/MarkdownCodeBlockViews.h"
#include "gui/windows/text/MultilineTextView.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "model/devices/DeviceDocumentTypes.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/PresetFileCache.h"
#include "model/devices/PresetLibraries.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/prefs/RenderToDiskOptions.h"
#include "model/sample_editing/SampleStates.h"
#include "model/song/MidiMapper.h"
#include "model/song/OscMapper.h"
#include "model/song/SongModelClasses.h"
#include "player/MotivixLibrary.h"
#include "player/engine/PlayerModule.h"
#include "player/net/Sockets.h"
#include "player/song/PlayerOscServer.h"
#include "scripting/ScriptingEngineFactory.h"
#include "shell/app/LumboSkin.h"
#include "shell/editor/EditorDoors.h"
#include "shell/editor/PluginFrameWindows.h"
#include "shell/prefs/LumboPrefs.h"
#include "shell/startup/ApplicationClipboardsHook.h"
#include "shell/startup/ProductTranslators.h"
#include "shell/startup/SampleChainRender.h"
#include "views/browser/OpenFileDialog.h"
#include "views/browser/ProgressDialog.h"
#include "views/common/ApplicationBusyCursor.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/devices/chain/FilterDeviceListPopup.h"
#include "views/devices/registry/KorvaneSongMixerDeviceFactory.h"
#include "views/devices/registry/NativeDeviceViewBindings.h"
#include "views/envelope_editor/AutomationStateView.h"
#include "views/envelope_editor/ExternalEnvelopeView.h"
#include "views/files/FileHandler.h"
#include "views/files/ImportOptionDialogs.h"
#include "views/modulation/SampleModulationDeviceFactory.h"
#include "views/plugins/AudioPluginDeviceFactory.h"
#include "views/plugins/PluginFrameWindow.h"
#include "views/plugins/RemoteAudioPluginEditor.h"
#include "views/plugins/ThirdPartyPluginEditorCreators.h"
#include "views/prefs/InstrumentEditorPrefs.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"
#include "views/prefs/PatternEditorPrefs.h"
#include "views/prefs/SampleEditorPrefs.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace {

// From how many regions on a multi-sample import reads its files behind the progress dialog,
// with "Cancel"; shorter ones read at once.
constexpr int kMultiSampleProgressRegions = 256;

void RunMultiSampleReading(int regionCount, TMultiSampleReadProgress& progress, const std::function<void()>& read) {
  if (regionCount < kMultiSampleProgressRegions || !HasGraphicalDisplay()) {
    read();
    return;
  }
  std::atomic<bool> ran{false};
  const TPtr<TProgressDialog> dialog = new TProgressDialog(
      ExpandProductPlaceholders(TString(u"Loading Multi-Sample file")),
      [&](int code) {
        if (code == TProgressDialog::kRun) {
          read();
          ran = true;
        } else if (code == TProgressDialog::kCancelRequested && !ran.load()) {
          progress.mCancel = true;
        }
      },
      [&progress] { return progress.mProgress.load(); },
      [regionCount] {
        return FormatWithString(TString(u"Reading the samples of %s regions..."),
                                IntToString(regionCount, TString(u"%d")));
      });
  dialog->RunModal();
  // A window that went another way (its editor closed) stops the reading that uses our locals.
  if (dialog->IsRunning() && !ran.load()) {
    dialog->CancelAndClose();
  }
  // A worker that could not start read nothing: the reading happens here then.
  if (!ran.load() && !progress.mCancel.load()) {
    read();
  }
}

// One step of a table: its name and what it does (null: a part of the program that does not
// exist yet).
struct TApiStep {
  const char* mName;
  void (*mAction)();
};

std::atomic<TApiStepProbe> gApiStepProbe{nullptr};
std::atomic<bool> gSocketStartUpFails{false};

// The render options of the process's instances, held from the start-up to the finalisation.
TPtr<TRenderToInstrumentOptions>& RenderToInstrumentOptionsHolder() {
  static TPtr<TRenderToInstrumentOptions> holder;
  return holder;
}
TPtr<TRenderToDiskOptions>& RenderToDiskOptionsHolder() {
  static TPtr<TRenderToDiskOptions> holder;
  return holder;
}

void ApiLog(const char* text) {
  if (const TPtr<TLog> log = TLog::Instance()) {
    log->PrintText("Lumbo", text);
  }
}

template <class T>
void ApiCreate() {
  T::CreateInstance()->OnCreated();
}

template <class T>
void ApiRelease() {
  if (T::Instance()) {
    T::DestroyInstance();
  }
}

TDirectory ApiMakerDocumentsFolder(const char16_t* libraryName) {
  TDirectory folder = DocumentsDirectory();
  folder.Append(TString(u"Korvane"));
  folder.Append(TString(libraryName));
  return folder;
}

void ApiStartSockets() {
  if (gSocketStartUpFails.load(std::memory_order_acquire)) {
    throw TSocketException(TString(u"Windows Socket initialization failed"));
  }
  // Linux sockets need no start-up: raising the flag is all there is to it.
  SetSocketsReady(true);
}

// The instance's file handler and device view factory, both handed the editor's doors, which open
// the services of whichever instance they are opened in: the creators of every instance's copy.
TFileHandler* NewFileHandlerWithDoors() {
  auto* files = new TFileHandler();
  files->SetDoors(InstanceEditorDoors());
  return files;
}

TFilterDeviceViewFactory* NewFilterDeviceViewFactoryWithDoors() {
  auto* factory = new TFilterDeviceViewFactory();
  factory->SetDoors(InstanceEditorDoors());
  return factory;
}

void ApiCreateAudioIO() {
  SetAudioRunMode(2);
  CreateAudioDeviceManager()->OnCreated();
}

void ApiCreateMidiIO() {
  SetMidiRunMode(2);
  TSingleton<TMidiIO>::CreateInstanceOf<TMidiIOPlatformImpl>()->OnCreated();
}


void ApiRegisterTrackDspsGlobals() {
  // The kinds are bound before the registry's first run describes them.
  BindNativeDeviceKinds();
  BindGenericNativeDeviceViews();
  RegisterNativeDeviceDocumentTypes();
  CreateNativeDevicePrefs();
  CreateNativeDeviceRegistry();
}

// The views of the script languages' code blocks in Markdown texts (help and hover texts): the
// script editor's highlighted read-only views, Lua as snippets.
void ApiRegisterMarkdownCodeViews() {
  for (const auto& code : {std::pair<const char*, int32_t>{"lua", kScriptKindLuaSnippet},
                           std::pair<const char*, int32_t>{"xml", kScriptKindXml}}) {
    const int32_t kind = code.second;
    RegisterMarkdownCodeBlockView(code.first, [kind](const TStringDeque& lines, TBackgroundView::TStyle style) {
      return TPtr<TMultilineTextView>(new TMultilineScriptTextView(lines, kind, style));
    });
  }
}

// The file handler's MIDI reader: a scripting tool's import of the kind (type 1), else the MIDI
// import with the handler's working options (the option dialog's choices or the saved defaults).
bool ApiReadMidiFile(const TDirectory& folder, const TString& fileName, int type, bool) {
  TFileHandler* files = TFileHandler::Instance();
  if (!files) {
    return false;
  }
  if (type == 1) {
    return files->ImportThroughHook(TFileHandler::kFileKindMidi, folder, fileName);
  }
  return ImportMidiFile(folder, fileName, files->MidiImportPrefs());
}

void ApiCreateRenderToInstrumentOptions() { RenderToInstrumentOptionsHolder() = new TRenderToInstrumentOptions(); }
void ApiCreateRenderToDiskOptions() { RenderToDiskOptionsHolder() = new TRenderToDiskOptions(); }

const TApiStep kApiStartSteps[] = {
    // The plug-in runs the desktop's file dialogs; the own ones stand in where there are none.
    {"own file dialogs switch", [] { SetUsesOwnFileDialogs(false); }},
    {"skin creator", [] { SetSkinFactory(&CreateLumboSkin); }},
    {"dialog switch", [] { TApplication::SetUsesNativeCaptions(true); }},
    // The plug-in flag: among others, the editor's text fields edit through floating windows,
    // so that hosts keep their own windows' keys.
    {"text-field switch", [] { SetRunsAsPlugin(true); }},
    {"clipboard format switch", [] { SetClipboardUsesPrivateFormat(false); }},
    {"theme file pattern", [] { SetThemeFilePattern(TString(u"*.xkvc")); }},
    {"default effect chain and modulation set counts",
     [] { TInstrumentSampleGenerator::SetDefaultCounts(1, 1); }},
    // No document may exist before these are off: a song reads them when it is made.
    {"MIDI action script and OSC switches",
     [] {
       SetMidiActionScriptSwitch(false);
       SetOscSwitch(false);
     }},
    {"library folders",
     [] {
       SetConfiguredUserLibraryPath(ApiMakerDocumentsFolder(u"User Library"));
       SetConfiguredInstalledLibrariesPath(ApiMakerDocumentsFolder(u"Installed Libraries"));
     }},
    {"product-song switch", [] { SetCreatesProductSongs(true); }},
    {"status", [] { ShowStatusMessage(ExpandProductPlaceholders(TString(u"Preparing to start...")), 0); }},
    {"log", [] { ApiLog("Initializing the API..."); }},
    // The lookup tables are built when the library is loaded.
    {"audio engine start-up", nullptr},
    {"type-name registry", &InitDocumentFramework},
    {"sockets", &ApiStartSockets},
    {"audio device layer", &ApiCreateAudioIO},
    {"MIDI device layer", &ApiCreateMidiIO},
    // The model's clipboard types become the application's XML clipboards from here on.
    {"window and graph-port start-up",
     [] {
       // The X11 back end behind the windowing interfaces, before the layer's objects are made.
       InstallX11WindowingBackend();
       StartWindowingAndGraphics();
       ApiCreate<TApplicationClipboardsHook>();
       // The document files, the sample operations and the plug-in host ask for it through the
       // model's hook.
       ApiCreate<TApplicationBusyCursor>();
     }},
    {"device document types", &RegisterDeviceDocumentTypes},
    // The sample editor's undo states come back from undo files by their kinds' names.
    {"document node classes",
     [] {
       RegisterSongModelClasses();
       RegisterSampleEditorRestorableStates();
     }},
    // The toolkit's start-up: the node-list preset classes, then the toolkit preferences, the
    // theme and the skin of this instance (later instances build theirs through the creators).
    {"node-list preset types", &InitializeGuiToolkit},
    // Its views reach the instance's engine and audio device through the doors it hands them;
    // the creator makes the factory of every instance.
    {"device view factory", [] { RegisterFilterDeviceViewFactory(&NewFilterDeviceViewFactoryWithDoors); }},
    {"external envelope view", &RegisterExternalEnvelopeView},
    {"MIDI mapping frame statics", &RegisterMidiMappingFrameStatics},
    {"plug-in host preferences", &ApiCreate<TAudioPluginHostPrefs>},
    // The product hosts no plug-ins: the switch goes off before the host is made. Editors of
    // plug-ins that are hosted all the same open in the X11 frame windows.
    {"plug-in host",
     [] {
       SetPluginHostingEnabled(false);
       ApiCreate<TAudioPluginHost>();
       InstallX11PluginFrameWindows();
       // The device list pop-up's lists watch the host's preferences: made after them, they
       // go before them.
       RegisterFilterDeviceListPopupCache();
     }},
    {"remote plug-in watchdog", nullptr},
    {"player preferences", [] { CreatePlayerPrefs(); }},
    {"player device factory", [] { CreatePlayerDspDeviceFactory(); }},
    {"live input handler", [] { CreateNoteOnOffInputHandler(); }},
    {"MIDI sync agent", [] { CreateMidiSyncAgent(); }},
    {"JACK transport", [] { CreateJackTransport(); }},
    {"pattern library", [] { LoadMotivixLibrary(); }},
    {"track device preferences", &ApiRegisterTrackDspsGlobals},
    {"markdown code handlers", &ApiRegisterMarkdownCodeViews},
    {"pattern editor preferences", &ApiCreate<TPatternEditorPrefs>},
    {"automation-state view creator", &InstallAutomationStateViewCreator},
    {"sample editor preferences", &ApiCreate<TSampleEditorPrefs>},
    // The sample editor's chain render reads its preferences.
    {"sample chain render", &ApiCreate<TSampleChainRender>},
    {"sample editor restorable states", nullptr},
    {"instrument editor preferences", &ApiCreate<TInstrumentEditorPrefs>},
    {"render-to-instrument options", &ApiCreateRenderToInstrumentOptions},
    {"sample modulation device factory", &ApiCreate<TSampleModulationDeviceFactory>},
    {"plug-in device factory", &ApiCreate<TAudioPluginDeviceFactory>},
    // The mixer devices' strips at the ends of the chains come from the view factory too.
    {"song mixer device factory", &ApiCreate<TKorvaneSongMixerDeviceFactory>},
    {"song views preferences", &ApiCreate<TKorvaneSongViewsPrefs>},
    // With the readers of the foreign formats that the document files provide.
    {"file handler",
     [] {
       // Its reads, notes and import dialogs reach the instance's engine and MIDI ports; the
       // creator makes the file handler of every instance.
       TFileHandler::CreateInstanceFrom(&NewFileHandlerWithDoors)->OnCreated();
       TFileHandler::SetFormatReader(TFileHandler::kReaderMultiSample,
                                     [](const TDirectory& folder, const TString& fileName, int, bool) {
                                       return ImportMultiSampleFile(folder, fileName, &RunMultiSampleReading);
                                     });
       TFileHandler::SetFormatReader(TFileHandler::kReaderOldSong,
                                     [](const TDirectory& folder, const TString& fileName, int, bool) {
                                       return LoadLegacySongFile(folder, fileName);
                                     });
       TFileHandler::SetFormatReader(TFileHandler::kReaderOldInstrument,
                                     [](const TDirectory& folder, const TString& fileName, int, bool) {
                                       return LoadLegacyInstrumentFile(folder, fileName);
                                     });
       TFileHandler::SetFormatReader(TFileHandler::kReaderOldDeviceChain,
                                     [](const TDirectory& folder, const TString& fileName, int, bool intoTrack) {
                                       return LoadLegacyDspChainFile(folder, fileName, intoTrack);
                                     });
       TFileHandler::SetFormatReader(TFileHandler::kReaderModuleSong,
                                     [](const TDirectory& folder, const TString& fileName, int type, bool) {
                                       return ImportTrackerModule(folder, fileName, type);
                                     });
       TFileHandler::SetFormatReader(TFileHandler::kReaderXiInstrument,
                                     [](const TDirectory& folder, const TString& fileName, int, bool) {
                                       return ImportExtendedInstrument(folder, fileName);
                                     });
       TFileHandler::SetFormatReader(TFileHandler::kReaderMidiFile, &ApiReadMidiFile);
       // Themes dropped on the editor or opened import as the theme pane's import does.
       TFileHandler::InstallSkinImport();
     }},
    {"import option dialogs", &InstallImportOptionDialogs},
    {"own file dialogs", &InstallOwnFileDialogs},
    {"scripting engines", &RegisterScriptingEngineFactory},
    {"render-to-disk options", &ApiCreateRenderToDiskOptions},
    {"product translators", &RegisterProductTranslators},
};

const TApiStep kApiFinalizeSteps[] = {
    {"log", [] { ApiLog("Finalizing the API..."); }},
    {"preferences",
     [] {
       if (TApplicationPreferences::Instance()) {
         ReleasePreferences();
       }
     }},
    {"render-to-disk options", [] { RenderToDiskOptionsHolder() = nullptr; }},
    {"scripting engines", &UnregisterScriptingEngineFactory},
    {"sample modulation device factory", &ApiRelease<TSampleModulationDeviceFactory>},
    {"song mixer device factory", &ApiRelease<TKorvaneSongMixerDeviceFactory>},
    {"plug-in device factory", &ApiRelease<TAudioPluginDeviceFactory>},
    {"render-to-instrument options", [] { RenderToInstrumentOptionsHolder() = nullptr; }},
    {"instrument editor preferences", &ApiRelease<TInstrumentEditorPrefs>},
    {"sample chain render", &ApiRelease<TSampleChainRender>},
    {"sample editor preferences", &ApiRelease<TSampleEditorPrefs>},
    {"pattern editor preferences", &ApiRelease<TPatternEditorPrefs>},
    {"import option dialogs", &RemoveImportOptionDialogs},
    // Made by the start-up beside the editors' preferences; released with them.
    {"file handler",
     [] {
       TFileHandler::SetSkinImport({});
       ApiRelease<TFileHandler>();
     }},
    {"song views preferences", &ApiRelease<TKorvaneSongViewsPrefs>},
    // Made by the first mixer volume slider of the instance's editor.
    {"mixer meter scale", &ApiRelease<TMixerMeterScaleChoice>},
    // The services whose editors are gone stop their servers here.
    {"language-server services", &TLspService::ReleaseAll},
    {"open-file dialog state", &RemoveOwnFileDialogs},
    {"track device preferences", &ReleaseNativeDeviceSingletons},
    // Before the player's singletons: the server's events use the live input and the preferences.
    {"OSC server", &StopOscServer},
    // Finalises and unloads the pattern library, then the player's five singletons.
    {"pattern library", &FinalizePlayerModule},
    {"remote plug-in watchdog", nullptr},
    {"plug-in host",
     [] {
       ReleaseFilterDeviceListPopupCache();
       RemoveThirdPartyPluginEditorCreators();
       RemoveThirdPartyRemoteEditorCreator();
       InstallForeignWindowCheck(nullptr);
       InstallPluginFrameWindowFactory(nullptr);
       ApiRelease<TAudioPluginHost>();
     }},
    {"plug-in host preferences", &ApiRelease<TAudioPluginHostPrefs>},
    // Before the skin: the indicators' icons are coloured with it.
    {"automation-state view creator", &RemoveAutomationStateViewCreator},
    {"envelope views and device view factory",
     [] {
       ReleaseMidiMappingFrameStatics();
       ReleaseFilterDeviceViewFactory();
       ReleaseExternalEnvelopeView();
     }},
    {"message-box provider", nullptr},
    {"toolkit references", nullptr},
    {"skin", &ApiRelease<TSkin>},
    {"skin colours", &ApiRelease<TSkinColors>},
    {"base views preferences", &ApiRelease<TBaseViewsPrefs>},
    {"document node classes", &ReleaseSongModelClasses},
    {"toolkit observable", nullptr},
    {"preset file cache", &ApiRelease<TPresetFileCache>},
    {"device factory", &ApiRelease<TFilterDeviceFactory>},
    {"window and graph-port start-up",
     [] {
       ApiRelease<TApplicationBusyCursor>();
       ApiRelease<TApplicationClipboardsHook>();
       ShutDownWindowingAndGraphics();
     }},
    {"MIDI device layer", &ApiRelease<TMidiIO>},
    {"audio device layer", &ApiRelease<TAudioIO>},
    {"sockets", [] { SetSocketsReady(false); }},
    {"shared bitmaps", nullptr},
    // The XML layer's caches and the type-name registry; libxml2 itself stays set up.
    {"type-name registry", &FinalizeDocumentFramework},
    {"comb filter delay lines", &ApiRelease<TVACombFilterDelayLineAllocator>},
};

template <std::size_t N>
void RunApiSteps(const TApiStep (&steps)[N], bool starting) {
  for (const TApiStep& step : steps) {
    if (!step.mAction) {
      continue;
    }
    if (const TApiStepProbe probe = gApiStepProbe.load(std::memory_order_acquire)) {
      probe(step.mName, starting);
    }
    step.mAction();
  }
}

}  // namespace

TRenderToDiskOptions* RenderToDiskOptions() { return RenderToDiskOptionsHolder().Get(); }
TRenderToInstrumentOptions* RenderToInstrumentOptions() { return RenderToInstrumentOptionsHolder().Get(); }

void InitializeApi() { RunApiSteps(kApiStartSteps, true); }

void FinalizeApi() {
  RunApiSteps(kApiFinalizeSteps, false);
  // A later start-up registers the preference translator again through the hook.
  SetPreferenceTranslatorRegistration(nullptr);
}

void SetApiStepProbe(TApiStepProbe probe) { gApiStepProbe.store(probe, std::memory_order_release); }

void SetSocketStartUpFailsForTesting(bool fails) { gSocketStartUpFails.store(fails, std::memory_order_release); }
