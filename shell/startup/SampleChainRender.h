#pragma once

// TSampleChainRender: the sample editor's render of an effect device chain into the selected
// sample ("Process DSP chain on Sample"), behind the model's TSampleChainRenderHook: the editor
// reaches the player and the audio driver only through that hook. One per plug-in instance,
// made by the start-up after the sample editor preferences (and by the registered creator for
// later instances); it is the hook while it lives:
//
//   TSampleChainRender::CreateInstance()->OnCreated();   // the start-up
//   TSampleChainRenderHook::Instance()->RenderDeviceChain(song, sample, instrument);
//
// The render builds no chain of its own: it drives the player's live chain offline on the GUI
// thread, which serves the Audio role meanwhile, with the audio driver stopped (a hardware
// driver closes its devices; inside a host, the host's calls are held and answered with
// silence), so that never two threads are in the player at once. The chain is the selected
// track's with the editor preference "render with track DSPs" on, else the sample's own FX
// chain, which the sample then leaves. The selection plus the chain's latency is fed in engine
// blocks (silence past the sample's end), the first latency frames of the output are dropped,
// and the rest streams into a 32-bit FLAC in the instance's temporary folder, which is read
// back into the selection and deleted:
//
//   selection   |==========|            fed: selection + latency frames
//   output      |--latency-|==========| written: the selection's length
//
// One selected channel of a stereo sample is fed to both sides of the chain and only that
// side is written; a mono sample is fed to both sides and the left side written. A track
// chain other than the master's gives its output without the song's track headroom. Line
// inputs and enabled send outputs of the chain are off during the render and restored after,
// as are the edit mode and the driver, also when the render fails.

#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "model/hooks/SampleChainRenderHook.h"
#include "shell/startup/ShellGlobalStorageSlots.h"

class TSampleChainRender : public TSingleton<TSampleChainRender>, public TSampleChainRenderHook {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSampleChainRender;
  // The instance's own render (the hook has an Instance of its own).
  using TSingleton<TSampleChainRender>::Instance;

  TSampleChainRender();
  ~TSampleChainRender() override;
  TSampleChainRender(const TSampleChainRender&) = delete;
  TSampleChainRender& operator=(const TSampleChainRender&) = delete;

  // The instance's player engine with its playing song.
  bool CanRender() const override;
  void RenderDeviceChain(TKorvaneSong& song, TSample& sample, int instrument) override;

protected:
  // The rendered file, complete and closed, just before it is read back and deleted (a test
  // checks what the writer made of it).
  virtual void OnRenderedFile(const TString& path) {}
};
