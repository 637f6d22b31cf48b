#pragma once

// The theme tests' fixture: a resource folder of the test's own (default theme files and
// texture sets are written into it), the theme translator registered and a TSkinColors made
// after the test's files exist (MakeColors). The theme file pattern is put back afterwards.

#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/skin/SkinColorsTranslator.h"
#include "tests/app/AppTestSupport.h"
#include "tests/base/EnvironmentSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

class SkinColorsTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    mResources = SettingsFolder() + "resources/";
    std::filesystem::create_directories(mResources + "Skin");
    mResourceVariable = std::make_unique<TScopedVariable>(kResourceDirectoryVariable, mResources.c_str());
    RegisterSkinColorsTranslator();
  }

  void TearDown() override {
    TSkinColors::DestroyInstance();
    TSingleton<TSkin>::DestroyInstance();
    SetThemeFilePattern(TString(u"*.xml"));
    mResourceVariable.reset();
    AppFrameworkTest::TearDown();
  }

  TSkinColors& MakeColors() {
    TSkinColors* colours = TSkinColors::CreateInstance();
    colours->OnCreated();
    return *colours;
  }

  // A file below the resource folder, its folders made.
  void WriteResource(const std::string& relativePath, const std::string& text) {
    const std::filesystem::path path = mResources + relativePath;
    std::filesystem::create_directories(path.parent_path());
    WriteTextFile(path.string(), text);
  }

  // The twelve bitmaps of a texture set, but for the files left out.
  void WriteTextureSet(const std::string& name, const std::vector<std::string>& leftOut = {}) {
    for (const char* file : {"ButtonBlending.bmp", "RoundButtonBlending.bmp", "PressedRoundButtonBlending.bmp",
                             "PressedButtonBlending.bmp", "HScrollBarBlending.bmp", "VScrollBarBlending.bmp",
                             "HSliderBlending.bmp", "VSliderBlending.bmp", "PanelBlending.bmp",
                             "ControlBarBlending.bmp", "InnerBodyTexture.bmp", "BodyTexture.bmp"}) {
      if (std::find(leftOut.begin(), leftOut.end(), file) == leftOut.end()) {
        WriteResource("Skin/Textures/" + name + "/" + file, "BM");
      }
    }
  }

  // A theme document of the version with the elements given as XML.
  static std::string ThemeXml(int version, const std::string& elements) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SkinColors doc_version=\"" + std::to_string(version) +
           "\">" + elements + "</SkinColors>\n";
  }

  static void LoadXml(TSkinColors& colours, const std::string& xml) {
    colours.LoadFromXmlMemory(xml.data(), xml.size());
  }

  std::string mResources;

private:
  std::unique_ptr<TScopedVariable> mResourceVariable;
};

inline std::ostream& operator<<(std::ostream& stream, const TColor& colour) {
  return stream << "(" << colour.mRed << ", " << colour.mGreen << ", " << colour.mBlue << ")";
}
