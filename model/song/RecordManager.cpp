#include "model/song/RecordManager.h"

#include "document/NamingRules.h"

TRecordManager::TRecordManager() {
  AddObservableMember(mLinkedTrackIndex, MemberNameToElementName(TString(u"mLinkedTrackIndex")),
                      kXmlReadWrite);
  InitTypeName();
}

TRecordManager::~TRecordManager() = default;
