#pragma once

// TPlayerInstrumentPhraseScriptDevice: the audio side of a phrase's script device. It compiles
// the committed script through the pattern library into a pattern, test-runs it, keeps it (and
// the last pattern that compiled and ran, which phrase script processors fall back to while
// the script does not compile), passes the document's parameter values to it, publishes the
// script's declared inputs to the document when they changed, and reports compile and run-time
// errors to the document as text.
//
//   compile error: "compile error: no script content present." for an empty script, the
//   library's text, the limit texts of the parameter set (16 inputs, 64-character ids), or,
//   without the library, its load failure;
//   runtime error: the library's text for a failing trigger or test run, later what the
//   processors report.
//
// Reported texts are copied into 256 bytes (a text that fills them is cut to 252 characters
// and "...") and set on the document by a command posted to the GUI role. Library texts are
// copied bounded and never used as a format.
//
// Construction and destruction on the GUI role; the document's notifications (script commits,
// parameter list and value changes) arrive on the Audio role. A committed script is compiled
// and test-run by a command on the GUI role, which hands the result to the Audio role: that
// takes it in without allocating (patterns, texts and declarations are swapped), reports the
// texts, tells the phrase's running processors and raises the change notification; what it
// replaced goes back to the GUI role to be freed. Recompile does all of it at once, in the
// caller.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "document/Observable.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TInstrumentPhraseScriptDevice;
class TInstrumentPhraseScriptParameter;
class TObservable;
class TPlayerPhraseSongContext;
struct TMotivixParameterSet;
struct TPhraseScriptParameterInfo;

class TPlayerInstrumentPhraseScriptDevice : public TAudioObject {
public:
  static constexpr std::size_t kReportBufferSize = 256;
  static constexpr int kTestRuns = 8;
  // Song may be null (outside a playing song: the engine's time base is then 120 bpm in 4/4 at
  // 44.1 kHz).
  TPlayerInstrumentPhraseScriptDevice(TPlayerPhraseSongContext* song, TInstrumentPhraseScriptDevice* document);

  // Compiles, test-runs and takes the result in at once (allocates: not on the Audio role
  // while it processes).
  void Recompile(const std::string& script);
  // The pattern processors instantiate: the current one, else the last good one; null for none.
  void* Pattern() const;
  bool HasCurrentPattern() const { return mpCurrentPattern != nullptr; }
  // Raised (code 3) after every recompilation.
  TObservableBang& ChangedObservable() { return mChanged; }
  // Null clears the text.
  void ReportCompileError(const char* text);
  void ReportRuntimeError(const char* text);
  bool HasRuntimeError() const { return mHasRuntimeError; }
  const std::string& CompileErrorText() const { return mCompileError; }
  const std::string& RuntimeErrorText() const { return mRuntimeError; }
  TInstrumentPhraseScriptDevice& Document() const { return *mpDocument; }
  // The document's parameters in document order.
  const std::vector<TInstrumentPhraseScriptParameter*>& Parameters() const { return mParameters; }

  // The texts as the document shows them: cut to 252 characters and "..." when they fill the
  // 255 characters of the report buffer.
  static std::string ReportedText(const char* text);
  static void FillReportBuffer(const char* text, char (&buffer)[kReportBufferSize]);

  struct TCompilation;

private:
  class TCompileCommand;

  // Takes the compilation in; what it replaced is left in it (allocates nothing).
  void TakeCompilation(TCompilation& compilation);
  void UpdateInputParameters(TCompilation& compilation);
  bool DeclaresParameter(const std::string& identifier) const;
  // The value of the document parameter at `index` of the list, to the pattern when the script
  // declares it. Allocates nothing: instrument macros call it on the audio thread.
  void PassParameterValue(std::size_t index) const;
  // The document's compile or runtime error text becomes the text (none: empty) on the GUI
  // role; allocates nothing.
  void PostToDocument(bool compile, const char* text);
  void OnScriptChanged(TObservable* sender, int code);
  void OnParametersChanged(TObservable* sender, int code);
  void OnParameterValueChanged(TObservable* sender, int code);
  void RebuildParameterTable();

  TPlayerPhraseSongContext* mpSong;
  TPtr<TInstrumentPhraseScriptDevice> mpDocument;
  std::shared_ptr<void> mpCurrentPattern;
  std::shared_ptr<void> mpLastGoodPattern;
  std::shared_ptr<const TMotivixParameterSet> mpInputParameterSet;
  std::vector<TPhraseScriptParameterInfo> mDeclared;
  std::string mCompileError;
  std::string mRuntimeError;
  bool mHasRuntimeError = false;
  // The runtime error text last handed to the document, so that a script failing on every run
  // posts it once rather than on every block.
  char mPostedRuntimeError[kReportBufferSize] = {};
  bool mRuntimeErrorPosted = false;
  // Each parameter's value observable to its place in the list.
  std::unordered_map<const TObservable*, std::size_t> mParameterTable;
  std::vector<TInstrumentPhraseScriptParameter*> mParameters;
  // The parameters' identifiers in UTF-8, made when the list is taken (a list change makes new
  // parameters), so that passing a value converts no text.
  std::vector<std::string> mParameterIdentifiers;
  TObservableBang mChanged;
};
