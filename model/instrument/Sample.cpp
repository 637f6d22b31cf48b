#include "model/instrument/Sample.h"

#include "document/DocumentRoot.h"
#include "document/NamingRules.h"

namespace {

const char16_t kTemporaryReferencePrefix[] = u"//Temp:";
const char16_t kFileReferencePrefix[] = u"//File:";

}  // namespace

TSample::TSample() {
  AddObservableMember(mFileName, MemberNameToElementName(TString(u"mFileName")), kXmlReadWrite | kUndoable);
  AddObservableMember(mVolume, MemberNameToElementName(TString(u"mVolume")), kXmlReadWrite | kUndoable);
  InitTypeName();
}

TSample::~TSample() = default;

void TSample::SetFileReference(const TString& path, bool isTemporary) {
  if (path.IsEmpty()) {
    mFileName = TString();
    return;
  }
  TString reference(isTemporary ? kTemporaryReferencePrefix : kFileReferencePrefix);
  reference += path;
  mFileName = reference;
}

TString TSample::TakeTempFileReference() {
  const TString prefix(kTemporaryReferencePrefix);
  if (!mFileName.Value().StartsWith(prefix)) {
    return TString();
  }
  const TString path = mFileName.Value().SubString(prefix.Length());
  const TInternalChangeScope unrecorded(GetDocumentRoot());
  mFileName = TString();
  return path;
}
