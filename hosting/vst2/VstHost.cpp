/*
 * Answers the callbacks of hosted VST2 plug-ins and finds the plug-in files to load. A callback
 * enters at StaticAudioMaster, which picks the instance and passes the request to
 * TVstHost::AudioMaster, whose switch answers it directly or hands it to the instance or a helper
 * such as BuildTimeInfo. Time records handed to a plug-in live in its instance, while the back end
 * holds the scan flag and one text buffer for directory replies. Memory that OpenFileSelector
 * makes stays allocated until the plug-in asks CloseFileSelector to free it.
 */
#include "hosting/vst2/VstHost.h"

#include "base/core/LogEntry.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/instance/SystemCallbacks.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "hosting/vst2/VstEffectRouting.h"
#include "hosting/vst2/VstPlug.h"
#include "model/devices/AudioPluginEditor.h"
#include "player/HostTimeInfo.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// A new NUL-terminated copy made with malloc, which CloseFileSelector frees.
char* VstHostNewText(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) {
    std::memcpy(copy, text.c_str(), text.size() + 1);
  }
  return copy;
}

std::string VstHostUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

}  // namespace

// The type given here is the key under which StaticAudioMaster and BackendScans look the back end
// up.
TVstHost::TVstHost() : TAudioPluginHostImpl(TAudioPlugin::kVST) {}
TVstHost::~TVstHost() = default;

TString TVstHost::PluginNameFromPath(const TString& path, TAudioPluginCache*) { return ExtractFileName(path); }

bool TVstHost::NeedsBridge(const TString&, TAudioPluginCache*, std::vector<TString>* cpuTypes) {
  // Only 64-bit plug-ins are scanned on this platform.
  if (cpuTypes) {
    *cpuTypes = {TString(u"x86_64")};
  }
  return false;
}

bool TVstHost::PluginExists(const TString& path) { return !path.IsEmpty() && TFile(path).Exists(); }

TPtr<TAudioPlugin> TVstHost::CreateLocalPlugin() { return TPtr<TAudioPlugin>(new TVstPlug()); }

bool TVstHost::IsEnabled() const {
  const TAudioPluginHostPrefs* prefs = TAudioPluginHostPrefs::Instance();
  return prefs && prefs->IsVstEnabled();
}

std::vector<TDirectory> TVstHost::PluginFolders() {
  std::vector<TDirectory> folders;
  const TAudioPluginHostPrefs* prefs = TAudioPluginHostPrefs::Instance();
  if (!prefs) {
    return folders;
  }
  const auto add = [&](const TDirectory& folder) {
    if (folder.IsEmpty()) {
      return;
    }
    for (const TDirectory& listed : folders) {
      // Equal length plus a prefix match without case makes this an equality test that ignores
      // case: '/a/VST' after '/a/vst' is dropped.
      if (listed.Path().Length() == folder.Path().Length() && listed.Path().StartsWithNoCase(folder.Path())) {
        return;
      }
    }
    folders.push_back(folder);
  };
  if (prefs->mVstDirPathIsEnabled64Bit.Value()) {
    add(prefs->mVstDirPath64Bit.Value());
  }
  if (prefs->mSecondaryVstDirPathsAreEnabled64Bit.Value()) {
    for (int i = 0; i < prefs->mSecondaryVstDirPaths64Bit.Count(); ++i) {
      add(prefs->mSecondaryVstDirPaths64Bit.At(i)->Value());
    }
  }
  return folders;
}

bool TVstHost::ScanPlugins() {
  const std::vector<TDirectory> folders = PluginFolders();
  TAudioPluginHostPrefs* prefs = TAudioPluginHostPrefs::Instance();
  // The preference is read once before the loop and cleared in it: two write-protected folders
  // bring two warnings in this scan, and the next scan none while it stays cleared.
  if (prefs && prefs->mVstDirShowPermissionsWarning.Value()) {
    for (const TDirectory& folder : folders) {
      if (!folder.Exists()) {
        continue;
      }
      if (::access(folder.Path().CString(TString::kEncodingUtf8), W_OK) != 0) {
        prefs->mVstDirShowPermissionsWarning.SetValue(false);
        ShowWarningMessage(
            FormatWithString(
                ExpandProductPlaceholders(TString(
                    u"The plugin folder '%s' is write protected.\n\nTo avoid compatibility problems with many old "
                    u"plugins, make sure that your current user and thus also $MProductString has write access to "
                    u"the plugin folder and all its sub folders.\n\nTo do so, verify the security settings of the "
                    u"folder and give yourself the permission to write files and modify folders, or use a folder "
                    u"outside of the 'Program Files' system folder for plugins. Then rescan for plugins in "
                    u"$MProductString please.")),
                folder.Path()),
            TString(u"Check Plugin Folder Permissions"));
      }
    }
  }
  // Restored rather than cleared, so a scan started inside another leaves the outer one marked as
  // running.
  const bool wasScanning = mScanning;
  mScanning = true;
  const bool done = SearchPluginFiles(folders, {TString(u"*.so")},
                                      [](const TString& path) { return path.EndsWithNoCase(TString(u".so")); });
  mScanning = wasScanning;
  return done;
}

// ---- routing (the table itself is VstEffectRouting.cpp)

VstIntPtr TVstEffectRouting::StaticAudioMaster(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value,
                                               void* ptr, float opt) {
  TAudioPluginHost* host = TAudioPluginHost::Instance();
  TVstHost* backend = host ? dynamic_cast<TVstHost*>(host->Backend(TAudioPlugin::kVST)) : nullptr;
  TVstPlug* plug = FindPlugByEffect(effect);
  if (!plug) {
    // A plug-in calls back from inside its entry function, before its record can be registered;
    // the instance being made on this thread then takes the request.
    plug = InstantiatingPlug();
  }
  if (!plug) {
    // Identity requests need no instance.
    return opcode == audioMasterVersion ? 2400 : 0;
  }
  if (!backend) {
    // The version is answered even here because plug-ins commonly ask for it in their entry
    // function and give up on 0.
    return opcode == audioMasterVersion ? 2400 : 0;
  }
  return backend->AudioMaster(plug, effect, opcode, index, value, ptr, opt);
}

bool TVstEffectRouting::BackendScans() {
  if (TAudioPluginHost* host = TAudioPluginHost::Instance()) {
    if (const auto* backend = dynamic_cast<const TVstHost*>(host->Backend(TAudioPlugin::kVST))) {
      return backend->IsScanning();
    }
  }
  return false;
}

// ---- the callback

VstIntPtr TVstHost::AudioMaster(TVstPlug* plug, AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value,
                                void* ptr, float opt) {
  if (!plug) {
    return 0;
  }
  // The first callback that brings a record gives it to an instance without one, so the instance
  // already knows its record while the entry function still runs.
  if (effect && !plug->Effect()) {
    plug->SetEffect(effect);
  }
  const THostTimeInfo* transport = plug->CurrentTimeInfo();
  // Zero without a transport, so the branches below that test a bit first don't reach a null
  // transport.
  const uint32_t transportFlags = transport ? transport->mFlags.Load() : 0;
  // Bus and parameter updates run only while the instance is open and not being released; outside
  // that time the requests still get their 1.
  const bool open = plug->IsOpened() && !plug->IsReleasing();
  switch (opcode) {
    case audioMasterAutomate:
      plug->HandleEditorParameterChange(index, opt);
      return 0;
    case audioMasterVersion:
      return 2400;
    case audioMasterCurrentId:
      // A shell plug-in asks this while it is instantiated to learn which of its sub-plug-ins to
      // build.
      return TVstEffectRouting::CurrentShellId();
    case audioMasterIdle:
      // A plug-in holding the GUI thread keeps the application's frames coming.
      RunThrottledFrameStep();
      return 0;
    case audioMasterPinConnected:
      return PinConnected(*plug, index, value);
    case audioMasterWantMidi:
      plug->mReceivesMidi.store(true, std::memory_order_relaxed);
      return 0;
    case audioMasterGetTime:
      // The first request marks the instance as a transport user and builds the record at once;
      // later ones take what was prepared before.
      if (!plug->mUsesTransport.exchange(true, std::memory_order_relaxed)) {
        BuildTimeInfo(*plug);
      }
      // The pointer returned goes to this copy, so rebuilding mPreparedTimeInfo doesn't change the
      // record while the plug-in reads it.
      plug->mHandedTimeInfo = plug->mPreparedTimeInfo;
      // Cleared after the copy, so a change is reported once and not with each later request.
      plug->mPreparedTimeInfo.flags &= ~kVstTransportChanged;
      return reinterpret_cast<VstIntPtr>(&plug->mHandedTimeInfo);
    case audioMasterProcessEvents:
      plug->ReceivePluginEvents(static_cast<const VstEvents*>(ptr));
      return 0;
    case audioMasterTempoAt:
      if ((transportFlags & THostTimeInfo::kTempoValid) != 0) {
        // Tempo times 10000 keeps four decimals in an integer: 128.5 becomes 1285000. The fallback
        // below is 130 in the same unit.
        return static_cast<VstIntPtr>(static_cast<double>(transport->mTempo.Load()) * 10000.0);
      }
      return 1300000;
    case audioMasterGetNumAutomatableParameters:
      return 32767;
    case audioMasterGetParameterQuantization:
      return 1;
    case audioMasterIOChanged:
      if (open) {
        plug->UpdateBuses(false);
      }
      return 1;
    case audioMasterNeedIdle:
      plug->mNeedsIdle.store(true, std::memory_order_relaxed);
      return 1;
    case audioMasterSizeWindow:
      if (TAudioPluginEditor* editor = plug->Editor()) {
        // index is the width and value the height. An editor that is busy but not open accepts the
        // request without resizing.
        if (editor->IsOpen()) {
          editor->SetSize(index, static_cast<int>(value));
          return 1;
        }
        return editor->IsBusy() ? 1 : 0;
      }
      return 0;
    case audioMasterGetSampleRate:
      if ((transportFlags & THostTimeInfo::kSampleRateValid) != 0) {
        return transport->mSampleRate.Load();
      }
      return plug->OpenSampleRate();
    case audioMasterGetBlockSize:
      // 0 stands for no applied size; then the static or the requested size answers, depending on
      // the instance's buffer mode.
      if (plug->AppliedBlockSize() != 0) {
        return plug->AppliedBlockSize();
      }
      return plug->UsesStaticBuffers() ? plug->StaticBlockSize() : plug->RequestedBlockSize();
    case audioMasterWillReplaceOrAccumulate:
      return 1;
    case audioMasterGetCurrentProcessLevel: {
      const EThreadRole role = CurrentThreadRole();
      // The answers are 1 for the GUI role, 2 for audio work, 4 for offline audio work and 0 for
      // other threads. The GUI test comes first, so a thread in that role gets 1 even during an
      // offline render.
      if (role == kThreadRoleGui) {
        return 1;
      }
      if (role == kThreadRoleAudio || IsRealTimeThread()) {
        const bool offline = (transportFlags & THostTimeInfo::kProcessModeValid) != 0 &&
                             transport->mProcessMode.Load() == THostTimeInfo::kProcessModeOffline;
        return offline ? 4 : 2;
      }
      return 0;
    }
    case audioMasterGetAutomationState:
      return 2;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
      if (!ptr) {
        return 0;
      }
      // The terminator is copied too and the plug-in's buffer size isn't known here, so kHostName
      // with its terminator has to fit the interface's 64 bytes (kVstMaxVendorStrLen).
      std::memcpy(ptr, kHostName, std::strlen(kHostName) + 1);
      return 1;
    case audioMasterGetVendorVersion:
      return 1440;
    case audioMasterCanDo:
      return CanDo(*plug, static_cast<const char*>(ptr));
    case audioMasterGetLanguage:
      return 1;
    case audioMasterGetDirectory:
      return PluginDirectory(*plug);
    case audioMasterUpdateDisplay:
      if (open) {
        plug->UpdateParameterValues(false, true);
      }
      return 1;
    case audioMasterBeginEdit:
      plug->BeginParameterGesture(index);
      return 0;
    case audioMasterEndEdit:
      plug->EndParameterGesture(index);
      return 0;
    case audioMasterOpenFileSelector:
      return OpenFileSelector(static_cast<VstFileSelect*>(ptr));
    case audioMasterCloseFileSelector:
      return CloseFileSelector(static_cast<VstFileSelect*>(ptr));
    default:
      // Logged off the real-time threads only (logging may allocate).
      if (!IsRealTimeThread()) {
        WriteLogEntry(TString(u"VstPlugs"), FormatWithArguments(TString(u"Unknown audioMaster opcode %s (index %s)"),
                                                                IntToString(opcode), IntToString(index)));
      }
      return 0;
  }
}

VstIntPtr TVstHost::PinConnected(const TVstPlug& plug, int32_t index, VstIntPtr isOutput) {
  // 0 means connected.
  if (plug.IsSynth()) {
    return isOutput ? 0 : 1;
  }
  if (isOutput) {
    return index == 0 || index == 1 ? 0 : 1;
  }
  const bool auxiliary = plug.FindInputBusOfType(TAudioPlugin::kAuxiliaryBus) != -1;
  // Inputs 0 and 1 are the main pair, and an auxiliary bus adds 2 and 3: index 3 gives 0 with such
  // a bus and 1 without.
  return (index >= 0 && index <= (auxiliary ? 3 : 1)) ? 0 : 1;
}

VstIntPtr TVstHost::CanDo(const TVstPlug& plug, const char* text) {
  if (!text) {
    return 0;
  }
  static constexpr const char* kCanDos[] = {"sendVstEvents",
                                            "sendVstMidiEvent",
                                            "sendVstMidiEventFlagIsRealtime",
                                            "sendVstTimeInfo",
                                            "receiveVstEvents",
                                            "receiveVstMidiEvent",
                                            "supportShell",
                                            "shellCategory",
                                            "sizeWindow",
                                            "supplyIdle",
                                            "acceptIOChanges",
                                            "reportConnectionChanges",
                                            "startStopProcess",
                                            "openFileSelector",
                                            "closeFileSelector"};
  for (const char* entry : kCanDos) {
    if (::strcasecmp(text, entry) == 0) {
      // The table's entry is compared, not the caller's text, whose case may differ. The answer is
      // no from VstVersionLevel 5 on.
      if (std::strcmp(entry, "supplyIdle") == 0) {
        return plug.VstVersionLevel() >= 5 ? 0 : 1;
      }
      return 1;
    }
  }
  return 0;
}

void TVstHost::BuildTimeInfo(TVstPlug& plug) {
  const THostTimeInfo* transport = plug.CurrentTimeInfo();
  if (!transport || transport->mFlags.Load() == 0) {
    return;
  }
  VstTimeInfo info;
  // Fields not set below, such as the SMPTE ones, go out as 0, and their valid bits stay clear.
  std::memset(&info, 0, sizeof(info));
  info.samplePos = transport->mSamplePosition.Load();
  info.sampleRate = transport->mSampleRate.Load();
  info.nanoSeconds = transport->mSystemTime.Load();
  info.ppqPos = transport->mBeatPosition.Load();
  info.tempo = transport->mTempo.Load();
  info.barStartPos = transport->mBarStart.Load();
  info.cycleStartPos = transport->mCycleStart.Load();
  info.cycleEndPos = transport->mCycleEnd.Load();
  info.timeSigNumerator = transport->mSignatureNumerator.Load();
  info.timeSigDenominator = transport->mSignatureDenominator.Load();
  info.flags = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid |
               kVstTimeSigValid | kVstAutomationReading;
  if (transport->mPlaying.Load()) {
    info.flags |= kVstTransportPlaying;
  }
  if (transport->mCycleActive.Load()) {
    info.flags |= kVstTransportCycleActive;
  }
  if (info.timeSigDenominator != 0) {
    // In quarter notes: 6/8 gives 4.0 / 8 * 6 = 3.0. A zero denominator is kept out above, and a
    // length of 0 or less could keep the loop below from ending.
    const double barLength = 4.0 / info.timeSigDenominator * info.timeSigNumerator;
    if (barLength > 0.0) {
      // Moves a bar start that lies at or ahead of the play position back by whole bars, but not
      // below 0: in 4/4 with the position at 5.5, 12 goes to 8 and then 4.
      while (info.barStartPos >= info.ppqPos && info.barStartPos >= barLength) {
        info.barStartPos -= barLength;
      }
    }
  }
  const VstTimeInfo& previous = plug.mPreparedTimeInfo;
  // A not-a-number compares unequal too.
  const bool cycleMoved = !(info.cycleStartPos == previous.cycleStartPos) || !(info.cycleEndPos == previous.cycleEndPos);
  // XOR leaves the flags that differ; the changed bit itself is masked out, as otherwise reporting
  // a change, or clearing it after a request, would count as a new one. A start of playback sets
  // this, a new tempo alone does not.
  if (cycleMoved || ((info.flags ^ previous.flags) & ~kVstTransportChanged) != 0) {
    info.flags |= kVstTransportChanged;
  }
  plug.mPreparedTimeInfo = info;
}

VstIntPtr TVstHost::PluginDirectory(const TVstPlug& plug) {
  TString folder = ExtractDirectory(plug.PluginPath()).Path();
  // A lone '/' is kept, since cutting it would leave an empty path.
  if (folder.Length() > 1 && folder.EndsWithChar(u'/')) {
    folder = folder.SubString(0, folder.Length() - 1);
  }
  // The returned pointer leads into this member because the text must outlive the call; it holds
  // until the next directory request replaces it.
  mReplyBuffer = VstHostUtf8(folder);
  return reinterpret_cast<VstIntPtr>(mReplyBuffer.c_str());
}

// ---- file selectors

VstIntPtr TVstHost::OpenFileSelector(VstFileSelect* select) {
  if (!select || select->type != kVstFileType) {
    return 0;
  }
  const TDirectory initialFolder =
      select->initialPath ? TDirectory(TString(select->initialPath, TString::kEncodingUtf8)) : TDirectory();
  // The title may fill its 1024 bytes without a terminator, so the length is limited before a
  // string is made.
  const std::size_t titleLength = strnlen(select->title, sizeof(select->title));
  const TString caption(std::string(select->title, titleLength).c_str(), TString::kEncodingUtf8);
  TStringDeque patterns;
  if (select->command >= kVstFileLoad && select->command <= kVstMultipleFilesLoad && select->fileTypes) {
    for (int32_t i = 0; i < select->nbFileTypes; ++i) {
      const VstFileType& type = select->fileTypes[i];
      const std::size_t length = strnlen(type.dosType, sizeof(type.dosType));
      if (length > 0) {
        patterns.push_back(TString(u"*.") + TString(std::string(type.dosType, length).c_str(), TString::kEncodingUtf8));
      }
    }
  }
  TStringDeque chosen;
  switch (select->command) {
    case kVstFileLoad:
    case kVstFileSave: {
      const TString path = select->command == kVstFileLoad
                               ? ShowOpenFileDialog(patterns, initialFolder, TString(), caption)
                               : ShowSaveFileDialog(patterns, initialFolder, TString(), caption);
      if (!path.IsEmpty()) {
        chosen.push_back(path);
      }
      break;
    }
    case kVstMultipleFilesLoad:
      chosen = ShowOpenFilesDialog(patterns, initialFolder, TString(), caption);
      break;
    case kVstDirectorySelect: {
      TString folder = ShowFolderDialog(initialFolder, caption).Path();
      if (folder.Length() > 1 && folder.EndsWithChar(u'/')) {
        folder = folder.SubString(0, folder.Length() - 1);
      }
      if (!folder.IsEmpty()) {
        chosen.push_back(folder);
      }
      break;
    }
    default:
      return 0;
  }
  // A cancelled dialog ends up here as an empty list; the record hasn't been touched, so nothing
  // was allocated that would need a close.
  if (chosen.empty()) {
    return 0;
  }
  select->nbReturnPath = static_cast<int32_t>(chosen.size());
  if (select->command == kVstMultipleFilesLoad) {
    char** paths = static_cast<char**>(std::calloc(chosen.size(), sizeof(char*)));
    if (!paths) {
      return 0;
    }
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      paths[i] = VstHostNewText(VstHostUtf8(chosen[i]));
    }
    select->returnMultiplePaths = paths;
    select->sizeReturnPath = static_cast<int32_t>(8 * chosen.size());
    select->reserved = 2;
    return 1;
  }
  const std::string path = VstHostUtf8(chosen.front());
  if (select->returnPath) {
    // The plug-in's own buffer: cut to the size it declared, always terminated.
    if (select->sizeReturnPath > 0) {
      // One byte is held back for the terminator: with a declared size of 10, a path of 20 bytes
      // is cut to 9 and the 0 goes to index 9.
      const std::size_t room = static_cast<std::size_t>(select->sizeReturnPath) - 1;
      const std::size_t count = path.size() < room ? path.size() : room;
      std::memcpy(select->returnPath, path.data(), count);
      select->returnPath[count] = 0;
    }
    // Marks the memory as the plug-in's, so CloseFileSelector won't free it.
    select->reserved = 0;
  } else {
    select->returnPath = VstHostNewText(path);
    if (!select->returnPath) {
      return 0;
    }
    select->sizeReturnPath = static_cast<int32_t>(path.size() + 1);
    select->reserved = 1;
  }
  return 1;
}

VstIntPtr TVstHost::CloseFileSelector(VstFileSelect* select) {
  if (!select) {
    return 0;
  }
  // Only memory the host made is freed, told by reserved. Clearing the pointer and reserved
  // afterwards makes a second close return 0 instead of freeing twice.
  if (select->returnPath && select->reserved == 1) {
    std::free(select->returnPath);
    select->returnPath = nullptr;
    select->reserved = 0;
  } else if (select->returnMultiplePaths && select->reserved == 2) {
    for (int32_t i = 0; i < select->nbReturnPath; ++i) {
      std::free(select->returnMultiplePaths[i]);
    }
    std::free(select->returnMultiplePaths);
    select->returnMultiplePaths = nullptr;
    select->reserved = 0;
  } else {
    return 0;
  }
  select->sizeReturnPath = 0;
  return 1;
}

int ResolveScanMode(int scanMode, const TString& path) {
  // Mode 2 decides by the path: an existing directory gives 1, anything else 0. Other modes pass
  // through unchanged, without a look at the path.
  if (scanMode != 2) {
    return scanMode;
  }
  return TDirectory(path).Exists() ? 1 : 0;
}
