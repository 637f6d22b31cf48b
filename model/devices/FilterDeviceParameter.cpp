/*
 * Holds one parameter value twice, as a document value for saving and undo and as an audio value
 * that MIDI and playback set, and carries changes of either to the other. A document change is
 * copied to the audio value; an audio change is mirrored directly on the GUI thread, or by one
 * reusable command posted to it. Two counters keep a copy from echoing back. MIDI handlers compute
 * from a snapshot of the first mapping, which the GUI role publishes under a spin lock.
 */
#include "model/devices/FilterDeviceParameter.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/devices/DeviceParameterConverters.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

// A pattern value from a computed one: below 0 (and NaN) gives 0, beyond the unsigned range
// its end, so that out-of-range values never turn into undefined conversions.
unsigned PatternValueFromNumber(double value) {
  // Written as a negation because every ordered comparison with NaN is false: a test for value <=
  // 0.0 would let NaN through to the cast.
  if (!(value > 0.0)) {
    return 0;
  }
  if (value >= static_cast<double>(std::numeric_limits<unsigned>::max())) {
    return std::numeric_limits<unsigned>::max();
  }
  // The cast truncates, so 127.5 gives 127; a caller that wants the nearest number rounds first.
  return static_cast<unsigned>(value);
}

bool SameFloatBits(float a, float b) { return TValueText<float>::Equal(a, b); }

}  // namespace

// Made with its parameter and held by it, so that posting it never needs command memory; its
// own memory comes from the heap, since it lives as long as the parameter, not as long as a
// post. The parameter forgets it on the GUI thread, where it runs.
class TFilterDeviceParameterMirrorCommand : public TCommand {
public:
  explicit TFilterDeviceParameterMirrorCommand(TFilterDeviceParameter* parameter) : mpParameter(parameter) {}
  static void* operator new(std::size_t byteCount) { return ::operator new(byteCount); }
  static void operator delete(void* memory) noexcept { ::operator delete(memory); }
  void Execute() override {
    if (TFilterDeviceParameter* parameter = mpParameter) {
      // Cleared before the read: a change stored after this posts the command again.
      parameter->mMirrorPending.store(false, std::memory_order_seq_cst);
      parameter->MirrorAudioValue(true);
    }
  }
  void Forget() { mpParameter = nullptr; }

private:
  TFilterDeviceParameter* mpParameter;
};

// ---- the audio value

void TFilterDeviceParameter::TParameterAudioFloatObservable::SetValue(float value) {
  // An equal value ends here without a notice; SetValueAlways is the way to notify regardless.
  if (SameFloatBits(Value(), value)) {
    return;
  }
  SetValueAlways(value);
}

void TFilterDeviceParameter::TParameterAudioFloatObservable::SetValueAlways(float value) {
  // The first notice goes out before the store, so a directly called observer still reads the old
  // value there and the new one at kDidChange.
  Notify(kWillChange);
  mValue.store(value, std::memory_order_relaxed);
  Notify(kDidChange);
}

// ---- construction

TFilterDeviceParameter::TFilterDeviceParameter(const TString& name, const TRange<float>& range, float defaultValue,
                                               TParameterType type, TParameterPolarity polarity,
                                               TVisualizationMode visualization)
    : mVisualization(visualization),
      mValue(defaultValue),
      mDisplayName(name),
      mKeyName(name),
      mTypeObservable(type),
      mPolarityObservable(polarity),
      mValueRange(range),
      mDefaultObservable(defaultValue),
      mpSharedConverters(TDeviceParameterConverters::Acquire()),
      mpValueConverter(mpSharedConverters->ConverterOfType(type)),
      mMinimum(range.Min()),
      mMaximum(range.Max()),
      mDefaultValue(defaultValue),
      mType(type),
      mPolarity(polarity),
      mAudioValue(defaultValue),
      mpMidiMappings(new TDocumentList<TMidiMapping>()) {
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mValue, LUMBO_MEMBER_ELEMENT_NAME(mValue), flags);
  AddObservableMember(mVisualization, LUMBO_MEMBER_ELEMENT_NAME(mVisualization), flags);
  AddNodeMember(mpMidiMappings.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpMidiMappings), flags);
  mValue.AddNotifier(this, &TFilterDeviceParameter::OnDocumentValueChanged, TObservable::kDeliverInObserverRole);
  // Made before the audio notifier is added, because OnAudioValueChanged posts this command.
  mpMirrorCommand = new TFilterDeviceParameterMirrorCommand(this);
  // Delivered on the changing thread: changes on other roles post the mirror command.
  mAudioValue.AddDidChangeNotifier<&TFilterDeviceParameter::OnAudioValueChanged>(this,
                                                                                 TObservable::kDeliverDirect);
  // Binding hangs on the list's notices, so AddMidiMapping and AddMidiMappingNode only append and
  // leave the rest to OnMappingAdded.
  mpMidiMappings->AddedObservable().AddNotifier(this, &TFilterDeviceParameter::OnMappingAdded,
                                                TObservable::kDeliverInObserverRole);
  mpMidiMappings->RemovedObservable().AddNotifier(this, &TFilterDeviceParameter::OnMappingRemoved,
                                                  TObservable::kDeliverInObserverRole);
  InitTypeName();
}

TFilterDeviceParameter::~TFilterDeviceParameter() {
  // A mirror still queued finds no parameter.
  mpMirrorCommand->Forget();
  // The mappings may outlive the parameter in undo states: they must not call it.
  for (int i = 0; i < mpMidiMappings->Count(); ++i) {
    // A mapping that has since been bound to another parameter keeps that binding.
    if (mpMidiMappings->At(i)->TargetParameter() == this) {
      mpMidiMappings->At(i)->Unbind();
    }
  }
  // Publishing null also takes the change notifier off the mapping behind the snapshot, which may
  // live on.
  PublishMappingSnapshot(nullptr);
  // The reference to the single converter goes before the shared set it came from is released.
  mpValueConverter = nullptr;
  TDeviceParameterConverters::Release(mpSharedConverters);
}

// ---- the value converter

void TFilterDeviceParameter::SetValueConverter(const TPtr<TValueConverter<float>>& converter) {
  if (!AssignIfChanged(mpValueConverter, converter)) {
    return;
  }
  mConverterChanged.Notify(TObservable::kDidChange);
}

TString TFilterDeviceParameter::AudioValueString() const {
  return mpValueConverter->ValueToString(mAudioValue.Value(), ValueRange());
}

void TFilterDeviceParameter::SetAudioValueFromString(const TString& text) {
  // Starts from the current value and is written back only after a successful conversion, so text
  // that can't be read changes nothing.
  float value = mAudioValue.Value();
  const TRange<float> range = ValueRange();
  // A NaN would pass the clamp below as the maximum; infinities clamp to the ends.
  if (!mpValueConverter->StringToValue(value, text, range) || std::isnan(value)) {
    return;
  }
  // In a range of 0 to 1, a converted 3 is cut to 1 by fmin, and a converted -2 is raised to 0 by
  // fmax.
  mAudioValue.SetValue(std::fmax(range.Min(), std::fmin(value, range.Max())));
}

// ---- settings

void TFilterDeviceParameter::SetValueRange(const TRange<float>& range) {
  // The atomics are stored before the observable is assigned, so a listener called by the
  // assignment finds them already new. The setters below keep the same order.
  mMinimum.store(range.Min(), std::memory_order_relaxed);
  mMaximum.store(range.Max(), std::memory_order_relaxed);
  mValueRange = range;
}

void TFilterDeviceParameter::SetValueQuantum(float quantum) {
  mQuantum.store(quantum, std::memory_order_relaxed);
  mValueQuantum = quantum;
}

void TFilterDeviceParameter::SetDefaultValue(float value) {
  mDefaultValue.store(value, std::memory_order_relaxed);
  mDefaultObservable = value;
}

void TFilterDeviceParameter::SetParameterType(TParameterType type) {
  mType.store(type, std::memory_order_relaxed);
  mTypeObservable.SetEnumValue(type);
}

void TFilterDeviceParameter::SetPolarity(TParameterPolarity polarity) {
  mPolarity.store(polarity, std::memory_order_relaxed);
  mPolarityObservable.SetEnumValue(polarity);
}

// ---- conversions

void TFilterDeviceParameter::ResetToDefault() {
  mAudioValue.SetValue(DefaultValue());
  // A reset clears more than the value: the last MIDI mapping goes too, even when the value
  // already was the default.
  RemoveMidiMapping();
}

float TFilterDeviceParameter::ValueToNormalized(float value) const {
  const TRange<float> range = ValueRange();
  // Linear and without a clamp: in a range of -12 to 12, 6 gives 18 / 24 = 0.75, and 18 gives
  // 1.25.
  return (value - range.Min()) / (range.Max() - range.Min());
}

float TFilterDeviceParameter::NormalizedToValue(float normalized) const {
  const TRange<float> range = ValueRange();
  // The inverse of ValueToNormalized: 0.75 in a range of -12 to 12 gives -12 + 24 * 0.75 = 6.
  return range.Min() + (range.Max() - range.Min()) * normalized;
}

unsigned TFilterDeviceParameter::ValueToPatternValue(float value) const {
  const TRange<float> range = ValueRange();
  switch (ParameterType()) {
    case kSwitch:
      // Exactly 0.5 still counts as off.
      return value > 0.5f ? 1u : 0u;
    case kQuantized: {
      float difference = value - range.Min();
      const float quantum = RawValueQuantum();
      // A raw quantum of -1 means that none is set, and the steps are then whole units. With
      // minimum 2 and quantum 0.5, the value 4 is step 2 / 0.5 = 4.
      if (quantum != -1.0f) {
        difference /= quantum;
      }
      // Rounded before the conversion, since a quotient such as 2.9999998 would otherwise be
      // truncated to step 2 instead of 3.
      return PatternValueFromNumber(std::round(difference));
    }
    case kTrigger:
    case kRamped:
    default:
      // The range is spread over 0 to 255 and the fraction dropped: 0.5 in a range of 0 to 1 gives
      // 127.5, so 127, which PatternValueToValue turns into about 0.498.
      return PatternValueFromNumber((value - range.Min()) / (range.Max() - range.Min()) * 255.0f);
  }
}

float TFilterDeviceParameter::PatternValueToValue(unsigned patternValue) const {
  const TRange<float> range = ValueRange();
  switch (ParameterType()) {
    case kSwitch:
      return patternValue != 0 ? 1.0f : 0.0f;
    case kQuantized: {
      const float quantum = RawValueQuantum();
      const float difference =
          quantum != -1.0f ? static_cast<float>(patternValue) * quantum : static_cast<float>(patternValue);
      // The last step may overshoot: with range 0 to 10 and quantum 4, pattern value 3 gives 12
      // and is cut to 10.
      return std::fmin(difference + range.Min(), range.Max());
    }
    case kTrigger:
    case kRamped:
    default:
      return range.Min() + (range.Max() - range.Min()) * (static_cast<float>(patternValue) / 255.0f);
  }
}

float TFilterDeviceParameter::ValueQuantum() const {
  const float quantum = RawValueQuantum();
  if (quantum != -1.0f) {
    return quantum;
  }
  const TParameterType type = ParameterType();
  // Without a quantum of its own, a switch or quantized parameter moves in steps of 1; 0 tells the
  // caller that the other types have no steps.
  return type == kSwitch || type == kQuantized ? 1.0f : 0.0f;
}

float TFilterDeviceParameter::NormalizedValueQuantum() const {
  const float quantum = ValueQuantum();
  // Returning early keeps a stepless parameter at 0 even when both ends of the range coincide,
  // where 0 / 0 would give NaN.
  if (quantum == 0.0f) {
    return 0.0f;
  }
  const TRange<float> range = ValueRange();
  return quantum / (range.Max() - range.Min());
}

float TFilterDeviceParameter::NormalizedAudioValue() const { return ValueToNormalized(mAudioValue.Value()); }

void TFilterDeviceParameter::SetAudioValueNormalized(float normalized) {
  mAudioValue.SetValue(NormalizedToValue(normalized));
}

unsigned TFilterDeviceParameter::AudioValueAsPatternValue() const { return ValueToPatternValue(mAudioValue.Value()); }

// ---- the two values kept in step

void TFilterDeviceParameter::OnDocumentValueChanged(TObservable*, int code) {
  // The counter is set while MirrorAudioValue writes the document value. Without this test the
  // mirrored value would be stored back and could overwrite a newer one that playback has set
  // meanwhile.
  if (code != TObservable::kDidChange || mCopyingToDocumentValue != 0) {
    return;
  }
  // The audio notifier is direct, so OnAudioValueChanged runs inside this SetValue; on the GUI
  // thread the counter keeps it from writing the document value again.
  ++mCopyingToAudioValue;
  mAudioValue.SetValue(mValue.Value());
  --mCopyingToAudioValue;
}

void TFilterDeviceParameter::OnAudioValueChanged() {
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (CurrentThreadRole() == kThreadRoleGui) {
    if (mCopyingToAudioValue == 0) {
      // Even on the GUI thread, a change whose notification began in another role counts as
      // playback.
      MirrorAudioValue(GetNotificationSourceRole() != kThreadRoleGui);
    }
  } else if (!communicator) {
    // Nowhere to post to (no instance running): the value follows on this thread.
    MirrorAudioValue(true);
  } else if (!mMirrorPending.exchange(true, std::memory_order_seq_cst)) {
    // Only the change that turns the pending flag on posts. Three changes before the command runs
    // give one post, and the mirror then reads the latest value.
    communicator->PostCommand(kThreadRoleGui, mpMirrorCommand.Get());
  }
}

void TFilterDeviceParameter::MirrorAudioValue(bool fromPlayback) {
  ++mCopyingToDocumentValue;
  if (!fromPlayback) {
    // A change from the GUI role is assigned outside the internal scope, so it can be undone like
    // any edit.
    mValue = mAudioValue.Value();
  } else {
    // Playback moved the value: no undo step, no modified preset.
    const TInternalChangeScope internal(GetDocumentRoot());
    mValue = mAudioValue.Value();
  }
  --mCopyingToDocumentValue;
}

// ---- MIDI mappings

TMidiMapping* TFilterDeviceParameter::GetMidiMapping() const {
  // The first mapping is the one in force; later entries are bound too, but the snapshot is not
  // taken from them.
  return mpMidiMappings->Count() > 0 ? mpMidiMappings->At(0) : nullptr;
}

void TFilterDeviceParameter::AddMidiMapping(TMidiMapping::TMappingMode mode, int channel, int number) {
  // An existing mapping is kept and the request dropped, so a caller that wants to replace it
  // removes it first.
  if (mpMidiMappings->Count() != 0) {
    return;
  }
  const TPtr<TMidiMapping> mapping(new TMidiMapping());
  // Filled in before the append, because OnMappingAdded publishes the values from there.
  mapping->mMappingMode.SetEnumValue(mode);
  mapping->mChannel = channel;
  mapping->mCCNumberOrNote = number;
  mpMidiMappings->AppendNode(mapping.Get());
}

void TFilterDeviceParameter::AddMidiMappingNode(TMidiMapping* mapping) {
  // A mapping that already has a parent stays where it is and a clone is added; if cloning fails,
  // nothing is. Unlike AddMidiMapping, this appends even when the list has an entry.
  if (mapping->GetParentNode()) {
    const TPtr<TDocumentNode> clone = mapping->Clone();
    if (clone) {
      mpMidiMappings->AppendNode(clone.Get());
    }
    return;
  }
  mpMidiMappings->AppendNode(mapping);
}

void TFilterDeviceParameter::RemoveMidiMapping() {
  if (mpMidiMappings->Count() > 0) {
    // Takes the last entry, so with two mappings the first stays in force. Unbinding and the new
    // snapshot follow in OnMappingRemoved.
    mpMidiMappings->RemoveAt(mpMidiMappings->Count() - 1);
  }
}

void TFilterDeviceParameter::OnMappingAdded(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  auto* mapping = static_cast<TMidiMapping*>(static_cast<TDocumentWasAddedObservable*>(sender)->Node());
  TMidiMappingHandlers handlers;
  // The static handlers cast this context back to the parameter, so it must stay valid until
  // Unbind; the destructor sees to that for mappings still in the list.
  handlers.mContext = this;
  handlers.mNoteOn = &TFilterDeviceParameter::NoteOnHandler;
  handlers.mNoteOff = &TFilterDeviceParameter::NoteOffHandler;
  handlers.mController = &TFilterDeviceParameter::ControllerHandler;
  mapping->Bind(this, handlers);
  if (GetMidiMapping() == mapping) {
    PublishMappingSnapshot(mapping);
  }
}

void TFilterDeviceParameter::OnMappingRemoved(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  auto* mapping = static_cast<TMidiMapping*>(static_cast<TDocumentWasRemovedObservable*>(sender)->Node());
  if (mapping->TargetParameter() == this) {
    mapping->Unbind();
  }
  // The mapping has left the list by now, so this publishes the one that is first afterwards, or
  // null when none remains.
  PublishMappingSnapshot(GetMidiMapping());
}

void TFilterDeviceParameter::OnMappingChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  const TMidiMapping* mapping = static_cast<TMidiMappingChangedObservable*>(sender)->Mapping();
  // Changes matter only for the mapping the snapshot was taken from. A new snapshot replaces the
  // old one, so a handler in the middle of a computation keeps consistent values.
  if (mapping && mapping == mSnapshotMapping) {
    PublishMappingSnapshot(mapping);
  }
}

void TFilterDeviceParameter::PublishMappingSnapshot(const TMidiMapping* mapping) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Publishing the same mapping again, as after a change of its values, leaves its notifier alone;
  // adding it each time would register it twice.
  if (mSnapshotMapping != mapping) {
    if (mSnapshotMapping) {
      mSnapshotMapping->ChangedObservable().RemoveNotifier(this, &TFilterDeviceParameter::OnMappingChanged);
    }
    mSnapshotMapping = const_cast<TMidiMapping*>(mapping);
    if (mSnapshotMapping) {
      mSnapshotMapping->ChangedObservable().AddNotifier(this, &TFilterDeviceParameter::OnMappingChanged,
                                                        TObservable::kDeliverInObserverRole);
    }
  }
  // Built before the lock is taken, so that the spin lock covers just a pointer swap and no MIDI
  // handler spins through an allocation.
  TPtr<TMidiMappingSnapshot> snapshot(mapping ? new TMidiMappingSnapshot(mapping->Values()) : nullptr);
  {
    const TSpinLockGuard guard(&mSnapshotLock);
    std::swap(mpMappingSnapshot, snapshot);
  }
  // The old snapshot is released here, on the GUI role; a handler that still holds it
  // releases it last, and counted objects die on the GUI role then.
}

TPtr<TMidiMappingSnapshot> TFilterDeviceParameter::CurrentMappingSnapshot() const {
  // The copy takes its reference under the lock; otherwise a publish could release the snapshot
  // between reading the pointer and counting it.
  const TSpinLockGuard guard(&mSnapshotLock);
  return mpMappingSnapshot;
}

void TFilterDeviceParameter::HandleNoteOn(int velocity) {
  // The local reference keeps the snapshot alive through the computation, even if another is
  // published meanwhile. Without a mapping the note does nothing.
  if (const TPtr<TMidiMappingSnapshot> snapshot = CurrentMappingSnapshot()) {
    mAudioValue.SetValue(snapshot->mValues.NoteOnValue(*this, velocity));
  }
}

void TFilterDeviceParameter::HandleNoteOff() {
  if (const TPtr<TMidiMappingSnapshot> snapshot = CurrentMappingSnapshot()) {
    mAudioValue.SetValue(snapshot->mValues.NoteOffValue(*this));
  }
}

void TFilterDeviceParameter::HandleController(int value) {
  if (const TPtr<TMidiMappingSnapshot> snapshot = CurrentMappingSnapshot()) {
    mAudioValue.SetValue(snapshot->mValues.ControllerValue(*this, value));
  }
}

void TFilterDeviceParameter::NoteOnHandler(void* context, int velocity) {
  static_cast<TFilterDeviceParameter*>(context)->HandleNoteOn(velocity);
}

void TFilterDeviceParameter::NoteOffHandler(void* context) {
  static_cast<TFilterDeviceParameter*>(context)->HandleNoteOff();
}

void TFilterDeviceParameter::ControllerHandler(void* context, int value) {
  static_cast<TFilterDeviceParameter*>(context)->HandleController(value);
}

// ---- bookkeeping

void TFilterDeviceParameter::SetMacroMapping(bool mapped, int macroIndex) {
  // Both parts are compared, so moving from one macro to another is notified although the
  // parameter stays mapped.
  if (mapped == mMacroMapped && macroIndex == mMacroIndex) {
    return;
  }
  mMacroMapped = mapped;
  mMacroIndex = macroIndex;
  mMappingStateChanged.Notify(TObservable::kDidChange);
}

void TFilterDeviceParameter::SetAutomatedByPattern(bool automated) {
  // Pattern and envelope automation share one notice, so a listener has to read both flags to
  // learn which changed.
  if (AssignIfChanged(mAutomatedByPattern, automated)) {
    mAutomationStateChanged.Notify(TObservable::kDidChange);
  }
}

void TFilterDeviceParameter::SetAutomatedByEnvelope(bool automated) {
  if (AssignIfChanged(mAutomatedByEnvelope, automated)) {
    mAutomationStateChanged.Notify(TObservable::kDidChange);
  }
}

void TFilterDeviceParameter::RegisterNameMember() {
  // The element is named after mName although the member is mDisplayName; saved documents depend
  // on that name. The constructor does not register it, so the display name is stored only for
  // parameters on which this method is called.
  AddObservableMember(mDisplayName, LUMBO_MEMBER_ELEMENT_NAME(mName), kXmlReadWrite | kUndoable);
}
