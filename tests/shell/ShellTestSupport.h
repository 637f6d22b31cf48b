#pragma once

// What the shell's tests share: one instance's document framework, song model classes, player
// preferences and file handler, as the instance's start-up makes them; the GUI role on the
// test's thread, as a host call gives it; a log of its own that the test reads back; and the
// counting of the chunks' temporary files.

#include "base/log/Log.h"
#include "document/DocumentClassRegistry.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/song/LumboSong.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "views/files/FileHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

class PluginInstanceTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    mGuiRole.emplace(kThreadRoleGui);
    RegisterDocumentClass<TInstrumentParameterMapping>(TString(u"TInstrumentParameterMapping"));
    TFileHandler::CreateInstance()->OnCreated();
    mLogFolder = TemporaryFolder() + "log/";
    TLog::TOptions options;
    options.mOverwrite = true;
    options.mConsoleEcho = false;
    options.mWriteHeader = false;
    TLog::SetInstance(new TLog(TDirectory(TString(mLogFolder.c_str())), TString(u"Log.txt"), options));
  }
  void TearDown() override {
    PumpUntilIdle();
    TLog::SetInstance(nullptr);
    TFileHandler::DestroyInstance();
    mGuiRole.reset();
    SongTest::TearDown();
  }

  // Everything logged so far.
  std::string LogText() const {
    std::ifstream file(mLogFolder + "Log.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // The chunk files ("*.xkvi") left in the instance's temporary folder.
  int TemporaryChunkFileCount() const {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TemporaryFolder())) {
      count += entry.path().extension() == ".xkvi" ? 1 : 0;
    }
    return count;
  }

  // The bytes in a file of the test's temporary folder, for the outside tools.
  std::string WrittenBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = TemporaryFolder() + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::string InstrumentXml(TDocumentNode& instrument) {
    std::vector<uint8_t> bytes;
    instrument.SaveToXmlMemory(bytes, 0);
    return std::string(bytes.begin(), bytes.end());
  }

private:
  std::optional<TScopedThreadRole> mGuiRole;
  std::string mLogFolder;
};
