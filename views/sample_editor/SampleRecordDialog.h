#pragma once

// TSampleRecordDialog: the sample recorder's dialog. While one is open, the editor's keyboard
// handler gives it Return (start or stop recording) and Escape (stop a running or armed
// recording, else close); every other key keeps playing notes, so that one can record what
// the computer keyboard plays.
//
//   if (TSampleRecordDialog* recorder = TSampleRecordDialog::Instance(); recorder && recorder->IsOpen()) {
//     recorder->ToggleRecording();
//   }
//
// The recording itself runs in the record manager; this class holds what the keyboard needs of
// the dialog. GUI thread only.

#include "base/core/ReferenceCountable.h"
#include "base/core/Singleton.h"
#include "views/ViewsGlobalStorageSlots.h"

class TSampleRecordDialog : public TReferenceCountable, public TGloballyAccessible<TSampleRecordDialog> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSampleRecordDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotSampleRecordDialogPrevious;

  TSampleRecordDialog() = default;
  ~TSampleRecordDialog() override = default;

  // Whether the dialog's window is open.
  virtual bool IsOpen() const { return false; }
  // Starts recording when it can record, stops a running recording.
  virtual void ToggleRecording() {}
  // Stops a running or armed recording; with none, closes the dialog.
  virtual void HandleEscape() {}
};
