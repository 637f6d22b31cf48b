#include "model/instrument/KorvaneInstrumentMetaData.h"

#include "document/NamingRules.h"
#include "document/XmlDocument.h"
#include "model/instrument/InstrumentGlobalProperties.h"

TKorvaneInstrumentMetaData::TKorvaneInstrumentMetaData(const TString& path)
    : mPath(path), mpGlobalProperties(new TInstrumentGlobalProperties()) {
  AddObservableMember(mName, MemberNameToElementName(TString(u"mName")), kXmlRead);
  AddNodeMember(mpGlobalProperties.Get(), MemberNameToElementName(TString(u"mpGlobalProperties")), kXmlRead);
  InitTypeName();
  XmlBinding().SetTypeName(TString(u"KorvaneInstrument"));
}

TKorvaneInstrumentMetaData::~TKorvaneInstrumentMetaData() = default;

TStringDeque TKorvaneInstrumentMetaData::GetComments() const { return mpGlobalProperties->CommentLines(); }
