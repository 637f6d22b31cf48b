#pragma once

// TMidiControllerSlotsDevice<Count>: what the two instrument MIDI devices (TMidiCCDevice,
// TMidiControlDevice) share: `Count` controller slots, each a controller number (-1 disables the
// slot) and a name the user gives it, saved right after the slot's value parameter, which the
// subclass makes; the link to an instrument and the visible pages of the panel, saved after the
// slots. Loading clears every name first, so a name missing from the file loads empty. A change
// of a slot's number or name reaches OnSlotChanged. GUI thread.

#include "base/core/Ptr.h"
#include "base/text/NumberFormatting.h"
#include "base/text/String.h"
#include "document/NamingRules.h"
#include "document/ObservableValue.h"
#include "model/devices/meta/InstrumentLinkedDevice.h"

#include <array>
#include <cstddef>

class TFilterDeviceParameter;

template <int Count>
class TMidiControllerSlotsDevice : public TInstrumentLinkedDevice {
public:
  static constexpr int kSlotCount = Count;

  void OnBeforeLoading() override {
    TInstrumentLinkedDevice::OnBeforeLoading();
    for (TObservableBaseType<TString>& name : mControllerNames) {
      name.SetValue(TString());
    }
  }

  std::array<TObservableBaseType<int>, kSlotCount> mControllerNumbers;
  std::array<TObservableBaseType<TString>, kSlotCount> mControllerNames;
  TObservableBaseType<int> mVisiblePages{1};

protected:
  using TInstrumentLinkedDevice::TInstrumentLinkedDevice;

  // The member name of one slot's entry of a member family ("mControllerNames[3]").
  static TString SlotMemberName(const char16_t* family, int slot) {
    return TString(family) + TString(u"[") + IntToString(slot) + TString(u"]");
  }
  static TString SlotElementName(const char16_t* family, int slot) {
    return MemberNameToElementName(SlotMemberName(family, slot));
  }

  // Every slot disabled and "Untitled".
  void DisableSlots() {
    for (std::size_t at = 0; at < mControllerNumbers.size(); ++at) {
      mControllerNumbers[at].SetValue(-1);
      mControllerNames[at].SetValue(TString(u"Untitled"));
    }
  }
  // Registers the slot's value parameter, number and name, in this order, as saved and undoable
  // members.
  void AddSlotMembers(int slot, TFilterDeviceParameter* value) {
    const auto at = static_cast<std::size_t>(slot);
    AddParameterMember(value, SlotMemberName(u"mpControllerValues", slot));
    const int flags = kXmlReadWrite | kUndoable;
    AddObservableMember(mControllerNumbers[at], SlotElementName(u"mControllerNumbers", slot), flags);
    AddObservableMember(mControllerNames[at], SlotElementName(u"mControllerNames", slot), flags);
  }
  // After the slots' members: the link and the pages as saved members and the type name; then
  // every slot's number and name count as preset edits and reach OnSlotChanged.
  void AddLinkAndPagesAndFollowSlots() {
    RegisterLinkedInstrument();
    AddObservableMember(mVisiblePages, MemberNameToElementName(TString(u"mVisiblePages")),
                        kXmlReadWrite | kUndoable);
    InitTypeName();
    for (std::size_t at = 0; at < mControllerNumbers.size(); ++at) {
      WatchForPresetChange(mControllerNumbers[at]);
      WatchForPresetChange(mControllerNames[at]);
      mControllerNumbers[at].AddNotifier(this, &TMidiControllerSlotsDevice::OnSlotChanged);
      mControllerNames[at].AddNotifier(this, &TMidiControllerSlotsDevice::OnSlotChanged);
    }
  }
  // "CC <number>", with " (<name>)" for a slot name that is not empty.
  TString ControlChangeSlotName(int slot) const {
    const auto at = static_cast<std::size_t>(slot);
    TString name = TString(u"CC ") + IntToString(mControllerNumbers[at].Value(), TString(u"%d"));
    const TString& user = mControllerNames[at].Value();
    if (!user.IsEmpty()) {
      name = name + TString(u" (") + user + TString(u")");
    }
    return name;
  }

  virtual void OnSlotChanged(TObservable* sender, int code) = 0;
};
