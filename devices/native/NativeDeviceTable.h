#pragma once

// The native device kinds: the fixed facts of every kind in registration order, which is
// also the order in which device lists show them. One row per kind: the class name of its
// document (its key in every factory), its device name (unique under "Audio/Effects/Native";
// preferences and creation by name use it), the display name and the group the lists file it
// under, when lists show it, and whether it has a view of its own or the generic one of the
// Shaper.

#include "base/text/String.h"

#include <array>
#include <cstdint>

enum ENativeDeviceVisibilityRule : int {
  // Kept for old songs only: never listed, still created by name and loaded.
  kNativeVisibilityCompatibility,
  kNativeVisibilityShown,
  // Listed only while the program runs in its development environment.
  kNativeVisibilityDevelopmentOnly,
};

enum ENativeDeviceViewRule : int {
  kNativeViewOwn,
  // Registered with the Shaper's view creator, which builds the generic device view.
  kNativeViewOfShaper,
};

struct TNativeDeviceRow {
  const char16_t* mClassName;
  const char16_t* mDeviceName;
  const char16_t* mDisplayName;
  const char16_t* mGroup;
  ENativeDeviceVisibilityRule mVisibility;
  ENativeDeviceViewRule mView;
};

inline constexpr int kNativeDeviceKindCount = 63;

// The rows in registration order; row k is kind k + 1.
const std::array<TNativeDeviceRow, kNativeDeviceKindCount>& NativeDeviceRows();
// The index of the row whose class name this is; -1 when none.
int NativeDeviceRowIndexOf(const TString& className);
// The index of the Shaper's row, whose view creator the generic-view kinds share.
int ShaperNativeDeviceRowIndex();

// The visibility value of a row's description (TDeviceDescription's kCompatibilityOnly,
// kVisible).
int32_t NativeDeviceVisibility(const TNativeDeviceRow& row, bool inDevelopmentEnvironment);
// Group, ": " and display name ("Effects: Multitap Delay").
TString NativeDeviceListName(const TNativeDeviceRow& row);
