/*
 * Builds the two code fields and the warning icon for a formula device, and carries the device's
 * last message back into the fields as marked lines. Both fields are made on the device's own
 * paragraph lists and pass through the same helpers, which make them writable and add the device's
 * variable names to the highlighted words. On the way back, the message is cut into lines, parsed
 * and sorted by line number into functions and formula markers. No state is kept here: the
 * functions work from the device and views passed in, so callers must call again after a change.
 */
#include "views/devices/meta/FormulaEditingComponents.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/desktop/MessageBoxes.h"
#include "base/text/Placeholders.h"
#include "document/DocumentRoot.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "gui/skin/SkinColors.h"
#include "gui/text/SyntaxColouring.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/meta/FormulaMetaDevice.h"
#include "scripting/engine/ScriptTexts.h"
#include "views/devices/meta/MetaDevicePanelParts.h"

#include <vector>

namespace {

constexpr int kFormulaFieldBackgroundStyle = 2;
constexpr int kFormulaTextCursor = 10;
constexpr float kFormulaIndicatorHoverFactor = 1.25f;

// The device's names join the field's own highlighted words.
void AddFormulaVariableNames(TMultilineScriptTextField& field) {
  // The set is taken into a local, extended and handed back, so the words the field already had
  // stay highlighted.
  TKeywordSet keywords = field.Keywords();
  for (const TString& name : TFormulaMetaDevice::VariableNames()) {
    keywords.insert(name);
  }
  field.SetKeywords(keywords);
}

void MakeFormulaFieldEditable(TMultilineScriptTextField& field) {
  field.Background()->SetStyle(kFormulaFieldBackgroundStyle);
  field.mReadOnly = false;
  field.SetCursor(kFormulaTextCursor);
}

std::set<int> FormulaMarkedLines(const std::map<int, TString>& markers) {
  std::set<int> lines;
  for (const auto& [line, message] : markers) {
    lines.insert(line);
  }
  return lines;
}

// The hover picture is a copy of its own (slot 1), so that its brightening leaves the plain one.
template <int kSlot>
TBitmap* LoadFormulaWarningIcon() {
  return TBitmapCache::FindRecolorableBitmap<TRecolorableBitmapView, kSlot>(TString(u"Icons/Warning.bmp"));
}

}  // namespace

TPtr<TMultilineScriptTextField> CreateFormulaTextField(TFormulaMetaDevice& device) {
  TPtr<TMultilineScriptTextField> field =
      new TMultilineScriptTextField(device.mFormulaParagraphs, kScriptKindLuaScript, std::nullopt, TString(), nullptr);
  MakeFormulaFieldEditable(*field);
  field->SetGutterLabels(TString(u"y ="), TString(u"..."));
  AddFormulaVariableNames(*field);
  return field;
}

TPtr<TMultilineScriptTextField> CreateFunctionsScriptField(
    TFormulaMetaDevice& device, const std::optional<TMultilineScriptTextField::TSettings>& settings,
    TObservableBaseType<int>* textSize) {
  TPtr<TMultilineScriptTextField> field =
      new TMultilineScriptTextField(device.mFunctionsParagraphs, kScriptKindLuaScript, settings, TString(), textSize);
  MakeFormulaFieldEditable(*field);
  // The field may have no scroll bar, so the pointer is tested. UpdateVisibility comes after
  // mAutoHide is set, so that the bar is brought in line with the new setting at once.
  if (TScrollBar* bar = field->ScrollBar()) {
    bar->mAutoHide = true;
    bar->UpdateVisibility();
  }
  AddFormulaVariableNames(*field);
  return field;
}

TPtr<TRecolorableBitmapView> CreateFormulaErrorIndicator() {
  TBitmap* icon = LoadFormulaWarningIcon<0>();
  if (!icon) {
    return nullptr;
  }
  TPtr<TRecolorableBitmapView> indicator = new TRecolorableBitmapView(icon);
  indicator->SetHoverBitmap(LoadFormulaWarningIcon<1>(), kFormulaIndicatorHoverFactor);
  indicator->SetTooltip(ExpandProductPlaceholders(u"Error in formula. Click to show full error message."));
  indicator->SetColorKey(true, TColor(0, 0, 0));
  return indicator;
}

void ColourFormulaErrorIndicator(TRecolorableBitmapView& indicator) {
  const TSkinColors* theme = TSkinColors::Instance();
  // Without a skin instance both colours fall back to black.
  indicator.SetColors(theme ? theme->mBody_Font.Value() : TColor(0, 0, 0),
                      theme ? theme->mBody_Back.Value() : TColor(0, 0, 0));
}

TFormulaErrorMarkers FormulaErrorMarkers(const TFormulaMetaDevice& device) {
  TFormulaErrorMarkers markers;
  if (device.mInfoTextType.Value() != TFormulaMetaDevice::kWarning) {
    return markers;
  }
  const int functionLines = device.mFunctionsParagraphs.Count();
  const std::string message = device.mInfoText.Value().ToStdString(TString::kEncodingUtf8);
  size_t start = 0;
  // start may equal the size, which gives one empty piece for an empty message or after a closing
  // line break. For two characters without a break, end is 2 and start becomes 3, which ends the
  // loop. A "\r\n" pair gives an empty piece between its two characters.
  while (start <= message.size()) {
    size_t end = message.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      end = message.size();
    }
    TScriptError error;
    const TString line(message.substr(start, end - start).c_str(), TString::kEncodingUtf8);
    // Lines that do not parse as a script error, or that carry a negative line number, mark
    // nothing.
    if (ParseScriptError(line, error) && error.mLine >= 0) {
      if (error.mLine < functionLines) {
        markers.mFunctions.emplace(error.mLine, error.mMessage);
      } else if (error.mLine > functionLines) {
        markers.mFormula.emplace(error.mLine - (functionLines + 1), error.mMessage);
      }
    }
    start = end + 1;
  }
  return markers;
}

void UpdateFormulaErrorMarkers(const TFormulaMetaDevice& device, TMultilineScriptTextField& functions,
                               TMultilineScriptTextField& formula) {
  const TFormulaErrorMarkers markers = FormulaErrorMarkers(device);
  // Both fields are set in any case: without a warning the markers are empty, and the empty sets
  // replace the marks of an earlier message.
  functions.SetMarkedLines(FormulaMarkedLines(markers.mFunctions));
  formula.SetMarkedLines(FormulaMarkedLines(markers.mFormula));
}

void ShowFormulaError(const TFormulaMetaDevice& device) {
  ShowErrorMessage(device.mInfoText.Value(), ExpandProductPlaceholders(u"Formula Error"));
}

void FinishFormulaEditing(TFormulaMetaDevice& device, TMultilineScriptTextField& formula, int code) {
  // Moving the focus into the field's own edit window is no end of editing.
  if (code != TObservable::kDidChange || formula.IsEditing()) {
    return;
  }
  // The join is one step of its own, undone at once to the lines as typed.
  const TManeuverScope step(device.GetDocumentRoot());
  device.JoinFormulaParagraphs();
}
