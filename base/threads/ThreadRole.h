#pragma once

// Thread roles. Work inside a plug-in instance is split between roles, each played by at most
// one thread at a time (TThreadManager, ThreadManager.h, records who plays which):
//
//   0 "MIDI"          MIDI input and output of the devices
//   1 "MIDI Server"   the MIDI server thread
//   2 "Audio"         the host's audio callback: never waits on a blocking lock, never does
//                     file I/O, never allocates outside its command and object pools
//   3 "GUI"           the host's editor thread, which created the instance; documents are
//                     changed and objects die here
//   4 "GUI Idle"      the GUI's idle work
//   5 "FILE"          loading and saving
//   6 "FILE Preload"  reading sample data ahead
//
// The numbers are the roles' stored and logged values; kThreadRoleNone (-1) is "no role".

#include <cstdint>

enum EThreadRole : int32_t {
  kThreadRoleNone = -1,
  kThreadRoleMidi = 0,
  kThreadRoleMidiServer = 1,
  kThreadRoleAudio = 2,
  kThreadRoleGui = 3,
  kThreadRoleGuiIdle = 4,
  kThreadRoleFile = 5,
  kThreadRoleFilePreload = 6,
};
inline constexpr int kThreadRoleCount = 7;

// Every role, in the order of their numbers (the order in which queues are drained).
inline constexpr EThreadRole kThreadRoles[kThreadRoleCount] = {
    kThreadRoleMidi, kThreadRoleMidiServer, kThreadRoleAudio,       kThreadRoleGui,
    kThreadRoleGuiIdle, kThreadRoleFile,    kThreadRoleFilePreload};

// True for the seven roles, false for kThreadRoleNone and any other value.
constexpr bool IsThreadRole(EThreadRole role) { return role >= 0 && role < kThreadRoleCount; }

// The role of a stored or computed number; kThreadRoleNone for a number that names none.
constexpr EThreadRole ThreadRoleFromNumber(int number) {
  return number >= 0 && number < kThreadRoleCount ? static_cast<EThreadRole>(number) : kThreadRoleNone;
}

// "MIDI", "MIDI Server", "Audio", "GUI", "GUI Idle", "FILE", "FILE Preload"; "???" for any
// other value.
const char* ThreadRoleName(EThreadRole role);
