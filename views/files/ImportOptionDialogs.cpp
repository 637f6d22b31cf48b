/*
 * Asks for import options before a file is loaded, then loads the file with them. One class
 * template carries layout and behaviour, and a TImportDialogKind specialisation for the option
 * document supplies what differs. The file handler calls the opener installed here; the dialog's
 * constructor copies the saved defaults into an option document of its own, binds the controls to
 * that copy and shows the window. Load() then pushes the copy outwards, first to the saved
 * defaults if wanted, then to the handler's working options, and last calls LoadFile().
 */
#include "views/files/ImportOptionDialogs.h"

#include "base/text/Placeholders.h"
#include "formats/documents/DeviceChainImportPrefs.h"
#include "formats/documents/MidiImportPrefs.h"
#include "formats/documents/RawSampleImportPrefs.h"
#include "formats/documents/WavImportPrefs.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "views/files/FileHandler.h"
#include "views/files/ImportOptionViews.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <algorithm>

namespace {

constexpr int kButtonRowWidth = 200;
// Derived by hand from the constants around it: button height 22 plus the margin of 8 above and
// below gives 38, so a change to either must be carried over here.
constexpr int kButtonRowHeight = 38;
constexpr int kButtonRowMargin = 8;
constexpr int kDialogButtonWidth = 80;
constexpr int kDialogButtonHeight = 22;
constexpr int kContentMargin = 8;
constexpr int kUseAsDefaultGap = 9;
constexpr int kUseAsDefaultSwitchStyle = 5;
constexpr int kUseAsDefaultSwitchSize = 18;

// What sets the dialogs of the four kinds apart: the title, where the saved defaults and the
// working options are, the compact option view, and how the file is loaded.
template <class TOptions>
struct TImportDialogKind;

// The two accessors return references because Load() assigns through them; returned by value, the
// options could be written into a temporary and lost.
template <>
struct TImportDialogKind<TWavImportPrefs> {
  static constexpr const char16_t* kTitle = u"Audio file Import Options";
  static constexpr int kFileKind = TFileHandler::kFileKindSample;
  static constexpr bool kAsynchronous = true;
  static constexpr bool kWidensButtonRow = false;
  static TWavImportPrefs& SavedDefaults(TKorvaneSongViewsPrefs& prefs) { return prefs.WavImportPrefs(); }
  static TWavImportPrefs& WorkingOptions(TFileHandler& files) { return files.WavImportPrefs(); }
  static TPtr<TUniformedColumnRack> View(TWavImportPrefs& options, const TDoor<TMidiOutputPorts>&) {
    return CreateWavImportOptionsView(true, options);
  }
};

template <>
struct TImportDialogKind<TRawSampleImportPrefs> {
  static constexpr const char16_t* kTitle = u"Raw Audio file Import Options";
  static constexpr int kFileKind = TFileHandler::kFileKindSample;
  static constexpr bool kAsynchronous = true;
  static constexpr bool kWidensButtonRow = true;
  static TRawSampleImportPrefs& SavedDefaults(TKorvaneSongViewsPrefs& prefs) {
    return prefs.RawImportPrefs();
  }
  static TRawSampleImportPrefs& WorkingOptions(TFileHandler& files) { return files.RawImportPrefs(); }
  static TPtr<TUniformedColumnRack> View(TRawSampleImportPrefs& options, const TDoor<TMidiOutputPorts>&) {
    return CreateRawImportOptionsView(true, options);
  }
};

template <>
struct TImportDialogKind<TDeviceChainImportPrefs> {
  static constexpr const char16_t* kTitle = u"Device Chain Import Options";
  static constexpr int kFileKind = TFileHandler::kFileKindEffectChain;
  static constexpr bool kAsynchronous = false;
  static constexpr bool kWidensButtonRow = false;
  static TDeviceChainImportPrefs& SavedDefaults(TKorvaneSongViewsPrefs& prefs) {
    return prefs.DeviceChainImportPrefs();
  }
  static TDeviceChainImportPrefs& WorkingOptions(TFileHandler& files) {
    return files.DeviceChainImportPrefs();
  }
  static TPtr<TUniformedColumnRack> View(TDeviceChainImportPrefs& options, const TDoor<TMidiOutputPorts>&) {
    return CreateDeviceChainImportOptionsView(true, options);
  }
};

template <>
struct TImportDialogKind<TMidiImportPrefs> {
  static constexpr const char16_t* kTitle = u"MIDI file Import Options";
  static constexpr int kFileKind = TFileHandler::kFileKindMidi;
  static constexpr bool kAsynchronous = true;
  static constexpr bool kWidensButtonRow = true;
  static TMidiImportPrefs& SavedDefaults(TKorvaneSongViewsPrefs& prefs) { return prefs.MidiImportPrefs(); }
  static TMidiImportPrefs& WorkingOptions(TFileHandler& files) { return files.MidiImportPrefs(); }
  static TPtr<TUniformedColumnRack> View(TMidiImportPrefs& options,
                                         const TDoor<TMidiOutputPorts>& midiOutputs) {
    return CreateMidiImportOptionsView(true, options, midiOutputs);
  }
};

// Returns whether a dialog was opened. Only the device chain dialog takes intoTrackChain, and only
// the MIDI dialog the output ports; the others fix these values in their constructors.
bool OpenImportOptionDialog(TFileHandler::TImportDialog dialog, const TDirectory& folder,
                            const TString& fileName, bool intoTrackChain, const TEditorDoors& doors) {
  // Must come before any dialog is made, since the TDialog base is constructed with this window as
  // its parent.
  if (!DefaultParentWindow()) {
    return false;
  }
  // The parent window holds the dialog until it closes.
  TPtr<TDialog> opened;
  // There is no default case: a value outside the four leaves the pointer null, and the result is
  // false as if no window existed.
  switch (dialog) {
    case TFileHandler::kWavImportDialog:
      opened = new TWavImportDialog(folder, fileName);
      break;
    case TFileHandler::kRawImportDialog:
      opened = new TRawImportDialog(folder, fileName);
      break;
    case TFileHandler::kDeviceChainImportDialog:
      opened = new TDeviceChainImportDialog(folder, fileName, intoTrackChain);
      break;
    case TFileHandler::kMidiImportDialog:
      opened = new TMidiImportDialog(folder, fileName, doors.mMidiOutputs);
      break;
  }
  return opened != nullptr;
}

}  // namespace

template <class TOptions>
TImportOptionsDialog<TOptions>::TImportOptionsDialog(const TDirectory& folder, const TString& fileName,
                                                     bool intoTrackChain,
                                                     const TDoor<TMidiOutputPorts>& midiOutputs)
    : TDialog(DefaultParentWindow(), kDialog, TWindowCaption::kCloseButton, true),
      mpOptions(new TOptions()),
      mFolder(folder),
      mFileName(fileName),
      mIntoTrackChain(intoTrackChain) {
  using TKind = TImportDialogKind<TOptions>;
  // Without a prefs instance the dialog starts from whatever a newly constructed option document
  // holds.
  if (TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance()) {
    *mpOptions = TKind::SavedDefaults(*prefs);
  }
  mUseAsDefault.SetValue(true);

  TPtr<THorizontalAligner> row = new THorizontalAligner(5);
  row->SetMargins(kButtonRowMargin, kButtonRowMargin, kButtonRowMargin, kButtonRowMargin);
  mLoadButton = row->AddTextButton(
      {0, 0}, {kDialogButtonWidth, kDialogButtonHeight}, ExpandProductPlaceholders(TString(u"Load")),
      [this] { Load(); }, nullptr);
  mCancelButton = row->AddTextButton(
      {0, 0}, {kDialogButtonWidth, kDialogButtonHeight}, ExpandProductPlaceholders(TString(u"Cancel")),
      [this] { Cancel(); }, nullptr);
  row->SetSize(kButtonRowWidth, kButtonRowHeight);
  mEscapeAction = [this] { Cancel(); };
  mDefaultAction = [this] { Load(); };
  mEscapeMnemonic = u'c';
  mDefaultMnemonic = u'l';

  TPtr<TUniformedColumnRack> content = new TUniformedColumnRack();
  // No bottom margin, because the button row below brings its own margin of 8 at the top.
  content->SetMargins(kContentMargin, kContentMargin, kContentMargin, 0);
  content->SetSpacing(0, 0);
  content->InsertChild(TKind::View(*mpOptions, midiOutputs).Get(), content->ChildCount());
  content->AddEmptyView({kUseAsDefaultGap, kUseAsDefaultGap});
  TPtr<TSwitchButton<bool>> useAsDefault = new TSwitchButton<bool>(&mUseAsDefault, kUseAsDefaultSwitchStyle);
  useAsDefault->SetSize(kUseAsDefaultSwitchSize, kUseAsDefaultSwitchSize);
  content->InsertChild(
      TPtr<TView>(new TSwitchButtonViewPair<bool>(useAsDefault.Get(),
                                                  ExpandProductPlaceholders(TString(u"Use as default")), -1))
          .Get(),
      content->ChildCount());
  // The raw and MIDI dialogs stretch the row to wider content: at a content width of 320 it grows
  // from 200 to 320. For the other two kinds it keeps 200 and sits at the left of the wider
  // content area.
  if (TKind::kWidensButtonRow && content->Width() > row->Width()) {
    row->SetSize(content->Width(), kButtonRowHeight);
  }

  // Content and row are stacked, so the wider one sets the width and the heights add up: content
  // of 300 by 120 over a row 200 wide gives 300 by 158, with the row placed at y = 120.
  const int contentWidth = std::max(content->Width(), row->Width());
  const int contentHeight = content->Height() + kButtonRowHeight;
  const TPointT<int> size = Frame()->LayoutForContent(ExpandProductPlaceholders(TString(TKind::kTitle)),
                                                      {contentWidth, contentHeight});
  row->SetPosition(0, contentHeight - kButtonRowHeight);
  TDialogBackgroundView* background = Frame()->Background();
  background->InsertChild(content.Get(), background->ChildCount());
  background->InsertChild(row.Get(), background->ChildCount());
  ShowCentered(size, false);
}

// Defaulted here rather than in the header, where the option documents are merely forward
// declared; releasing mpOptions needs the full type.
template <class TOptions>
TImportOptionsDialog<TOptions>::~TImportOptionsDialog() = default;

template <class TOptions>
void TImportOptionsDialog<TOptions>::Load() {
  using TKind = TImportDialogKind<TOptions>;
  // Holds a reference to the dialog itself, so that this object and the folder and name it passes
  // on stay alive until the method returns, even if the close drops the parent's reference.
  const TPtr<TWindow> keep = this;
  if (TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance(); prefs && mUseAsDefault.Value()) {
    TKind::SavedDefaults(*prefs) = *mpOptions;
  }
  if (TFileHandler* files = TFileHandler::Instance()) {
    // Has to precede LoadFile(), which receives kChosenOptions instead of the options themselves
    // and so depends on the handler's copy being current.
    TKind::WorkingOptions(*files) = *mpOptions;
    files->LoadFile(mFolder, mFileName, TKind::kFileKind, TFileHandler::kChosenOptions, TKind::kAsynchronous,
                    mIntoTrackChain);
  }
  RequestClose();
}

// Needs no undo: the controls edit mpOptions, so neither the saved defaults nor the working
// options have been touched by this dialog.
template <class TOptions>
void TImportOptionsDialog<TOptions>::Cancel() {
  RequestClose();
}

// These match the extern template declarations in the header, which keep other sources from
// instantiating the members themselves. A further kind needs its specialisation, a line here and
// one in the header.
template class TImportOptionsDialog<TWavImportPrefs>;
template class TImportOptionsDialog<TRawSampleImportPrefs>;
template class TImportOptionsDialog<TDeviceChainImportPrefs>;
template class TImportOptionsDialog<TMidiImportPrefs>;

// Passes true for intoTrackChain, which Load() hands on to LoadFile(), and an empty door, which
// this kind's View() ignores.
TWavImportDialog::TWavImportDialog(const TDirectory& folder, const TString& fileName)
    : TImportOptionsDialog(folder, fileName, true, {}) {}

TRawImportDialog::TRawImportDialog(const TDirectory& folder, const TString& fileName)
    : TImportOptionsDialog(folder, fileName, true, {}) {}

TDeviceChainImportDialog::TDeviceChainImportDialog(const TDirectory& folder, const TString& fileName,
                                                   bool intoTrackChain)
    : TImportOptionsDialog(folder, fileName, intoTrackChain, {}) {}

TMidiImportDialog::TMidiImportDialog(const TDirectory& folder, const TString& fileName,
                                     const TDoor<TMidiOutputPorts>& midiOutputs)
    : TImportOptionsDialog(folder, fileName, true, midiOutputs) {}

void InstallImportOptionDialogs() { TFileHandler::SetImportDialogOpener(&OpenImportOptionDialog); }

void RemoveImportOptionDialogs() { TFileHandler::SetImportDialogOpener(nullptr); }
