/*
 * Owns the audio drivers, the choice of the current one, the player it feeds and the device
 * preferences. The constructor registers the preferences, makes the drivers and lists their
 * devices; loading then corrects the stored values and copies them into the drivers, and saving
 * copies them back. Starting tries the host driver first and puts a marker file around a hardware
 * open, so that a crash in it is noticed at the next start. A player change goes to the audio role
 * while a driver runs and is made directly otherwise. The exit and power callbacks are static and
 * find the manager through Instance.
 */
#include "audio_io/audio/AudioIO.h"

#include "audio_io/audio/AudioIOArchitecture.h"
#include "audio_io/audio/AudioRunMode.h"
#include "audio_io/audio/Asio.h"
#include "audio_io/audio/DirectSound.h"
#include "audio_io/audio/Wasapi.h"
#include "audio_io/audio/DummyAudioArchitecture.h"
#include "audio_io/audio/PluginHostSlaveDriver.h"
#include "audio_io/audio/SetAudioPlayerCommand.h"
#include "audio_io/audio/VoidAudioPlayer.h"
#include "base/text/ReadableException.h"
#include "base/desktop/StatusMessages.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/core/LogEntry.h"
#include "base/instance/SystemCallbacks.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "dsp/audio/AudioPlayer.h"

#include <mutex>

namespace {

// -1 stands for no input device; for outputs 0 is the first device of the driver's list.
constexpr int kAudioIODefaultInputIndex = -1;
constexpr int kAudioIODefaultOutputIndex = 0;
constexpr float kAudioIODefaultBufferLength = 35.0f;
constexpr float kAudioIOMaximumBufferLength = 350.0f;
constexpr float kAudioIOMinimumBufferLength = 0.1f;
constexpr int kAudioIODefaultNumberOfBuffers = 1;
constexpr int kAudioIODefaultSampleRate = 44100;
constexpr int kAudioIOMinimumSampleRate = 11025;
constexpr float kAudioIODefaultSyncOffset = 0.0f;
constexpr int kAudioIOVoidPlayerBlockSize = 256;

const char16_t kCrashGuardFileName[] = u"LastUsedAudioDevice.txt";
const char16_t kCrashedDeviceMessage[] =
    u"$MProductString crashed during the last startup while trying to initialize the Audio Device: '%s'.\n\n"
    u"To prevent further crashes, Audio is disabled and must be manually (re)initialized. Please carefully check "
    u"the driver settings in the preferences and make sure the selected driver is correctly installed and set up...";

// The lock and the list are function-local statics, made at first use. Creators can thus be
// registered during static initialisation, in whatever order the files are initialised.
std::mutex& HardwareCreatorsLock() {
  static std::mutex lock;
  return lock;
}

std::vector<TAudioIO::THardwareArchitectureCreator>& HardwareCreators() {
  static std::vector<TAudioIO::THardwareArchitectureCreator> creators;
  return creators;
}

void LogAudioIO(const char16_t* text) { WriteLogEntry(TString(u"AudioIO"), TString(text)); }

// A list of `count` entries: surplus ones go from the end, missing ones are appended with the
// default value.
template <class TList, class TValue>
void FitAudioIOList(TList& list, int count, const TValue& defaultValue) {
  // Cutting and appending at the end keeps the remaining entries at their index, which is what
  // ties them to a driver. A list of five fitted to three keeps entries 0 to 2.
  while (list.Count() > count) {
    list.RemoveAt(list.Count() - 1);
  }
  while (list.Count() < count) {
    list.Append(defaultValue);
  }
}

// The first position of a name in a driver's device list, or -1.
int FindAudioIODeviceName(const TStringDeque& names, const TString& name) {
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (names[index] == name) {
      return static_cast<int>(index);
    }
  }
  return -1;
}

template <class TList>
bool AudioIOListHolds(const TList& list, int index) {
  return index >= 0 && index < list.Count();
}

}  // namespace

// The list is read while a manager is constructed, so a creator added later has no effect on
// managers that exist already. One registered creator is enough to replace the three system
// drivers.
void TAudioIO::AddHardwareArchitectureCreator(THardwareArchitectureCreator creator) {
  const std::lock_guard<std::mutex> lock(HardwareCreatorsLock());
  HardwareCreators().push_back(creator);
}

void TAudioIO::RemoveHardwareArchitectureCreators() {
  const std::lock_guard<std::mutex> lock(HardwareCreatorsLock());
  HardwareCreators().clear();
}

TAudioIO::TAudioIO() : mpHostDriver(new TPluginHostSlaveDriver()) {
  // A silent player is in place before the first driver is made. It is activated by the same two
  // steps that end InstallPlayer, as there is no earlier player to take over from.
  mpPlayer = new TVoidAudioPlayer(kAudioIODefaultSampleRate, kAudioIOVoidPlayerBlockSize);
  mpPlayer->mIsActive = true;
  mpPlayer->OnActivated();

  // The strings, not the C++ members, decide the element names in the saved preferences. Changing
  // one means that values stored under the old name are no longer found.
  const auto value = [this](TSerializable& member, const char16_t* memberName) {
    AddObservableMember(member, MemberNameToElementName(TString(memberName)), kXmlReadWrite);
  };
  const auto list = [this](TObservableListBase& member, const char16_t* memberName) {
    AddObservableListMember(member, MemberNameToElementName(TString(memberName)), kXmlReadWrite);
  };
  AddXmlComment(TString(u"Devices"));
  value(mActiveDeviceType, u"mActiveDeviceType");
  list(mActiveInputDriverIndices, u"mActiveInputDriverIndices");
  list(mActiveInputDriverNames, u"mActiveInputDriverNames");
  list(mActiveOutputDriverIndices, u"mActiveOutputDriverIndices");
  list(mActiveOutputDriverNames, u"mActiveOutputDriverNames");
  list(mBufferLengths, u"mBufferLengths");
  list(mNumberOfBuffers, u"mNumberOfBuffers");
  list(mSampleRates, u"mSampleRates");
  list(mSyncOffsets, u"mSyncOffsets");
  value(mAutoRescanHotPluggedDevices, u"mAutoRescanHotPluggedDevices");
  value(mOpenFirstStereoPairOnly, u"mOpenFirstStereoPairOnly");
  value(mIgnoreResetRequests, u"mIgnoreResetRequests");
  value(mUseHardwareBuffers, u"mUseHardwareBuffers");
  value(mOpenInExclusiveMode, u"mOpenInExclusiveMode");
  value(mUseRealTimePriority, u"mUseRealTimePriority");
  AddXmlComment(TString(u"Mastering"));
  value(mMasterSignalDithering, u"mMasterSignalDithering");
  InitTypeName();

  // Gives each list entries to work with before preferences are loaded; OnAfterLoading fits them
  // again to the real number of drivers.
  FitPreferenceLists(kDefaultNumberOfEntries);

  if (AudioRunModeUsesHardwareDrivers()) {
    CreateHardwareArchitectures();
    SelectActiveArchitecture();
  } else {
    mArchitectures.emplace_back(new TDummyAudioArchitecture());
    SetCurrentArchitecture(mArchitectures.front().Get());
  }
  // The device names have to be known before preferences arrive, because ApplyLoadedEntry checks
  // indices against these lists and looks the saved names up in them.
  for (const TPtr<TAudioIOArchitecture>& architecture : mArchitectures) {
    architecture->EnumerateDevices();
  }

  AddExitCallback(&TAudioIO::OnEmergencyExit);
  AddPowerStateListener(&TAudioIO::OnSystemSuspend);
}

void TAudioIO::AttachDeviceLayer(const TPtr<TAudioIODeviceLayer>& layer) {
  if (mpDeviceLayer) {
    // The old layer withdraws while the manager still holds it; the assignment below may drop its
    // last reference.
    mpDeviceLayer->Withdraw();
  }
  mpDeviceLayer = layer;
}

TAudioIO::~TAudioIO() {
  // The callbacks go first, so that an exit or power event does not reach a manager that is
  // already being taken apart.
  RemoveExitCallback(&TAudioIO::OnEmergencyExit);
  RemovePowerStateListener(&TAudioIO::OnSystemSuspend);
  if (mpDeviceLayer) {
    mpDeviceLayer->Withdraw();
    mpDeviceLayer = nullptr;
  }
  mCrashGuardFile.Close();
  // The drivers go while the bangs they notify and the player they feed still exist.
  SetCurrentArchitecture(nullptr);
  mpHostDriver = nullptr;
  mArchitectures.clear();
  mpPlayer = nullptr;
}

void TAudioIO::FitPreferenceLists(int count) {
  // The lists share one count so that a single index addresses all settings of one driver.
  FitAudioIOList(mActiveInputDriverIndices, count, kAudioIODefaultInputIndex);
  FitAudioIOList(mActiveInputDriverNames, count, TString());
  FitAudioIOList(mActiveOutputDriverIndices, count, kAudioIODefaultOutputIndex);
  FitAudioIOList(mActiveOutputDriverNames, count, TString());
  FitAudioIOList(mBufferLengths, count, kAudioIODefaultBufferLength);
  FitAudioIOList(mNumberOfBuffers, count, kAudioIODefaultNumberOfBuffers);
  FitAudioIOList(mSampleRates, count, kAudioIODefaultSampleRate);
  FitAudioIOList(mSyncOffsets, count, kAudioIODefaultSyncOffset);
}

// Positions in mArchitectures matter: loading and saving pair entry n of the preferences with
// driver n, while CurrentDriverDescription looks entries up by driver type. With the system's
// drivers both agree, for example ASIO has type 2 and position 2.
void TAudioIO::CreateHardwareArchitectures() {
  std::vector<THardwareArchitectureCreator> creators;
  {
    const std::lock_guard<std::mutex> lock(HardwareCreatorsLock());
    // The creators are copied so that they run without the lock. One that registered a further
    // creator would otherwise block on a mutex its own thread holds.
    creators = HardwareCreators();
  }
  if (creators.empty()) {
    // The system's drivers, in driver-type order.
    mArchitectures.emplace_back(new TDirectSound());
    mArchitectures.emplace_back(new TWasapi());
    mArchitectures.emplace_back(new TAsio());
  }
  for (const THardwareArchitectureCreator creator : creators) {
    // A creator may answer null to offer no driver; it is skipped.
    if (TAudioIOArchitecture* architecture = creator()) {
      mArchitectures.emplace_back(architecture);
    }
  }
  // The dummy also fills an otherwise empty list, so SelectActiveArchitecture has a first driver
  // to fall back on.
  if (IsDevelopmentEnvironment() || mArchitectures.empty()) {
    mArchitectures.emplace_back(new TDummyAudioArchitecture());
  }
}

TAudioDriverHost* CurrentAudioDriverHost() { return TAudioIO::Instance(); }

TAudioIOArchitecture* TAudioIO::CurrentArchitecture() const {
  // Pairs with the release store in SetCurrentArchitecture: a thread that sees the pointer also
  // sees what was written to the driver before it was published. The raw pointer stays valid
  // because mArchitectures and mpHostDriver keep the drivers until the manager is destroyed.
  return mCurrentArchitectureForReaders.load(std::memory_order_acquire);
}

void TAudioIO::SetCurrentArchitecture(TAudioIOArchitecture* architecture) {
  // Two copies are kept: this one for the manager's own methods, the atomic one for readers on
  // other threads.
  mpCurrentArchitecture = architecture;
  mCurrentArchitectureForReaders.store(architecture, std::memory_order_release);
}

TPluginHostSlaveDriver* TAudioIO::HostDriver() const { return mpHostDriver.Get(); }

TAudioIOArchitecture* TAudioIO::Architecture(int index) const {
  return index >= 0 && index < NumArchitectures() ? mArchitectures[static_cast<std::size_t>(index)].Get() : nullptr;
}

void TAudioIO::SetPlayer(TAudioPlayer* player) {
  // This reference keeps the player, above all a silent one just made here, alive until the
  // manager or the command has taken it.
  const TPtr<TAudioPlayer> installed =
      player ? TPtr<TAudioPlayer>(player)
             : TPtr<TAudioPlayer>(new TVoidAudioPlayer(kAudioIODefaultSampleRate, kAudioIOVoidPlayerBlockSize));
  TAudioIOArchitecture* driver = mpCurrentArchitecture.Get();
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  // Without a running driver there is no audio callback to disturb, so the swap is made at once on
  // the calling thread. Otherwise it travels as a command to the audio role, which keeps it from
  // happening in the middle of a block.
  if (!driver || !driver->IsRunning() || !communicator) {
    InstallPlayer(installed.Get());
    return;
  }
  if (TCommand* command = new TSetAudioPlayerCommand(installed.Get())) {
    communicator->PostCommand(kThreadRoleAudio, command);
    communicator->FlushCommands(kThreadRoleAudio);
  }
}

void TAudioIO::InstallPlayer(TAudioPlayer* player) {
  // The outgoing player learns its successor. Installing the same player again still deactivates
  // and activates it, with itself as the successor.
  if (TAudioPlayer* current = mpPlayer.Get()) {
    current->mIsActive = false;
    current->OnDeactivated(player);
  }
  // The old player may die here: the last reference of an audio object hands its deletion to
  // the GUI role when it goes on the audio thread.
  const TPtr<TAudioPlayer> previous = mpPlayer;
  if (player != mpPlayer.Get()) {
    mpPlayer = player;
  }
  TAudioPlayer* installed = mpPlayer.Get();
  // A null player leaves the manager without one; SetPlayer avoids this by putting in a silent
  // player.
  if (!installed) {
    return;
  }
  TAudioIOArchitecture* driver = mpCurrentArchitecture.Get();
  // A running driver's format is handed over before the player is activated, so it does not start
  // with stale sizes. Apart from the sample rate, only differences are passed on: a player made
  // for 256 frames under a driver running 512 gets SetBlockSize(512), one that already has 512
  // gets no call. The field is set before the method is called.
  if (driver && driver->IsRunning()) {
    const int inputs = driver->NumInputChannelPairs();
    if (installed->mNumInputs != inputs) {
      installed->mNumInputs = inputs;
      installed->SetNumInputs(inputs);
    }
    const int outputs = driver->NumOutputChannelPairs();
    if (installed->mNumOutputs != outputs) {
      installed->mNumOutputs = outputs;
      installed->SetNumOutputs(outputs);
    }
    if (installed->mBlockSize != driver->mBlockSize) {
      installed->mBlockSize = driver->mBlockSize;
      installed->SetBlockSize(driver->mBlockSize);
    }
    installed->ApplySampleRate(driver->mSampleRate);
    void* context = driver->PlayerHandle();
    if (installed->mDeviceContext != context) {
      installed->mDeviceContext = context;
      installed->SetDeviceContext(context);
    }
  }
  installed->mIsActive = true;
  installed->OnActivated();
}

bool TAudioIO::SwitchDeviceType(int driverType) {
  if (TAudioIOArchitecture* driver = mpCurrentArchitecture.Get(); driver && driver->IsRunning()) {
    driver->CloseDevices();
  }
  // The type has to be stored before the selection, which reads it. If no driver has this type,
  // the first one is selected and opened instead, so true means that some driver opened, not
  // necessarily the requested one.
  mActiveDeviceType = driverType;
  SelectActiveArchitecture();
  TAudioIOArchitecture* selected = mpCurrentArchitecture.Get();
  return selected && selected->OpenDevices(selected->mSampleRate) == 0;
}

void TAudioIO::SelectActiveArchitecture() {
  if (mArchitectures.empty()) {
    return;
  }
  // The first driver is the answer when no type matches.
  TAudioIOArchitecture* selected = mArchitectures.front().Get();
  for (const TPtr<TAudioIOArchitecture>& architecture : mArchitectures) {
    if (architecture->DriverType() == mActiveDeviceType.Value()) {
      selected = architecture.Get();
      break;
    }
  }
  SetCurrentArchitecture(selected);
  // Writes the type really selected back into the preference. If the stored type was 2 and only a
  // dummy driver exists, the preference now holds the dummy's type.
  mActiveDeviceType = static_cast<int>(selected->DriverType());
}

void TAudioIO::StartDevices() {
  for (const TPtr<TAudioIOArchitecture>& architecture : mArchitectures) {
    architecture->OnAudioIOStarted();
  }
  // False means that a marker from an earlier start was found; no further open is tried then, so
  // that the same crash is not repeated.
  if (!OpenHostDriver()) {
    return;
  }
  OpenCurrentDriverWithFallBack();
  // Reaching this point means the open returned, so the marker goes whether or not a device
  // opened. A crash inside the open skips these lines and leaves the file for the next start.
  if (mCrashGuardFile.IsOpen()) {
    mCrashGuardFile.Close();
    mCrashGuardFile.Delete();
  }
}

void TAudioIO::OpenCurrentDriverWithFallBack() {
  TAudioIOArchitecture* driver = mpCurrentArchitecture.Get();
  if (!driver) {
    return;
  }
  // Read before the open, so that the second DirectSound attempt asks for the same rate as the
  // first.
  const int sampleRate = driver->mSampleRate;
  const int result = driver->OpenDevices(sampleRate);
  if (result == 0) {
    return;
  }
  // There is one fallback per start. Another driver type gives way to DirectSound, which also
  // changes the stored device type. DirectSound itself is retried with its first output and no
  // input, unless output 0 was the one that failed; then audio stays closed.
  if (driver->DriverType() != kAudioDriverDirectSound) {
    ShowStatusMessage(FormatWithString(TString(u"%s failed to open. Trying to open DirectSound instead..."),
                                       driver->Name()),
                      2);
    SwitchDeviceType(kAudioDriverDirectSound);
  } else if (driver->mOutputDeviceIndex != 0) {
    driver->mOutputDeviceIndex = 0;
    driver->mInputDeviceIndex = -1;
    ShowStatusMessage(
        ExpandProductPlaceholders(TString(u"DirectSound failed to open. Trying to use the default DS device instead...")),
        2);
    driver->OpenDevices(sampleRate);
  }
}

void TAudioIO::StopDevices() {
  // The current driver is closed before any driver hears that audio has stopped.
  if (TAudioIOArchitecture* driver = mpCurrentArchitecture.Get()) {
    driver->CloseDevices();
  }
  for (const TPtr<TAudioIOArchitecture>& architecture : mArchitectures) {
    architecture->OnAudioIOStopped();
  }
}

bool TAudioIO::OpenHostDriver() {
  if (mpCurrentArchitecture.Get() != mpHostDriver.Get()) {
    SetCurrentArchitecture(mpHostDriver.Get());
  }
  TAudioIOArchitecture* driver = mpCurrentArchitecture.Get();
  // True lets StartDevices go on. Outside the hardware run mode the result of this open does not
  // matter; within it, a failed open leads to the marker check.
  if (driver->OpenDevices(driver->mSampleRate) == 0 || !AudioRunModeUsesHardwareDrivers()) {
    return true;
  }
  return RunCrashGuard();
}

TString TAudioIO::CrashGuardFilePath() { return UserSettingsDirectory().Path() + TString(kCrashGuardFileName); }

// Works in two steps over two program starts. If no marker exists, it writes one and answers true;
// StartDevices deletes it after the open. If one is found, the last start did not get that far:
// the user is told which device was being opened, the marker is removed and the answer is false.
bool TAudioIO::RunCrashGuard() {
  const TString path = CrashGuardFilePath();
  TFile existing(path);
  if (existing.Exists()) {
    // Shown when the marker cannot be opened or read completely; its mere existence is enough to
    // report the crash.
    TString device(u"[unknown device]");
    if (existing.Open(TFile::kModeRead)) {
      try {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(existing.Size()));
        existing.ReadExactly(bytes.data(), bytes.size());
        TString text;
        text.AssignBytes(bytes.data(), static_cast<int>(bytes.size()), TString::kEncodingUtf8);
        device = text;
      } catch (const TReadableException&) {
      }
      existing.Close();
    }
    // Deleted right away, so that audio stays off for this start only and the next one tries
    // again.
    existing.Delete();
    ShowStatusMessage(FormatWithString(TString(kCrashedDeviceMessage), device), 2);
    return false;
  }
  mCrashGuardFile.SetPath(path);
  // Failing to write the marker does not stop audio from starting; this start then merely leaves
  // less or nothing to report. The file is kept open, which is how StartDevices knows that it has
  // one to delete.
  if (mCrashGuardFile.Open(TFile::kModeWrite)) {
    try {
      const std::string description = CurrentDriverDescription().ToStdString(TString::kEncodingUtf8);
      mCrashGuardFile.WriteExactly(description.data(), description.size());
      // The text has to be on disk before the driver is opened, since a crash there would lose
      // buffered data.
      mCrashGuardFile.FlushToDisk();
    } catch (const TReadableException&) {
    }
  }
  return true;
}

TString TAudioIO::CurrentDriverDescription() const {
  TAudioIOArchitecture* driver = mpCurrentArchitecture.Get();
  if (!driver) {
    return TString();
  }
  TString description = driver->Name();
  const int entry = static_cast<int>(driver->DriverType());
  // A driver whose type has no entry in the lists is described by its name alone.
  if (!AudioIOListHolds(mActiveInputDriverNames, entry) || !AudioIOListHolds(mActiveOutputDriverNames, entry)) {
    return description;
  }
  const TString& input = mActiveInputDriverNames.At(entry)->Value();
  const TString& output = mActiveOutputDriverNames.At(entry)->Value();
  // Gives for example "ASIO: Record Device: A, Playback Device: B", or "ASIO: B" without an input
  // name. An input without an output adds nothing.
  if (!input.IsEmpty() && !output.IsEmpty()) {
    description += u": Record Device: ";
    description += input;
    description += u", Playback Device: ";
    description += output;
  } else if (!output.IsEmpty()) {
    description += u": ";
    description += output;
  }
  return description;
}

void TAudioIO::OnDestroying() {
  TAudioIOArchitecture* driver = mpCurrentArchitecture.Get();
  if (!driver || !driver->IsRunning()) {
    return;
  }
  driver->CloseDevices();
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    // A player swap posted by SetPlayer may still be queued when the driver closes. The commands
    // are flushed and processed here, while the manager and its player still exist.
    communicator->FlushCommands(kThreadRoleAudio);
    communicator->ProcessCommands();
  }
}

void TAudioIO::OnAfterLoading(bool succeeded) {
  if (!AudioRunModeUsesHardwareDrivers()) {
    return;
  }
  // The running driver is closed before its settings are overwritten, and remembered so that audio
  // comes back afterwards.
  bool reopen = false;
  if (TAudioIOArchitecture* driver = mpCurrentArchitecture.Get(); succeeded && driver && driver->IsRunning()) {
    driver->CloseDevices();
    reopen = true;
  }
  const int count = NumArchitectures();
  // The file may hold another number of entries than there are drivers. With two stored entries
  // and three drivers, the third gets the defaults. ApplyLoadedEntry relies on this when it uses
  // At(index) unchecked.
  FitPreferenceLists(count);
  if (mActiveDeviceType.Value() < 0 || mActiveDeviceType.Value() >= count) {
    mActiveDeviceType = 0;
  }
  for (int index = 0; index < count; ++index) {
    ApplyLoadedEntry(index);
  }
  // Selection follows the new settings, so the driver reopened below may be another than the one
  // closed above.
  SelectActiveArchitecture();
  if (reopen) {
    if (TAudioIOArchitecture* driver = mpCurrentArchitecture.Get()) {
      driver->OpenDevices(driver->mSampleRate);
    }
  }
}

void TAudioIO::ApplyLoadedEntry(int index) {
  TAudioIOArchitecture& driver = *mArchitectures[static_cast<std::size_t>(index)];
  // Lengths that are too short go to the default, too long ones to the limit: 0.05 becomes 35, 500
  // becomes 350.
  TObservableBaseType<float>& bufferLength = *mBufferLengths.At(index);
  // NaN fails both tests and is taken as too short.
  if (!(bufferLength.Value() >= kAudioIOMinimumBufferLength)) {
    bufferLength = kAudioIODefaultBufferLength;
  } else if (bufferLength.Value() > kAudioIOMaximumBufferLength) {
    bufferLength = kAudioIOMaximumBufferLength;
  }
  TObservableBaseType<int>& sampleRate = *mSampleRates.At(index);
  // Catches zero and negative rates too. There is no upper limit here, so a high rate is left for
  // the driver to accept or refuse.
  if (sampleRate.Value() < kAudioIOMinimumSampleRate) {
    sampleRate = kAudioIODefaultSampleRate;
  }
  // Every value but one buffer is reset: no driver reads more.
  TObservableBaseType<int>& numberOfBuffers = *mNumberOfBuffers.At(index);
  if (numberOfBuffers.Value() != kAudioIODefaultNumberOfBuffers) {
    numberOfBuffers = kAudioIODefaultNumberOfBuffers;
  }

  const int inputCount = static_cast<int>(driver.mInputDeviceNames.size());
  TObservableBaseType<int>& inputIndex = *mActiveInputDriverIndices.At(index);
  // Below -1 means no input as well.
  if (inputIndex.Value() >= inputCount || inputIndex.Value() < -1) {
    inputIndex = -1;
  }
  if (inputCount > 0) {
    // The saved name wins over the saved index, because indices shift when devices come and go.
    // With index 1 and name "B" saved, and A, C, B listed now, the result is 2. If the name is
    // gone, an index still in range is kept.
    const int named = FindAudioIODeviceName(driver.mInputDeviceNames, mActiveInputDriverNames.At(index)->Value());
    if (named >= 0) {
      inputIndex = named;
    }
  }
  const int outputCount = static_cast<int>(driver.mOutputDeviceNames.size());
  TObservableBaseType<int>& outputIndex = *mActiveOutputDriverIndices.At(index);
  // Unlike an input, a missing output is replaced by the first device; -1 remains only when the
  // driver lists none.
  if (outputIndex.Value() < 0 || outputIndex.Value() >= outputCount) {
    outputIndex = outputCount > 0 ? 0 : -1;
  }
  const int named = FindAudioIODeviceName(driver.mOutputDeviceNames, mActiveOutputDriverNames.At(index)->Value());
  if (named >= 0) {
    outputIndex = named;
  }

  // The driver gets the values after all corrections, and the preferences hold the same ones. The
  // sync offset is passed on unchecked.
  driver.mSampleRate = sampleRate.Value();
  driver.mBufferLength = bufferLength.Value();
  driver.mNumberOfBuffers = numberOfBuffers.Value();
  driver.mSyncOffset = mSyncOffsets.At(index)->Value();
  driver.mInputDeviceIndex = inputIndex.Value();
  driver.mOutputDeviceIndex = outputIndex.Value();
}

// The reverse of ApplyLoadedEntry: the drivers hold the values in use, so they are collected just
// before writing. The host driver is not in mArchitectures and leaves no entry.
void TAudioIO::OnBeforeSaving() {
  for (int index = 0; index < NumArchitectures(); ++index) {
    const TAudioIOArchitecture& driver = *mArchitectures[static_cast<std::size_t>(index)];
    // Before preferences are first loaded the lists have their default length, which need not
    // match the number of drivers; settings without an entry are passed over.
    if (AudioIOListHolds(mSampleRates, index)) {
      *mSampleRates.At(index) = driver.mSampleRate;
    }
    if (AudioIOListHolds(mBufferLengths, index)) {
      *mBufferLengths.At(index) = driver.mBufferLength;
    }
    if (AudioIOListHolds(mNumberOfBuffers, index)) {
      *mNumberOfBuffers.At(index) = driver.mNumberOfBuffers;
    }
    if (AudioIOListHolds(mSyncOffsets, index)) {
      *mSyncOffsets.At(index) = driver.mSyncOffset;
    }
    if (AudioIOListHolds(mActiveInputDriverIndices, index)) {
      *mActiveInputDriverIndices.At(index) = driver.mInputDeviceIndex;
    }
    if (AudioIOListHolds(mActiveOutputDriverIndices, index)) {
      *mActiveOutputDriverIndices.At(index) = driver.mOutputDeviceIndex;
    }
    // The name is stored beside the index so that loading can find the device again at another
    // position.
    if (AudioIOListHolds(mActiveInputDriverNames, index)) {
      *mActiveInputDriverNames.At(index) = driver.InputDeviceName(driver.mInputDeviceIndex);
    }
    if (AudioIOListHolds(mActiveOutputDriverNames, index)) {
      *mActiveOutputDriverNames.At(index) = driver.OutputDeviceName(driver.mOutputDeviceIndex);
    }
  }
}

void TAudioIO::OnEmergencyExit() {
  if (TAudioIO* manager = Instance()) {
    // Uses the atomic copy of the current driver, which may be read from any thread.
    if (TAudioIOArchitecture* driver = manager->CurrentArchitecture()) {
      driver->CloseDevices();
    }
  }
}

void TAudioIO::OnSystemSuspend(int state) {
  TAudioIO* manager = Instance();
  TAudioIOArchitecture* driver = manager ? manager->CurrentArchitecture() : nullptr;
  if (!driver) {
    return;
  }
  // States other than these two are ignored. On waking, the current driver is opened at the rate
  // it still holds, so nothing has to be remembered across the suspend.
  if (state == kPowerStateSuspending) {
    LogAudioIO(u"Suspending: Closing the currently used audio device...");
    driver->CloseDevices();
  } else if (state == kPowerStateResumed) {
    LogAudioIO(u"Wake up: Reopening the last used audio device...");
    driver->OpenDevices(driver->mSampleRate);
  }
}
