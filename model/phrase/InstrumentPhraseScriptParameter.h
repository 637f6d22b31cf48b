#pragma once

// TInstrumentPhraseScriptParameter: an input parameter that a compiled phrase script declares,
// a device parameter of the phrase's script device, so that macros and MIDI mappings drive it.
// It is made from the descriptor the player reports (TPhraseScriptParameterInfo) and stores
// what it was made from (type, polarity, identifier, name, range, default and the names of its
// steps), so that a document brings it back as it was: after construction, loading and undo
// it hands those to the parameter and picks its value converter (Ramped: a number over the
// range; Quantized with step names: their names; else the type's default converter).
//
// Descriptor types: 0 a switch, 1 and 3 quantized, any other ramped. A range with maximum =
// -minimum is bipolar. Capability flags 12: MIDI- and macro-mappable, not automatable.
//
// GUI thread, like the script device that holds it.

#include "base/text/String.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "model/devices/FilterDeviceParameter.h"

#include <cstdint>
#include <string>
#include <vector>

// The descriptor of one input parameter as the player reports it, filled from an entry of the
// pattern library's parameter set: texts cut to 64 and 128 characters.
struct TPhraseScriptParameterInfo {
  static constexpr int kIdentifierCapacity = 65;
  static constexpr int kNameCapacity = 129;

  TPhraseScriptParameterInfo();
  // The identifier, name and step names cut to their capacities.
  TPhraseScriptParameterInfo(const char* identifier, const char* name, int32_t type, double minimum, double maximum,
                             double defaultValue, const std::vector<std::string>& stringValues = {});

  char mIdentifier[kIdentifierCapacity];
  char mName[kNameCapacity];
  int32_t mType = 2;
  double mMinimum = 0.0;
  double mMaximum = 1.0;
  double mDefault = 0.0;
  std::vector<std::string> mStringValues;
};

class TInstrumentPhraseScriptParameter : public TFilterDeviceParameter {
public:
  // Flags of a script parameter: MIDI- and macro-mappable (4 + 8).
  static constexpr int kScriptParameterFlags = kFlagMidiMappable | kFlagMacroMappable;

  // What documents are read into: the placeholder descriptor "N/A", type 2, 0 to 1.
  TInstrumentPhraseScriptParameter();
  explicit TInstrumentPhraseScriptParameter(const TPhraseScriptParameterInfo& info);

  void OnAfterLoading(bool succeeded) override;
  void OnEndUndoRedo() override;

  // The parameter type of a descriptor type.
  static TParameterType TypeOfKind(int kind) {
    return kind == 0 ? kSwitch : (kind == 1 || kind == 3) ? kQuantized : kRamped;
  }
  const TString& Identifier() const { return mIdentifier.Value(); }

  TObservableEnum<TParameterType> mType{kRamped};
  TObservableEnum<TParameterPolarity> mPolarity{kUnipolar};
  TObservableBaseType<TString> mIdentifier;
  TObservableBaseType<TRange<float>> mRange{TRange<float>(0.0f, 1.0f)};
  TObservableBaseType<float> mDefaultValue{0.0f};
  TObservableList<TObservableBaseType<TString>> mStringValues;

private:
  // The stored settings become the parameter's, with the converter that fits them.
  void ApplyStoredSettings();
};
