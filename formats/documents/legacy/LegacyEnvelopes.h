#pragma once

// The envelopes of the old instruments (volume, panning, pitch, filter cutoff and resonance,
// each with loop, sustain, decay and LFOs, plus the filter type) read into the instrument's
// first modulation set as one compatibility device ("Modulation") per target, the set's filter
// type and filter bank; the devices of a set whose envelopes do nothing are pruned again. The
// song reader calls ReadLegacyEnvelopesSection after "Envelopes V00" to "V02"; the instrument
// file reader calls the instrument forms.
//
//   ReadLegacyEnvelopesSection(file, song, 2);             // "Envelopes V02"
//   ReadLegacyInstrumentEnvelopeChunk(instrument, file);   // "KVNINST3", "KVNINST4"
//
// Records come in two forms: marked (an optional "Instr.Envelope01" marker that selects a list
// of timed points, and a curve flag) and unmarked (points as one byte per position). A
// "Modulation" device the factory cannot make still has its record consumed, into a device
// that is then dropped, so the rest of the file stays aligned. Short reads throw
// "Unexpected end of file!"; the point counts are bounded by the bytes left.

#include <array>

class TFile;
class TKorvaneInstrument;
class TKorvaneSong;
class TSampleCompatibilityModulationDevice;
class TSampleModulationSet;

// The five targets' devices in target order (Volume, Panning, Pitch, Cutoff, Resonance); null
// where the factory made none.
using TLegacyCompatibilityDevices = std::array<TSampleCompatibilityModulationDevice*, 5>;

// Every device but the set's mixer is removed, then one "Modulation" device per target is
// made and inserted for it.
TLegacyCompatibilityDevices ResetToCompatibilityDevices(TSampleModulationSet& set);
// A target is used when a device of it has its envelope active, an LFO on or its follower
// active. None used: only the mixer stays and the filter type becomes 0; used, but neither
// Cutoff nor Resonance: the filter type becomes 0; otherwise nothing changes.
void PruneCompatibilityDevices(TSampleModulationSet& set);

// One record: the volume, panning and pitch form, marked and unmarked, and the cutoff and
// resonance form (follower and one LFO), marked and unmarked.
void ReadLegacyEnvelope(TSampleCompatibilityModulationDevice& device, TFile& file);
void ReadLegacyEnvelopeV0(TSampleCompatibilityModulationDevice& device, TFile& file);
void ReadLegacyFilterEnvelope(TSampleCompatibilityModulationDevice& device, TFile& file);
void ReadLegacyFilterEnvelopeV0(TSampleCompatibilityModulationDevice& device, TFile& file);

// The song section of the version (0 to 2): 128 flags, one per instrument, then the records of
// each instrument whose flag is set. Instruments beyond the song's are read and dropped.
void ReadLegacyEnvelopesSection(TFile& file, TKorvaneSong& song, int version);
// The envelope chunk of the "KVNINST3" and "KVNINST4" instrument files.
void ReadLegacyInstrumentEnvelopeChunk(TKorvaneInstrument& instrument, TFile& file);
// The unmarked envelopes of the "KVNINST2" instrument files.
void ReadLegacyInstrumentEnvelopesV0(TKorvaneInstrument& instrument, TFile& file);
