// Interpolate: the values between the first and last selected line follow a curve from the
// first line's value to the last's.

#include "dsp/DspRounding.h"
#include "model/phrase/PatternLineEditor.h"
#include "model/phrase/PatternLineEditorParts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace PatternLineEditorParts;

namespace {

// The offset from the first value at step i of `count` lines for a difference d; 0 at the
// first line and d at the last for every curve.
double CurveOffset(int curve, int i, int count, double difference) {
  const double position = static_cast<double>(i) / (count - 1);
  switch (curve) {
    case 1:
      return std::log(1.0 + position * (std::numbers::e - 1.0)) * difference;
    case 2:
      return (std::exp2(position) - 1.0) * difference;
    default:
      // Multiplied first, so that whole steps stay whole before truncation.
      return i * difference / (count - 1);
  }
}

// The curve and line count of one run, shared by every column of a block. `i` counts from the
// first selected line, not from the container's row 0.
struct TSpan {
  int mCurve;
  int mCount;
  int Value(int i, int first, int last) const {
    // The first value is added before truncation, so falling runs truncate the final value and not
    // the offset. From 10 to 0 over 4 lines, step 1 is 10 - 3.33 = 6.67, stored as 6; truncating
    // the offset first would give 7.
    return TruncateToInt(CurveOffset(mCurve, i, mCount, last - first) + first);
  }
};

// A volume or panning between two values: a level follows its bytes, a command its digit
// with the first line's letter. Nothing when either end is empty, or only one is a command
// of a different letter.
struct TLevelRun {
  // Stays false when the constructor returns early; At() is meaningful only when it is true, so
  // callers test it first.
  bool mActive = false;
  bool mCommand = false;
  char mLetter = 0;
  int mFirst = 0;
  int mLast = 0;

  TLevelRun(TCharacterPair first, TCharacterPair last) {
    const TCharacterPair empty = TPatternLineNoteColumn::kEmptyVolPan;
    if (first == empty || last == empty) {
      return;
    }
    // Two plain levels skip this test and may differ in their first digit. As soon as one end is a
    // command, the first characters must match: "C2" to "C6" runs, "C2" to "40" does not.
    if ((IsVolPanCommand(first) || IsVolPanCommand(last)) && FirstCharacter(first) != FirstCharacter(last)) {
      return;
    }
    mActive = true;
    mCommand = IsVolPanCommand(first);
    mLetter = FirstCharacter(first);
    // For a command only the low digit takes part, so "C2" to "C6" runs from 2 to 6 and At() puts
    // the letter back. A level uses its whole byte: "40" to "80" runs from 64 to 128, and step 1
    // of 5 linear lines is 80, written as "50".
    mFirst = IsVolPanCommand(first) ? ParsedByte(first) & 0x0F : ParsedByte(first);
    mLast = IsVolPanCommand(last) ? ParsedByte(last) & 0x0F : ParsedByte(last);
  }
  TCharacterPair At(const TSpan& span, int i) const {
    const int value = span.Value(i, mFirst, mLast);
    if (mCommand) {
      constexpr char kDigits[] = "0123456789ABCDEF";
      // The clamp keeps the index inside the sixteen digits.
      return MakeCharacterPair(mLetter, kDigits[std::clamp(value, 0, 15)]);
    }
    return HexByteCharacterPair(value & 0xFF);
  }
};

// Handles one note column over the lines [first, end). Notes and instruments are left alone;
// volume, panning, delay and the column's own effect are each decided separately from the two end
// lines.
void InterpolateNoteColumn(TPatternLineContainer& container, int column, const TMask& mask, int first, int end,
                           const TSpan& span) {
  // Both ends are copied before the loops, which also rewrite the first and last line; the curve
  // must not read values it has already replaced.
  const TPatternLineNoteColumn start = container.GetLine(first).NoteColumn(column);
  const TPatternLineNoteColumn stop = container.GetLine(end - 1).NoteColumn(column);
  const TLevelRun volume(start.mVolume, stop.mVolume);
  const TLevelRun panning(start.mPanning, stop.mPanning);
  const bool volumes = mask[TMask::kVolume] && volume.mActive;
  const bool pannings = mask[TMask::kPanning] && panning.mActive;
  // Unlike volume and panning, a delay of 0 is a usable end, so one non-zero end is enough: 0 to
  // 128 over 5 linear lines gives 0, 32, 64, 96, 128. With both at 0 nothing runs, and delays on
  // the lines between stay.
  const bool delays = mask[TMask::kDelay] && (start.mDelay > 0 || stop.mDelay > 0);
  if (volumes || pannings || delays) {
    for (int i = 0; i < span.mCount; ++i) {
      // The line is read afresh at each step, so its other columns and the unmasked parts keep
      // their values.
      TPatternLine line = container.GetLine(first + i);
      TPatternLineNoteColumn changed = line.NoteColumn(column);
      if (volumes) changed.mVolume = volume.At(span, i);
      if (pannings) changed.mPanning = panning.At(span, i);
      if (delays) changed.mDelay = static_cast<uint8_t>(std::clamp(span.Value(i, start.mDelay, stop.mDelay), 0, 255));
      line.SetNoteColumn(column, changed, false);
      container.SetLine(first + i, line, false);
    }
  }
  // Needs the same non-empty effect number at both ends. The number is then written to every line
  // of the run, replacing other effects in this column between the ends, though only the value
  // part has to be masked.
  if (mask[TMask::kEffectValue] && start.mEffectNumber == stop.mEffectNumber &&
      start.mEffectNumber != TPatternLineNoteColumn::kEmptyEffectNumber) {
    for (int i = 0; i < span.mCount; ++i) {
      // Reads the line again, so the volumes, pannings and delays stored by the loop above are
      // kept.
      TPatternLine line = container.GetLine(first + i);
      TPatternLineNoteColumn changed = line.NoteColumn(column);
      changed.mEffectNumber = start.mEffectNumber;
      changed.mEffectValue =
          static_cast<uint8_t>(std::clamp(span.Value(i, start.mEffectValue, stop.mEffectValue), 0, 255));
      line.SetNoteColumn(column, changed, false);
      container.SetLine(first + i, line, false);
    }
  }
}

// Tries the three MIDI commands first and an ordinary effect last, and leaves the column alone
// when none fits both ends. The order matters because on a MIDI line the number field can hold
// data, such as a bend's upper bits, and need not be equal at both ends.
void InterpolateEffectColumn(TPatternLineContainer& container, int column, int first, int end, const TSpan& span) {
  // Whole copies of the end lines: `start` and `stop` are read from them at every step, while the
  // loops overwrite the same rows in the container.
  const TPatternLine startLine = container.GetLine(first);
  const TPatternLine stopLine = container.GetLine(end - 1);
  const TPatternLineEffectColumn& start = startLine.EffectColumn(column);
  const TPatternLineEffectColumn& stop = stopLine.EffectColumn(column);
  const auto bothMidi = [&](char command) {
    return IsMidiLineOf(container, startLine, column, command) && IsMidiLineOf(container, stopLine, column, command);
  };
  // The MIDI command and instrument sit in the last visible note column, so that column is written
  // on every line of a MIDI run, whichever note columns are selected.
  const int lastNoteColumn = container.VisibleNoteColumns() - 1;
  const uint8_t midiInstrument = startLine.NoteColumn(lastNoteColumn).mInstrument;
  // Every line of a MIDI run becomes a MIDI line of the first line's instrument and command.
  const auto writeMidi = [&](char command, const auto& makeColumn) {
    for (int i = 0; i < span.mCount; ++i) {
      TPatternLine line = container.GetLine(first + i);
      TPatternLineNoteColumn note = line.NoteColumn(lastNoteColumn);
      note.mInstrument = midiInstrument;
      note.mPanning = MakeCharacterPair('M', command);
      line.SetNoteColumn(lastNoteColumn, note, false);
      line.SetEffectColumn(column, makeColumn(i), false);
      container.SetLine(first + i, line, false);
    }
  };
  const auto amountAt = [&](int i) {
    return static_cast<uint8_t>(std::clamp(span.Value(i, start.mValue, stop.mValue), 0, 255));
  };
  // The bend is joined to one 14-bit number before the curve is applied; running the two bytes
  // separately would jump wherever the lower seven bits wrap. It is rounded, where the other
  // values are truncated.
  if (bothMidi('1')) {
    const int from = FourteenBitValue(start);
    const int to = FourteenBitValue(stop);
    writeMidi('1', [&](int i) {
      TPatternLineEffectColumn bend;
      const int value = RoundToInt(CurveOffset(span.mCurve, i, span.mCount, to - from) + from);
      SetFourteenBitValue(bend, std::clamp(value, 0, kHighestFourteenBitValue));
      return bend;
    });
  } else if (bothMidi('0')) {
    // The number of the first line is kept for the whole run, even if the last line has another;
    // only the value follows the curve.
    writeMidi('0', [&](int i) { return TPatternLineEffectColumn{start.mNumber, amountAt(i)}; });
  } else if (bothMidi('3')) {
    // Only the value follows the curve here; the number field is emptied on every line, the two
    // ends included.
    writeMidi('3', [&](int i) { return TPatternLineEffectColumn{TPatternLineEffectColumn::kEmptyNumber, amountAt(i)}; });
  } else if (start.mNumber == stop.mNumber && start.mNumber != TPatternLineEffectColumn::kEmptyNumber) {
    // An ordinary effect: number and value are written together, so lines between the ends that
    // were empty or held another effect now carry this one.
    for (int i = 0; i < span.mCount; ++i) {
      TPatternLine line = container.GetLine(first + i);
      line.SetEffectColumn(column, TPatternLineEffectColumn{start.mNumber, amountAt(i)}, false);
      container.SetLine(first + i, line, false);
    }
  }
}

}  // namespace

void TPatternLineEditor::InterpolatePatternLines(const TLineIterator& iterator, const TPatternSubColumnMask& parts,
                                                 int curve) {
  NameUndoStep(u"Interpolate Pattern Lines");
  ForEachContainer(iterator, [&](TPatternLineContainer& container, int pattern, int track) {
    const auto [first, rawEnd] = iterator.LineRange(pattern);
    // When the selection reaches past the container, the last row that exists supplies the end
    // values.
    const int end = std::min(rawEnd, TPatternLineContainer::kNumberOfRows);
    // With two lines or fewer there is nothing in between, and one line would make CurveOffset
    // divide by zero.
    if (first < 0 || end - first <= 2) {
      return;
    }
    const TSpan span{curve, end - first};
    const auto [firstNote, endNote] = iterator.NoteColumnRange(track);
    for (int column = firstNote; column < endNote; ++column) {
      InterpolateNoteColumn(container, column, iterator.NoteColumnParts(container, column, parts), first, end, span);
    }
    const auto [firstEffect, endEffect] = iterator.EffectColumnRange(track);
    for (int column = firstEffect; column < endEffect; ++column) {
      // Effect columns are gated by the value part alone; a mask with only the number part changes
      // nothing in them.
      if (iterator.EffectColumnParts(container, column, parts)[TMask::kEffectValue]) {
        InterpolateEffectColumn(container, column, first, end, span);
      }
    }
  });
}
