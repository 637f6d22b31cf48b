#pragma once

// The sample navigator's "Load Sample..." and "Save Sample As..." entries: each asks for a
// file through the system's file dialogs and hands the answer on once the user chose (the
// entries return while the dialog is open, as a host's call must). A load goes through the
// instance's file handler into the selected sample (asynchronously, as one undo step named
// after the file); a save writes the current song's selected sample as FLAC or WAV, as the
// chosen name says. A cancelled dialog does nothing, and failures are reported by the file
// handler and the sample writer as status messages. GUI thread only.

#include "base/text/String.h"

class TSample;

// "Load a Sample" with the sample file patterns.
void LoadSampleWithDialog();
// "Save Sample As..." for the current song's selected sample; nothing without one.
void SaveSampleWithDialog();

// What the save dialog proposes for the sample: its name with every character that file names
// do not allow as '_', "Untitled" for a nameless sample.
TString SampleSaveDialogName(const TSample& sample);
// "*.wav", and "*.flac" for sample data of 4, 8, 16 or 24 bits.
TStringDeque SampleSaveDialogPatterns(const TSample& sample);
