/*
 * Answers a VST 2.4 host for one plug-in instance, joining its calls to the document, the engine
 * and the editor. Opcodes reach dispatcher, which takes editor and program calls and leaves the
 * rest to AudioEffectX, whose virtual methods are overridden here. Audio runs from
 * processReplacing or process into ProcessPiece, which maps channels to stereo pairs, scales them
 * and calls the engine. Changes go back as parameter edits or as flags that OnGuiFrameEnded turns
 * into host notices; mLoadingChunk and mHostSetsProgram mark changes the host made itself.
 * PrepareForHostSettings must size the buffers before a block runs.
 */
#include "shell/vst2/VstPluginShell.h"

#include "app/application/Application.h"
#include "base/core/LogEntry.h"
#include "base/globals/GlobalStorage.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/HostCallGate.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "shell/engine/HostSampleScale.h"
#include "shell/instance/HostProcessLimits.h"
#include "shell/vst2/VstEditor.h"
#include "shell/vst2/VstTexts.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <span>

namespace {

// The parameter name and label buffers the hosts give.
constexpr int kVstShellParameterTextSize = 16;
// Bounds the text vendorSpecific reads from the host's buffer as well as the text it writes there.
constexpr int kVstShellVendorTextSize = 256;

void VstShellLog(const TString& text) { WriteLogEntry(TString(u"VST Shell"), text); }

// The host's tempo, signature, musical position and cycle.
constexpr int32_t kVstShellTimeInfoRequest = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstCyclePosValid;
// Rate, block size, playing and offline are told every block.
constexpr uint32_t kVstShellTimeInfoBaseFlags = THostTimeInfo::kSampleRateValid | THostTimeInfo::kBlockSizeValid |
                                                THostTimeInfo::kPlayingValid | THostTimeInfo::kProcessModeValid;

}  // namespace

// The host is told single channels, twice the engine's pairs: 1 input pair and 4 output pairs show
// as 2 inputs and 8 outputs. PrepareForHostSettings comes last, so a host that processes without
// ever calling resume still finds the buffers and role records ready.
TVstPluginShell::TVstPluginShell(audioMasterCallback audioMaster, TDocument* document, TEngine* engine, TGui* gui)
    : TAudioPluginShell(document, engine, gui),
      AudioEffectX(audioMaster, document->ProgramCount(), document->ParameterCount()),
      mParameters(TObservable::Bind(this, &TVstPluginShell::OnParameterChanged)) {
  cEffect.version = kVstVersion;
  setUniqueID(document->PluginUniqueId());
  isSynth(document->IsInstrument());
  canProcessReplacing();
  setNumInputs(2 * engine->InputPairCount());
  setNumOutputs(2 * engine->OutputPairCount());
  setInitialDelay(engine->LatencyInSamples());
  // Every pair starts active; setSpeakerArrangement may narrow this later.
  engine->SetActivePairs(engine->InputPairCount(), engine->OutputPairCount());
  programsAreChunks();
  if (gui) {
    mpEditor = new TVstEditor(this, gui);
    setFlag(effFlagsHasEditor, true);
  }
  if (engine->ReceivesMidi()) {
    // Reserved here so that processEvents can collect up to kMidiOutBlock events without
    // allocating on the audio thread.
    mMidiInput.reserve(kMidiOutBlock);
  }
  // These lists are sized for the most pairs the engine has, not for the active ones, so a new
  // speaker arrangement needs no resizing.
  mPairs.Size(engine->InputPairCount(), engine->OutputPairCount());
  mPieceInputs.assign(static_cast<std::size_t>(2 * engine->InputPairCount()), nullptr);
  mPieceOutputs.assign(static_cast<std::size_t>(2 * engine->OutputPairCount()), nullptr);
  mParameters.RebuildIfNeeded(*document);
  document->ProgramChangedObservable().AddNotifier(this, &TVstPluginShell::OnProgramChanged,
                                                   TObservable::kDeliverDirect);
  document->ParametersReplacedObservable().AddDidChangeNotifier<&TVstPluginShell::OnParametersReplaced>(
      this, TObservable::kDeliverDirect);
  document->ProgramNamesObservable().AddNotifier(this, &TVstPluginShell::OnProgramNamesChanged);
  document->ParameterInfosObservable().AddDidChangeNotifier<&TVstPluginShell::OnParameterInfosChanged>(this);
  PrepareForHostSettings();
}

TVstPluginShellIoChangedCommand::TVstPluginShellIoChangedCommand(TVstPluginShell* shell) : mpShell(shell) {}

// Runs some time after it was posted, when the host may have closed the shell; a closed shell
// sends nothing.
void TVstPluginShellIoChangedCommand::Execute() {
  if (mpShell->IsOpen()) {
    mpShell->ioChanged();
  }
}

TVstPluginShell::~TVstPluginShell() {
  // A resize asked for after a host call reaches the shell's members: none is left or sent.
  THostCallGate::DropHostNotices(this);
  // The timer reaches the editor through RunEditorIdle, so it has to stop before the editor goes.
  UnregisterShellTimer(this);
  mpEditor = nullptr;
  mpDocument->ProgramChangedObservable().RemoveNotifier(this, &TVstPluginShell::OnProgramChanged);
  mpDocument->ParametersReplacedObservable().RemoveDidChangeNotifier<&TVstPluginShell::OnParametersReplaced>(
      this);
  mpDocument->ProgramNamesObservable().RemoveNotifier(this, &TVstPluginShell::OnProgramNamesChanged);
  mpDocument->ParameterInfosObservable().RemoveDidChangeNotifier<&TVstPluginShell::OnParameterInfosChanged>(
      this);
  mParameters.Detach();
}

void TVstPluginShell::RebuildParameterMap() { mParameters.Rebuild(*mpDocument); }

// Reportable gives null for a change the host need not hear of. The first reported change of a
// parameter opens an edit, later ones send only values, and EndParameterChanges closes it: three
// moves of one knob make one begin, three values and one end.
void TVstPluginShell::OnParameterChanged(TObservable* sender, int code) {
  TPluginParameterMap::TEntry* entry = mParameters.Reportable(sender, code, mLoadingChunk, mGestureOpen);
  if (!entry) {
    return;
  }
  if (!entry->mEditBegun) {
    entry->mEditBegun = true;
    beginEdit(entry->mIndex);
  }
  setParameterAutomated(entry->mIndex, mpDocument->ParameterValue(entry->mIndex));
  mParametersReported = true;
}

// Makes sure the host learns of a changed state even if no parameter was reported in the frame. It
// then gets an edit of one parameter at its present value, followed by a display update. If a
// parameter was reported, that edit is left out and the display is updated only when a notice
// asked for it.
void TVstPluginShell::OnGuiFrameEnded(bool stateChanged) {
  const bool announce = stateChanged && !mParametersReported;
  const bool updateDisplayNow = mDisplayUpdatePending || announce;
  // Both flags are cleared before the host is called, so whatever its answer sets off counts for
  // the next frame.
  mDisplayUpdatePending = false;
  mParametersReported = false;
  if (announce) {
    // A negative index means there is no parameter to announce with; the display update below
    // still goes out.
    if (const int index = StateAnnouncementParameter(); index >= 0) {
      beginEdit(index);
      hostCallback(audioMasterAutomate, index, 0, nullptr, mpDocument->ParameterValue(index));
      endEdit(index);
    }
  }
  if (updateDisplayNow) {
    updateDisplay();
  }
}

// Ends the edits that OnParameterChanged began. The flag drops before the host is called, so a
// nested call coming from endEdit returns at once.
void TVstPluginShell::EndParameterChanges() {
  if (!mGestureOpen) {
    return;
  }
  mGestureOpen = false;
  mParameters.EndEdits([this](int32_t index) { endEdit(index); });
}

void TVstPluginShell::OnProgramChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange) {
    mGestureOpen = false;
  } else if (code == TObservable::kDidChange) {
    // The change may arrive under another role, and then the map is left as it is; it is rebuilt
    // here only in the GUI role.
    if (CurrentThreadRole() == kThreadRoleGui) {
      mParameters.RebuildIfNeeded(*mpDocument);
    }
    // A program the host chose itself needs no display update. Any other change waits for
    // OnGuiFrameEnded, so several in one frame give a single update.
    if (!mHostSetsProgram) {
      mDisplayUpdatePending = true;
    }
  }
}

void TVstPluginShell::OnProgramNamesChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange && !mHostSetsProgram) {
    mDisplayUpdatePending = true;
  }
}

void TVstPluginShell::OnParametersReplaced() {
  if (CurrentThreadRole() == kThreadRoleGui) {
    mParameters.RebuildIfNeeded(*mpDocument);
  }
  // What the host itself set (a program, a chunk) is not reported back to it.
  if (mHostSetsProgram || mLoadingChunk) {
    return;
  }
  // The notice does not say which parameters differ, so each one is sent with its new value.
  // Setting mParametersReported afterwards stops OnGuiFrameEnded from announcing the same change a
  // second time.
  for (int index = 0; index < mpDocument->ParameterCount(); ++index) {
    setParameterAutomated(index, mpDocument->ParameterValue(index));
  }
  mParametersReported = true;
  mDisplayUpdatePending = true;
}

void TVstPluginShell::OnParameterInfosChanged() {
  mDisplayUpdatePending = true;
}

void TVstPluginShell::OnIdleTick() {
  if (TApplication* application = GetApplication(); application && application->IsRunning()) {
    application->OnIdle();
  }
}

bool TVstPluginShell::RunEditorIdle() { return mpEditor && mpEditor->RunIdleFromTimer(); }

// A host that does not answer 1 for "sizeWindow" has its window resized by force. Otherwise the
// request is queued, and true then means only that the host will be asked. The direct call at the
// end serves when the notice could not be queued.
bool TVstPluginShell::RequestEditorResize(TEditorSize oldSize, TEditorSize newSize) {
  VstShellLog(FormatWithStrings2(TString(u"Requesting new window size: %s, %s"), IntToString(newSize.mX),
                                 IntToString(newSize.mY)));
  char sizeWindowText[] = "sizeWindow";
  if (hostCallback(audioMasterCanDo, 0, 0, sizeWindowText) != 1) {
    return ForceEditorSize(oldSize, newSize);
  }
  // Asked once the outermost host call released the gate (HostCallGate.h): the host's handler
  // may wait for its other thread. A refusal forces the size then, in the GUI role.
  const int32_t storage = GlobalStorageIndex();
  // The notice runs after the host call's scopes have ended. That is why the storage index is
  // captured here and made current again before the communicator is looked up, and why the forced
  // size is posted to the GUI role instead of being applied on the spot.
  if (THostCallGate::QueueHostNotice(this, [this, storage, oldSize, newSize] {
        if (audioMaster && audioMaster(&cEffect, audioMasterSizeWindow, newSize.mX, newSize.mY, nullptr, 0.0f) == 0) {
          const TGlobalStorageScope instance(storage);
          if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
            communicator->PostFunction(kThreadRoleGui, [this, oldSize, newSize] { ForceEditorSize(oldSize, newSize); });
          }
        }
      })) {
    return true;
  }
  return sizeWindow(newSize.mX, newSize.mY) || ForceEditorSize(oldSize, newSize);
}

// Works only on an open editor that has its glue; otherwise nothing is resized and the caller gets
// false. The log line is written before that check, so it does not prove that a resize took place.
bool TVstPluginShell::ForceEditorSize(TEditorSize oldSize, TEditorSize newSize) {
  VstShellLog(TString(u"Resize request failed. Force resize..."));
  if (!mpEditor || !mpEditor->IsEditorOpen() || !mpEditor->Glue()) {
    return false;
  }
  mpEditor->ForceHostWindowSize(oldSize, newSize);
  return true;
}

// Pairs in use, which setSpeakerArrangement can set lower than InputPairCount(), the most the
// engine offers. Buffers are sized by the larger number and the engine is fed by this one.
int TVstPluginShell::ActiveInputPairs() const { return mpEngine->mNumInputs; }

int TVstPluginShell::ActiveOutputPairs() const { return mpEngine->mNumOutputs; }

// Editor opcodes answer 0 when the instance has no GUI. The caller must already have made the
// instance's storage current and taken the role, as VstShellDispatcher does; processEvents,
// reached through the default case, does both itself.
VstIntPtr TVstPluginShell::dispatcher(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case effEditGetRect:
      return mpEditor && ptr && mpEditor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
      return mpEditor && mpEditor->open(ptr) ? 1 : 0;
    case effEditClose:
      if (mpEditor) {
        mpEditor->close();
      }
      return 0;
    case effEditIdle:
      if (mpEditor) {
        mpEditor->idle();
      }
      return 0;
    case effEditKeyDown:
      return mpEditor && mpEditor->onKeyDown(index, value, opt) ? 1 : 0;
    case effEditKeyUp:
      return mpEditor && mpEditor->onKeyUp(index, value, opt) ? 1 : 0;
    case effSetEditKnobMode:
      return mpEditor && mpEditor->setKnobMode(static_cast<int32_t>(value)) ? 1 : 0;
    case effSetProgram:
      // Checked at full width, before the value is narrowed: with a 64-bit VstIntPtr, 4294967297
      // would otherwise become program 1.
      if (value >= 0 && value < mpDocument->ProgramCount()) {
        setProgram(static_cast<int32_t>(value));
      }
      return 0;
    case effGetProgramNameIndexed:
      // For this opcode the program number comes in index and the category in value, hence the
      // swapped arguments.
      return ptr && getProgramNameIndexed(static_cast<int32_t>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
    default:
      return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
  }
}

// Registers the timer once, however often the host opens the instance, so the single
// unregistration in close is enough.
void TVstPluginShell::open() {
  if (!mIsOpen) {
    mIsOpen = true;
    RegisterShellTimer(this);
    return;
  }
  // A repeated open only takes the GUI role for the call, which the entry has done already.
}

// A second close does nothing. The flag and the timer registration change together.
void TVstPluginShell::close() {
  if (mIsOpen) {
    mIsOpen = false;
    UnregisterShellTimer(this);
  }
}

void TVstPluginShell::setProgram(int32_t program) {
  if (program < 0 || program >= mpDocument->ProgramCount()) {
    return;
  }
  // Raised around the change so that OnProgramChanged, OnProgramNamesChanged and
  // OnParametersReplaced do not report the host's own choice back to it.
  mHostSetsProgram = true;
  mpDocument->SetCurrentProgram(program);
  mHostSetsProgram = false;
  // Drops the state change this call caused, which a later GUI frame could otherwise announce to
  // the host. It is done only in the GUI role.
  if (CurrentThreadRole() == kThreadRoleGui) {
    ForgetStateChanges();
  }
}

int32_t TVstPluginShell::getProgram() { return mpDocument->CurrentProgram(); }

void TVstPluginShell::setProgramName(char* name) {
  mpDocument->SetProgramName(mpDocument->CurrentProgram(), ReadVstText(name, kVstMaxNameLen));
}

void TVstPluginShell::getProgramName(char* name) {
  CopyVstText(mpDocument->ProgramName(mpDocument->CurrentProgram()), name, kVstMaxProgNameLen);
}

// An index out of range leaves the host's buffer untouched; getParameterName and
// getParameterDisplay do the same.
void TVstPluginShell::getParameterLabel(int32_t index, char* label) {
  if (index >= 0 && index < mpDocument->ParameterCount()) {
    CopyVstText(mpDocument->ParameterInfo(index).mUnit, label, kVstShellParameterTextSize);
  }
}

void TVstPluginShell::getParameterName(int32_t index, char* text) {
  if (index >= 0 && index < mpDocument->ParameterCount()) {
    CopyVstText(mpDocument->ParameterInfo(index).mName, text, kVstShellParameterTextSize);
  }
}

// Removes the unit from the end of the value text, since the host gets it separately from
// getParameterLabel. With unit "dB" and text "-6.0 dB" the match is at 5, the cut leaves "-6.0 "
// and Trim gives "-6.0". Case is ignored, and a text that does not end in the unit stays whole.
void TVstPluginShell::getParameterDisplay(int32_t index, char* text) {
  if (index < 0 || index >= mpDocument->ParameterCount()) {
    return;
  }
  TString display = mpDocument->ParameterValueText(index, mpDocument->ParameterValue(index));
  const TString label = mpDocument->ParameterInfo(index).mUnit;
  if (!label.IsEmpty() && display.EndsWithNoCase(label)) {
    const int at = display.FindNoCase(label, display.Length() - 1, true);
    if (at >= 0) {
      display = display.SubString(0, at) + display.SubString(at + label.Length());
    }
    display.Trim();
  }
  CopyVstText(display, text, kVstMaxProgNameLen);
}

// A refused rate leaves the earlier one in force. While the plug-in is resumed a new rate is only
// stored and reaches the engine at the next resume, because preparing resizes buffers that a
// running block uses.
void TVstPluginShell::setSampleRate(float rate) {
  if (!IsSupportedHostSampleRate(rate)) {
    VstShellLog(FormatWithString(TString(u"Refused the host's sample rate %s"), DoubleToString(rate)));
    return;
  }
  AudioEffectX::setSampleRate(rate);
  if (!mIsResumed) {
    PrepareForHostSettings();
  }
}

void TVstPluginShell::setBlockSize(int32_t frames) {
  AudioEffectX::setBlockSize(HostBlockSize(frames, blockSize));
  // Same rule as for the sample rate: while resumed, the new size waits for the next resume.
  if (!mIsResumed) {
    PrepareForHostSettings();
  }
}

// Brings the engine, the buffers and the role records in line with the stored settings; an
// unsupported stored rate becomes 44100. The order counts: PrepareAccumulation takes its length
// from mBlockSize, and the latency is read last so that it reflects both the new size and the new
// rate.
void TVstPluginShell::PrepareForHostSettings() {
  const int rate = IsSupportedHostSampleRate(sampleRate) ? static_cast<int>(sampleRate) : 44100;
  const int frames = EngineBlockSize(HostBlockSize(blockSize, 1024));
  if (mpEngine->mBlockSize != frames) {
    mpEngine->mBlockSize = frames;
    mpEngine->SetBlockSize(frames);
  }
  mpEngine->ApplySampleRate(rate);
  PrepareAccumulation();
  // Role records for the host's audio thread, which has none before its first block.
  mpEngine->OnResume();
  ReportLatencyChange();
}

void TVstPluginShell::resume() {
  mIsResumed = true;
  // Picks up what setSampleRate and setBlockSize only stored while the plug-in was running.
  PrepareForHostSettings();
  AudioEffectX::resume();
}

// Runs for each piece of audio, so an unchanged latency returns at once. The new value is stored
// before the command is posted, which makes one change give one command: from 0 to 64 samples it
// posts, and the next piece finds 64 equal to 64.
void TVstPluginShell::ReportLatencyChange() {
  const int latency = mpEngine->LatencyInSamples();
  if (latency == cEffect.initialDelay) {
    return;
  }
  setInitialDelay(latency);
  // The host hears of it on the GUI role, never inside its process call.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(kThreadRoleGui, new TVstPluginShellIoChangedCommand(this));
  }
}

// Translates the host's time into the engine's record. False means there is no usable time and the
// record is unchanged. Optional fields without valid host data keep what an earlier block left in
// them, so a reader must test mFlags before using one.
bool TVstPluginShell::FillTimeInfo(const VstTimeInfo* host, int32_t processLevel, THostTimeInfo& record) const {
  // Written as a negated comparison so that a rate that is not a number is refused along with zero
  // and negative ones.
  if (!host || !(host->sampleRate > 0.0)) {
    return false;
  }
  uint32_t flags = kVstShellTimeInfoBaseFlags | THostTimeInfo::kSamplePositionValid;
  // Rate and block size are the shell's own settings, not the values in the host's record.
  record.mSampleRate = static_cast<int32_t>(sampleRate);
  record.mBlockSize = blockSize;
  record.mSamplePosition = host->samplePos;
  // Recording counts as playing, even if the host sets only the recording flag.
  record.mPlaying = (host->flags & (kVstTransportPlaying | kVstTransportRecording)) != 0;
  record.mProcessMode = processLevel == kVstProcessLevelOffline ? THostTimeInfo::kProcessModeOffline
                                                                : THostTimeInfo::kProcessModeRealtime;
  if (host->flags & kVstPpqPosValid) {
    flags |= THostTimeInfo::kBeatPositionValid;
    record.mBeatPosition = host->ppqPos;
  }
  // A tempo of 0, or of 9999 and above, counts as not given even when the host flags it as valid.
  if ((host->flags & kVstTempoValid) && host->tempo > 0.0 && host->tempo < 9999.0) {
    flags |= THostTimeInfo::kTempoValid;
    record.mTempo = static_cast<float>(host->tempo);
  }
  const auto inSignatureRange = [](int32_t value) { return value >= 1 && value <= 998; };
  // Both halves must lie in 1 to 998 or neither is taken: 4/4 passes, while 0/4 and 999/4 leave
  // the signature flag off.
  if ((host->flags & kVstTimeSigValid) && inSignatureRange(host->timeSigNumerator) &&
      inSignatureRange(host->timeSigDenominator)) {
    flags |= THostTimeInfo::kSignatureValid;
    record.mSignatureNumerator = host->timeSigNumerator;
    record.mSignatureDenominator = host->timeSigDenominator;
  }
  if (host->flags & kVstCyclePosValid) {
    flags |= THostTimeInfo::kBarStartAndCycleValid;
    record.mCycleActive = (host->flags & kVstTransportCycleActive) != 0;
    record.mCycleStart = host->cycleStartPos;
    record.mCycleEnd = host->cycleEndPos;
  }
  record.mFlags = flags;
  return true;
}

// Clears the inactive pairs as well, so outputs must hold 2 * OutputPairCount() pointers. True
// tells the caller that the block is finished.
bool TVstPluginShell::ClearWhileSuspended(float** outputs, int32_t sampleFrames) {
  if (!mpEngine->IsSuspended()) {
    return false;
  }
  for (int channel = 0; channel < 2 * mpEngine->OutputPairCount(); ++channel) {
    std::fill_n(outputs[channel], sampleFrames, 0.0f);
  }
  return true;
}

// Runs the commands waiting for the Audio role before any sound is made, so the caller must
// already hold that role.
void TVstPluginShell::StartBlock() {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->ProcessCommands();
  }
  // A host that processes before it resumes: the buffers and role records were made for its
  // settings when it opened the instance or changed them, so nothing is allocated here.
  if (!mIsResumed) {
    mIsResumed = true;
    AudioEffectX::resume();
  }
}

// Splits a host block longer than the engine's. With 1000 frames and an engine block of 512, the
// first piece does 512 and the second starts at frame 512 and does 488. mPieceStart tells
// ProcessPiece how far to move the host's time on. A piece that handles no frames ends the loop.
void TVstPluginShell::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
  if (sampleFrames < 1 || !outputs) {
    return;
  }
  mPieceStart = 0;
  int done = ProcessPiece(inputs, outputs, sampleFrames);
  while (done > 0 && done < sampleFrames) {
    mPieceStart = done;
    for (std::size_t channel = 0; inputs && channel < mPieceInputs.size(); ++channel) {
      // The moved pointers go into lists sized in the constructor, so splitting allocates nothing.
      // They are separate from process's own lists, which may be the inputs and outputs given
      // here.
      mPieceInputs[channel] = inputs[channel] + done;
    }
    for (std::size_t channel = 0; channel < mPieceOutputs.size(); ++channel) {
      mPieceOutputs[channel] = outputs[channel] + done;
    }
    const int frames = ProcessPiece(inputs ? mPieceInputs.data() : nullptr, mPieceOutputs.data(), sampleFrames - done);
    if (frames <= 0) {
      break;
    }
    done += frames;
  }
  mPieceStart = 0;
}

// Renders at most one engine block and returns the frames it handled; the caller asks again for
// the rest. When the engine is suspended or the call is not admitted, the whole length is filled
// with silence and reported as done, which ends the caller's loop.
int TVstPluginShell::ProcessPiece(float** inputs, float** outputs, int32_t sampleFrames) {
  const TGlobalStorageScope storage(GlobalStorageIndex());
  const int outputChannels = 2 * mpEngine->OutputPairCount();
  // While the editor renders through the engine the piece stays out of the Audio role's
  // queue and the engine.
  const TEngine::THostCall call(*mpEngine);
  if (!call.Admitted()) {
    for (int channel = 0; channel < outputChannels; ++channel) {
      std::fill_n(outputs[channel], sampleFrames, 0.0f);
    }
    return sampleFrames;
  }
  if (ClearWhileSuspended(outputs, sampleFrames)) {
    return sampleFrames;
  }
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Remembered so that setParameter can recognise this thread when the host calls it between
  // blocks.
  mProcessingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  StartBlock();
  ReportLatencyChange();
  const int inputPairs = inputs ? ActiveInputPairs() : 0;
  const int outputPairs = ActiveOutputPairs();
  // Channels come as left and right of each pair, so pair 1 is channels 2 and 3. The pointers are
  // set again for each piece because silent pairs are nulled further down.
  for (int pair = 0; pair < outputPairs; ++pair) {
    mPairs.mOutputLeft[pair] = outputs[2 * pair];
    mPairs.mOutputRight[pair] = outputs[2 * pair + 1];
  }
  const int frames = std::min(static_cast<int>(sampleFrames), mpEngine->mBlockSize);
  if (frames < sampleFrames) {
    // What the engine does not reach would keep the host's stale samples.
    for (int channel = 0; channel < outputChannels; ++channel) {
      std::fill(outputs[channel] + frames, outputs[channel] + sampleFrames, 0.0f);
    }
  }
  // Without copies of the block's size (no resume since the size changed) the inputs are
  // scaled in place and back.
  const bool copyInputs =
      frames <= mInputCopies.Frames() && 2 * inputPairs <= static_cast<int>(mInputCopies.ChannelCount());
  if (copyInputs) {
    CopyHostInputsForEngine(inputs, inputPairs, mInputCopies, mPairs.mInputLeft.data(),
                            mPairs.mInputRight.data(), frames);
  } else {
    for (int pair = 0; pair < inputPairs; ++pair) {
      mPairs.mInputLeft[pair] = inputs[2 * pair];
      mPairs.mInputRight[pair] = inputs[2 * pair + 1];
    }
  }
  // Empty when the inputs were copied, so neither this scaling nor the one after the engine
  // touches the host's input buffers.
  const THostBufferList inputList(inputs, inputs && !copyInputs ? static_cast<std::size_t>(2 * inputPairs) : 0);
  ScaleHostBuffersForEngine({inputList}, frames);
  const VstTimeInfo* host = getTimeInfo(kVstShellTimeInfoRequest);
  const bool withTime = host && host->sampleRate > 0.0 && FillTimeInfo(host, getCurrentProcessLevel(), mTimeInfo);
  // The host's time is that of its whole block. A piece that starts at frame 512 needs the
  // position 512 samples later.
  if (withTime && mPieceStart > 0) {
    AdvanceHostTimeInfo(mTimeInfo, mPieceStart);
  }
  // A null time record tells the engine that the host gave no usable time for this piece.
  mpEngine->ProcessWithoutDenormals(
      {mPairs.mInputLeft.data(), inputPairs}, {mPairs.mInputRight.data(), inputPairs},
      {mPairs.mOutputLeft.data(), outputPairs}, {mPairs.mOutputRight.data(), outputPairs}, frames,
      withTime ? &mTimeInfo : nullptr);
  bool anySounding = false;
  for (int pair = 0; pair < outputPairs; ++pair) {
    if (mpEngine->IsOutputPairSilent(pair)) {
      // Zeros already: not scaled back (unless another pair or an input shares the buffer).
      mPairs.mOutputLeft[pair] = nullptr;
      mPairs.mOutputRight[pair] = nullptr;
    } else {
      anySounding = true;
    }
  }
  // Needed even when every pair is silent if the inputs were scaled in place, since the host's own
  // samples must get their scale back.
  if (anySounding || !inputList.empty()) {
    const auto pairs = [outputPairs](const std::vector<float*>& channels) {
      return THostBufferList(channels.data(), static_cast<std::size_t>(outputPairs));
    };
    ScaleEngineBuffersForHost({inputList, pairs(mPairs.mOutputLeft), pairs(mPairs.mOutputRight)}, frames);
  }
  return frames;
}

// Adds to the host's outputs instead of replacing them. Each piece is saved, rendered over by
// processReplacing and then summed with the saved samples: 0.25 from the host and 0.5 from the
// engine leave 0.75.
void TVstPluginShell::process(float** inputs, float** outputs, int32_t sampleFrames) {
  if (sampleFrames < 1 || !outputs) {
    return;
  }
  const TGlobalStorageScope storage(GlobalStorageIndex());
  if (ClearWhileSuspended(outputs, sampleFrames)) {
    return;
  }
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    StartBlock();
  }
  // The host's outputs are kept in the copies made when the plug-in resumed while the engine
  // replaces them, piece by piece, and added back; nothing is allocated here.
  const int piece = std::min(mAccumulateFrames, mpEngine->mBlockSize);
  const std::size_t channels = std::min(mAccumulate.size(), mAccumulateOutputs.size());
  // With no copies prepared or no output channels there is nothing to work with, and a piece of 0
  // would keep the loop below from advancing.
  if (piece <= 0 || channels == 0) {
    return;
  }
  for (int start = 0; start < sampleFrames; start += piece) {
    const int frames = std::min(piece, static_cast<int>(sampleFrames) - start);
    for (std::size_t channel = 0; channel < channels; ++channel) {
      std::copy_n(outputs[channel] + start, frames, mAccumulate[channel].data());
      mAccumulateOutputs[channel] = outputs[channel] + start;
    }
    for (std::size_t channel = 0; inputs && channel < mAccumulateInputs.size(); ++channel) {
      mAccumulateInputs[channel] = inputs[channel] + start;
    }
    processReplacing(inputs ? mAccumulateInputs.data() : nullptr, mAccumulateOutputs.data(), frames);
    for (std::size_t channel = 0; channel < channels; ++channel) {
      float* output = outputs[channel] + start;
      const float* kept = mAccumulate[channel].data();
      for (int frame = 0; frame < frames; ++frame) {
        output[frame] += kept[frame];
      }
    }
  }
}

// Sizes what process and ProcessPiece need, so that they do not allocate. It may allocate itself
// and replaces buffers in use, so it must not run while a block is being processed. The saved
// copies are remade only when the channel count or the block size changes.
void TVstPluginShell::PrepareAccumulation() {
  const std::size_t channels = static_cast<std::size_t>(2 * mpEngine->OutputPairCount());
  const int frames = mpEngine->mBlockSize;
  if (mAccumulateFrames != frames || mAccumulate.size() != channels) {
    mAccumulate.assign(channels, std::vector<float>(static_cast<std::size_t>(frames)));
    mAccumulateFrames = frames;
  }
  mAccumulateOutputs.assign(channels, nullptr);
  mAccumulateInputs.assign(static_cast<std::size_t>(2 * mpEngine->InputPairCount()), nullptr);
  const std::size_t inputChannels = static_cast<std::size_t>(2 * mpEngine->InputPairCount());
  mInputCopies.Size(inputChannels, frames);
}

int32_t TVstPluginShell::processEvents(VstEvents* events) {
  const TGlobalStorageScope storage(GlobalStorageIndex());
  const bool receives = mpEngine->ReceivesMidi();
  const TEngine::THostCall call(*mpEngine);
  // The events are dropped here, yet a plug-in that takes MIDI still answers 1, so the host does
  // not conclude that it receives none.
  if (mpEngine->IsSuspended() || !call.Admitted()) {
    return receives ? 1 : 0;
  }
  const TScopedThreadRole audio(kThreadRoleAudio);
  mProcessingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->ProcessCommands();
  }
  if (!receives) {
    return 0;
  }
  mMidiInput.clear();
  // The host's list holds numEvents pointers; the record declares only the first two.
  VstEvent* const* list = events ? events->events : nullptr;
  for (int32_t index = 0; list && index < events->numEvents; ++index) {
    const VstEvent* event = list[index];
    // Null entries and events of other types are skipped without ending the list.
    if (!event || event->type != kVstMidiType) {
      continue;
    }
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
    // The bytes arrive as char, which may be signed: a note-on status of 0x90 would read as -112
    // without the cast.
    mMidiInput.push_back(MakeHostMidiEvent(this, static_cast<uint8_t>(midi->midiData[0]),
                                           static_cast<uint8_t>(midi->midiData[1]),
                                           static_cast<uint8_t>(midi->midiData[2]), midi->deltaFrames));
  }
  mpEngine->ProcessMidiInput(mMidiInput);
  return 1;
}

// The list record must keep the layout of VstEvents, a count followed by event pointers, because
// the host reads it as one.
void TVstPluginShell::SendMidiOutList(int count) {
  mMidiOutList.mNumEvents = count;
  sendVstEventsToHost(reinterpret_cast<VstEvents*>(&mMidiOutList));
}

// Sends the events in lists of at most kMidiOutBlock: one event more than that gives a full list
// and then a list of one. An empty span sends nothing. The records are members used again for each
// list, so a list's contents hold only until the next one is filled.
void TVstPluginShell::SendMidiEvents(std::span<const THostMidiEvent> events) {
  int filled = 0;
  for (const THostMidiEvent& event : events) {
    if (filled == kMidiOutBlock) {
      SendMidiOutList(filled);
      filled = 0;
    }
    VstMidiEvent& record = mMidiOutEvents[filled];
    // Reset first, so that no field from an earlier event stays in the reused record.
    record = VstMidiEvent{};
    record.type = kVstMidiType;
    record.byteSize = sizeof(VstMidiEvent);
    record.deltaFrames = event.mFrameOffset;
    record.midiData[0] = static_cast<char>(event.mMessage[0]);
    record.midiData[1] = static_cast<char>(event.mMessage[1]);
    record.midiData[2] = static_cast<char>(event.mMessage[2]);
    mMidiOutList.mEvents[filled] = reinterpret_cast<VstEvent*>(&record);
    ++filled;
  }
  if (filled > 0) {
    SendMidiOutList(filled);
  }
}

void TVstPluginShell::suspend() {
  // From here on a new rate or block size is prepared at once, and the next block or resume marks
  // the plug-in as running again.
  mIsResumed = false;
  mpEngine->OnSuspend();
}

// Gives the host a pointer into mChunk, which stays good until the next getChunk or setChunk. An
// empty state gives null and size 0.
VstIntPtr TVstPluginShell::getChunk(void** data, bool isPreset) {
  if (!data) {
    return 0;
  }
  mChunk.clear();
  if (isPreset) {
    mChunk = mpDocument->SaveState();
  } else {
    mpDocument->SaveStateInto(mChunk);
  }
  *data = mChunk.empty() ? nullptr : mChunk.data();
  return static_cast<VstIntPtr>(mChunk.size());
}

VstIntPtr TVstPluginShell::setChunk(void* data, int32_t byteSize, bool isPreset) {
  if (data && byteSize > 0) {
    // Read in place: the host's buffer lives through the call (it may be the one the last
    // getChunk gave, which the document copies before anything else runs).
    const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<std::size_t>(byteSize));
    // While this is set, OnParametersReplaced stays quiet and Reportable is told that a load is in
    // progress.
    mLoadingChunk = true;
    if (isPreset) {
      mpDocument->LoadState(bytes);
    } else {
      mpDocument->LoadStateFrom(bytes);
    }
    mLoadingChunk = false;
    // The host knows the state it set: what the load changed is not announced back to it.
    ForgetStateChanges();
    // A report left over from before the load would otherwise keep the next GUI frame from
    // announcing a real change.
    mParametersReported = false;
  }
  // Done last because data may point into this very buffer; clearing it before the load would take
  // the bytes away. The memory is given back as well, not just emptied.
  mChunk.clear();
  mChunk.shrink_to_fit();
  return 0;
}

void TVstPluginShell::setParameter(int32_t index, float value) {
  if (index < 0 || index >= mpDocument->ParameterCount()) {
    return;
  }
  // The host calls setParameter and getParameter through the effect's own function pointers, not
  // through its dispatcher, so each makes the storage current itself.
  const TGlobalStorageScope storage(GlobalStorageIndex());
  const float clamped = std::clamp(value, 0.0f, 1.0f);
  // Any host thread: the map is only tried.
  if (mProcessingThread.load(std::memory_order_relaxed) == std::this_thread::get_id() &&
      CurrentThreadRole() == kThreadRoleNone) {
    // The host's audio thread calling between blocks holds no role, so it takes the Audio role for
    // the change. Inside a block it already has one and goes the other way, as do other threads.
    const TScopedThreadRole audio(kThreadRoleAudio);
    mParameters.SetValueFromHost(*mpDocument, index, clamped);
  } else {
    mParameters.SetValueFromHost(*mpDocument, index, clamped);
  }
}

float TVstPluginShell::getParameter(int32_t index) {
  if (index < 0 || index >= mpDocument->ParameterCount()) {
    return 0.0f;
  }
  const TGlobalStorageScope storage(GlobalStorageIndex());
  return mpDocument->ParameterValue(index);
}

// The category is ignored; a program number out of range gives false and leaves the text alone.
bool TVstPluginShell::getProgramNameIndexed(int32_t category, int32_t index, char* text) {
  if (index < 0 || index >= mpDocument->ProgramCount()) {
    return false;
  }
  CopyVstText(mpDocument->ProgramName(index), text, kVstMaxProgNameLen);
  return true;
}

// Pins are single channels. With 2 of 4 output pairs active, pins 0 to 3 get a name and the active
// and stereo flags, pins 4 to 7 succeed with a zeroed record, and pin 8 is logged and refused.
bool TVstPluginShell::PinProperties(int pin, bool input, VstPinProperties* properties) {
  const int active = input ? ActiveInputPairs() : ActiveOutputPairs();
  const int most = input ? mpEngine->InputPairCount() : mpEngine->OutputPairCount();
  if (pin < 0 || pin >= 2 * most) {
    VstShellLog(FormatWithString(TString(input ? u"Host queries unregistered input pin: %s"
                                               : u"Host queries unregistered output pin: %s"),
                                 IntToString(pin)));
    return false;
  }
  std::memset(properties, 0, sizeof(*properties));
  if (pin < 2 * active) {
    const TString name = input ? mpEngine->InputChannelName(pin) : mpEngine->OutputChannelName(pin);
    CopyVstText(name, properties->label, kVstMaxLabelLen);
    CopyVstText(name, properties->shortLabel, kVstMaxShortLabelLen);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
  }
  return true;
}

bool TVstPluginShell::getInputProperties(int32_t index, VstPinProperties* properties) {
  return PinProperties(index, true, properties);
}

bool TVstPluginShell::getOutputProperties(int32_t index, VstPinProperties* properties) {
  return PinProperties(index, false, properties);
}

// Takes the host's channel counts if they can be made from whole pairs. A refusal returns false
// and leaves the active pairs as they were.
bool TVstPluginShell::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
  const int inputs = input->numChannels;
  const int outputs = output->numChannels;
  const int mostInputPairs = mpEngine->InputPairCount();
  const int mostOutputPairs = mpEngine->OutputPairCount();
  // The full layout is accepted even while the plug-in runs; any other needs it to be suspended
  // first.
  if (inputs == 2 * mostInputPairs && outputs == 2 * mostOutputPairs) {
    mpEngine->SetActivePairs(mostInputPairs, mostOutputPairs);
    return true;
  }
  if (mIsResumed) {
    VstShellLog(TString(u"Host requests channel config change while plugin is running"));
    return false;
  }
  // An effect needs its full inputs and at least one output pair, while an instrument may go down
  // to none. With 4 output pairs, 6 outputs make 3 active pairs and 5 are refused as odd.
  if (!mpDocument->IsInstrument()) {
    if (inputs != 2 * mostInputPairs || outputs < 2 || outputs > 2 * mostOutputPairs || outputs % 2 != 0) {
      return false;
    }
  } else if (inputs < 0 || outputs < 0 || inputs % 2 != 0 || outputs % 2 != 0 || inputs / 2 > mostInputPairs ||
             outputs / 2 > mostOutputPairs) {
    return false;
  }
  mpEngine->SetActivePairs(inputs / 2, outputs / 2);
  return true;
}

// The host receives the addresses of these records and reads them after the return, so they are
// members and not locals. The next call overwrites them.
bool TVstPluginShell::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) {
  mInputArrangement = VstSpeakerArrangement{};
  mOutputArrangement = VstSpeakerArrangement{};
  mInputArrangement.type = kSpeakerArrStereo;
  mOutputArrangement.type = kSpeakerArrStereo;
  mInputArrangement.numChannels = 2 * ActiveInputPairs();
  mOutputArrangement.numChannels = 2 * ActiveOutputPairs();
  *input = &mInputArrangement;
  *output = &mOutputArrangement;
  return true;
}

bool TVstPluginShell::getEffectName(char* name) {
  CopyVstText(TString(u"Korvane Lumbo"), name, kVstMaxVendorStrLen);
  return true;
}

bool TVstPluginShell::getVendorString(char* text) {
  CopyVstText(TString(u"Korvane"), text, kVstMaxVendorStrLen);
  return true;
}

bool TVstPluginShell::getProductString(char* text) { return getEffectName(text); }

// Converts between parameter values and texts for hosts that asked canDo about
// "canSerializeParameters"; until then only the first query is answered. In both conversions value
// is the parameter's index.
VstIntPtr TVstPluginShell::vendorSpecific(int32_t index, VstIntPtr value, void* ptr, float opt) {
  if (index == kVendorSerializeIndex && value == kVendorSerializeValue) {
    return 1;
  }
  if (!mHostAskedSerialise) {
    return 0;
  }
  auto* text = static_cast<char*>(ptr);
  const bool validParameter = text && value >= 0 && value < mpDocument->ParameterCount();
  const int parameter = static_cast<int>(value);
  if (index == effGetParamDisplay) {
    if (!validParameter) {
      return 0;
    }
    // Formats the value passed in opt, not the parameter's present one, so the host can get the
    // text of any value without changing anything.
    CopyVstText(mpDocument->ParameterValueText(parameter, opt), text, kVstShellVendorTextSize);
    return 1;
  }
  // The buffer serves both ways: it holds the text to parse and gets the number back, so a parsed
  // 0.5 returns as "0.500000". A text that cannot be parsed gives -1 and leaves the buffer alone.
  // The parameter itself is not set.
  if (index == effString2Parameter) {
    if (!validParameter) {
      return 0;
    }
    float parsed = 0.0f;
    if (!mpDocument->ParameterValueFromText(parameter, ReadVstText(text, kVstShellVendorTextSize), parsed)) {
      return -1;
    }
    std::snprintf(text, kVstShellVendorTextSize, "%f", parsed);
    return 1;
  }
  return 0;
}

// Answers 1 for yes, -1 for no and 0 for a question it does not know, which is also logged. The
// MIDI answers depend on what the engine can do.
int32_t TVstPluginShell::canDo(char* text) {
  if (!text) {
    return -1;
  }
  // Reads at most 256 characters, so a text without an end does not lead further into the host's
  // memory.
  const std::string asked(text, strnlen(text, 256));
  if (asked == "receiveVstEvents" || asked == "receiveVstMidiEvent" || asked == "receiveVstMidiEvents") {
    return mpEngine->ReceivesMidi() ? 1 : -1;
  }
  if (asked == "sendVstEvents" || asked == "sendVstMidiEvent" || asked == "sendVstMidiEvents") {
    return mpEngine->SendsMidi() ? 1 : -1;
  }
  if (asked == "receiveVstTimeInfo" || asked == "conformsToWindowRules" || asked == "supportsViewDpiScaling") {
    return 1;
  }
  if (asked == "canSerializeParameters") {
    // Remembered for the life of the shell; vendorSpecific does its text conversions only once
    // this is set.
    mHostAskedSerialise = true;
    return 1;
  }
  if (asked == "openCloseAnyThread" || asked == "midiProgramNames") {
    return -1;
  }
  VstShellLog(FormatWithString(TString(u"Unsupported host canDo: %s"), ReadVstText(text, 256)));
  return 0;
}

// Runs the commands waiting for the GUI role. Under any other role it does nothing and answers 0,
// since those commands must not run there.
int32_t TVstPluginShell::fxIdle() {
  if (CurrentThreadRole() != kThreadRoleGui) {
    return 0;
  }
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->ProcessCommands();
  }
  return 1;
}

// The sense is inverted: 0 tells the host that keys are wanted, 1 that they are not, which is also
// the answer without a GUI.
int32_t TVstPluginShell::keysRequired() {
  if (mpGui && (mpGui->FullEditorShownObservable() || mpGui->IsFullEditorShown())) {
    return 0;
  }
  return 1;
}
