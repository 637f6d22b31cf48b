#include "views/prefs/KorvaneSongViewsPrefs.h"

#include "formats/documents/DeviceChainImportPrefs.h"
#include "formats/documents/MidiImportPrefs.h"
#include "formats/documents/RawSampleImportPrefs.h"
#include "formats/documents/WavImportPrefs.h"

TKorvaneSongViewsPrefs::TKorvaneSongViewsPrefs()
    : mpWavImportPrefs(new TWavImportPrefs()),
      mpRawImportPrefs(new TRawSampleImportPrefs()),
      mpDeviceChainImportPrefs(new TDeviceChainImportPrefs()),
      mpMidiImportPrefs(new TMidiImportPrefs()) {
  AddNodeMember(mpWavImportPrefs.Get(), TString(u"WavImportPrefs"), kXmlReadWrite);
  AddNodeMember(mpRawImportPrefs.Get(), TString(u"RawImportPrefs"), kXmlReadWrite);
  AddNodeMember(mpDeviceChainImportPrefs.Get(), TString(u"DeviceChainImportPrefs"), kXmlReadWrite);
  AddNodeMember(mpMidiImportPrefs.Get(), TString(u"MidiImportPrefs"), kXmlReadWrite);
  InitTypeName();
}

TKorvaneSongViewsPrefs::~TKorvaneSongViewsPrefs() = default;
