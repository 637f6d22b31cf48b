/*
 * Sorts the two-character commands of pattern lines into syntax classes, and builds and rewrites
 * those that address device parameters. An effect number is judged by its first character, and '0'
 * and 'Z' then look at the second letter too. A volume or panning pair is first tested as a plain
 * value and only then looked up by its first letter. The functions keep no state between calls;
 * the letter tables are constant.
 */
#include "model/pattern/PatternLineCommands.h"

#include "model/pattern/PatternLineMnemonics.h"
#include "model/pattern/PatternLineNoteColumn.h"

#include <cstddef>
#include <cstring>

namespace {

bool IsOneOf(char character, const char* set) {
  // `strchr` also finds the terminating zero of the set, so without the first test a zero
  // character would belong to every set.
  return character != 0 && std::strchr(set, character) != nullptr;
}

// The command letters of one class.
struct TCommandLetters {
  const char* letters;
  ECommandClass commandClass;
};

// The class whose letters hold the letter; unknown for a letter none holds.
template <std::size_t Count>
ECommandClass ClassOfCommandLetter(char letter, const TCommandLetters (&classes)[Count]) {
  for (const TCommandLetters& entry : classes) {
    if (IsOneOf(letter, entry.letters)) {
      return entry.commandClass;
    }
  }
  return ECommandClass::kUnknown;
}

// The second letter of the "0x" effects.
constexpr TCommandLetters kZeroEffectLetters[] = {{"CILMOT", ECommandClass::kVolume},
                                                  {"NPW", ECommandClass::kPanning},
                                                  {"ADGUV", ECommandClass::kPitch},
                                                  {"BEQRSY", ECommandClass::kSampleAndTrigger},
                                                  {"JXZ", ECommandClass::kRoutingStopAndPhrase}};
// The first letter of the volume and of the panning column's commands.
constexpr TCommandLetters kVolumeColumnLetters[] = {{"BQRY", ECommandClass::kSampleAndTrigger},
                                                    {"CIO", ECommandClass::kVolume},
                                                    {"DGU", ECommandClass::kPitch}};
constexpr TCommandLetters kPanningColumnLetters[] = {{"JK", ECommandClass::kPanning},
                                                     {"CIO", ECommandClass::kVolume},
                                                     {"DGU", ECommandClass::kPitch},
                                                     {"BQRY", ECommandClass::kSampleAndTrigger}};

// '0'..'8' as the first digit of a value, and the empty pair, are the plain values of the
// volume and panning columns.
bool IsVolPanValue(TCharacterPair pair) {
  const char first = FirstCharacter(pair);
  // A first digit of '9' is no plain value: such a pair goes on to the letter tables, where no
  // class holds it, and comes out as unknown.
  return (first >= '0' && first <= '8') || pair == TPatternLineNoteColumn::kEmptyVolPan;
}

}  // namespace

bool MatchesEffectMnemonic(TCharacterPair pair, const TString& name) {
  // The length is settled first, because the comparison below reads exactly the characters 0 and
  // 1.
  if (name.Length() != 2) {
    return false;
  }
  TString upper = name;
  upper.ToUpper();
  // The cast through `uint8_t` keeps a character above 127 from being sign-extended where `char`
  // is signed, which would make it unequal to its 16-bit form.
  return upper[0] == static_cast<char16_t>(static_cast<uint8_t>(FirstCharacter(pair))) &&
         upper[1] == static_cast<char16_t>(static_cast<uint8_t>(SecondCharacter(pair)));
}

TCharacterPair MakeDeviceEffectNumber(int device, int parameter) {
  char first = '0';
  if (device >= 1 && device <= 9) {
    first = static_cast<char>('0' + device);
  } else if (device >= 10 && device <= 34) {
    // Device 12 gives 'A' + 2, which is 'C'; together with parameter 35, which gives 'Z', the pair
    // is "CZ".
    first = static_cast<char>('A' + device - 10);
  }
  char second = '0';
  if (parameter >= 0 && parameter <= 9) {
    second = static_cast<char>('0' + parameter);
  } else if (parameter >= 10 && parameter <= 35) {
    second = static_cast<char>('A' + parameter - 10);
  }
  return MakeCharacterPair(first, second);
}

int RemappableDeviceCommandPosition(TCharacterPair number) {
  // A parameter digit of 15 and above names no parameter of these devices.
  constexpr int kNoParameter = 15;
  const char first = FirstCharacter(number);
  // "E3" passes and gives 14, while "F3" and "1F" give -1, because 15 is excluded in both places.
  if (!((first >= '1' && first <= '9') || (first >= 'A' && first < 'F')) ||
      Base36DigitValue(SecondCharacter(number)) >= kNoParameter) {
    return -1;
  }
  return Base36DigitValue(first);
}

void RemapDeviceCommandParameter(TPatternLineEffectColumn& column, int (*map)(int)) {
  constexpr int kNoParameter = 15;
  // Expects a number that `RemappableDeviceCommandPosition` accepts. With a map from 3 to 12, "23"
  // becomes "2C": the device digit and the column's value stay as they are.
  const int mapped = map(Base36DigitValue(SecondCharacter(column.mNumber)));
  if (mapped == kNoParameter) {
    // The whole column is replaced, so the value goes together with the number.
    column = TPatternLineEffectColumn();
  } else {
    column.mNumber = MakeDeviceEffectNumber(Base36DigitValue(FirstCharacter(column.mNumber)), mapped);
  }
}

ECommandClass EffectCommandClass(TCharacterPair number) {
  const char first = FirstCharacter(number);
  const char second = SecondCharacter(number);
  if (first == '0') {
    return ClassOfCommandLetter(second, kZeroEffectLetters);
  }
  if (first == 'Z') {
    return IsOneOf(second, "BDGKLT") ? ECommandClass::kGlobal : ECommandClass::kUnknown;
  }
  // All first characters other than '0' and 'Z' end here, without a look at whether the device or
  // its parameter exists.
  return ECommandClass::kDeviceParameter;
}

ECommandClass VolumeColumnCommandClass(TCharacterPair volume) {
  // Plain values go first because the table knows letters only; the empty pair therefore counts as
  // a volume and not as unknown.
  if (IsVolPanValue(volume)) {
    return ECommandClass::kVolume;
  }
  return ClassOfCommandLetter(FirstCharacter(volume), kVolumeColumnLetters);
}

ECommandClass PanningColumnCommandClass(TCharacterPair panning) {
  if (IsVolPanValue(panning)) {
    return ECommandClass::kPanning;
  }
  return ClassOfCommandLetter(FirstCharacter(panning), kPanningColumnLetters);
}
