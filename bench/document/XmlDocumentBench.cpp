// Loading and saving a document of 100,000 nodes in the generic XML form, against libxml2
// parsing and writing the same file bare, in the same run. Each note node has three members
// (a number, a float and a name), so the file holds 400,000 elements. The ratios are the cost
// of the walks between the binding tree and the library's tree: making and finding the
// members, their texts and notifications, and on loading the creation of every node.
//
//   BM_LoadDocument / BM_ParseFileBare: the document read from the file / the file parsed
//     (the library's tree freed again: that is what its parse costs a reader)
//   BM_DestroyLoadedDocument: the loaded document let go, which the load does not time
//   BM_ParseReadTree: the file parsed into the read tree a load reads from (XmlReadTree.h)
//   BM_SaveDocument / BM_WriteFileBare: the document written to the file / the parsed tree of
//     the same file written again
//   BM_BuildAndWriteBare: the same tree built element by element with libxml2 and written,
//     what the save does without a document

#include "base/globals/GlobalStorage.h"
#include "bench/support/BenchTemporaryFile.h"
#include "base/core/WeakPtr.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentList.h"
#include "document/DocumentTypeRegistry.h"
#include "document/NamingRules.h"
#include "document/ObservableValue.h"
#include "document/xml/XmlLibrary.h"
#include "document/xml/XmlReadTree.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <memory>
#include <string>

class TBenchNote : public TDocumentNode {
public:
  TBenchNote() {
    AddObservableMember(mPitch, LUMBO_MEMBER_ELEMENT_NAME(mPitch), kXmlReadWrite | kUndoable);
    AddObservableMember(mVelocity, LUMBO_MEMBER_ELEMENT_NAME(mVelocity), kXmlReadWrite | kUndoable);
    AddObservableMember(mName, LUMBO_MEMBER_ELEMENT_NAME(mName), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TObservableBaseType<int> mPitch;
  TObservableBaseType<float> mVelocity;
  TObservableBaseType<TString> mName;
};

class TBenchSong : public TDocumentNode {
public:
  TBenchSong() : mpNotes(new TDocumentList<TBenchNote>()) {
    AddObservableMember(mTitle, LUMBO_MEMBER_ELEMENT_NAME(mTitle), kXmlReadWrite | kUndoable);
    AddNodeMember(mpNotes.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpNotes), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TObservableBaseType<TString> mTitle;
  TPtr<TDocumentList<TBenchNote>> mpNotes;
};

namespace {

constexpr int kNoteCount = 100000;

// The thread system and the document framework as the plug-in's start-up brings them up; the
// benchmark thread is the GUI thread.
class TFramework {
public:
  TFramework() {
    SetThreadSystemRunning(true);
    TThreadManager::CreateInstance()->OnCreated();
    TThreadCommunicator::CreateInstance()->OnCreated();
    TCommandPoolGlobals::CreateInstance()->OnCreated();
    if (!WeakReferenceRegistryExists()) {
      CreateWeakReferenceRegistry();
    }
    InitDocumentFramework();
    RegisterDocumentClass<TBenchNote>(TString(u"TBenchNote"));
  }
};

TFramework& Framework() {
  static TFramework framework;
  return framework;
}

TString Path(const std::string& path) { return TString(path.c_str(), TString::kEncodingUtf8); }

TPtr<TBenchSong> MakeSong() {
  Framework();
  TPtr<TBenchSong> song(new TBenchSong());
  song->mTitle.SetValue(TString(u"Benchmark"));
  for (int i = 0; i < kNoteCount; ++i) {
    TPtr<TBenchNote> note(new TBenchNote());
    note->mPitch.SetValue(36 + i % 60);
    note->mVelocity.SetValue(static_cast<float>(i % 128) / 127.0f);
    note->mName.SetValue(TString((std::string("Note ") + std::to_string(i)).c_str(), TString::kEncodingUtf8));
    song->mpNotes->AppendNode(note.Get());
  }
  return song;
}

// The file every benchmark reads or writes again, written once by the document.
const std::string& SongFile() {
  static const TBenchTemporaryFile file("xml-bench", "song.xml");
  static const bool written = [] {
    MakeSong()->SaveToXmlFile(Path(file.Path()), 0);
    return true;
  }();
  (void)written;
  return file.Path();
}

void BM_LoadDocument(benchmark::State& state) {
  const TString path = Path(SongFile());
  for (auto _ : state) {
    state.PauseTiming();
    TPtr<TBenchSong> song(new TBenchSong());
    state.ResumeTiming();
    song->LoadFromXmlFile(path);
    benchmark::DoNotOptimize(song->mpNotes->Count());
    state.PauseTiming();
    song = nullptr;
    state.ResumeTiming();
  }
}

void BM_DestroyLoadedDocument(benchmark::State& state) {
  const TString path = Path(SongFile());
  for (auto _ : state) {
    state.PauseTiming();
    TPtr<TBenchSong> song(new TBenchSong());
    song->LoadFromXmlFile(path);
    state.ResumeTiming();
    song = nullptr;
  }
}

void BM_ParseFileBare(benchmark::State& state) {
  const std::string& path = SongFile();
  for (auto _ : state) {
    const TLibraryDocument document(xmlReadFile(path.c_str(), nullptr, kXmlParseOptions));
    benchmark::DoNotOptimize(document.get());
  }
}

void BM_ParseReadTree(benchmark::State& state) {
  const TString path = Path(SongFile());
  for (auto _ : state) {
    const TXmlScope scope;
    TXmlReadTree tree;
    benchmark::DoNotOptimize(tree.ParseFile(path));
  }
}

void BM_SaveDocument(benchmark::State& state) {
  const TPtr<TBenchSong> song = MakeSong();
  const TBenchTemporaryFile saved("xml-bench", "saved.xml");
  const TString path = Path(saved.Path());
  for (auto _ : state) {
    song->SaveToXmlFile(path, 0);
  }
}

void BM_WriteFileBare(benchmark::State& state) {
  const TLibraryDocument document(xmlReadFile(SongFile().c_str(), nullptr, kXmlParseOptions));
  const TBenchTemporaryFile bare("xml-bench", "bare.xml");
  for (auto _ : state) {
    benchmark::DoNotOptimize(xmlSaveFormatFileEnc(bare.Path().c_str(), document.get(), "UTF-8", 1));
  }
}

void BM_BuildAndWriteBare(benchmark::State& state) {
  const TBenchTemporaryFile built("xml-bench", "built.xml");
  const std::string& path = built.Path();
  const auto text = [](const char* s) { return reinterpret_cast<const xmlChar*>(s); };
  for (auto _ : state) {
    const TLibraryDocument document(xmlNewDoc(text("1.0")));
    xmlNode* root = xmlNewDocNode(document.get(), nullptr, text("BenchSong"), nullptr);
    xmlDocSetRootElement(document.get(), root);
    xmlSetProp(root, text("doc_version"), text("0"));
    xmlNewTextChild(root, nullptr, text("Title"), text("Benchmark"));
    xmlNode* notes = xmlNewChild(root, nullptr, text("Notes"), nullptr);
    char buffer[32];
    for (int i = 0; i < kNoteCount; ++i) {
      xmlNode* note = xmlNewChild(notes, nullptr, text("Note"), nullptr);
      std::snprintf(buffer, sizeof buffer, "%d", 36 + i % 60);
      xmlNewTextChild(note, nullptr, text("Pitch"), text(buffer));
      std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(static_cast<float>(i % 128) / 127.0f));
      xmlNewTextChild(note, nullptr, text("Velocity"), text(buffer));
      std::snprintf(buffer, sizeof buffer, "Note %d", i);
      xmlNewTextChild(note, nullptr, text("Name"), text(buffer));
    }
    benchmark::DoNotOptimize(xmlSaveFormatFileEnc(path.c_str(), document.get(), "UTF-8", 1));
  }
}

BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DestroyLoadedDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseFileBare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseReadTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteFileBare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildAndWriteBare)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
