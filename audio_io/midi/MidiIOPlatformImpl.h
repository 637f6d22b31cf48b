#pragma once

// TMidiIOPlatformImpl: the MIDI device manager that is made, TMidiIOImpl with the system's
// ports over TMidiPortPlatform: the kernel-streaming ports of the music interface ("WDM",
// TDirectMusicMidiInDevice, TDirectMusicMidiOutDevice) and the multimedia ports ("MME",
// TMmeMidiInDevice, TMmeMidiOutDevice). The plug-in's run mode lists and opens none of them
// (on Linux the system's platform has none anyway); the hot-plug watch runs in every mode, and
// the rescans it starts then cover the internal ports alone.
//
// Names are unique per direction: a second "N" is listed as "N #2", a third as "N #3"; WDM
// ports are named by their description and " (WDM)"; an MME device whose capabilities cannot be
// read is listed once as "Unknown Device" and ends that direction's listing. Each list holds the
// WDM ports first, then the MME ports in index order. The default master inputs of a first run
// are the first input that is no loopback port ("MIDI Yoke", "Maple Midi", "LoopBe", any case)
// and the next one whose name neither begins with the first one's nor begins it.
//
// The music interface is made in the hardware run mode unless "Config.xml" switches the WDM
// ports off ("MidiIO.EnableWindowsWDMDevices" "false", "no" or "0"), read once per process; it
// plays through the open audio driver's output (PublishedDirectSound), which it is handed again
// after every change of the audio device state. Shutdown releases it, so a later Start lists no
// WDM port.
//
// Device events may come on any thread; a burst of them becomes one full rescan a little over a
// second after its last event, at idle time (GUI), with "mAutoRescanHotPluggedDevices".

#include "audio_io/common/HotPlugWatch.h"
#include "audio_io/midi/MidiIOImpl.h"
#include "audio_io/midi/platform/MidiPortPlatform.h"

#include <memory>

class TAudioIO;

class TMidiIOPlatformImpl : public TMidiIOImpl {
public:
  // Over the system's implementation (MakeSystemMidiPortPlatform) unless given another.
  TMidiIOPlatformImpl();
  explicit TMidiIOPlatformImpl(std::unique_ptr<TMidiPortPlatform> platform);
  ~TMidiIOPlatformImpl() override;

  void EnumeratePlatformDevices(std::vector<TPtr<TMidiInDevice>>& inputs,
                                std::vector<TPtr<TMidiOutDevice>>& outputs) override;
  TString DefaultMasterInDeviceNameA() override;
  TString DefaultMasterInDeviceNameB() override;
  TString DefaultSyncInDeviceName() override { return TString(); }
  TString DefaultSyncOutDeviceName() override { return TString(); }
  void StartPlatform() override;
  void ShutdownPlatform() override;
  void OnIdle() override;

  // Whether the WDM ports are wanted: read from "Config.xml" at the first call of the process.
  static bool IsWdmEnabledInConfig();
  // Forgets the answer, so that the next call reads the file again (tests).
  static void ForgetWdmConfigForTests();

  // A name made unique against the names of a list.
  template <class TPort>
  static TString UniqueDeviceName(const std::vector<TPtr<TPort>>& ports, const TString& name);
  static TString UniqueInputDeviceName(const std::vector<TPtr<TMidiInDevice>>& inputs, const TString& name);
  static TString UniqueOutputDeviceName(const std::vector<TPtr<TMidiOutDevice>>& outputs, const TString& name);
  static bool IsLoopbackPortName(const TString& name);

  bool HasMusicInterface() const { return mpMusic != nullptr; }
  // Replaces the clock of the hot-plug watch (tests move time by hand).
  void SetHotPlugClock(THotPlugWatch::TClock clock) { mHotPlug.SetClock(clock); }

private:
  static void OnAudioDeviceState(TMidiIOPlatformImpl* manager, TObservable* sender, int code);
  void HandMusicTheAudioOutput(const char16_t* failure);
  void EnumerateWdmPorts(std::vector<TPtr<TMidiInDevice>>& inputs, std::vector<TPtr<TMidiOutDevice>>& outputs);
  void EnumerateMmePorts(std::vector<TPtr<TMidiInDevice>>& inputs, std::vector<TPtr<TMidiOutDevice>>& outputs);
  void StopListening();

  std::unique_ptr<TMidiPortPlatform> mpPlatform;
  std::shared_ptr<TDirectMusicInterface> mpMusic;
  bool mApartmentInitialised = false;
  THotPlugWatch mHotPlug;
  bool mListening = false;
  TPtr<TForwardingObserver<TMidiIOPlatformImpl>> mpAudioObserver;
};
