#pragma once

// TApplicationClipboardHook: what the model asks of the application's clipboards, which live
// in a layer above it. The application's side derives from it and registers itself in its
// instance's slot; until then there is no clipboard: registrations are dropped, look-ups give
// null, and the copy and paste operations of the model do nothing.
//
//   if (TApplicationClipboard* clipboard = FindClipboardOfType(TString(u"FilterDeviceClipboard"))) {
//     clipboard->SetContent(bytes);
//   }
//
// Registration and every call happen on the GUI thread of the instance.

#include "base/text/String.h"

class TApplicationClipboard;

class TApplicationClipboardHook {
public:
  virtual ~TApplicationClipboardHook() = default;

  // The hook of the calling thread's instance; null when none is registered.
  static TApplicationClipboardHook* Instance();
  // Fills the current instance's slot; the hook stays the owner and unregisters before it
  // dies. Unregistering a hook that is not the registered one changes nothing.
  static void Register(TApplicationClipboardHook* hook);
  static void Unregister(TApplicationClipboardHook* hook);

  // Adds a clipboard for the document type name.
  virtual void RegisterClipboardType(const TString& documentTypeName) = 0;
  // The clipboard registered for the document type name (compared exactly); null when none.
  virtual TApplicationClipboard* FindClipboardOfType(const TString& documentTypeName) = 0;
  // The slot (0..3) that copy and paste currently use, the same for every clipboard.
  virtual int SelectedSlot() const = 0;
};

// Through the current instance's hook; without one nothing is registered and nothing found.
void RegisterClipboardType(const TString& documentTypeName);
TApplicationClipboard* FindClipboardOfType(const TString& documentTypeName);
// Slot 0 without one.
int SelectedClipboardSlot();
