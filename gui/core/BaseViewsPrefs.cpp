#include "gui/core/BaseViewsPrefs.h"

#include "document/NamingRules.h"

TBaseViewsPrefs::TBaseViewsPrefs() {
  AddObservableMember(mLockFocusToMiddleFrame, MemberNameToElementName(TString(u"mLockFocusToMiddleFrame")),
                      kXmlReadWrite);
  AddObservableMember(mPresetChooserDialogAutoClose,
                      MemberNameToElementName(TString(u"mPresetChooserDialogAutoClose")), kXmlReadWrite);
  InitTypeName();
}

TBaseViewsPrefs::~TBaseViewsPrefs() = default;
