/*
 * Builds the upgrade steps of a document type, runs them on a parsed file and keeps the finished
 * translators in a process-wide map. While a step is being built, its processors collect in a
 * TXmlTranslator held apart from the committed steps, whereas its fix-up list already sits at the
 * back of the shared list vector. Commit and restart therefore have to keep both sides aligned by
 * index. A load runs steps on the XML tree first and fix-ups on the finished node later, both
 * picked by the same version number.
 */
#include "document/xml/DocumentTranslator.h"

#include "base/text/ReadableException.h"
#include "document/containers/FrameworkContainers.h"
#include "document/xml/XmlLibrary.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cassert>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

// Clamps before the cast: -1 converted straight to std::size_t would be a huge index and skip
// every step, whereas here it becomes 0 and runs them all.
std::size_t FirstIndex(int version) { return static_cast<std::size_t>(std::max(version, 0)); }

// Guards the optional and its map, not the translators that the map points to.
std::shared_mutex gTranslatorsLock;
std::optional<TStringHashMap<TPtr<TDocumentTranslator>>> gTranslators;

}  // namespace

// --- TXmlTranslator --------------------------------------------------------------------------

void TXmlTranslator::AddProcessor(const TPtr<TXmlProcessor>& processor) { mProcessors.push_back(processor); }

void TXmlTranslator::Apply(_xmlDoc* document) const {
  if (!document) {
    return;
  }
  // Declared before the context, so it is destroyed after the context has been freed.
  TXmlScope scope;
  const std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(document),
                                                                                 &xmlXPathFreeContext);
  if (!context) {
    throw TOutOfMemoryException();
  }
  context->node = reinterpret_cast<xmlNodePtr>(document);
  // Each processor sees the tree as the ones before it left it: after a rename, later paths must
  // use the new name.
  for (const TPtr<TXmlProcessor>& processor : mProcessors) {
    processor->Process(context.get());
  }
}

// --- TDocumentTranslator ---------------------------------------------------------------------

TDocumentTranslator::TDocumentTranslator() = default;

void TDocumentTranslator::AddTranslatorStep() {
  TPtr<TXmlTranslator> step = new TXmlTranslator();
  // An abandoned step leaves its list at the back, so that list is emptied and reused. With 2
  // committed steps and one abandoned, there are 3 lists before and after; adding another would
  // pair step 2 with the abandoned list.
  if (mStepUnderConstruction && mHasCurrentFixupList) {
    mFixupLists.back().clear();
  } else {
    mFixupLists.emplace_back();
  }
  mStepUnderConstruction = std::move(step);
  mHasCurrentFixupList = true;
}

void TDocumentTranslator::CommitStep() {
  if (!mStepUnderConstruction) {
    return;
  }
  mSteps.push_back(mStepUnderConstruction);
  mStepUnderConstruction = nullptr;
  // The list stays where it is and now belongs to the committed step. Clearing the flag makes the
  // next AddTranslatorStep append a new list instead of emptying this one.
  mHasCurrentFixupList = false;
}

void TDocumentTranslator::AddPostLoadFixup(TPostLoadFixup fixup) {
  assert(mHasCurrentFixupList && "a fix-up belongs to a begun step");
  // Still needed where NDEBUG removes the assert: back() would otherwise reach a committed step's
  // list, or an empty vector. A null function is dropped without an assert.
  if (mHasCurrentFixupList && fixup) {
    mFixupLists.back().push_back(fixup);
  }
}

void TDocumentTranslator::AddProcessor(const TPtr<TXmlProcessor>& processor) {
  assert(mStepUnderConstruction && "a processor belongs to a begun step");
  if (mStepUnderConstruction && processor) {
    mStepUnderConstruction->AddProcessor(processor);
  }
}

void TDocumentTranslator::AddNode(const TString& path, const TString& name, const TString& value) {
  AddProcessor(new TAddNodeXmlProcessor(path, name, value));
}

void TDocumentTranslator::RemoveNode(const TString& path) { AddProcessor(new TRemoveNodeXmlProcessor(path)); }

void TDocumentTranslator::DuplicateNode(const TString& path) {
  // The last two paths are relative to each match: the match itself is the source, its parent the
  // target.
  AddProcessor(new TCopyForEachNodeXmlProcessor(path, TString(u"."), TString(u"..")));
}

void TDocumentTranslator::MoveNode(const TString& nodesPath, const TString& targetPath) {
  AddProcessor(new TMoveNodeXmlProcessor(nodesPath, targetPath));
}

void TDocumentTranslator::MoveNodeForEach(const TString& forEachPath, const TString& nodesPath,
                                          const TString& targetPath) {
  AddProcessor(new TMoveForEachNodeXmlProcessor(forEachPath, nodesPath, targetPath));
}

void TDocumentTranslator::RenameNode(const TString& path, const TString& newName) {
  AddProcessor(new TRenameNodeXmlProcessor(path, newName));
}

void TDocumentTranslator::AddAttribute(const TString& path, const TString& attribute, const TString& value) {
  AddProcessor(new TAddAttributeXmlProcessor(path, attribute, value));
}

void TDocumentTranslator::DeleteAttribute(const TString& path, const TString& attribute) {
  AddProcessor(new TDeleteAttributeXmlProcessor(path, attribute));
}

void TDocumentTranslator::CopyNodeValue(const TString& sourcePath, const TString& targetPath) {
  AddProcessor(new TCopyNodeValueXmlProcessor(sourcePath, targetPath));
}

void TDocumentTranslator::ConvertNodeValue(const TString& path, TXmlValueConversion conversion) {
  AddProcessor(new TConvertNodeValueXmlProcessor(path, conversion));
}

void TDocumentTranslator::ChangeNodeValue(const TString& path, const TString& value) {
  AddProcessor(new TChangeNodeValueXmlProcessor(path, value));
}

void TDocumentTranslator::ChangeAttributeValue(const TString& path, const TString& attribute,
                                               const TString& value) {
  AddProcessor(new TChangeAttributeValueXmlProcessor(path, attribute, value));
}

bool TDocumentTranslator::ContinueTranslatorOf(const TString& otherTypeName) {
  const TPtr<TDocumentTranslator> other = FindDocumentTranslator(otherTypeName);
  // Continuing itself would append a translator's steps to themselves and double its version.
  if (!other || other.Get() == this) {
    return false;
  }
  // Both end up with the same sequence: the replaced type's steps, then this type's.
  std::vector<TPtr<TXmlTranslator>> steps = other->mSteps;
  steps.insert(steps.end(), mSteps.begin(), mSteps.end());
  std::vector<std::vector<TPostLoadFixup>> fixupLists = other->mFixupLists;
  // Joined in the same order as the steps, so the pairing holds as long as the other translator
  // has no uncommitted step. With 3 older and 2 own steps, own step 0 becomes step 3 and both
  // types report version 5.
  fixupLists.insert(fixupLists.end(), mFixupLists.begin(), mFixupLists.end());
  // Copied to the other translator before the moves below empty the local vectors. The step
  // objects themselves are shared by both.
  other->mSteps = steps;
  other->mFixupLists = fixupLists;
  mSteps = std::move(steps);
  mFixupLists = std::move(fixupLists);
  return true;
}

void TDocumentTranslator::ApplyStepsFrom(_xmlDoc* document, int version) const {
  // With 5 steps, version 3 applies steps 3 and 4. If a processor throws, the changes made so far
  // stay in the tree.
  for (std::size_t index = FirstIndex(version); index < mSteps.size(); ++index) {
    mSteps[index]->Apply(document);
  }
}

void TDocumentTranslator::RunPostLoadFixupsFrom(TDocumentNode& node, int version) const {
  // Takes the version the file had before its upgrade; the current version would select no
  // fix-ups.
  for (std::size_t index = FirstIndex(version); index < mFixupLists.size(); ++index) {
    for (const TPostLoadFixup fixup : mFixupLists[index]) {
      fixup(node);
    }
  }
}

int CurrentDocumentVersion(const TString& documentTypeName) {
  const TPtr<TDocumentTranslator> translator = FindDocumentTranslator(documentTypeName);
  // 0 also stands for a registered translator without committed steps.
  return translator ? translator->StepCount() : 0;
}

// --- the registry ----------------------------------------------------------------------------

void CreateDocumentTranslatorRegistry() {
  const std::unique_lock<std::shared_mutex> lock(gTranslatorsLock);
  // Replaces a map that already exists, so registration starts again from empty.
  gTranslators.emplace();
}

void DestroyDocumentTranslatorRegistry() {
  const std::unique_lock<std::shared_mutex> lock(gTranslatorsLock);
  gTranslators.reset();
}

void RegisterDocumentTranslator(const TString& documentTypeName,
                                const TPtr<TDocumentTranslator>& translator) {
  const std::unique_lock<std::shared_mutex> lock(gTranslatorsLock);
  if (gTranslators) {
    // emplace leaves an existing entry untouched, where assignment through operator[] would
    // replace it.
    gTranslators->emplace(documentTypeName, translator);
  }
}

TPtr<TDocumentTranslator> FindDocumentTranslator(const TString& documentTypeName) {
  const std::shared_lock<std::shared_mutex> lock(gTranslatorsLock);
  if (!gTranslators) {
    return TPtr<TDocumentTranslator>();
  }
  const auto hit = gTranslators->find(documentTypeName);
  // The returned pointer is made while the lock is held, so its reference keeps the translator
  // alive even if the registry is destroyed right afterwards.
  return hit != gTranslators->end() ? hit->second : TPtr<TDocumentTranslator>();
}
