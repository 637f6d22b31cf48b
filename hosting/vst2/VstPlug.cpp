/*
 * Loads a VST2 plug-in from a shared object, adapts the host to it and passes parameters, programs
 * and state between the two. Instantiate probes the file, opens the library, calls its entry
 * function, reads names and abilities, applies rules for particular plug-ins and starts
 * processing; Release or FailLoading undo that, ending in Unload. Plug-in code runs under
 * GuardedCall, mostly by way of Dispatch, so a crash or exception becomes a failed call or a 0
 * answer. The effect record and the library handle are shared by these methods, and the record has
 * to be let go before the library is closed.
 */
#include "hosting/vst2/VstPlug.h"

#include "base/crash/CrashHandling.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "base/startup/FloatingPointState.h"
#include "base/threads/ProcessorCounts.h"
#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/desktop/MessageBoxes.h"
#include "base/text/Placeholders.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/PluginDisplayQueries.h"
#include "hosting/host/PluginFloatingPointStates.h"
#include "hosting/vst2/VstEffectRouting.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <locale.h>
#include <xmmintrin.h>

namespace {

// Both time records of an instance start from these values, so that a plug-in asking for the time
// early finds a usable rate, tempo (120) and time signature (4/4) instead of zeros to divide by.
// The memset comes first because it also clears the fields not named here.
VstTimeInfo VstPlugInitialTimeInfo() {
  VstTimeInfo info;
  std::memset(&info, 0, sizeof(info));
  info.sampleRate = 44100.0;
  info.tempo = 120.0;
  info.timeSigNumerator = 4;
  info.timeSigDenominator = 4;
  info.cycleEndPos = 1.0;
  info.smpteFrameRate = 1;
  return info;
}

void VstPlugLog(const TString& text) { WriteLogEntry(TString(u"VstPlugs"), text); }

using TVstPlugEntry = AEffect* (*)(audioMasterCallback);

// The text a plug-in wrote into a zeroed buffer, cut at `limit` bytes.
TString VstPlugText(const std::vector<char>& buffer, std::size_t limit) {
  // The buffer must not be empty: its size less one is the upper bound, so the last byte is never
  // counted as text. With 1024 bytes and a limit of 64, at most 64 bytes are looked at even if the
  // plug-in wrote more.
  const std::size_t length = strnlen(buffer.data(), std::min(limit, buffer.size() - 1));
  return TString(std::string(buffer.data(), length).c_str(), TString::kEncodingUtf8);
}

// Display names join vendor and product with a colon, so neither part may bring one of its own.
TString VstPlugWithoutColons(TString text) {
  text.Trim();
  text.RemoveAll(TString(u":"));
  return text;
}

// Audio workers keep a floating-point state of their own, one slot per logical processor.
int VstPlugWorkerSlots() {
  // A machine with one logical processor gets 0 slots, one with 8 gets 8.
  const int processors = ProcessorCounts().mLogicalProcessors;
  return processors > 1 ? processors : 0;
}

// The calling thread's numbers and character classes in the "C" locale while a chunk is made or
// read (plug-ins print and parse numbers in it); the thread's own locale comes back after.
// Per thread: the process's locale and other threads stay as they are.
class TVstPlugCLocaleScope {
public:
  TVstPlugCLocaleScope() {
    // The thread's other categories stay.
    const locale_t base = ::duplocale(::uselocale(static_cast<locale_t>(0)));
    // Without a copy to build on, mLocale stays null; the guarded call then runs in the thread's
    // own locale and the destructor has nothing to restore.
    if (base == static_cast<locale_t>(0)) {
      return;
    }
    // On success newlocale takes over the copy, so just mLocale has to be freed later. On failure
    // the copy is still ours and is freed at once.
    mLocale = ::newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, "C", base);
    if (mLocale == static_cast<locale_t>(0)) {
      ::freelocale(base);
      return;
    }
    mPrevious = ::uselocale(mLocale);
  }
  // A null mLocale means the switch never happened. Otherwise the previous locale goes back first,
  // because a locale still in use by the thread must not be freed.
  ~TVstPlugCLocaleScope() {
    if (mLocale != static_cast<locale_t>(0)) {
      ::uselocale(mPrevious);
      ::freelocale(mLocale);
    }
  }
  // A copy would restore and free the same locale a second time.
  TVstPlugCLocaleScope(const TVstPlugCLocaleScope&) = delete;
  TVstPlugCLocaleScope& operator=(const TVstPlugCLocaleScope&) = delete;

private:
  locale_t mLocale = static_cast<locale_t>(0);
  locale_t mPrevious = static_cast<locale_t>(0);
};

}  // namespace


// Shows the fatal message of a crashed plug-in on the GUI role.
class TVstPlugShowFatalErrorCommand : public TCommand {
public:
  explicit TVstPlugShowFatalErrorCommand(const TString& text) : mText(text) {}
  void Execute() override {
    ShowWarningMessage(mText, ExpandProductPlaceholders(TString(u"Fatal VST Plugin Error")));
  }

private:
  // The command keeps its own text, since it is executed on the GUI role and not where the crash
  // was caught.
  TString mText;
};

// Builds the message where the crash was caught, because the thread's role name is part of it, and
// leaves the showing to the GUI role. Without a thread manager, or with a null role name, the
// thread is given as empty text; without a communicator nothing is shown.
void TVstPlug::ReportCrash(const char16_t* function) const {
  TThreadManager* threads = TThreadManager::Instance();
  const char* role = threads ? threads->CurrentRoleName() : "";
  const TString text = FormatWithStrings4(
      ExpandProductPlaceholders(TString(
          u"Ouch. The VST plugin '%s (from %s)' crashed in VST event/function: '%s', Thread: '%s'\n\nIMPORTANT: "
          u"This is a fatal error. Please save the current document under a !new! name to prevent losing "
          u"important data. $MProductString will silently ignore any following errors from this plug-in.\n\nDO "
          u"NOT IGNORE THIS ERROR; DO NOT CONTINUE USING THE PLUGIN. THIS CAN DESTROY YOUR SONG OR CAUSE OTHER "
          u"RANDOM CRASHES AND PROBLEMS!\n\nIt's most likely that this is a bug in the VST plugin, so please "
          u"report this problem to the authors of this plugin in order to get the problem fixed!")),
      mDisplayName, mVendor, TString(function), TString(role ? role : "", TString::kEncodingUtf8));
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, new TVstPlugShowFatalErrorCommand(text));
  }
}

TVstPlug::TVstPlug()
    : mPreparedTimeInfo(VstPlugInitialTimeInfo()),
      mHandedTimeInfo(VstPlugInitialTimeInfo()),
      mFpuStates(VstPlugWorkerSlots()) {
  // Instances made while the back end scans never show the fatal message.
  mFatalReportArmed.store(!TVstEffectRouting::BackendScans(), std::memory_order_relaxed);
  // The state of the thread that loaded the library, with flush-to-zero.
  mFpuStates.Reset(LoadFloatingPointState() | TPluginFloatingPointStates::kFlushToZero);
  // Read again by Instantiate, so the value here only covers the time before loading.
  mDpiMode = IsDpiAware() ? PluginProcessDpiAwarenessMode() : 0;
}

TVstPlug::~TVstPlug() {
  // Close comes before Unload so that an opened plug-in is shut down while its library is still
  // mapped. Unload may run again after an earlier one: each of its steps first checks whether
  // there is something left to undo, or just stores null again.
  if (IsOpened()) {
    Close();
  }
  Unload();
}

// Maps the plug-in's version number to a level from 0 to 5. Only the listed numbers and those from
// 2400 up count: 2300 gives 4, 2400 and 2500 give 5, while 1 or 2350 fall back to 0.
int TVstPlug::VstVersionLevelFor(VstIntPtr version) {
  switch (version) {
    case 0:
      return 0;
    case 2:
      return 1;
    case 2100:
      return 2;
    case 2200:
      return 3;
    case 2300:
      return 4;
    default:
      return version >= 2400 ? 5 : 0;
  }
}

// Runs one piece of plug-in code and answers whether it came to its end. Crashes and C++
// exceptions both end as false. A null logText keeps the failure out of the log, and a null
// functionName keeps it from the user, which the loading steps use because they report failures
// themselves.
bool TVstPlug::GuardedCall(void (*function)(void*), void* context, const char16_t* logText,
                           const char16_t* functionName) const {
  bool completed = false;
  {
    // The plug-in runs with the floating-point state kept for it. The inner block ends this scope
    // before ReportCrash, so the report is built after the scope has been left.
    TPluginFloatingPointStates::TScope fpu(mFpuStates);
    try {
      completed = RunCrashCaught(function, context);
    } catch (...) {
      completed = false;
    }
    if (!completed) {
      // A call cut short may leave the floating-point state half changed, so it is reset while the
      // scope is still open.
      fpu.ResetAfterCrash();
      if (logText) {
        // Logging may throw too, and an exception from it must not escape to callers that rely on
        // a plain true or false.
        try {
          VstPlugLog(TString(logText));
        } catch (...) {
        }
      }
    }
  }
  // The exchange comes last in the condition, so a failure without a functionName does not use up
  // the one report. Of several threads failing together just one sees true, and later failures
  // stay silent.
  if (!completed && functionName && mFatalReportArmed.exchange(false, std::memory_order_relaxed)) {
    ReportCrash(functionName);
  }
  return completed;
}

// Sends one opcode to the plug-in. The answer is 0 when there is no effect, no dispatcher or the
// call failed, so callers can't tell a failure from a plug-in answering 0; Instantiate therefore
// does not use it for effOpen.
VstIntPtr TVstPlug::Dispatch(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) const {
  AEffect* effect = Effect();
  if (!effect || !effect->dispatcher) {
    return 0;
  }
  VstIntPtr answer = 0;
  auto call = [&] { answer = effect->dispatcher(effect, opcode, index, value, ptr, opt); };
  if (!GuardedCall(call, u"Caught exception in VSTPlug::Dispatch", u"Dispatch")) {
    return 0;
  }
  return answer;
}

// ---- loading

bool TVstPlug::Instantiate(const TString& path, const TString& subIdentifier, int forUse) {
  VstPlugLog(FormatWithString(TString(u"Trying to instantiate %s"), path));
  mProcessFaulted.store(false, std::memory_order_relaxed);
  // The process's working folder stays: it is the host's too, and the plug-in's own folder is
  // given by its path.
  mDpiMode = IsDpiAware() ? PluginProcessDpiAwarenessMode() : 0;
  const std::string sub = subIdentifier.ToStdString(TString::kEncodingUtf8);
  char* end = nullptr;
  const long shellId = sub.empty() ? 0 : std::strtol(sub.c_str(), &end, 10);
  // A sub identifier is the decimal id of one plug-in inside a shell: "1234" gives 1234, while
  // empty text or text without leading digits gives 0, meaning no shell plug-in. It is set before
  // the entry function runs, when a shell asks for the id it should create, and ReadNames reads it
  // again.
  TVstEffectRouting::SetCurrentShellId(sub.empty() || end == sub.c_str() ? 0 : static_cast<int32_t>(shellId));

  int probeError = 0;
  // The file is examined as plain data first, so no code of a library that isn't a plug-in gets to
  // run.
  switch (ProbeFile(path, &probeError)) {
    case EProbe::kUnreadable:
      VstPlugLog(FormatWithString(TString(u"Instantiate FAILED (failed to load the DLL - Error:'%s')"),
                                  IntToString(probeError)));
      VstPlugLog(TString(u"Instantiate FAILED (failed to access the DLL)"));
      return false;
    case EProbe::kBridge:
      VstPlugLog(TString(u"Ignoring jBridge bootstrap dll"));
      return false;
    case EProbe::kNoEntry:
      VstPlugLog(TString(u"Instantiate FAILED (DLL is no VST Plug)"));
      return false;
    case EProbe::kPlugin:
      break;
  }
  // Loading runs the library's own start-up code, and the entry function is the plug-in's:
  // both are guarded.
  const std::string file = path.ToStdString(TString::kEncodingUtf8);
  // RTLD_NOW makes a missing symbol fail here, with a message, and not in the middle of a later
  // call. RTLD_LOCAL keeps the symbols of plug-ins apart, as they export the same entry names.
  auto load = [&] { mModule = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL); };
  if (!GuardedCall(load, nullptr, nullptr)) {
    return FailLoading();
  }
  // A refused load left nothing behind, so there is nothing to unload; a crash inside the load
  // goes through FailLoading instead.
  if (!mModule) {
    const char* error = ::dlerror();
    VstPlugLog(FormatWithString(TString(u"Instantiate FAILED (failed to load the DLL - error: %s)"),
                                TString(error ? error : "?", TString::kEncodingUtf8)));
    return false;
  }
  auto entry = reinterpret_cast<TVstPlugEntry>(::dlsym(mModule, "VSTPluginMain"));
  if (!entry) {
    // Older plug-ins export their entry function under this name, which ProbeFile accepts as well.
    entry = reinterpret_cast<TVstPlugEntry>(::dlsym(mModule, "main"));
  }
  if (!entry) {
    VstPlugLog(TString(u"Instantiate FAILED (No main) !!!"));
    Unload();
    return false;
  }
  // Shared objects carry no resources: nothing marks one as made with SynthEdit.
  mSynthEditVersion = 0;
  // The plug-in calls back into the host from inside its entry function, before its effect record
  // is known. Until the record is registered, this pointer is what leads such calls to the
  // instance, so each way out from here has to set it back to null.
  TVstEffectRouting::SetInstantiatingPlug(this);
  AEffect* effect = nullptr;
  auto create = [&] { effect = entry(&TVstEffectRouting::StaticAudioMaster); };
  if (!GuardedCall(create, nullptr, nullptr)) {
    return FailLoading();
  }
  // A record without the magic number is not an effect, so its dispatcher isn't called: there is
  // no effClose here, unlike in the failures further down.
  if (!effect || effect->magic != kEffectMagic) {
    VstPlugLog(TString(u"Instantiate FAILED (MagicMatch) !!!"));
    TVstEffectRouting::SetInstantiatingPlug(nullptr);
    SetEffect(nullptr);
    Unload();
    return false;
  }
  SetEffect(effect);
  if (!TVstEffectRouting::RegisterEffect(effect, this)) {
    VstPlugLog(TString(u"Too many VST plugins are open: callbacks of this one reach it only while it loads"));
  }
  if (TAudioPluginHost* host = TAudioPluginHost::Instance()) {
    host->RegisterInstance(kVST, this);
    mRegistered = true;
  }
  // Cleared only now that the record is registered, so there is no moment in which a callback
  // finds neither.
  TVstEffectRouting::SetInstantiatingPlug(nullptr);

  // Names come first because the messages and the compatibility rules below use them. From here on
  // the effect is valid, so a failure sends effClose before the library goes.
  if (!ReadNames(path)) {
    VstPlugLog(TString(u"Instantiate FAILED (No EffectName) !!!"));
    Dispatch(effClose, 0, 0, nullptr, 0.0f);
    Unload();
    return false;
  }
  if (effect->numParams > kMaxParameterCount) {
    VstPlugLog(TString(u"Instantiate FAILED (") + TooManyParametersText(effect->numParams) + TString(u")"));
    Dispatch(effClose, 0, 0, nullptr, 0.0f);
    Unload();
    return false;
  }
  // The order matters: Analyse sets the category tested below, and the rules rely on the names
  // read above.
  Analyse();
  ApplyCompatibilityRules();
  if (mCategory == kPlugCategShell) {
    EnumerateShellPlugins();
    // A shell is only a container, so with forUse 1 and no sub identifier there is nothing to play
    // and loading fails. With another forUse it goes on, and the list just gathered stays
    // available.
    if (forUse == 1 && subIdentifier.IsEmpty()) {
      VstPlugLog(TString(u"Instantiate FAILED (trying to instantiate a shell wrapper)"));
      Dispatch(effClose, 0, 0, nullptr, 0.0f);
      Unload();
      return false;
    }
  }
  ChangeSampleRate(OpenSampleRate());
  ChangeBlockSize(-1);
  // A plug-in that faults while it opens is as broken as one faulting in its entry function.
  auto open = [&] { effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f); };
  if (effect->dispatcher && !GuardedCall(open, u"Caught exception in VSTPlug::Dispatch", nullptr)) {
    return FailLoading();
  }
  // The opened plug-in is told its rate and block size before processing is switched on.
  SetSampleRate(OpenSampleRate());
  SetBlockSize(UsesStaticBuffers() ? StaticBlockSize() : RequestedBlockSize());
  OpenProcessing();
  // Switched on, and processing unless it suspends itself while idle.
  SetProcessing(true);
  // The shell itself is left out; for other plug-ins the host takes over the values they start
  // with.
  if (mCategory != kPlugCategShell) {
    UpdateParameterValues(true, true);
  }
  VstPlugLog(TString(u"Instantiate OK"));
  return true;
}

// Common way out when plug-in code crashed during loading. It may be reached with or without an
// effect and with or without a library, and it returns false so that callers can return its
// result.
bool TVstPlug::FailLoading() {
  TVstEffectRouting::SetInstantiatingPlug(nullptr);
  VstPlugLog(TString(u"Instantiate FAILED (caught structured exception) !!!"));
  // The plug-in has already crashed once, so closing it may crash again; the whole clean-up runs
  // under one guard.
  auto cleanUp = [this] {
    if (AEffect* effect = Effect(); effect && effect->dispatcher) {
      effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    void* module = mModule;
    // With the handle cleared, the FreeModule inside Unload does nothing, and the library is
    // closed here as the last step, after the effect has been let go.
    mModule = nullptr;
    Unload();
    if (module) {
      ::dlclose(module);
    }
  };
  if (!GuardedCall(cleanUp, nullptr, nullptr)) {
    // Whatever the plug-in left is given up, not freed.
    SetEffect(nullptr);
    // Keeps a later Unload, such as the one in the destructor, from closing the library again.
    mModule = nullptr;
    VstPlugLog(TString(u"Caught structured exception while cleaning up !!!"));
  }
  return false;
}

// Shuts down in the reverse order of Instantiate: processing ends, the plug-in is switched off if
// it is still active, effClose is sent and the library goes last. Plug-ins usually free their
// effect record in effClose, so it has to be the last opcode.
void TVstPlug::Release() {
  VstPlugLog(FormatWithString(TString(u"Releasing %s..."), PluginPath()));
  CloseProcessing();
  if (Effect()) {
    if (IsActive()) {
      Dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
    }
    Dispatch(effClose, 0, 0, nullptr, 0.0f);
  }
  Unload();
  VstPlugLog(FormatWithString(TString(u"%s was released"), PluginPath()));
}

// Takes the instance out of the host's list and out of the callback routing before the library is
// closed, so that neither leads to code that is no longer mapped. It sends no effClose: callers do
// that first where the effect is valid.
void TVstPlug::Unload() {
  if (mRegistered) {
    if (TAudioPluginHost* host = TAudioPluginHost::Instance()) {
      host->UnregisterInstance(kVST, this);
    }
    // Cleared even when the host is already gone, as there is no list left to be taken from.
    mRegistered = false;
  }
  if (AEffect* effect = Effect()) {
    TVstEffectRouting::UnregisterEffect(effect);
  }
  SetEffect(nullptr);
  FreeModule();
}

void TVstPlug::FreeModule() {
  if (!mModule) {
    return;
  }
  void* module = mModule;
  // Forgotten before the call, so a crash in the library's destructors doesn't lead to a second
  // attempt.
  mModule = nullptr;
  // The library's destructors are the plug-in's code.
  auto free = [module] { ::dlclose(module); };
  GuardedCall(free, u"Caught exception in VSTPlug::Destruct", nullptr);
}

// A bridge bootstrap library answers false here even if it exports an entry function.
bool TVstPlug::ExportsVstEntry(const TString& path) { return ProbeFile(path) == EProbe::kPlugin; }

// Decides from the bytes of the file whether it is a 64-bit ELF library that exports a VST entry
// function, without loading it. The optional error holds errno when the file can't be opened and 0
// otherwise, also when the content is what makes it unreadable.
TVstPlug::EProbe TVstPlug::ProbeFile(const TString& path, int* error) {
  if (error) {
    *error = 0;
  }
  std::FILE* file = std::fopen(path.CString(TString::kEncodingUtf8), "rb");
  if (!file) {
    if (error) {
      *error = errno;
    }
    return EProbe::kUnreadable;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  std::size_t count = 0;
  // Plug-ins are at most a few hundred megabytes; anything larger is refused.
  while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0 && bytes.size() < (std::size_t(1) << 30)) {
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
  std::fclose(file);
  // The offsets and sizes come from the file, so the test subtracts instead of adding, which could
  // wrap around. With 1000 bytes, offset 900 and size 200, the first half holds but 200 exceeds
  // the remaining 100, so the range is refused.
  const auto fits = [&](uint64_t offset, uint64_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
  };
  if (!fits(0, sizeof(Elf64_Ehdr))) {
    return EProbe::kUnreadable;
  }
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof(header));
  // Once this has passed, the section table lies wholly inside the bytes, which is what lets the
  // lambda below read a section by index without a check of its own.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || !fits(header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr))) {
    return EProbe::kUnreadable;
  }
  bool entry = false;
  // The index must be below e_shnum: the loop keeps to that, and sh_link is compared before it is
  // used. The header is copied out because its place in the file need not be aligned.
  const auto section = [&](uint32_t index) {
    Elf64_Shdr entry;
    std::memcpy(&entry, bytes.data() + header.e_shoff + uint64_t(index) * sizeof(Elf64_Shdr), sizeof(entry));
    return entry;
  };
  for (uint32_t index = 0; index < header.e_shnum; ++index) {
    const Elf64_Shdr symbols = section(index);
    // Only the dynamic symbol table counts, as it is the one dlsym searches and it remains in
    // stripped libraries. Its sh_link names the section that holds the symbol names.
    if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize != sizeof(Elf64_Sym) || symbols.sh_link >= header.e_shnum ||
        !fits(symbols.sh_offset, symbols.sh_size)) {
      continue;
    }
    const Elf64_Shdr names = section(symbols.sh_link);
    if (!fits(names.sh_offset, names.sh_size)) {
      continue;
    }
    const char* table = reinterpret_cast<const char*>(bytes.data() + names.sh_offset);
    // A remainder too short for a whole symbol is left out: with entries of 24 bytes and a size of
    // 50, offsets 0 and 24 are read and 48 is not.
    for (uint64_t offset = 0; offset + sizeof(Elf64_Sym) <= symbols.sh_size; offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, bytes.data() + symbols.sh_offset + offset, sizeof(symbol));
      // Undefined symbols are imports, so a library that merely refers to a function called main
      // does not pass as a plug-in. Data symbols with such a name are passed over too.
      if (symbol.st_shndx == SHN_UNDEF || symbol.st_name >= names.sh_size ||
          ELF64_ST_TYPE(symbol.st_info) != STT_FUNC) {
        continue;
      }
      const std::size_t room = names.sh_size - symbol.st_name;
      const char* name = table + symbol.st_name;
      const std::size_t length = strnlen(name, room);
      // No terminator before the end of the name table: the comparisons below would read past it.
      if (length >= room) {
        continue;
      }
      // Ends the search at once, so the bridge wins over an entry function wherever the two stand
      // in the table.
      if (std::strcmp(name, "JBridgeBootstrap") == 0) {
        return EProbe::kBridge;
      }
      entry = entry || std::strcmp(name, "VSTPluginMain") == 0 || std::strcmp(name, "main") == 0;
    }
  }
  return entry ? EProbe::kPlugin : EProbe::kNoEntry;
}

// Sets name, product name, vendor and display name. Plug-ins of a shell share one file, so they
// have to give their own name and fail without one; others are named after the file, so that
// "Comp.so" becomes "Comp", and can't fail here.
bool TVstPlug::ReadNames(const TString& path) {
  std::vector<char> buffer(1024, 0);
  if (TVstEffectRouting::CurrentShellId() != 0) {
    if (Dispatch(effGetEffectName, 0, 0, buffer.data(), 0.0f) == 0) {
      return false;
    }
    mName = VstPlugText(buffer, kVstMaxEffectNameLen * 2);
    mProductName = VstPlugWithoutColons(mName);
    if (mProductName.IsEmpty()) {
      return false;
    }
  } else {
    mName = ExtractFileName(path);
    if (mName.EndsWithNoCase(TString(u".so"))) {
      mName = mName.SubString(0, mName.Length() - 3);
    }
    mProductName = mName;
  }
  // Emptied so that the name can't be taken for the vendor if the plug-in writes nothing.
  std::fill(buffer.begin(), buffer.end(), 0);
  const VstIntPtr hasVendor = Dispatch(effGetVendorString, 0, 0, buffer.data(), 0.0f);
  const TString vendor = VstPlugText(buffer, kVstMaxVendorStrLen);
  // Some plug-ins still answer with the placeholder text of a template; that counts as no vendor,
  // and one is guessed from the name.
  if (hasVendor != 0 && !vendor.IsEmpty() && vendor != u"Vendor String") {
    mVendor = CleanVendorString(vendor);
  } else {
    mVendor = GuessVendorFromName(mName);
  }
  mDisplayName = BuildDisplayName(mProductName, mVendor);
  return true;
}

void TVstPlug::Analyse() {
  // This one reports two parameters more than it has.
  if (Effect()->uniqueID == 0x44506F6C) {
    // This changes the plug-in's own record, so it must happen once per load: a second pass would
    // take away two more.
    Effect()->numParams -= 2;
  }
  const VstIntPtr version = Dispatch(effGetVstVersion, 0, 0, nullptr, 0.0f);
  mVstVersionLevel = VstVersionLevelFor(version);
  mCategory = static_cast<int32_t>(Dispatch(effGetPlugCategory, 0, 0, nullptr, 0.0f));
  VstPlugLog(FormatWithArguments(TString(u"Analyzing VST plugin '%s', Unique ID:%s, Version:%s"), mDisplayName,
                                 IntToString(Effect()->uniqueID), IntToString(static_cast<int32_t>(version))));
  mSendsMidi = false;
  // One positive answer to any of the spellings is enough, and asking stops there. For receiving,
  // below, the answer has to be exactly 1.
  for (const char* text : {"sendVstEvent", "sendVstMidiEvent", "sendVstMidiEvents"}) {
    if (Dispatch(effCanDo, 0, 0, const_cast<char*>(text), 0.0f) > 0) {
      mSendsMidi = true;
      break;
    }
  }
  mReceivesMidi.store(Dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent"), 0.0f) == 1,
                      std::memory_order_relaxed);
}

namespace {

// Packs four characters into an id, the first in the highest byte: "CWam" gives 0x4357616D. The
// array of 5 counts the terminating zero, so text of another length does not compile, and going
// through unsigned bytes keeps the sign of a char out of the result.
constexpr int32_t VstPlugId(const char (&text)[5]) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(text[3])));
}

// The lists are unsigned because some ids, such as 0xBA7ACD30, have the top bit set and would not
// fit int32_t; the id is converted to match.
bool VstPlugIdIn(int32_t id, std::initializer_list<uint32_t> ids) {
  return std::find(ids.begin(), ids.end(), static_cast<uint32_t>(id)) != ids.end();
}

bool VstPlugContainsNoCase(const TString& text, const char16_t* part) { return text.FindNoCase(TString(part)) >= 0; }

}  // namespace

// Answers 1 to force static processing buffers, -1 to forbid them and 0 to leave the setting
// alone. The forcing rules are tried first and win: a vendor containing "korg" in any case gives 1
// even if the name starts with "XTC".
int TVstPlug::StaticBufferRule(int32_t uniqueId, const TString& vendor, const TString& name) {
  static const std::initializer_list<uint32_t> kForced = {
      0x13BBF417, 0x18BC3416, 0x30307531, 0x35376737, 0x41446864, 0x44414237, 0x45576745, 0x45587035, 0x46344155,
      0x464C5643, 0x474C5443, 0x4A565354, 0x4C6E5068, 0x4D6C7067, 0x4E426364, 0x4E427363, 0x4F7ACD21, 0x50525658,
      0x50533101, 0x50533201, 0x50533301, 0x50533401, 0x50533501, 0x50533601, 0x50584C45, 0x53493139, 0x534B5633,
      0x53705374, 0x54524901, 0x56737450, 0x575A5732, 0x575A5735, 0x6275664D, 0x63682D32, 0x636C7472, 0x695A536E,
      0x6B343634, 0x6C766374, 0x712BBCD3, 0x7176C22A, 0x73657274, 0xBA7ACD30, 0xBBF17425, 0xDDA124BB};
  if (VstPlugIdIn(uniqueId, kForced)) {
    return 1;
  }
  for (const char16_t* maker : {u"Tone2", u"CreamWare", u"Korg", u"Native Instruments", u"Basement Arts", u"EWQL",
                                u"IK Multimedia"}) {
    if (VstPlugContainsNoCase(vendor, maker)) {
      return 1;
    }
  }
  if (VstPlugContainsNoCase(name, u"EWQL")) {
    return 1;
  }
  if (uniqueId == VstPlugId("VCP ") || uniqueId == VstPlugId("VCPS") ||
      VstPlugContainsNoCase(vendor, u"Universal Audio") || name.StartsWithNoCase(TString(u"XTC"))) {
    return -1;
  }
  return 0;
}

// The vendor is searched ignoring case, but the name tests respect it: "Reaktor 5" matches and
// "reaktor 5" does not.
bool TVstPlug::DisablesAutoSuspend(int32_t uniqueId, const TString& vendor, const TString& name) {
  if (VstPlugContainsNoCase(vendor, u"Devine Machine") || name.EndsWith(TString(u" (z)"))) {
    return true;
  }
  for (const char16_t* prefix : {u"Reaktor", u"Maschine", u"Melodyne", u"Chainer", u"Giga Teleport"}) {
    if (name.StartsWith(TString(prefix))) {
      return true;
    }
  }
  return VstPlugIdIn(uniqueId, {0x35376737, 0x44414237, 0x464C5643, 0x4A434C45, 0x4A565354, 0x4C535246, 0x4E426364,
                                0x4E427363, 0x53493139, 0x534B5633, 0x67794268, 0x6B343634, 0x6D646154, 0x73657274});
}

bool TVstPlug::DisablesMultiProcessing(int32_t uniqueId) {
  return VstPlugIdIn(uniqueId, {0x31713136, 0x33313263, 0x35376737, 0x36336D39, 0x3634656F, 0x44414237, 0x464C5643,
                                0x4A565354, 0x4D553130, 0x4E426133, 0x4E426364, 0x4E427363, 0x52424C33, 0x53493139,
                                0x534B5633, 0x53575038, 0x53575054, 0x6B343634, 0x7273667A, 0x73657274});
}

// Needs the names from ReadNames and a valid effect. Settings with a change handler are compared
// first, so the handler runs only on a real change.
void TVstPlug::ApplyCompatibilityRules() {
  AEffect* effect = Effect();
  const int32_t id = effect->uniqueID;
  if (id == VstPlugId("CWam")) {
    VstPlugLog(FormatWithString(TString(u"Enforcing Stereo IO bus routing for plugin '%s'"), mDisplayName));
    if (!ForcesStereoBuses()) {
      SetForcesStereoBuses(true);
      OnForceStereoBusesChanged();
    }
  }
  if (id == VstPlugId("NMph")) {
    VstPlugLog(FormatWithString(TString(u"Enforce using 'Accumulate' processing functions for plugin '%s'"),
                                mDisplayName));
    // Clearing the flag in the plug-in's record makes ReplacesOutputs answer false from now on.
    effect->flags &= ~effFlagsCanReplacing;
  }
  switch (StaticBufferRule(id, mVendor, mName)) {
    case 1:
      SetNeedsStaticProcessingBuffer(true);
      VstPlugLog(FormatWithStrings2(TString(u"Forced static processing buffers (%s Samples) for plug '%s'"),
                                    IntToString(StaticBlockSize()), mDisplayName));
      break;
    case -1:
      SetNeedsStaticProcessingBuffer(false);
      VstPlugLog(FormatWithString(TString(u"Forced NO static processing buffers for plug '%s'"), mDisplayName));
      break;
    default:
      break;
  }
  if (DisablesAutoSuspend(id, mVendor, mName)) {
    VstPlugLog(FormatWithString(TString(u"Disabled auto suspending for plugin '%s'"), mDisplayName));
    if (CanAutoSuspend()) {
      SetCanAutoSuspend(false);
      OnAutoSuspendChanged();
    }
  }
  if (DisablesMultiProcessing(id)) {
    VstPlugLog(FormatWithString(TString(u"Disabled multi processor support for plugin '%s'"), mDisplayName));
    SetSupportsMultiProcessing(false);
  }
  if (mSynthEditVersion >= 1 && mSynthEditVersion <= 110999) {
    VstPlugLog(FormatWithString(TString(u"Disabled multi processor support for SynthEdit plugin '%s'"), mDisplayName));
    SetSupportsMultiProcessing(false);
  }
  AnalyseVendorExtensions();
}

// Finds out whether the plug-in converts between values and texts without changing a parameter.
// Its claim alone isn't enough: both directions are tried on parameter 0, with the same numbers 7
// and 27 that ParameterDisplayForValue and ParameterValueFromString send, and both must answer
// above 0.
void TVstPlug::AnalyseVendorExtensions() {
  mExtendedValueConversions = false;
  if (Dispatch(effCanDo, 0, 0, const_cast<char*>("canSerializeParameters"), 0.0f) > 0) {
    std::vector<char> toText(256, 0);
    const bool toTextWorks = Dispatch(effVendorSpecific, 7, 0, toText.data(), 0.0f) > 0;
    std::vector<char> fromText(256, 0);
    if (toTextWorks && Dispatch(effVendorSpecific, 27, 0, fromText.data(), 0.0f) > 0) {
      mExtendedValueConversions = true;
      VstPlugLog(TString(u"Plugin supports extended string<>parameter conversions"));
    }
  }
  // The conditions run from left to right, so the scale, carried in the float argument, is sent
  // only to a plug-in that says it supports it.
  if (IsDpiAware() && Dispatch(effCanDo, 0, 0, const_cast<char*>("supportsViewDpiScaling"), 0.0f) > 0 &&
      Dispatch(effVendorSpecific, VstPlugId("PreS"), VstPlugId("AeCs"), nullptr,
               static_cast<float>(PluginScreenScale())) > 0) {
    VstPlugLog(FormatWithString(TString(u"Applied custom VST2 HiDPI scaling support for plugin '%s'"), mDisplayName));
  }
}

// ---- parameters, programs and state

TString TVstPlug::ReadText(int32_t opcode, int32_t index) const {
  // Plug-ins often write more than the interface allows for such texts, so the buffer is much
  // larger than the 64 bytes used from it. If the call fails, the zeroed buffer gives empty text.
  std::vector<char> buffer(1024, 0);
  Dispatch(opcode, index, 0, buffer.data(), 0.0f);
  buffer.back() = 0;
  TString text = VstPlugText(buffer, 64);
  text.ReplaceLineBreaksWithSpaces();
  text.Trim();
  return text;
}

// An index out of range gives a default record. A parameter without a name gets one made from its
// index, such as "Parameter: 5", and the cached value is kept within 0 to 1.
TAudioPluginParameterInfo TVstPlug::ParameterInfo(int index) const {
  TAudioPluginParameterInfo info;
  if (index < 0 || index >= ParameterCount()) {
    return info;
  }
  info.mName = ReadText(effGetParamName, index);
  if (info.mName.IsEmpty()) {
    info.mName = TString(u"Parameter: ") + IntToString(index);
  }
  info.mValue = std::clamp(CachedParameterValue(index), 0.0f, 1.0f);
  return info;
}

TString TVstPlug::ParameterLabel(int index) const {
  TString label = ReadText(effGetParamLabel, index);
  TString lower = label;
  lower.ToLower();
  return lower == u"unknown" ? TString() : label;
}

// The plug-in describes the value it currently holds; the argument is used only when it gives no
// text, and 0.5 then reads "0.500000". Text for a different value comes from
// ParameterDisplayForValue.
TString TVstPlug::ParameterDisplay(int index, float value) const {
  TString text = ReadText(effGetParamDisplay, index);
  if (text.IsEmpty()) {
    char number[64];
    std::snprintf(number, sizeof(number), "%.6f", static_cast<double>(value));
    text = TString(number, TString::kEncodingUtf8);
  }
  return text;
}

TString TVstPlug::CurrentProgramName() const {
  std::vector<char> buffer(1024, 0);
  Dispatch(effGetProgramName, 0, 0, buffer.data(), 0.0f);
  buffer.back() = 0;
  TString text = VstPlugText(buffer, buffer.size() - 1);
  text.ReplaceLineBreaksWithSpaces();
  text.Trim();
  return text;
}

void TVstPlug::SetCurrentProgramName(const TString& name) {
  // The interface's program names hold 24 characters.
  std::string text = name.ToStdString(TString::kEncodingUtf8);
  // The limit counts UTF-8 bytes, not characters.
  text.resize(std::min<std::size_t>(text.size(), kVstMaxProgNameLen));
  Dispatch(effSetProgramName, 0, 0, text.data(), 0.0f);
}

// Asks for the name by index first. A plug-in that can't answer that must be switched to the
// program to read its name, which is why this method isn't const and may briefly change what the
// plug-in plays.
TString TVstPlug::ProgramName(int index) {
  if (index < 0 || index >= ProgramCount()) {
    return TString();
  }
  std::vector<char> buffer(1024, 0);
  if (Dispatch(effGetProgramNameIndexed, index, 0, buffer.data(), 0.0f) != 0) {
    buffer.back() = 0;
    TString text = VstPlugText(buffer, buffer.size() - 1);
    text.ReplaceLineBreaksWithSpaces();
    text.Trim();
    return text;
  }
  const int current = CurrentProgram();
  if (index == current) {
    return CurrentProgramName();
  }
  // Visiting the program changes the current one's state: it is saved and loaded back.
  const TString temporary = UniqueTempFilePath(TemporaryDirectory(), TString(u".fxp"));
  // Has to happen before the switch. With program 3 current and 7 asked for, 3 is saved, 7 is set
  // and its name read, then 3 is selected and its saved state loaded.
  TrySavePreset(temporary);
  Dispatch(effSetProgram, 0, index, nullptr, 0.0f);
  const TString name = CurrentProgramName();
  // If the plug-in ignored the switch, it is still on its old program and there is nothing to
  // restore.
  if (CurrentProgram() != current) {
    // The program is selected before the preset is loaded, so that the saved state lands in the
    // program it came from.
    SelectProgram(current, false);
    TryLoadPreset(temporary);
  }
  TFile file(temporary);
  if (file.Exists()) {
    file.Delete();
  }
  return name;
}

// Gives the text for any value without setting the parameter, or empty text when the plug-in does
// not support the request.
TString TVstPlug::ParameterDisplayForValue(int index, float value) const {
  std::vector<char> buffer(256, 0);
  if (Dispatch(effVendorSpecific, 7, index, buffer.data(), value) <= 0) {
    return TString();
  }
  buffer.back() = 0;
  return VstPlugText(buffer, buffer.size() - 1);
}

// The plug-in replaces the text in the buffer with a number, also as text, which is parsed here.
// False means it did not convert, and value is then left untouched.
bool TVstPlug::ParameterValueFromString(int index, const TString& text, float& value) const {
  std::vector<char> buffer(256, 0);
  const std::string bytes = text.ToStdString(TString::kEncodingUtf8);
  // At most 255 of the 256 bytes are filled, so the plug-in receives terminated text however long
  // the input was.
  std::memcpy(buffer.data(), bytes.data(), std::min<std::size_t>(bytes.size(), 255));
  if (Dispatch(effVendorSpecific, 27, index, buffer.data(), 0.0f) < 1) {
    return false;
  }
  buffer.back() = 0;
  float parsed = 0.0f;
  {
    const TVstPlugCLocaleScope locale;
    // In a locale with a decimal comma "0.5" would be read as 0, hence the "C" locale. Text that
    // isn't a finite number counts as 0 and the method still answers true; "1.7" is cut to 1
    // below.
    if (std::sscanf(buffer.data(), "%g", &parsed) != 1 || !std::isfinite(parsed)) {
      parsed = 0.0f;
    }
  }
  value = std::clamp(parsed, 0.0f, 1.0f);
  return true;
}

bool TVstPlug::SetParameterFromString(int index, const TString& text) {
  float value = 0.0f;
  if (!ParameterValueFromString(index, text, value)) {
    return false;
  }
  HandleParameterAutomated(index, value);
  return true;
}

TString TVstPlug::LogInfo() const {
  const auto yesNo = [](bool value) { return TString(value ? u"YES" : u"NO"); };
  const AEffect* effect = Effect();
  const int delay = effect ? effect->initialDelay : 0;
  // The fallback keeps the division below from dividing by zero before a rate is set. A delay of
  // 441 samples at 44100 gives 441 / 44.1 = 10 ms.
  const double rate = SampleRate() > 0 ? SampleRate() : 44100.0;
  char milliseconds[32];
  std::snprintf(milliseconds, sizeof(milliseconds), "%.9g", delay / (rate / 1000.0));
  TString text;
  text += FormatWithString(TString(u"Name: '%s'\n"), mDisplayName);
  text += FormatWithString(TString(u"Vendor: '%s'\n"), mVendor);
  text += FormatWithString(TString(u"Unique ID: '%s'\n"), IntToString(effect ? effect->uniqueID : 0));
  text += FormatWithString(TString(u"Loaded from: '%s'\n"), PluginPath());
  text += FormatWithString(TString(u"Number of Parameters: %s\n"), IntToString(ParameterCount()));
  text += FormatWithStrings2(TString(u"Number of Audio Input & Output Busses: %s, %s\n"), IntToString(InputBusCount()),
                             IntToString(OutputBusCount()));
  text += FormatWithStrings2(TString(u"Latency: %s Samples (%s ms)\n"), IntToString(delay),
                             TString(milliseconds, TString::kEncodingUtf8));
  text += FormatWithStrings2(TString(u"Is Synth: '%s', Receives MIDI: '%s'\n"), yesNo(IsSynth()), yesNo(ReceivesMidi()));
  text += FormatWithStrings3(TString(u"Can AutoSuspend: '%s', Static Buffers: '%s', Supports MP: '%s'\n"),
                             yesNo(CanAutoSuspend()),
                             IsBridged() ? TString(u"YES (bridged)") : yesNo(UsesStaticBuffers()),
                             yesNo(SupportsMultiProcessing()));
  text += FormatWithString(TString(u"Auto-scale Editor: '%s'\n"), yesNo(!IsDpiAware()));
  text += FormatWithString(TString(u"Is Bridged: '%s'"), yesNo(IsBridged()));
  return text;
}

bool TVstPlug::UsesChunks() const {
  const AEffect* effect = Effect();
  return effect && (effect->flags & effFlagsProgramChunks) != 0;
}

// Returns the plug-in's state, or nothing if it fails or has none. The memory stays the plug-in's
// and may change with its next call, so the bytes are copied out at once.
std::vector<uint8_t> TVstPlug::GetStateChunk() {
  void* data = nullptr;
  VstIntPtr size = 0;
  {
    const TVstPlugCLocaleScope locale;
    size = Dispatch(effGetChunk, 0, 0, &data, 0.0f);
  }
  if (!data || size <= 0) {
    return {};
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

void TVstPlug::SetStateChunk(const std::vector<uint8_t>& chunk) {
  // The interface takes a writable pointer, so the plug-in gets a copy and the caller's chunk
  // can't be changed.
  std::vector<uint8_t> copy = chunk;
  {
    const TVstPlugCLocaleScope locale;
    Dispatch(effSetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data(), 0.0f);
  }
  // A new state may change any parameter, so the host reads the values again.
  UpdateParameterValues(false, true);
  const AEffect* effect = Effect();
  // These two have their current program selected again once the state is in.
  if (effect && (effect->uniqueID == VstPlugId("6563") || effect->uniqueID == VstPlugId("HJKL"))) {
    SelectProgram(CurrentProgram(), true);
  }
}

void TVstPlug::EnumerateShellPlugins() {
  mShellPlugins.clear();
  // A shell lists each of its plug-ins once; a bound keeps a broken one from looping forever.
  for (int guard = 0; guard < 4096; ++guard) {
    std::vector<char> name(1024, 0);
    // Each call moves the shell on to its next plug-in, and 0 ends the list. A crash ends it too,
    // as Dispatch then answers 0.
    const VstIntPtr id = Dispatch(effShellGetNextPlugin, 0, 0, name.data(), 0.0f);
    if (id == 0) {
      break;
    }
    const TString text = IntToString(static_cast<int32_t>(id));
    // Entries without a name and repeated ids are skipped without ending the search. Ids are kept
    // as decimal text, the form Instantiate parses from a sub identifier.
    if (name[0] != 0 && std::find(mShellPlugins.begin(), mShellPlugins.end(), text) == mShellPlugins.end()) {
      mShellPlugins.push_back(text);
    }
  }
}

// ---- names

TString TVstPlug::CleanVendorString(const TString& vendor) {
  TString clean = vendor;
  clean.ReplaceAll(TString(u"\t"), TString(u"  "));
  clean = VstPlugWithoutColons(clean);
  static constexpr const char16_t* kEndings[] = {
      u", Germany",  u", Montreal", u" Synthesis GmbH", u" Software GmbH", u" Soft- & Hardware GmbH",
      u" Virtual Instruments GmbH", u" Media Technologies", u" Software", u" freeware stuff",
      u" sound and picture development", u", Inc.", u" Inc", u", Ltd", u" Ltd", u" - Togu Audio Line"};
  // Longer endings come before the shorter ones they contain. If " Software" were taken out first,
  // "Foo Software GmbH" would become "Foo GmbH" and the longer ending would no longer match.
  for (const char16_t* ending : kEndings) {
    clean.RemoveLastNoCase(TString(ending));
  }
  clean.ReplaceAll(TString(u" @ "), TString(u"@"));
  clean.RemoveFirstNoCase(TString(u"[jBridge]"));
  clean.Trim();
  return clean;
}

// The prefixes include their separator, so "mda Piano" gives "mda" but "mdaPiano" does not match.
// Case is ignored, and the first match wins.
TString TVstPlug::GuessVendorFromName(const TString& name) {
  struct TGuess {
    std::vector<const char16_t*> mPrefixes;
    const char16_t* mVendor;
  };
  static const TGuess kGuesses[] = {{{u"mda ", u"mda_"}, u"mda"},
                                    {{u"PSP ", u"PSP_"}, u"PSP"},
                                    {{u"sc ", u"sc_"}, u"SC"},
                                    {{u"Fruity ", u"Fruity_"}, u"Fruity Loops"},
                                    {{u"Big Tick ", u"Big Tick_"}, u"Big Tick"},
                                    {{u"db ", u"db_"}, u"db-audioware"},
                                    {{u"Invada ", u"Invada_"}, u"Invada"},
                                    {{u"Ultrafunk ", u"Ultrafunk_"}, u"Ultrafunk"},
                                    {{u"BJ ", u"BJ_"}, u"BJ"},
                                    {{u"HNM ", u"HNM_"}, u"HNM"},
                                    {{u"Dexter ", u"Dexter_", u"Dexters ", u"Dexters_"}, u"Dexter"}};
  for (const TGuess& guess : kGuesses) {
    for (const char16_t* prefix : guess.mPrefixes) {
      if (name.StartsWithNoCase(TString(prefix))) {
        return TString(guess.mVendor);
      }
    }
  }
  return TString(u"Unknown Vendor");
}

// Gives "vendor: product" without naming the vendor twice: vendor "Foo" with "Foo's Verb",
// "Foo-Verb" or "FooVerb" gives "Foo: Verb". The empty separator must stay last, or "Foo-Verb"
// would become "Foo: -Verb".
TString TVstPlug::BuildDisplayName(const TString& product, const TString& vendor) {
  const TString name = VstPlugWithoutColons(product);
  if (!(vendor.Length() == 5 && vendor.StartsWithNoCase(TString(u"waves")))) {
    for (const char16_t* separator : {u"'s ", u"_", u"-", u" ", u""}) {
      const TString prefix = vendor + TString(separator);
      // Something must be left after the prefix: a product named exactly like its vendor falls
      // through and becomes "Foo: Foo".
      if (!prefix.IsEmpty() && name.StartsWithNoCase(prefix) && name.Length() > prefix.Length()) {
        return vendor + TString(u": ") + name.SubString(prefix.Length());
      }
    }
  }
  return vendor + TString(u": ") + name;
}

// ---- the effect record's answers

bool TVstPlug::IsSynth() const {
  const AEffect* effect = Effect();
  return effect && (effect->flags & effFlagsIsSynth) != 0;
}

// The flag alone isn't enough, since the function pointer may be null. ApplyCompatibilityRules can
// also clear the flag to force the accumulating way.
bool TVstPlug::ReplacesOutputs() const {
  const AEffect* effect = Effect();
  return effect && (effect->flags & effFlagsCanReplacing) != 0 && effect->processReplacing;
}

int TVstPlug::ParameterCount() const {
  // The plug-in may change its count at any time, also beyond what it was opened with.
  const AEffect* effect = Effect();
  return effect ? AcceptedParameterCount(effect->numParams) : 0;
}
// Asks the plug-in itself, through its own function pointer and not the dispatcher. A bad index, a
// missing function or a crash gives 0, which can't be told from a real 0.
float TVstPlug::ParameterValue(int index) const {
  AEffect* effect = Effect();
  if (!effect || !effect->getParameter || index < 0 || index >= ParameterCount()) {
    return 0.0f;
  }
  float value = 0.0f;
  auto call = [&] { value = effect->getParameter(effect, index); };
  if (!GuardedCall(call, u"Caught exception in VSTPlug::ParameterValue", u"GetParameterValue")) {
    return 0.0f;
  }
  return value;
}
void TVstPlug::ApplyParameterValue(int index, float value) {
  AEffect* effect = Effect();
  if (!effect || !effect->setParameter || index < 0 || index >= ParameterCount()) {
    return;
  }
  auto call = [&] { effect->setParameter(effect, index, value); };
  GuardedCall(call, u"Caught exception in VSTPlug::SetParameterValue", u"SetParameterValue");
  // A parameter may change the plug-in's delay.
  if (IsActive()) {
    UpdateLatency();
  }
}
int TVstPlug::ProgramCount() const {
  const AEffect* effect = Effect();
  // A negative count from the plug-in is treated as no programs.
  return effect ? std::max(0, effect->numPrograms) : 0;
}
// A failed call reads as program 0.
int TVstPlug::CurrentProgram() const { return static_cast<int>(Dispatch(effGetProgram, 0, 0, nullptr, 0.0f)); }
void TVstPlug::SetCurrentProgram(int program) {
  Dispatch(effSetProgram, 0, program, nullptr, 0.0f);
  // This one must not be asked for its values right after a program change.
  if (!(Effect() && Effect()->uniqueID == 0x32393030)) {
    UpdateParameterValues(false, true);
  }
}
void TVstPlug::StartProcess() { Dispatch(effStartProcess, 0, 0, nullptr, 0.0f); }
void TVstPlug::StopProcess() { Dispatch(effStopProcess, 0, 0, nullptr, 0.0f); }
void TVstPlug::BeginSetProgram() {
  // This one needs its time before a program is set.
  if (Effect() && Effect()->uniqueID == 0x73516964) {
    // Blocks the calling thread for ten seconds, for this one plug-in.
    std::this_thread::sleep_for(std::chrono::milliseconds(10000));
  }
  Dispatch(effBeginSetProgram, 0, 0, nullptr, 0.0f);
}
void TVstPlug::EndSetProgram() { Dispatch(effEndSetProgram, 0, 0, nullptr, 0.0f); }
void TVstPlug::SetActive(bool on) { Dispatch(effMainsChanged, 0, on ? 1 : 0, nullptr, 0.0f); }
// The interface carries the rate in the float argument, while the block size below goes in the
// integer value. Common rates such as 192000 are exact in a float.
void TVstPlug::SetSampleRate(int rate) { Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate)); }
void TVstPlug::SetBlockSize(int size) { Dispatch(effSetBlockSize, 0, size, nullptr, 0.0f); }
