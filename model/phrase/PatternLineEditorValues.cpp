// Clear, randomize and humanize: operations that change each selected value on its own.

#include "base/system/RuntimeRandom.h"
#include "dsp/DspRounding.h"
#include "model/phrase/PatternLineEditor.h"
#include "model/phrase/PatternLineEditorParts.h"

#include <algorithm>

using namespace PatternLineEditorParts;

namespace {

constexpr int kRandomStep = 16;
constexpr int kEmptyPanningStart = 0x40;
constexpr int kHighestByte = 255;

// Integer division drops the remainder, so 37 becomes 2 * 16 = 32, 127 becomes 112, and a value
// from 0 to 15 becomes 0.
int QuantizedToStep(int value) { return value / kRandomStep * kRandomStep; }

// An empty effect number has no amount to change and a protected one must keep its value, so both
// are passed over.
bool HoldsAmount(TCharacterPair number) {
  return number != TPatternLineEffectColumn::kEmptyNumber && !IsProtectedEffectNumber(number);
}

// The setter is called only while the column is hidden, so a walk over many lines does not repeat
// it for a column already shown.
void ShowVolume(TPatternLineContainer& container) {
  if (!container.VolumeColumnIsVisible()) container.SetVolumeColumnIsVisible(true);
}
void ShowPanning(TPatternLineContainer& container) {
  if (!container.PanningColumnIsVisible()) container.SetPanningColumnIsVisible(true);
}
void ShowDelay(TPatternLineContainer& container) {
  if (!container.DelayColumnIsVisible()) container.SetDelayColumnIsVisible(true);
}
void ShowSampleEffects(TPatternLineContainer& container) {
  if (!container.SampleEffectsColumnIsVisible()) container.SetSampleEffectsColumnIsVisible(true);
}

// Works on a copy of the column, clears the parts set in the mask and writes the whole column
// back. The context is not read, so the clear operation can pass null.
void ClearColumn(TPatternLineContainer&, TPatternLine& line, int column, TPatternLineEditor::TColumnKind kind,
                 void*, const TMask& mask) {
  if (kind == TPatternLineEditor::kNoteColumn) {
    TPatternLineNoteColumn cleared = line.NoteColumn(column);
    // Relies on the mask's parts being numbered in a row from the note to the effect value.
    for (int part = TMask::kNote; part <= TMask::kEffectValue; ++part) {
      if (mask[part]) ClearNotePart(cleared, part);
    }
    line.SetNoteColumn(column, cleared, false);
  } else {
    TPatternLineEffectColumn cleared = line.EffectColumn(column);
    for (int part = TMask::kEffectNumber; part <= TMask::kEffectValue; ++part) {
      if (mask[part]) ClearEffectPart(cleared, part);
    }
    line.SetEffectColumn(column, cleared, false);
  }
}

// How a value changes: randomize draws a new one, humanize moves the old one.
struct TValueChange {
  virtual ~TValueChange() = default;
  // A new volume or panning level from the old one; `hasLevel` false for an empty one under a
  // real note (humanize only).
  virtual int Level(int old, bool hasLevel, int emptyStart) const = 0;
  virtual int Delay(int old) const = 0;
  virtual int Amount(int old) const = 0;
  virtual int FourteenBits(int old) const = 0;
  // Whether an empty volume or panning under a real note counts, and an empty delay under a
  // note.
  virtual bool TakesEmptyUnderNote() const = 0;
};

struct TRandomize final : TValueChange {
  // For a non-negative draw the remainder is 0 to 127, so the result is one of the eight steps 0,
  // 16 and so on up to 112.
  int Level(int, bool, int) const override { return QuantizedToStep(RuntimeRandom() % 128); }
  // The lower bound applies before the rounding, so a draw of 5 gives 16 and not 0; the highest
  // remainder, 254, gives 240.
  int Delay(int) const override { return QuantizedToStep(std::max(16, RuntimeRandom() % 255)); }
  int Amount(int) const override { return QuantizedToStep(RuntimeRandom() % 255); }
  int FourteenBits(int) const override { return QuantizedToStep(RuntimeRandom() % 16383); }
  bool TakesEmptyUnderNote() const override { return false; }
};

struct THumanize final : TValueChange {
  explicit THumanize(int amount) : mAmount(amount) {}
  // The range is centred on zero: with an amount of 3 the remainder by 7 is 0 to 6, which gives -3
  // to 3. An amount of 0 takes the remainder by 1 and gives 0.
  int Offset() const { return RuntimeRandom() % (2 * mAmount + 1) - mAmount; }
  int Level(int old, bool hasLevel, int emptyStart) const override {
    return std::clamp((hasLevel ? old : emptyStart) + Offset(), 0, kHighestPlainVolume);
  }
  int Delay(int old) const override { return std::clamp(old + Offset(), 0, kHighestByte); }
  int Amount(int old) const override { return std::clamp(old + Offset(), 0, kHighestByte); }
  int FourteenBits(int old) const override { return std::clamp(old + Offset(), 0, kHighestFourteenBitValue); }
  bool TakesEmptyUnderNote() const override { return true; }
  int mAmount;
};

// A volume or panning: a level is changed, an empty one under a real note only by humanize.
bool ChangeLevel(const TValueChange& change, TCharacterPair& value, bool realNote, int emptyStart) {
  // A value that IsVolPanCommand accepts is no level and stays as it is, unless it is the empty
  // value under a real note and the change takes those; humanize then starts from emptyStart
  // instead of the parsed byte.
  const bool hasLevel = !IsVolPanCommand(value);
  const bool emptyUnderNote =
      change.TakesEmptyUnderNote() && value == TPatternLineNoteColumn::kEmptyVolPan && realNote;
  if (!hasLevel && !emptyUnderNote) {
    return false;
  }
  value = HexByteCharacterPair(change.Level(ParsedByte(value), hasLevel, emptyStart));
  return true;
}

// Serves both randomize and humanize: the context must point to the TValueChange whose virtual
// methods compute the new values.
void ChangeColumn(TPatternLineContainer& container, TPatternLine& line, int column,
                  TPatternLineEditor::TColumnKind kind, void* context, const TMask& mask) {
  const TValueChange& change = *static_cast<const TValueChange*>(context);
  if (kind == TPatternLineEditor::kEffectColumn) {
    if (!mask[TMask::kEffectValue]) {
      return;
    }
    TPatternLineEffectColumn changed = line.EffectColumn(column);
    // This test comes first because such a line is changed as one fourteen-bit number, not as a
    // plain effect amount.
    if (IsMidiLineOf(container, line, column, '1')) {
      SetFourteenBitValue(changed, change.FourteenBits(FourteenBitValue(changed)));
    } else if (HoldsAmount(changed.mNumber)) {
      changed.mValue = static_cast<uint8_t>(change.Amount(changed.mValue));
    }
    line.SetEffectColumn(column, changed, false);
    return;
  }
  TPatternLineNoteColumn changed = line.NoteColumn(column);
  const bool realNote = IsRealNote(changed.mNote);
  // The mask is tested first because ChangeLevel writes straight into the copied column, and a
  // part outside the mask must not reach it. An empty volume starts at the top of the clamped
  // range, so humanize can only keep or lower it from there.
  if (mask[TMask::kVolume] && ChangeLevel(change, changed.mVolume, realNote, kHighestPlainVolume)) {
    ShowVolume(container);
  }
  // An empty panning starts at 0x40, so an offset of -3 stores 61.
  if (mask[TMask::kPanning] && ChangeLevel(change, changed.mPanning, realNote, kEmptyPanningStart)) {
    ShowPanning(container);
  }
  // Humanize takes an empty delay under whatever note entry is not empty, a wider test than the
  // real note asked for the levels. Randomize redraws only a delay that is already there.
  const bool delayCounts = changed.mDelay != TPatternLineNoteColumn::kEmptyDelay ||
                           (change.TakesEmptyUnderNote() && changed.mNote != TPatternLineNoteColumn::kEmptyNote);
  if (mask[TMask::kDelay] && delayCounts) {
    changed.mDelay = static_cast<uint8_t>(change.Delay(changed.mDelay));
    ShowDelay(container);
  }
  if (mask[TMask::kEffectValue] && HoldsAmount(changed.mEffectNumber)) {
    changed.mEffectValue = static_cast<uint8_t>(change.Amount(changed.mEffectValue));
    ShowSampleEffects(container);
  }
  line.SetNoteColumn(column, changed, false);
}

}  // namespace

void TPatternLineEditor::ClearPatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts) {
  NameUndoStep(u"Clear Pattern Lines");
  ForEachSelectedColumn(iterator, &ClearColumn, kNoteAndEffectColumns, nullptr, parts);
}

void TPatternLineEditor::RandomizePatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts) {
  NameUndoStep(u"Randomize Pattern Lines");
  TRandomize change;
  ForEachSelectedColumn(iterator, &ChangeColumn, kNoteAndEffectColumns, &change, parts);
}

void TPatternLineEditor::HumanizePatternLines(int numerator, int denominator, const TLineIterator& iterator,
                                              const TPatternSubColumnMask& parts) {
  NameUndoStep(u"Humanize Pattern Lines");
  // A zero denominator or a negative amount moves nothing rather than dividing by zero.
  if (denominator == 0) {
    return;
  }
  // The amount is the rounded quotient: 9 over 4 is 2.25, so values move by -2 to 2. Raising a
  // negative quotient to 0 keeps the divisor in Offset at 1 or more.
  THumanize change(std::max(0, RoundToInt(static_cast<double>(numerator) / denominator)));
  ForEachSelectedColumn(iterator, &ChangeColumn, kNoteAndEffectColumns, &change, parts);
}
