/*
 * Moves single parts of note and effect columns between lines, each part governed by its own mask
 * flag. Copies transfer the masked fields as they are, while note pastes also apply the mix rule
 * and an optional replacement instrument. A note paste reports which non-empty parts it wrote; the
 * caller gathers these reports, or whole columns, in a TPastedNoteParts over many rows. Once the
 * rows are done, Show reveals the matching columns of the target in one go.
 */
#include "model/pattern/PatternClipboardParts.h"

#include "model/pattern/PatternLineContainer.h"

namespace {

using TMask = TPatternSubColumnMask;

// The last note value that takes the replacement instrument in PasteNoteColumnParts; higher values
// keep the instrument they were copied with.
constexpr uint8_t kHighestRealNote = 119;

// Also into `written`, which starts empty and so holds only what the paste wrote.
template <class TValue>
void PasteValue(TValue& target, TValue& written, TValue source, bool masked, bool mix, TValue empty) {
  // Without mix an empty source value is written too, so a paste can erase. With mix it is passed
  // over: an empty volume leaves the target's volume standing.
  if (masked && !(mix && source == empty)) {
    target = source;
    written = source;
  }
}

}  // namespace

// Flags are only switched on, so one object can gather many columns. Either half of a sample
// effect is enough to count as filled.
void TPastedNoteParts::Add(const TPatternLineNoteColumn& column) {
  mInstrument |= column.mInstrument != TPatternLineNoteColumn::kEmptyInstrument;
  mVolume |= column.mVolume != TPatternLineNoteColumn::kEmptyVolPan;
  mPanning |= column.mPanning != TPatternLineNoteColumn::kEmptyVolPan;
  mDelay |= column.mDelay != TPatternLineNoteColumn::kEmptyDelay;
  mSampleEffect |= column.mEffectNumber != TPatternLineNoteColumn::kEmptyEffectNumber ||
                   column.mEffectValue != TPatternLineNoteColumn::kEmptyEffectValue;
}

void TPastedNoteParts::Merge(const TPastedNoteParts& other) {
  mInstrument |= other.mInstrument;
  mVolume |= other.mVolume;
  mPanning |= other.mPanning;
  mDelay |= other.mDelay;
  mSampleEffect |= other.mSampleEffect;
}

// Needs both the mask flag and a gathered value before it reveals a column, and calls a setter
// only for a column that is still hidden. For sample effects, one of the two effect flags is
// enough.
void TPastedNoteParts::Show(TPatternLineContainer& target, const TPatternSubColumnMask& mask) const {
  if (mask[TMask::kInstrument] && mInstrument && !target.InstrumentColumnIsVisible()) {
    target.SetInstrumentColumnIsVisible(true);
  }
  if (mask[TMask::kVolume] && mVolume && !target.VolumeColumnIsVisible()) {
    target.SetVolumeColumnIsVisible(true);
  }
  if (mask[TMask::kPanning] && mPanning && !target.PanningColumnIsVisible()) {
    target.SetPanningColumnIsVisible(true);
  }
  if (mask[TMask::kDelay] && mDelay && !target.DelayColumnIsVisible()) {
    target.SetDelayColumnIsVisible(true);
  }
  if ((mask[TMask::kEffectNumber] || mask[TMask::kEffectValue]) && mSampleEffect &&
      !target.SampleEffectsColumnIsVisible()) {
    target.SetSampleEffectsColumnIsVisible(true);
  }
}

void CopyNoteColumnParts(TPatternLineNoteColumn& target, const TPatternLineNoteColumn& source,
                         const TPatternSubColumnMask& mask) {
  if (mask[TMask::kNote]) target.mNote = source.mNote;
  if (mask[TMask::kInstrument]) target.mInstrument = source.mInstrument;
  if (mask[TMask::kVolume]) target.mVolume = source.mVolume;
  if (mask[TMask::kPanning]) target.mPanning = source.mPanning;
  if (mask[TMask::kDelay]) target.mDelay = source.mDelay;
  if (mask[TMask::kEffectNumber]) target.mEffectNumber = source.mEffectNumber;
  if (mask[TMask::kEffectValue]) target.mEffectValue = source.mEffectValue;
}

void CopyEffectColumnParts(TPatternLineEffectColumn& target, const TPatternLineEffectColumn& source,
                           const TPatternSubColumnMask& mask) {
  if (mask[TMask::kEffectNumber]) target.mNumber = source.mNumber;
  if (mask[TMask::kEffectValue]) target.mValue = source.mValue;
}

TPastedNoteParts PasteNoteColumnParts(TPatternLineNoteColumn& target, const TPatternLineNoteColumn& source,
                                      const TPatternSubColumnMask& mask, bool mix, int instrument) {
  using TColumn = TPatternLineNoteColumn;
  // The target may already hold values that this paste leaves alone, so the report is built from
  // this separate column, which receives just the values written.
  TColumn written;
  // The note itself says nothing about which columns to show.
  uint8_t pastedNote = TColumn::kEmptyNote;
  PasteValue(target.mNote, pastedNote, source.mNote, mask[TMask::kNote], mix, TColumn::kEmptyNote);
  // The source's note decides, even if the note itself is masked out. With instrument 3, note 48
  // takes 3 although its own instrument is empty, and mix then writes it because 3 is not an empty
  // value; note value 120 keeps what it had.
  const uint8_t sourceInstrument = instrument != -1 && source.mNote <= kHighestRealNote
                                       ? static_cast<uint8_t>(instrument)
                                       : source.mInstrument;
  PasteValue(target.mInstrument, written.mInstrument, sourceInstrument, mask[TMask::kInstrument], mix,
             TColumn::kEmptyInstrument);
  PasteValue(target.mVolume, written.mVolume, source.mVolume, mask[TMask::kVolume], mix, TColumn::kEmptyVolPan);
  PasteValue(target.mPanning, written.mPanning, source.mPanning, mask[TMask::kPanning], mix,
             TColumn::kEmptyVolPan);
  PasteValue(target.mDelay, written.mDelay, source.mDelay, mask[TMask::kDelay], mix, TColumn::kEmptyDelay);
  PasteValue(target.mEffectNumber, written.mEffectNumber, source.mEffectNumber, mask[TMask::kEffectNumber], mix,
             TColumn::kEmptyEffectNumber);
  PasteValue(target.mEffectValue, written.mEffectValue, source.mEffectValue, mask[TMask::kEffectValue], mix,
             TColumn::kEmptyEffectValue);
  TPastedNoteParts parts;
  parts.Add(written);
  return parts;
}

// There is no mix rule here: masked fields are overwritten even by empty values. Callers that mix
// have to test the source column for emptiness first and skip the call.
void PasteEffectParts(TCharacterPair& targetNumber, uint8_t& targetValue, TCharacterPair sourceNumber,
                      uint8_t sourceValue, const TPatternSubColumnMask& mask) {
  if (mask[TMask::kEffectNumber]) targetNumber = sourceNumber;
  if (mask[TMask::kEffectValue]) targetValue = sourceValue;
}
