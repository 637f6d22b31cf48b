#pragma once

// What the chain list rows of the instrument editor (the modulation matrix's sets, the effects
// mixer's FX chains) do to a whole chain's content: cut, copy, paste and delete all devices
// through the chain clipboard, each change one undo step, and load or save the chain as a
// preset through the file dialogs (a cancelled dialog does nothing).
//
//   device_chain_content::CutAllDevices(*chain);
//   device_chain_content::LoadPresetWithDialog(*chain, u"Load Device Chain Preset");
//
// A view whose rows are such chains gets the "all devices" commands on the chain it has
// selected from TDeviceChainContentCommands, naming only that chain. GUI thread only.

class TFilterDeviceContainer;

namespace device_chain_content {

void CutAllDevices(TFilterDeviceContainer& chain);
void CopyAllDevices(TFilterDeviceContainer& chain);
// The chain clipboard holds a chain.
bool CanPasteAllDevices(const TFilterDeviceContainer& chain);
// The clipboard's chain replaces the devices; nothing with an empty clipboard.
void PasteAllDevices(TFilterDeviceContainer& chain);
void DeleteAllDevices(TFilterDeviceContainer& chain);
// The texts pass through the product placeholder expansion.
void LoadPresetWithDialog(TFilterDeviceContainer& chain, const char16_t* title);
void SavePresetWithDialog(TFilterDeviceContainer& chain, const char16_t* defaultName, const char16_t* title);

}  // namespace device_chain_content

// The "all devices" commands of a view of chain rows (cut, copy, paste, delete), on the chain
// the view has selected; each does nothing without one.
class TDeviceChainContentCommands {
public:
  void CutAllDevices();
  void CopyAllDevices();
  bool CanPasteAllDevices() const;
  void PasteAllDevices();
  void DeleteAllDevices();

protected:
  ~TDeviceChainContentCommands() = default;
  // The chain the commands act on; null when none is selected.
  virtual TFilterDeviceContainer* CommandedChain() const = 0;
};
