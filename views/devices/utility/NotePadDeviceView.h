#pragma once

// TNotePadDeviceView: the view of the "Notepad": one multi-line field on the device's
// "mParagraphs", forty spaces of the monospaced font wide (plus its frame and scroll bar), with
// the hint "Insert comments here..." while it is empty and unfocused. It edits while the
// device is active; bypassing the device ends any editing at once and locks the field (no
// mouse, no edits, no text cursor) until the device is switched on again. Its header has no
// preset compare buttons. Every edit is an undo step of the device's document. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TMultilineTextField;
class TNotePadDevice;
class TObservable;

class TNotePadDeviceView : public TFilterDeviceView {
public:
  static constexpr int kFontRole = 4;
  static constexpr int kColumns = 40;
  static constexpr int kExtraWidth = 23;
  static constexpr int kFieldHeight = 90;
  static constexpr int kActiveBackgroundStyle = 2;
  static constexpr int kLockedBackgroundStyle = 27;
  static constexpr int kTextCursorShape = 10;

  explicit TNotePadDeviceView(TNotePadDevice* device);
  ~TNotePadDeviceView() override;

  bool HasComparePresets() const override { return false; }

  // Editable while the device is active, locked while it is bypassed.
  void UpdateEditable();
  bool IsLocked() const;

  TMultilineTextField* TextField() const { return mTextField.Get(); }
  TColumnRack* Column() const { return mColumn.Get(); }

private:
  TPtr<TMultilineTextField> mTextField;
  TPtr<TColumnRack> mColumn;
};
