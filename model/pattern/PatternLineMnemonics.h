#pragma once

// The mnemonics of pattern line fields: the short fixed-width texts that show a field and
// read it back ("C#4" a note, "3A" an instrument, ".." no instrument, "OFF" a note-off), and
// the base-36 character pairs of digit entry.
//
//   field          value to text                       text to value
//   note           0..119 "C-0".."B-9", 120 "OFF",      "OFF" in any case 120, "---" 121,
//                  121 and above "---"                 letter, sharp or not, octave digit;
//                                                      fewer than three characters 121
//   instrument     0xFF "..", else two hex digits      ".." or empty 0xFF, else hex
//   volume, pan    "FF" "..", else the two characters  ".." or empty "FF", else upper-cased
//   delay          0 "..", else two hex digits         ".." or empty 0, else hex
//   effect number  the two characters                  empty "00", else upper-cased
//   effect value   two hex digits                      empty 0, else hex
//
// Readers take the characters at a position of a longer text and advance the position by the
// field's width (3 for a note, 2 for the others); characters past the end read as an empty
// text, and a field shorter than its width reads as empty. The signs ('#', '-', '.') are
// matched as written; only digits and letters go through ToMnemonicChar, so hex digits and
// command letters may come in either case. Hex digits read as ParseHexByteMnemonic does.
//
// The texts are built once by InitPatternLineMnemonics (the registration of the song model's
// classes calls it) and shared, so that showing a field formats nothing; without them the
// same texts are formatted on demand. Both functions run while no line is converted.

#include "base/text/String.h"
#include "model/pattern/CharacterPair.h"

#include <cstdint>

void InitPatternLineMnemonics();
void ReleasePatternLineMnemonics();

// Digits stay, letters of either case become upper case, anything else becomes NUL.
char ToMnemonicChar(char16_t character);
// '0'..'9' give 0..9, 'A'..'Z' 10..35, anything else 0.
int Base36DigitValue(char character);
// 36 × the first character's digit + the second's: "FF" is 555, "00" 0, "ZZ" 1295.
int DecodeBase36Mnemonic(TCharacterPair pair);
// The digits of 0..1295, first value / 36, second value mod 36; a digit outside 0..35 is NUL.
TCharacterPair EncodeBase36Mnemonic(int value);

TString NoteMnemonic(uint8_t note);
uint8_t ParseNoteMnemonic(const TString& text, int& position);
TString InstrumentMnemonic(uint8_t instrument);
uint8_t ParseInstrumentMnemonic(const TString& text, int& position);
TString VolPanMnemonic(TCharacterPair volumeOrPanning);
TCharacterPair ParseVolPanMnemonic(const TString& text, int& position);
TString DelayMnemonic(uint8_t delay);
uint8_t ParseDelayMnemonic(const TString& text, int& position);
TString EffectNumberMnemonic(TCharacterPair number);
TCharacterPair ParseEffectNumberMnemonic(const TString& text, int& position);
TString EffectValueMnemonic(uint8_t value);
uint8_t ParseEffectValueMnemonic(const TString& text, int& position);
