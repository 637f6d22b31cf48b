#pragma once

// The pieces through which a "*Formula" device's code is edited, shared by the device view and
// the formula editor dialog: the formula field (one expression, "y =" before its first line),
// the functions field (user Lua code with line numbers), the warning indicator, the error
// markers both fields get from the device's last message, and the tidy-up when editing the
// formula ends.
//
//   TPtr<TMultilineScriptTextField> functions = CreateFunctionsScriptField(device, std::nullopt, nullptr);
//   TPtr<TMultilineScriptTextField> formula = CreateFormulaTextField(device);
//   formula->FocusObservable().AddNotifier(this, &TOwner::OnFormulaEditingChanged);
//   ...                                   // on code 3 of the field and of the device's info:
//   FinishFormulaEditing(*device, *formula, code);
//   UpdateFormulaErrorMarkers(*device, *functions, *formula);
//
// Both fields edit the device's paragraph lists in place, so every field on one device shows
// the same text; nothing here compiles: the device rebuilds and reports through its info
// members. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/text/MultilineScriptTextField.h"

#include <map>
#include <optional>

class TFormulaMetaDevice;
class TRecolorableBitmapView;
template <class T>
class TObservableBaseType;

// The lines of both fields that the device's message names, each with the first message given
// for it (0-based lines).
struct TFormulaErrorMarkers {
  std::map<int, TString> mFunctions;
  std::map<int, TString> mFormula;
};

TPtr<TMultilineScriptTextField> CreateFormulaTextField(TFormulaMetaDevice& device);
// textSize: null for the default size; the caller keeps it alive as long as the field.
TPtr<TMultilineScriptTextField> CreateFunctionsScriptField(TFormulaMetaDevice& device,
                                                           const std::optional<TMultilineScriptTextField::TSettings>& settings,
                                                           TObservableBaseType<int>* textSize);
// "Icons/Warning.bmp" with its brighter hover copy; null when the skin lacks the icon. Its
// owner colours it, sets its click action and shows it while the device reports a warning.
TPtr<TRecolorableBitmapView> CreateFormulaErrorIndicator();
// The indicator in the skin's "Body_Font" on "Body_Back" (again after a skin change).
void ColourFormulaErrorIndicator(TRecolorableBitmapView& indicator);

// The markers of the device's message: none unless it reports a warning. The device puts one
// line between the functions block and the formula; a message about that line marks nothing.
TFormulaErrorMarkers FormulaErrorMarkers(const TFormulaMetaDevice& device);
void UpdateFormulaErrorMarkers(const TFormulaMetaDevice& device, TMultilineScriptTextField& functions,
                               TMultilineScriptTextField& formula);
// The full message in an error box captioned "Formula Error".
void ShowFormulaError(const TFormulaMetaDevice& device);
// On code 3 of the formula field's focus notification: once the focus has left the field and
// its edit window, a formula of several lines becomes one.
void FinishFormulaEditing(TFormulaMetaDevice& device, TMultilineScriptTextField& formula, int code);
