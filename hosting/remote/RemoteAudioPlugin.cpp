/*
 * Finds the server program and the CPU types of a plug-in image, and tells the user about a
 * crashed or hung server. Both notices can start on any thread: off the GUI role they post
 * themselves as a command and return, and on the GUI role they run again from the top and show
 * their message. A flag held while the message is up keeps a second one from opening over it.
 */
#include "hosting/remote/RemoteAudioPlugin.h"

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/platform/ChildSpawn.h"
#include "base/process/ChildProcess.h"
#include "base/process/ProcessPipe.h"
#include "base/text/Formatting.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/devices/AudioPluginEditor.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Runs a member of a plug-in on the GUI role, holding a reference until it has run.
class TRemoteAudioPluginGuiCall : public TCommand {
public:
  using TMember = void (TRemoteAudioPlugin::*)();
  TRemoteAudioPluginGuiCall(TRemoteAudioPlugin* plugin, TMember member, bool onlyWhileServed)
      : mPlugin(plugin), mMember(member), mOnlyWhileServed(onlyWhileServed) {
    // The command can outlive the call that posted it, so it keeps the plug-in alive until its
    // destructor, whether or not Execute ran.
    mPlugin->AddReference();
  }
  // The cast selects the reference count's Release; called on the plug-in type, the name would
  // find the Release that shuts the instance down.
  ~TRemoteAudioPluginGuiCall() override { static_cast<const TReferenceCountable*>(mPlugin)->Release(); }
  void Execute() override {
    // Checked when the command runs, not when it is posted: a hang question is dropped if the
    // process id has become 0 in between.
    if (!mOnlyWhileServed || mPlugin->ServerProcessId() != 0) {
      (mPlugin->*mMember)();
    }
  }

private:
  TRemoteAudioPlugin* mPlugin;
  TMember mMember;
  bool mOnlyWhileServed;
};

}  // namespace

// ---- statics

TString TRemoteAudioPlugin::ServerExecutable(bool is64Bit) {
  const TString name(is64Bit ? u"Brindle64" : u"Brindle32");
  const TString beside = ModuleDirectory().Path() + name;
  // A file beside the module that lacks execute permission is passed over, and the search path
  // decides.
  if (::access(beside.ToStdString(TString::kEncodingUtf8).c_str(), X_OK) == 0) {
    return beside;
  }
  return FindExecutableInSearchPath(name);
}

TString TRemoteAudioPlugin::BridgeArchitectureSuffix(bool is64Bit, bool useArrow) {
  TString text(u"(");
  text += useArrow ? TString(u"\u279C") : TString(u"->");
  text += TString(is64Bit ? u"64bit)" : u"32bit)");
  return text;
}

std::vector<TRemoteAudioPlugin::ECpuType> TRemoteAudioPlugin::PluginCpuTypes(const TString& path) {
  std::vector<ECpuType> types;
  const std::string native = path.ToStdString(TString::kEncodingUtf8);
  struct stat status {};
  if (::stat(native.c_str(), &status) != 0) {
    return types;
  }
  // A bundle folder can answer several types, one for each architecture folder present; a plain
  // file answers at most one.
  if (S_ISDIR(status.st_mode)) {
    static const std::pair<const char*, ECpuType> kFolders[] = {
        {"x86_64-linux", ECpuType::kX86_64}, {"i386-linux", ECpuType::kI386}, {"armv7l-linux", ECpuType::kArmhf},
        {"aarch64-linux", ECpuType::kArm64}};
    for (const auto& [folder, type] : kFolders) {
      struct stat sub {};
      if (::stat((native + "/Contents/" + folder).c_str(), &sub) == 0 && S_ISDIR(sub.st_mode)) {
        types.push_back(type);
      }
    }
    return types;
  }
  unsigned char header[20] = {};
  std::ifstream file(native, std::ios::binary);
  // Files shorter than 20 bytes fail the read and answer an empty list. Byte 5 is the ELF data
  // encoding, where 1 means little-endian, the order the machine number below is read in.
  if (!file.read(reinterpret_cast<char*>(header), sizeof header) || std::memcmp(header, "\x7f" "ELF", 4) != 0 ||
      header[5] != 1) {
    return types;
  }
  // Low byte first: bytes 3E 00 give 62, which is x86-64.
  const int machine = header[18] | (header[19] << 8);
  switch (machine) {
    case 62: types.push_back(ECpuType::kX86_64); break;
    case 3: types.push_back(ECpuType::kI386); break;
    case 20: types.push_back(ECpuType::kPpc); break;
    case 40: types.push_back(ECpuType::kArmhf); break;
    case 183: types.push_back(ECpuType::kArm64); break;
    // An ELF image for another machine answers kUnknown, which callers can tell from the empty
    // list of an unreadable file.
    default: types.push_back(ECpuType::kUnknown); break;
  }
  return types;
}

TString TRemoteAudioPlugin::CpuTypeName(ECpuType type) {
  switch (type) {
    case ECpuType::kI386: return TString(u"i386");
    case ECpuType::kX86_64: return TString(u"x86_64");
    case ECpuType::kPpc: return TString(u"ppc");
    case ECpuType::kArmhf: return TString(u"armhf");
    case ECpuType::kArm64: return TString(u"arm64");
    default: return TString(u"[Unknown Arch]");
  }
}

int32_t TRemoteAudioPlugin::CallerRole() { return CurrentThreadRole(); }

// ---- life

TRemoteAudioPlugin::TRemoteAudioPlugin(int pluginType) : mPluginType(pluginType) { mBridged = true; }

TRemoteAudioPlugin::~TRemoteAudioPlugin() {
  // Any one of these can be left over from a half-made instance, so each is tested. An exception
  // leaving a destructor would end the program, hence the catch.
  if (mInstantiated || mMainChannel || mAudioChannel || mEventChannel || ServerProcessId() != 0 ||
      mServerProcessFd >= 0) {
    try {
      Release();
    } catch (...) {
    }
  }
}

// ---- crash and hang

TString TRemoteAudioPlugin::MessageName() const {
  return mCreated.mDisplayName.IsEmpty() ? ExtractFileName(PluginPath()) : mCreated.mDisplayName;
}

TString TRemoteAudioPlugin::MessageLocation() const {
  const TAudioPluginChannelInfo& info = ChannelInfo();
  char text[32];
  // The instrument wins when both indices are set. Instrument 10 is shown as "0A", in hexadecimal,
  // while track index 10 is shown as "11", decimal and counted from one.
  if (info.mInstrumentIndex != -1) {
    std::snprintf(text, sizeof text, "in instrument %02X", static_cast<unsigned>(info.mInstrumentIndex));
    return TString(text);
  }
  if (info.mTrackIndex != -1) {
    std::snprintf(text, sizeof text, "in track %02d", info.mTrackIndex + 1);
    return TString(text);
  }
  return TString(u"(unknown track or instrument)");
}

void TRemoteAudioPlugin::NotifyServerCrashed() {
  // Tested again when the posted command runs, since that call starts from the top.
  if (mBusy.load()) {
    return;
  }
  if (CallerRole() != kThreadRoleGui) {
    // Without a communicator the notice is dropped rather than shown on the wrong thread.
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->PostCommand(kThreadRoleGui,
                                new TRemoteAudioPluginGuiCall(this, &TRemoteAudioPlugin::NotifyServerCrashed, false));
    }
    return;
  }
  // A plain bool is enough here, as the code gets this far on the GUI role only.
  if (mCrashMessageShown) {
    return;
  }
  mCrashMessageShown = true;
  ShowStatusMessage(
      FormatWithStrings2(
          TString(u"Ouch. The plugin '%s' %s crashed.\n\n$MProductString and other plugins are not affected, but "
                  u"$MProductString can no longer access it and thus also not save it's actual state with the "
                  u"song.\n\nIt's most likely that this is a bug in the plugin, so please report this problem to "
                  u"the authors of this plugin in order to get the problem fixed."),
          MessageName(), MessageLocation()),
      2);
  mCrashMessageShown = false;
}

void TRemoteAudioPlugin::AskToTerminateServer() {
  if (CallerRole() != kThreadRoleGui) {
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->PostCommand(kThreadRoleGui,
                                new TRemoteAudioPluginGuiCall(this, &TRemoteAudioPlugin::AskToTerminateServer, true));
    }
    return;
  }
  if (mHangQuestionShown || ServerProcessId() == 0) {
    return;
  }
  mHangQuestionShown = true;
  const int answer = AskOkCancel(
      FormatWithStrings2(TString(u"The plugin '%s' %s is no longer responding.\n\nClick on 'Okay' to terminate the "
                                 u"plugin or 'Cancel' to continue waiting until it responds again."),
                         MessageName(), MessageLocation()),
      TString(u"Plugin not responding"));
  mHangQuestionShown = false;
  // The descriptor is tested after the question, because the instance may have changed while the
  // box was open. An answer of 1 does not count while message boxes are suppressed.
  if (answer == 1 && mServerProcessFd >= 0 && !AreMessageBoxesSuppressed()) {
    // Told by the user: no crash message follows.
    mServerGone.store(true);
    KillChild(mServerProcessFd);
  }
}
