#pragma once

// The narrow interface through which the ASIO driver (TAsio) reaches the installed drivers of
// that kind: their list (made with the interface and gone with it) and the calling interface of
// the one loaded driver. The driver of this system loads none, so every call of the calling
// interface answers kAsioErrorNotPresent while no driver is loaded; Exit unloads the current
// driver and answers 0.
//
// MakeSystemAsioPlatform gives this system's implementation. Hardware drivers are switched off
// in the plug-in, so on Linux its list is empty.

#include "base/text/String.h"

#include <memory>

inline constexpr int kAsioOk = 0;
inline constexpr int kAsioErrorNotPresent = -1000;
inline constexpr int kAsioErrorNoClock = -995;

class TAsioPlatform {
public:
  virtual ~TAsioPlatform() = default;
  virtual int NumDrivers() = 0;
  // The name of installed driver `index` as the list holds it; 0 when it could be read.
  virtual int DriverName(int index, TString& name) = 0;
  virtual int CanSampleRate(double sampleRate) = 0;
  virtual int GetSampleRate(double& sampleRate) = 0;
  virtual int Stop() = 0;
  virtual int DisposeBuffers() = 0;
  virtual int Exit() = 0;
  virtual int ControlPanel() = 0;
};

std::unique_ptr<TAsioPlatform> MakeSystemAsioPlatform();
