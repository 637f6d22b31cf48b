/*
 * Hosts one VST3 plug-in: Instantiate loads the module, chooses a class, creates its component and
 * controller, connects them and, when meant for use, prepares them for processing. ReleaseInstance
 * takes this apart again, ending with the module, because the plug-in's code must stay loaded
 * while its objects exist. Set-up and shut-down calls go through guarded helpers, so a crash in
 * the plug-in becomes a failed step, a log entry and at most one message box. This object is also
 * the context and component handler the plug-in calls back into.
 */
#include "hosting/vst3/Vst3Plug.h"

#include "base/core/LogEntry.h"
#include "base/crash/CrashHandling.h"
#include "base/desktop/MessageBoxes.h"
#include "base/startup/FloatingPointState.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "hosting/vst3/Vst3Host.h"
#include "hosting/vst3/Vst3MidiEventList.h"
#include "hosting/vst3/Vst3Module.h"
#include "hosting/vst3/Vst3ParamValueQueueList.h"
#include "hosting/vst3/Vst3PlugPendingCommands.h"
#include "hosting/vst3/Vst3PresetMemoryStream.h"
#include "model/devices/AudioPluginEditor.h"

#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace Steinberg;

namespace {

const char16_t* const kVst3PlugLogCategory = u"Vst3Plugs";

void Vst3PlugLog(const TString& text) { WriteLogEntry(TString(kVst3PlugLogCategory), text); }

// The calling thread's name, read without allocating (the system keeps at most 15 bytes).
struct TVst3PlugThreadName {
  char mText[16] = {};
};

TVst3PlugThreadName Vst3PlugThreadName() {
  TVst3PlugThreadName name;
  if (pthread_getname_np(pthread_self(), name.mText, sizeof(name.mText)) != 0) {
    // A failed query leaves an empty name and not whatever was written before the failure.
    name.mText[0] = 0;
  }
  return name;
}

// Runs outside code under the crash guard; a C++ exception it lets out counts as a crash too,
// so that it never unwinds the host's frames, which are not written to be left that way.
template <class TFunction>
bool Vst3PlugRunCaught(TFunction&& function) {
  try {
    return RunCrashCaught(std::forward<TFunction>(function));
  } catch (...) {
    return false;
  }
}

// VST3 lets a plug-in answer kNotImplemented for calls it has no use for, so that answer does not
// stop the loading. Callers that need a real answer compare with kResultOk instead.
bool Vst3PlugSucceeded(tresult result) { return result == kResultOk || result == kNotImplemented; }

// A successful query adds a reference, which the caller must release. A null object and a refused
// interface both give null.
template <class TInterface>
TInterface* Vst3PlugQuery(FUnknown* object) {
  if (object == nullptr) {
    return nullptr;
  }
  void* answer = nullptr;
  if (object->queryInterface(TInterface::iid, &answer) != kResultOk) {
    return nullptr;
  }
  return static_cast<TInterface*>(answer);
}

// Takes the pointer by reference and nulls it, so a repeated release of the same member does
// nothing.
template <class TInterface>
void Vst3PlugReleaseAndClear(TInterface*& object) {
  if (object != nullptr) {
    object->release();
    object = nullptr;
  }
}

// "prefix" at the start of the text, ignoring case (ASCII).
bool Vst3PlugStartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The casts matter for UTF-8 names: tolower is undefined for negative values, and bytes above
    // 127 are negative where char is signed.
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// Holds the finished message until the GUI thread, to which PostFatalErrorFrom posts it, shows the
// box.
class TVst3ShowFatalErrorCommand : public TCommand {
public:
  explicit TVst3ShowFatalErrorCommand(const TString& text) : mText(text) {}
  void Execute() override { ShowWarningMessage(mText, TString(u"Fatal VST3 Plugin Error")); }

private:
  TString mText;
};

}  // namespace


// The back end makes its plug-ins here, beside the plug-in, which asks the back end for its
// scanning state and its host context.
TPtr<TAudioPlugin> TVst3Host::CreateLocalPlugin() { return TPtr<TAudioPlugin>(new TVst3Plug()); }

// No box is wanted while the host scans plug-ins; with no host instance, boxes are on.
TVst3Plug::TVst3Plug() : mShowFatalError(TVst3Host::Instance() == nullptr || !TVst3Host::Instance()->IsScanning()) {
  mFloatingPointStates.Reset(LoadFloatingPointState() | TPluginFloatingPointStates::kFlushToZero);
  // Starting values of the process context: 4/4 at 120 beats per minute makes a beat half a
  // second, or 22050 samples at 44100 Hz.
  mProcessContext.sampleRate = 44100.0;
  mProcessContext.tempo = 120.0;
  mProcessContext.timeSigNumerator = 4;
  mProcessContext.timeSigDenominator = 4;
  mProcessContext.frameRate.framesPerSecond = 25;
}

TVst3Plug::~TVst3Plug() {
  // An open plug-in is closed while its component and controller still exist.
  if (IsOpened()) {
    Close();
  }
  ReleaseInstance();
}

// Runs one call into the plug-in with the plug-in's own floating-point state and under the crash
// guard. False means that the function did not finish, so whatever it should have written may be
// missing. The inner block ends the floating-point scope first, so the report is made outside the
// plug-in's state.
bool TVst3Plug::RunGuarded(const char* label, const char* logTemplate, void (*function)(void*), void* context,
                           bool logCrash) {
  bool completed = false;
  {
    TPluginFloatingPointStates::TScope fpu(mFloatingPointStates);
    completed = Vst3PlugRunCaught([function, context] { function(context); });
    if (!completed) {
      fpu.ResetAfterCrash();
    }
  }
  if (!completed) {
    ReportCrash(label, logTemplate, logCrash);
  }
  return completed;
}

void TVst3Plug::ReportCrash(const char* label, const char* logTemplate, bool logCrash) {
  // The exchange lets one crash win the box, even when two threads crash together. With boxes off,
  // the flag is not touched.
  const bool box = mShowFatalError && mFatalErrorPending.exchange(false);
  if (!logCrash && !box) {
    return;
  }
  // The thread name is read here, on the crashed thread, since the report may run on another.
  // `label` and `logTemplate` are kept as bare pointers, so callers must pass text that outlives
  // the call, such as literals.
  ReportOffRealTime([this, label, logTemplate, logCrash, box, thread = Vst3PlugThreadName()] {
    // Until a class is adopted there is no display name, and the path stands in for it.
    const TString name = mDisplayName.IsEmpty() ? PluginPath() : mDisplayName;
    if (!logCrash) {
      // The caller logs.
    } else if (logTemplate != nullptr) {
      Vst3PlugLog(FormatWithString(TString(logTemplate), name));
    } else {
      Vst3PlugLog(FormatWithStrings2(TString(u"Plugin '%s' crashed while calling its %s functions!"), name,
                                     TString(label)));
    }
    if (box) {
      PostFatalErrorFrom(name, mVendor, label, TString(thread.mText, TString::kEncodingUtf8));
    }
  });
}

void TVst3Plug::PostFatalError(const TString& displayName, const TString& vendor, const char* label) {
  PostFatalErrorFrom(displayName, vendor, label, TString(Vst3PlugThreadName().mText, TString::kEncodingUtf8));
}

void TVst3Plug::PostFatalErrorFrom(const TString& displayName, const TString& vendor, const char* label,
                                   const TString& threadName) {
  const TString text = FormatWithStrings4(
      TString(u"Ouch. The VST3 plugin '%s (from %s)' crashed in event, function or class: '%s', Thread: '%s'\n\n"
              u"IMPORTANT: This is a fatal error. Please save the current document under a !new! name to prevent "
              u"losing important data. $MProductString will silently ignore any following errors from this "
              u"plug-in.\n\nDO NOT IGNORE THIS ERROR; DO NOT CONTINUE USING THE PLUGIN. THIS CAN DESTROY YOUR SONG "
              u"OR CAUSE OTHER RANDOM CRASHES AND PROBLEMS!\n\nIt's most likely that this is a bug in the VST3 "
              u"plugin, so please also report this problem to the authors of this plugin in order to get the "
              u"problem fixed!"),
      displayName, vendor, TString(label), threadName);
  // Without a communicator there is no GUI thread to post to, and the message is dropped.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, new TVst3ShowFatalErrorCommand(text));
  }
}

// A crash leaves mModule as it was and writes its own log entry. An ordinary failure sets mModule
// to null, with the reason in `error`.
bool TVst3Plug::LoadModule(const TString& path, TString& error) {
  std::shared_ptr<TVst3Module> module;
  const bool completed = Vst3PlugRunCaught([&] { module = TVst3Module::Load(path, error); });
  if (!completed) {
    Vst3PlugLog(FormatWithString(TString(u"Plugin '%s' crashed while loading its library!"), path));
    return false;
  }
  mModule = std::move(module);
  return mModule != nullptr;
}

void TVst3Plug::UnloadModule() {
  if (mModule == nullptr) {
    return;
  }
  // Dropping the last reference runs the module's exit function and unloads the library, which is
  // plug-in code too and so needs the guard.
  if (!Vst3PlugRunCaught([&] { mModule.reset(); })) {
    Vst3PlugLog(FormatWithString(TString(u"Plugin '%s' crashed while unloading its library!"), PluginPath()));
  }
  mModule.reset();
}

// With `forUse` 0 it stops once the instance exists and passes the processing check, which is
// enough to read its identity. On failure after the module is loaded, the reason goes to the log.
bool TVst3Plug::Instantiate(const TString& path, const TString& subIdentifier, int forUse) {
  Vst3PlugLog(FormatWithString(TString(u"Instantiating: %s..."), path));
  TString error;
  if (!LoadModule(path, error)) {
    Vst3PlugLog(FormatWithString(TString(u"Failed to load module: %s"), error));
    return false;
  }
  FUnknown* hostContext =
      TVst3Host::Instance() != nullptr
          ? static_cast<FUnknown*>(static_cast<Vst::IHostApplication*>(TVst3Host::Instance()))
          : nullptr;
  // Both ask the plug-in's factory: a failing one leaves no class to take.
  std::vector<TVst3ClassInfo> classes;
  GuardedCall(TCallKind::kPluginFactory, [&] {
    mModule->SetHostContext(hostContext);
    classes = mModule->ClassInfos();
    return kResultOk;
  });
  // A factory also lists other classes, such as separate controllers; only audio effect classes
  // can be hosted as plug-ins.
  classes.erase(std::remove_if(classes.begin(), classes.end(),
                               [](const TVst3ClassInfo& info) { return info.mCategory != kVstAudioEffectClass; }),
                classes.end());
  mContainedClassIdentifiers.clear();

  // A file with several plug-ins and no choice made is treated as a container: it takes the file's
  // name and lists the class identifiers, and a later call can pass one of them as
  // `subIdentifier`. True is returned here without any component, so mComponent stays null.
  if (classes.size() >= 2 && subIdentifier.IsEmpty()) {
    const TString fileName = path.SubString(path.FindChar(u'/', path.Length(), true) + 1);
    mClassIdentifier = fileName;
    mDisplayName = fileName;
    mName = fileName;
    for (const TVst3ClassInfo& info : classes) {
      mContainedClassIdentifiers.push_back(Vst3ClassIdString(info.mClassId));
    }
    return true;
  }
  // With an empty `subIdentifier` at most one class is left at this point, so taking the first is
  // unambiguous.
  const TVst3ClassInfo* taken = nullptr;
  for (const TVst3ClassInfo& info : classes) {
    if (subIdentifier.IsEmpty() || Vst3ClassIdString(info.mClassId) == subIdentifier) {
      taken = &info;
      break;
    }
  }
  if (taken == nullptr) {
    Vst3PlugLog(subIdentifier.IsEmpty()
                    ? TString(u"No VST3 audio module class found in file")
                    : FormatWithString(TString(u"No matching VST3 audio module class found in file with id: %s"),
                                       subIdentifier));
    return false;
  }
  // Adopted before the instance is created, so that crash reports from its first calls can name
  // the plug-in.
  AdoptClassInfo(*taken);
  // The order counts: the processing check calls mProcessor, which is known to be set only after
  // the creation succeeded. ReleaseInstance copes with a half-built instance.
  if (!CreateComponentAndController(*taken) || !CheckProcessingSupport(*taken)) {
    Vst3PlugLog(TString(u"Failed to load plugin instance"));
    ReleaseInstance();
    return false;
  }
  if (forUse == 0) {
    return true;
  }
  UpdateBuses(true);
  // A rate that is not positive means none is set yet, and 44100 is used. Processing is switched
  // on last, since VST3 expects buses, rate and block size to be set up on an inactive plug-in.
  ChangeSampleRate(OpenSampleRate() > 0 ? OpenSampleRate() : 44100);
  ChangeBlockSize(-1);
  UpdatePrograms(true);
  UpdateParameterInfos(true);
  MakeEditor();
  SetProcessing(true);
  return true;
}

// Strips a vendor name repeated at the front of the class name, so that the display name does not
// show it twice. Vendor "Maker" with name "MAKER: Echo" or "Maker Echo" gives "Echo" and displays
// "Maker: Echo"; "Makerbox" stays whole, because the separator is part of the prefix.
void TVst3Plug::AdoptClassInfo(const TVst3ClassInfo& info) {
  mClassIdentifier = Vst3ClassIdString(info.mClassId);
  std::string name = info.mName;
  const std::string& vendor = info.mVendor;
  if (!vendor.empty() && Vst3PlugStartsWithNoCase(name, vendor + ": ")) {
    name.erase(0, vendor.size() + 2);
  } else if (!vendor.empty() && Vst3PlugStartsWithNoCase(name, vendor + " ")) {
    name.erase(0, vendor.size() + 1);
  }
  mName = TString(name.c_str(), TString::kEncodingUtf8);
  mVendor = TString(vendor.c_str(), TString::kEncodingUtf8);
  mDisplayName = mVendor;
  mDisplayName += u": ";
  mDisplayName += mName;
}

// Builds the component first, then finds or creates the controller, and finally copies the
// component's state to it. False can leave some of the objects in place; the caller releases them.
bool TVst3Plug::CreateComponentAndController(const TVst3ClassInfo& info) {
  // Both lists exist before initialize hands this object to the plug-in, which can call back from
  // then on.
  mAudioCommands = std::make_unique<TPendingCommands>();
  mGuiCommands = std::make_unique<TPendingCommands>();
  IPluginFactory* factory = mModule->Factory();

  void* made = nullptr;
  GuardedCall(TCallKind::kPluginFactory, [&] {
    // Class and interface ids are passed as 16 raw bytes behind a text pointer type; they are not
    // zero-terminated strings.
    return factory->createInstance(reinterpret_cast<FIDString>(info.mClassId),
                                   reinterpret_cast<FIDString>(Vst::IComponent::iid.toTUID()), &made);
  });
  mComponent = static_cast<Vst::IComponent*>(made);
  // Success is judged by the pointer, which is still null when the call crashed before writing it.
  if (mComponent == nullptr) {
    Vst3PlugLog(TString(u"Failed to create plugin component instance"));
    return false;
  }
  // The same base that queryInterface returns for FUnknown, so the plug-in sees one identity for
  // this object.
  FUnknown* context = static_cast<Vst::IComponentHandler*>(this);
  if (!Vst3PlugSucceeded(GuardedCall(TCallKind::kComponent, [&] { return mComponent->initialize(context); }))) {
    Vst3PlugLog(TString(u"Failed to initialize plugin component"));
    return false;
  }
  if (!Vst3PlugSucceeded(GuardedCall(TCallKind::kComponent, [&] { return mComponent->setIoMode(Vst::kSimple); }))) {
    Vst3PlugLog(TString(u"Failed to set plugin I/O mode to 'simple' (not critical)"));
  }
  GuardedCall(TCallKind::kComponent, [&] {
    mController = Vst3PlugQuery<Vst::IEditController>(mComponent);
    return kResultOk;
  });
  // Some plug-ins implement component and controller in one object. The flag keeps that object
  // from being initialized or terminated a second time as a controller.
  mSingleComponent = mController != nullptr;
  if (mController == nullptr) {
    TUID controllerId{};
    if (GuardedCall(TCallKind::kComponent, [&] { return mComponent->getControllerClassId(controllerId); }) !=
        kResultOk) {
      Vst3PlugLog(TString(u"Failed to fetch controller class id"));
      return false;
    }
    made = nullptr;
    GuardedCall(TCallKind::kPluginFactory, [&] {
      return factory->createInstance(reinterpret_cast<FIDString>(controllerId),
                                     reinterpret_cast<FIDString>(Vst::IEditController::iid.toTUID()), &made);
    });
    mController = static_cast<Vst::IEditController*>(made);
    if (mController == nullptr) {
      Vst3PlugLog(TString(u"Failed to create plugin controller instance"));
      return false;
    }
  }
  // Runs only now because the interfaces may sit on either object, so both must exist.
  if (!QueryPluginInterfaces()) {
    Vst3PlugLog(TString(u"Failed to load required component interfaces"));
    return false;
  }
  Vst::IComponentHandler* handler = this;
  if (mSingleComponent) {
    if (GuardedCall(TCallKind::kController, [&] { return mController->setComponentHandler(handler); }) != kResultOk) {
      Vst3PlugLog(TString(u"Failed to setup plugin component controller (not critical)"));
    }
  } else {
    if (!Vst3PlugSucceeded(GuardedCall(TCallKind::kController, [&] { return mController->initialize(context); }))) {
      Vst3PlugLog(TString(u"Failed to initialize plugin controller"));
      return false;
    }
    if (GuardedCall(TCallKind::kController, [&] { return mController->setComponentHandler(handler); }) != kResultOk) {
      Vst3PlugLog(TString(u"Failed to setup plugin component controller (not critical)"));
    }
    if (!ConnectComponents()) {
      Vst3PlugLog(TString(u"Failed to connect plugin components"));
      return false;
    }
  }
  auto* stream = new TVst3PresetMemoryStream();
  if (GuardedCall(TCallKind::kComponent, [&] { return mComponent->getState(stream); }) != kResultOk) {
    Vst3PlugLog(TString(u"Failed to fetch initial controller state (not critical)"));
  } else {
    // getState leaves the stream position behind the written data; without the seek the controller
    // would start reading at the end.
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    if (GuardedCall(TCallKind::kController, [&] { return mController->setComponentState(stream); }) != kResultOk) {
      Vst3PlugLog(TString(u"Failed to apply initial component state to controller (not critical)"));
    }
  }
  stream->release();
  // Set only for a fully built instance; ReleaseInstance clears it before it takes anything apart.
  mRegistered = true;
  return true;
}

// Asks the component for each interface and then, if it has none, the controller. Only the
// processor is required; the other members may stay null and must be tested before use. Each one
// found holds its own reference until ReleaseInstance.
bool TVst3Plug::QueryPluginInterfaces() {
  const auto take = [&](auto*& target) {
    using TInterface = std::remove_pointer_t<std::remove_reference_t<decltype(target)>>;
    GuardedCall(TCallKind::kComponent, [&] {
      target = Vst3PlugQuery<TInterface>(mComponent);
      return kResultOk;
    });
    if (target == nullptr) {
      GuardedCall(TCallKind::kController, [&] {
        target = Vst3PlugQuery<TInterface>(mController);
        return kResultOk;
      });
    }
  };
  take(mProcessor);
  take(mEditController2);
  take(mMidiMapping);
  take(mChannelInfoListener);
  take(mUnitInfo);
  take(mUnitData);
  take(mProgramListData);
  return mProcessor != nullptr;
}

// Succeeds as long as both objects exist: connection points are optional, and a refused connection
// is only logged.
bool TVst3Plug::ConnectComponents() {
  if (mComponent == nullptr || mController == nullptr) {
    return false;
  }
  GuardedCall(TCallKind::kComponent, [&] {
    mComponentConnection = Vst3PlugQuery<Vst::IConnectionPoint>(mComponent);
    return kResultOk;
  });
  GuardedCall(TCallKind::kController, [&] {
    mControllerConnection = Vst3PlugQuery<Vst::IConnectionPoint>(mController);
    return kResultOk;
  });
  CallConnectionPoints(
      "IConnection::connect", &Vst::IConnectionPoint::connect, mComponentConnection, mControllerConnection,
      u"Failed to connect plugin controller and component (should not happen, but isn't critical)");
  return true;
}

// Calls the given member function, connect or disconnect, on both points, each with the other as
// its argument. Does nothing unless both exist.
void TVst3Plug::CallConnectionPoints(const char* label, TConnectionCall call, Vst::IConnectionPoint* first,
                                     Vst::IConnectionPoint* second, const char16_t* failureText) {
  if (first == nullptr || second == nullptr) {
    return;
  }
  // Starting from an error makes a crash count as failure: if the first call crashes, neither
  // result was set and the text is logged.
  tresult firstResult = kInternalError;
  tresult secondResult = kInternalError;
  GuardedFunctionCall(label, [&] {
    firstResult = (first->*call)(second);
    secondResult = (second->*call)(first);
  });
  if (firstResult != kResultOk || secondResult != kResultOk) {
    Vst3PlugLog(TString(failureText));
  }
}

bool TVst3Plug::CheckProcessingSupport(const TVst3ClassInfo& info) {
  mIsSynth = false;
  std::string categories = info.mSubCategories;
  // Splits the subcategories at each '|'. "Fx|Instrument" gives 0 to 2, "Fx", then 3 to 13,
  // "Instrument"; the next start, 14, lies past the size of 13 and ends the loop.
  size_t start = 0;
  while (start <= categories.size()) {
    const size_t end = std::min(categories.find('|', start), categories.size());
    // The length test turns the prefix test into a whole-word match: "Instrument" has 10 letters,
    // so "Instruments" does not count.
    if (Vst3PlugStartsWithNoCase(categories.substr(start, end - start), "instrument") && end - start == 10) {
      mIsSynth = true;
    }
    start = end + 1;
  }
  if (GuardedCall(TCallKind::kProcessor, [&] { return mProcessor->canProcessSampleSize(Vst::kSample32); }) !=
      kResultOk) {
    Vst3PlugLog(FormatWithString(
        TString(u"Plugin doesn't support 32bit floating point processing, which is required by %s."),
        TString(kProductName)));
    return false;
  }
  // If the call crashes the tail stays 0 and is taken as finite.
  uint32 tail = 0;
  GuardedCall(TCallKind::kProcessor, [&] {
    tail = mProcessor->getTailSamples();
    return kResultOk;
  });
  // A plug-in with an infinite tail may sound on without input, so suspending it on silence would
  // cut it off.
  if (tail == Vst::kInfiniteTail) {
    if (CanAutoSuspend()) {
      SetCanAutoSuspend(false);
      OnAutoSuspendChanged();
    }
    Vst3PlugLog(FormatWithString(TString(u"Disabled auto-suspending for plugin '%s' (it reports an infinite tail)"),
                                 mDisplayName));
  }
  return true;
}

void TVst3Plug::Release() { ReleaseInstance(); }

// Each step tests what it needs, so this also clears a half-built instance, and a second call
// returns at once. The plug-in is stopped and its side interfaces are released before the two main
// objects are terminated.
void TVst3Plug::ReleaseInstance() {
  if (mModule == nullptr && mComponent == nullptr && mController == nullptr) {
    return;
  }
  Vst3PlugLog(FormatWithString(TString(u"Releasing: %s..."), mDisplayName));
  // The editor goes first, while the controller behind its view is still alive.
  CloseEditorView();
  delete mEditor;
  mEditor = nullptr;
  if (IsActive()) {
    SetProcessing(false);
  }
  mRegistered = false;
  // The lists are closed here but deleted only after both objects are gone, so a callback made
  // during the shut-down still finds them, marked as closed.
  if (mAudioCommands != nullptr) {
    mAudioCommands->Close();
  }
  if (mGuiCommands != nullptr) {
    mGuiCommands->Close();
  }
  Vst3PlugReleaseAndClear(mInputParameterChanges);
  Vst3PlugReleaseAndClear(mOutputParameterChanges);
  mParameters.clear();
  mParameterIndexById.clear();
  mMidiControllerMap.clear();
  mProgramParameter.reset();
  mProgramNames.clear();
  Vst3PlugReleaseAndClear(mInputEvents);
  Vst3PlugReleaseAndClear(mOutputEvents);
  Vst3PlugReleaseAndClear(mProcessor);
  Vst3PlugReleaseAndClear(mEditController2);
  Vst3PlugReleaseAndClear(mMidiMapping);
  Vst3PlugReleaseAndClear(mChannelInfoListener);
  Vst3PlugReleaseAndClear(mUnitInfo);
  Vst3PlugReleaseAndClear(mUnitData);
  Vst3PlugReleaseAndClear(mProgramListData);
  // Disconnects while both points are still held, and before either side is terminated. For a
  // single object both are null and nothing happens.
  CallConnectionPoints(
      "IConnection::disconnect", &Vst::IConnectionPoint::disconnect, mControllerConnection,
      mComponentConnection,
      u"Failed to disconnect plugin controller and component (should not happen, but isn't critical)");
  Vst3PlugReleaseAndClear(mComponentConnection);
  Vst3PlugReleaseAndClear(mControllerConnection);
  if (mController != nullptr) {
    // Takes this object's address away from the controller, which may outlive the release below if
    // something else holds a reference.
    GuardedCall(TCallKind::kController, [&] { return mController->setComponentHandler(nullptr); });
  }
  if (mComponent != nullptr) {
    GuardedCall(TCallKind::kComponent, [&] { return mComponent->terminate(); });
  }
  // In a single object the component's terminate above has already shut down the controller.
  if (mController != nullptr && !mSingleComponent) {
    GuardedCall(TCallKind::kController, [&] { return mController->terminate(); });
  }
  if (mComponent != nullptr) {
    // The last release runs the plug-in's destructor, hence the guard. The pointer is nulled even
    // after a crash, so the object is not touched again.
    GuardedFunctionCall("IComponent::~IComponent", [&] { mComponent->release(); });
    mComponent = nullptr;
  }
  // Needed for a single object too, because the query that found its controller added a reference.
  if (mController != nullptr) {
    GuardedFunctionCall("IEditController::~IEditController", [&] { mController->release(); });
    mController = nullptr;
  }
  mAudioCommands.reset();
  mGuiCommands.reset();
  Vst3PlugReleaseAndClear(mPresetStream);
  UnloadModule();
}

void TVst3Plug::Idle() {
  // Before an instance exists there is no list, and during a release it is closed; queued commands
  // are not run in either case.
  if (mGuiCommands != nullptr && !mGuiCommands->mClosed.load(std::memory_order_acquire)) {
    mGuiCommands->mList.RunAll();
  }
}

// Gives the plug-in the interfaces it may ask its context for: the two handlers come from this
// object, the host application from the shared host, with a reference added. Without a host that
// request ends in kNoInterface like an unknown one.
tresult PLUGIN_API TVst3Plug::queryInterface(const TUID iid, void** object) {
  if (object == nullptr) {
    return kInvalidArgument;
  }
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid)) {
    *object = static_cast<Vst::IComponentHandler*>(this);
    return kResultOk;
  }
  if (FUnknownPrivate::iidEqual(iid, Vst::IUnitHandler::iid)) {
    *object = static_cast<Vst::IUnitHandler*>(this);
    return kResultOk;
  }
  if (FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid) && TVst3Host::Instance() != nullptr) {
    Vst::IHostApplication* host = TVst3Host::Instance();
    host->addRef();
    *object = host;
    return kResultOk;
  }
  *object = nullptr;
  return kNoInterface;
}

TString TVst3Plug::LogInfo() const {
  const auto yesNo = [](bool value) { return TString(value ? u"YES" : u"NO"); };
  TString text;
  // The last line gets no newline, so the text can be embedded as it is.
  const auto line = [&](const TString& content, bool last = false) {
    text += content;
    if (!last) {
      text += u"\n";
    }
  };
  // The fallback rate avoids a division by zero before a rate is set. Samples are divided by
  // samples per millisecond: 441 at 44100 Hz is 441 / 44.1, or 10 ms.
  const double rate = SampleRate() > 0 ? SampleRate() : 44100.0;
  char milliseconds[32];
  std::snprintf(milliseconds, sizeof(milliseconds), "%g", Latency() / (rate / 1000.0));
  line(FormatWithString(TString(u"Name: '%s'"), mDisplayName));
  line(FormatWithString(TString(u"Vendor: '%s'"), mVendor));
  line(FormatWithString(TString(u"Unique ID: '%s'"), mClassIdentifier));
  line(FormatWithString(TString(u"Loaded from: '%s'"), PluginPath()));
  line(FormatWithString(TString(u"Number of Parameters: %s"), IntToString(ParameterCount())));
  line(FormatWithStrings2(TString(u"Number of Audio Input & Output Busses: %s, %s"), IntToString(InputBusCount()),
                          IntToString(OutputBusCount())));
  line(FormatWithStrings2(TString(u"Number of MIDI Input & Output Busses: %s, %s"), IntToString(mEventInputBusCount),
                          IntToString(mEventOutputBusCount)));
  line(FormatWithStrings2(TString(u"Latency: %s Samples (%s ms)"), IntToString(Latency()),
                          TString(milliseconds, TString::kEncodingUtf8)));
  line(FormatWithStrings2(TString(u"Is Synth: '%s', Can receive MIDI: '%s'"), yesNo(mIsSynth),
                          yesNo(mEventInputBusCount > 0)));
  line(FormatWithStrings3(TString(u"Can AutoSuspend: '%s', Static Buffers: '%s', Supports MP: '%s'"),
                          yesNo(CanAutoSuspend()), yesNo(UsesStaticBuffers()), yesNo(SupportsMultiProcessing())));
  line(FormatWithString(TString(u"Auto-scale Editor: '%s'"), yesNo(!IsDpiAware())));
  line(FormatWithString(TString(u"Is Bridged: '%s'"), yesNo(IsBridged())), true);
  return text;
}
