/*
 * Registers the sample import settings as observable XML members of the document node and copies
 * them from one object to another.
 */
#include "formats/documents/WavImportPrefs.h"

#include "document/NamingRules.h"
#include "document/ObservableCopy.h"

TWavImportPrefs::TWavImportPrefs() {
  AddObservableMember(mImportLoops, LUMBO_MEMBER_ELEMENT_NAME(mImportLoops), kXmlReadWrite);
  AddObservableMember(mAutoGuessBeatSync, LUMBO_MEMBER_ELEMENT_NAME(mAutoGuessBeatSync), kXmlReadWrite);
  InitTypeName();
}

TWavImportPrefs::~TWavImportPrefs() = default;

TWavImportPrefs& TWavImportPrefs::operator=(const TWavImportPrefs& other) {
  // Must list the same members as the constructor.
  return CopyObservableValues(*this, other, &TWavImportPrefs::mImportLoops, &TWavImportPrefs::mAutoGuessBeatSync);
}
