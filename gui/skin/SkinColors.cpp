#include "gui/skin/SkinColors.h"

TSkinColors::TSkinColors() {
  AddObservableMember(mMain_Back, TString(u"Main_Back"), kXmlReadWrite);
  InitTypeName();
}

TSkinColors::~TSkinColors() = default;
