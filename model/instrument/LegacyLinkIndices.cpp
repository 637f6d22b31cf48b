/*
 * Walks device chains and macros and rewrites stored link indices in place, either raising them by
 * one or passing them through a caller's map. The chain shift and the Rodudi shift call each
 * other, so chains nested in Rodudi devices are reached at any depth; the instrument shift handles
 * its macros itself and hands each sample effect chain to the chain shift. Nothing records that a
 * shift was done, so a second run would raise the same indices again.
 */
#include "model/instrument/LegacyLinkIndices.h"

#include "base/text/String.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"

#include <cmath>

namespace {

// The stored (document) value of a link index, rounded half away from zero like the audio
// side reads it.
int LegacyLinkIndexOf(const TFilterDeviceParameter& parameter) {
  return static_cast<int>(std::lround(parameter.mValue.Value()));
}

// The old files knew one sub-chain device, the Rodudi (one inner chain, 8 macros).
TSubChainDevice* LegacyRodudiOf(TFilterDevice* device) {
  // The cast also gives null for a null device; the name check keeps out sub-chain devices of
  // other names.
  auto* subChain = dynamic_cast<TSubChainDevice*>(device);
  return subChain && subChain->DeviceName() == TString(u"Rodudi") ? subChain : nullptr;
}

}  // namespace

void ShiftLegacyDeviceLinkIndices(TFilterDeviceContainer& chain) {
  for (int i = 0; i < chain.DeviceCount(); ++i) {
    TFilterDevice* device = chain.GetDevice(i);
    if (auto* meta = dynamic_cast<TMetaDevice*>(device)) {
      for (int l = 0; l < meta->LinkCount(); ++l) {
        TFilterDeviceParameter& parameter = meta->Link(l).Parameter();
        // Negative values stay as they are: raising -1 would give 0, which counts as a real index
        // here.
        if (parameter.mValue.Value() >= 0.0f) {
          // Rounded before the one is added, so a stored 2.6 becomes 4 and 0 becomes 1.
          parameter.mValue = static_cast<float>(LegacyLinkIndexOf(parameter) + 1);
        }
      }
    } else if (device) {
      ShiftLegacyRodudiLinkIndices(*device);
    }
  }
}

bool ShiftLegacyRodudiLinkIndices(TFilterDevice& device) {
  TSubChainDevice* rodudi = LegacyRodudiOf(&device);
  if (!rodudi) {
    return false;
  }
  for (int m = 0; m < rodudi->MacroCount(); ++m) {
    for (const TPtr<TSubChainDeviceMacroMapping>& mapping : rodudi->Macro(m).GetMappings()) {
      mapping->mDestParameterIndex = mapping->mDestParameterIndex.Value() + 1;
    }
  }
  // Links inside the inner chains carry old indices too, and a Rodudi found there comes back
  // through this function.
  for (int c = 0; c < rodudi->ChainCount(); ++c) {
    ShiftLegacyDeviceLinkIndices(rodudi->Chain(c));
  }
  return true;
}

void ShiftLegacyInstrumentLinkIndices(TKorvaneInstrument& instrument) {
  for (int i = 0; i < TInstrumentGlobalProperties::kMacroCount; ++i) {
    TInstrumentMacroParameter* macro = instrument.GlobalProperties().GetMacro(i);
    if (!macro) {
      continue;
    }
    for (TInstrumentParameterMapping* mapping : macro->GetMappings()) {
      mapping->mDestParameterIndex = mapping->mDestParameterIndex.Value() + 1;
    }
  }
  TDocumentList<TSampleFilterDeviceChain>& chains = instrument.SampleGenerator().DeviceChains();
  for (int i = 0; i < chains.Count(); ++i) {
    ShiftLegacyDeviceLinkIndices(*chains.At(i));
  }
}

void RemapChainLinkParameters(TFilterDeviceContainer& chain, int offset, const TString& deviceName,
                              TParameterIndexMap map) {
  for (int i = 0; i < chain.DeviceCount(); ++i) {
    auto* meta = dynamic_cast<TMetaDevice*>(chain.GetDevice(i));
    if (!meta) {
      continue;
    }
    for (int l = 0; l < meta->LinkCount(); ++l) {
      TMetaDeviceLink& link = meta->Link(l);
      if (link.Effect().mValue.Value() < 0.0f || link.Parameter().mValue.Value() < 0.0f) {
        continue;
      }
      // The stored effect position counts within the link's destination chain, which need not be
      // the chain being walked.
      const TFilterDeviceContainer* destination = link.GetDestinationChain();
      if (!destination) {
        continue;
      }
      // With offset 1, a stored effect of 3 gives position 2, while a stored 0 gives -1 and is
      // skipped below.
      const int position = LegacyLinkIndexOf(link.Effect()) - offset;
      // The bounds are tested first, so GetDevice is asked only for positions the chain has.
      if (position < 0 || position >= destination->DeviceCount() ||
          destination->GetDevice(position)->DeviceName() != deviceName) {
        continue;
      }
      // The map receives the rounded old index, and its result replaces the stored value, so a
      // second pass would map an already new index.
      link.Parameter().mValue = static_cast<float>(map(LegacyLinkIndexOf(link.Parameter())));
    }
  }
}
