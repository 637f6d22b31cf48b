#pragma once

// TMidiGeneratorView: the instrument editor's MIDI tab: two MIDI monitors, "MIDI IN" over the
// messages that arrive at the input devices and "MIDI OUT" over those sent to output devices,
// fed for the view's life (MidiMonitorFeed.h) also while the tab is hidden.
// TMidiGeneratorSidepaneView: its side pane, shown in the sample navigator's place: the
// selected instrument's MIDI generator (output device, transpose, latency, note length,
// channel, bank, bank order, program, mode). Every control reads and writes the generator of
// the song's selected instrument anew on each access; each edit is one undo step of the song.
// Without a selected instrument or output device the controls are disabled. An external
// hardware device may be sent to ahead of time: the latency box then reaches down to the
// negated latency of the running audio device, and follows the device's changes. The monitors'
// taps, the audio device and the MIDI outputs are reached through the doors the views are made
// with. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"
#include "model/hooks/Door.h"

class TCurrentAudioDevice;
class TDynamicLayoutView;
class TInstrumentMidiGenerator;
class TKorvaneSong;
class TMidiGeneratorOutputPopupView;
class TMidiMonitorFeed;
class TMidiMonitorTaps;
class TMidiMonitorView;
class TMidiOutputPorts;
class TObservable;
class TPopUpMenu;
template <class T>
class TValueBox;

class TMidiGeneratorView : public TView {
public:
  explicit TMidiGeneratorView(TKorvaneSong* song, const TDoor<TMidiMonitorTaps>& monitorTaps = {});
  ~TMidiGeneratorView() override;

  void OnResized() override;

  TMidiMonitorView* IncomingMonitor() const { return mpIncoming.Get(); }
  TMidiMonitorView* OutgoingMonitor() const { return mpOutgoing.Get(); }
  TMidiMonitorFeed* Feed() const { return mpFeed.Get(); }

  // The heights of the rows that hold the monitors, in pixels.
  TObservableBaseType<int> InputMonitorHeight{0};
  TObservableBaseType<int> OutputMonitorHeight{0};

private:
  TPtr<TDynamicLayoutView> mpColumn;
  TPtr<TDynamicLayoutView> mpInputRow;
  TPtr<TDynamicLayoutView> mpOutputRow;
  TPtr<TMidiMonitorView> mpIncoming;
  TPtr<TMidiMonitorView> mpOutgoing;
  TPtr<TMidiMonitorFeed> mpFeed;
  TPtr<TKorvaneSong> mpSong;
};

class TMidiGeneratorSidepaneView : public TView {
public:
  TMidiGeneratorSidepaneView(TMidiGeneratorView* generatorView, TKorvaneSong* song,
                             const TDoor<TCurrentAudioDevice>& audioDevice = {},
                             const TDoor<TMidiOutputPorts>& midiOutputs = {});
  ~TMidiGeneratorSidepaneView() override;

  void OnResized() override;
  void OnUpdate() override;

  TMidiGeneratorOutputPopupView* OutputChooser() const { return mpOutput.Get(); }
  TValueBox<int>* TransposeBox() const { return mpTranspose.Get(); }
  TValueBox<int>* LatencyBox() const { return mpLatency.Get(); }
  TValueBox<int>* NoteLengthBox() const { return mpLength.Get(); }
  TValueBox<int>* ChannelBox() const { return mpChannel.Get(); }
  TValueBox<int>* BankBox() const { return mpBank.Get(); }
  TPopUpMenu* BankOrderMenu() const { return mpBankOrder.Get(); }
  TValueBox<int>* ProgramBox() const { return mpProgram.Get(); }
  TPopUpMenu* ModeMenu() const { return mpMode.Get(); }
  TView* ModeRow() const { return mpModeRow.Get(); }
  TDynamicLayoutView* InnerColumn() const { return mpInnerColumn.Get(); }

private:
  TInstrumentMidiGenerator* Generator() const;
  bool HasOutputDevice() const;
  bool IsHardwareDevice() const;
  int Transpose();
  void SetTranspose(int value);
  int Latency();
  void SetLatency(int value);
  int NoteLength();
  void SetNoteLength(int value);
  int Channel();
  void SetChannel(int value);
  int ShownBank();
  void SetShownBank(int value);
  int BankOrder();
  void SetBankOrder(int value);
  int ShownProgram();
  void SetShownProgram(int value);
  int Mode();
  void SetMode(int value);
  void OnOutputMonitorHeightChanged(TObservable* sender, int code);
  // 0 unless the mode reads "ext. MIDI" and the audio device is open and running.
  int LatencyLowerBound();
  void UpdateLatencyRange();

  TPtr<TDynamicLayoutView> mpOuterColumn;
  TPtr<TDynamicLayoutView> mpInnerColumn;
  TPtr<TMidiGeneratorOutputPopupView> mpOutput;
  TPtr<TValueBox<int>> mpTranspose;
  TPtr<TValueBox<int>> mpLatency;
  TPtr<TValueBox<int>> mpLength;
  TPtr<TValueBox<int>> mpChannel;
  TPtr<TValueBox<int>> mpBank;
  TPtr<TPopUpMenu> mpBankOrder;
  TPtr<TValueBox<int>> mpProgram;
  TPtr<TPopUpMenu> mpMode;
  TPtr<TView> mpModeRow;
  TWeakPtr<TMidiGeneratorView> mpGeneratorView;
  TPtr<TKorvaneSong> mpSong;
  TDoor<TCurrentAudioDevice> mAudioDevice;
};
