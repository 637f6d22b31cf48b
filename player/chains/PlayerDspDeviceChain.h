#pragma once

// TPlayerDspDeviceChain: the audio side of one device chain document (a track's chain, a
// sample effect chain, or a chain inside a sub-chain device): the devices in document order,
// each with the activity test it selected, processing one stereo buffer in place.
//
// The chain follows its document: devices inserted into, removed from and swapped in the
// document become inserted, removed and swapped audio devices (made by the audio device
// factory). For a top-level track chain it also keeps the track's automation, the song's
// watching of its devices and the engine's mixing order and delay compensation in step.
//
// Delay compensation is not done here: the owners set the devices' latency offsets.
//
// Threads: construction, Build and the document notifications run on the Audio role between
// blocks; Process runs on the Audio role thread or on one mixing thread at a time. Process
// allocates nothing: a sleeping device costs one call of its activity test. An inserted
// device is made where the insertion is raised (a direct notifier): sized for the current
// rate and block, its notifiers registered and grown list room beside it; the Audio role only
// links it in.

#include "base/core/Ptr.h"
#include "base/threads/PendingCommandList.h"
#include "dsp/audio/AudioObject.h"
#include "player/chains/DspDevice.h"
#include "player/chains/DspDeviceChainLink.h"
#include "player/chains/PlayerChainSongContext.h"

#include <utility>
#include <vector>

class TFilterDevice;
class TFilterDeviceContainer;
class TObservable;
class TPlayerInstrument;
class TPlayerSong;
class TPlayerTrack;

class TPlayerDspDeviceChain : public TAudioObject, public TDspDeviceChainLink {
public:
  using TActivityTestEntry = std::pair<TDspDevice::TActivityTest, TDspDevice*>;

  TPlayerDspDeviceChain(TPlayerChainSongContext* song, TPlayerTrack* track, TPlayerInstrument* instrument,
                        TDspDevice* parentDevice, TFilterDeviceContainer* document);
  ~TPlayerDspDeviceChain() override;

  // Once after construction: follows the document's device list and makes every device.
  void Build();

  // ---- hooks of the owners, in slot order; nothing here
  virtual void OnMaxBlockSizeChanged(int frames) {}
  virtual void OnSampleRateChanged(int rate) {}
  // A device about to be linked, where it is made: on the editing thread for an insertion
  // into the document, so an owner registers its observers of the device here.
  virtual void OnDevicePrepared(TDspDevice* device) {}
  virtual void OnDeviceInserted(TDspDevice* device, int index) {}
  virtual void OnDeviceRemoved(TDspDevice* device, int index) {}
  // A removed device's observers let go of it: off the Audio role (a removal there hands the
  // detach to the GUI role with the device, so the audio thread takes no observable's lock).
  virtual void OnDeviceDetached(TDspDevice* device) {}
  virtual void OnDevicesSwapped(int first, int second) {}

  // ---- processing (the chain's thread)
  // Every device whose test lets it run processes the buffers; the flag each device gets is
  // the chain's input flag or an earlier device's output. Returns the last flag.
  bool Process(bool signal, float* left, float* right, int frames);
  // Whether a device's test let it process in the last Process (false: no device touched the
  // buffers then).
  bool DevicesRanLastBlock() const { return mDevicesRan; }
  // For a sub-chain device that is inactive but runs while bypassed: only ProcessBypassed and
  // idle ramping, no block hooks, no sleep decision, no side-chain clearing.
  bool ProcessBypassed(bool signal, float* left, float* right, int frames);

  // ---- structure (Audio role)
  void InsertDevice(TDspDevice* device, int index);
  // Unlinks at once; the chain's, the owner's and a track chain's song observers of the device
  // are detached off the Audio role (see OnDeviceDetached).
  void RemoveDevice(int index);
  void SwapDevices(int first, int second);
  void RebuildActivityTests();

  // ---- broadcasts to every device in order
  void StopProcessing();
  void Flush();
  void SetMaxBlockSize(int frames);
  void SetSampleRate(int rate);
  // Every device is inactive or supports processing on the mixing threads.
  bool SupportsMultiProcessing() const;

  // The track or instrument of the outermost chain, climbing through sub-chain devices.
  TPlayerTrack* FindTrack() const;
  TPlayerInstrument* FindInstrument() const;

  int DeviceCount() const { return static_cast<int>(mDevices.size()); }
  TDspDevice* Device(int index) const { return mDevices[index].Get(); }
  // The song as the chain reads it; null for a chain without a song.
  TPlayerChainSongContext* SongContext() const { return mpSong; }
  // The playing song itself, for the layers above it.
  TPlayerSong* Song() const { return mpSong ? mpSong->PlayingSong() : nullptr; }
  TPlayerTrack* Track() const { return mpTrack; }
  TPlayerInstrument* Instrument() const { return mpInstrument; }
  TFilterDeviceContainer* Document() const { return mpDocument.Get(); }


private:
  class TDetachCommand;

  // The mixer of a fixed-mixer chain's first device by the document's class; null for none.
  static TPtr<TDspDevice> CreateMixerDevice(TFilterDevice* document);
  // A top-level track chain tells its song, the mixer and the delay compensation.
  bool IsTopLevelTrackChain() const { return mpTrack && !ParentDevice(); }
  void MarkEngineRecomputation() const;
  // The Audio-role half of InsertDevice for a device InsertDevice's sizing and notifier
  // registration were done for where it was made.
  void LinkDevice(TDspDevice* device, int index);
  void DetachRemovedDevice(TDspDevice* device);
  void OnDocumentDeviceInsertedPrepare(TObservable* sender, int code);
  void OnDocumentDeviceInserted(TObservable* sender, int code);
  void OnDocumentDeviceRemoved(TObservable* sender, int code);
  void OnDocumentDevicesSwapped(TObservable* sender, int code);

  // Both lists keep room for PlayerListCapacity(devices).
  std::vector<TPtr<TDspDevice>> mDevices;
  std::vector<TActivityTestEntry> mActivityTests;
  TPendingCommandList mPreparedDevices;
  TPlayerChainSongContext* mpSong;
  TPlayerTrack* mpTrack;
  TPlayerInstrument* mpInstrument;
  TPtr<TFilterDeviceContainer> mpDocument;
  bool mBuilt = false;
  bool mDevicesRan = false;
};
