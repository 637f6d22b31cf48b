#pragma once

// The MIDI files of the import tests: Debian's csvmidi writes them from the CSV texts of
// tests/data/formats/midi/, and midicsv reads them back for the check that the files hold
// what their texts say. Damaged files are made by patching the bytes of those.

#include "tests/formats/documents/DocumentFilesTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

inline std::string MidiFixtureCsvPath(const std::string& name) {
  return std::string(LUMBO_TEST_DATA_DIR) + "/formats/midi/" + name + ".csv";
}

// csvmidi writes the fixture's file at the path; false when it did not.
inline bool WriteMidiFixture(const std::string& name, const std::string& path) {
  return RunDocumentTool({"csvmidi", MidiFixtureCsvPath(name), path}, nullptr) == 0;
}

inline std::vector<uint8_t> MidiFileBytes(const std::string& path) {
  const std::string text = DocumentFileBytes(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

inline void WriteMidiFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The records of a CSV text as midicsv writes them: comments and blank lines left out, the
// spaces after the commas gone, and the octal escapes of quoted texts ("\251") as the bytes
// they stand for.
inline std::vector<std::string> MidiCsvRecords(const std::string& text) {
  std::vector<std::string> records;
  for (const std::string& line : DocumentToolLines(text)) {
    if (line.empty() || line[0] == '#' || line[0] == ';') {
      continue;
    }
    std::string record;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted && c == '\\' && i + 3 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '3') {
        record += static_cast<char>(std::stoi(line.substr(i + 1, 3), nullptr, 8));
        i += 3;
        continue;
      } else if (!quoted && c == ' ') {
        continue;
      }
      record += c;
    }
    records.push_back(record);
  }
  return records;
}
