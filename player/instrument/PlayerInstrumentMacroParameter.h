#pragma once

// TPlayerInstrumentMacroParameter: the audio side of one of an instrument's eleven macros (the
// eight macros and the pitch bend, modulation wheel and channel pressure macros). Each of its
// mappings (TPlayerInstrumentParameterMapping) shapes the macro's normalised value through a
// scaling curve and a range onto one parameter of a sample modulation device, of a device in
// one of the instrument's sample effect chains, or of a phrase's script.
//
// A moved macro applies all of its mappings at once; a mapping whose document changed applies
// at the next tick (ApplyChangedMappings). Values given while the engine's timing step runs
// land at their sample position: sample effect chain devices through their own parameter
// scheduling, modulation devices and phrase scripts through a
// TPlayerMacroModulationAutomationCommand in the output track's scheduler (instruments with
// sample effect chains) or in the engine's automation scheduler. Values given while the chains
// process audio apply at once.
//
// Audio role: construction, the document notifications, the per-tick step and the commands.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "base/threads/PendingCommandList.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class TFilterDeviceParameter;
class TInstrumentMacroParameter;
class TInstrumentParameterMapping;
class TPlayerInstrumentParts;
class TPlayerInstrumentPhrase;
class TPlayerInstrumentSongContext;
class TPlayerSampleModulationDevice;

class TPlayerInstrumentParameterMapping : public TAudioObject {
public:
  explicit TPlayerInstrumentParameterMapping(TInstrumentParameterMapping* document);
  ~TPlayerInstrumentParameterMapping() override;

  TInstrumentParameterMapping& Document() const { return *mpDocument; }
  // The macro's normalised value shaped by the scaling and the range, clamped to 0 .. 1.
  float Map(float macroNormalized) const;

  // TInstrumentParameterMapping::TTargetChain.
  TAudioValue<int> mDestChainType;
  TAudioValue<int> mDestChainIndex;
  TAudioValue<int> mDestDeviceIndex;
  TAudioValue<int> mDestParameterIndex;
  TAudioValue<float> mMin;
  TAudioValue<float> mMax;
  // TAudioTypes::TSignalScaling.
  TAudioValue<int> mScaling;
  // The value the mapping last sent; -1 before the first.
  float mLastValue = -1.0f;
  // Set at construction and whenever one of the seven members changes.
  bool mChanged = true;

private:
  void MarkChanged();

  TPtr<TInstrumentParameterMapping> mpDocument;
};

// TPlayerMacroOwner: what a macro asks of the global properties that hold it
// (TPlayerInstrumentGlobalProperties implements it): that its mappings came or all went, and the
// instrument whose generators hold the mappings' targets. Audio role, as the macro.
class TPlayerMacroOwner {
public:
  // The flag of mapped macros is recomputed.
  virtual void UpdateMacrosMapped() = 0;
  // Null outside an instrument.
  virtual TPlayerInstrumentParts* MacroInstrument() const = 0;

protected:
  TPlayerMacroOwner() = default;
  TPlayerMacroOwner(const TPlayerMacroOwner&) = default;
  TPlayerMacroOwner& operator=(const TPlayerMacroOwner&) = default;
  // Never deleted through the interface.
  ~TPlayerMacroOwner() = default;
};

class TPlayerInstrumentMacroParameter : public TAudioObject {
public:
  // The song may be null (outside a playing song mappings set their parameters at once); the
  // owner may be null (then nobody recomputes a mapped flag).
  TPlayerInstrumentMacroParameter(TPlayerInstrumentSongContext* song, TPlayerMacroOwner* owner,
                                  TInstrumentMacroParameter* macro);
  ~TPlayerInstrumentMacroParameter() override;

  TInstrumentMacroParameter& Document() const { return *mpMacro; }
  int MappingCount() const { return static_cast<int>(mMappings.size()); }
  TPlayerInstrumentParameterMapping& Mapping(int index) const { return *mMappings[static_cast<std::size_t>(index)]; }
  // The delay (1/256 line) the mappings apply with: 0 except inside SetValueWithDelay.
  int LineDelay() const { return mLineDelay; }

  // The macro's audio value as 0 .. 1.
  float NormalizedValue() const;
  // Sets the audio value (MIDI control changes, pattern commands); its notification applies
  // every mapping with the delay. The previous delay is back afterwards, also after a throw.
  void SetValueWithDelay(float normalized, int lineDelay);
  // The mappings whose document changed since, each once (the song's tick step).
  void ApplyChangedMappings();
  // Sends the macro's value through mapping `index`; an index outside the list or a target out
  // of reach does nothing.
  void ApplyMapping(int index);

private:
  // The inserting thread's half of an insertion: the audio-side mapping and, when the list has
  // no room for it, a larger list storage, handed to the audio thread's half, which then only
  // links them in (nothing allocates on the Audio role).
  void OnMappingInsertedPrepare(TObservable* sender, int code);
  void OnMappingInserted(TObservable* sender, int code);
  void OnMappingRemoved(TObservable* sender, int code);
  void ApplyEveryMapping();
  TPlayerInstrumentParts* Instrument() const;
  void ApplyToModulationSet(const TPlayerInstrumentParameterMapping& mapping, float value, int framePosition,
                            int lineFrames);
  void ApplyToSampleEffectChain(const TPlayerInstrumentParameterMapping& mapping, float value, int framePosition);
  void ApplyToPhraseScript(const TPlayerInstrumentParameterMapping& mapping, float value, int framePosition,
                           int lineFrames);
  // Schedules the command `frames` ahead: into the output track's scheduler when the
  // instrument has sample effect chains, else the engine's automation scheduler; both on the
  // 16-frame grid.
  void ScheduleModulationCommand(TCommand* command, int frames);

  int32_t mLineDelay = 0;
  std::vector<TPtr<TPlayerInstrumentParameterMapping>> mMappings;
  // The list's capacity, for the inserting thread's half.
  std::atomic<std::size_t> mMappingCapacity{0};
  // Prepared mappings on their way to the audio thread.
  TPendingCommandList mPreparedMappings;
  TPlayerInstrumentSongContext* mpSong;
  TPlayerMacroOwner* mpOwner;
  TPtr<TInstrumentMacroParameter> mpMacro;
};

// Carries a mapped value to a sample modulation device or a phrase's script when it must wait
// for its sample position. The targets are held, so one removed meanwhile stays alive; the
// command then skips it.
class TPlayerMacroModulationAutomationCommand : public TCommand {
public:
  TPlayerMacroModulationAutomationCommand(TPlayerSampleModulationDevice* modulationDevice,
                                          TPlayerInstrumentPhrase* scriptPhrase, int parameter, float normalized);

  // The parameter of a modulation device still in its set, or of the script of a phrase still
  // in its generator; null otherwise.
  TFilterDeviceParameter* TargetParameter() const;
  void Execute() override;

private:
  TPtr<TPlayerSampleModulationDevice> mpModulationDevice;
  TPtr<TPlayerInstrumentPhrase> mpScriptPhrase;
  int mParameter;
  float mNormalized;
};
