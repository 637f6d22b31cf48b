#pragma once

// Document translators: the numbered upgrade steps of one document type.
//
// Step i upgrades a document of version i to version i + 1, so the number of steps is the
// type's current version, the "doc_version" of every document saved. A step is a list of XML
// upgrade processors (XmlProcessor.h) applied to the parsed file before the document is read,
// and a list of post-load fix-ups called with the document node after it was read. Loading a
// document of version v applies the steps v, v + 1, ... to the last (ApplyStepsFrom), reads
// the document, then calls the fix-ups of the same steps (RunPostLoadFixupsFrom).
//
// A translator is built at start-up, always in the same pattern, and registered under the
// type name (RegisterDocumentTranslator below):
//
//   TPtr<TDocumentTranslator> translator = new TDocumentTranslator();
//   translator->AddTranslatorStep();                       // version 0 -> 1
//   translator->RenameNode(u"//Devices/Device/Bypass", u"IsBypassed");
//   translator->AddPostLoadFixup(&RecountVoices);
//   translator->CommitStep();
//   translator->AddTranslatorStep();                       // 1 -> 2: only raises the version
//   translator->CommitStep();
//   RegisterDocumentTranslator(u"InstrumentDocument", translator);
//
// Threads: built and registered on the thread that runs the start-up, never changed after
// registration (ContinueTranslatorOf runs before the newer translator is registered); from
// then on only read, from whichever thread loads documents.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"
#include "document/xml/XmlProcessor.h"

#include <vector>

struct _xmlDoc;
class TDocumentNode;

// A function called with the loaded document node after the document was read.
using TPostLoadFixup = void (*)(TDocumentNode& node);

// One upgrade step's processors, in the order they run.
class TXmlTranslator : public TReferenceCountable {
public:
  void AddProcessor(const TPtr<TXmlProcessor>& processor);
  const std::vector<TPtr<TXmlProcessor>>& Processors() const { return mProcessors; }

  // Runs every processor in order in one XPath context of the document, whose context node is
  // the document itself (relative paths start there). A processor's TReadableException ends
  // the step and passes on; the context is freed on every path.
  void Apply(_xmlDoc* document) const;

private:
  std::vector<TPtr<TXmlProcessor>> mProcessors;
};

class TDocumentTranslator : public TReferenceCountable {
public:
  TDocumentTranslator();

  // ---- building
  // A new empty step becomes the step under construction, with a new empty fix-up list. A step
  // begun before and not committed is dropped together with its fix-up list, so that fix-up
  // list i always belongs to step i.
  void AddTranslatorStep();
  // Appends the step under construction to the steps and ends its construction; nothing when
  // no step was begun.
  void CommitStep();
  // Appends the function to the fix-ups of the step under construction.
  void AddPostLoadFixup(TPostLoadFixup fixup);

  // Appends a processor of any kind to the step under construction. Adding without a begun
  // step is a programming error (asserted; the processor is dropped).
  void AddProcessor(const TPtr<TXmlProcessor>& processor);
  // Processor adders: each makes its processor and appends it to the step under construction.
  void AddNode(const TString& path, const TString& name, const TString& value);
  void RemoveNode(const TString& path);
  // Appends a deep copy of every match as the last child of the match's parent.
  void DuplicateNode(const TString& path);
  void MoveNode(const TString& nodesPath, const TString& targetPath);
  void MoveNodeForEach(const TString& forEachPath, const TString& nodesPath, const TString& targetPath);
  void RenameNode(const TString& path, const TString& newName);
  void AddAttribute(const TString& path, const TString& attribute, const TString& value);
  void DeleteAttribute(const TString& path, const TString& attribute);
  void CopyNodeValue(const TString& sourcePath, const TString& targetPath);
  void ConvertNodeValue(const TString& path, TXmlValueConversion conversion);
  void ChangeNodeValue(const TString& path, const TString& value);
  void ChangeAttributeValue(const TString& path, const TString& attribute, const TString& value);

  // For a type that replaces an older type name: this translator's steps and fix-up lists
  // become those registered under the other name followed by its own, and the registered
  // translator's become its own followed by this one's former ones, so that files of either
  // name upgrade through all steps and both names report the same version. Called right after
  // building this translator and before registering it. The other name must be registered;
  // when it is not (a programming error), nothing changes and the answer is false.
  bool ContinueTranslatorOf(const TString& otherTypeName);

  // ---- reading
  // The current version of the type: the number of committed steps.
  int StepCount() const { return static_cast<int>(mSteps.size()); }
  const TPtr<TXmlTranslator>& Step(int index) const { return mSteps[static_cast<std::size_t>(index)]; }
  int FixupListCount() const { return static_cast<int>(mFixupLists.size()); }

  // Applies the steps numbered `version` to the last, in order, to a parsed document of that
  // version. A version below 0 counts as 0; one at or past the step count applies nothing.
  // Throws the TReadableException of the first failing processor.
  void ApplyStepsFrom(_xmlDoc* document, int version) const;
  // Calls the fix-ups of the lists numbered `version` to the last, list by list and in the
  // order they were added, with the document node that was read. Same version rule.
  void RunPostLoadFixupsFrom(TDocumentNode& node, int version) const;

private:
  std::vector<TPtr<TXmlTranslator>> mSteps;
  std::vector<std::vector<TPostLoadFixup>> mFixupLists;
  TPtr<TXmlTranslator> mStepUnderConstruction;
  // Whether the last fix-up list belongs to the step under construction.
  bool mHasCurrentFixupList = false;
};

// The current version of the document type: the step count of the translator registered under
// the name, 0 when none is.
int CurrentDocumentVersion(const TString& documentTypeName);

// Translators by document type name (compared exactly). The first registration of a name
// stays. Null when none is registered, or outside the framework's lifetime: the registry lives
// from InitDocumentFramework, which creates it, to FinalizeDocumentFramework, which destroys it
// (document/DocumentTypeRegistry.h). Registration and look-up are guarded.
void RegisterDocumentTranslator(const TString& documentTypeName, const TPtr<TDocumentTranslator>& translator);
TPtr<TDocumentTranslator> FindDocumentTranslator(const TString& documentTypeName);
void CreateDocumentTranslatorRegistry();
void DestroyDocumentTranslatorRegistry();
