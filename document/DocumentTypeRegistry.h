#pragma once

// The document framework's process-wide registries and its start-up.
//
// InitDocumentFramework runs once per process, in the API start-up of the first live plug-in
// instance, before any subsystem registers its document classes; FinalizeDocumentFramework
// runs in the API finalisation when the last instance goes. In between live: the class-name
// cache (ClassNames.h), the caches of the naming rules (NamingRules.h), the class registry
// (DocumentClassRegistry.h), the registry of document translators (xml/DocumentTranslator.h),
// the registry of restorable-state kinds below, and the XML library's set-up
// (xml/XmlLibrary.h). Both run on the thread that performs the API start-up and finalisation;
// the registries are read from the GUI and file threads and are guarded.
//
// The finalisation releases what the framework made but never runs the XML library's global
// clean-up: the library's process-wide state is shared with the host and other plug-ins.

#include "base/core/Ptr.h"
#include "base/text/String.h"

class TDocumentNode;
class TRestorableState;

// Defined in DocumentFrameworkLifetime.cpp, above every registry and class they set up.
void InitDocumentFramework();
void FinalizeDocumentFramework();

// The registries of this header (the restorable-state kinds, the shared texts), made and
// released by the start-up and the finalisation.
void CreateDocumentTypeRegistries();
void DestroyDocumentTypeRegistries();

// The stored class name (ClassNames.h) of the node's run-time class; for null, "TDocumentNode".
// Type names of bindings, type keys, list element names and undo states start from it.
TString DynamicTypeNameOf(const TDocumentNode* node);

// Restorable-state kinds by class name ("TObservableState"): each creates a state without a
// chain. The first registration of a name stays; an unknown kind gives null.
using TRestorableStateCreator = TPtr<TRestorableState> (*)();
void RegisterRestorableStateClass(const TString& className, TRestorableStateCreator creator);
TPtr<TRestorableState> CreateRestorableStateOfKind(const TString& className);

// Texts the pattern model shares: a single space, and a backslash followed by a space. Empty
// outside the framework's lifetime.
TString SingleSpaceText();
TString EscapedSpaceText();
