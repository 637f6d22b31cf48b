#pragma once

// The old DSP chain files (magic "KVNTRFX0" and a NUL, then one chain of layout V03): read into
// a new plain chain headed by a track mixer, brought to the current devices' parameter
// positions, and given to the selected track or to the selected instrument of the current song
// as a current chain file would be. The file handler calls LoadLegacyDspChainFile on its file
// thread for an old chain file it recognised.
//
//   LoadLegacyDspChainFile(TDirectory(u"/home/me/Chains/"), TString(u"Old.jqt"), true);
//
// Every failure is told as "Loading failed with the error:\n%s." and answered with false; the
// song is then left as it was.

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"

class TFile;
class TKorvaneDeviceChain;

// The chain of the open file (little-endian), from its magic on; throws TReadableException
// "Not a valid $MProductString DSP Chain!" (expanded) for another magic, "Unexpected end of
// file!" for a short one.
TPtr<TKorvaneDeviceChain> ReadLegacyDspChainFile(TFile& file);

// Loads the file into the song's selected track (`forTrack`) or selected instrument.
bool LoadLegacyDspChainFile(const TDirectory& folder, const TString& fileName, bool forTrack);
