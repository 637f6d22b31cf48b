#include "app/graphics/port/GraphPort.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "document/ForwardingObserver.h"

TGraphPort::TGraphPort() {
  mScaleObserver = TPtr<TForwardingObserver<TGraphPort>>(
      new TForwardingObserver<TGraphPort>(this, &TGraphPort::OnScaleFactorChanged));
  mHiDpiObserver =
      TPtr<TForwardingObserver<TGraphPort>>(new TForwardingObserver<TGraphPort>(this, &TGraphPort::OnHiDpiChanged));
  if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
    mScaleObserver->Observe(prefs->mUIScaleFactor);
    mHiDpiObserver->Observe(prefs->mEnableHiDPIDisplay);
  }
}

TGraphPort::~TGraphPort() {
  if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
    mScaleObserver->StopObserving(prefs->mUIScaleFactor);
    mHiDpiObserver->StopObserving(prefs->mEnableHiDPIDisplay);
  }
  mMainWindow = nullptr;
}

void TGraphPort::OnScaleFactorChanged(TGraphPort* port, TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    port->FlushImageCaches();
  }
}

void TGraphPort::OnHiDpiChanged(TGraphPort* port, TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    TUiScale::ForgetCachedSystemDpi();
    port->FlushImageCaches();
  }
}

void TGraphPort::Close() {
  SaveWindowMetrics();
  ReleaseDisplay();
  mMainWindow = nullptr;
}

void TGraphPort::ApplyWindowedModePreference() {
  TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  // Both modes place the main window; without one (the plug-in) there is nothing to switch,
  // and the stored preference must not turn into a refused switch.
  if (!prefs || !MainWindow()) {
    return;
  }
  if (prefs->mWindowedMode.Value()) {
    SetWindowMode(kWindowed);
  } else {
    SetWindowMode(kFullscreen);
  }
  prefs->mWindowedMode.SetValue(WindowMode() == kWindowed);
}

void TGraphPort::SaveWindowMetrics() {
  TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  if (!prefs || !MainWindow()) {
    return;
  }
  switch (WindowMode()) {
    case kWindowed:
      prefs->mWindowedMode.SetValue(true);
      break;
    case kFullscreen:
      prefs->mWindowedMode.SetValue(false);
      break;
    default:
      break;
  }
}

// The preferences' load ends here, beside the port it steers: an open port applies the loaded
// windowed mode.
void TGraphPortPrefs::OnAfterLoading(bool succeeded) {
  CheckWindowMetricsAgainstScreen();
  TGraphPort* port = TGraphPort::Instance();
  if (port && port->IsOpen()) {
    port->ApplyWindowedModePreference();
  }
}
