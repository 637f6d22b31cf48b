#pragma once

// What the undo tests share: a state kind whose undo-file data is its own text (no XML) and
// whose restoring writes that text into a journal, a fixture with a private instance
// temporary folder, and the raw bytes of a file.

#include "base/instance/SystemGlobals.h"
#include "base/text/ReadableException.h"
#include "document/ClassNames.h"
#include "document/DocumentRoot.h"
#include "document/DocumentTypeRegistry.h"
#include "document/Maneuver.h"
#include "document/RestorableState.h"
#include "tests/document/DocumentTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// Restoring one writes "<text>" into Restored(); with mIntoTree it also notes whether the
// root was changing its own tree then ("<text> internal").
class TTextState : public TRestorableState {
public:
  TTextState() = default;
  TTextState(TUndoChain* chain, std::string text) : TRestorableState(chain), mText(std::move(text)) { InitTypeName(); }

  void Restore(TDocumentNode* root) override {
    std::string line = mText;
    if (root && root->IsDocumentRoot() && static_cast<TDocumentRoot*>(root)->IsChangingItsOwnTree()) {
      line += " internal";
    }
    Restored().push_back(line);
    if (sFailRestoring) {
      throw TReadableException(TString(u"restore refused"));
    }
  }
  void WriteData(std::vector<uint8_t>& bytes) override {
    if (sFailWriting) {
      throw TReadableException(TString(u"disk gone"));
    }
    bytes.assign(mText.begin(), mText.end());
  }
  void ReadData(const void* bytes, std::size_t count) override {
    mText.assign(static_cast<const char*>(bytes), count);
  }

  static std::vector<std::string>& Restored() {
    static std::vector<std::string> restored;
    return restored;
  }
  static std::vector<std::string> TakeRestored() { return std::exchange(Restored(), {}); }

  std::string mText;
  static inline bool sFailWriting = false;
  static inline bool sFailRestoring = false;
};

// A kind that the registry does not know: it is written, but reads back as no state.
class TUnregisteredTextState : public TTextState {
public:
  using TTextState::TTextState;
};

class UndoTest : public DocumentFrameworkTest {
protected:
  void SetUp() override {
    DocumentFrameworkTest::SetUp();
    char pattern[] = "/tmp/lumbo-undo-XXXXXX";
    mTemporaryFolder = ::mkdtemp(pattern);
    TSystemGlobals::Instance()->mTemporaryFolderPath = TString((mTemporaryFolder + "/").c_str());
    DeclareClassName(typeid(TTextState), TString(u"TTextState"));
    DeclareClassName(typeid(TUnregisteredTextState), TString(u"TUnregisteredTextState"));
    RegisterRestorableStateClass(TString(u"TTextState"),
                                 []() -> TPtr<TRestorableState> { return TPtr<TRestorableState>(new TTextState()); });
    TTextState::Restored().clear();
    TTextState::sFailWriting = false;
    TTextState::sFailRestoring = false;
  }
  void TearDown() override {
    TTextState::sFailWriting = false;
    TTextState::sFailRestoring = false;
    DocumentFrameworkTest::TearDown();
    std::filesystem::remove_all(mTemporaryFolder);
  }

  // The instance's temporary folder of the test, ending in '/'.
  std::string TemporaryFolder() const { return mTemporaryFolder + "/"; }

  // A maneuver of text states, one record per pair {undo, redo}.
  static TPtr<TManeuver> TextManeuver(const char* name, const std::vector<std::pair<std::string, std::string>>& records,
                                      TUndoChain* chain = nullptr) {
    const TPtr<TManeuver> maneuver(new TManeuver());
    maneuver->SetName(TString(name));
    for (const auto& [undo, redo] : records) {
      const TPtr<TActionRecord> record(new TActionRecord(TPtr<TRestorableState>(new TTextState(chain, undo))));
      record->SetRedoState(TPtr<TRestorableState>(new TTextState(chain, redo)));
      maneuver->Append(record);
    }
    return maneuver;
  }

  static std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  static void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

private:
  std::string mTemporaryFolder;
};

// The little-endian 32-bit integer, a string and a block of the undo file, for expected bytes.
inline void AppendInt32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<uint8_t>(value >> shift));
  }
}
inline void AppendCounted(std::vector<uint8_t>& bytes, const std::string& text) {
  AppendInt32(bytes, static_cast<uint32_t>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
}
