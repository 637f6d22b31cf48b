// Every skin file the code names is shipped in resources/Skin, which the installation copies
// whole: a view that asks for a missing picture shows none (or its window does not open), and
// the plug-in logs "Failed to load the resource file" where users look.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders of the checkout that hold no product code.
bool SkinFilesIsProductFolder(const fs::path& folder) {
  static const std::set<std::string> kOthers = {"tests", "bench", "fuzz", "tools", "resources",
                                                "docs",  "scripts", "cmake", "build"};
  const std::string name = folder.filename().string();
  return !name.empty() && name[0] != '.' && !kOthers.count(name) && fs::exists(folder / "CMakeLists.txt");
}

// The skin-relative name a string literal of the code stands for, or "" when it names no skin
// file: "Icons/…", "Logos/…" and "Cursors/…" as written, a cursor's bare "….cur" in the cursor
// folder, a texture's bare "…Blending.bmp" or "…Texture.bmp" in the shipped set.
std::string SkinFileOfLiteral(const std::string& literal) {
  const auto endsWith = [&literal](const std::string& end) {
    return literal.size() > end.size() && literal.compare(literal.size() - end.size(), end.size(), end) == 0;
  };
  if (!endsWith(".bmp") && !endsWith(".png") && !endsWith(".cur")) {
    return "";
  }
  for (const char* folder : {"Icons/", "Logos/", "Cursors/"}) {
    if (literal.rfind(folder, 0) == 0) {
      return literal;
    }
  }
  if (literal.find('/') != std::string::npos) {
    return "";
  }
  if (endsWith(".cur")) {
    return "Cursors/" + literal;
  }
  if (endsWith("Blending.bmp") || endsWith("Texture.bmp")) {
    return "Textures/Default/" + literal;
  }
  return "";
}

// Every skin file named by a string literal of the product's sources, with a file that names it.
std::map<std::string, std::string> SkinFilesTheCodeNames() {
  std::map<std::string, std::string> names;
  for (const fs::directory_entry& top : fs::directory_iterator(LUMBO_SOURCE_DIR)) {
    if (!top.is_directory() || !SkinFilesIsProductFolder(top.path())) {
      continue;
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) {
        continue;
      }
      std::ifstream file(entry.path());
      const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      // A literal ends at a quote after the extension; it starts at the quote before.
      for (std::size_t end = text.find('"'); end != std::string::npos; end = text.find('"', end + 1)) {
        if (end < 4 || text[end - 4] != '.') {
          continue;
        }
        const std::size_t start = text.rfind('"', end - 1);
        if (start == std::string::npos || text.find('\n', start) < end) {
          continue;
        }
        const std::string name = SkinFileOfLiteral(text.substr(start + 1, end - start - 1));
        if (!name.empty()) {
          names.emplace(name, fs::relative(entry.path(), LUMBO_SOURCE_DIR).string());
        }
      }
    }
  }
  return names;
}

TEST(SkinFilesTest, EveryFileTheCodeNamesIsShipped) {
  const fs::path skin = fs::path(LUMBO_SOURCE_DIR) / "resources" / "Skin";
  const std::map<std::string, std::string> names = SkinFilesTheCodeNames();
  // The icons of the editor's pages, the scroll arrows, the cursors and the texture set at least.
  ASSERT_GT(names.size(), 150u) << "the scan found too few names";
  for (const auto& [name, source] : names) {
    EXPECT_TRUE(fs::is_regular_file(skin / name)) << "resources/Skin/" << name << " is missing (named in " << source
                                                  << ")";
  }
}

// The scan itself, on the kinds of literal it meets.
TEST(SkinFilesTest, ALiteralNamesASkinFileByItsFolderOrKind) {
  const std::pair<const char*, const char*> cases[] = {
      {"Icons/ArrowUp.bmp", "Icons/ArrowUp.bmp"},
      {"Logos/Badge.png", "Logos/Badge.png"},
      {"Busy.cur", "Cursors/Busy.cur"},
      {"ButtonBlending.bmp", "Textures/Default/ButtonBlending.bmp"},
      {"BodyTexture.bmp", "Textures/Default/BodyTexture.bmp"},
      {"Skin/Fonts/Config.xml", ""},
      {"/home/me/Picture.png", ""},
      {"Win.bmp", ""},
      {".bmp", ""},
  };
  for (const auto& [literal, expected] : cases) {
    EXPECT_EQ(SkinFileOfLiteral(literal), expected) << literal;
  }
}

}  // namespace
