/*
 * Registers two read-only members, the name and the global properties; once an instrument document
 * is loaded, the comment lines come straight from those properties.
 */
#include "model/instrument/KorvaneInstrumentMetaData.h"

#include "document/NamingRules.h"
#include "document/XmlDocument.h"
#include "model/instrument/InstrumentGlobalProperties.h"

TKorvaneInstrumentMetaData::TKorvaneInstrumentMetaData(const TString& path)
    : mPath(path), mpGlobalProperties(new TInstrumentGlobalProperties()) {
  AddObservableMember(mName, LUMBO_MEMBER_ELEMENT_NAME(mName), kXmlRead);
  AddNodeMember(mpGlobalProperties.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpGlobalProperties), kXmlRead);
  InitTypeName();
  // Matches the root element of instrument documents, which differs from this class's name.
  XmlBinding().SetTypeName(TString(u"KorvaneInstrument"));
}

TStringDeque TKorvaneInstrumentMetaData::GetComments() const { return mpGlobalProperties->CommentLines(); }
