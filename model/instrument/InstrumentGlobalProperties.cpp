#include "model/instrument/InstrumentGlobalProperties.h"

#include "document/NamingRules.h"
#include "model/instrument/KorvaneInstrument.h"

#include <array>

namespace {

TString GlobalPropertiesElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

}  // namespace

TObservableEnumBase::TNames TEnumValueNames<TNoteScale::TScaleType>::Names() {
  static const std::array<const char*, kNumberOfScaleTypes> kScaleNames = [] {
    std::array<const char*, kNumberOfScaleTypes> names{};
    const auto table = ScaleTable();
    for (int i = 0; i < kNumberOfScaleTypes; ++i) {
      names[i] = table[i].mName;
    }
    return names;
  }();
  return kScaleNames;
}

TInstrumentGlobalProperties::TInstrumentGlobalProperties() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mCurrentlyMappedMacro, GlobalPropertiesElement(u"mCurrentlyMappedMacro"), 0);
  AddObservableMember(mMacrosVisible, GlobalPropertiesElement(u"mMacrosVisible"), kXmlReadWrite);
  AddObservableMember(mVolume, GlobalPropertiesElement(u"mVolume"), kSavedAndUndone);
  AddObservableMember(mTranspose, GlobalPropertiesElement(u"mTranspose"), kSavedAndUndone);
  AddObservableMember(mMtsEspTuning, GlobalPropertiesElement(u"mMtsEspTuning"), kSavedAndUndone);
  AddObservableListMember(mTuning, GlobalPropertiesElement(u"mTuning"), kSavedAndUndone);
  AddObservableMember(mTuningName, GlobalPropertiesElement(u"mTuningName"), kSavedAndUndone);
  AddObservableMember(mScale, GlobalPropertiesElement(u"mScale"), kSavedAndUndone);
  AddObservableMember(mScaleKey, GlobalPropertiesElement(u"mScaleKey"), kSavedAndUndone);
  AddObservableMember(mQuantize, GlobalPropertiesElement(u"mQuantize"), kSavedAndUndone);
  AddObservableMember(mMonophonic, GlobalPropertiesElement(u"mMonophonic"), kSavedAndUndone);
  AddObservableMember(mMonophonicGlide, GlobalPropertiesElement(u"mMonophonicGlide"), kSavedAndUndone);
  AddObservableListMember(mComments, GlobalPropertiesElement(u"mComments"), kSavedAndUndone);
  AddObservableMember(mShowCommentsAfterLoading, GlobalPropertiesElement(u"mShowCommentsAfterLoading"),
                      kXmlReadWrite);
  AddObservableMember(mBeatsPerMin, GlobalPropertiesElement(u"mBeatsPerMin"), kXmlReadWrite);
  InitTypeName();
}

TInstrumentGlobalProperties::~TInstrumentGlobalProperties() = default;

TKorvaneInstrument* TInstrumentGlobalProperties::GetInstrument() const { return FindOwningInstrument(this); }

TStringDeque TInstrumentGlobalProperties::CommentLines() const {
  TStringDeque lines;
  for (int i = 0; i < mComments.Count(); ++i) {
    lines.push_back(mComments.At(i)->Value());
  }
  return lines;
}
