#include "model/song/RecordManager.h"

#include "document/NamingRules.h"

TRecordManager::TRecordManager() {
  // Recorded for undo too: the track operations move it inside their undo steps, and undoing
  // one must bring the track it named back with it.
  AddObservableMember(mLinkedTrackIndex, MemberNameToElementName(TString(u"mLinkedTrackIndex")),
                      kXmlReadWrite | kUndoable);
  InitTypeName();
}

TRecordManager::~TRecordManager() = default;
