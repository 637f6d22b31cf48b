#include "formats/documents/RawSampleImportPrefs.h"

#include "document/NamingRules.h"

TRawSampleImportPrefs::TRawSampleImportPrefs() {
  AddObservableMember(mBits, LUMBO_MEMBER_ELEMENT_NAME(mBits), kXmlReadWrite);
  AddObservableMember(mSamplerate, LUMBO_MEMBER_ELEMENT_NAME(mSamplerate), kXmlReadWrite);
  AddObservableMember(mSkipHeaderBytes, LUMBO_MEMBER_ELEMENT_NAME(mSkipHeaderBytes), kXmlReadWrite);
  AddObservableMember(mBigEndian, LUMBO_MEMBER_ELEMENT_NAME(mBigEndian), kXmlReadWrite);
  InitTypeName();
}

TRawSampleImportPrefs::~TRawSampleImportPrefs() = default;

TRawSampleImportPrefs& TRawSampleImportPrefs::operator=(const TRawSampleImportPrefs& other) {
  if (this != &other) {
    mBits.SetValue(other.mBits.Value());
    mSamplerate.SetValue(other.mSamplerate.Value());
    mSkipHeaderBytes = other.mSkipHeaderBytes.Value();
    mBigEndian = other.mBigEndian.Value();
  }
  return *this;
}
