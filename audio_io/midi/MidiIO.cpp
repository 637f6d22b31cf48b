/*
 * Binds the MIDI preferences to the document and leads input events from a port to the manager of
 * that port's instance. The constructor registers each preference member under an element name
 * derived from its member name. Loading passes through OnBeforeLoading and OnAfterLoading, whose
 * result the implementation's Start reads. The static dispatch functions enter the port's instance
 * before they look up the manager.
 */
#include "audio_io/midi/MidiIO.h"

#include "audio_io/midi/MidiInDevice.h"
#include "base/globals/GlobalStorage.h"
#include "document/NamingRules.h"
#include "document/XmlDocument.h"

TMidiIO::TMidiIO() {
  // The element name comes from the string, not from the member itself, so changing a string
  // changes the name under which the preference is saved and found.
  const auto value = [this](TSerializable& member, const char16_t* memberName) {
    AddObservableMember(member, MemberNameToElementName(TString(memberName)), kXmlReadWrite);
  };
  value(mEnableWindowsWDMDevices, u"mEnableWindowsWDMDevices");
  value(mAutoRescanHotPluggedDevices, u"mAutoRescanHotPluggedDevices");
  value(mRecordNoteOffs, u"mRecordNoteOffs");
  value(mRecordAndPlayVelocity, u"mRecordAndPlayVelocity");
  value(mRecordAndPlayAftertouch, u"mRecordAndPlayAftertouch");
  value(mRecordAndPlayChannelPressure, u"mRecordAndPlayChannelPressure");
  value(mRecordAndPlayProgramChanges, u"mRecordAndPlayProgramChanges");
  value(mRecordAndPlayControllers, u"mRecordAndPlayControllers");
  value(mCompensateLatenciesOnRecording, u"mCompensateLatenciesOnRecording");
  value(mCompensateJitterOnPlayback, u"mCompensateJitterOnPlayback");
  AddObservableListMember(mIgnoredControllers, MemberNameToElementName(TString(u"mIgnoredControllers")),
                          kXmlReadWrite);
  value(mSyncSendMMC, u"mSyncSendMMC");
  value(mSyncSendClock, u"mSyncSendClock");
  value(mSyncSendSPP, u"mSyncSendSPP");
  value(mSyncSendStartStop, u"mSyncSendStartStop");
  value(mSyncInOffset, u"mSyncInOffset");
  value(mSyncInSmoothing, u"mSyncInSmoothing");
  value(mSyncOutOffset, u"mSyncOutOffset");
  value(mSyncInDeviceName, u"mSyncInDeviceName");
  value(mSyncOutDeviceName, u"mSyncOutDeviceName");
  value(mMasterInDeviceNameA, u"mMasterInDeviceNameA");
  value(mMasterInDeviceNameB, u"mMasterInDeviceNameB");
  value(mMasterInDeviceNameC, u"mMasterInDeviceNameC");
  value(mMasterInDeviceNameD, u"mMasterInDeviceNameD");
  // The implementations below are the same document: "MidiIO" whatever class is made.
  XmlBinding().SetTypeName(DocumentTypeNameFromClassName(TString(u"TMidiIO")));
}

TMidiIO::~TMidiIO() = default;

void TMidiIO::OnBeforeLoading() {
  // A device name the loaded document does not hold thus ends up empty instead of keeping its
  // earlier value.
  for (TObservableBaseType<TString>* name : {&mSyncInDeviceName, &mSyncOutDeviceName, &mMasterInDeviceNameA,
                                             &mMasterInDeviceNameB, &mMasterInDeviceNameC, &mMasterInDeviceNameD}) {
    name->SetValue(TString());
  }
}

// Start fills in default device names only while this is false, so that names the user left empty
// stay empty after a successful load.
void TMidiIO::OnAfterLoading(bool succeeded) { mPreferencesLoaded = succeeded; }

void TMidiIO::DispatchInputMessage(TMidiInDevice& port, const TMidiMessage& message) {
  // Instance() answers for the current instance, so the scope must be entered first. It lasts for
  // the whole dispatch, and without a manager the event is dropped.
  const TGlobalStorageScope instance(port.GlobalStorageIndex());
  if (TMidiIO* manager = Instance()) {
    manager->DispatchMessageFromPort(port, message);
  }
}

void TMidiIO::DispatchInputSysex(TMidiInDevice& port, const TMidiSysexMessage& sysex) {
  const TGlobalStorageScope instance(port.GlobalStorageIndex());
  if (TMidiIO* manager = Instance()) {
    manager->DispatchSysexFromPort(port, sysex);
  }
}
