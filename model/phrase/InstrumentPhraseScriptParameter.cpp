/*
 * Turns the descriptor of a script's input parameter into a device parameter, and derives the
 * parameter's behaviour from stored members. The descriptor's constructors cut the texts to fixed
 * capacities. The parameter's constructor copies the descriptor into observable members, registers
 * them as saved and undoable, and ends with ApplyStoredSettings. Loading and undo bring back those
 * members, so both hooks call ApplyStoredSettings again after the base class has finished.
 */
#include "model/phrase/InstrumentPhraseScriptParameter.h"

#include "base/core/Ptr.h"
#include "document/NamingRules.h"
#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/ValueConverter.h"
#include "model/devices/DeviceParameterConverters.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies at most capacity - 1 characters and ends the text.
void CopyScriptParameterText(char* target, int capacity, const char* source) {
  // A null source counts as empty text. An identifier of 70 bytes going into the 65-byte buffer
  // keeps its first 64, which leaves room for the terminator.
  const std::size_t length = source ? std::min(std::strlen(source), static_cast<std::size_t>(capacity - 1)) : 0;
  if (length > 0) {
    std::memcpy(target, source, length);
  }
  target[length] = '\0';
}

TString ScriptParameterUtf8(const char* text) { return TString(text, TString::kEncodingUtf8); }

}  // namespace

// The empty name makes the parameter's constructor show the identifier instead; type, range and
// default keep their initializers.
TPhraseScriptParameterInfo::TPhraseScriptParameterInfo() {
  CopyScriptParameterText(mIdentifier, kIdentifierCapacity, "N/A");
  mName[0] = '\0';
}

TPhraseScriptParameterInfo::TPhraseScriptParameterInfo(const char* identifier, const char* name, int32_t type,
                                                       double minimum, double maximum, double defaultValue,
                                                       const std::vector<std::string>& stringValues)
    : mType(type), mMinimum(minimum), mMaximum(maximum), mDefault(defaultValue) {
  CopyScriptParameterText(mIdentifier, kIdentifierCapacity, identifier);
  CopyScriptParameterText(mName, kNameCapacity, name);
  // These strings have no fixed buffer, but they get the same limit of 128 bytes as the name.
  for (const std::string& value : stringValues) {
    mStringValues.push_back(value.substr(0, kNameCapacity - 1));
  }
}

TInstrumentPhraseScriptParameter::TInstrumentPhraseScriptParameter()
    : TInstrumentPhraseScriptParameter(TPhraseScriptParameterInfo()) {}

TInstrumentPhraseScriptParameter::TInstrumentPhraseScriptParameter(const TPhraseScriptParameterInfo& info)
    : TFilterDeviceParameter(ScriptParameterUtf8(info.mIdentifier),
                             TRange<float>(static_cast<float>(info.mMinimum), static_cast<float>(info.mMaximum)),
                             static_cast<float>(info.mDefault), TypeOfKind(info.mType),
                             info.mMaximum == -info.mMinimum ? kBipolar : kUnipolar, kDeviceOnly) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  // The base constructor already received these values; they are stored again because
  // ApplyStoredSettings reads the members and never the descriptor.
  mType.SetEnumValue(TypeOfKind(info.mType));
  // Symmetry is an exact comparison: -1 to 1 is bipolar, 0 to 1 and -1 to 2 are unipolar.
  mPolarity.SetEnumValue(info.mMaximum == -info.mMinimum ? kBipolar : kUnipolar);
  mIdentifier = ScriptParameterUtf8(info.mIdentifier);
  DisplayName() = info.mName[0] != '\0' ? ScriptParameterUtf8(info.mName) : mIdentifier.Value();
  mRange = TRange<float>(static_cast<float>(info.mMinimum), static_cast<float>(info.mMaximum));
  mDefaultValue = static_cast<float>(info.mDefault);
  for (const std::string& value : info.mStringValues) {
    mStringValues.Append(ScriptParameterUtf8(value.c_str()));
  }
  AddObservableMember(mType, LUMBO_MEMBER_ELEMENT_NAME(mType), kSavedAndUndone);
  AddObservableMember(mPolarity, LUMBO_MEMBER_ELEMENT_NAME(mPolarity), kSavedAndUndone);
  AddObservableMember(mIdentifier, LUMBO_MEMBER_ELEMENT_NAME(mIdentifier), kSavedAndUndone);
  RegisterNameMember();
  AddObservableMember(mRange, LUMBO_MEMBER_ELEMENT_NAME(mRange), kSavedAndUndone);
  AddObservableMember(mDefaultValue, LUMBO_MEMBER_ELEMENT_NAME(mDefaultValue), kSavedAndUndone);
  AddObservableListMember(mStringValues, LUMBO_MEMBER_ELEMENT_NAME(mStringValues), kSavedAndUndone);
  // Replaces the kDeviceOnly that the base was constructed with.
  SetFlags(kScriptParameterFlags);
  InitTypeName();
  ApplyStoredSettings();
}

void TInstrumentPhraseScriptParameter::OnAfterLoading(bool succeeded) {
  TFilterDeviceParameter::OnAfterLoading(succeeded);
  ApplyStoredSettings();
}

// Undo restores the registered members only through their values; the converter built from them is
// no member here and has to be built anew.
void TInstrumentPhraseScriptParameter::OnEndUndoRedo() {
  TFilterDeviceParameter::OnEndUndoRedo();
  ApplyStoredSettings();
}

// Reads nothing but the stored members, so it can be repeated at will and gives the same result
// after construction, loading and undo.
void TInstrumentPhraseScriptParameter::ApplyStoredSettings() {
  SetParameterType(mType.EnumValue());
  SetPolarity(mPolarity.EnumValue());
  SetValueRange(mRange.Value());
  SetDefaultValue(mDefaultValue.Value());
  if (mType.EnumValue() == kRamped) {
    SetValueConverter(TPtr<TValueConverter<float>>(new TValueConverter<float>(
        mRange.Value(), TString(), TString(), TString(u"%.3f"), TString(u"%g"))));
  } else if (mType.EnumValue() == kQuantized && mStringValues.Count() > 0) {
    // The names go in by list order, so the order of mStringValues decides which step shows which
    // name.
    TStringDeque names;
    for (int i = 0; i < mStringValues.Count(); ++i) {
      names.push_back(mStringValues.At(i)->Value());
    }
    SetValueConverter(TPtr<TValueConverter<float>>(new TEnumValueConverter<float>(names)));
  } else {
    // The shared converter of the type; this parameter already counts for the table.
    TDeviceParameterConverters* converters = TDeviceParameterConverters::Acquire();
    SetValueConverter(converters->ConverterOfType(mType.Value()));
    // Balances the Acquire above; the table is needed here only for the lookup.
    TDeviceParameterConverters::Release(converters);
  }
}
