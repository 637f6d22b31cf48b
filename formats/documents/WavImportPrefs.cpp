#include "formats/documents/WavImportPrefs.h"

#include "document/NamingRules.h"

TWavImportPrefs::TWavImportPrefs() {
  AddObservableMember(mImportLoops, LUMBO_MEMBER_ELEMENT_NAME(mImportLoops), kXmlReadWrite);
  AddObservableMember(mAutoGuessBeatSync, LUMBO_MEMBER_ELEMENT_NAME(mAutoGuessBeatSync), kXmlReadWrite);
  InitTypeName();
}

TWavImportPrefs::~TWavImportPrefs() = default;

TWavImportPrefs& TWavImportPrefs::operator=(const TWavImportPrefs& other) {
  if (this != &other) {
    mImportLoops = other.mImportLoops.Value();
    mAutoGuessBeatSync = other.mAutoGuessBeatSync.Value();
  }
  return *this;
}
