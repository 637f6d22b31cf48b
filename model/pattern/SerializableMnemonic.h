#pragma once

// TSerializableMnemonic<TField>: one field of a pattern line as a serialisable value, the
// form in which the node form of a line carries its fields into XML. Its text is the empty
// text for the field's empty value (a document never holds "---" or ".."), else the field's
// mnemonic ("C-4", "OFF", "3A"); reading takes the field's mnemonic, the empty text and the
// display form of the empty field alike giving the empty value. Changes notify 2 and 3.
//
// The field kinds: TPatternLineNote, TPatternLineInstr, TPatternLineVolPan (volume and
// panning), TPatternLineDelay, TPatternLineEffectNumber, TPatternLineEffectValue.

#include "base/text/String.h"
#include "document/Serializable.h"
#include "model/pattern/CharacterPair.h"
#include "model/pattern/PatternLineMnemonics.h"
#include "model/pattern/PatternLineNoteColumn.h"

#include <cstdint>

// A field kind: its value type, empty value and mnemonic functions.
template <class TFieldValue, TFieldValue kEmptyValue, TString (*kDisplay)(TFieldValue),
          TFieldValue (*kParse)(const TString&, int&)>
struct TPatternLineField {
  using TValue = TFieldValue;
  static constexpr TValue kEmpty = kEmptyValue;
  static TString Display(TValue value) { return kDisplay(value); }
  static TValue Parse(const TString& text, int& position) { return kParse(text, position); }
};

struct TPatternLineNote
    : TPatternLineField<uint8_t, TPatternLineNoteColumn::kEmptyNote, &NoteMnemonic, &ParseNoteMnemonic> {};
struct TPatternLineInstr : TPatternLineField<uint8_t, TPatternLineNoteColumn::kEmptyInstrument,
                                             &InstrumentMnemonic, &ParseInstrumentMnemonic> {};
struct TPatternLineVolPan : TPatternLineField<TCharacterPair, TPatternLineNoteColumn::kEmptyVolPan,
                                              &VolPanMnemonic, &ParseVolPanMnemonic> {};
struct TPatternLineDelay
    : TPatternLineField<uint8_t, TPatternLineNoteColumn::kEmptyDelay, &DelayMnemonic, &ParseDelayMnemonic> {};
struct TPatternLineEffectNumber
    : TPatternLineField<TCharacterPair, TPatternLineNoteColumn::kEmptyEffectNumber, &EffectNumberMnemonic,
                        &ParseEffectNumberMnemonic> {};
struct TPatternLineEffectValue : TPatternLineField<uint8_t, TPatternLineNoteColumn::kEmptyEffectValue,
                                                   &EffectValueMnemonic, &ParseEffectValueMnemonic> {};

template <class TField>
class TSerializableMnemonic : public TSerializable {
public:
  using TValue = typename TField::TValue;

  TValue Value() const { return mValue; }
  // Notifies 2 and 3 around a change; nothing for an equal value.
  void SetValue(TValue value) {
    if (value == mValue) {
      return;
    }
    Notify(kWillChange);
    mValue = value;
    Notify(kDidChange);
  }
  bool IsEmpty() const { return mValue == TField::kEmpty; }

  bool IsPlainText() const override { return true; }
  TString ToString() const override { return IsEmpty() ? TString() : TField::Display(mValue); }
  void FromString(const TString& text) override {
    if (text.IsEmpty()) {
      SetValue(TField::kEmpty);
      return;
    }
    int position = 0;
    SetValue(TField::Parse(text, position));
  }

private:
  TValue mValue = TField::kEmpty;
};
