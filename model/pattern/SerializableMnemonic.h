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

struct TPatternLineNote {
  using TValue = uint8_t;
  static constexpr TValue kEmpty = TPatternLineNoteColumn::kEmptyNote;
  static TString Display(TValue value) { return NoteMnemonic(value); }
  static TValue Parse(const TString& text, int& position) { return ParseNoteMnemonic(text, position); }
};

struct TPatternLineInstr {
  using TValue = uint8_t;
  static constexpr TValue kEmpty = TPatternLineNoteColumn::kEmptyInstrument;
  static TString Display(TValue value) { return InstrumentMnemonic(value); }
  static TValue Parse(const TString& text, int& position) { return ParseInstrumentMnemonic(text, position); }
};

struct TPatternLineVolPan {
  using TValue = TCharacterPair;
  static constexpr TValue kEmpty = TPatternLineNoteColumn::kEmptyVolPan;
  static TString Display(TValue value) { return VolPanMnemonic(value); }
  static TValue Parse(const TString& text, int& position) { return ParseVolPanMnemonic(text, position); }
};

struct TPatternLineDelay {
  using TValue = uint8_t;
  static constexpr TValue kEmpty = TPatternLineNoteColumn::kEmptyDelay;
  static TString Display(TValue value) { return DelayMnemonic(value); }
  static TValue Parse(const TString& text, int& position) { return ParseDelayMnemonic(text, position); }
};

struct TPatternLineEffectNumber {
  using TValue = TCharacterPair;
  static constexpr TValue kEmpty = TPatternLineNoteColumn::kEmptyEffectNumber;
  static TString Display(TValue value) { return EffectNumberMnemonic(value); }
  static TValue Parse(const TString& text, int& position) {
    return ParseEffectNumberMnemonic(text, position);
  }
};

struct TPatternLineEffectValue {
  using TValue = uint8_t;
  static constexpr TValue kEmpty = TPatternLineNoteColumn::kEmptyEffectValue;
  static TString Display(TValue value) { return EffectValueMnemonic(value); }
  static TValue Parse(const TString& text, int& position) { return ParseEffectValueMnemonic(text, position); }
};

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
