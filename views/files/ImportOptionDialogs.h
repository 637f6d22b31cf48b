#pragma once

// The import option dialogs that a load asking for options opens instead of loading: audio
// files ("Audio file Import Options"), raw sample data ("Raw Audio file Import Options"),
// effect chains ("Device Chain Import Options") and MIDI files ("MIDI file Import Options").
// Each edits a copy of the saved defaults of its kind; "Load" (Return, or l) stores that copy as
// the new defaults while "Use as default" is on, hands it to the file handler's working options
// and loads the file with them; "Cancel" (Escape, or c) closes without loading. The dialogs are
// no modal loops: the load that opened one has returned long before "Load" is pressed. The MIDI
// dialog's device chooser lists the output ports behind the door it is made with (the file
// handler's).
//
//   InstallImportOptionDialogs();      // the GUI start-up: loads that ask for options open them
//   RemoveImportOptionDialogs();       // its shut-down: such loads take the defaults again
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"
#include "gui/windows/Dialog.h"
#include "model/hooks/Door.h"

class TButton;
class TDeviceChainImportPrefs;
class TMidiImportPrefs;
class TMidiOutputPorts;
class TRawSampleImportPrefs;
class TWavImportPrefs;

// What the four dialogs share, by the option document of their kind.
template <class TOptions>
class TImportOptionsDialog : public TDialog {
public:
  ~TImportOptionsDialog() override;

  TOptions& Options() const { return *mpOptions; }
  TObservableBaseType<bool>& UseAsDefault() { return mUseAsDefault; }
  const TDirectory& Folder() const { return mFolder; }
  const TString& FileName() const { return mFileName; }
  bool IntoTrackChain() const { return mIntoTrackChain; }
  TButton* LoadButton() const { return mLoadButton; }
  TButton* CancelButton() const { return mCancelButton; }

  // The "Load" and "Cancel" buttons.
  void Load();
  void Cancel();

protected:
  TImportOptionsDialog(const TDirectory& folder, const TString& fileName, bool intoTrackChain,
                       const TDoor<TMidiOutputPorts>& midiOutputs);

private:
  TPtr<TOptions> mpOptions;
  TObservableBaseType<bool> mUseAsDefault{true};
  TDirectory mFolder;
  TString mFileName;
  bool mIntoTrackChain;
  // Children of the button row.
  TButton* mLoadButton = nullptr;
  TButton* mCancelButton = nullptr;
};

extern template class TImportOptionsDialog<TWavImportPrefs>;
extern template class TImportOptionsDialog<TRawSampleImportPrefs>;
extern template class TImportOptionsDialog<TDeviceChainImportPrefs>;
extern template class TImportOptionsDialog<TMidiImportPrefs>;

class TWavImportDialog : public TImportOptionsDialog<TWavImportPrefs> {
public:
  TWavImportDialog(const TDirectory& folder, const TString& fileName);
};

class TRawImportDialog : public TImportOptionsDialog<TRawSampleImportPrefs> {
public:
  TRawImportDialog(const TDirectory& folder, const TString& fileName);
};

class TDeviceChainImportDialog : public TImportOptionsDialog<TDeviceChainImportPrefs> {
public:
  TDeviceChainImportDialog(const TDirectory& folder, const TString& fileName, bool intoTrackChain);
};

class TMidiImportDialog : public TImportOptionsDialog<TMidiImportPrefs> {
public:
  TMidiImportDialog(const TDirectory& folder, const TString& fileName,
                    const TDoor<TMidiOutputPorts>& midiOutputs = {});
};

// The file handler's import dialog opener: the dialog of the kind for the file, under the
// default parent window. Without a window to open it over, it opens nothing and the load goes
// on with the defaults.
void InstallImportOptionDialogs();
void RemoveImportOptionDialogs();
