/*
 * Holds the fixed description of every native kind and answers questions about it: which row a
 * document class has, how visible a row is, and under what name it is listed. The position of a
 * row is its identity at run time, since the bindings and each registry's record of handed view
 * creators are arrays indexed the same way. Code that knows only a class name goes through
 * NativeDeviceRowIndexOf to get that position. Nothing here changes after start, so reading the
 * rows needs no lock.
 */
#include "devices/native/NativeDeviceTable.h"

#include "model/devices/DeviceDescription.h"

namespace {

// A row's index plus one is its kind number: TFilter1Device is kind 1 at index 0,
// TPdcTestDelayDevice kind 63 at index 62. Moving or inserting a row renumbers those after it,
// which matters to callers that pass a number, and changes the order of announcement. Too many
// rows for kNativeDeviceKindCount do not compile, but too few do and leave empty rows at the end,
// so change both together. Class names must stay unique because the lookup stops at the first
// match. The table is constexpr and thus ready before any start-up code runs.
constexpr std::array<TNativeDeviceRow, kNativeDeviceKindCount> kNativeDeviceRows{{
    {u"TFilter1Device", u"Filter", u"Filter", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TFilter2Device", u"Filter 2", u"Filter", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TFilter3Device", u"Filter 3", u"Filter", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TReverb2Device", u"reVoduri", u"reVoduri", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TShaperDevice", u"Shaper", u"Shaper", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TStutterDevice", u"Stutter", u"Stutter", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TCombDevice", u"Comb Filter", u"Comb Filter", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOfShaper},
    {u"TDistortionDevice", u"Distortion", u"Distortion", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TGateDevice", u"Gate", u"Gate", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOfShaper},
    {u"TLofiDevice", u"LofiMat", u"LofiMat", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TChorusDevice", u"Chorus", u"Chorus", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TFlangerDevice", u"Flanger", u"Flanger", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TPhaserDevice", u"Phaser", u"Phaser", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TRingModDevice", u"RingMod", u"RingMod", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TMidiCCDevice", u"*Instr. MIDI-CC", u"*Instr. MIDI-CC", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TFilterDistortionDevice", u"Scream Filter", u"Scream Filter", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TRewireInDevice", u"#ReWire Input", u"#ReWire Input", u"Compatibility", kNativeVisibilityCompatibility, kNativeViewOwn},
    {u"TDelayDevice", u"Delay", u"Delay", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TMultitapDevice", u"Multitap", u"Multitap Delay", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TReverb3Device", u"ruRozera 2", u"reVoduri", u"Effects", kNativeVisibilityShown, kNativeViewOfShaper},
    {u"TReverbDevice", u"Reverb", u"Reverb", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TConvolverDevice", u"Convolver", u"Convolver", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TBusCompressorDevice", u"Bus Compressor", u"Bus Compressor", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TCompressorDevice", u"Compressor", u"Compressor", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TGate2Device", u"Gate 2", u"Gate", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TMaximizerDevice", u"Maximizer", u"Maximizer", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TAnalogFilterDevice", u"Analog Filter", u"Analog Filter", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TDigitalFilterDevice", u"Digital Filter", u"Digital Filter", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TComb2Device", u"Comb Filter 2", u"Comb Filter", u"Effects", kNativeVisibilityShown, kNativeViewOfShaper},
    {u"TEq5Device", u"EQ 5", u"EQ 5", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TEq10Device", u"EQ 10", u"EQ 10", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TMixerEqDevice", u"Mixer EQ", u"Mixer EQ", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TChorus2Device", u"Chorus 2", u"Chorus", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TFlanger2Device", u"Flanger 2", u"Flanger", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TPhaser2Device", u"Phaser 2", u"Phaser", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TRingMod2Device", u"RingMod 2", u"RingMod", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TLofi2Device", u"LofiMat 2", u"LofiMat", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TDistortion2Device", u"Distortion 2", u"Distortion", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TCabinetSimulatorDevice", u"Cabinet Simulator", u"Cabinet Simulator", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TExciterDevice", u"Exciter", u"Exciter", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TStereoExpanderDevice", u"Stereo Expander", u"Stereo Expander", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TDcOffsetDevice", u"DC Offset", u"DC Offset", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TGainerDevice", u"Gainer", u"Gainer", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TRepeaterDevice", u"Repeater", u"Repeater", u"Effects", kNativeVisibilityShown, kNativeViewOwn},
    {u"TRodudiDevice", u"Rodudi", u"Rodudi", u"Rodudis", kNativeVisibilityShown, kNativeViewOwn},
    {u"TSplitterDevice", u"Splitter", u"Splitter", u"Splitters", kNativeVisibilityShown, kNativeViewOwn},
    {u"TLineInDevice", u"#Line Input", u"#Line Input", u"Routing", kNativeVisibilityShown, kNativeViewOwn},
    {u"TSendDevice", u"#Send", u"#Send", u"Routing", kNativeVisibilityShown, kNativeViewOwn},
    {u"TCrossoverDevice", u"#Multiband Send", u"#Multiband Send", u"Routing", kNativeVisibilityShown, kNativeViewOwn},
    {u"TSideChainDevice", u"#Sidechain", u"#Sidechain", u"Routing", kNativeVisibilityShown, kNativeViewOwn},
    {u"TInstrumentMacroDevice", u"*Instr. Macros", u"*Instr. Macros", u"Meta", kNativeVisibilityShown, kNativeViewOwn},
    {u"TInstrumentAutomationDevice", u"*Instr. Automation", u"*Instr. Automation", u"Meta", kNativeVisibilityShown, kNativeViewOwn},
    {u"TMidiControlDevice", u"*Instr. MIDI Control", u"*Instr. MIDI Control", u"Meta", kNativeVisibilityShown, kNativeViewOwn},
    {u"TVivuzDevice", u"*Vivuz", u"*Vivuz", u"Meta", kNativeVisibilityShown, kNativeViewOwn},
    {u"TMetaMixerDevice", u"*Meta Mixer", u"*Meta Mixer", u"Meta", kNativeVisibilityShown, kNativeViewOwn},
    {u"TFormulaMetaDevice", u"*Formula", u"*Formula", u"Meta", kNativeVisibilityShown, kNativeViewOwn},
    {u"TXYPadDevice", u"*XY Pad", u"*XY Pad", u"Meta", kNativeVisibilityShown, kNativeViewOwn},
    {u"TLfoDevice", u"*LFO", u"*LFO", u"Meta", kNativeVisibilityShown, kNativeViewOwn},
    {u"TKeyTrackingDevice", u"*Key Tracker", u"*Key Tracker", u"Meta", kNativeVisibilityShown, kNativeViewOwn},
    {u"TVelocityDevice", u"*Velocity Tracker", u"*Velocity Tracker", u"Meta", kNativeVisibilityShown, kNativeViewOwn},
    {u"TSignalFollowerDevice", u"*Signal Follower", u"*Signal Follower", u"Meta", kNativeVisibilityShown, kNativeViewOwn},
    {u"TNotePadDevice", u"Notepad", u"Notepad", u"Utilities", kNativeVisibilityShown, kNativeViewOwn},
    {u"TPdcTestDelayDevice", u"PDC Test Delay", u"PDC Test Delay", u"Testing", kNativeVisibilityDevelopmentOnly, kNativeViewOfShaper},
}};

}  // namespace

const std::array<TNativeDeviceRow, kNativeDeviceKindCount>& NativeDeviceRows() { return kNativeDeviceRows; }

// Compares the name with each row in turn and returns an index from 0, not a kind number:
// TShaperDevice gives 4, although it is kind 5. Callers must test for -1 before indexing with the
// result.
int NativeDeviceRowIndexOf(const TString& className) {
  for (int i = 0; i < kNativeDeviceKindCount; ++i) {
    if (className == kNativeDeviceRows[i].mClassName) {
      return i;
    }
  }
  return -1;
}

int ShaperNativeDeviceRowIndex() {
  // The search runs on the first call only, and the language makes this initialisation safe when
  // several threads arrive together. The index is looked up by name, so it follows the row if the
  // table is reordered.
  static const int index = NativeDeviceRowIndexOf(TString(u"TShaperDevice"));
  return index;
}

// Translates the table's own visibility into the value that device descriptions use. The
// environment flag matters to development-only rows alone: TPdcTestDelayDevice is visible with the
// flag set and compatibility-only without it, while TFilter1Device stays compatibility-only and
// TDelayDevice visible either way.
int32_t NativeDeviceVisibility(const TNativeDeviceRow& row, bool inDevelopmentEnvironment) {
  switch (row.mVisibility) {
    case kNativeVisibilityCompatibility:
      return TDeviceDescription::kCompatibilityOnly;
    case kNativeVisibilityDevelopmentOnly:
      return inDevelopmentEnvironment ? TDeviceDescription::kVisible : TDeviceDescription::kCompatibilityOnly;
    // Leaves the switch for the return below, which also serves a value that no case names. A new
    // visibility therefore shows its devices until it gets a case here.
    case kNativeVisibilityShown:
      break;
  }
  return TDeviceDescription::kVisible;
}

// Joins the row's group and display name with a colon and a space. Leading characters such as the
// * of the LFO or the # of the Send are part of the table text and are kept. The result is a new
// string for each call.
TString NativeDeviceListName(const TNativeDeviceRow& row) {
  TString name(row.mGroup);
  name += TString(u": ");
  name += TString(row.mDisplayName);
  return name;
}
