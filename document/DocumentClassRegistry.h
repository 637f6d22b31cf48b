#pragma once

// The registry of document node classes: it creates a node from a type name when a document
// is read, a node is cloned or an undo state brings a node back. The document framework's
// start-up creates it empty and registers the framework's own classes; the start-up code of
// every subsystem that defines document classes registers them next, by class name:
//
//   RegisterDocumentClass<TKorvaneSong>(TString(u"TKorvaneSong"));
//   RegisterDocumentClass<TDocumentList<TKeyBinding>>(TString(u"TDocumentList<TKeyBinding>"));
//
// The typed form also fixes the class's stored name (ClassNames.h) to the name given, so that
// the name written into files is the one registered, whatever the compiler calls the class.
//
// Keys are TypeKeyFromClassName of the class name (NamingRules.h); the first registration of a
// key stays. The registry is written during start-up and read afterwards from any thread; it is
// guarded all the same.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "document/ClassNames.h"

#include <cstdint>

class TDocumentNode;

using TDocumentNodeCreator = TPtr<TDocumentNode> (*)();

void RegisterDocumentClass(const TString& className, TDocumentNodeCreator creator);

template <class TNode>
void RegisterDocumentClass(const TString& className) {
  DeclareClassName(typeid(TNode), className);
  RegisterDocumentClass(className, []() -> TPtr<TDocumentNode> { return TPtr<TDocumentNode>(new TNode()); });
}

bool IsDocumentClassRegistered(const TString& className);

// Searches the type name itself, then its TypeKeyFromClassName, then its
// DocumentTypeNameFromClassName, and creates a node of the first class found; null when none
// is registered.
TPtr<TDocumentNode> CreateDocumentNodeOfType(const TString& typeName);
// The creator CreateDocumentNodeOfType would call, or null; with the registry's generation it
// was found in. The registry counts up its generation with every change, so a creator kept by
// its finder stays the one a search would find while DocumentClassRegistryGeneration() gives
// the same number (a list reading many elements of one class keeps it).
TDocumentNodeCreator FindDocumentNodeCreator(const TString& typeName, uint64_t& generation);
uint64_t DocumentClassRegistryGeneration();

void CreateDocumentClassRegistry();
void DestroyDocumentClassRegistry();
