#pragma once

// The names of the XML form of documents, derived from the program's own class and member
// names. All rules work on UTF-16 text and are case-sensitive unless said otherwise.
//
//   DocumentTypeNameFromClassName  "TKorvaneSong" -> "KorvaneSong",
//                                  "TOuter::TInner" -> "Outer.Inner",
//                                  "TDocumentList<TDocumentByteBag>" -> "DocumentList_of_DocumentByteBag_"
//     the first "T" goes, then "::T" -> ".", "<T" -> "_of_", ">" -> "_". Root elements,
//     element names of list elements of several classes, and the type name of a binding.
//   TypeKeyFromClassName           "TDocumentList<TDocumentByteBag>" -> "DocumentList<DocumentByteBag>"
//     the first "T" goes, then "::T" -> ".", "<T" -> "<". Keys of the class registry, "type"
//     attributes (TDocumentNode::DocumentTypeName).
//   ItemNameFromListName           "Samples" -> "Sample", "Entries" -> "Entry",
//                                  "PatternSequence" -> "Pattern", "DeviceList" -> "Device",
//                                  "SelectedIndices" -> "SelectedIndex", "Data" -> "DataItem",
//                                  "data" -> "data_item"
//     the element name of the items of a list; see the rules in NamingRules.cpp.
//   MemberNameToElementName        "mName" -> "Name", "mpTracks" -> "Tracks", "mGains[3]" -> "Gain3"
//     the element name of a registered member: "mp" or else the first "m" goes (every member
//     name starts with one of them; "Items" gives "Ites").
//   AttributeNameFromMemberName    "mIndex" -> "index", "mSampleName" -> "sample_name",
//                                  "mGain3" -> "gain_3"
//
// Every member registration goes through these rules, so each keeps a cache of its results
// for the process (created by the framework start-up; without one the results are computed
// each time). The caches are guarded: nodes are built on the GUI thread and on the file
// threads that load documents.

#include "base/text/String.h"

TString DocumentTypeNameFromClassName(const TString& className);
TString TypeKeyFromClassName(const TString& className);
TString ItemNameFromListName(const TString& listName);
TString MemberNameToElementName(const TString& memberName);
TString AttributeNameFromMemberName(const TString& memberName);

// The element name of a member of a class, worked out once per class rather than for every
// node the constructor makes (a file of many elements makes as many nodes): the first use
// applies MemberNameToElementName to the member's own name, and the result stays for the
// process, the rule being fixed. It is never destroyed: static destructors run after the
// library's unload, when its allocator no longer frees.
//
//   AddObservableMember(mGain, LUMBO_MEMBER_ELEMENT_NAME(mGain), kXmlReadWrite);  // "Gain"
#define LUMBO_MEMBER_ELEMENT_NAME(member)                                                        \
  ([]() -> const TString& {                                                                      \
    static const TString* const lumboElementName =                                               \
        new TString(MemberNameToElementName(TString(u"" #member)));                              \
    return *lumboElementName;                                                                    \
  }())

// Framework start-up and finalisation: the five caches are made empty or destroyed.
void CreateNamingRuleCaches();
void DestroyNamingRuleCaches();
