/*
 * Builds the lists of system MIDI ports from DirectMusic and the Windows multimedia API and keeps
 * them current. The constructor prepares COM and, where the preferences allow it, the music
 * interface; enumeration then wraps each accepted port in a device object whose name is unique in
 * its list. Starting installs a device-change handler that merely signals the hot-plug watch, and
 * idle time turns a due signal into a rescan. The music interface pointer doubles as a switch:
 * while it is empty, enumeration and the audio hand-over skip their DirectMusic part.
 */
#include "audio_io/midi/MidiIOPlatformImpl.h"

#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/DirectSound.h"
#include "audio_io/common/DeviceLogText.h"
#include "audio_io/midi/DirectMusicMidiPorts.h"
#include "audio_io/midi/MidiRunMode.h"
#include "audio_io/midi/MmeMidiPorts.h"
#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/EarlyConfigRead.h"
#include "base/folders/UserSettings.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"

#include <atomic>
#include <mutex>

namespace {

const char16_t kUnknownMidiDeviceName[] = u"Unknown Device";

// -1 until the first call of the process read "Config.xml", then 0 or 1.
std::atomic<int> gWdmEnabledInConfig{-1};

// The function-local static is built on the first call, thread-safely, so the lock also works for
// callers that run during static initialisation.
std::mutex& WdmConfigLock() {
  static std::mutex lock;
  return lock;
}

void LogPlatformMidi(const TString& text) { WriteLogEntry(TString(u"MIDI"), text); }

void LogPlatformMidi(const char16_t* pattern, std::initializer_list<TDeviceLogArgument> arguments) {
  LogPlatformMidi(DeviceLogText(pattern, arguments));
}

// The default is enabled: a missing value, an unreadable file or a text that is neither yes nor no
// leaves it true. An error is logged but does not end the function, so a value returned beside it
// would still count.
bool ReadWdmEnabledFromConfig() {
  bool enabled = true;
  const std::string path =
      (UserSettingsDirectory().Path() + TString(u"Config.xml")).ToStdString(TString::kEncodingUtf8);
  std::string error;
  const std::optional<std::string> text = ReadEarlyConfigValue(path, "MidiIO.EnableWindowsWDMDevices", error);
  if (!error.empty()) {
    LogPlatformMidi(u"Failed to parse preferences file: %s", {TString(error.c_str(), TString::kEncodingUtf8)});
  }
  if (text) {
    // Only a text that is a yes or a no changes the answer.
    StringToBool(enabled, TString(text->c_str(), TString::kEncodingUtf8));
  }
  return enabled;
}

}  // namespace

TMidiIOPlatformImpl::TMidiIOPlatformImpl() : TMidiIOPlatformImpl(MakeSystemMidiPortPlatform()) {}

TMidiIOPlatformImpl::TMidiIOPlatformImpl(std::unique_ptr<TMidiPortPlatform> platform)
    : mpPlatform(std::move(platform)) {
  // Without platform ports nothing below happens: no COM, no music interface and no audio
  // observer. The members keep their empty defaults, which the destructor and the other methods
  // test before using them.
  if (!MidiRunModeUsesPlatformPorts()) {
    return;
  }
  const int apartment = mpPlatform->InitializeApartment();
  if (apartment != 0) {
    LogPlatformMidi(u"COM FAILED to initialize (error: %x)!", {apartment});
  } else {
    // Remembered so that the destructor calls UninitializeApartment only if this call returned 0.
    mApartmentInitialised = true;
  }
  if (IsWdmEnabledInConfig()) {
    ShowStatusMessage(ExpandProductPlaceholders(TString(u"Initializing DirectMidi...")), 0);
    LogPlatformMidi(TString(u"Initializing DirectMusic..."));
    // Any failure in this block leaves construction running; without a music interface the
    // multimedia ports can still be listed.
    try {
      const int result = mpPlatform->CreateMusicInterface(mpMusic);
      // A result of 0 with an empty pointer counts as a failure too, and the reset drops a pointer
      // that came with an error code, so a non-empty mpMusic means a usable interface. A failed
      // SetDirectSound is merely logged, and the interface is kept.
      if (result != 0 || !mpMusic) {
        mpMusic.reset();
        LogPlatformMidi(u"Failed to get the DirectMusic interface (error: %x). Skipping DirectMusic devices...",
                        {result});
      } else if (const int handed = mpMusic->SetDirectSound(PublishedDirectSound()); handed != 0) {
        LogPlatformMidi(u"Failed to set the DirectSound Interface for WDM devices (error: %x).", {handed});
      }
    } catch (...) {
      mpMusic.reset();
      LogPlatformMidi(TString(u"Caught exception! Failed to get the DirectMusic Interface."));
    }
  } else {
    LogPlatformMidi(TString(u"DirectMusic is disabled..."));
  }
  if (TAudioIO* audio = TAudioIO::Instance()) {
    // The observer receives this object's address, so the destructor has to detach it. If there is
    // no TAudioIO at this point, no observer is made and the output is handed over again only by
    // StartPlatform.
    mpAudioObserver = new TForwardingObserver<TMidiIOPlatformImpl>(this, &TMidiIOPlatformImpl::OnAudioDeviceState);
    mpAudioObserver->Observe(audio->DeviceStateNotifier());
  }
}

// Teardown goes from users to providers: open ports, device-change handler, music interface, audio
// observer and finally the COM apartment. The music interface is a COM user, so its release has to
// come before UninitializeApartment.
TMidiIOPlatformImpl::~TMidiIOPlatformImpl() {
  // The ports close while the platform they were opened through still exists.
  if (IsActive()) {
    Shutdown();
  }
  // Needed besides ShutdownPlatform, which is skipped when there is no music interface. The
  // installed handler captures this and must be gone before the object is; a second call does
  // nothing.
  StopListening();
  if (mpMusic) {
    ShutdownPlatform();
  }
  if (mpAudioObserver) {
    if (TAudioIO* audio = TAudioIO::Instance()) {
      mpAudioObserver->StopObserving(audio->DeviceStateNotifier());
    }
    mpAudioObserver = nullptr;
  }
  if (mApartmentInitialised) {
    mpPlatform->UninitializeApartment();
  }
}

// The first load answers without the lock once the value is known. The second check under the lock
// keeps the file from being read twice: if two threads both see -1, the first stores 0 or 1 and
// the second finds that value after waiting.
bool TMidiIOPlatformImpl::IsWdmEnabledInConfig() {
  const int known = gWdmEnabledInConfig.load(std::memory_order_acquire);
  if (known >= 0) {
    return known != 0;
  }
  const std::lock_guard<std::mutex> lock(WdmConfigLock());
  if (gWdmEnabledInConfig.load(std::memory_order_acquire) < 0) {
    gWdmEnabledInConfig.store(ReadWdmEnabledFromConfig() ? 1 : 0, std::memory_order_release);
  }
  return gWdmEnabledInConfig.load(std::memory_order_acquire) != 0;
}

void TMidiIOPlatformImpl::ForgetWdmConfigForTests() {
  const std::lock_guard<std::mutex> lock(WdmConfigLock());
  gWdmEnabledInConfig.store(-1, std::memory_order_release);
}

void TMidiIOPlatformImpl::OnAudioDeviceState(TMidiIOPlatformImpl* manager, TObservable*, int code) {
  if (code == TObservable::kDidChange && manager->mpMusic) {
    manager->HandMusicTheAudioOutput(u"Failed to set the DirectSound Interface for WDM devices.");
  }
}

// Passes on whatever PublishedDirectSound returns at this moment. A nonzero result is logged with
// the caller's text and not reported back, so callers carry on either way.
void TMidiIOPlatformImpl::HandMusicTheAudioOutput(const char16_t* failure) {
  if (mpMusic && mpMusic->SetDirectSound(PublishedDirectSound()) != 0) {
    LogPlatformMidi(TString(failure));
  }
}

// ---- names

template <class TPort>
TString TMidiIOPlatformImpl::UniqueDeviceName(const std::vector<TPtr<TPort>>& ports, const TString& name) {
  const auto taken = [&ports](const TString& candidate) {
    for (const TPtr<TPort>& port : ports) {
      if (port->Name() == candidate) {
        return true;
      }
    }
    return false;
  };
  TString candidate = name;
  // The suffix is always added to the original name, never to the previous candidate: with "Keys"
  // and "Keys #2" listed, another "Keys" tries "Keys #2" and settles on "Keys #3". An empty name
  // is returned unchanged, even when another port has none either.
  for (int number = 2; !candidate.IsEmpty() && taken(candidate); ++number) {
    candidate = name + TString(u" #") + IntToString(number);
  }
  return candidate;
}

TString TMidiIOPlatformImpl::UniqueInputDeviceName(const std::vector<TPtr<TMidiInDevice>>& inputs, const TString& name) {
  return UniqueDeviceName(inputs, name);
}

TString TMidiIOPlatformImpl::UniqueOutputDeviceName(const std::vector<TPtr<TMidiOutDevice>>& outputs,
                                                   const TString& name) {
  return UniqueDeviceName(outputs, name);
}

bool TMidiIOPlatformImpl::IsLoopbackPortName(const TString& name) {
  for (const char16_t* loopback : {u"MIDI Yoke", u"Maple Midi", u"LoopBe"}) {
    // A match at any position counts, so "2- LoopBe Internal MIDI" is recognised as well.
    if (name.FindNoCase(TString(loopback)) >= 0) {
      return true;
    }
  }
  return false;
}

// The first match in list order wins, so a WDM port is preferred to an MME one. The result is
// empty when there are no inputs or all of them are loopback ports.
TString TMidiIOPlatformImpl::DefaultMasterInDeviceNameA() {
  for (const TPtr<TMidiInDevice>& port : PlatformInputs()) {
    if (!IsLoopbackPortName(port->Name())) {
      return port->Name();
    }
  }
  return TString();
}

TString TMidiIOPlatformImpl::DefaultMasterInDeviceNameB() {
  const TString first = DefaultMasterInDeviceNameA();
  for (const TPtr<TMidiInDevice>& port : PlatformInputs()) {
    const TString& name = port->Name();
    // Tests the prefix both ways, so one device listed twice does not fill both defaults: with
    // "Keys (WDM)" as first, a later "Keys" is related, and so is the first port itself. The
    // IsEmpty tests stop an empty name from passing as a prefix of everything.
    const bool related = (!first.IsEmpty() && name.StartsWith(first)) || (!name.IsEmpty() && first.StartsWith(name));
    if (!IsLoopbackPortName(name) && !related) {
      return name;
    }
  }
  return TString();
}

// ---- enumeration

void TMidiIOPlatformImpl::EnumeratePlatformDevices(std::vector<TPtr<TMidiInDevice>>& inputs,
                                                   std::vector<TPtr<TMidiOutDevice>>& outputs) {
  if (mpMusic) {
    EnumerateWdmPorts(inputs, outputs);
  }
  EnumerateMmePorts(inputs, outputs);
  LogPlatformMidi(TString(u"Finished device enumeration"));
}

void TMidiIOPlatformImpl::EnumerateWdmPorts(std::vector<TPtr<TMidiInDevice>>& inputs,
                                            std::vector<TPtr<TMidiOutDevice>>& outputs) {
  LogPlatformMidi(TString(u"Enumerating DirectMusic (WDM) MIDI devices..."));
  try {
    TDirectMusicPortCaps caps;
    // There is no port count to ask for; the first nonzero result ends the loop. Ports added
    // before that, or before an exception, stay in the lists.
    for (int index = 0; mpMusic->EnumPort(index, caps) == 0; ++index) {
      if (caps.mType == kDirectMusicPortKernelMode && (caps.mFlags & kDirectMusicPortSoftwareSynth) == 0) {
        const TString description = caps.mDescription + TString(u" (WDM)");
        // Every class other than input is treated as an output.
        if (caps.mClass != kDirectMusicPortInputClass) {
          const TString name = UniqueOutputDeviceName(outputs, description);
          LogPlatformMidi(u"Adding WDM out-device '%s'", {name});
          outputs.emplace_back(new TDirectMusicMidiOutDevice(mpMusic, caps.mIdentifier, name));
        } else {
          const TString name = UniqueInputDeviceName(inputs, description);
          LogPlatformMidi(u"Adding WDM in-device '%s'", {name});
          inputs.emplace_back(new TDirectMusicMidiInDevice(mpMusic, caps.mIdentifier, name));
        }
      } else if (caps.mType == kDirectMusicPortWinMmDriver) {
        // Listed through the multimedia ports.
        LogPlatformMidi(u"Skipping emulated WDM device '%s'", {caps.mDescription});
      } else {
        LogPlatformMidi(u"Skipping softsynth WDM out-device '%s' (not supported)", {caps.mDescription});
      }
      // Cleared so that no field of one port carries over into the next query.
      caps = TDirectMusicPortCaps();
    }
  } catch (...) {
    LogPlatformMidi(TString(u"Caught an exception while enumerating the WDM devices!"));
  }
}

// Inputs and outputs have separate try blocks, so an exception in one direction leaves the other
// to be listed.
void TMidiIOPlatformImpl::EnumerateMmePorts(std::vector<TPtr<TMidiInDevice>>& inputs,
                                            std::vector<TPtr<TMidiOutDevice>>& outputs) {
  LogPlatformMidi(TString(u"Enumerating Windows MME MIDI devices..."));
  try {
    const int count = mpPlatform->NumMmeInputs();
    for (int index = 0; index < count; ++index) {
      TString product;
      // With four inputs of which index 2 fails, the list gains two named ports and one "Unknown
      // Device"; index 3 is never asked.
      if (mpPlatform->MmeInputName(index, product) != 0) {
        inputs.emplace_back(
            new TMmeMidiInDevice(*mpPlatform, index, UniqueInputDeviceName(inputs, TString(kUnknownMidiDeviceName))));
        LogPlatformMidi(TString(u"Found an unknown device: Skipping input enumeration!"));
        break;
      }
      const TString name = UniqueInputDeviceName(inputs, product);
      LogPlatformMidi(u"Adding MME in-device '%s'", {name});
      // The device gets the system's index, not its position in the list, because WDM ports may
      // stand before it and shift the positions.
      inputs.emplace_back(new TMmeMidiInDevice(*mpPlatform, index, name));
    }
  } catch (...) {
    LogPlatformMidi(TString(u"Caught an exception while enumerating the MME input-devices!"));
  }
  try {
    const int count = mpPlatform->NumMmeOutputs();
    for (int index = 0; index < count; ++index) {
      TString product;
      if (mpPlatform->MmeOutputName(index, product) != 0) {
        outputs.emplace_back(
            new TMmeMidiOutDevice(*mpPlatform, index, UniqueOutputDeviceName(outputs, TString(kUnknownMidiDeviceName))));
        LogPlatformMidi(TString(u"Found an unknown device: Skipping outout enumeration!"));
        break;
      }
      const TString name = UniqueOutputDeviceName(outputs, product);
      LogPlatformMidi(u"Adding MME out-device '%s'", {name});
      outputs.emplace_back(new TMmeMidiOutDevice(*mpPlatform, index, name));
    }
  } catch (...) {
    LogPlatformMidi(TString(u"Caught an exception while enumerating the MME output-devices!"));
  }
}

// ---- start, shut-down and hot-plug

void TMidiIOPlatformImpl::StartPlatform() {
  HandMusicTheAudioOutput(u"Failed to set the DirectSound Interface for WDM devices.");
  if (!mListening) {
    // The handler may run on any thread, so it does no more than signal; the rescan itself waits
    // for OnIdle. The flag keeps a repeated start from installing it again.
    mpPlatform->SetDeviceChangeHandler([this] { mHotPlug.Signal(); });
    mListening = true;
  }
}

void TMidiIOPlatformImpl::StopListening() {
  if (mListening) {
    mpPlatform->SetDeviceChangeHandler(nullptr);
    mListening = false;
  }
}

// Nothing in StartPlatform makes the music interface again, so this release lasts for the life of
// the object.
void TMidiIOPlatformImpl::ShutdownPlatform() {
  if (mpMusic) {
    LogPlatformMidi(TString(u"Shutting down DirectMusic..."));
    // Ports still listed keep it until they go.
    mpMusic.reset();
  }
  StopListening();
}

void TMidiIOPlatformImpl::OnIdle() {
  TMidiIOImpl::OnIdle();
  // TakeDue stands first so that it runs on every idle call: a due signal is taken even while the
  // preference is off, instead of waiting to cause a late rescan.
  if (mHotPlug.TakeDue() && mAutoRescanHotPluggedDevices.Value()) {
    Rescan(false);
  }
}
