#pragma once

// TInstrumentPluginGenerator: the plug-in an instrument plays. This form holds the
// instrument's own plug-in slot and the instrument index the song keeps.

#include "base/core/Ptr.h"
#include "document/DocumentNode.h"
#include "document/DocumentSlot.h"
#include "model/devices/AudioPluginDevice.h"

class TInstrumentPluginGenerator : public TDocumentNode {
public:
  TInstrumentPluginGenerator();
  ~TInstrumentPluginGenerator() override;

  // The plug-in device the instrument plays: the one in its own slot, or null.
  TAudioPluginDevice* GetEffectivePluginDevice() const { return mpPluginDevice->Node(); }
  TDocumentSlot<TAudioPluginDevice>& PluginDevice() const { return *mpPluginDevice; }

  // The owning instrument's index in the song; -3 until the song sets it.
  int InstrumentIndex() const { return mInstrumentIndex; }
  void SetInstrumentIndex(int index) { mInstrumentIndex = index; }

private:
  TPtr<TDocumentSlot<TAudioPluginDevice>> mpPluginDevice;
  int mInstrumentIndex = -3;
};
