#pragma once

// What the file handler tests share: the song model's fixture with the instance's file
// handler (its doors opening what the test registers), a folder for fixture files, byte files
// written there, and zip archives made with the archive writer.

#include "base/files/Directory.h"
#include "formats/zip/ZipArchive.h"
#include "tests/model/SongTestSupport.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "views/files/FileHandler.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

class FileHandlerTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    char pattern[] = "/tmp/lumbo-file-handler-XXXXXX";
    mFolder = std::string(::mkdtemp(pattern)) + "/";
    TFileHandler::CreateInstance()->OnCreated();
    Handler().SetDoors(RegisteredEditorDoors());
    TFileHandler::SetPluginMode(true);
  }
  void TearDown() override {
    TFileHandler::DestroyInstance();
    TFileHandler::SetPluginMode(true);
    TFileHandler::SetSampleRead(nullptr);
    TFileHandler::SetSleep(nullptr);
    std::filesystem::remove_all(mFolder);
    SongTest::TearDown();
  }

  static TFileHandler& Handler() { return *TFileHandler::Instance(); }
  TDirectory Folder() const { return TDirectory(TString(mFolder.c_str())); }
  std::string PathOf(const std::string& name) const { return mFolder + name; }

  // A file of the given bytes in the test folder (sub-folders made).
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path(mFolder + name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A zip archive with the entries in the test folder.
  void WriteArchive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) const {
    TZipArchive archive(TString((mFolder + name).c_str()));
    ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
    for (const auto& [entryName, content] : entries) {
      TZipEntryRecord record;
      record.SetName(TString(entryName.c_str()));
      ASSERT_TRUE(archive.BeginEntry(record, 6, TString()));
      ASSERT_TRUE(archive.WriteEntryData(content.data(), content.size()));
      ASSERT_TRUE(archive.EndEntry());
    }
    archive.Close();
  }

  std::string mFolder;
};
