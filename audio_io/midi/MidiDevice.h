#pragma once

// TMidiDevice: a MIDI port as the MIDI device manager (TMidiIO) sees it: a name, unique among
// the ports of one list, and opening and closing. The manager opens and closes ports on the GUI
// role only; the input side dispatches on the port's own callback thread and the output side
// sends from whatever thread sends, so a port keeps its open state safe to read from any
// thread.

#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"

class TMidiDevice : public TReferenceCountable {
public:
  explicit TMidiDevice(const TString& name) : mName(name) {}
  ~TMidiDevice() override = default;
  TMidiDevice(const TMidiDevice&) = delete;
  TMidiDevice& operator=(const TMidiDevice&) = delete;

  bool DeleteInGuiThread() const override { return true; }
  bool MayBeDeletedNow() override { return true; }

  // The short kind text of messages: "MME", "WDM", "Internal Plugin MIDI-IO".
  virtual TString KindName() const = 0;
  virtual bool IsOpen() const = 0;
  // True when the port opened.
  virtual bool Open() = 0;
  virtual void Close() = 0;

  const TString& Name() const { return mName; }

private:
  const TString mName;
};
