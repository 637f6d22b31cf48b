#include "formats/documents/MidiImportPrefs.h"

#include "document/NamingRules.h"

TMidiImportPrefs::TMidiImportPrefs() {
  AddObservableMember(mCreateInstruments, LUMBO_MEMBER_ELEMENT_NAME(mCreateInstruments), kXmlReadWrite);
  AddObservableMember(mCreateMidiCCDevices, LUMBO_MEMBER_ELEMENT_NAME(mCreateMidiCCDevices), kXmlReadWrite);
  AddObservableMember(mLinesPerPattern, LUMBO_MEMBER_ELEMENT_NAME(mLinesPerPattern), kXmlReadWrite);
  AddObservableMember(mMidiDeviceName, LUMBO_MEMBER_ELEMENT_NAME(mMidiDeviceName), kXmlReadWrite);
  InitTypeName();
}

TMidiImportPrefs::~TMidiImportPrefs() = default;

TMidiImportPrefs& TMidiImportPrefs::operator=(const TMidiImportPrefs& other) {
  if (this != &other) {
    mCreateInstruments = other.mCreateInstruments.Value();
    mCreateMidiCCDevices = other.mCreateMidiCCDevices.Value();
    mLinesPerPattern = other.mLinesPerPattern.Value();
    mMidiDeviceName = other.mMidiDeviceName.Value();
  }
  return *this;
}
