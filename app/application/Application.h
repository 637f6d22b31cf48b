#pragma once

// TApplication: the application object of one plug-in instance: the owner of the instance's
// current document and main window, and the frame of the editor side. The instance factory
// makes it (as the product's subclass), calls Start, and releases it when the instance goes.
//
// It starts the editor side (preferences, the settings folder's check, crash-backup recovery,
// command-line switches), runs the frame loop (ProcessFrame), offers the document lifecycle
// (new, new from the template, open, save, save as, save as template) with its questions and
// status texts, keeps the recent-file lists, rebuilds menus and key bindings on request, and
// shuts the editor side down in a fixed order. The document work itself is left to virtual
// operations that do nothing here; the product's application classes override them.
//
// Other threads reach the application only by posting its commands to the GUI role
// (PostNewDocument, OpenDocumentLater, ProcessDroppedFiles, PostRebuildMenu ...). Every batch
// of commands the GUI role runs is one undo step of the current document: the application
// opens a maneuver before the batch and closes it after, unless one was open already.
//
// Process-wide (shared by every instance on the host's GUI thread): the number of live
// applications, the busy count (raised while a document is created, loaded or saved; no frame
// runs meanwhile), the quit request, the pending rebuild requests, the native-caption flag.
//
// The plug-in's editor makes its window the main window when it opens (SetMainWindow, which
// loads the key bindings of "KeyBindings.xml") and releases it when it closes
// (ReleaseMainWindow, which saves them).
//
// Everything here runs on the GUI thread.

#include "app/events/GuiObject.h"
#include "app/windows/MainWindowHolder.h"
#include "base/core/CriticalSection.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "base/threads/ThreadEvent.h"
#include "document/Observable.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TApplicationEvent;
class TCommand;
class TDocumentRoot;
class TGraphPortPrefs;
class TMenuEntry;
class TWindow;

class TApplication : public TGuiObject, public TMainWindowHolder {
public:
  TApplication();
  ~TApplication() override;

  // ---- virtual operations
  // The process-wide flag of SetUsesNativeCaptions.
  virtual bool UsesNativeCaptions() const;
  // Creates the application preferences when needed and loads them.
  virtual void LoadPreferences();
  // The last step of ShutDown: saves the application preferences and releases them, undoing
  // what LoadPreferences took (a product that counts its preferences' users gives its one back).
  virtual void SaveAndReleasePreferences();
  virtual bool MayQuit() { return true; }
  // Makes a new empty document current (SetDocument); nothing here.
  virtual void CreateNewDocument() {}
  virtual TString DocumentKindName() const;
  // The settings folder joined with "TemplateDocument" and the file filter without its "*"
  // ("TemplateDocument.xml").
  virtual TString TemplateDocumentPath() const;
  virtual bool ReleasesDocumentBeforeLoading() const { return false; }
  virtual bool LoadTemplateDocument() { return LoadDocumentFile(TemplateDocumentPath()); }
  virtual bool LoadDocumentFile(const TString& path) { return false; }
  virtual bool HasDocument() const;
  virtual bool SaveDocumentFile(const TString& path) { return false; }
  // Saves the current document as the template and leaves its path and modified state as they
  // were; asks before overwriting (a suppressed question lets the save proceed).
  virtual bool SaveAsTemplate();
  // Whether to go on with replacing or closing the document, after asking to save its changes.
  virtual bool AskSaveChanges();
  virtual TStringDeque DocumentFilePatterns() const;
  virtual TString DocumentFileFilter() const;
  virtual void ShowPreferences() {}
  virtual void ShowAboutDialog();
  virtual bool ShowsPreReleaseNotice() const { return true; }
  // True when any path matches a pattern of DocumentFilePatterns.
  virtual bool CanOpenFiles(const TStringDeque& paths) const;
  // Opens the first path that matches (OpenDocumentLater) and ignores the rest.
  virtual void OpenFiles(const TStringDeque& paths);
  // Called by Start with the work list ([program, document to open] or the arguments).
  virtual bool Initialize(const TStringDeque& arguments) { return true; }
  // Called by Start right after a successful Initialize.
  virtual void AfterInitialize() {}
  virtual void OnStarted() {}
  virtual void ShutDown();
  virtual bool OnInitialized() { return true; }
  virtual void BuildMenu() {}
  // Appends the entries registered for a context menu's name; the base registers none.
  virtual void AddRegisteredMenuEntries(const TString& menuName, std::vector<TPtr<TMenuEntry>>& entries) {}
  virtual void RegisterKeyBindings() {}
  // The GUI idle hook, called after each TGuiIdleEvent of the frame loop.
  virtual void OnIdle() {}

  // ---- access
  TDocumentRoot* Document() const { return mDocument.Get(); }
  TWindow* MainWindow() const { return mMainWindow.Get(); }
  TWindow* HeldMainWindow() const override { return MainWindow(); }
  bool RequestQuitFromMainWindow() override { return RequestQuit(true); }
  // Nothing when it is the current one; else the document observable hears 2, the document
  // is replaced, and it hears 3.
  void SetDocument(TDocumentRoot* document);

  bool IsRunning() const { return mIsRunning; }
  bool HasStarted() const { return mHasStarted; }
  bool IsDebugMode() const { return mIsDebugMode; }
  const TString& PendingDocumentPath() const { return mPendingDocumentPath; }

  TObservableBang& MenuObservable() { return mMenuObservable; }
  TObservableBang& KeyBindingsObservable() { return mKeyBindingsObservable; }
  TObservableBang& DocumentObservable() { return mDocumentObservable; }

  // ---- start and stop
  // The first argument is the program's path. True when the application runs afterwards.
  bool Start(const TStringDeque& arguments);
  // True when the quit was set in motion (or there is no main window to quit); false when
  // the user kept the document or a dialog refused to close.
  bool RequestQuit(bool askSave);

  // ---- documents
  void NewDocument();
  void NewEmptyDocument();
  void NewDocumentFromTemplate();
  bool OpenDocumentWithDialog(bool askSave);
  bool LoadDocument(const TString& path, bool askSave);
  void OpenDocumentLater(const TString& path);
  bool SaveDocument();
  bool SaveDocumentAs(const TString& path);
  bool SaveDocumentAsWithDialog();
  bool SaveAsNewTemplate();
  // Asks to save changes when the preferences want that and a document exists.
  bool MayReplaceDocument();

  // ---- posted to the GUI role, for menus, key bindings and other threads
  void PostNewDocument();
  void PostNewEmptyDocument();
  void PostOpenDocumentDialog();
  void ProcessDroppedFiles(const TStringDeque& paths);
  // A request made while one of the same kind is still pending adds nothing.
  void PostRebuildMenu();
  void PostRebuildKeybindings();

  // ---- recent files: at most 10 each, most recent first, no path twice (paths compare
  // case-sensitively, like the file system)
  void AddRecentLoadedFile(const TString& path);
  void AddRecentSavedFile(const TString& path);
  // Drops the entries that name no existing file.
  void PruneRecentFiles();

  void RebuildMenu();
  void RebuildKeybindings();

  // ---- main window and key bindings
  // Nothing for the current main window. Otherwise holds the window, releases the old one,
  // makes its native window the owner of message boxes and dialogs, and loads its key bindings
  // from KeyBindingsFilePath (which rebuilds them).
  void SetMainWindow(TWindow* window);
  // Saves the key bindings to KeyBindingsFilePath when they hold a category; then lets go of
  // the main window.
  void ReleaseMainWindow();
  // With a main window: loads its key bindings from the file when it exists, then
  // RebuildKeybindings. A file that cannot be read is copied beside itself with ".bak"
  // appended, shown in a warning box (the reader's text and the copy's name) and leaves the
  // window an empty set that keeps the note-keys flag; releasing the window then leaves the
  // file as it is.
  void LoadKeyBindings(const TString& path);
  // With a main window: writes its key bindings. The file is replaced only by a complete new
  // one; a failure is shown in a warning box and leaves the old file as it was.
  void SaveKeyBindings(const TString& path);

  // ---- window operations of the global actions
  // Activate the next (previous) of the main window and its normal child windows after the one
  // with the keyboard focus, wrapping around.
  void FocusNextWindow();
  void FocusPreviousWindow();
  // A main window of kind 0 whose native window is resizable or full-screen.
  bool CanToggleFullScreen() const;
  // Flips the windowed-mode preference (remembering the window's centre for the full-screen
  // monitor) and has the graph port apply it.
  void ToggleFullScreen();

  // ---- the frame loop
  // One frame: window messages, the frame events, the posted events, the pacing with the GUI
  // commands and idle work, the redraw. False once the application must stop (a quit message
  // or request). Runs nothing while the busy count is up.
  bool ProcessFrame();
  // The pacing step inside a drawn frame: spends the rest of the frame period running GUI
  // commands and idle work and waiting for input.
  void WaitForNextFrame();
  // The frame period in milliseconds: 1000 / mMaxFrameRate when mApplyFrameRate is set (a
  // rate below 1 counts as unlimited), else 5 (200 frames per second).
  static float FramePeriodMilliseconds(const TGraphPortPrefs* prefs);
  // The shortest time between two frame steps that code outside the loop asks for (hosted
  // plug-ins idling the host): the frame period when a maximum frame rate is applied, else 10.
  static float OutsideFrameStepIntervalMilliseconds(const TGraphPortPrefs* prefs);

  // ---- process-wide
  static void SetUsesNativeCaptions(bool uses);
  static int32_t BusyCount() { return sBusyCount.load(std::memory_order_relaxed); }
  static bool IsQuitRequested() { return sQuitRequested.load(std::memory_order_relaxed); }
  // A new run of the frame loop (the next test) starts without a quit request.
  static void ForgetQuitRequest();
  static int32_t ApplicationCount() { return sApplicationCount.load(std::memory_order_relaxed); }

  // Raises the busy count for its lifetime.
  class TBusyScope {
  public:
    TBusyScope() { sBusyCount.fetch_add(1, std::memory_order_relaxed); }
    ~TBusyScope() { sBusyCount.fetch_sub(1, std::memory_order_relaxed); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;
  };

  // How a crash is told to the user: 0 the stand-alone program's dialog, 1 the plug-in's
  // (the host keeps running); the product's plug-in application sets 1.
  int32_t CrashMessageMode() const { return mCrashMessageMode; }

  // ---- crash backups and the fatal-error handler
  // Saves the current document under a new name in the crash-backup folder; the path, or an
  // empty text without a document or when the save failed. GUI role.
  virtual TString SaveCrashBackup();
  // SaveCrashBackup, then "CrashBackup.log" names the backup (deleted when there is none).
  TString SaveCrashBackupAndLog();
  // The filter the backup's name ends with, and the backup's save: DocumentFileFilter and
  // SaveDocumentFile unless an application's backups differ from its documents. The name is
  // free when the save is called (what was there is removed); a save of its own creates the
  // file new (TFile::CreateNew), so that nothing planted meanwhile is written through.
  virtual TString CrashBackupFileFilter() const { return DocumentFileFilter(); }
  virtual bool SaveCrashBackupFile(const TString& path) { return SaveDocumentFile(path); }
  // The handler of a crash on a guarded path, on the faulting thread. On the GUI thread the
  // backup is saved at once. On any other thread (the engine, the mixer's slaves) nothing is
  // allocated, written or waited for: the log line is formatted into a fixed buffer, the
  // instance's fatal flag is raised and a command made with the application is posted to the
  // GUI role, whose next drain saves (the commands' before-hook may save earlier). Inside the
  // plug-in (mode 1) the process never ends: the instance is disabled.
  void HandleFatalError(const char* threadName);
  // The instance met a fatal error: its engine stays silent, its editor shows a notice.
  bool IsDisabledByFatalError() const { return mDisabledByFatalError.load(std::memory_order_acquire); }
  // Runs the save that another thread's fatal error left to the GUI role. GUI role.
  void RunPendingFatalErrorSave();
  // The function SetFatalExceptionHandler is given: the current instance's HandleFatalError.
  static void HandleFatalErrorOfCurrentInstance(const char* threadName);

protected:
  // The main window; the windowing layer (and tests) assign it.
  TPtr<TWindow> mMainWindow;
  int32_t mCrashMessageMode = 0;

private:
  static void OnBeforeGuiCommands(void* application);
  static void OnAfterGuiCommands(void* application);

  // The current document's file path; empty without a document.
  TString DocumentFilePath() const;
  void SetDocumentFilePath(const TString& path);
  // Both flags and the undo history of the current document.
  void ForgetDocumentHistory();
  void SetMainWindowSubtitle(const TString& subtitle);
  // Sends to the instance's event queue (nothing without one).
  static void SendApplicationEvent(TApplicationEvent* event);
  // A new document when none is left, with its event.
  void EnsureDocument();
  // Releases the current document before another is loaded, with status texts suppressed.
  void ReleaseDocumentBeforeLoading();
  // The steps of NewEmptyDocument after the question; what they throw passes on.
  void CreateEmptyDocumentAndAnnounce();
  // The save steps after the path is known.
  bool SaveDocumentToPath(const TString& path, const char16_t* failureLogText);
  bool AnythingVisible() const;
  void RunGuiCommands();
  void SendGuiIdle();
  bool RunFrame();
  void MeasureFrameRate();
  void FocusWindowBy(int step);

  bool mIsRunning = false;
  bool mHasStarted = false;
  bool mInFatalError = false;
  // Set by a fatal error on any thread; the pending save and its log line wait for the GUI role.
  std::atomic<bool> mDisabledByFatalError{false};
  std::atomic<bool> mFatalErrorSavePending{false};
  std::atomic<bool> mFatalErrorClaimed{false};
  char mFatalErrorThreadName[32] = {};
  char mFatalErrorLogLine[128] = {};
  // The fatal-error steps on the GUI role: log, save and tell.
  void HandleFatalErrorOnGui();
  // The GUI command that runs the pending save, made with the application (a faulting thread
  // must not allocate) and posted at most once; the application holds a reference.
  TCommand* mFatalErrorSaveCommand = nullptr;
  void ReserveFatalErrorSave();
  void DropFatalErrorSave();
  TString mPendingDocumentPath;
  int32_t mIdleCounter = 0;
  bool mIsDebugMode = false;
  TObservableBang mMenuObservable;
  TObservableBang mKeyBindingsObservable;
  // The last key-binding file read failed: the release does not write the defaults over it.
  bool mKeyBindingsFileUnreadable = false;
  bool mManeuverOpened = false;
  TWeakPtr<TDocumentRoot> mManeuverDocument;
  TObservableBang mDocumentObservable;
  TPtr<TDocumentRoot> mDocument;
  TCriticalSection mFrameLock;
  TThreadEvent mWakeUpEvent;
  TStopwatch mFrameStopwatch;
  int32_t mFrameCounter = 0;
  TStopwatch mFrameRateStopwatch;
  // The instance whose application slot holds this object.
  const int32_t mGlobalStorageIndex;

  static inline std::atomic<int32_t> sApplicationCount{0};
  static inline std::atomic<int32_t> sBusyCount{0};
  static inline std::atomic<bool> sQuitRequested{false};
  static inline std::atomic<bool> sUsesNativeCaptions{false};
};

// The application of the current instance; null when none was made.
TApplication* GetApplication();
