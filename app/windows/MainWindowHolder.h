#pragma once

// TMainWindowHolder: what the window tree asks of the object that holds the instance's main
// window (the application): which window that is, and to quit when it is asked to close. The
// holder puts itself into the instance's storage while it lives, so that the windows reach it
// without knowing the application:
//
//   if (TMainWindowHolder* holder = TMainWindowHolder::Current(); holder && holder->HeldMainWindow() == this)
//     return holder->RequestQuitFromMainWindow();
//
// GUI thread only.

class TWindow;

class TMainWindowHolder {
public:
  virtual ~TMainWindowHolder() = default;

  // The current instance's holder, or null.
  static TMainWindowHolder* Current();

  virtual TWindow* HeldMainWindow() const = 0;
  // The close of the main window: the quit with the question to save.
  virtual bool RequestQuitFromMainWindow() = 0;

protected:
  // In the current instance's storage; the clear leaves a later holder's entry alone.
  void BecomeCurrentMainWindowHolder();
  void StopBeingCurrentMainWindowHolder();
};
