/*
 * Compiles a phrase's script with the pattern library, test-runs it and holds the resulting
 * pattern for playback. A script change on the Audio role sends a command to the GUI role to
 * compile, back to the Audio role to take the result, and to the GUI role again to release what
 * was replaced; Recompile does the same work in place. A failed compilation leaves the last good
 * pattern and its parameters in use. Error texts and changed parameter declarations are posted to
 * the document, and parameter values flow the other way, from the document into the pattern.
 */
#include "player/phrases/PlayerInstrumentPhraseScriptDevice.h"

#include "base/text/String.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/phrase/InstrumentPhraseScriptParameter.h"
#include "model/phrase/MotivixTypes.h"
#include "model/phrase/PhraseScriptContentChangedObservable.h"
#include "player/MotivixEntries.h"
#include "player/PlayerSongEngine.h"
#include "player/phrases/PatternLibrary.h"
#include "player/phrases/PlayerPhraseSongContext.h"

#include <cstring>

namespace {

constexpr const char* kNoScriptContent = "compile error: no script content present.";
// The test run's trigger: C-4 at full volume, centred.
constexpr uint8_t kTestRunNote = 48;

// Callers treat null as no library being loaded: they skip their call or report the load error.
const TMotivixFunctions* Library() { return MotivixFunctions(); }

void DropLibraryText(const char* text) {
  if (const TMotivixFunctions* library = Library(); library && library->mDropErrorString && text) {
    library->mDropErrorString(text);
  }
}

// The library's text, copied bounded, then given back.
std::string TakeLibraryText(const TMotivixResult& result) {
  std::string copy;
  // Only for a failed result: the payload holds the error text then, and a pointer to the made
  // object after a success.
  if (const char* text = result.mPayload.mError) {
    // The bound limits what a very long message can cost. FillReportBuffer later shortens the text
    // further, to a single report buffer.
    for (std::size_t index = 0; index < 4 * TPlayerInstrumentPhraseScriptDevice::kReportBufferSize && text[index];
         ++index) {
      copy.push_back(text[index]);
    }
  }
  DropLibraryText(result.mPayload.mError);
  return copy;
}

// Identifier, name, type, range, default and value names.
bool SameDeclaration(const TPhraseScriptParameterInfo& a, const TPhraseScriptParameterInfo& b) {
  // Texts are compared by content, so the declarations of two compilations can be equal although
  // each has its own copies.
  return std::strcmp(a.mIdentifier, b.mIdentifier) == 0 && std::strcmp(a.mName, b.mName) == 0 &&
         a.mType == b.mType && a.mMinimum == b.mMinimum && a.mMaximum == b.mMaximum && a.mDefault == b.mDefault &&
         a.mStringValues == b.mStringValues;
}

bool SameDeclarations(const std::vector<TPhraseScriptParameterInfo>& a,
                      const std::vector<TPhraseScriptParameterInfo>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  // Position counts: the same parameters declared in another order are a change and get published
  // again.
  for (std::size_t index = 0; index < a.size(); ++index) {
    if (!SameDeclaration(a[index], b[index])) {
      return false;
    }
  }
  return true;
}

// Sets the document's compile or runtime error text on the GUI role. The text travels inside
// the command (from the command pool), so that a report from the audio thread allocates nothing.
class TSetScriptErrorTextCommand final : public TCommand {
public:
  TSetScriptErrorTextCommand(TInstrumentPhraseScriptDevice* document, bool compile, const char* text)
      : mpDocument(document), mCompile(compile) {
    // The buffer starts zeroed and its last byte is never written, so the text stays terminated
    // even when it is cut.
    std::strncpy(mText, text, sizeof mText - 1);
  }
  void Execute() override {
    const TString value(mText, TString::kEncodingUtf8);
    (mCompile ? mpDocument->CompileError() : mpDocument->RuntimeError()).SetValue(value);
  }

private:
  // The counted pointer keeps the document alive until the command has run.
  TPtr<TInstrumentPhraseScriptDevice> mpDocument;
  bool mCompile;
  char mText[TPlayerInstrumentPhraseScriptDevice::kReportBufferSize] = {};
};

// Travels through the library as the untyped context of a test run; the event callback sets the
// flag, which ends the passes early.
struct TTestRun {
  bool mEmitted = false;
};

void OnTestRunEvent(void* context, const TMotivixEmittedEvent* /*event*/) {
  static_cast<TTestRun*>(context)->mEmitted = true;
}

}  // namespace

TPlayerInstrumentPhraseScriptDevice::TPlayerInstrumentPhraseScriptDevice(TPlayerPhraseSongContext* song,
                                                                         TInstrumentPhraseScriptDevice* document)
    : mpSong(song), mpDocument(document) {
  document->ContentChangedObservable().AddNotifier(this, &TPlayerInstrumentPhraseScriptDevice::OnScriptChanged);
  TDocumentList<TInstrumentPhraseScriptParameter>& parameters = document->InputParameters();
  parameters.AddedObservable().AddNotifier(this, &TPlayerInstrumentPhraseScriptDevice::OnParametersChanged);
  parameters.RemovedObservable().AddNotifier(this, &TPlayerInstrumentPhraseScriptDevice::OnParametersChanged);
  parameters.SwappedObservable().AddNotifier(this, &TPlayerInstrumentPhraseScriptDevice::OnParametersChanged);
  // The table has to exist before the first compilation, because taking in a pattern passes it the
  // values of all parameters listed there.
  RebuildParameterTable();
  // Compiled in place, so the device already has a pattern or an error when the constructor
  // returns.
  Recompile(document->CommittedScriptText().ToStdString(TString::kEncodingUtf8));
}

void TPlayerInstrumentPhraseScriptDevice::FillReportBuffer(const char* text, char (&buffer)[kReportBufferSize]) {
  std::memset(buffer, 0, kReportBufferSize);
  if (text) {
    std::strncpy(buffer, text, kReportBufferSize - 1);
  }
  // A full buffer is taken as a cut text and ends in three dots, the fourth copied byte being the
  // terminator. If the buffer size were 256, a text of 300 bytes would keep its first 252 and gain
  // the dots; so would one of exactly 255, which had just fitted.
  if (std::strlen(buffer) == kReportBufferSize - 1) {
    std::memcpy(buffer + kReportBufferSize - 4, "...", 4);
  }
}

std::string TPlayerInstrumentPhraseScriptDevice::ReportedText(const char* text) {
  char buffer[kReportBufferSize];
  FillReportBuffer(text, buffer);
  return buffer;
}

void* TPlayerInstrumentPhraseScriptDevice::Pattern() const {
  // After a failed compilation the current pattern is null, so playback goes on with the last one
  // that compiled and ran.
  return mpCurrentPattern ? mpCurrentPattern.get() : mpLastGoodPattern.get();
}

// What a compilation made, and after TakeCompilation what it replaced.
struct TPlayerInstrumentPhraseScriptDevice::TCompilation {
  // Stays null unless both the compilation and the test run succeeded.
  std::shared_ptr<void> mPattern;
  std::shared_ptr<const TMotivixParameterSet> mSet;
  std::string mCompileError;
  std::string mRuntimeError;
  bool mCompileFailed = false;
  bool mRunFailed = false;
  // The set's declarations; after the take the ones replaced, and the document's copy.
  std::vector<TPhraseScriptParameterInfo> mDeclared;
  // May be shorter than the full declarations, as it is cut to the number of parameters the
  // document takes.
  std::vector<TPhraseScriptParameterInfo> mPublished;
  // Set by the take and read afterwards by whoever publishes the declarations to the document.
  bool mDeclarationsChanged = false;
  // Replaced by the take.
  std::shared_ptr<void> mReplacedCurrent;
  // Keeping the replaced objects here puts off their release, which calls into the library, until
  // the compilation itself is destroyed.
  std::shared_ptr<void> mReplacedLastGood;
  std::shared_ptr<const TMotivixParameterSet> mReplacedSet;
};

namespace {

TMotivixTimeBase PhraseScriptTimeBase(const TPlayerPhraseSongContext* song) {
  // A phrase outside a song compiles with these defaults: 120 beats per minute, 4 beats per bar
  // and 44100 samples per second.
  TMotivixTimeBase timeBase{120.0f, 4, 44100};
  if (song) {
    const TPlayerSongEngine& engine = song->SongEngine();
    timeBase.mBeatsPerMinute = engine.CurrentTempo();
    timeBase.mBarLength =
        TPlayerPhraseSongContext::ScriptBeatsPerBar(engine.SignatureNumerator(), engine.SignatureDenominator());
    timeBase.mSampleRate = engine.PlayerSampleRate();
  }
  return timeBase;
}

// Compiles and test-runs the script (allocates; any role).
void CompilePhraseScript(const std::string& script, const TMotivixTimeBase& timeBase,
                         TPlayerInstrumentPhraseScriptDevice::TCompilation& out) {
  const TMotivixFunctions* library = Library();
  std::shared_ptr<void> pattern;
  std::shared_ptr<const TMotivixParameterSet> set;
  bool compileFailed = false;
  bool runFailed = false;
  // A text of just one line break counts as no script too, and gets the clear message instead of
  // an error from the library.
  if (script.empty() || script == "\n") {
    out.mCompileError = kNoScriptContent;
    compileFailed = true;
  } else if (!library) {
    out.mCompileError = PatternLibraryLoadError();
    compileFailed = true;
  } else {
    const TMotivixResult compiled = library->mNewPatternFromString(timeBase, 0, script.c_str(), "Pattern");
    if (!compiled.mSucceeded) {
      out.mCompileError = TakeLibraryText(compiled);
      compileFailed = true;
    } else {
      const auto dropPattern = library->mDropPattern;
      // From here on the pattern is owned: on a failure further down, the local pointer drops it
      // through the library when the function returns.
      pattern = std::shared_ptr<void>(compiled.mPayload.mPointer, [dropPattern](void* p) {
        if (dropPattern) {
          dropPattern(p);
        }
      });
      const TMotivixResult parameters = library->mPatternParameters(pattern.get());
      if (!parameters.mSucceeded) {
        out.mCompileError = TakeLibraryText(parameters);
        compileFailed = true;
      } else {
        const auto dropSet = library->mDropParameterSet;
        set = std::shared_ptr<const TMotivixParameterSet>(
            static_cast<const TMotivixParameterSet*>(parameters.mPayload.mPointer),
            [dropSet](const TMotivixParameterSet* s) {
              // A shared pointer built with its own deleter runs it for a null pointer too, hence
              // the test.
              if (dropSet && s) {
                dropSet(s);
              }
            });
        char limits[TInstrumentPhraseScriptDevice::kErrorBufferSize] = {};
        if (set && !TInstrumentPhraseScriptDevice::CheckParameterSetLimits(*set, limits)) {
          out.mCompileError = limits;
          compileFailed = true;
        }
      }
    }
    // A script that does not compile is not run, so at most one of the two errors is set by a
    // compilation.
    if (!compileFailed) {
      TMotivixNoteEvent trigger{};
      trigger.mNote = kTestRunNote;
      trigger.mInstrument = -1;
      trigger.mVolume = 1.0f;
      const TMotivixResult triggered = library->mSetPatternTriggerEvent(pattern.get(), &trigger, 1);
      if (!triggered.mSucceeded) {
        out.mRuntimeError = TakeLibraryText(triggered);
        runFailed = true;
      } else {
        using TRunPattern = TMotivixResult (*)(void*, void*, TMotivixEventCallback);
        const auto run = MotivixFunctionAs<TRunPattern>(kMotivixRunPattern);
        TTestRun emitted;
        // The passes stop at the first emitted event or the first failure: a script that first
        // emits in its third pass runs three times, if the limit allows it. Emitting nothing in
        // all passes is no error.
        for (int pass = 0; run && pass < TPlayerInstrumentPhraseScriptDevice::kTestRuns && !emitted.mEmitted; ++pass) {
          const TMotivixResult ran = run(pattern.get(), &emitted, &OnTestRunEvent);
          if (!ran.mSucceeded) {
            out.mRuntimeError = TakeLibraryText(ran);
            runFailed = true;
            break;
          }
        }
      }
    }
  }
  out.mCompileFailed = compileFailed;
  out.mRunFailed = runFailed;
  // Only a full success hands anything over. Otherwise the outputs stay empty and the new pattern
  // and set are released on return.
  if (!compileFailed && !runFailed) {
    out.mPattern = std::move(pattern);
    // The declarations are read before the set is moved into the result, which leaves the local
    // pointer null.
    if (set) {
      out.mDeclared = TInstrumentPhraseScriptDevice::ParameterInfosOf(*set);
    }
    out.mSet = std::move(set);
    out.mPublished = out.mDeclared;
    // Only the document's copy is cut. The full list stays in mDeclared, where later comparisons
    // and parameter lookups use it.
    if (out.mPublished.size() > static_cast<std::size_t>(TInstrumentPhraseScriptDevice::kMaxInputParameters)) {
      out.mPublished.resize(static_cast<std::size_t>(TInstrumentPhraseScriptDevice::kMaxInputParameters));
    }
  }
}

}  // namespace

// Posted by the Audio role with the time base; compiles on the GUI role, is taken in on the
// Audio role and dies back on the GUI role with what the take replaced, publishing changed
// declarations to the document there.
class TPlayerInstrumentPhraseScriptDevice::TCompileCommand : public TCommand {
public:
  TCompileCommand(TPlayerInstrumentPhraseScriptDevice* device, const TMotivixTimeBase& timeBase)
      : mpDevice(device), mTimeBase(timeBase) {}

  void Execute() override {
    TThreadCommunicator* communicator = TThreadCommunicator::Instance();
    // Held by this command alone, the device has left its phrase (and maybe its song): the
    // result is dropped.
    if (mPhase != kRelease && mpDevice->ReferenceCount() <= 1) {
      // A take that comes too late still travels to the GUI role, so that the unused pattern and
      // set are released there and not on the Audio role.
      if (mPhase == kTake && communicator) {
        mPhase = kRelease;
        communicator->PostCommand(kThreadRoleGui, this);
      }
      return;
    }
    if (mPhase == kCompile) {
      // The text is read when the compilation starts, not when the change was reported, so after
      // several quick edits the newest committed script is compiled.
      CompilePhraseScript(mpDevice->mpDocument->CommittedScriptText().ToStdString(TString::kEncodingUtf8), mTimeBase,
                          mCompilation);
      // The phase has to change before the command is posted, as the other thread may execute it
      // at once.
      mPhase = kTake;
      if (communicator) {
        communicator->PostCommand(kThreadRoleAudio, this);
      }
      return;
    }
    if (mPhase == kTake) {
      TPlayerInstrumentPhraseScriptDevice& device = *mpDevice;
      // The device takes the result before the song and the listeners are told, so that both find
      // the new pattern when they ask for it.
      device.TakeCompilation(mCompilation);
      if (device.mpSong) {
        device.mpSong->OnPhraseScriptRecompiled(device);
      }
      device.mChanged.Notify(TObservable::kDidChange);
      mPhase = kRelease;
      if (communicator) {
        communicator->PostCommand(kThreadRoleGui, this);
      }
      return;
    }
    // Reached in the release phase only, on the GUI role, where the document may be edited.
    if (mCompilation.mDeclarationsChanged) {
      mpDevice->mpDocument->UpdateScriptParameters(mCompilation.mPublished);
    }
  }

private:
  // One command object passes through these in order: kCompile on the GUI role, kTake on the Audio
  // role, kRelease on the GUI role.
  enum TPhase { kCompile, kTake, kRelease };

  TPtr<TPlayerInstrumentPhraseScriptDevice> mpDevice;
  TMotivixTimeBase mTimeBase;
  TPhase mPhase = kCompile;
  TCompilation mCompilation;
};

void TPlayerInstrumentPhraseScriptDevice::Recompile(const std::string& script) {
  TCompilation compilation;
  CompilePhraseScript(script, PhraseScriptTimeBase(mpSong), compilation);
  TakeCompilation(compilation);
  if (compilation.mDeclarationsChanged) {
    // The posted function holds the document itself and not the device, so it can still run after
    // the device is gone.
    const TPtr<TInstrumentPhraseScriptDevice> document = mpDocument;
    std::vector<TPhraseScriptParameterInfo> infos = std::move(compilation.mPublished);
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      communicator->PostFunction(kThreadRoleGui, [document, infos] { document->UpdateScriptParameters(infos); });
    }
  }
}

void TPlayerInstrumentPhraseScriptDevice::TakeCompilation(TCompilation& compilation) {
  // The compilation's slot is empty, so this swap leaves the current pattern null. On a failure it
  // stays so, and that makes Pattern() fall back to the last good one.
  mpCurrentPattern.swap(compilation.mReplacedCurrent);
  // Swapping the strings hands the old texts to the compilation, so nothing is allocated or freed
  // here.
  mCompileError.swap(compilation.mCompileError);
  mRuntimeError.swap(compilation.mRuntimeError);
  compilation.mDeclarationsChanged = false;
  const bool compileFailed = compilation.mCompileFailed;
  const bool runFailed = compilation.mRunFailed;
  if (!compileFailed && !runFailed) {
    mpCurrentPattern = compilation.mPattern;
    // The old pattern is moved out first; assigning over it could release it right here.
    // Afterwards both members share the new pattern.
    mpLastGoodPattern.swap(compilation.mReplacedLastGood);
    mpLastGoodPattern = std::move(compilation.mPattern);
    // Has to follow the assignments above, because the values are passed to whatever Pattern()
    // returns.
    UpdateInputParameters(compilation);
  }
  // Both reports are made on every take. A null text posts an empty one, which clears an error
  // left from an earlier script.
  ReportCompileError(compileFailed ? mCompileError.c_str() : nullptr);
  ReportRuntimeError(runFailed ? mRuntimeError.c_str() : nullptr);
}

bool TPlayerInstrumentPhraseScriptDevice::DeclaresParameter(const std::string& identifier) const {
  for (const TPhraseScriptParameterInfo& declared : mDeclared) {
    if (identifier == declared.mIdentifier) {
      return true;
    }
  }
  return false;
}

void TPlayerInstrumentPhraseScriptDevice::PassParameterValue(std::size_t index) const {
  const TMotivixFunctions* library = Library();
  void* pattern = Pattern();
  const std::string& identifier = mParameterIdentifiers[index];
  // The document may list parameters the script in use does not declare; they are skipped. The
  // declarations change only together with the last good pattern, so the two match even after a
  // failed compilation.
  if (!library || !pattern || !DeclaresParameter(identifier)) {
    return;
  }
  const TMotivixResult result =
      library->mSetPatternParameterValue(pattern, identifier.c_str(), mParameters[index]->AudioValue().Value());
  if (!result.mSucceeded) {
    // The failure is not reported, but its text belongs to the library and still has to be given
    // back.
    DropLibraryText(result.mPayload.mError);
  }
}

void TPlayerInstrumentPhraseScriptDevice::UpdateInputParameters(TCompilation& compilation) {
  // The declarations are kept as copies: the library's set is its own until dropped.
  const bool changed = !SameDeclarations(compilation.mDeclared, mDeclared);
  // The comparison above must come before this swap, which moves the former declarations into the
  // compilation.
  mDeclared.swap(compilation.mDeclared);
  mpInputParameterSet.swap(compilation.mReplacedSet);
  // For a script without parameters the member stays null after the swap, and the empty set is
  // released with the compilation.
  if (!mDeclared.empty()) {
    mpInputParameterSet = std::move(compilation.mSet);
  }
  // The new pattern has not been given the document's values yet, so all of them are passed, even
  // when the declarations are unchanged.
  for (std::size_t index = 0; index < mParameters.size(); ++index) {
    PassParameterValue(index);
  }
  compilation.mDeclarationsChanged = changed;
}

void TPlayerInstrumentPhraseScriptDevice::PostToDocument(bool compile, const char* text) {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    // The command copies the text into itself, so the caller's stack buffer may go out of scope
    // before it runs.
    communicator->PostCommand(kThreadRoleGui, new TSetScriptErrorTextCommand(mpDocument.Get(), compile, text));
  }
}

void TPlayerInstrumentPhraseScriptDevice::ReportCompileError(const char* text) {
  char buffer[kReportBufferSize];
  FillReportBuffer(text, buffer);
  PostToDocument(true, buffer);
}

void TPlayerInstrumentPhraseScriptDevice::ReportRuntimeError(const char* text) {
  // Set before the early return below, so the flag is right even when nothing is posted.
  mHasRuntimeError = text != nullptr;
  char buffer[kReportBufferSize];
  FillReportBuffer(text, buffer);
  // The document already shows this text: a script that fails on every run would otherwise
  // post (and allocate) on every block.
  if (text && mRuntimeErrorPosted && std::strcmp(buffer, mPostedRuntimeError) == 0) {
    return;
  }
  // A null text resets this, so the same error is posted again after a clean report: the sequence
  // x, x, null, x posts three times. The comparison uses the shortened text, so long errors that
  // differ only beyond the cut count as the same.
  mRuntimeErrorPosted = text != nullptr;
  std::memcpy(mPostedRuntimeError, buffer, kReportBufferSize);
  PostToDocument(false, buffer);
}

// ---- the document's changes (Audio role)

void TPlayerInstrumentPhraseScriptDevice::OnScriptChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TPhraseScriptContentChangedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  // Compiled on the GUI role; the take tells the running processors of the phrase, which make
  // their instances again, and raises the change notification.
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  // The time base is read here, on the Audio role, and travels with the command. On another role,
  // without a communicator or when the post fails, the script is compiled in place below.
  if (CurrentThreadRole() == kThreadRoleAudio && communicator &&
      communicator->PostCommand(kThreadRoleGui, new TCompileCommand(this, PhraseScriptTimeBase(mpSong)))) {
    return;
  }
  Recompile(event->Text().ToStdString(TString::kEncodingUtf8));
  if (mpSong) {
    mpSong->OnPhraseScriptRecompiled(*this);
  }
  mChanged.Notify(TObservable::kDidChange);
}

void TPlayerInstrumentPhraseScriptDevice::RebuildParameterTable() {
  // The old subscriptions come off before the lists are cleared; a parameter that stays in the
  // document would otherwise end up with two.
  for (TInstrumentPhraseScriptParameter* parameter : mParameters) {
    parameter->AudioValue().RemoveNotifier(this, &TPlayerInstrumentPhraseScriptDevice::OnParameterValueChanged);
  }
  mParameterTable.clear();
  mParameters.clear();
  mParameterIdentifiers.clear();
  TDocumentList<TInstrumentPhraseScriptParameter>& parameters = mpDocument->InputParameters();
  for (int index = 0; index < parameters.Count(); ++index) {
    TInstrumentPhraseScriptParameter* parameter = parameters.At(index);
    // The size before the push is the new parameter's index, so the first one gets 0. The same
    // index serves both vectors, which must therefore grow together.
    mParameterTable[&parameter->AudioValue()] = mParameters.size();
    mParameters.push_back(parameter);
    // Converted once here, so that passing a value later needs no text conversion.
    mParameterIdentifiers.push_back(parameter->Identifier().ToStdString(TString::kEncodingUtf8));
    parameter->AudioValue().AddNotifier(this, &TPlayerInstrumentPhraseScriptDevice::OnParameterValueChanged);
  }
}

void TPlayerInstrumentPhraseScriptDevice::OnParametersChanged(TObservable* /*sender*/, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  RebuildParameterTable();
  // Adding, removing or swapping shifts the indexes, so all values are passed again rather than
  // working out which ones moved.
  for (std::size_t index = 0; index < mParameters.size(); ++index) {
    PassParameterValue(index);
  }
}

void TPlayerInstrumentPhraseScriptDevice::OnParameterValueChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // The sender's address is the key. A value object that is not in the current table is ignored.
  const auto found = mParameterTable.find(sender);
  if (found != mParameterTable.end()) {
    PassParameterValue(found->second);
  }
}
