/*
 * Maps a key to a note offset by searching a table of physical positions, so the piano keeps its
 * shape whatever letters the layout puts on the keys.
 */
#include "app/keyboard/PianoKeys.h"

#include "app/keyboard/KeyCodes.h"
#include "app/keyboard/KeyboardKey.h"

#include <array>

namespace {

struct TPianoKeyPosition {
  int32_t mScanCode;
  int32_t mNote;
};

// The lower row has 17 entries (0 to 16) and the upper row 20 (12 to 31). They overlap from 12 to
// 16, so Comma and Q both play 12.
constexpr std::array<TPianoKeyPosition, 37> kPianoKeyPositions = {{
    {kScanZ, 0},          {kScanS, 1},      {kScanX, 2},       {kScanD, 3},       {kScanC, 4},
    {kScanV, 5},          {kScanG, 6},      {kScanB, 7},       {kScanH, 8},       {kScanN, 9},
    {kScanJ, 10},         {kScanM, 11},     {kScanComma, 12},  {kScanL, 13},      {kScanPeriod, 14},
    {kScanSemicolon, 15}, {kScanSlash, 16}, {kScanQ, 12},      {kScan2, 13},      {kScanW, 14},
    {kScan3, 15},         {kScanE, 16},     {kScanR, 17},      {kScan5, 18},      {kScanT, 19},
    {kScan6, 20},         {kScanY, 21},     {kScan7, 22},      {kScanU, 23},      {kScanI, 24},
    {kScan9, 25},         {kScanO, 26},     {kScan0, 27},      {kScanP, 28},      {kScanLBracket, 29},
    {kScanEquals, 30},    {kScanRBracket, 31},
}};

}  // namespace

int32_t KeyToPianoNote(const TKeyboardKey& key) {
  if (key.Modifiers() != 0 || key.KeyCode() < kFirstKeyCode) {
    return -1;
  }
  for (const TPianoKeyPosition& position : kPianoKeyPositions) {
    // The table holds scan codes while the key holds a key code, so each position is converted
    // before comparing.
    if (KeyCodeForScanCode(position.mScanCode) == key.KeyCode()) {
      return position.mNote;
    }
  }
  return -1;
}
