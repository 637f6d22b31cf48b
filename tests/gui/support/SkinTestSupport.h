#pragma once

// The skin tests' fixture: the theme's fixture with the headless graph port (no display, plain
// 32-bit surfaces) counting the image files it decodes, role fonts from the skin's font
// configuration and faces (tests/support/TestUserFolders.h), the shipped icons and logos,
// texture sets written as grey BMP files, and the shipped "Default" set copied into the test's
// resource folder.

#include "app/graphics/fonts/FontEngine.h"
#include "app/graphics/fonts/FontResolution.h"
#include "app/graphics/surface/PixelCopySurface.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "app/platform/x11/SurfaceImpl.h"
#include "base/folders/KnownFolders.h"
#include "tests/gui/support/SkinColorsTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/TestUserFolders.h"

#include <FreeImage.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class TSkinTestGraphPort : public TGraphPortImpl {
public:
  int Decodes() const { return DecodeCount(); }
};

class SkinTest : public SkinColorsTest {
protected:
  void SetUp() override {
    SkinColorsTest::SetUp();
    StartWindowing();
    mNoDisplay = std::make_unique<TScopedVariable>("DISPLAY", nullptr);
    TestEnvironment::InstallSkinFonts(mResources);
    CopyShippedSkinPictures(mResources);
    ForgetFontConfiguration();
    ForgetKnownFolderCaches();
    InitFontEngine();
    TGraphPort::CreateInstanceOf<TSkinTestGraphPort>()->OnCreated();
    mColours = &MakeColors();
  }
  void TearDown() override {
    TSingleton<TSkin>::DestroyInstance();
    TSingleton<TFontEngine>::DestroyInstance();
    TGraphPort::DestroyInstance();
    ForgetFontConfiguration();
    mNoDisplay.reset();
    SkinColorsTest::TearDown();
  }

  TSkinTestGraphPort& Port() { return static_cast<TSkinTestGraphPort&>(*TGraphPort::Instance()); }

  // A grey BMP below the resource folder; the grey of each pixel from the function.
  void WriteGreyBmp(const std::string& relativePath, int width, int height, const std::function<int(int, int)>& grey) {
    const std::filesystem::path path = mResources + relativePath;
    std::filesystem::create_directories(path.parent_path());
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
    for (int y = 0; y < height; ++y) {
      BYTE* line = FreeImage_GetScanLine(bitmap, height - 1 - y);
      for (int x = 0; x < width; ++x) {
        const BYTE value = BYTE(grey(x, y));
        line[x * 3 + FI_RGBA_RED] = line[x * 3 + FI_RGBA_GREEN] = line[x * 3 + FI_RGBA_BLUE] = value;
      }
    }
    EXPECT_TRUE(FreeImage_Save(FIF_BMP, bitmap, path.c_str(), 0)) << path;
    FreeImage_Unload(bitmap);
  }
  // The twelve bitmaps of a set as grey gradients, but for the files left out.
  void WriteGreyTextureSet(const std::string& name, const std::vector<std::string>& leftOut = {}) {
    for (const char* file : {"ButtonBlending.bmp", "RoundButtonBlending.bmp", "PressedRoundButtonBlending.bmp",
                             "PressedButtonBlending.bmp", "HScrollBarBlending.bmp", "VScrollBarBlending.bmp",
                             "HSliderBlending.bmp", "VSliderBlending.bmp", "PanelBlending.bmp",
                             "ControlBarBlending.bmp", "InnerBodyTexture.bmp", "BodyTexture.bmp"}) {
      if (std::find(leftOut.begin(), leftOut.end(), file) == leftOut.end()) {
        WriteGreyBmp("Skin/Textures/" + name + "/" + file, 8, 8, [](int x, int y) { return 64 + 16 * ((x + y) % 8); });
      }
    }
  }
  // The set that ships with the program.
  void CopyShippedDefaultSet() {
    const std::filesystem::path target = mResources + "Skin/Textures/Default";
    std::filesystem::create_directories(target);
    std::filesystem::copy(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Textures/Default", target,
                          std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
  }
  // The shipped arrow icons that every scroll bar loads.
  void CopyShippedScrollBarArrows() { ::CopyShippedScrollBarArrows(mResources); }
  void UseTextureSet(const char16_t* name) {
    mColours->mTextureSet.SetValue(TString(name));
    TSkin::Current()->LoadTextures();
  }

  // A cleared surface of the port's kind, of the logical size at the scale n / 8.
  TPtr<TSurface> Canvas(int width, int height, int scaleNumerator = 8, const TColor& ground = TColor(200, 200, 200)) {
    TPtr<TSurface> surface =
        Port().CreateOffscreenSurface({width * scaleNumerator / 8, height * scaleNumerator / 8}, 0, nullptr);
    surface->Fill(ground);
    surface->SetScaleRatio({scaleNumerator, 8});
    return surface;
  }
  static TColor PixelAt(const TSurface& surface, int x, int y) {
    return static_cast<const TPixelCopySurface&>(surface).GetPixelAt({x, y});
  }

  TSkinColors* mColours = nullptr;

private:
  std::unique_ptr<TScopedVariable> mNoDisplay;
};
