/*
 * Builds a window with a switchable edit page and help page above a status row, and keeps it in
 * step with the device while the dialog exists. The constructor builds the views, attaches the
 * observers and then lays out the frame. After that, control arrives by callbacks: the page switch
 * changes mActivePage, whose notifier swaps the page; the device's info text and type refresh the
 * indicator and error markers; the formula field's focus notifications go to FinishFormulaEditing.
 * Without a device the edit page stays empty and both script fields stay null, which the later
 * methods check.
 */
#include "views/devices/meta/FormulaDeviceEditorDialog.h"

#include "app/windows/WindowImpl.h"
#include "base/threads/ThreadManager.h"
#include "devices/native/KorvaneTrackDspsPrefs.h"
#include "document/Observable.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/text/MultilineScriptTextField.h"
#include "gui/text/SyntaxColouring.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "model/devices/meta/FormulaMetaDevice.h"
#include "scripting/engine/ScriptTexts.h"
#include "views/common/ScriptLanguageSettings.h"
#include "views/devices/meta/FormulaEditingComponents.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kFormulaDialogMargin = 4;
constexpr int kFormulaDialogPagesSpacing = 4;
constexpr int kFormulaDialogPagesBackground = 2;
constexpr int kFormulaDialogMinimumPage = 200;
constexpr int kFormulaDialogStatusMargin = 2;
constexpr int kFormulaDialogStatusSpacing = 2;
constexpr int kFormulaDialogStatusBackground = 16;
constexpr int kFormulaDialogRowHeight = 18;
constexpr int kFormulaDialogFieldWidth = 380;
constexpr int kFormulaDialogInnerBackground = 1;
constexpr int kFormulaDialogSwitchPadding = 12;
constexpr int kFormulaDialogCentred = 4;

// Both lengths are dynamic, so the view can grow in either direction; where one direction must
// stay put, the callers build a policy with TFixedLength instead. Callers pass Get() of the
// returned pointer, which keeps the policy alive until the end of that statement.
TPtr<TSizePolicy> FormulaDialogStretching(int minimumWidth, int minimumHeight) {
  return new TSizePolicy(new TDynamicLength(minimumWidth, -1), new TDynamicLength(minimumHeight, -1));
}

// A resource folder path with '/' separators, ending in one.
// Two blanks, the name padded to `width` characters, then ": " and the description.
TString FormulaHelpEntry(const char16_t* name, const char16_t* description, int width = 9) {
  TString line(u"  ");
  line += TString(name);
  // The 2 stands for the leading blanks. With width 9, "abs(x)" makes a line of 8 characters that
  // is padded to 11 before the colon; a name of nine or more characters gets no padding, so its
  // colon follows directly.
  while (line.Length() < width + 2) {
    line += TString(u" ");
  }
  return line + TString(u": ") + TString(description);
}

}  // namespace

// BuildHelpPage splits this text at its line feeds and takes only what precedes one, so every line
// has to end in a line feed, the last one included.
TString FormulaEditorHelpText() {
  struct TEntry {
    const char16_t* mName;
    const char16_t* mDescription;
  };
  TString text;
  const auto append = [&text](const TString& line) { text += line + TString(u"\n"); };
  // The default width of 9 just fits the longest names listed with it, such as lin2db(x) and
  // pow(x, n). A longer name needs its own width or a line written out by hand.
  const auto entries = [&append](std::initializer_list<TEntry> list, int width = 9) {
    for (const TEntry& entry : list) {
      append(FormulaHelpEntry(entry.mName, entry.mDescription, width));
    }
  };
  append(TString(u"--[[ Input/Output variables ---------------- ]]--"));
  entries({{u"A", u"First input parameter [0..1]"},
           {u"B", u"Second input parameter [0..1]"},
           {u"C", u"Third input parameter [0..1]"},
           {u"OUTPUT", u"Output parameter from previous run"}});
  append(TString());
  append(TString(u"--[[ Math constants ----------------- ]]--"));
  entries({{u"PI", u"Pi constant"},
           {u"TWOPI", u"Two Pi constant"},
           {u"INF", u"Plus infinity (huge number)"},
           {u"INFDB", u"negative DB value treated as silence"}});
  append(TString());
  append(TString(u"--[[ Musical variables -------------- ]]--"));
  entries({{u"PLAYING", u"1 while the song plays, else 0"}});
  append(TString());
  entries({{u"SRATE", u"Sample rate"},
           {u"BPM", u"Beats per minute"},
           {u"LPB", u"Lines per beat"},
           {u"TPL", u"Ticks per line"},
           {u"SPL", u"Samples per line"},
           {u"NUMLINES", u"Number of lines in the current pattern"}});
  append(TString());
  entries({{u"TICK", u"Tick in the current line"},
           {u"LINE", u"Line number in the current pattern"},
           {u"LINEF", u"Line number with tick fractions"}});
  append(TString());
  entries({{u"SAMPLES", u"Song position in samples"},
           {u"BEATS", u"Song position in beats"},
           {u"LINES", u"Song position in lines"},
           {u"SEQPOS", u"Position in the song's sequence"}});
  append(TString());
  // The counters line up one blank past the longest of them.
  const int counters = static_cast<int>(TString(u"SAMPLECOUNTER").Length()) + 1;
  // SAMPLECOUNTER has 13 characters, so the column is 14 wide and the colons of all four entries
  // line up after it.
  entries({{u"SAMPLECOUNTER", u"Samples since the device started"},
           {u"TICKCOUNTER", u"Ticks since the device started"},
           {u"LINECOUNTER", u"Lines since the device started"},
           {u"LINEFCOUNTER", u"Lines with tick fractions since the device started"}},
          counters);
  append(TString());
  append(TString(u"--[[ Functions ---------------------- ]]--"));
  entries({{u"abs(x)", u"Absolute value"},
           {u"acos(x)", u"Arc cosine"},
           {u"asin(x)", u"Arc sine"},
           {u"atan(x)", u"Arc tangent"},
           {u"ceil(x)", u"Smallest integer not below x"},
           {u"cos(x)", u"Cosine"},
           {u"cosh(x)", u"Hyperbolic cosine"},
           {u"deg(x)", u"Radians to degrees"},
           {u"exp(x)", u"e raised to the power x"},
           {u"floor(x)", u"Largest integer not above x"},
           {u"fmod(x)", u"Remainder of a division, rounded toward zero"},
           {u"frexp(x)", u"Mantissa and exponent of x"},
           {u"ldexp(x)", u"Mantissa times 2 raised to an exponent"},
           {u"lin2db(x)", u"Convert 0..1 number to a decibel value"},
           {u"db2lin(x)", u"Convert decibel value to a 0..1 value"},
           {u"log(x)", u"Natural logarithm"},
           {u"log10(x)", u"Logarithm to base 10"}});
  // Names longer than the column take one blank before the colon; randomseed(x) none.
  text += TString(u"  max(a, b [, c[, ...]]) : Largest of the values\n");
  text += TString(u"  min(a, b [, c[, ...]]) : Smallest of the values\n");
  entries({{u"mod(x)", u"Remainder of a division"},
           {u"modf(x)", u"Integral and fractional part of x"},
           {u"pow(x, n)", u"x raised to the power n"},
           {u"rad(x)", u"Degrees to radians"}});
  // Written out whole, with its own line feed, because the name exceeds nine characters and
  // FormulaHelpEntry would put the colon straight after it.
  text += TString(u"  random([a [, b [, c]]]) : Random value\n");
  text += TString(u"  randomseed(x): Seeds the random values\n");
  entries({{u"sin(x)", u"Sine"},
           {u"sinh(x)", u"Hyperbolic sine"},
           {u"sqrt(x)", u"Square root"},
           {u"tan(x)", u"Tangent"},
           {u"tanh(x)", u"Hyperbolic tangent"}});
  return text;
}

TLspService::TSettings TFormulaDeviceEditorDialog::FormulaLanguageSettings() {
  // The last list names whole libraries. "math" is among them, while the help page lists functions
  // such as sin(x) without a library prefix.
  return ScriptLanguageSettings(u"Formula", u"Formula/", u"Scripts/Types/formula/library",
                                {u"debug", u"os", u"io", u"package", u"jit", u"ffi", u"bit", u"math"});
}

// The order of the steps matters. The build methods read mDevice, which the initialiser list has
// already set, and they create the fields that the observers are attached to. The frame is laid
// out only once the column has its content.
TFormulaDeviceEditorDialog::TFormulaDeviceEditorDialog(TFormulaMetaDevice* device, TCloseAction closeAction)
    : TDialog(nullptr, kPlainDialog, TWindowCaption::kCloseButton | TWindowCaption::kMaximizeButton, true),
      mDevice(device),
      mCloseAction(std::move(closeAction)) {
  mMainColumn = new TDynamicColumnLayoutView();
  mMainColumn->SetMargins(kFormulaDialogMargin, kFormulaDialogMargin, kFormulaDialogMargin, kFormulaDialogMargin);
  const TPtr<TDynamicColumnLayoutView> pagesColumn = new TDynamicColumnLayoutView();
  pagesColumn->SetSpacing(kFormulaDialogPagesSpacing);
  pagesColumn->SetBackgroundStyle(kFormulaDialogPagesBackground);
  pagesColumn->SetSizePolicy(FormulaDialogStretching(kFormulaDialogMinimumPage, kFormulaDialogMinimumPage).Get());
  mPages = new TSwitchableView();
  mPages->SetSizePolicy(FormulaDialogStretching(kFormulaDialogMinimumPage, kFormulaDialogMinimumPage).Get());
  mPageViews[0] = BuildEditPage();
  mPageViews[1] = BuildHelpPage();
  // Inserted in the order of TFormulaEditorPage, since Page() and OnActivePageChanged use the
  // enum's value as the index into mPageViews.
  mPages->InsertView(mPageViews[0].Get(), -1);
  mPages->InsertView(mPageViews[1].Get(), -1);
  AppendChildView(*pagesColumn, mPages.Get());
  AppendChildView(*mMainColumn, pagesColumn.Get());
  AppendChildView(*mMainColumn, BuildStatusRow().Get());
  // Shown directly, because the notifier that swaps pages is attached below and runs only on a
  // change.
  mPages->ShowView(mPageViews[0].Get());

  mActivePage.AddDidChangeNotifier<&TFormulaDeviceEditorDialog::OnActivePageChanged>(this);
  if (mDevice) {
    mDevice->mInfoText.AddDidChangeNotifier<&TFormulaDeviceEditorDialog::ShowInfoState>(this);
    mDevice->mInfoTextType.AddDidChangeNotifier<&TFormulaDeviceEditorDialog::ShowInfoState>(this);
  }
  // The field is null when there is no device, as BuildEditPage then returns early.
  if (mFormulaField) {
    mFormulaField->FocusObservable().AddNotifier(this, &TFormulaDeviceEditorDialog::OnFormulaEditingChanged);
  }
  // Set once all notifiers are attached, so that Unobserve knows there is something to remove.
  mObserving = true;
  // Picks up a warning the device already had before the observers were attached; otherwise it
  // would show only after the next change.
  ShowInfoState();

  const TPointT<int> content = mMainColumn->ContentSize();
  mMainColumn->SetSize(content.mX, content.mY);
  TDialogBackgroundView* background = Frame()->Background();
  background->SetSize(content.mX, content.mY);
  background->InsertChild(mMainColumn.Get(), 0);
  background->SetContentView(mMainColumn.Get());

  // A provisional minimum: making the window resizable changes the chrome, so the layout is
  // repeated below and its result replaces this one.
  const TPointT<int> minimum =
      Frame()->LayoutForContent(TString(u"Formula Editor"), {kMinimumContentWidth, kMinimumContentHeight});
  if (TWindowImpl* native = NativeWindow()) {
    native->SetMinimumSize(minimum);
    native->SetResizable(true);
    native->UpdateStyle(true);
  }
  // The frame lays the chrome out for a resizable window.
  const TPointT<int> laidOut =
      Frame()->LayoutForContent(TString(u"Formula Editor"), {kMinimumContentWidth, kMinimumContentHeight});
  if (TWindowImpl* native = NativeWindow()) {
    native->SetMinimumSize(laidOut);
  }
  TKorvaneTrackDspsPrefs* prefs = TKorvaneTrackDspsPrefs::Instance();
  // The default size comes from the second layout: a minimum of 410 by 440 would give 510 by 490.
  // Without preferences the three storage pointers are null.
  BindWindowMetrics({laidOut.mX + kDefaultExtraWidth, laidOut.mY + kDefaultExtraHeight},
                    prefs ? &prefs->mFormulaEditorDialogPosition : nullptr,
                    prefs ? &prefs->mFormulaEditorDialogSize : nullptr,
                    prefs ? &prefs->mFormulaEditorDialogMaximized : nullptr);
}

// The notifiers hold a pointer to this dialog, and the device can outlive it through other owners,
// so they are removed while the members still exist.
TFormulaDeviceEditorDialog::~TFormulaDeviceEditorDialog() { Unobserve(); }

TFormulaDeviceEditorDialog* TFormulaDeviceEditorDialog::OpenInstance() {
  TFormulaDeviceEditorDialog* dialog = Instance();
  // The open check is separate because a dialog object can still be the current instance after its
  // window has closed.
  return dialog && dialog->IsOpen() ? dialog : nullptr;
}

TView* TFormulaDeviceEditorDialog::Page(TActivePage page) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mPageViews[static_cast<int>(page)].Get();
}

TPtr<TView> TFormulaDeviceEditorDialog::BuildEditPage() {
  const TPtr<TDynamicColumnLayoutView> page = new TDynamicColumnLayoutView();
  page->SetSizePolicy(FormulaDialogStretching(0, 0).Get());
  // An empty page still has to be returned, because the constructor inserts both pages without
  // checking them.
  if (!mDevice) {
    return page;
  }
  TKorvaneTrackDspsPrefs* prefs = TKorvaneTrackDspsPrefs::Instance();
  mFunctionsField =
      CreateFunctionsScriptField(*mDevice, FormulaLanguageSettings(), prefs ? &prefs->mFormulaEditorFontSize : nullptr);
  mFunctionsField->Background()->SetStyle(kFormulaDialogInnerBackground);
  // The minimum height follows the font's row height. With a row height of 16, the line counts as
  // 14 and the functions field gets at least 5 * 14 + 14 = 84 pixels.
  const int functionsLine = mFunctionsField->RowHeight() - 2;
  mFunctionsField->SetSizePolicy(FormulaDialogStretching(kFormulaDialogFieldWidth, 5 * functionsLine + 14).Get());
  mFormulaField = CreateFormulaTextField(*mDevice);
  const int formulaLine = mFormulaField->RowHeight() - 2;
  // The height is fixed, so extra window height goes to the functions field above. A row height of
  // 16 gives 14 + 6 = 20 pixels.
  mFormulaField->SetSizePolicy(
      TPtr<TSizePolicy>(new TSizePolicy(new TDynamicLength(kFormulaDialogFieldWidth, -1), new TFixedLength(formulaLine + 6)))
          .Get());
  AppendChildView(*page, mFunctionsField.Get());
  AppendChildView(*page, mFormulaField.Get());
  return page;
}

TPtr<TView> TFormulaDeviceEditorDialog::BuildHelpPage() {
  TString text = FormulaEditorHelpText();
  int start = 0;
  // Each line feed closes the piece that began at start. Two in a row make start equal to at,
  // which appends an empty line and so keeps the blank lines between the groups.
  for (int at = 0; at < text.Length(); ++at) {
    if (text[at] == u'\n') {
      mHelpLines.Append(text.SubString(start, at));
      start = at + 1;
    }
  }
  // The view works on mHelpLines itself, so the lines must be filled in before and must stay alive
  // as long as the view.
  mHelpView = new TMultilineScriptTextField(mHelpLines, kScriptKindLuaScript, std::nullopt, TString(), nullptr);
  mHelpView->mReadOnly = true;
  mHelpView->HideLineNumbers();
  mHelpView->Background()->SetStyle(kFormulaDialogInnerBackground);
  if (TScrollBar* bar = mHelpView->ScrollBar()) {
    bar->mAutoHide = true;
    bar->UpdateVisibility();
  }
  mHelpView->SetSizePolicy(FormulaDialogStretching(0, 0).Get());
  return mHelpView;
}

TPtr<TDynamicRowLayoutView> TFormulaDeviceEditorDialog::BuildStatusRow() {
  const TPtr<TDynamicRowLayoutView> row = new TDynamicRowLayoutView();
  row->SetMargins(kFormulaDialogStatusMargin, kFormulaDialogStatusMargin, kFormulaDialogStatusMargin,
                  kFormulaDialogStatusMargin);
  row->SetSpacing(kFormulaDialogStatusSpacing);
  row->SetVerticalAlignment(kFormulaDialogCentred);
  row->SetBackgroundStyle(kFormulaDialogStatusBackground);
  mErrorIndicator = CreateFormulaErrorIndicator();
  // The indicator can be null, in which case the row starts with the status text.
  if (mErrorIndicator) {
    ColourFormulaErrorIndicator(*mErrorIndicator);
    // The action captures a weak pointer, so it does not keep the device alive, and a click after
    // the device has gone does nothing.
    TWeakPtr<TFormulaMetaDevice> shown(mDevice.Get());
    mErrorIndicator->mLeftReleaseAction = [shown] {
      if (const TFormulaMetaDevice* formula = shown.Get()) {
        ShowFormulaError(*formula);
      }
    };
    AppendChildView(*row, mErrorIndicator.Get());
  }
  // With a device, the text view is given the device's mShortInfoText to show; without one, it is
  // a plain text view.
  mStatusText = mDevice ? new TTextView(&mDevice->mShortInfoText, 1, 0) : new TTextView(1, 0, 0);
  mStatusText->SetSizePolicy(
      TPtr<TSizePolicy>(new TSizePolicy(new TDynamicLength(0, -1), new TFixedLength(kFormulaDialogRowHeight))).Get());
  AppendChildView(*row, mStatusText.Get());
  // The switch is bound to mActivePage, so a click reaches OnActivePageChanged through that
  // value's notifier and not through a handler here.
  mPageSwitch = new TSwitchButtonField<int>(&mActivePage);
  int width = 0;
  // Each name gets its text width plus 12 pixels of padding. Widths of 20 and 24 would give 32 +
  // 36 = 68 pixels in total.
  for (const TString& name : mActivePage.GetValueNames()) {
    width += StaticTextWidth(name, 0) + kFormulaDialogSwitchPadding;
  }
  mPageSwitch->SetSize(width, kFormulaDialogRowHeight);
  AppendChildView(*row, mPageSwitch.Get());
  // Has to come after the children are appended, because the fixed height is taken from the row's
  // content.
  row->SetSizePolicy(TPtr<TSizePolicy>(new TSizePolicy(new TDynamicLength(0, -1),
                                                       new TFixedLength(row->ContentSize().mY)))
                         .Get());
  return row;
}

void TFormulaDeviceEditorDialog::OnActivePageChanged() {
  // Keeps the index inside the two-element mPageViews whatever the value holds: -1 becomes 0 and 5
  // becomes 1.
  const int index = std::clamp(mActivePage.Value(), 0, 1);
  mPages->ShowView(mPageViews[index].Get());
}

// Runs for a change of the info text as well as of its type, because the error markers are
// refreshed even when a warning is only replaced by another.
void TFormulaDeviceEditorDialog::ShowInfoState() {
  if (!mDevice) {
    return;
  }
  if (mErrorIndicator) {
    mErrorIndicator->SetVisible(mDevice->mInfoTextType.Value() == TFormulaMetaDevice::kWarning);
  }
  if (mFunctionsField && mFormulaField) {
    UpdateFormulaErrorMarkers(*mDevice, *mFunctionsField, *mFormulaField);
  }
}

// Attached only to the formula field's focus observable, so the sender needs no check; the code is
// passed on for FinishFormulaEditing to interpret.
void TFormulaDeviceEditorDialog::OnFormulaEditingChanged(TObservable*, int code) {
  if (mDevice && mFormulaField) {
    FinishFormulaEditing(*mDevice, *mFormulaField, code);
  }
}

// Mirrors the constructor's registrations under the same conditions, so a notifier added there
// needs its removal here. The flag is cleared first, which makes a repeated call do nothing.
void TFormulaDeviceEditorDialog::Unobserve() {
  if (!mObserving) {
    return;
  }
  mObserving = false;
  mActivePage.RemoveDidChangeNotifier<&TFormulaDeviceEditorDialog::OnActivePageChanged>(this);
  if (mDevice) {
    mDevice->mInfoText.RemoveDidChangeNotifier<&TFormulaDeviceEditorDialog::ShowInfoState>(this);
    mDevice->mInfoTextType.RemoveDidChangeNotifier<&TFormulaDeviceEditorDialog::ShowInfoState>(this);
  }
  if (mFormulaField) {
    mFormulaField->FocusObservable().RemoveNotifier(this, &TFormulaDeviceEditorDialog::OnFormulaEditingChanged);
  }
}

void TFormulaDeviceEditorDialog::OnClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The opener learns first, then the placement is stored.
  if (TCloseAction action = std::exchange(mCloseAction, nullptr)) {
    action();
  }
  TDialog::OnClosed();
}

void TFormulaDeviceEditorDialog::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The base method goes first, so that the background's size is read after any layout it does.
  TDialog::OnResized();
  if (TDialogMainFrameView* frame = Frame()) {
    const TPointT<int> area = frame->Background()->Size();
    mMainColumn->SetSize(area.mX, area.mY);
  }
}
