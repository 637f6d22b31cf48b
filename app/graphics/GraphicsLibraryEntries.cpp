// The entry points of FreeImage, libpng, FreeType and fontconfig that the graphics layer and
// the windowing start-up call, defined here as forwarders to the libraries opened by the first
// of those calls (see base/platform/OptionalLibrary.h): they draw and read images and text only
// once a plug-in instance shows its editor, and a host's scan of the plug-in never does, while
// these libraries and the image codecs' libraries they need would otherwise be mapped and
// relocated at every load. The plug-in library links with --as-needed (shell/CMakeLists.txt),
// so the libraries these forwarders replace are not named among those the loader maps with it.
// A program that calls them itself (the tests) still links them; these calls then reach the
// same loaded libraries. Without a library, its functions answer null, zero or false, and an
// error (FreeType's, fontconfig's "no match") where 0 would mean success.

#include "base/platform/OptionalLibrary.h"

#include <FreeImage.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include <png.h>

#include <cstdlib>

// Result, name, parameters, arguments; by the library that exports them.
#define LUMBO_FREEIMAGE_FUNCTIONS(X)                                                                             \
  X(FIBITMAP*, FreeImage_Allocate, (int width, int height, int bpp, unsigned red, unsigned green, unsigned blue), \
    (width, height, bpp, red, green, blue))                                                                       \
  X(void, FreeImage_CloseMemory, (FIMEMORY * stream), (stream))                                                  \
  X(FIBITMAP*, FreeImage_ConvertTo16Bits555, (FIBITMAP * dib), (dib))                                            \
  X(FIBITMAP*, FreeImage_ConvertTo16Bits565, (FIBITMAP * dib), (dib))                                            \
  X(FIBITMAP*, FreeImage_ConvertTo24Bits, (FIBITMAP * dib), (dib))                                               \
  X(FIBITMAP*, FreeImage_ConvertTo32Bits, (FIBITMAP * dib), (dib))                                               \
  X(void, FreeImage_DeInitialise, (), ())                                                                        \
  X(unsigned, FreeImage_GetBPP, (FIBITMAP * dib), (dib))                                                         \
  X(BYTE*, FreeImage_GetBits, (FIBITMAP * dib), (dib))                                                           \
  X(unsigned, FreeImage_GetBlueMask, (FIBITMAP * dib), (dib))                                                    \
  X(FREE_IMAGE_COLOR_TYPE, FreeImage_GetColorType, (FIBITMAP * dib), (dib))                                      \
  X(unsigned, FreeImage_GetGreenMask, (FIBITMAP * dib), (dib))                                                   \
  X(unsigned, FreeImage_GetHeight, (FIBITMAP * dib), (dib))                                                      \
  X(FREE_IMAGE_TYPE, FreeImage_GetImageType, (FIBITMAP * dib), (dib))                                            \
  X(unsigned, FreeImage_GetPitch, (FIBITMAP * dib), (dib))                                                       \
  X(unsigned, FreeImage_GetRedMask, (FIBITMAP * dib), (dib))                                                     \
  X(BYTE*, FreeImage_GetScanLine, (FIBITMAP * dib, int scanline), (dib, scanline))                               \
  X(unsigned, FreeImage_GetWidth, (FIBITMAP * dib), (dib))                                                       \
  X(void, FreeImage_Initialise, (BOOL localPluginsOnly), (localPluginsOnly))                                     \
  X(FIBITMAP*, FreeImage_Load, (FREE_IMAGE_FORMAT format, const char* path, int flags), (format, path, flags))  \
  X(FIBITMAP*, FreeImage_LoadFromMemory, (FREE_IMAGE_FORMAT format, FIMEMORY* stream, int flags),               \
    (format, stream, flags))                                                                                     \
  X(FIMEMORY*, FreeImage_OpenMemory, (BYTE * data, DWORD size), (data, size))                                    \
  X(BOOL, FreeImage_Save, (FREE_IMAGE_FORMAT format, FIBITMAP* dib, const char* path, int flags),               \
    (format, dib, path, flags))                                                                                  \
  X(BOOL, FreeImage_SeekMemory, (FIMEMORY * stream, long offset, int origin), (stream, offset, origin))          \
  X(void, FreeImage_SetOutputMessage, (FreeImage_OutputMessageFunction function), (function))                    \
  X(void, FreeImage_Unload, (FIBITMAP * dib), (dib))

// As with every function list here, an entry is expanded three times: as a look-up in the
// constructor, as a member of the entries, and as the forwarder itself, so a function is added or
// removed in one place. Parameters and arguments stand in parentheses of their own, so that their
// commas do not split the macro argument, and the arguments must repeat the parameter names in
// order. png_sig_cmp, png_set_longjmp_fn, png_error and png_longjmp are left out and written by
// hand further down.
#define LUMBO_GRAPHICS_PNG_FUNCTIONS(X) \
  X(png_infop, png_create_info_struct, (png_const_structrp a0), (a0)) \
  X(png_structp, png_create_read_struct, (png_const_charp a0, png_voidp a1, png_error_ptr a2, png_error_ptr a3), (a0, a1, a2, a3)) \
  X(png_structp, png_create_write_struct, (png_const_charp a0, png_voidp a1, png_error_ptr a2, png_error_ptr a3), (a0, a1, a2, a3)) \
  X(void, png_destroy_read_struct, (png_structpp a0, png_infopp a1, png_infopp a2), (a0, a1, a2)) \
  X(void, png_destroy_write_struct, (png_structpp a0, png_infopp a1), (a0, a1)) \
  X(png_uint_32, png_get_IHDR, (png_const_structrp a0, png_const_inforp a1, png_uint_32 * a2, png_uint_32 * a3, int * a4, int * a5, int * a6, int * a7, int * a8), (a0, a1, a2, a3, a4, a5, a6, a7, a8)) \
  X(png_uint_32, png_get_bKGD, (png_const_structrp a0, png_inforp a1, png_color_16p * a2), (a0, a1, a2)) \
  X(png_byte, png_get_channels, (png_const_structrp a0, png_const_inforp a1), (a0, a1)) \
  X(png_voidp, png_get_error_ptr, (png_const_structrp a0), (a0)) \
  X(png_uint_32, png_get_gAMA, (png_const_structrp a0, png_const_inforp a1, double * a2), (a0, a1, a2)) \
  X(png_voidp, png_get_io_ptr, (png_const_structrp a0), (a0)) \
  X(size_t, png_get_rowbytes, (png_const_structrp a0, png_const_inforp a1), (a0, a1)) \
  X(png_uint_32, png_get_user_height_max, (png_const_structrp a0), (a0)) \
  X(png_uint_32, png_get_user_width_max, (png_const_structrp a0), (a0)) \
  X(png_uint_32, png_get_valid, (png_const_structrp a0, png_const_inforp a1, png_uint_32 a2), (a0, a1, a2)) \
  X(void, png_read_end, (png_structrp a0, png_inforp a1), (a0, a1)) \
  X(void, png_read_image, (png_structrp a0, png_bytepp a1), (a0, a1)) \
  X(void, png_read_info, (png_structrp a0, png_inforp a1), (a0, a1)) \
  X(void, png_read_update_info, (png_structrp a0, png_inforp a1), (a0, a1)) \
  X(void, png_set_IHDR, (png_const_structrp a0, png_inforp a1, png_uint_32 a2, png_uint_32 a3, int a4, int a5, int a6, int a7, int a8), (a0, a1, a2, a3, a4, a5, a6, a7, a8)) \
  X(void, png_set_PLTE, (png_structrp a0, png_inforp a1, png_const_colorp a2, int a3), (a0, a1, a2, a3)) \
  X(void, png_set_bKGD, (png_const_structrp a0, png_inforp a1, png_const_color_16p a2), (a0, a1, a2)) \
  X(void, png_set_compression_level, (png_structrp a0, int a1), (a0, a1)) \
  X(void, png_set_expand_gray_1_2_4_to_8, (png_structrp a0), (a0)) \
  X(void, png_set_filler, (png_structrp a0, png_uint_32 a1, int a2), (a0, a1, a2)) \
  X(void, png_set_gAMA, (png_const_structrp a0, png_inforp a1, double a2), (a0, a1, a2)) \
  X(void, png_set_gray_to_rgb, (png_structrp a0), (a0)) \
  X(int, png_set_interlace_handling, (png_structrp a0), (a0)) \
  X(void, png_set_packing, (png_structrp a0), (a0)) \
  X(void, png_set_palette_to_rgb, (png_structrp a0), (a0)) \
  X(void, png_set_read_fn, (png_structrp a0, png_voidp a1, png_rw_ptr a2), (a0, a1, a2)) \
  X(void, png_set_strip_16, (png_structrp a0), (a0)) \
  X(void, png_set_tRNS, (png_structrp a0, png_inforp a1, png_const_bytep a2, int a3, png_const_color_16p a4), (a0, a1, a2, a3, a4)) \
  X(void, png_set_tRNS_to_alpha, (png_structrp a0), (a0)) \
  X(void, png_set_write_fn, (png_structrp a0, png_voidp a1, png_rw_ptr a2, png_flush_ptr a3), (a0, a1, a2, a3)) \
  X(void, png_write_end, (png_structrp a0, png_inforp a1), (a0, a1)) \
  X(void, png_write_image, (png_structrp a0, png_bytepp a1), (a0, a1)) \
  X(void, png_write_info, (png_structrp a0, png_const_inforp a1), (a0, a1)) \
  X(void, png_write_row, (png_structrp a0, png_const_bytep a1), (a0, a1))

// These return nothing, or a value whose zero already says no: FT_Get_Char_Index answers 0 for a
// character the face has no glyph for, so the plain zero fallback reads correctly. A function that
// returns FT_Error belongs in the next list instead.
#define LUMBO_GRAPHICS_FREETYPE_FUNCTIONS(X) \
  X(void, FT_Done_Glyph, (FT_Glyph a0), (a0)) \
  X(FT_UInt, FT_Get_Char_Index, (FT_Face a0, FT_ULong a1), (a0, a1)) \
  X(void, FT_Glyph_Get_CBox, (FT_Glyph a0, FT_UInt a1, FT_BBox * a2), (a0, a1, a2)) \
  X(void, FT_Stroker_Done, (FT_Stroker a0), (a0)) \
  X(void, FT_Stroker_Set, (FT_Stroker a0, FT_Fixed a1, FT_Stroker_LineCap a2, FT_Stroker_LineJoin a3, FT_Fixed a4), (a0, a1, a2, a3, a4))

// For an FT_Error 0 is success, so the plain zero fallback would turn a failure into a success:
// FT_Init_FreeType would report 0 although no FT_Library had been made, and the caller would go on
// with an unset handle. These entries are therefore expanded with a forwarder of their own, which
// answers an error.
#define LUMBO_GRAPHICS_FREETYPE_ERROR_FUNCTIONS(X) \
  X(FT_Error, FT_Done_Face, (FT_Face a0), (a0)) \
  X(FT_Error, FT_Done_FreeType, (FT_Library a0), (a0)) \
  X(FT_Error, FT_Get_Glyph, (FT_GlyphSlot a0, FT_Glyph * a1), (a0, a1)) \
  X(FT_Error, FT_Get_Kerning, (FT_Face a0, FT_UInt a1, FT_UInt a2, FT_UInt a3, FT_Vector * a4), (a0, a1, a2, a3, a4)) \
  X(FT_Error, FT_Glyph_Stroke, (FT_Glyph * a0, FT_Stroker a1, FT_Bool a2), (a0, a1, a2)) \
  X(FT_Error, FT_Glyph_To_Bitmap, (FT_Glyph * a0, FT_Render_Mode a1, const FT_Vector * a2, FT_Bool a3), (a0, a1, a2, a3)) \
  X(FT_Error, FT_Init_FreeType, (FT_Library * a0), (a0)) \
  X(FT_Error, FT_Load_Char, (FT_Face a0, FT_ULong a1, FT_Int32 a2), (a0, a1, a2)) \
  X(FT_Error, FT_New_Face, (FT_Library a0, const char * a1, FT_Long a2, FT_Face * a3), (a0, a1, a2, a3)) \
  X(FT_Error, FT_Set_Char_Size, (FT_Face a0, FT_F26Dot6 a1, FT_F26Dot6 a2, FT_UInt a3, FT_UInt a4), (a0, a1, a2, a3, a4)) \
  X(FT_Error, FT_Set_Pixel_Sizes, (FT_Face a0, FT_UInt a1, FT_UInt a2), (a0, a1, a2)) \
  X(FT_Error, FT_Stroker_New, (FT_Library a0, FT_Stroker * a1), (a0, a1))

// Zero means failure here by itself: a null pattern, set or configuration, or FcFalse. FcFontMatch
// and FcFontSort also report through an FcResult pointer, but it is the null they return that
// tells a caller there is nothing to use.
#define LUMBO_GRAPHICS_FONTCONFIG_FUNCTIONS(X) \
  X(FcBool, FcCharSetAddChar, (FcCharSet * a0, FcChar32 a1), (a0, a1)) \
  X(FcCharSet *, FcCharSetCreate, (), ()) \
  X(void, FcCharSetDestroy, (FcCharSet * a0), (a0)) \
  X(FcBool, FcCharSetHasChar, (const FcCharSet * a0, FcChar32 a1), (a0, a1)) \
  X(void, FcConfigDestroy, (FcConfig * a0), (a0)) \
  X(FcBool, FcConfigSubstitute, (FcConfig * a0, FcPattern * a1, FcMatchKind a2), (a0, a1, a2)) \
  X(void, FcDefaultSubstitute, (FcPattern * a0), (a0)) \
  X(FcPattern *, FcFontMatch, (FcConfig * a0, FcPattern * a1, FcResult * a2), (a0, a1, a2)) \
  X(void, FcFontSetDestroy, (FcFontSet * a0), (a0)) \
  X(FcFontSet *, FcFontSort, (FcConfig * a0, FcPattern * a1, FcBool a2, FcCharSet ** a3, FcResult * a4), (a0, a1, a2, a3, a4)) \
  X(FcConfig *, FcInitLoadConfigAndFonts, (), ()) \
  X(FcBool, FcPatternAddCharSet, (FcPattern * a0, const char * a1, const FcCharSet * a2), (a0, a1, a2)) \
  X(FcBool, FcPatternAddInteger, (FcPattern * a0, const char * a1, int a2), (a0, a1, a2)) \
  X(FcBool, FcPatternAddString, (FcPattern * a0, const char * a1, const FcChar8 * a2), (a0, a1, a2)) \
  X(FcPattern *, FcPatternCreate, (), ()) \
  X(void, FcPatternDestroy, (FcPattern * a0), (a0))

// Kept apart because FcResultMatch is 0: a zero fallback would claim that a value was found. The
// last parameter counts only after FcResultMatch, so a caller must test the result before it reads
// the value.
#define LUMBO_GRAPHICS_FONTCONFIG_RESULT_FUNCTIONS(X) \
  X(FcResult, FcPatternGetCharSet, (const FcPattern * a0, const char * a1, int a2, FcCharSet ** a3), (a0, a1, a2, a3)) \
  X(FcResult, FcPatternGetInteger, (const FcPattern * a0, const char * a1, int a2, int * a3), (a0, a1, a2, a3)) \
  X(FcResult, FcPatternGetString, (const FcPattern * a0, const char * a1, int a2, FcChar8 ** a3), (a0, a1, a2, a3))

namespace {

// One object holds all four libraries with their entry points, so the first forwarded call sets up
// all of them, whichever library it is meant for. Each library is an object of its own, and every
// entry point is looked up in the one that exports it.
struct TGraphicsLibraryEntries {
  // The default member initialisers run before this body, so the library objects exist and the
  // pointers written by hand below are null when the look-ups start to fill them.
  TGraphicsLibraryEntries() {
    // The list and the library must belong together. FreeType and fontconfig have two lists each,
    // looked up in the same library object: those lists are split by what the forwarder answers
    // without the library, not by where the function lives.
    LUMBO_OPTIONAL_LOOK_UP_IN(mFreeImage, LUMBO_FREEIMAGE_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mPng, LUMBO_GRAPHICS_PNG_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mFreeType, LUMBO_GRAPHICS_FREETYPE_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mFreeType, LUMBO_GRAPHICS_FREETYPE_ERROR_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mFontconfig, LUMBO_GRAPHICS_FONTCONFIG_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mFontconfig, LUMBO_GRAPHICS_FONTCONFIG_RESULT_FUNCTIONS)
    mPng.LookUp(png_sig_cmp, "png_sig_cmp");
    // Inside the constructor the plain name means the member, which hides the global function of
    // the same name defined further down. Pointer and string are paired by hand here, and the
    // string must spell the exported C symbol exactly, as the compiler compares the two nowhere.
    mPng.LookUp(png_set_longjmp_fn, "png_set_longjmp_fn");
    // This one and png_longjmp are looked up like the others; what sets them apart is that their
    // forwarders may not return.
    mPng.LookUp(png_error, "png_error");
    mPng.LookUp(png_longjmp, "png_longjmp");
  }

  // The number after .so is the major version of the library's binary interface. The calls are
  // compiled against the signatures and types of the headers included above, so a name with
  // another major version needs the matching headers too.
  TOptionalLibrary mFreeImage{"libfreeimage.so.3"};
  TOptionalLibrary mPng{"libpng16.so.16"};
  TOptionalLibrary mFreeType{"libfreetype.so.6"};
  TOptionalLibrary mFontconfig{"libfontconfig.so.1"};
  // Declares the pointers the look-ups fill, each under the name of its function, because the
  // forwarder macros reach an entry as OptionalEntries().name.
  LUMBO_FREEIMAGE_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_GRAPHICS_PNG_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_GRAPHICS_FREETYPE_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_GRAPHICS_FREETYPE_ERROR_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_GRAPHICS_FONTCONFIG_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_GRAPHICS_FONTCONFIG_RESULT_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  decltype(&::png_sig_cmp) png_sig_cmp = nullptr;
  // decltype takes the pointer type from png.h without calling or linking the function, so the
  // type follows the header. The leading :: is needed because the member bears the same name as
  // the function it points to.
  decltype(&::png_set_longjmp_fn) png_set_longjmp_fn = nullptr;
  // Null stands for an entry point that is not available; the forwarders of png_error and
  // png_longjmp test for it themselves.
  decltype(&::png_error) png_error = nullptr;
  decltype(&::png_longjmp) png_longjmp = nullptr;
};

// Opened by the first call.
LUMBO_OPTIONAL_ENTRIES(TGraphicsLibraryEntries)

}  // namespace

// For FT_Done_Face this makes "FT_Error FT_Done_Face(FT_Face a0)", which calls the looked-up entry
// with (a0) or answers FT_Err_Cannot_Open_Resource, a non-zero code. The braces turn the
// enumerator into an FT_Error, the type the function returns.
#define LUMBO_GRAPHICS_FREETYPE_ERROR_FORWARDER(result, name, parameters, arguments) \
  result name parameters { return OptionalEntry(OptionalEntries().name, FT_Error{FT_Err_Cannot_Open_Resource}) arguments; }
// The same shape as the FreeType forwarder: without fontconfig, FcPatternGetInteger answers
// FcResultNoMatch, as if the pattern did not hold the property, and callers take the path they
// need for such patterns anyway.
#define LUMBO_GRAPHICS_FONTCONFIG_RESULT_FORWARDER(result, name, parameters, arguments) \
  result name parameters { return OptionalEntry(OptionalEntries().name, FcResultNoMatch) arguments; }
extern "C" {
// C linkage gives the forwarders the very symbols that calls compiled against the library headers
// ask for. Those headers are included above, so an entry whose result or parameters differ from
// the real declaration is refused by the compiler. libpng may leave a call by a long jump to the
// caller's setjmp, across the forwarder's frame, so a forwarder must not hold an object whose
// destructor has work to do.
LUMBO_FREEIMAGE_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
LUMBO_GRAPHICS_PNG_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
LUMBO_GRAPHICS_FREETYPE_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
LUMBO_GRAPHICS_FREETYPE_ERROR_FUNCTIONS(LUMBO_GRAPHICS_FREETYPE_ERROR_FORWARDER)
LUMBO_GRAPHICS_FONTCONFIG_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
LUMBO_GRAPHICS_FONTCONFIG_RESULT_FUNCTIONS(LUMBO_GRAPHICS_FONTCONFIG_RESULT_FORWARDER)

// Without libpng no signature matches.
int png_sig_cmp(png_const_bytep signature, size_t start, size_t count) {
  // png_sig_cmp answers 0 for a match, so the fallback has to be non-zero; with the usual zero
  // every file would pass for a PNG.
  return OptionalEntry(OptionalEntries().png_sig_cmp, 1)(signature, start, count);
}

// The jump buffer libpng keeps for the caller's setjmp; without libpng no structure exists to
// keep one, and the caller has no structure to ask with.
jmp_buf* png_set_longjmp_fn(png_structrp png, png_longjmp_ptr jump, size_t size) {
  // The png_jmpbuf macro of png.h expands to a call of this function and dereferences the answer,
  // which is null without the library. A caller must therefore check the structure from
  // png_create_read_struct or png_create_write_struct, null in that case too, before its setjmp.
  return OptionalEntry(OptionalEntries().png_set_longjmp_fn)(png, jump, size);
}

// These two never return: without libpng there is no structure to report on, so they are not
// reached; should one be, the process ends as libpng would end it without a jump buffer.
void png_error(png_const_structrp png, png_const_charp message) {
  // The usual forwarder would not do: libpng declares this function as one that does not return,
  // and returning from such a function is undefined behaviour. So the entry is tested here, and
  // the path without one ends in abort.
  if (const auto report = OptionalEntries().png_error) {
    // With libpng loaded, control leaves from here, through the error handler of the structure or
    // libpng's own.
    report(png, message);
  }
  // Gives the path without an entry point an end that does not return, as the declaration
  // promises.
  std::abort();
}

// Jumps to the setjmp of the caller with the given value, using the jump buffer kept in the
// structure; error handlers call it to leave a failed read or write.
void png_longjmp(png_const_structrp png, int value) {
  // Tested by hand for the same reason as in png_error.
  if (const auto jump = OptionalEntries().png_longjmp) {
    jump(png, value);
  }
  std::abort();
}
}
#undef LUMBO_GRAPHICS_FONTCONFIG_RESULT_FORWARDER
#undef LUMBO_GRAPHICS_FREETYPE_ERROR_FORWARDER
