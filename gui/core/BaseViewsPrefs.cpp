#include "gui/core/BaseViewsPrefs.h"

#include "document/NamingRules.h"

TBaseViewsPrefs::TBaseViewsPrefs() {
  AddObservableMember(mLockFocusToMiddleFrame, MemberNameToElementName(TString(u"mLockFocusToMiddleFrame")),
                      kXmlReadWrite);
  AddObservableMember(mPresetChooserDialogAutoClose,
                      MemberNameToElementName(TString(u"mPresetChooserDialogAutoClose")), kXmlReadWrite);
  AddObservableMember(mShowTooltips, MemberNameToElementName(TString(u"mShowTooltips")), kXmlReadWrite);
  AddObservableMember(mRightMouseButtonRepeatRate, MemberNameToElementName(TString(u"mRightMouseButtonRepeatRate")),
                      kXmlReadWrite);
  AddObservableMember(mLeftMouseButtonRepeatRate, MemberNameToElementName(TString(u"mLeftMouseButtonRepeatRate")),
                      kXmlReadWrite);
  AddObservableMember(mKeyboardRepeatRate, MemberNameToElementName(TString(u"mKeyboardRepeatRate")), kXmlReadWrite);
  InitTypeName();
}

TBaseViewsPrefs::~TBaseViewsPrefs() = default;
