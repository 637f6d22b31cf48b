// The document lifecycle of TApplication: new, new from the template, open, save, the
// questions before a document is replaced, and the recent-file lists.

#include "app/application/Application.h"

#include "app/application/ApplicationCommands.h"
#include "app/application/BusyCursor.h"
#include "app/application/CrashBackups.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/windows/Window.h"
#include "base/core/LogEntry.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/DocumentRoot.h"
#include "document/ObservableList.h"
#include "document/XmlDocument.h"

namespace {

// The most entries a recent-file list keeps.
constexpr int kRecentFileCount = 10;

void LogDocumentStep(const TString& text) { WriteLogEntry(TString(u"Application"), text); }

// Logged and shown as information.
void ReportDocumentStep(const TString& text) {
  LogDocumentStep(text);
  ShowStatusMessage(text, 0);
}

// The template holds one %s, which the text replaces.
TString WithText(const char16_t* messageTemplate, const TString& text) {
  return FormatWithString(TString(messageTemplate), text);
}

TString LowerCased(TString text) {
  text.ToLower();
  return text;
}

// The folder of the first entry of a recent-file list; empty when the list is empty.
TDirectory FolderOfMostRecent(const TGraphPortPrefs::TStringList* list) {
  // A missing list counts as an empty one, so a caller without preferences can pass null.
  if (!list || list->Count() == 0) {
    return TDirectory();
  }
  return ExtractDirectory(list->At(0)->Value());
}

TGraphPortPrefs* GraphPrefs() { return TGraphPortPrefs::Instance(); }

// The answer to a question whether to save first: "No" goes on without saving, "Yes" goes on
// when the save succeeds, "Cancel" (and a suppressed box) stops.
template <class TSave>
bool GoOnAfterSaveQuestion(const TString& question, const char16_t* caption, TSave&& save) {
  switch (AskYesNoCancel(question, TString(caption))) {
    case 0:
      return true;
    case 1:
      return save();
    default:
      return false;
  }
}

}  // namespace

// ---- helpers

TString TApplication::DocumentFilePath() const {
  // The path lives in the XML binding of the document, not in the application. An empty result
  // means that there is no document or that it has no file yet; SaveDocument then asks for a name.
  return mDocument ? mDocument->XmlBinding().FilePath().Value() : TString();
}

void TApplication::SetDocumentFilePath(const TString& path) {
  if (mDocument) {
    mDocument->XmlBinding().FilePath().SetValue(path);
  }
}

void TApplication::ForgetDocumentHistory() {
  // Called once a fresh document is in place, so that AskSaveChanges does not take the steps that
  // built it for changes by the user.
  if (mDocument) {
    mDocument->ClearUndoHistory();
    mDocument->ClearModified();
    mDocument->ClearBackupModified();
  }
}

void TApplication::SetMainWindowSubtitle(const TString& subtitle) {
  if (mMainWindow) {
    mMainWindow->SetSubtitle(subtitle);
  }
}

void TApplication::EnsureDocument() {
  // The failure paths of loading end here, so that a failed load does not leave the application
  // without a document. When one is still there, nothing is created and no event is sent.
  if (!mDocument) {
    CreateNewDocument();
    SendApplicationEvent(new TAppCreatedNewDocumentEvent());
  }
}

// Puts an empty document in the place of the old one before a load starts. The callers send
// TAppReleasesDocumentEvent first, while mDocument is still the old document.
void TApplication::ReleaseDocumentBeforeLoading() {
  LogDocumentStep(TString(u"Releasing the old document..."));
  ShowStatusMessage(WithText(u"Releasing the old %s...", LowerCased(DocumentKindName())), 0);
  // The step is announced above, before the suppression starts; it then holds until the method
  // returns.
  const TScopedInfoSuppression quiet;
  TWeakPtr<TDocumentRoot> old(mDocument.Get());
  CreateNewDocument();
  // What other roles still queue for the GUI role may refer to the old document: it runs
  // now, while the old document can still be told apart from the new one.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->FlushAndWait(kThreadRoleGui);
    communicator->ProcessCommands();
  }
  old = nullptr;
}

// ---- new documents

void TApplication::NewDocument() {
  // NewDocumentFromTemplate asks the save question itself. Returning here keeps the user from
  // being asked twice.
  if (TFile(TemplateDocumentPath()).Exists()) {
    NewDocumentFromTemplate();
    return;
  }
  if (!MayReplaceDocument()) {
    return;
  }
  CreateEmptyDocumentAndAnnounce();
}

// Passes over the template even when one exists. An error while creating is shown as a message and
// does not reach the caller.
void TApplication::NewEmptyDocument() {
  if (!MayReplaceDocument()) {
    return;
  }
  try {
    CreateEmptyDocumentAndAnnounce();
  } catch (const TReadableException& exception) {
    ShowStatusMessage(WithText(u"Failed to create a new document:\n\n%s", exception.Message()), 2);
  }
}

// Expects that the caller has already asked about unsaved changes, since the old document is
// dropped here without a question.
void TApplication::CreateEmptyDocumentAndAnnounce() {
  const TBusyCursor busyCursor;
  const TBusyScope busy;
  const TString kind = LowerCased(DocumentKindName());
  LogDocumentStep(TString(u"Creating a new document..."));
  ShowStatusMessage(WithText(u"Creating a new %s...", kind), 0);
  // The release event goes out before CreateNewDocument replaces the old document; without a
  // document there is nothing to release.
  if (mDocument) {
    SendApplicationEvent(new TAppReleasesDocumentEvent());
  }
  CreateNewDocument();
  SetMainWindowSubtitle(TString());
  // The history is cleared before the event is sent, so that the document is announced as new and
  // unchanged.
  ForgetDocumentHistory();
  SendApplicationEvent(new TAppCreatedNewDocumentEvent());
  LogDocumentStep(TString(u"A new document was created."));
  ShowStatusMessage(WithText(u"A new %s was created.", kind), 0);
}

void TApplication::NewDocumentFromTemplate() {
  if (!MayReplaceDocument()) {
    return;
  }
  const TBusyCursor busyCursor;
  const TBusyScope busy;
  const TString kind = LowerCased(DocumentKindName());
  try {
    // Remembers that ReleaseDocumentBeforeLoading has already put an empty document in place. If
    // the template then fails to load, that document stays; without the early release the old one
    // is still there and the branch below replaces it.
    bool replaced = false;
    if (mDocument) {
      SendApplicationEvent(new TAppReleasesDocumentEvent());
      if (ReleasesDocumentBeforeLoading()) {
        ReleaseDocumentBeforeLoading();
        replaced = true;
      }
    }
    LogDocumentStep(TString(u"Loading the template document..."));
    ShowStatusMessage(WithText(u"Loading the template %s...", kind), 0);
    if (LoadTemplateDocument()) {
      LogDocumentStep(TString(u"Successfully loaded template document."));
      ShowStatusMessage(WithText(u"Successfully loaded template %s.", kind), 0);
      SetMainWindowSubtitle(TString());
      // A document made from the template is new: the next save asks for a name.
      SetDocumentFilePath(TString());
      // Comes after the load and the path change, so that whatever they recorded as undo steps or
      // modifications is dropped with the rest.
      ForgetDocumentHistory();
      SendApplicationEvent(new TAppCreatedNewDocumentEvent());
    } else if (!replaced) {
      LogDocumentStep(TString(u"Creating a new document..."));
      ShowStatusMessage(WithText(u"Creating a new %s...", kind), 0);
      CreateNewDocument();
      SendApplicationEvent(new TAppCreatedNewDocumentEvent());
    }
  } catch (const TReadableException& exception) {
    // The document is put in place before the message is shown, since the load may have stopped
    // halfway.
    EnsureDocument();
    ShowStatusMessage(WithText(u"Failed to load a template document:\n\n%s", exception.Message()), 2);
  }
}

// ---- opening

bool TApplication::OpenDocumentWithDialog(bool askSave) {
  // Callers that have already asked about unsaved changes pass false.
  if (askSave && !MayReplaceDocument()) {
    return false;
  }
  const TString currentPath = DocumentFilePath();
  TGraphPortPrefs* prefs = GraphPrefs();
  // The dialog starts in the folder of the current file, else in that of the most recently loaded
  // file, else with an empty directory.
  const TDirectory folder =
      !currentPath.IsEmpty() ? ExtractDirectory(currentPath) : FolderOfMostRecent(prefs ? &prefs->mRecentLoadedFiles : nullptr);
  const TString path =
      ShowOpenFileDialog(DocumentFilePatterns(), folder, TString(), WithText(u"Open a new %s", DocumentKindName()));
  // An empty path means that no file was chosen; the current document is then untouched. The
  // question was settled above, so LoadDocument gets false and does not repeat it.
  return !path.IsEmpty() && LoadDocument(path, false);
}

bool TApplication::LoadDocument(const TString& path, bool askSave) {
  // Before the start the path is just remembered and true means accepted, not loaded. There is one
  // slot: a second path given before the start replaces the first.
  if (!mHasStarted) {
    mPendingDocumentPath = path;
    return true;
  }
  // The document is not replaced underneath an open modal dialog of the main window.
  if (mMainWindow && TWindow::FindModalDialog(mMainWindow.Get())) {
    return false;
  }
  if (askSave && !MayReplaceDocument()) {
    return false;
  }
  const TBusyCursor busyCursor;
  const TBusyScope busy;
  const TString name = ExtractFileName(path);
  try {
    if (mDocument) {
      SendApplicationEvent(new TAppReleasesDocumentEvent());
      // Where this is false, the old document stays in mDocument until LoadDocumentFile runs.
      if (ReleasesDocumentBeforeLoading()) {
        ReleaseDocumentBeforeLoading();
      }
    }
    LogDocumentStep(WithText(u"Loading '%s'.", name));
    ShowStatusMessage(WithText(u"Loading '%s'...", name), 0);
    if (LoadDocumentFile(path)) {
      ReportDocumentStep(WithText(u"Successfully loaded '%s'.", name));
      AddRecentLoadedFile(path);
      // The subtitle takes the path before it may be cleared below, so an opened crash backup
      // still shows where it came from, while SaveDocument finds no path and asks for a name.
      SetMainWindowSubtitle(path);
      // An opened crash backup is saved under a new name, never over the backup.
      if (path.StartsWith(CrashBackupDirectory().Path())) {
        SetDocumentFilePath(TString());
      }
      SendApplicationEvent(new TAppCreatedNewDocumentEvent());
      return true;
    }
    // A load that returns false is reported at level 0, as information; one that throws is
    // reported at level 2 with the text of the exception.
    ShowStatusMessage(WithText(u"Loading of '%s' failed.", name), 0);
    EnsureDocument();
    return false;
  } catch (const TReadableException& exception) {
    EnsureDocument();
    ShowStatusMessage(WithText(u"Failed to load a document:\n\n%s", exception.Message()), 2);
    return false;
  }
}

// Leaves the load to the GUI role and returns without waiting for it. Before the start it fills
// the same slot as LoadDocument, so the last path given through either one wins.
void TApplication::OpenDocumentLater(const TString& path) {
  if (!mHasStarted) {
    mPendingDocumentPath = path;
    return;
  }
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, new TApplicationLoadDocumentCommand(path, true));
  }
}

// ---- saving

bool TApplication::SaveDocument() {
  const TString path = DocumentFilePath();
  // A document without a path, such as a new one, one made from the template or an opened crash
  // backup, goes through the dialog.
  return !path.IsEmpty() ? SaveDocumentAs(path) : SaveDocumentAsWithDialog();
}

bool TApplication::SaveDocumentAs(const TString& path) { return SaveDocumentToPath(path, u"'%s' could not be saved!"); }

bool TApplication::SaveDocumentAsWithDialog() {
  const TString currentPath = DocumentFilePath();
  TGraphPortPrefs* prefs = GraphPrefs();
  // As in OpenDocumentWithDialog, but the fallback is the list of saved files. The suggested name
  // is that of the current file.
  const TDirectory folder =
      !currentPath.IsEmpty() ? ExtractDirectory(currentPath) : FolderOfMostRecent(prefs ? &prefs->mRecentSavedFiles : nullptr);
  const TString path = ShowSaveFileDialog(DocumentFilePatterns(), folder, ExtractFileName(currentPath),
                                          WithText(u"Save current %s as", DocumentKindName()));
  if (path.IsEmpty()) {
    return false;
  }
  return SaveDocumentToPath(path, u"'%s' could not be saved!.");
}

// The common end of both ways to save. The prepare event goes out before the file is written, the
// finish event after a successful save. The failure text goes to the log alone; the status message
// has its own wording.
bool TApplication::SaveDocumentToPath(const TString& path, const char16_t* failureLogText) {
  const TBusyCursor busyCursor;
  const TBusyScope busy;
  const TString name = ExtractFileName(path);
  ReportDocumentStep(WithText(u"Saving '%s'...", name));
  SendApplicationEvent(new TAppPrepareSavingDocumentEvent());
  if (SaveDocumentFile(path)) {
    AddRecentSavedFile(path);
    SetMainWindowSubtitle(path);
    SendApplicationEvent(new TAppFinishSavingDocumentEvent());
    ReportDocumentStep(WithText(u"'%s' was successfully saved.", name));
    return true;
  }
  LogDocumentStep(WithText(failureLogText, name));
  ShowStatusMessage(WithText(u"'%s' could not be saved!", name), 0);
  return false;
}

bool TApplication::SaveAsNewTemplate() {
  const TBusyCursor busyCursor;
  // The path is kept across the save and put back, so that the next ordinary save goes to the
  // document's own file and not over the template.
  const TString path = DocumentFilePath();
  ShowStatusMessage(WithText(u"Saving a new template %s...", LowerCased(DocumentKindName())), 0);
  const bool saved = SaveAsTemplate();
  SetDocumentFilePath(path);
  RebuildMenu();
  return saved;
}

bool TApplication::SaveAsTemplate() {
  if (!mDocument) {
    return false;
  }
  const TString templatePath = TemplateDocumentPath();
  // The question is asked just when a template exists; the answer 0, "No", leaves it as it is.
  if (TFile(templatePath).Exists() &&
      AskYesNo(ExpandProductPlaceholders(TString(u"The file already exists. Would you like to overwrite it?")),
               ExpandProductPlaceholders(TString(u"Overwrite File"))) == 0) {
    return false;
  }
  // Holds on to the document that is being saved: the flag and the path below are put back on this
  // object, whatever mDocument refers to after the save.
  const TPtr<TDocumentRoot> document = mDocument;
  const TString path = DocumentFilePath();
  const bool wasModified = document->IsModified();
  const bool saved = SaveDocumentFile(templatePath);
  // Writing the template does not bring the document's own file up to date. A document that was
  // modified before must stay so, or its changes could be dropped later without a question.
  if (wasModified) {
    document->SetModified();
  }
  // Put back after a failed save too.
  document->XmlBinding().FilePath().SetValue(path);
  return saved;
}

// ---- questions

bool TApplication::MayReplaceDocument() {
  // True means that the caller may go on. Without preferences the warning counts as switched on;
  // with the warning off, or without a document, nothing is asked.
  const TGraphPortPrefs* prefs = GraphPrefs();
  const bool warn = !prefs || prefs->mWarnAboutUnsavedDocumentChanges.Value();
  return warn && HasDocument() ? AskSaveChanges() : true;
}

// Asks in two cases: the document is modified, or it is unmodified but its file has disappeared,
// so that the document in memory may be the last copy. Otherwise the answer is true at once.
bool TApplication::AskSaveChanges() {
  if (!mDocument) {
    return true;
  }
  const TString path = DocumentFilePath();
  if (mDocument->IsModified()) {
    TString question(u"Do you want to save the changes to '");
    if (!path.IsEmpty()) {
      question += path;
    } else {
      // The filter gives the extension: "*.abc" leads to "Untitled.abc".
      TString extension = DocumentFileFilter();
      extension.RemoveFirst(TString(u"*."));
      question += TString(u"Untitled.") + extension;
    }
    question += u"'?";
    // For an untitled document this leads to the save dialog; cancelling that returns false and so
    // stops the replacement as well.
    return GoOnAfterSaveQuestion(question, u"Save changes?", [this] { return SaveDocument(); });
  }
  if (!path.IsEmpty() && !TFile(path).Exists()) {
    const TString question = TString(u"The file no longer exists. Do you want to save '") + path + u"' again?";
    return GoOnAfterSaveQuestion(question, u"Save document?", [this] { return SaveDocumentAsWithDialog(); });
  }
  return true;
}

// ---- recent files

namespace {

// The path goes to the front; an equal entry leaves its old place, or else the oldest entry
// goes when the list is full.
void AddRecentFile(TGraphPortPrefs::TStringList& paths, const TString& path) {
  bool removed = false;
  for (int index = 0; index < paths.Count(); ++index) {
    if (paths.At(index)->Value() == path) {
      paths.RemoveAt(index);
      removed = true;
      break;
    }
  }
  // With 10 entries and a new path, 10 > 9 removes the last one and the insertion brings the list
  // back to 10. When an equal entry was taken out, 9 are left and no other has to go.
  if (!removed && paths.Count() > kRecentFileCount - 1) {
    paths.RemoveAt(paths.Count() - 1);
  }
  paths.Insert(path, 0);
}

}  // namespace

// The list of loaded files also gives OpenDocumentWithDialog its fallback folder; mRecentFiles
// mixes loaded and saved files. The menu is rebuilt to follow the lists.
void TApplication::AddRecentLoadedFile(const TString& path) {
  if (TGraphPortPrefs* prefs = GraphPrefs()) {
    AddRecentFile(prefs->mRecentLoadedFiles, path);
    AddRecentFile(prefs->mRecentFiles, path);
  }
  RebuildMenu();
}

void TApplication::AddRecentSavedFile(const TString& path) {
  if (TGraphPortPrefs* prefs = GraphPrefs()) {
    AddRecentFile(prefs->mRecentSavedFiles, path);
    AddRecentFile(prefs->mRecentFiles, path);
  }
  RebuildMenu();
}

void TApplication::PruneRecentFiles() {
  TGraphPortPrefs* prefs = GraphPrefs();
  if (!prefs) {
    return;
  }
  bool pruned = false;
  for (TGraphPortPrefs::TStringList* list : {&prefs->mRecentFiles, &prefs->mRecentLoadedFiles, &prefs->mRecentSavedFiles}) {
    // Runs from the back, so that a removal does not shift entries still to be checked. With 3
    // entries the indexes are 2, 1, 0; an empty list is skipped.
    for (int index = list->Count(); index-- > 0;) {
      if (!TFile(list->At(index)->Value()).Exists()) {
        list->RemoveAt(index);
        pruned = true;
      }
    }
  }
  // The menu is rebuilt just when an entry went and the application is running.
  if (pruned && mIsRunning) {
    RebuildMenu();
  }
}
