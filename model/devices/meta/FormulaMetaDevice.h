#pragma once

// TFormulaMetaDevice ("*Formula"): a meta device that drives one parameter of another device
// with the result of a Lua formula over its three inputs A, B and C and the song's timing
// variables. The user writes the formula (one expression, in paragraphs) and an optional block
// of Lua code ("functions") that the formula may call; the document joins both into one Lua
// chunk (LuaSource) that the audio side compiles and runs once per tick and on every input
// change. The audio side reports every compile and every failed run back with a
// TFormulaDeviceShowErrorCommand, which sets the info texts the view shows.
//
// Saved members after "IsActive": "FormulaParagraphs", "FunctionsParagraphs", "InputNameA",
// "InputNameB", "InputNameC", "EditorVisible" (not undoable), "InputA", "InputB", "InputC",
// "DestTrack", "DestEffect", "DestParameter". The output always spans the destination's whole
// range: no range or curve is saved.
//
// The chunk reaches the audio side as one immutable TFormulaLuaSource: every rebuild makes a
// new one and notifies a one-shot event that carries it (code 3), so the audio thread never
// reads bytes the GUI thread is replacing. GUI thread.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/threads/Command.h"
#include "base/threads/SpinLock.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "model/devices/MetaDevice.h"

#include <cstdint>
#include <vector>

class TFilterDeviceParameter;

// The Lua chunk of one rebuild, as UTF-8 bytes. Immutable once made.
class TFormulaLuaSource : public TReferenceCountable {
public:
  explicit TFormulaLuaSource(std::vector<uint8_t> bytes);
  ~TFormulaLuaSource() override;
  const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
  const std::vector<uint8_t> mBytes;
};

// Notified with code 2 before and code 3 after every rebuild of the chunk; the code-3 event is
// a one-shot copy that carries the new chunk (the persistent one carries none).
class TFormulaLuaSourceChangedObservable : public TObservableOneShotBang {
public:
  TFormulaLuaSourceChangedObservable() : mSource() {}
  explicit TFormulaLuaSourceChangedObservable(const TPtr<TFormulaLuaSource>& source) : mSource(source) {}
  const TPtr<TFormulaLuaSource>& Source() const { return mSource; }

private:
  const TPtr<TFormulaLuaSource> mSource;
};

class TFormulaMetaDevice : public TMetaDevice {
public:
  enum TInfoTextType : int { kInfo = 0, kWarning = 1 };

  // "*Formula": the device's name and display name.
  static TString DeviceName();
  // The predefined names a formula may use, for the editors: the variables of the audio side
  // and the constants of its sandbox.
  static const std::vector<TString>& VariableNames();

  TFormulaMetaDevice();
  ~TFormulaMetaDevice() override;

  // The formula views, when editing a formula field ends: more than one paragraph become one
  // (joined by spaces, tabs expanded to two spaces, trimmed). Nothing with one or none.
  void JoinFormulaParagraphs();
  // Builds the chunk from both texts and announces it (LuaSourceChanged).
  void BuildLuaSource();

  // The base's reset, then the input names "A", "B", "C", the functions block
  // "-- put custom code or variables here" and the formula "A * B + C".
  void ResetPropertiesToDefaults() override;
  // "*Formula", whatever the destination.
  void UpdateDisplayName() override;
  // The links' refresh, then one rebuild of the chunk (edits made while loading build none).
  void OnAfterLoading(bool succeeded) override;

  TFilterDeviceParameter& InputA() const { return *mpInputA; }
  TFilterDeviceParameter& InputB() const { return *mpInputB; }
  TFilterDeviceParameter& InputC() const { return *mpInputC; }

  // The latest chunk; never null after construction. Any thread: the audio side reads it while
  // the GUI thread may be replacing it, so the pointer is copied under a spin lock.
  TPtr<TFormulaLuaSource> LuaSource() const;
  TFormulaLuaSourceChangedObservable& LuaSourceChanged() { return mLuaSourceChanged; }

  TObservableList<TObservableBaseType<TString>> mFormulaParagraphs;
  TObservableList<TObservableBaseType<TString>> mFunctionsParagraphs;
  TObservableBaseType<TString> mInputNameA;
  TObservableBaseType<TString> mInputNameB;
  TObservableBaseType<TString> mInputNameC;
  TObservableBaseType<bool> mEditorVisible{true};

  // The last compile or run message: whole, on one line from the line number on, and its kind.
  // Changed only by TFormulaDeviceShowErrorCommand.
  TObservableBaseType<TString> mInfoText;
  TObservableBaseType<TString> mShortInfoText;
  TObservableEnum<TInfoTextType> mInfoTextType{kInfo};

private:
  void OnInputNameChanged();
  void OnFormulaTextChanged(TObservable* sender, int code);
  // The formula as it stands between the parentheses of the return line.
  TString FormulaText() const;

  TPtr<TFilterDeviceParameter> mpInputA;
  TPtr<TFilterDeviceParameter> mpInputB;
  TPtr<TFilterDeviceParameter> mpInputC;
  mutable TSpinLock mLuaSourceLock;
  TPtr<TFormulaLuaSource> mpLuaSource;
  TFormulaLuaSourceChangedObservable mLuaSourceChanged;
};

template <>
struct TEnumValueNames<TFormulaMetaDevice::TInfoTextType> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Info", "Warning"};
    return kNames;
  }
};

// A compile or run result of the audio side for the device's info texts. Made on the audio
// thread, executed on the GUI thread; holds the document until then.
class TFormulaDeviceShowErrorCommand : public TCommand {
public:
  TFormulaDeviceShowErrorCommand(const TString& message, int type, const TPtr<TFormulaMetaDevice>& device);
  // The type, the message and its short form, in that order.
  void Execute() override;

  // The message from behind its first "]:" on (the whole message without one), with line
  // breaks and tabs as spaces.
  static TString ShortText(const TString& message);

private:
  TString mMessage;
  int mType;
  TPtr<TFormulaMetaDevice> mpDevice;
};
