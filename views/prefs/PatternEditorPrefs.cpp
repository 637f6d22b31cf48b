#include "views/prefs/PatternEditorPrefs.h"

#include "document/NamingRules.h"

TPatternEditorPrefs::TPatternEditorPrefs() {
  AddObservableMember(mPatternHSpacing, MemberNameToElementName(TString(u"mPatternHSpacing")), kXmlReadWrite);
  AddObservableMember(mPatternVSpacing, MemberNameToElementName(TString(u"mPatternVSpacing")), kXmlReadWrite);
  AddObservableMember(mPatternFont, MemberNameToElementName(TString(u"mPatternFont")), kXmlReadWrite);
  InitTypeName();
}

TPatternEditorPrefs::~TPatternEditorPrefs() = default;
