/*
 * Registers the four import settings as XML elements that can be read and written, and copies them
 * from one object to another. A further setting has to be added in both places: the constructor
 * makes it part of the document, the assignment operator makes it part of a copy.
 */
#include "formats/documents/MidiImportPrefs.h"

#include "document/NamingRules.h"
#include "document/ObservableCopy.h"

TMidiImportPrefs::TMidiImportPrefs() {
  AddObservableMember(mCreateInstruments, LUMBO_MEMBER_ELEMENT_NAME(mCreateInstruments), kXmlReadWrite);
  AddObservableMember(mCreateMidiCCDevices, LUMBO_MEMBER_ELEMENT_NAME(mCreateMidiCCDevices), kXmlReadWrite);
  AddObservableMember(mLinesPerPattern, LUMBO_MEMBER_ELEMENT_NAME(mLinesPerPattern), kXmlReadWrite);
  AddObservableMember(mMidiDeviceName, LUMBO_MEMBER_ELEMENT_NAME(mMidiDeviceName), kXmlReadWrite);
  InitTypeName();
}

TMidiImportPrefs::~TMidiImportPrefs() = default;

TMidiImportPrefs& TMidiImportPrefs::operator=(const TMidiImportPrefs& other) {
  return CopyObservableValues(*this, other, &TMidiImportPrefs::mCreateInstruments,
                              &TMidiImportPrefs::mCreateMidiCCDevices, &TMidiImportPrefs::mLinesPerPattern,
                              &TMidiImportPrefs::mMidiDeviceName);
}
