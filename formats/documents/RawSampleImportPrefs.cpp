/*
 * Registers the raw import settings as observable members of the document node, readable and
 * writable in XML, and assigns one set of them to another.
 */
#include "formats/documents/RawSampleImportPrefs.h"

#include "document/NamingRules.h"
#include "document/ObservableCopy.h"

TRawSampleImportPrefs::TRawSampleImportPrefs() {
  AddObservableMember(mBits, LUMBO_MEMBER_ELEMENT_NAME(mBits), kXmlReadWrite);
  AddObservableMember(mSamplerate, LUMBO_MEMBER_ELEMENT_NAME(mSamplerate), kXmlReadWrite);
  AddObservableMember(mSkipHeaderBytes, LUMBO_MEMBER_ELEMENT_NAME(mSkipHeaderBytes), kXmlReadWrite);
  AddObservableMember(mBigEndian, LUMBO_MEMBER_ELEMENT_NAME(mBigEndian), kXmlReadWrite);
  InitTypeName();
}

TRawSampleImportPrefs::~TRawSampleImportPrefs() = default;

TRawSampleImportPrefs& TRawSampleImportPrefs::operator=(const TRawSampleImportPrefs& other) {
  // A member added in the constructor must be listed here too, or an assignment leaves its old
  // value standing.
  return CopyObservableValues(*this, other, &TRawSampleImportPrefs::mBits, &TRawSampleImportPrefs::mSamplerate,
                              &TRawSampleImportPrefs::mSkipHeaderBytes, &TRawSampleImportPrefs::mBigEndian);
}
