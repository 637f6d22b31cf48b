#pragma once

// Post-load fix-ups: repairs of documents loaded from older versions, run after their content
// was read. The upgrade steps register them with their kind and version; the readers of old
// files and imported modules call them directly. Each takes the loaded document node and does
// nothing for a node of another kind, so that a fix-up registered or called for the wrong
// document can never crash a load. None reports failures: missing devices, parameters or
// phrases are skipped.
//
// The parameter index maps say where a parameter of an older device version lives now (old
// index -> new index); the indices not named stay.

class TDocumentNode;
class TFilterDeviceContainer;

// ---- parameter index maps of devices whose parameters moved
// "*Vivuz": 0 stays; i >= 1 becomes ((i - 1) mod 4) + ((i - 1) div 4) * 5 + 2.
int MapVivuzParameterIndex(int index);
// "*LFO", "*Velocity Tracker", "*Key Tracker": i + 1.
int MapTrackerParameterIndex(int index);
// "Delay": 0->4, 1->0, 2->1, 3->2, 4->3, 5->6, 6->7, 7->10, 8->8, 9->9, 10->5.
int MapDelayParameterIndex(int index);
// "Cabinet Simulator": 1->2, 2->1.
int MapCabinetParameterIndex(int index);
// "*Signal Follower": 0->4, 1->5, 2->6, 3->7, 4->8, 5->9, 6->0, 7->1, 8->2, 9->10, 10->12,
// 11->11, 12->3.
int MapSignalFollowerParameterIndex(int index);
// "#Send": 0 stays, 1->2, i >= 2 becomes i + 1.
int MapSendParameterIndex(int index);

// ---- device chains
// The links of the chain's meta devices into devices whose parameters moved. A link addresses
// the device at its stored position minus `offset` (the upgrade steps of chain documents pass
// 1, the reader of old binary chain files 0).
// "*Vivuz", then "*LFO", "*Velocity Tracker" and "*Key Tracker".
void FixUpChainTrackerDevices(TFilterDeviceContainer& chain, int offset);
// "Delay", "Cabinet Simulator" and "*Signal Follower"; only for a chain inside a song.
void FixUpChainDelayDevices(TFilterDeviceContainer& chain, int offset);
// "#Send".
void FixUpChainSendDevices(TFilterDeviceContainer& chain, int offset);
// The upgrade steps' fix-ups of device chain documents: the three above with the offset 1.
void FixUpDeviceChainV8(TDocumentNode& node);
void FixUpDeviceChainV9(TDocumentNode& node);
void FixUpDeviceChainV15(TDocumentNode& node);
// Stored parameter indices of the chain's links move up by one (ShiftLegacyDeviceLinkIndices).
void FixUpDeviceChainV17(TDocumentNode& node);

// ---- device presets
// A Rodudi preset: its macros' mappings and its inner chain's links move up by one parameter.
void FixUpDevicePresetV9(TDocumentNode& node);

// ---- instruments
// The old note-to-sample table becomes the samples' keyzones: one note-on keyzone per run of
// equal keys, then moved into the samples (a sample named by several runs is copied).
void FixUpInstrumentV8a(TDocumentNode& node);
// The generator page follows what the instrument plays: the plug-in, else the MIDI output,
// else the samples when they hold data; otherwise it stays.
void FixUpInstrumentV8b(TDocumentNode& node);
// The eight macros are named "Macro 1" to "Macro 8".
void FixUpInstrumentV19(TDocumentNode& node);
// Stored parameter indices of the instrument's links move up by one
// (ShiftLegacyInstrumentLinkIndices).
void FixUpInstrumentV22(TDocumentNode& node);
// Without a plug-in and a MIDI output the page is the samples'.
void FixUpInstrumentV20(TDocumentNode& node);
// The separate envelope, LFO and follower devices of every modulation set are folded into one
// compatibility device per target that had an active device; the other targets lose theirs.
// The set keeps its filter only when Cutoff or Resonance had an active device.
void FixUpInstrumentV15(TDocumentNode& node);
// The volume, panning and delay columns of every phrase become visible where a line uses them.
void FixUpInstrumentV27(TDocumentNode& node);
// Every phrase's loop ends with the phrase.
void FixUpInstrumentV28(TDocumentNode& node);

// ---- phrases
// The phrase's loop ends with the phrase.
void FixUpPhraseV1(TDocumentNode& node);
