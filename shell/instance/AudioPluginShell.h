#pragma once

// TAudioPluginShell: the host shell of one plug-in instance, and the interfaces of the three
// parts it holds.
//
// An instance is four objects: a document (TDocument: programs, parameters, the state chunk),
// an engine (TEngine: audio and MIDI), an editor view (TGui, may be missing) and the host
// shell that holds the other three and talks to the host (the VST 2.4 and VST3 shells derive
// from this class). The factory builds the three parts first, then the shell; the shell takes
// one reference to each and sets each part's back pointer to itself. The back pointers are
// never counted: a part reaches the host only through the shell's own operations (parameter
// change brackets, editor resizing, MIDI output) and only while the shell exists.
//
//   const TPtr<TAudioPluginShell> shell(new TVstPluginShell(document, engine, gui));
//   ...
//   shell = nullptr;   // releases gui, engine and document, in this order
//
// Threads: the shell is an observer of the GUI role. The engine's Process, ProcessMidiInput,
// IsSuspended, OutputPairCount and LatencyInSamples are called on the host's audio thread,
// everything else on its GUI thread or during set-up.

#include "base/globals/Singleton.h"
#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "document/DocumentRoot.h"
#include "document/Observer.h"
#include "dsp/audio/AudioPlayer.h"
#include "gui/core/MainFrameView.h"
#include "shell/instance/HostMidiEvent.h"

#include <cstdint>
#include <span>
#include <vector>

class TObservable;
template <class T>
class TObservableBaseType;

class TAudioPluginShell : public TObserver, public TGlobalStorageAware {
public:
  class TDocument;
  class TEngine;
  class TGui;

  // Width and height, in the host's units.
  using TEditorSize = TPointT<int32_t>;

  // Takes a reference to each part (the gui may be null) and sets the parts' back pointers.
  TAudioPluginShell(TDocument* document, TEngine* engine, TGui* gui);
  // Releases the gui, the engine and the document, in this order.
  ~TAudioPluginShell() override;

  bool DeleteInGuiThread() const override { return true; }

  virtual bool CanResizeEditor() const { return false; }
  // Asks the host to change the editor's size; false when it did not.
  virtual bool RequestEditorResize(TEditorSize oldSize, TEditorSize newSize) { return false; }
  // Brackets a batch of host-parameter changes made by the instance itself: the shell reports
  // the parameters changed in it to the host at the end.
  virtual void BeginParameterChanges() {}
  virtual void EndParameterChanges() {}
  virtual bool IsHostShell() const { return false; }

  // ---- the host told of edits
  // After every GUI frame the instance runs (the editor's idle, open or not, and its close):
  // when the document's saved state changed since the last frame, and not by the host's own
  // doing, OnGuiFrameEnded hears it once, so that a frame's edits reach the host as one
  // announcement. GUI role.
  void EndGuiFrame();
  // What the host did itself (a state or a program it set) is taken as told. GUI role.
  void ForgetStateChanges();
  // The parameter through which the shells also announce a state change to hosts that mark
  // their project only on a parameter edit: the last one that drives nothing, else the last;
  // -1 without parameters.
  int StateAnnouncementParameter() const;
  // The MIDI output of the current block, from the engine's output queue. Audio thread.
  virtual void SendMidiEvents(std::span<const THostMidiEvent> events) {}

  TDocument* Document() const { return mpDocument.Get(); }
  TEngine* Engine() const { return mpEngine.Get(); }
  TGui* Gui() const { return mpGui.Get(); }

protected:
  // Once per GUI frame; stateChanged: the frame changed the saved state. Nothing here.
  virtual void OnGuiFrameEnded(bool stateChanged) {}

  TPtr<TDocument> mpDocument;
  TPtr<TEngine> mpEngine;
  TPtr<TGui> mpGui;

private:
  // The document's state stamp the host was last told of (or set itself).
  uint64_t mToldStateStamp = 0;
};

// The document part: what the host sees as programs, parameters and the state chunk.
class TAudioPluginShell::TDocument : public TDocumentRoot {
public:
  // A parameter's name and unit text.
  struct TParameterInfo {
    TString mName;
    TString mUnit;
  };

  TDocument();
  ~TDocument() override;

  // Forward to the shell; nothing while no shell holds the document.
  virtual void BeginParameterChanges();
  virtual void EndParameterChanges();

  // major × 65536 + minor × 256 + patch; no shell hands it to a host.
  virtual int PluginVersion() const = 0;
  // Four characters, the first in the most significant byte.
  virtual int32_t PluginUniqueId() const = 0;
  virtual bool IsInstrument() const = 0;

  // ---- programs
  virtual int ProgramCount() const = 0;
  virtual int CurrentProgram() const = 0;
  virtual void SetCurrentProgram(int program) = 0;
  // Codes 2 and 3 around a change of the current program.
  virtual TObservable& ProgramChangedObservable() = 0;
  virtual TString ProgramName(int program) const = 0;
  virtual void SetProgramName(int program, const TString& name) = 0;
  virtual TObservable& ProgramNamesObservable() = 0;

  // ---- parameters: normalised values 0..1
  virtual int ParameterCount() const = 0;
  virtual float ParameterValue(int index) const = 0;
  virtual void SetParameterValue(int index, float value) = 0;
  virtual TObservable& ParameterObservable(int index) = 0;
  // The whole parameter set was replaced (another instrument is bound).
  virtual TObservable& ParametersReplacedObservable() = 0;
  // A parameter's name or mapping changed.
  virtual TObservable& ParameterInfosObservable() = 0;
  virtual TString ParameterValueText(int index, float value) const = 0;
  // False when the text does not read as a value of the parameter.
  virtual bool ParameterValueFromText(int index, const TString& text, float& value) const = 0;
  virtual TParameterInfo ParameterInfo(int index) const = 0;

  // A parameter that drives nothing now: a host that records an unchanged value of it as
  // automation records no change of sound.
  virtual bool IsParameterUnused(int index) const { return false; }

  // ---- the state chunk
  // Changes whenever the instance itself changed what SaveState gives: an edit stored as an
  // undo step, an undo or a redo, another instrument bound. Compared, never ordered. GUI role.
  virtual uint64_t StateStamp() const { return 0; }
  // The chunk into `out`, and whether saving it succeeded: a chunk is never empty, so an
  // empty one is a failed save (which the hosts must not store as the instance's state).
  virtual bool SaveStateInto(std::vector<uint8_t>& out);
  // Loads from a copy of the bytes: the host's buffer need not outlive the call.
  virtual void LoadStateFrom(std::span<const uint8_t> bytes);
  // Empty on failure.
  virtual std::vector<uint8_t> SaveState() = 0;
  virtual void LoadState(std::span<const uint8_t> bytes) = 0;

  TAudioPluginShell* Shell() const { return mpShell; }

private:
  friend class TAudioPluginShell;
  TAudioPluginShell* mpShell = nullptr;
};

// The engine part: the audio player that the host's blocks drive.
class TAudioPluginShell::TEngine : public TAudioPlayer {
public:
  // Takes a reference to the document, marks the player active and runs its activation hook,
  // as an audio device does with the player it makes current.
  TEngine(int sampleRate, int blockSize, TDocument* document);
  ~TEngine() override;

  bool IsOutputActive(int pairIndex) override { return true; }

  // 0 for an instrument, else 1.
  virtual int InputPairCount() const;
  // A mono channel index; the pair is index / 2 + 1.
  virtual TString InputChannelName(int channel) const;
  virtual int OutputPairCount() const { return 1; }
  // "Output " and the pair number.
  virtual TString OutputChannelName(int channel) const;
  virtual int LatencyInSamples() const { return 0; }
  virtual bool IsSuspended() const { return false; }
  virtual void OnSuspend() {}
  virtual void OnResume() {}
  // Whether the host should send MIDI: an instrument takes it.
  virtual bool ReceivesMidi() const;
  // The host's MIDI of the current block. Audio thread.
  virtual void ProcessMidiInput(std::span<const THostMidiEvent> events) {}
  virtual bool SendsMidi() const { return false; }
  // After a block: true when the block left the pair's channels all zeros without writing
  // them, so that the shell need not scale them for the host. Audio thread.
  virtual bool IsOutputPairSilent(int pair) const { return false; }

  // The pairs the host uses (at most InputPairCount and OutputPairCount): each stored and set
  // only when it changes.
  void SetActivePairs(int inputPairs, int outputPairs);

  // Host thread, around every host call that may reach the engine or the Audio role's queue:
  // false while the engine is held for the editor's offline render (the call then answers
  // with silence and enters nothing); an admitted call ends with EndHostCall.
  virtual bool BeginHostCall() { return true; }
  virtual void EndHostCall() {}
  class THostCall {
  public:
    explicit THostCall(TEngine& engine) : mEngine(engine), mAdmitted(engine.BeginHostCall()) {}
    ~THostCall() {
      if (mAdmitted) {
        mEngine.EndHostCall();
      }
    }
    THostCall(const THostCall&) = delete;
    THostCall& operator=(const THostCall&) = delete;
    bool Admitted() const { return mAdmitted; }

  private:
    TEngine& mEngine;
    bool mAdmitted;
  };

  TAudioPluginShell* Shell() const { return mpShell; }
  TDocument* Document() const { return mpDocument.Get(); }

protected:
  TPtr<TDocument> mpDocument;

private:
  friend class TAudioPluginShell;
  TAudioPluginShell* mpShell = nullptr;
};

// The editor view part: the main frame view that the shells glue into the host's window.
class TAudioPluginShell::TGui : public TMainFrameView {
public:
  explicit TGui(TDocument* document);
  ~TGui() override;

  // While true the editor shows its resizable full form, and the shells take the host's keys.
  virtual bool IsFullEditorShown() const { return false; }
  // Notified when IsFullEditorShown changes; null when it never does.
  virtual TObservableBaseType<bool>* FullEditorShownObservable() { return nullptr; }
  virtual bool IsResizable() const { return false; }
  virtual bool CanResizeTo(TEditorSize size) const { return false; }

  TAudioPluginShell* Shell() const { return mpShell; }
  TDocument* Document() const { return mpDocument.Get(); }

  // ---- after a fatal error
  // The lines of the notice, placeholders expanded.
  static TString FatalErrorNoticeText();
  // From now on every view of the editor is hidden (what the crash left half done is not
  // touched again) and the editor draws only the notice, on the skin's main background.
  // GUI role.
  void ShowFatalErrorNotice();
  bool ShowsFatalErrorNotice() const { return mShowsFatalErrorNotice; }
  // The notice while shown, else the main frame's own drawing.
  void Draw(TSurface& port) override;

protected:
  TPtr<TDocument> mpDocument;

private:
  friend class TAudioPluginShell;
  TAudioPluginShell* mpShell = nullptr;
  bool mShowsFatalErrorNotice = false;
};
