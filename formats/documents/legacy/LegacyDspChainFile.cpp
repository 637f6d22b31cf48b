#include "formats/documents/legacy/LegacyDspChainFile.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/documents/DocumentFileNames.h"
#include "formats/documents/DocumentFixups.h"
#include "formats/documents/PartFiles.h"
#include "formats/documents/legacy/LegacyDevices.h"
#include "formats/legacy/LegacyReading.h"
#include "model/devices/KorvaneDeviceChain.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/LegacyLinkIndices.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackMixerDevice.h"

TPtr<TKorvaneDeviceChain> ReadLegacyDspChainFile(TFile& file) {
  const TFileByteOrderScope native(file, TFile::kNativeByteOrder);
  if (ReadLegacyFileMagic(file) != "KVNTRFX0") {
    throw TReadableException(ExpandProductPlaceholders(TString(u"Not a valid $MProductString DSP Chain!")));
  }
  const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
  const TPtr<TTrackMixerDevice> mixer(new TTrackMixerDevice());
  chain->InsertDevice(mixer.Get(), 0, false);
  ReadLegacyDeviceChain(*chain, file, ELegacyChainLayout::kV03);
  // The old files address the chain's devices by their position in it (offset 0), and their
  // links count parameters from before every device got its on/off parameter.
  FixUpChainTrackerDevices(*chain, 0);
  FixUpChainDelayDevices(*chain, 0);
  FixUpChainSendDevices(*chain, 0);
  ShiftLegacyDeviceLinkIndices(*chain);
  return chain;
}

bool LoadLegacyDspChainFile(const TDirectory& folder, const TString& fileName, bool forTrack) {
  ShowStatusMessage(TString(u"Trying to load a DSP Chain..."), 0);
  try {
    const TString path = JoinedDocumentPath(folder, fileName);
    TFile file(path);
    if (!file.Open(TFile::kModeRead)) {
      throw TReadableException(FormatWithString(TString(u"Failed to open the file '%s' for reading."), path));
    }
    const TPtr<TKorvaneDeviceChain> chain = ReadLegacyDspChainFile(file);
    file.Close();
    // The mixer only held the file's first record: the target keeps its own. It leaves without
    // renumbering, since the stored links count it as the target's mixer (a removal, or a copy
    // the target refuses, would move every link down by one).
    chain->Devices().RemoveAt(0);
    TKorvaneSong* song = TKorvaneSong::Instance();
    if (forTrack) {
      TSequencerTrack* track = song ? song->SelectedTrack() : nullptr;
      if (!track) {
        throw TReadableException(TString(u"No track selected."));
      }
      ApplyLoadedChainToTrack(*chain, *track, folder, fileName);
    } else {
      TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
      if (!instrument) {
        throw TReadableException(TString(u"No instrument selected."));
      }
      ApplyLoadedChainToInstrument(*chain, *instrument, folder, fileName);
    }
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Loading failed with the error:\n%s."), exception.Message()), 2);
    return false;
  }
  ShowStatusMessage(TString(u"DSP Chain was successfully loaded."), 0);
  return true;
}
