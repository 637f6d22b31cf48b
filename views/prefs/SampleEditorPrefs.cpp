#include "views/prefs/SampleEditorPrefs.h"

#include "document/NamingRules.h"

TSampleEditorPrefs::TSampleEditorPrefs() {
  AddObservableMember(mRenderSampleFxUseTrackDsps, MemberNameToElementName(TString(u"mRenderSampleFxUseTrackDsps")), kXmlReadWrite);
  InitTypeName();
}

TSampleEditorPrefs::~TSampleEditorPrefs() = default;
