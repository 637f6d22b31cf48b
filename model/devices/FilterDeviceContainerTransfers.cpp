// The parts of TFilterDeviceContainer that move devices between a chain and the outside: the
// chain and device clipboards, dropped device preset files, chain files, copies between chains.

#include "model/devices/FilterDeviceContainer.h"

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentClassRegistry.h"
#include "document/NamingRules.h"
#include "model/devices/FilterDeviceClipboard.h"
#include "model/devices/FilterDeviceContainerClipboard.h"
#include "model/devices/FilterDevicePreset.h"
#include "model/hooks/ApplicationClipboard.h"
#include "model/hooks/ApplicationClipboardHook.h"

#include <cstdint>
#include <vector>

namespace {

// Used when a paste is refused although the clipboard could be read; exceptions are shown with the
// error severity below.
constexpr int kTransferWarningSeverity = 1;
constexpr int kTransferErrorSeverity = 2;
// Step names never merge; the interval completes the call.
constexpr float kTransferManeuverMergeInterval = 2000.0f;

// The expansion runs over the finished text, so device names already formatted into it pass
// through it too.
void ShowTransferStatus(const TString& text, int severity) {
  ShowStatusMessage(ExpandProductPlaceholders(text), severity);
}

// The template must hold one '%s', which takes the exception's message.
void ShowTransferError(const char16_t* messageTemplate, const TString& message) {
  ShowStatusMessage(FormatWithString(TString(messageTemplate), message), kTransferErrorSeverity);
}

// Shared by two cases: a clipboard node that loads without a chain, and one that loads without a
// device.
TString TransferClipboardEmptyText() { return TString(u"Failed to create a new device from the clipboard!"); }

// A new clipboard node of the class the type name names.
template <class TNode>
TPtr<TNode> NewTransferClipboardNode(const TString& typeName) {
  // The name decides which class is made; the cast then also accepts classes derived from TNode. A
  // null node and a node of an unrelated class both give a null cast and so end in the exception.
  const TPtr<TDocumentNode> node = CreateDocumentNodeOfType(typeName);
  auto* typed = dynamic_cast<TNode*>(node.Get());
  if (!typed) {
    throw TReadableException(
        FormatWithString(TString(u"Failed to create an object of type '%s'."), typeName));
  }
  // The result takes its own reference, so the object stays alive when `node` goes out of scope.
  return TPtr<TNode>(typed);
}

// The clipboard's bytes read into a new clipboard node.
template <class TNode>
TPtr<TNode> LoadTransferClipboardNode(const TApplicationClipboard& clipboard, const TString& typeName) {
  const std::vector<uint8_t> bytes = clipboard.GetContent();
  const TPtr<TNode> node = NewTransferClipboardNode<TNode>(typeName);
  // The loader gets a bare pointer and a size, so `bytes` has to stay in scope until it returns.
  node->LoadFromXmlMemory(bytes.data(), bytes.size());
  return node;
}

// The chain on the clipboard handed to `apply`. A clipboard without a chain changes nothing (the
// devices stay) and, as every failure to read it, shows `failure`.
template <class TApply>
void ApplyClipboardChain(TFilterDeviceContainer& target, const TApplicationClipboard* clipboard,
                         const char16_t* failure, TApply apply) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A missing or empty clipboard is no error and shows nothing; content that loads but holds no
  // chain is reported through the exception below.
  if (!clipboard || !clipboard->HasContent()) {
    return;
  }
  try {
    // The content is read and checked in full before `apply` runs, so a failure up to there leaves
    // the target as it was. `node` has to outlive the call, since `apply` gets just a raw pointer
    // to the chain in its slot.
    const auto node =
        LoadTransferClipboardNode<TFilterDeviceContainerClipboard>(*clipboard, target.ChainClipboardTypeName());
    if (!node->DeviceContainer()) {
      throw TReadableException(TransferClipboardEmptyText());
    }
    apply(node->DeviceContainer());
  } catch (const TReadableException& exception) {
    // Because `apply` runs inside the try, a TReadableException thrown while the target is being
    // changed is shown with the same text as a read failure.
    ShowTransferError(failure, exception.Message());
  }
}

// The node is written to a local buffer first and handed over in one call, so a save that throws
// leaves the clipboard's previous content in place.
void StoreTransferClipboardNode(TDocumentNode& node, TApplicationClipboard& clipboard) {
  std::vector<uint8_t> bytes;
  node.SaveToXmlMemory(bytes, 0);
  clipboard.SetContent(bytes);
}

// The device the clipboard holds; a clipboard without one fails like an unreadable one.
TPtr<TFilterDevice> LoadClipboardDevice(const TApplicationClipboard& clipboard, const TString& typeName) {
  const TPtr<TFilterDeviceClipboard> node =
      LoadTransferClipboardNode<TFilterDeviceClipboard>(clipboard, typeName);
  if (!node->Device()) {
    throw TReadableException(TransferClipboardEmptyText());
  }
  // The clipboard node is released on return; this reference is what keeps the device alive for
  // the caller.
  return TPtr<TFilterDevice>(node->Device());
}

}  // namespace

// Just the constructor is specialised; the rest of the slot comes from the template. The allowed
// classes are a single name, the stored class name of TFilterDeviceContainer.
template <>
TDocumentSlot<TFilterDeviceContainer>::TDocumentSlot() {
  OptionalNodes().SetAllowedClasses({StoredClassNameOf<TFilterDeviceContainer>()});
  InitTypeName();
}

// Turns a TReadableException into a status message and a null result, so callers test the pointer
// and need not report the failure again. The mode passes straight through: copies to the clipboard
// use kCloneForClipboard, copies into a chain kCloneOrdinary.
TPtr<TFilterDevice> CloneDevice(TFilterDevice* device, int mode) {
  try {
    return device->CloneWithMode(mode);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), kTransferErrorSeverity);
    return TPtr<TFilterDevice>();
  }
}

// ---- chain files

bool TFilterDeviceContainer::LoadPreset(const TString& path) {
  try {
    // Loading keeps a list that the file does not hold, so a file without devices would leave
    // the old ones: the file is read into a fresh chain first (a file that does not load
    // changes nothing), then the devices go and the file is read into this chain, all inside
    // the caller's one undo step.
    if (const TPtr<TDocumentNode> probe = CreateDocumentNodeOfType(DocumentTypeName())) {
      probe->LoadFromXmlFile(path);
      // Devices below FirstMovableIndex stay in place. Taking the last one each time keeps the
      // remaining indices valid: with five devices and a first movable index of 1, indices 4, 3, 2
      // and 1 go and index 0 remains.
      while (DeviceCount() > FirstMovableIndex()) {
        RemoveDevice(GetDevice(DeviceCount() - 1), true);
      }
    }
    // This is the load that fills the chain; the probe's content is thrown away. If no probe could
    // be created, the removal is skipped and this is the first read of the file.
    LoadFromXmlFile(path);
    return true;
  } catch (const TReadableException& exception) {
    // File failures open a message box, unlike the clipboard operations, which use the status
    // display. The false result tells the caller that the load did not complete.
    ShowErrorMessage(FormatWithStrings2(TString(u"Failed to import '%s':\n%s"), path, exception.Message()),
                     ExpandProductPlaceholders(TString(u"Import Failed")));
    return false;
  }
}

bool TFilterDeviceContainer::SavePreset(const TString& path) {
  try {
    // Writes the chain itself; the clone that CopyChainToClipboard makes is not needed, as nothing
    // here takes the chain into another node.
    SaveToXmlFile(path, 0);
    return true;
  } catch (const TReadableException& exception) {
    ShowErrorMessage(FormatWithStrings2(TString(u"Failed to export '%s':\n%s"), path, exception.Message()),
                     ExpandProductPlaceholders(TString(u"Export Failed")));
    return false;
  }
}

// ---- the clipboards

TApplicationClipboard* TFilterDeviceContainer::ChainClipboard() const {
  // Clipboards are looked up by document type name while their nodes are created from the class
  // name, so the conversion belongs to this lookup alone. The result can be null, which callers
  // have to check.
  return FindClipboardOfType(DocumentTypeNameFromClassName(ChainClipboardTypeName()));
}

TApplicationClipboard* TFilterDeviceContainer::DeviceClipboard() const {
  return FindClipboardOfType(DocumentTypeNameFromClassName(DeviceClipboardTypeName()));
}

void TFilterDeviceContainer::CopyChainToClipboard() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TApplicationClipboard* clipboard = ChainClipboard();
  if (!clipboard) {
    return;
  }
  try {
    // The clone goes into the clipboard node's slot, so this chain keeps its place in its own
    // document. A clone that is not a chain ends the copy without a message and with the old
    // clipboard content intact.
    const TPtr<TDocumentNode> clone = CloneChain();
    auto* chain = dynamic_cast<TFilterDeviceContainer*>(clone.Get());
    if (!chain) {
      return;
    }
    const auto node = NewTransferClipboardNode<TFilterDeviceContainerClipboard>(ChainClipboardTypeName());
    node->DeviceContainerSlot().SetNode(chain);
    // The clipboard receives the XML bytes; the node and the clone are released when this block
    // ends, so later edits to the chain do not reach the clipboard.
    StoreTransferClipboardNode(*node, *clipboard);
  } catch (const TReadableException& exception) {
    ShowTransferError(u"Copy failed with the error: '%s'.", exception.Message());
  }
}

// Chain paste and chain append differ in whether the movable devices are removed first. Neither
// sets a maneuver name here, unlike the two device pastes below.
void TFilterDeviceContainer::PasteChainFromClipboard() {
  ApplyClipboardChain(*this, ChainClipboard(), u"Paste failed with the error: '%s'.",
                      [this](TFilterDeviceContainer* chain) { ReplaceDevicesWith(chain); });
}

void TFilterDeviceContainer::AppendChainFromClipboard() {
  ApplyClipboardChain(*this, ChainClipboard(), u"Appending failed with the error: '%s'.",
                      [this](TFilterDeviceContainer* chain) { AppendDevicesFrom(chain); });
}

void TFilterDeviceContainer::CopyDeviceToClipboard(TFilterDevice* device) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TApplicationClipboard* clipboard = DeviceClipboard();
  if (!clipboard) {
    return;
  }
  try {
    // A null clone has already been reported by CloneDevice, so the copy just ends and the
    // clipboard keeps what it had.
    const TPtr<TFilterDevice> clone = CloneDevice(device, kCloneForClipboard);
    if (!clone) {
      return;
    }
    const auto node = NewTransferClipboardNode<TFilterDeviceClipboard>(DeviceClipboardTypeName());
    node->DeviceSlot().SetNode(clone.Get());
    StoreTransferClipboardNode(*node, *clipboard);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), kTransferErrorSeverity);
  }
}

void TFilterDeviceContainer::PasteNewDevice(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TApplicationClipboard* clipboard = DeviceClipboard();
  if (!clipboard || !clipboard->HasContent()) {
    return;
  }
  // Set after the check for content, so an empty clipboard does not touch the maneuver name, but
  // before the device is read, so a paste refused further down has already set it.
  SetManeuverName(ExpandProductPlaceholders(TString(u"Paste New Device")), kTransferManeuverMergeInterval);
  try {
    const TPtr<TFilterDevice> pasted = LoadClipboardDevice(*clipboard, DeviceClipboardTypeName());
    // A mixer device is dropped without a message, ahead of the acceptance test that would
    // otherwise show a warning for a refused device.
    if (IsMixerDevice(pasted.Get())) {
      return;
    }
    if (!AcceptsDevice(pasted.Get())) {
      ShowTransferStatus(TString(u"Can not add this device into this type of device chain."),
                         kTransferWarningSeverity);
      return;
    }
    // The chain gets an ordinary clone, not the object that was read from the clipboard. If
    // cloning fails, CloneDevice has shown the reason and the chain is unchanged.
    const TPtr<TFilterDevice> copy = CloneDevice(pasted.Get(), kCloneOrdinary);
    if (copy) {
      InsertDevice(copy.Get(), index, true);
    }
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), kTransferErrorSeverity);
  }
}

// The target must not be null. Its settings are overwritten in place, so the device keeps its
// position in the chain.
void TFilterDeviceContainer::PasteDeviceSettings(TFilterDevice* target) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TApplicationClipboard* clipboard = DeviceClipboard();
  if (!clipboard || !clipboard->HasContent()) {
    return;
  }
  SetManeuverName(ExpandProductPlaceholders(TString(u"Paste Device Settings")),
                  kTransferManeuverMergeInterval);
  try {
    const TPtr<TFilterDevice> pasted = LoadClipboardDevice(*clipboard, DeviceClipboardTypeName());
    // Devices are matched by name, not by class. Settings of a device named 'A' pasted onto one
    // named 'B' stop here with a warning, before the target is touched.
    if (!(pasted->DeviceName() == target->DeviceName())) {
      ShowTransferStatus(FormatWithStrings2(TString(u"Can not copy device settings from a '%s' to a '%s'."),
                                            pasted->DeviceName(), target->DeviceName()),
                         kTransferWarningSeverity);
      return;
    }
    // Has to be read before CopyFrom, which can overwrite the flag with the pasted device's value.
    const bool wasSelected = target->mIsSelected.Value();
    // Gets both devices before the copy, while the target still holds its own values.
    PrepareDeviceFromClipboard(pasted.Get(), target);
    target->CopyFrom(pasted.Get());
    // If the target was selected it is selected again through the chain. If it was not, but the
    // pasted flag was true, the flag is cleared below; if both were false nothing is left to do.
    if (wasSelected) {
      SelectDevice(target);
    } else if (target->mIsSelected.Value()) {
      // The copied device was the selected one of its chain: this chain keeps its own selection.
      target->mIsSelected = false;
    }
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), kTransferErrorSeverity);
  }
}

void TFilterDeviceContainer::InsertDeviceFromPresetFile(const TString& path, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  try {
    const TPtr<TFilterDevicePreset> preset(new TFilterDevicePreset());
    preset->LoadFromXmlFile(path);
    // This reference keeps the device alive once the preset's slot is emptied below.
    const TPtr<TFilterDevice> device(preset->Device());
    if (!device) {
      throw TReadableException(PresetWithoutDeviceText());
    }
    // Tested before the device is taken out of the preset, so a refusal changes neither the chain
    // nor its selection.
    if (!AcceptsDevice(device.Get())) {
      ShowStatusMessage(FormatWithString(TString(u"The DSP chain does not accept a device of type: '%s'"),
                                         device->DeviceName()),
                        kTransferErrorSeverity);
      return;
    }
    // Takes the device out of the preset's slot before it goes into the chain, so the two do not
    // hold it at the same time. The device is inserted itself, without the clone that
    // PasteNewDevice makes.
    preset->DeviceSlot().SetNode(nullptr);
    // The preset's name is taken from the file name, not from the file's content. Name and
    // modified state are settled before insertion, so the chain receives the device in its final
    // state.
    device->SetSelectedPreset(ExtractFileBaseName(path), TString());
    device->ClearPresetModified();
    InsertDevice(device.Get(), index, true);
    SelectDevice(device.Get());
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), kTransferErrorSeverity);
  }
}

// ---- copies between chains

void TFilterDeviceContainer::CopyDevicesFrom(TFilterDeviceContainer* source) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetManeuverName(ExpandProductPlaceholders(TString(u"Copy Devices")), kTransferManeuverMergeInterval);
  // The source has to be another chain: it is read after this one has been emptied.
  RemoveAllDevices();
  // DeviceCount() is evaluated again for each copy, so every device lands behind the previous one
  // and the source's order is kept.
  ForEachCopyOfDevices(*source, [this](TFilterDevice& copy) { InsertDevice(&copy, DeviceCount(), true); });
}

// Hands over clones in the source's order, skipping what the source itself regards as mixers: from
// [A, mixer, B] `take` sees a copy of A, then one of B. The reference is held here just for the
// call, so a callback that wants to keep the copy must take its own.
void TFilterDeviceContainer::ForEachCopyOfDevices(TFilterDeviceContainer& source,
                                                  const std::function<void(TFilterDevice& copy)>& take) {
  for (int i = 0; i < source.DeviceCount(); ++i) {
    TFilterDevice* device = source.GetDevice(i);
    if (source.IsMixerDevice(device)) {
      continue;
    }
    const TPtr<TFilterDevice> copy = CloneDevice(device, kCloneOrdinary);
    // A failed clone ends the walk; copies already handed over stay where `take` put them.
    if (!copy) {
      return;
    }
    take(*copy);
  }
}

// The source must be another chain, because its count is read again on each round while this chain
// grows. There is no mixer test here; what may enter is left to AcceptsDevice.
void TFilterDeviceContainer::AppendDevicesFrom(TFilterDeviceContainer* source) {
  for (int i = 0; i < source->DeviceCount(); ++i) {
    const TPtr<TFilterDevice> copy = CloneDevice(source->GetDevice(i), kCloneOrdinary);
    if (!copy) {
      return;
    }
    // A refused device is skipped without a message and the next one is tried, while a failed
    // clone above ends the whole append.
    if (AcceptsDevice(copy.Get())) {
      InsertDevice(copy.Get(), DeviceCount(), true);
    }
  }
}

// Devices below FirstMovableIndex survive the replacement, and the new ones are appended behind
// them. The source must not be this chain, since its devices are read after the removal.
void TFilterDeviceContainer::ReplaceDevicesWith(TFilterDeviceContainer* source) {
  while (DeviceCount() > FirstMovableIndex()) {
    RemoveDevice(GetDevice(DeviceCount() - 1), true);
  }
  AppendDevicesFrom(source);
}
