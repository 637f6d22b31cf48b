/*
 * Keeps a device's parameters, names, compare presets and ports, and moves device state between
 * instances as XML. Storing a preset saves this device to memory and reads the bytes into a
 * stripped new instance; recalling saves the preset's device and loads the bytes here; cloning
 * copies the same way without the base stripping. Changes of watched values run through
 * OnUserEdit, which decides whether they mark the selected preset modified. Stripping unregisters
 * members and nothing here registers them again, so it is applied to copies and to devices held by
 * a preset.
 */
#include "model/devices/FilterDevice.h"

#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/DocumentTypeRegistry.h"
#include "document/NamingRules.h"
#include "document/ObservableList.h"
#include "model/devices/FilterDeviceClipboard.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/FilterDevicePort.h"
#include "model/devices/FilterDevicePreset.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/PresetLibraries.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kDeviceWarningSeverity = 1;
constexpr int kDeviceErrorSeverity = 2;
// The first 36 automatable parameters get the automation slots 0 to 35.
constexpr int kLastAutomationSlot = 35;

std::vector<uint8_t> SavedXml(TDocumentNode& node) {
  std::vector<uint8_t> bytes;
  node.SaveToXmlMemory(bytes, 0);
  return bytes;
}

// A new empty node of the device's class, or an exception naming the class.
TPtr<TFilterDevice> NewDeviceLike(const TFilterDevice& device) {
  const TPtr<TDocumentNode> created = device.CreateInstance();
  // A null instance and a node of another class both give null here, so one exception covers both.
  auto* copy = dynamic_cast<TFilterDevice*>(created.Get());
  if (!copy) {
    throw TReadableException(
        FormatWithString(TString(u"the class '%s' is not registered"), DynamicTypeNameOf(&device)));
  }
  // The second pointer takes its share while created still holds the node, so the node outlives
  // this function.
  return TPtr<TFilterDevice>(copy);
}

// A node member taken out for a while and put back at its place and with its registration.
struct TRemovedNodeMember {
  TDocumentNode* mNode;
  int mIndex;
  TDocumentNode::TMemberRegistration mRegistration;
};

TRemovedNodeMember RemoveNodeMemberRemembered(TDocumentNode& owner, TDocumentNode* member) {
  const auto& members = owner.NodeMembers();
  // Stays -1 when the member is not registered, as with the compare presets of a stripped device.
  int index = -1;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].mNode == member) {
      index = static_cast<int>(i);
    }
  }
  return {member, index, owner.RemoveNodeMember(member)};
}

void RestoreNodeMember(TDocumentNode& owner, const TRemovedNodeMember& removed) {
  // Flags of 0 mean there was no registration to bring back, so a member that was unregistered
  // beforehand stays that way.
  if (removed.mRegistration.mFlags != 0) {
    owner.AddNodeMember(removed.mNode, removed.mRegistration.mElementName, removed.mRegistration.mFlags,
                        removed.mIndex);
  }
}

}  // namespace

// An explicit specialisation has to be declared before the first use that would instantiate the
// general constructor. The one for presets below is needed by the TFilterDevice constructor, which
// creates two such slots.
template <>
TDocumentSlot<TFilterDevice>::TDocumentSlot() {
  OptionalNodes().SetAllowedClasses({StoredClassNameOf<TFilterDevice>()});
  InitTypeName();
}

template <>
TDocumentSlot<TFilterDevicePreset>::TDocumentSlot() {
  OptionalNodes().SetAllowedClasses({StoredClassNameOf<TFilterDevicePreset>()});
  InitTypeName();
}

// ---- construction

TFilterDevice::TFilterDevice(const TString& deviceName, const TString& displayName, const TString& shortName)
    : mDeviceName(deviceName),
      mDisplayName(displayName.IsEmpty() ? deviceName : displayName),
      mNumberedDisplayName(mDisplayName.Value()),
      mShortName(shortName.IsEmpty() ? mDisplayName.Value() : shortName),
      mNumberedShortName(mShortName.Value()),
      mpIsActive(new TFilterDeviceIsActiveParameter(
          TString(u"IsActive"), TRange<float>(0.0f, 1.0f), 1.0f, TFilterDeviceParameter::kSwitch,
          TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
      mpRunTimePresetA(new TDocumentSlot<TFilterDevicePreset>()),
      mpRunTimePresetB(new TDocumentSlot<TFilterDevicePreset>()),
      mpParameterSetChanged(new TParameterSetChangedObservable()) {
  // The name initialisers above read mDisplayName and mShortName, and members are initialised in
  // declaration order, so these two fields must stay declared ahead of the ones built from them.
  // With "Delay" and two empty names, all five names become "Delay".
  mpIsActive->DisplayName() = TString(u"Active / Bypassed");
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mCustomDeviceName, LUMBO_MEMBER_ELEMENT_NAME(mCustomDeviceName), flags);
  AddObservableMember(mIsMaximized, LUMBO_MEMBER_ELEMENT_NAME(mIsMaximized), flags);
  // Saved with the device but not undoable, unlike its neighbours.
  AddObservableMember(mIsSelected, LUMBO_MEMBER_ELEMENT_NAME(mIsSelected), kXmlReadWrite);
  AddNodeMember(mpRunTimePresetA.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpRunTimePresetA), flags);
  AddNodeMember(mpRunTimePresetB.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpRunTimePresetB), flags);
  // Added before a subclass constructor can add its own parameters, so the on/off parameter takes
  // index 0. ResetToDefaults relies on that.
  AddParameterMember(mpIsActive.Get(), TString(u"mpIsActive"));
  InitTypeName();
  // These three are the values GetDisplayName and GetViewTitle read, so the plain display and
  // short names need no notifier. The casts give the braced list the single element type it must
  // have.
  for (TObservable* name :
       {static_cast<TObservable*>(&mNumberedDisplayName), static_cast<TObservable*>(&mNumberedShortName),
        static_cast<TObservable*>(&mCustomDeviceName)}) {
    name->AddDidChangeNotifier<&TFilterDevice::OnNameChanged>(this, TObservable::kDeliverInObserverRole);
  }
}

// ---- names

TString TFilterDevice::GetDisplayName() const {
  return mCustomDeviceName.Value().IsEmpty() ? mNumberedDisplayName.Value() : mCustomDeviceName.Value();
}

TString TFilterDevice::GetViewTitle() const {
  return mCustomDeviceName.Value().IsEmpty() ? mNumberedShortName.Value() : mCustomDeviceName.Value();
}

void TFilterDevice::SetDisplayName(const TString& text) {
  TString numbered = mNumberedDisplayName.Value();
  // Searches for the old display name, so it must run before mDisplayName is overwritten. A
  // numbered name that does not contain the old one stays as it is.
  numbered.ReplaceAll(mDisplayName.Value(), text);
  mNumberedDisplayName = numbered;
  mDisplayName = text;
}

void TFilterDevice::SetLinkTargetName(const TString& text) {
  // The short name given to the constructor is not kept anywhere, so an empty text falls back to
  // the display name. With short name "Dly" and numbered "Dly (2)", the text "Bass" gives "Bass
  // (2)", and a later empty text gives the numbered display name, not "Dly (2)".
  if (text.IsEmpty()) {
    mNumberedShortName = mNumberedDisplayName.Value();
    mShortName = mDisplayName.Value();
    return;
  }
  TString numbered = mNumberedShortName.Value();
  numbered.ReplaceAll(mShortName.Value(), text);
  mNumberedShortName = numbered;
  mShortName = text;
}

void TFilterDevice::OnNameChanged() {
  mNameChanged.Notify(TObservable::kDidChange);
}

// ---- parameters

void TFilterDevice::AddParameter(TFilterDeviceParameter* parameter) {
  // Parameters of these two kinds get no edit notifier, so changing their value does not mark the
  // preset modified through this path. For the on/off parameter this fits the preset data, which
  // leaves it out.
  if (!dynamic_cast<TNonContinuesDeviceParameter*>(parameter) &&
      !dynamic_cast<TFilterDeviceIsActiveParameter*>(parameter)) {
    parameter->mValue.AddNotifier(this, &TFilterDevice::OnUserEdit, TObservable::kDeliverInObserverRole);
  }
  // The count before the append is the position the parameter is about to take.
  parameter->SetIndexInDevice(ParameterCount());
  parameter->SetAutomationSlot(-1);
  if ((parameter->Flags() & TFilterDeviceParameter::kFlagAutomatable) != 0) {
    const auto automatable = std::count_if(mParameters.begin(), mParameters.end(), [](const auto& other) {
      return (other->Flags() & TFilterDeviceParameter::kFlagAutomatable) != 0;
    });
    // The count covers the parameters already in the list, not the new one. The 36th automatable
    // parameter finds 35 others and gets slot 35; the 37th finds 36 and keeps -1.
    if (automatable <= kLastAutomationSlot) {
      parameter->SetAutomationSlot(static_cast<int>(automatable));
    }
  }
  mParameters.emplace_back(parameter);
}

void TFilterDevice::AddParameterMember(TFilterDeviceParameter* parameter, const TString& memberName) {
  AddParameter(parameter);
  AddNodeMember(parameter, MemberNameToElementName(memberName), kXmlReadWrite | kUndoable);
}

void TFilterDevice::RemoveParameter(TFilterDeviceParameter* parameter) {
  // Parameters that AddParameter exempted have no such notifier, hence the check before removing
  // it.
  if (parameter->mValue.HasNotifier(this, &TFilterDevice::OnUserEdit)) {
    parameter->mValue.RemoveNotifier(this, &TFilterDevice::OnUserEdit);
  }
  const auto found = std::find(mParameters.begin(), mParameters.end(), parameter);
  if (found != mParameters.end()) {
    mParameters.erase(found);
  }
}

TFilterDeviceParameter* TFilterDevice::ParameterAt(int index) const {
  return index >= 0 && index < ParameterCount() ? mParameters[static_cast<std::size_t>(index)].Get()
                                                : nullptr;
}

TFilterDeviceParameter* TFilterDevice::GetParameterBySlot(int slot) const {
  // Position and slot agree as long as every earlier parameter is automatable, which makes this
  // the quick path. If parameter 0 is not automatable and parameter 1 is, their slots are -1 and
  // 0: a request for slot 0 fails here, and the search below returns parameter 1.
  if (TFilterDeviceParameter* atPosition = ParameterAt(slot);
      atPosition && atPosition->AutomationSlot() == slot) {
    return atPosition;
  }
  for (const TPtr<TFilterDeviceParameter>& parameter : mParameters) {
    if (parameter->AutomationSlot() == slot) {
      return parameter.Get();
    }
  }
  return nullptr;
}

TFilterDeviceParameter* TFilterDevice::FindParameterByName(const TString& keyName) const {
  for (const TPtr<TFilterDeviceParameter>& parameter : mParameters) {
    if (parameter->KeyName() == keyName) {
      return parameter.Get();
    }
  }
  return nullptr;
}

void TFilterDevice::RemoveAllMidiMappings() {
  for (const TPtr<TFilterDeviceParameter>& parameter : mParameters) {
    parameter->RemoveMidiMapping();
  }
}

bool TFilterDevice::IsActive() const { return mpIsActive->AudioValue().Value() > 0.5f; }

void TFilterDevice::SetActiveAudioValue(bool active) {
  mpIsActive->AudioValue().SetValue(active ? 1.0f : 0.0f);
}

void TFilterDevice::WatchForPresetChange(TObservable& observable) {
  if (observable.IsObservableList()) {
    // static_cast checks nothing at run time, so the cast rests entirely on IsObservableList.
    auto& list = static_cast<TObservableListBase&>(observable);
    // A list reports a change of its make-up and a change inside an element through separate
    // observables, so both need the notifier for every edit to count.
    list.GetListChangedObservable().AddNotifier(this, &TFilterDevice::OnUserEdit,
                                                TObservable::kDeliverInObserverRole);
    list.ElementChangedObservable().AddNotifier(this, &TFilterDevice::OnUserEdit,
                                                TObservable::kDeliverInObserverRole);
    return;
  }
  observable.AddNotifier(this, &TFilterDevice::OnUserEdit, TObservable::kDeliverInObserverRole);
}

void TFilterDevice::OnUserEdit(TObservable*, int code) {
  // Drops the will-change notice, which would otherwise count each edit twice, and changes that
  // arrive while the device is loading.
  if (code != TObservable::kDidChange || IsLoading()) {
    return;
  }
  const TDocumentRoot* root = GetDocumentRoot();
  // A device outside any document has no root and passes the first test. The notice is delivered
  // in the observer's role, so the thread running this does not tell who made the change; the
  // source role does, and only changes from the GUI go on.
  if ((root && root->IsChangingItsOwnTree()) || GetNotificationSourceRole() != kThreadRoleGui) {
    return;
  }
  MarkPresetModified();
  mUserEdit.Notify(TObservable::kDidChange);
}

void TFilterDevice::SendParameterSetEvent(int code) {
  // Without listeners, neither the event nor its copy of the parameter list is built.
  if (!mpParameterSetChanged->HasNotifiers()) {
    return;
  }
  // The event gets its own copy of the list, so a listener sees the set as it was at this notice
  // even if mParameters changes later. The copied pointers also keep removed parameters alive for
  // as long as the event exists. The permanent observable serves only to collect the notifiers,
  // which are copied over.
  const TPtr<TParameterSetChangedObservable> event(new TParameterSetChangedObservable(this, mParameters));
  event->CopyNotifiersFrom(*mpParameterSetChanged);
  event->Notify(code);
}

// AddParameter and RemoveParameter send no event themselves. Code that changes the set has to call
// this before the first change and NotifyParameterSetChanged after the last, so that listeners get
// the old list and then the new one.
void TFilterDevice::NotifyParameterSetWillChange() { SendParameterSetEvent(TObservable::kWillChange); }

void TFilterDevice::NotifyParameterSetChanged() { SendParameterSetEvent(TObservable::kDidChange); }

// ---- presets

TPresetKind TFilterDevice::PresetKind() const {
  return {.folder = mDeviceName, .fileFilter = TString(u"*.xml")};
}

void TFilterDevice::ResetToDefaults() {
  // Held to the end of the function, so it spans the parameters and the subclass's settings alike.
  const TQueueFlushHold hold(kThreadRoleGui);
  // The on/off parameter keeps its value: "Init" never switches a device on or off.
  for (std::size_t i = 1; i < mParameters.size(); ++i) {
    mParameters[i]->ResetToDefault();
  }
  ResetPropertiesToDefaults();
}

void TFilterDevice::ReportPresetFailure(const char16_t* messageTemplate, const TString& message) const {
  ShowStatusMessage(FormatWithString(TString(messageTemplate), message), kDeviceErrorSeverity);
}

// Unregisters members without destroying them: the fields and parameter objects stay usable but no
// longer take part in the XML. Do not call it on a device living in a chain, which would stop
// saving its name, on/off state and compare presets.
void TFilterDevice::StripForPresetData(int mode) {
  mStripped = true;
  // The subclass goes first, while the members of this class are still registered.
  PrepareForPresetData(mode);
  RemoveObservableMember(SelectedPresetNameMember());
  RemoveObservableMember(SelectedPresetLibraryMember());
  RemoveObservableMember(SelectedPresetIsModifiedMember());
  RemoveNodeMember(mpRunTimePresetA.Get());
  RemoveNodeMember(mpRunTimePresetB.Get());
  RemoveObservableMember(mIsSelected);
  RemoveObservableMember(mCustomDeviceName);
  // Only the node registration goes. The parameter stays in mParameters, so the count and every
  // index remain the same.
  RemoveNodeMember(mpIsActive.Get());
  for (const TPtr<TFilterDeviceParameter>& parameter : mParameters) {
    // The visualisation mode is removed only where a parameter has it registered.
    if (parameter->HasObservableMember(parameter->mVisualization)) {
      parameter->RemoveObservableMember(parameter->mVisualization);
    }
    parameter->RemoveNodeMember(&parameter->MidiMappings());
  }
}

bool TFilterDevice::StoreToPreset(TFilterDevicePreset* preset, int mode) {
  try {
    // These bytes hold the full state of this device. The copy is stripped before it reads them,
    // so instance data such as the custom name finds no registered member there to land in.
    const std::vector<uint8_t> bytes = SavedXml(*this);
    const TPtr<TFilterDevice> copy = NewDeviceLike(*this);
    copy->StripForPresetData(mode);
    copy->LoadFromXmlMemory(bytes.data(), bytes.size());
    // Comes last, so a failure in any step above leaves the preset with the device it had.
    preset->DeviceSlot().SetNode(copy.Get());
    return true;
  } catch (const TReadableException& exception) {
    ReportPresetFailure(u"Failed to store a preset (%s)", exception.Message());
    return false;
  }
}

bool TFilterDevice::RecallFromPreset(TFilterDevicePreset* preset) {
  // A null preset and a preset without a device are reported the same way.
  TFilterDevice* source = preset ? preset->Device() : nullptr;
  if (!source) {
    ReportPresetFailure(u"Failed to recall a preset (%s)", PresetWithoutDeviceText());
    return false;
  }
  if (!(source->DeviceName() == mDeviceName)) {
    ShowStatusMessage(FormatWithStrings2(TString(u"Can not load device settings from a '%s' into a '%s'."),
                                         source->DeviceName(), mDeviceName),
                      kDeviceWarningSeverity);
    return false;
  }
  std::vector<uint8_t> bytes;
  try {
    // Done before anything on this device is touched, so a source that cannot be saved leaves it
    // unchanged.
    bytes = SavedXml(*source);
  } catch (const TReadableException& exception) {
    ReportPresetFailure(u"Failed to recall a preset (%s)", exception.Message());
    return false;
  }
  const TQueueFlushHold hold(kThreadRoleGui);
  // Unregistered while reading, the compare presets stay as they are.
  const TRemovedNodeMember presetA = RemoveNodeMemberRemembered(*this, mpRunTimePresetA.Get());
  const TRemovedNodeMember presetB = RemoveNodeMemberRemembered(*this, mpRunTimePresetB.Get());
  // A failed read is noted rather than returned from the catch block, because the compare presets
  // must be registered again on that path too.
  bool recalled = true;
  TString failure;
  try {
    LoadFromXmlMemory(bytes.data(), bytes.size());
  } catch (const TReadableException& exception) {
    recalled = false;
    failure = exception.Message();
  }
  RestoreNodeMember(*this, presetA);
  RestoreNodeMember(*this, presetB);
  if (!recalled) {
    ReportPresetFailure(u"Failed to recall a preset (%s)", failure);
  }
  return recalled;
}

bool TFilterDevice::LoadPreset(const TString& path) {
  try {
    const TPtr<TFilterDevicePreset> preset(new TFilterDevicePreset());
    preset->LoadFromXmlFile(path);
    if (!preset->Device()) {
      // Thrown to share the catch below with file errors, so both are reported as a failed load.
      throw TReadableException(PresetWithoutDeviceText());
    }
    // A file may still carry instance data such as an on/off state. Stripping here keeps it out of
    // the XML that RecallFromPreset takes from this device. It also sets mStripped, so
    // OnBeforeSaving does not strip again in compare mode.
    preset->Device()->StripForPresetData(kStripForPresetFile);
    // RecallFromPreset reports its own failures and returns false, so they are not announced a
    // second time as load failures.
    return RecallFromPreset(preset.Get());
  } catch (const TReadableException& exception) {
    ReportPresetFailure(u"Failed to load a preset (%s)", exception.Message());
    return false;
  }
}

bool TFilterDevice::SavePreset(const TString& path) {
  const TPtr<TFilterDevicePreset> preset(new TFilterDevicePreset());
  // The failure has already been reported by StoreToPreset.
  if (!StoreToPreset(preset.Get(), kStripForPresetFile)) {
    return false;
  }
  try {
    preset->SaveToXmlFile(path, 0);
    return true;
  } catch (const TReadableException& exception) {
    ReportPresetFailure(u"Failed to save a preset (%s)", exception.Message());
    return false;
  }
}

void TFilterDevice::OnBeforeSaving() {
  // Devices placed by StoreToPreset arrive with mStripped set and are left alone; one that a
  // preset read from XML is not stripped yet. The parent test keeps devices in a chain out, which
  // must save everything.
  if (!mStripped && IsInsidePreset()) {
    StripForPresetData(kStripForCompare);
  }
}

// ---- copies

TPtr<TDocumentNode> TFilterDevice::Clone() { return TPtr<TDocumentNode>(CloneWithMode(0).Get()); }

TPtr<TFilterDevice> TFilterDevice::CloneWithMode(int mode) {
  try {
    const TPtr<TFilterDevice> copy = NewDeviceLike(*this);
    // The subclass prepares the copy before the XML is read into it, and OnClonedFrom runs once it
    // is filled. Swapping these steps would let the load overwrite what OnClonedFrom sets up.
    PrepareClone(*copy, mode);
    const std::vector<uint8_t> bytes = SavedXml(*this);
    copy->LoadFromXmlMemory(bytes.data(), bytes.size());
    copy->OnClonedFrom(this);
    return copy;
  } catch (const TReadableException& exception) {
    ShowStatusMessage(
        FormatWithStrings2(TString(CloneFailureText()), DynamicTypeNameOf(this), exception.Message()),
        kDeviceErrorSeverity);
    // Callers have to expect null; Clone passes it on as well.
    return TPtr<TFilterDevice>();
  }
}

// Unlike RecallFromPreset, this neither compares device names nor sets the compare presets aside,
// so the source's instance data is read along with the rest. The source must not be null.
void TFilterDevice::CopyFrom(TFilterDevice* source) {
  const std::vector<uint8_t> bytes = SavedXml(*source);
  LoadFromXmlMemory(bytes.data(), bytes.size());
}

// ---- ports

std::vector<TPtr<TFilterDevicePort>> TFilterDevice::InputPorts() const { return mInputPorts; }

std::vector<TPtr<TFilterDevicePort>> TFilterDevice::OutputPorts() const { return mOutputPorts; }

void TFilterDevice::AddInputPort(TFilterDevicePort* port) { mInputPorts.emplace_back(port); }

void TFilterDevice::AddOutputPort(TFilterDevicePort* port) { mOutputPorts.emplace_back(port); }

// ---- where the device lives

bool TFilterDevice::IsInsidePreset() const {
  // The preset is two levels up: device, slot, preset. A device without a parent fails the first
  // cast, which gives null for null, so the slot is not dereferenced then.
  const TDocumentNode* slot = GetParentNode();
  return dynamic_cast<const TDocumentSlot<TFilterDevice>*>(slot) &&
         dynamic_cast<const TFilterDevicePreset*>(slot->GetParentNode());
}

bool TFilterDevice::IsInsideClipboard() const {
  const TDocumentNode* slot = GetParentNode();
  return dynamic_cast<const TDocumentSlot<TFilterDevice>*>(slot) &&
         dynamic_cast<const TFilterDeviceClipboard*>(slot->GetParentNode());
}

// Tells whether the slot holds a preset, even one without a device. RunTimePresetDevices asks for
// both, so it can return fewer devices than there are presets.
bool TFilterDevice::HasRunTimePresetA() const { return mpRunTimePresetA->Node() != nullptr; }

bool TFilterDevice::HasRunTimePresetB() const { return mpRunTimePresetB->Node() != nullptr; }

std::vector<TFilterDevice*> TFilterDevice::RunTimePresetDevices() const {
  std::vector<TFilterDevice*> devices;
  for (const TDocumentSlot<TFilterDevicePreset>* slot : {mpRunTimePresetA.Get(), mpRunTimePresetB.Get()}) {
    if (const TFilterDevicePreset* preset = slot->Node(); preset && preset->Device()) {
      devices.push_back(preset->Device());
    }
  }
  return devices;
}

// The holders' and the device's parts' accessors of the device, built here so that they need not
// include it (FilterDeviceClipboard.h, FilterDevicePreset.h, FilterDeviceParameter.h,
// ParameterSetChangedObservable.h).

TFilterDevice* TFilterDeviceClipboard::Device() const { return mpDeviceSlot->Node(); }

TFilterDevice* TFilterDevicePreset::Device() const { return mpDeviceSlot->Node(); }

TFilterDevice* TFilterDeviceParameter::GetOwningFilterDevice(const TDocumentNode* node) {
  // Looks at the direct parent only; a node nested deeper inside a device gets null.
  return node ? dynamic_cast<TFilterDevice*>(node->GetParentNode()) : nullptr;
}

// Taking the list by value lets SendParameterSetEvent pass mParameters and keep it: one copy is
// made for the argument and then moved into the event.
TParameterSetChangedObservable::TParameterSetChangedObservable(
    TFilterDevice* device, std::vector<TPtr<TFilterDeviceParameter>> parameters)
    : mDevice(device), mParameters(std::move(parameters)) {}
