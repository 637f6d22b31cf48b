#pragma once

// The conversion of songs built with the value scales and command codes of the old binary
// song format (and of the module importers, which build their songs the same way) into the
// current form, in one pass over the song document before it is installed: note volumes
// 0..64 and the two-character volume and panning codes, the two-digit effect numbers, device
// parameters numbered as in old device versions, track columns and instruments.
//
//   ReadLegacyPatternSection(file, *song, 2);   // ...and the rest of the old song
//   FixUpLegacySong(*song);                     // the current form, post-load actions run
//
// The value conversions that need the complete song (device parameter command values, value
// types, envelope polarities) are queued as the song's post-load actions like the upgrades of
// XML songs queue theirs; since these songs are never loaded from XML, FixUpLegacySong runs
// the queue itself once every step is done. Nothing is reported: devices, parameters and
// instruments that a value names but the song lacks are skipped and the value stays.

class TDocumentNode;
class TKorvaneSong;

// Does nothing unless the node is a TKorvaneSong. The steps' line writes are held (the pool's
// TLineWriteHold) until the queued conversions run.
void FixUpLegacySong(TDocumentNode& node);
// Every step but the queued conversions, in order.
void FixUpLegacySongLines(TKorvaneSong& song);

// The steps, in the order FixUpLegacySong runs them.
// Note volumes of sample instruments: 0..64 doubled ("40" becomes "80"), 65..128 "80".
void ConvertLegacyVolumes(TKorvaneSong& song);
// "0C" values to the 192 scale; the mixer volume envelopes -3 dB, the master's post volume at
// most +3 dB.
void ConvertLegacyTrackVolumes(TKorvaneSong& song);
// The "*LFO" waveform (parameter 5) on the current waveform scale, commands and envelopes.
void ConvertLegacyLfoWaveforms(TKorvaneSong& song);
// "F2" becomes "F3".
void ConvertLegacyRoutingCommands(TKorvaneSong& song);
// Panning "90".."92" of the last visible note column with an instrument becomes "C0".."C2".
void ConvertLegacyMidiPanning(TKorvaneSong& song);
// Device parameters renumbered as their devices' parameters moved ("*Vivuz", the trackers,
// "Delay", "Cabinet Simulator", "*Signal Follower", "#Send").
void RemapLegacyDeviceParameters(TKorvaneSong& song);
// The effect numbers, volume and panning codes to the current commands; "FC" moves to the
// master track as "0L".
void ConvertLegacyCommands(TKorvaneSong& song);
// Volume, panning and delay columns shown where any pattern uses them.
void ShowUsedSongColumns(TKorvaneSong& song);
