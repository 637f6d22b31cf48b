#include "base/text/Base64.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using TBytes = std::vector<uint8_t>;

TBytes BytesOf(const std::string& text) { return TBytes(text.begin(), text.end()); }

std::string Encoded(const TBytes& bytes) {
  const std::vector<char> characters = Base64Encode(bytes);
  EXPECT_FALSE(characters.empty());
  EXPECT_EQ(characters.back(), 0) << "the result ends in a 0 character";
  return std::string(characters.data());
}

TBytes Decoded(const std::string& text) {
  return Base64Decode(std::span<const char>(text.data(), text.size()));
}

TEST(Base64Test, EncodesWithPaddingAndATerminator) {
  const struct {
    const char* mBytes;
    const char* mExpected;
  } cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"abcd", "YWJjZA=="},
      {"\xFF\xFE\xFD", "//79"},
      {"\xFB\xEF", "++8="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encoded(BytesOf(c.mBytes)), c.mExpected) << c.mBytes;
  }
  EXPECT_EQ(Base64Encode({}).size(), 1u);
}

TEST(Base64Test, DecodesLeniently) {
  const struct {
    const char* mName;
    std::string mText;
    std::string mExpected;
  } cases[] = {
      {"groups", "YWJj", "abc"},
      {"one padding", "YWI=", "ab"},
      {"two paddings", "YQ==", "a"},
      {"pending digits at the end are dropped", "YW", ""},
      {"line breaks are skipped", "YW\nJj", "abc"},
      {"CR LF are skipped", "YWJj\r\nYWJj\r\n", "abcabc"},
      {"everything after the first '=' is ignored", "YWI=YWJj", "ab"},
      {"'=' with one pending digit yields nothing", "YWJjY=", "abc"},
      {"characters outside the alphabet count as 0", "Y*==", "`"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decoded(c.mText), BytesOf(c.mExpected)) << c.mName;
  }
}

// The system's base64 tool on a file, with its options.
std::string RunBase64Tool(const std::string& options, const std::filesystem::path& input) {
  const std::string command = "base64 " + options + " '" + input.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  std::string output;
  char buffer[4096];
  for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
    output.append(buffer, n);
  }
  EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << command;
  return output;
}

TEST(Base64Test, AgreesWithTheBase64Tool) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lumbo-base64-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::mt19937 generator(20251119);
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{5},
        std::size_t{57}, std::size_t{58}, std::size_t{1000}, std::size_t{65537}}) {
    TBytes bytes(size);
    for (uint8_t& byte : bytes) {
      byte = static_cast<uint8_t>(generator());
    }
    const std::filesystem::path data = folder / "data.bin";
    std::ofstream(data, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Without line breaks the texts are equal.
    const std::string ours = Encoded(bytes);
    EXPECT_EQ(ours, RunBase64Tool("-w 0", data)) << size << " bytes";
    // The tool's wrapped form (76 columns, LF) decodes to the bytes.
    const std::string wrapped = RunBase64Tool("", data);
    EXPECT_EQ(Decoded(wrapped), bytes) << size << " bytes";
    // And the tool decodes ours.
    const std::filesystem::path text = folder / "data.b64";
    std::ofstream(text, std::ios::binary) << ours;
    EXPECT_EQ(BytesOf(RunBase64Tool("-d", text)), bytes) << size << " bytes";
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
