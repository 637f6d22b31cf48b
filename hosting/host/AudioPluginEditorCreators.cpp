/*
 * Holds one process-wide function pointer for each kind of editor, null until something is
 * installed. Installing stores the pointer, replacing an earlier one, and the lookup returns
 * whatever is there, so a caller has to test for null before calling through it. The atomics let
 * installation and lookup run on different threads without a data race.
 */
#include "hosting/host/AudioPluginEditorCreators.h"

#include <atomic>

namespace {

std::atomic<TVstEditorCreator> gVstEditorCreator{nullptr};
std::atomic<TVst3EditorCreator> gVst3EditorCreator{nullptr};
std::atomic<TRemoteEditorCreator> gRemoteEditorCreator{nullptr};
std::atomic<TGenericEditorCreator> gGenericEditorCreator{nullptr};

}  // namespace

void InstallVstEditorCreator(TVstEditorCreator creator) { gVstEditorCreator.store(creator); }

TVstEditorCreator InstalledVstEditorCreator() { return gVstEditorCreator.load(); }

void InstallVst3EditorCreator(TVst3EditorCreator creator) { gVst3EditorCreator.store(creator); }

TVst3EditorCreator InstalledVst3EditorCreator() { return gVst3EditorCreator.load(); }

void InstallRemoteEditorCreator(TRemoteEditorCreator creator) { gRemoteEditorCreator.store(creator); }

TRemoteEditorCreator InstalledRemoteEditorCreator() { return gRemoteEditorCreator.load(); }

void InstallGenericEditorCreator(TGenericEditorCreator creator) { gGenericEditorCreator.store(creator); }

TGenericEditorCreator InstalledGenericEditorCreator() { return gGenericEditorCreator.load(); }
