#pragma once

// Effect numbers and commands of pattern lines: naming, building and reading the character
// pairs, and the syntax class of a command (for colouring and the containers' validity
// checks):
//
//   0 volume, 1 panning, 2 pitch, 3 sample and trigger, 4 global, 5 routing, stop and phrase,
//   6 device parameter, 7 unknown
//
// Effect numbers address their target by their first character: '0' the track's mixer and
// the standard commands, '1'..'9' and 'A'..'Y' device 1..34 of the track's chain (the second
// character then names the parameter's effect-command slot 0..35), 'Z' the global commands.

#include "base/text/String.h"
#include "model/pattern/CharacterPair.h"
#include "model/pattern/PatternLineEffectColumn.h"

#include <cstdint>

enum class ECommandClass : int {
  kVolume = 0,
  kPanning = 1,
  kPitch = 2,
  kSampleAndTrigger = 3,
  kGlobal = 4,
  kRoutingStopAndPhrase = 5,
  kDeviceParameter = 6,
  kUnknown = 7,
};

// True when the name has exactly two characters whose upper-cased forms are the pair's.
bool MatchesEffectMnemonic(TCharacterPair pair, const TString& name);
// The pair of a device parameter command: device 1..9 as '1'..'9', 10..34 as 'A'..'Y', any
// other device '0' (never 'Z'); parameter 0..9 as '0'..'9', 10..35 as 'A'..'Z', else '0'.
TCharacterPair MakeDeviceEffectNumber(int device, int parameter);
// The upgrades that renumbered device parameters rewrite the commands of the devices '1'..'E'
// whose parameter digit lies below 'F': the device's position 1..14, or -1 for any other number.
int RemappableDeviceCommandPosition(TCharacterPair number);
// Such a command with its parameter renumbered; a parameter mapped to 15 (none) empties the
// column.
void RemapDeviceCommandParameter(TPatternLineEffectColumn& column, int (*map)(int));

ECommandClass EffectCommandClass(TCharacterPair number);
ECommandClass VolumeColumnCommandClass(TCharacterPair volume);
ECommandClass PanningColumnCommandClass(TCharacterPair panning);
