#include "dsp/converters/NoteNames.h"

#include "base/text/NumberFormatting.h"
#include "base/text/String.h"

#include <cstdint>

namespace {

constexpr const char* kDashedNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                              "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr const char* kPlainNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Finds the note a trimmed text names; false when it names none. The sum is taken in 64 bits so
// that an octave near the int limits cannot overflow; such a note fails.
bool ParseNoteName(int64_t& note, bool& isOff, const TString& text) {
  TString trimmed = text;
  trimmed.Trim();
  if (trimmed.Length() == 3 && trimmed.StartsWithNoCase(TString("off"))) {
    isOff = true;
    return true;
  }
  for (const auto* table : {kDashedNoteNames, kPlainNoteNames}) {
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass) {
      const TString name(table[pitchClass]);
      if (!trimmed.StartsWithNoCase(name)) {
        continue;
      }
      TString octaveText = trimmed;
      octaveText.RemoveFirstNoCase(name);
      int32_t octave = 0;
      if (!StringToInt(octave, octaveText, TString("%d"))) {
        return false;
      }
      note = static_cast<int64_t>(octave) * 12 + pitchClass;
      if (note < INT32_MIN || note > INT32_MAX) {
        return false;
      }
      isOff = false;
      return true;
    }
  }
  return false;
}

// The int and float readers differ only in the type they store.
template <class TNote>
bool StoreParsedNote(TNote& note, const TString& text, TNote offValue) {
  int64_t parsed = 0;
  bool isOff = false;
  if (!ParseNoteName(parsed, isOff, text)) {
    return false;
  }
  note = isOff ? offValue : static_cast<TNote>(parsed);
  return true;
}

TString NoteNameWithOctave(int note) {
  return TString(kDashedNoteNames[note % 12]) + IntToString(note / 12, TString("%d"));
}

}  // namespace

const char* DashedNoteName(int pitchClass) { return kDashedNoteNames[((pitchClass % 12) + 12) % 12]; }
const char* PlainNoteName(int pitchClass) { return kPlainNoteNames[((pitchClass % 12) + 12) % 12]; }

TString NoteNumberToText(int note, const TRange<int>& validRange, int offValue) {
  if (note == offValue) {
    return TString("OFF");
  }
  if (note < 0) {
    return TString(note == -1 ? "---" : "???");
  }
  if (note >= validRange.Min() && note <= validRange.Max()) {
    return NoteNameWithOctave(note);
  }
  return TString("???");
}

TString NoteNumberToText(float note, const TRange<float>& validRange, float offValue) {
  if (note == offValue) {
    return TString("OFF");
  }
  if (note < 0.0f) {
    return TString(note == -1.0f ? "---" : "???");
  }
  // Notes at or beyond 2^31 have no name (and no int): they are outside every range of notes.
  if (note >= validRange.Min() && note <= validRange.Max() && note < 2147483648.0f) {
    return NoteNameWithOctave(static_cast<int>(note));
  }
  return TString("???");
}

bool NoteTextToNumber(int& note, const TString& text, int offValue) {
  return StoreParsedNote(note, text, offValue);
}

bool NoteTextToNumber(float& note, const TString& text, float offValue) {
  return StoreParsedNote(note, text, offValue);
}
