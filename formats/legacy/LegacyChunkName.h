#pragma once

// The optional chunk markers of the old binary song, instrument and chain files: a chunk's name
// ("TrackDevice00") and one NUL byte in front of its data. A reader asks for the name it knows
// and reads the newer layout when it is there, the older one (without the marker) otherwise.
//
//   if (ReadChunkName(TString(u"SurroundWidth"), file)) { ...read the width... }

#include "base/text/String.h"

class TFile;

// The marker is consumed and true is returned when the next bytes are the name's characters
// and a NUL. Otherwise the position is where it was (the bytes are read again as data) and the
// answer is false, also when fewer bytes are left than the marker has and they are not its
// start. A file that ends inside the marker (what is left is the start of the name) throws
// "Unexpected end of file!".
bool ReadChunkName(const TString& name, TFile& file);
