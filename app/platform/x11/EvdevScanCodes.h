#pragma once

// The keyboard's physical keys as the X server numbers them (evdev key codes + 8) turned into
// the program's scan codes (app/keyboard/KeyCodes.h), and back. The table is fixed: like scan
// codes, evdev codes name positions on the keyboard whatever the layout.
//
//   ScanCodeForX11KeyCode(20)   kScanMinus (evdev KEY_MINUS is 12)
//
// And the window-message route's virtual key of an X keysym (the keysym of the event's
// current group, so that the layout decides, as key messages do).

#include <cstdint>

// -1 for a code without a scan code.
int32_t ScanCodeForEvdevKey(int32_t evdevKey);
int32_t ScanCodeForX11KeyCode(int32_t x11KeyCode);
// -1 for a scan code no evdev key gives.
int32_t EvdevKeyForScanCode(int32_t scanCode);

// 0 for a keysym without a virtual key.
int32_t VirtualKeyForKeysym(uint32_t keysym);
