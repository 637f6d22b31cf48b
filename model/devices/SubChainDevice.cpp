/*
 * Implements what devices with inner chains share: building chains and macros, resetting and
 * loading them, passing document events inwards, and answering questions about macro mappings and
 * hosted plug-ins. Loading runs as a pair: the reset before it clears chains and mappings, and the
 * step after it flags the parameters that the loaded mappings point to. Events and the plug-in
 * listing descend through nested devices of the same kind, each level handling its own chains.
 * Mapping questions stay at one level and concern this device's macros alone.
 */
#include "model/devices/SubChainDevice.h"

#include "base/text/NumberFormatting.h"
#include "document/NamingRules.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroParameter.h"

#include <algorithm>

namespace {

// Shown names count from 1, while macro indices and element names count from 0: index 0 is "Macro
// 1".
TString SubChainMacroName(int index) { return TString(u"Macro ") + IntToString(index + 1); }

}  // namespace

// The chain's accessor of its device by the device's own type, for the layers above: built
// beside the device, so that the chain does not include it.
TSubChainDevice* TSubChainDeviceChain::OwningDevice() const {
  // Null when the chain has no parent or its parent is another kind of node.
  return dynamic_cast<TSubChainDevice*>(GetParentNode());
}

TFilterDeviceContainer& TSubChainDevice::InnerChain(int index) const { return Chain(index); }

// Chains and macros are held by pointer, so the addresses registered here and by derived
// constructors stay valid when the vectors grow. The chains are not registered as members here;
// that is left to the derived class, which chooses the element names.
TSubChainDevice::TSubChainDevice(int chainCount, int macroCount, const TString& deviceName,
                                 const TString& displayName, const TString& shortName)
    : TEffectDevice(deviceName, displayName, shortName) {
  for (int i = 0; i < chainCount; ++i) {
    mChains.emplace_back(new TSubChainDeviceChain());
  }
  for (int i = 0; i < macroCount; ++i) {
    TPtr<TSubChainDeviceMacroParameter> macro(new TSubChainDeviceMacroParameter(SubChainMacroName(i)));
    macro->SetMacroIndex(i);
    // Must come before the move below, which leaves the local pointer empty.
    AddParameter(macro.Get());
    mMacros.push_back(std::move(macro));
  }
  InitTypeName();
}

void TSubChainDevice::RegisterSubChainMembers(const TString& chainElementName) {
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mShowDevices, LUMBO_MEMBER_ELEMENT_NAME(mShowDevices), flags);
  if (ChainCount() == 1) {
    AddNodeMember(mChains[0].Get(), chainElementName, flags);
  } else {
    for (int i = 0; i < ChainCount(); ++i) {
      AddNodeMember(mChains[static_cast<std::size_t>(i)].Get(), chainElementName + IntToString(i), flags);
    }
    AddObservableMember(mCurrentlyVisibleChain, LUMBO_MEMBER_ELEMENT_NAME(mCurrentlyVisibleChain), flags);
  }
  for (int i = 0; i < MacroCount(); ++i) {
    AddNodeMember(mMacros[static_cast<std::size_t>(i)].Get(), TString(u"Macro") + IntToString(i), flags);
  }
  if (ChainCount() > 1) {
    AddObservableMember(mMonitorVisibleChain, LUMBO_MEMBER_ELEMENT_NAME(mMonitorVisibleChain), flags);
  }
  AddObservableMember(mNumActiveMacros, LUMBO_MEMBER_ELEMENT_NAME(mNumActiveMacros), flags);
}

void TSubChainDevice::OnBeforeLoading() {
  TEffectDevice::OnBeforeLoading();
  // A virtual call, so a derived device's own defaults are restored as well before the document is
  // read.
  ResetPropertiesToDefaults();
}

void TSubChainDevice::OnAfterLoading(bool succeeded) {
  TEffectDevice::OnAfterLoading(succeeded);
  // The count comes from the document and may exceed the macros there are: 20 with 8 macros gives
  // 8. Zero or a negative count flags nothing.
  const int activeCount = std::min(mNumActiveMacros.Value(), MacroCount());
  for (int i = 0; i < activeCount; ++i) {
    for (const TPtr<TSubChainDeviceMacroMapping>& mapping : Macro(i).GetMappings()) {
      // A mapping may have no destination parameter; it is passed over.
      if (TFilterDeviceParameter* destination = mapping->GetDestinationParameter()) {
        destination->SetMacroMapping(true, i);
      }
    }
  }
}

void TSubChainDevice::ResetPropertiesToDefaults() {
  for (const TPtr<TSubChainDeviceChain>& chain : mChains) {
    chain->RemoveAllDevices();
  }
  mShowDevices = true;
  mCurrentlyVisibleChain = 0;
  mMonitorVisibleChain = -1;
  mNumActiveMacros = mDefaultActiveMacroCount;
  for (int i = 0; i < MacroCount(); ++i) {
    TSubChainDeviceMacroParameter& macro = Macro(i);
    macro.DisplayName().SetValue(SubChainMacroName(i));
    TDocumentList<TSubChainDeviceMacroMapping>& mappings = macro.Mappings();
    // Taken from the end, so no remaining mapping changes its index during the loop.
    while (mappings.Count() > 0) {
      mappings.RemoveAt(mappings.Count() - 1);
    }
  }
}

// The arguments go on as plain lvalues, not forwarded, because the same values serve every device;
// forwarding could let the first call move them away. The two parameter packs are deduced
// separately, so a hook taking a const TRange<int>& accepts what the overrides below pass. A
// nested sub-chain device receives the hook like any other device, and its own override carries it
// one level deeper.
template <class... THookArguments, class... TArguments>
void TSubChainDevice::NotifyInnerDevices(void (TFilterDevice::*hook)(THookArguments...), TArguments&&... arguments) {
  for (const TPtr<TSubChainDeviceChain>& chain : mChains) {
    for (int i = 0; i < chain->DeviceCount(); ++i) {
      chain->GetDevice(i)->BroadcastToRunTimePresets(hook, arguments...);
    }
  }
}

void TSubChainDevice::OnMovedToOtherChain() { NotifyInnerDevices(&TFilterDevice::OnMovedToOtherChain); }

void TSubChainDevice::OnMovedToOtherInstrument() { NotifyInnerDevices(&TFilterDevice::OnMovedToOtherInstrument); }

// chainIndex is handed on unchanged and refers to the chain outside in which the devices moved,
// not to a position in mChains.
void TSubChainDevice::OnChainDevicesShifted(int chainIndex, const TRange<int>& range, int delta) {
  NotifyInnerDevices(&TFilterDevice::OnChainDevicesShifted, chainIndex, range, delta);
}

void TSubChainDevice::OnChainDeviceRemoved(int chainIndex, int index) {
  NotifyInnerDevices(&TFilterDevice::OnChainDeviceRemoved, chainIndex, index);
}

void TSubChainDevice::OnChainDevicesSwapped(int chainIndex, int first, int second) {
  NotifyInnerDevices(&TFilterDevice::OnChainDevicesSwapped, chainIndex, first, second);
}

void TSubChainDevice::OnSampleInserted(const TRange<int>& range, int delta) {
  NotifyInnerDevices(&TFilterDevice::OnSampleInserted, range, delta);
}

void TSubChainDevice::OnSampleRemoved(int index) { NotifyInnerDevices(&TFilterDevice::OnSampleRemoved, index); }

void TSubChainDevice::OnSamplesSwapped(int first, int second) {
  NotifyInnerDevices(&TFilterDevice::OnSamplesSwapped, first, second);
}

// Compares by identity. Null gives -1 as well, since the constructor fills every entry.
int TSubChainDevice::IndexOfChain(const TFilterDeviceContainer* chain) const {
  for (int i = 0; i < ChainCount(); ++i) {
    if (mChains[static_cast<std::size_t>(i)].Get() == chain) {
      return i;
    }
  }
  return -1;
}

bool TSubChainDevice::IsMappableParameter(const TFilterDeviceParameter* parameter) const {
  const TFilterDevice* device = TFilterDeviceParameter::GetOwningFilterDevice(parameter);
  if (!device) {
    return false;
  }
  if (device == this) {
    // Excluding the macros keeps a macro from being mapped to another macro or to itself. Other
    // parameters of this device pass, such as the Splitter's gains.
    const bool isMacro = std::any_of(mMacros.begin(), mMacros.end(), [&](const TPtr<TSubChainDeviceMacroParameter>& macro) {
      return macro.Get() == parameter;
    });
    return !isMacro && parameter != IsActiveParameter();
  }
  // Only the direct container counts: a device inside a nested sub-chain device belongs to that
  // device's chain, so the result here is -1 and its parameters are refused.
  return IndexOfChain(TFilterDevice::GetOwningDeviceContainer(device)) >= 0;
}

int TSubChainDevice::CountMappingsOf(const TFilterDeviceParameter* parameter) const {
  int count = 0;
  for (const TPtr<TSubChainDeviceMacroParameter>& macro : mMacros) {
    for (const TPtr<TSubChainDeviceMacroMapping>& mapping : macro->GetMappings()) {
      // Without the null test, a null parameter would match each mapping that has no destination.
      // Mappings are counted, not macros: one macro mapped twice to the parameter adds 2, though
      // MacrosMapping lists it once.
      count += parameter && mapping->GetDestinationParameter() == parameter ? 1 : 0;
    }
  }
  return count;
}

std::vector<TSubChainDeviceMacroParameter*> TSubChainDevice::MacrosMapping(const TFilterDeviceParameter* parameter) const {
  std::vector<TSubChainDeviceMacroParameter*> macros;
  for (const TPtr<TSubChainDeviceMacroParameter>& macro : mMacros) {
    if (macro->IsMappedTo(parameter)) {
      macros.push_back(macro.Get());
    }
  }
  return macros;
}

TString TSubChainDevice::MacroNamesMapping(const TFilterDeviceParameter* parameter) const {
  TString names;
  for (const TSubChainDeviceMacroParameter* macro : MacrosMapping(parameter)) {
    if (!names.IsEmpty()) {
      names += TString(u", ");
    }
    names += macro->GetShownName();
  }
  return names;
}

// Text and counts are added to and never cleared here, so the caller sets their starting values.
// Sharing one text lets the list run on from chain to chain with its commas.
void TSubChainDevice::ListMissingPlugins(TString& text, int& missing, int& loaded) const {
  for (const TPtr<TSubChainDeviceChain>& chain : mChains) {
    ListMissingPluginsInChain(*chain, text, missing, loaded);
  }
}

void ListMissingPluginsInChain(const TFilterDeviceContainer& chain, TString& text, int& missing, int& loaded) {
  auto appendQuoted = [&text](const TString& name) {
    if (!text.IsEmpty()) {
      text += TString(u", ");
    }
    text += TString(u"'");
    text += name;
    text += TString(u"'");
  };
  // Devices that are neither hosted plug-ins nor sub-chain devices add nothing.
  for (int i = 0; i < chain.DeviceCount(); ++i) {
    const TFilterDevice* device = chain.GetDevice(i);
    if (const auto* plugin = dynamic_cast<const TAudioPluginDevice*>(device)) {
      if (plugin->HasPluginInstance()) {
        ++loaded;
      } else {
        ++missing;
        appendQuoted(plugin->mPluginDisplayName.Value());
      }
    } else if (const auto* nested = dynamic_cast<const TSubChainDevice*>(device)) {
      // The nested list gets its own text, so that it starts without a comma, and its own count,
      // which decides whether the device is named at all; opened plug-ins go straight into the
      // shared count. With 'Synth' already listed and 'Inner' holding the failed 'Pad' and one
      // opened plug-in, nestedText is "'Pad'", the text becomes "'Synth', 'Inner'('Pad')", missing
      // rises from 1 to 2 and loaded by 1.
      TString nestedText;
      int nestedMissing = 0;
      nested->ListMissingPlugins(nestedText, nestedMissing, loaded);
      if (nestedMissing != 0) {
        appendQuoted(nested->GetDisplayName());
        text += TString(u"(");
        text += nestedText;
        text += TString(u")");
      }
      missing += nestedMissing;
    }
  }
}
