#pragma once

// A skin folder of each test's own, with pictures written through FreeImage, and the headless
// graph port (no display: plain 32-bit surfaces) that loads them. The UI scale is the
// graph-port preference; changing it flushes the port's image caches as in the program.

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/surface/PixelCopySurface.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "app/platform/x11/SurfaceImpl.h"
#include "base/folders/KnownFolders.h"

#include "tests/app/AppTestSupport.h"
#include "tests/base/EnvironmentSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class SkinTest : public AppFrameworkTest {
protected:
  // The colour of a picture's pixel, and optionally its alpha.
  using TPixelFunction = std::function<TColor(int x, int y)>;
  using TAlphaFunction = std::function<int(int x, int y)>;

  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    mNoDisplay = std::make_unique<TScopedVariable>("DISPLAY", nullptr);
    mResources = SettingsFolder() + "resources/";
    std::filesystem::create_directories(mResources + "Skin/Icons");
    mResourceFolder = std::make_unique<TScopedVariable>(kResourceDirectoryVariable, mResources);
    ForgetKnownFolderCaches();
    RegisterGraphPort();
  }
  void TearDown() override {
    TGraphPort::DestroyInstance();
    TSurfaceImplGlobals::DestroyInstance();
    mResourceFolder.reset();
    mNoDisplay.reset();
    AppFrameworkTest::TearDown();
  }

  TGraphPortImpl& Port() { return static_cast<TGraphPortImpl&>(*TGraphPort::Instance()); }
  static void SetUIScale(TGraphPort::TScaleFactor factor) {
    TGraphPortPrefs::Instance()->mUIScaleFactor.SetValue(factor);
  }

  // A picture under the skin folder ("Icons/play.png"); the format follows the extension.
  std::string WriteSkinImage(const std::string& name, int width, int height, const TPixelFunction& pixel,
                             const TAlphaFunction& alpha = nullptr) {
    const std::string path = mResources + "Skin/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, alpha ? 32 : 24);
    for (int y = 0; y < height; ++y) {
      BYTE* line = FreeImage_GetScanLine(bitmap, height - 1 - y);
      for (int x = 0; x < width; ++x) {
        BYTE* bytes = line + x * (alpha ? 4 : 3);
        const TColor colour = pixel(x, y);
        bytes[FI_RGBA_RED] = BYTE(colour.mRed);
        bytes[FI_RGBA_GREEN] = BYTE(colour.mGreen);
        bytes[FI_RGBA_BLUE] = BYTE(colour.mBlue);
        if (alpha) {
          bytes[FI_RGBA_ALPHA] = BYTE(alpha(x, y));
        }
      }
    }
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.c_str());
    EXPECT_TRUE(FreeImage_Save(format, bitmap, path.c_str(), 0)) << path;
    FreeImage_Unload(bitmap);
    return path;
  }
  std::string WriteSolidSkinImage(const std::string& name, int width, int height, const TColor& colour) {
    return WriteSkinImage(name, width, height, [colour](int, int) { return colour; });
  }
  void WriteSkinBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(mResources + "Skin/" + name, std::ios::binary) << bytes;
  }

  // A locked target of the port's kind at the ratio, cleared to the colour.
  TPtr<TSurface> Target(int width, int height, const TRatio& ratio,
                        const TColor& ground = TColor(255, 255, 255)) {
    TPtr<TSurface> surface = Port().CreateOffscreenSurface({width, height}, 0, nullptr);
    surface->Fill(ground);
    surface->SetScaleRatio(ratio);
    surface->SetClipRect({0, 0, 100000, 100000});
    return surface;
  }
  static TColor PixelAt(const TSurface& surface, int x, int y) {
    return static_cast<const TPixelCopySurface&>(surface).GetPixelAt({x, y});
  }

  std::string mResources;
  std::unique_ptr<TScopedVariable> mNoDisplay;
  std::unique_ptr<TScopedVariable> mResourceFolder;
};
