/*
 * Converts the fields of a pattern line to short fixed-width texts and back. Writers look the text
 * up in a shared table when it exists and format the same text on the spot otherwise, so results
 * don't depend on whether the table was built. Readers cut their field out of a longer text with
 * TakeField, which moves the caller's position on, so that a row of fields is read by calling the
 * readers in the order of the text. The table pointer is not locked: building and releasing it
 * must not overlap with a conversion.
 */
#include "model/pattern/PatternLineMnemonics.h"

#include "model/pattern/CharacterPair.h"
#include "model/pattern/PatternLineNoteColumn.h"

#include <array>

namespace {

// Ten octaves of 12 semitones, so the octave always fits the single digit that FormatNoteName
// writes.
constexpr int kNoteNameCount = 120;
constexpr int kNoteWidth = 3;
constexpr int kPairWidth = 2;

constexpr const char* kSemitonePrefixes[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                               "F#", "G-", "G#", "A-", "A#", "B-"};

struct TMnemonicTexts {
  std::array<TString, kNoteNameCount> mNoteNames;
  std::array<TString, 256> mHexBytes;
  TString mNoteOff;
  TString mNoNote;
  TString mEmptyPair;
};

// Built at start-up before any conversion, released after the last.
const TMnemonicTexts* sMnemonicTexts = nullptr;

// Note 49 gives 49 % 12 = 1, "C#", and 49 / 12 = 4, so "C#4". Only 0..119 may come in, since a
// tenth octave has no digit.
TString FormatNoteName(int note) {
  const char text[] = {kSemitonePrefixes[note % 12][0], kSemitonePrefixes[note % 12][1],
                       static_cast<char>('0' + note / 12), 0};
  return TString(text);
}

TString FormatHexByte(uint8_t value) {
  const TCharacterPair pair = HexByteCharacterPair(value);
  const char text[] = {FirstCharacter(pair), SecondCharacter(pair), 0};
  return TString(text);
}

TString FormatPair(TCharacterPair pair) {
  const char text[] = {FirstCharacter(pair), SecondCharacter(pair), 0};
  return TString(text);
}

TString HexByteText(uint8_t value) {
  return sMnemonicTexts ? sMnemonicTexts->mHexBytes[value] : FormatHexByte(value);
}

TString EmptyPairText() { return sMnemonicTexts ? sMnemonicTexts->mEmptyPair : TString(".."); }

// The field's characters at the position (fewer at the end of the text); the position moves
// on by the width.
TString TakeField(const TString& text, int& position, int width) {
  // SubString takes an end position, not a length. The position moves by the full width even when
  // the text has run out, so later fields of a short text read as empty too.
  const TString field = text.SubString(position, position + width);
  position += width;
  return field;
}

bool IsEmptyPairText(const TString& field) { return field == u".."; }

// Reads two characters without checking, so callers must have tested the field's length first.
TCharacterPair UpperCasedPair(const TString& field) {
  return MakeCharacterPair(ToMnemonicChar(field[0]), ToMnemonicChar(field[1]));
}

uint8_t HexByteOf(const TString& field) { return ParseHexByteMnemonic(UpperCasedPair(field)); }

// C needs no case of its own: it shares 0 with characters that name no note.
int SemitoneOf(char letter) {
  switch (letter) {
    case 'D':
      return 2;
    case 'E':
      return 4;
    case 'F':
      return 5;
    case 'G':
      return 7;
    case 'A':
      return 9;
    case 'B':
      return 11;
    default:
      return 0;
  }
}

}  // namespace

void InitPatternLineMnemonics() {
  auto* texts = new TMnemonicTexts();
  for (int note = 0; note < kNoteNameCount; ++note) {
    texts->mNoteNames[note] = FormatNoteName(note);
  }
  for (int value = 0; value < 256; ++value) {
    texts->mHexBytes[value] = FormatHexByte(static_cast<uint8_t>(value));
  }
  texts->mNoteOff = TString("OFF");
  texts->mNoNote = TString("---");
  texts->mEmptyPair = TString("..");
  // The new table is complete before the old one goes, so a repeated call replaces the table
  // without leaking it.
  delete sMnemonicTexts;
  sMnemonicTexts = texts;
}

void ReleasePatternLineMnemonics() {
  delete sMnemonicTexts;
  // With the pointer null, the writers go back to formatting, so conversions still work after the
  // release.
  sMnemonicTexts = nullptr;
}

char ToMnemonicChar(char16_t character) {
  if (character >= u'0' && character <= u'9') {
    return static_cast<char>(character);
  }
  if (character >= u'A' && character <= u'Z') {
    return static_cast<char>(character);
  }
  if (character >= u'a' && character <= u'z') {
    return static_cast<char>(character - u'a' + u'A');
  }
  return 0;
}

int Base36DigitValue(char character) {
  if (character >= '0' && character <= '9') {
    return character - '0';
  }
  if (character >= 'A' && character <= 'Z') {
    return character - 'A' + 10;
  }
  return 0;
}

int DecodeBase36Mnemonic(TCharacterPair pair) {
  return 36 * Base36DigitValue(FirstCharacter(pair)) + Base36DigitValue(SecondCharacter(pair));
}

// 40 gives 40 / 36 = 1 and 40 % 36 = 4, so "14". 1296 gives 36 for the first digit, which has no
// character and becomes NUL.
TCharacterPair EncodeBase36Mnemonic(int value) {
  const auto digit = [](int d) -> char {
    if (d >= 0 && d <= 9) {
      return static_cast<char>('0' + d);
    }
    if (d >= 10 && d <= 35) {
      return static_cast<char>('A' + d - 10);
    }
    return 0;
  };
  return MakeCharacterPair(digit(value / 36), digit(value % 36));
}

TString NoteMnemonic(uint8_t note) {
  if (note < kNoteNameCount) {
    return sMnemonicTexts ? sMnemonicTexts->mNoteNames[note] : FormatNoteName(note);
  }
  if (note == TPatternLineNoteColumn::kNoteOff) {
    return sMnemonicTexts ? sMnemonicTexts->mNoteOff : TString("OFF");
  }
  return sMnemonicTexts ? sMnemonicTexts->mNoNote : TString("---");
}

uint8_t ParseNoteMnemonic(const TString& text, int& position) {
  const TString field = TakeField(text, position, kNoteWidth);
  // The length test comes first because the code below indexes all three characters.
  if (field.Length() < kNoteWidth || field == u"---") {
    return TPatternLineNoteColumn::kEmptyNote;
  }
  TString upper = field;
  // Upper-cased in a copy just to match "OFF"; letter and octave are read from the field as it
  // came.
  upper.ToUpper();
  if (upper == u"OFF") {
    return TPatternLineNoteColumn::kNoteOff;
  }
  const char letter = ToMnemonicChar(field[0]);
  int semitone = SemitoneOf(letter);
  // E and B have no sharp in the name table, so "E#4" reads as E-4, 12 * 4 + 4 = 52. Without the
  // exception "B#9" would reach 120, which is the note-off value.
  if (field[1] == u'#' && letter != 'E' && letter != 'B') {
    ++semitone;
  }
  const char octave = ToMnemonicChar(field[2]);
  // An octave that is no digit counts as 0. The largest result is 12 * 9 + 11 = 119, below the
  // note-off.
  const int octaveValue = octave >= '0' && octave <= '9' ? octave - '0' : 0;
  return static_cast<uint8_t>(12 * octaveValue + semitone);
}

TString InstrumentMnemonic(uint8_t instrument) {
  return instrument == TPatternLineNoteColumn::kEmptyInstrument ? EmptyPairText() : HexByteText(instrument);
}

uint8_t ParseInstrumentMnemonic(const TString& text, int& position) {
  const TString field = TakeField(text, position, kPairWidth);
  if (field.Length() < kPairWidth || IsEmptyPairText(field)) {
    return TPatternLineNoteColumn::kEmptyInstrument;
  }
  return HexByteOf(field);
}

TString VolPanMnemonic(TCharacterPair volumeOrPanning) {
  // Empty is the pair "FF" itself, so a typed "ff" is upper-cased by the reader and then shows as
  // "..".
  return volumeOrPanning == TPatternLineNoteColumn::kEmptyVolPan ? EmptyPairText()
                                                                 : FormatPair(volumeOrPanning);
}

TCharacterPair ParseVolPanMnemonic(const TString& text, int& position) {
  const TString field = TakeField(text, position, kPairWidth);
  if (field.Length() < kPairWidth || IsEmptyPairText(field)) {
    return TPatternLineNoteColumn::kEmptyVolPan;
  }
  return UpperCasedPair(field);
}

TString DelayMnemonic(uint8_t delay) {
  // Zero means no delay and shows as dots, so "00" is never written, though the reader accepts it.
  return delay == TPatternLineNoteColumn::kEmptyDelay ? EmptyPairText() : HexByteText(delay);
}

uint8_t ParseDelayMnemonic(const TString& text, int& position) {
  const TString field = TakeField(text, position, kPairWidth);
  if (field.Length() < kPairWidth || IsEmptyPairText(field)) {
    return TPatternLineNoteColumn::kEmptyDelay;
  }
  return HexByteOf(field);
}

TString EffectNumberMnemonic(TCharacterPair number) { return FormatPair(number); }

TCharacterPair ParseEffectNumberMnemonic(const TString& text, int& position) {
  const TString field = TakeField(text, position, kPairWidth);
  // Unlike volume and panning, this field has no dotted form: an empty number is written and read
  // as "00".
  if (field.Length() < kPairWidth) {
    return TPatternLineNoteColumn::kEmptyEffectNumber;
  }
  return UpperCasedPair(field);
}

TString EffectValueMnemonic(uint8_t value) { return HexByteText(value); }

uint8_t ParseEffectValueMnemonic(const TString& text, int& position) {
  const TString field = TakeField(text, position, kPairWidth);
  if (field.Length() < kPairWidth) {
    return TPatternLineNoteColumn::kEmptyEffectValue;
  }
  return HexByteOf(field);
}
