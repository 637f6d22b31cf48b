#pragma once

// Stored parameter indices of links into devices, as documents from before a device change
// wrote them, moved to where those parameters live now.
//
// The shift: every device got its "IsActive" parameter at index 0, so each stored parameter
// index of a link moves up by one: meta-device destinations, the macro mappings of Rodudi
// devices (and, inside them, their inner chain's links), and the instrument's macro mappings.
//
// The remap: a device kind whose parameters were reordered gives a map from old index to new
// one; the links addressing a device of that name take the new index.
//
//   ShiftLegacyDeviceLinkIndices(chain);
//   RemapChainLinkParameters(chain, 1, TString(u"Delay"), &MapDelayParameterIndex);
//
// All of it runs while a document is upgraded after loading, on the loading thread (the GUI
// role), and names no undo step of its own.

class TFilterDevice;
class TFilterDeviceContainer;
class TKorvaneInstrument;
class TString;

// Old parameter index -> new one.
using TParameterIndexMap = int (*)(int);

// Meta devices of the chain: each link's destination parameter v >= 0 becomes round(v) + 1.
// Rodudi devices: each mapping of their macros gets its parameter index raised by one, then
// their inner chain is shifted the same way.
void ShiftLegacyDeviceLinkIndices(TFilterDeviceContainer& chain);
// The Rodudi part of the above for one device; nothing (false) for a device of another kind.
bool ShiftLegacyRodudiLinkIndices(TFilterDevice& device);

// The mappings of the instrument's 8 macros get their parameter index raised by one, then
// every sample effect chain of its sample generator is shifted as above.
void ShiftLegacyInstrumentLinkIndices(TKorvaneInstrument& instrument);

// For each link of each meta device of the chain whose destination effect and parameter are
// both >= 0 and whose destination chain exists: the device at (rounded effect - offset) in that
// chain, when it exists and is named `deviceName`, has the link's parameter index mapped. The
// offset is what older chain files added to the stored device positions.
void RemapChainLinkParameters(TFilterDeviceContainer& chain, int offset, const TString& deviceName,
                              TParameterIndexMap map);
