#pragma once

// The settings folders of the instances a shell benchmark makes: a fresh folder below the
// temporary folder ($TMPDIR, else /tmp), as the test programs' folders are, which the
// configuration and data folders of the process then point into, and the shipped resources.
// The path of the folder made (the temporary folder itself when none could be made).

#include <stdlib.h>

#include <filesystem>
#include <string>

#ifndef LUMBO_BENCH_RESOURCE_DIR
#define LUMBO_BENCH_RESOURCE_DIR ""
#endif

inline std::string MakeBenchInstanceHome(const std::string& name) {
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  std::string folder = (temporary / (name + "-XXXXXX")).string();
  const std::string home = ::mkdtemp(folder.data()) ? folder : temporary.string();
  std::filesystem::create_directories(home + "/config");
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  ::setenv("LUMBO_RESOURCE_DIR", LUMBO_BENCH_RESOURCE_DIR, 1);
  return home;
}
