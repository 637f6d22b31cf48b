#pragma once

// TKorvaneSongViewsPrefs: the song views' settings. This form holds the saved defaults of the
// import options, which the file handler's working options take before a load with the
// default options. One per plug-in instance, kept in the product's preferences; every member
// is saved, none is undoable. GUI thread.

#include "base/core/Ptr.h"
#include "base/core/Singleton.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "views/ViewsGlobalStorageSlots.h"

class TDeviceChainImportPrefs;
class TMidiImportPrefs;
class TRawSampleImportPrefs;
class TWavImportPrefs;

class TKorvaneSongViewsPrefs : public TSingleton<TKorvaneSongViewsPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotKorvaneSongViewsPrefs;
  using TSingleton<TKorvaneSongViewsPrefs>::CreateInstance;

  TKorvaneSongViewsPrefs();
  ~TKorvaneSongViewsPrefs() override;

  TWavImportPrefs& WavImportPrefs() const { return *mpWavImportPrefs; }
  TRawSampleImportPrefs& RawImportPrefs() const { return *mpRawImportPrefs; }
  TDeviceChainImportPrefs& DeviceChainImportPrefs() const { return *mpDeviceChainImportPrefs; }
  TMidiImportPrefs& MidiImportPrefs() const { return *mpMidiImportPrefs; }

private:
  TPtr<TWavImportPrefs> mpWavImportPrefs;
  TPtr<TRawSampleImportPrefs> mpRawImportPrefs;
  TPtr<TDeviceChainImportPrefs> mpDeviceChainImportPrefs;
  TPtr<TMidiImportPrefs> mpMidiImportPrefs;
};
