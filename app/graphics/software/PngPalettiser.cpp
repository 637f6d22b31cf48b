/*
 * Reduces a PNG to 256 RGBA colours and writes it back as an 8-bit palette PNG, from bytes to
 * bytes or from file to file. The source is decoded to 8-bit RGBA rows whatever its colour type, a
 * neural network learns the 256 colours from a sample of the pixels, and each pixel is then
 * written as the index of its nearest colour. One TPngContext serves both libpng passes as source,
 * destination and store for the error text. A libpng error jumps back to the setjmp of the running
 * helper, which returns a status; the exception is thrown only after the libpng structures are
 * destroyed.
 */
#include "app/graphics/software/PngPalettiser.h"

#include "base/text/ReadableException.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// ---- NeuQuant, four channels (red, green, blue, alpha), 256 neurons

constexpr int kNetSize = 256;
// How many times the learning rate and the radius shrink during one run of Learn, unless there are
// fewer samples than this.
constexpr int kCycles = 100;
// Components carry 4 fractional bits while learning, so a byte of 200 is held as 3200 and small
// corrections are not lost to integer division.
constexpr int kNetBiasShift = 4;
constexpr int kIntBiasShift = 16;
constexpr int kIntBias = 1 << kIntBiasShift;
constexpr int kGammaShift = 10;
constexpr int kBetaShift = 10;
// A win adds 64 to a neuron's frequency and, by kBetaGamma, takes 65536 from its bias. Contest
// shifts the bias right by 12, so one win costs 16 distance units, which is one byte level of one
// component.
constexpr int kBeta = kIntBias >> kBetaShift;
constexpr int kBetaGamma = kIntBias << (kGammaShift - kBetaShift);
// 32 neurons to start with. It also sizes mRadiusPower, so the radius may shrink but must not
// grow.
constexpr int kInitialRadius = kNetSize >> 3;
constexpr int kRadiusBiasShift = 6;
constexpr int kRadiusBias = 1 << kRadiusBiasShift;
constexpr int kRadiusDecrease = 30;
constexpr int kAlphaBiasShift = 10;
constexpr int kInitialAlpha = 1 << kAlphaBiasShift;
constexpr int kRadBiasShift = 8;
constexpr int kRadBias = 1 << kRadBiasShift;
constexpr int kAlphaRadBias = 1 << (kAlphaBiasShift + kRadBiasShift);
// Candidate strides through the image, in pixels. A prime that does not divide the data size
// reaches all the pixels before it repeats one.
constexpr int kPrimes[4] = {499, 491, 487, 503};

// Component order of a neuron: red, green, blue, alpha, then its index before sorting.
enum { kRed, kGreen, kBlue, kAlpha, kIndex };

// The calls must come in this order: Learn, Unbias, BuildIndex, Nearest. Component gives palette
// entry i only between Unbias and BuildIndex, because before that the values are still scaled by
// 16 and afterwards the rows are sorted by green.
class TNeuQuant {
public:
  // Keeps the pointer without copying, so the pixels must stay in place until Learn has returned.
  TNeuQuant(const uint8_t* pixels, std::size_t byteCount, int sampleFactor)
      : mPixels(pixels), mByteCount(byteCount), mSampleFactor(sampleFactor) {
    for (int i = 0; i < kNetSize; ++i) {
      // The neurons start on a diagonal from 0 to 255 in all four components: neuron 100 starts at
      // 1600, which is 100 scaled by 16.
      const int value = (i << (kNetBiasShift + 8)) / kNetSize;
      for (int c = 0; c < 4; ++c) {
        mNetwork[i][c] = value;
      }
      mFrequency[i] = kIntBias / kNetSize;
      mBias[i] = 0;
    }
  }

  // Moves the neurons towards sampled pixels: the winner of each contest by the current rate, its
  // neighbours in index order by less. Large steps come first and small ones last, so the network
  // spreads out before it settles. Data shorter than one pixel leaves the starting diagonal.
  void Learn() {
    if (mByteCount < 4) {
      return;
    }
    const int alphaDecrease = 30 + (mSampleFactor - 1) / 3;
    const std::size_t samplePixels = mByteCount / (4 * static_cast<std::size_t>(mSampleFactor));
    std::size_t delta = samplePixels / kCycles;
    // Fewer than 100 samples would give 0, and the modulo below would divide by it.
    if (delta == 0) {
      delta = 1;
    }
    int alpha = kInitialAlpha;
    int radius = kInitialRadius * kRadiusBias;
    int rad = radius >> kRadiusBiasShift;
    if (rad <= 1) {
      rad = 0;
    }
    FillRadiusPowers(rad, alpha);
    // The last prime is the fallback and is taken untested when the other three all divide the
    // data size.
    std::size_t step = 4 * static_cast<std::size_t>(kPrimes[3]);
    for (int p = 0; p < 3; ++p) {
      if (mByteCount % kPrimes[p] != 0) {
        step = 4 * static_cast<std::size_t>(kPrimes[p]);
        break;
      }
    }
    // Brings the stride below the data size, so that one subtraction is enough to wrap the
    // position. With 4 pixels (16 bytes) the stride 1996 becomes 12 and the positions run 0, 12,
    // 8, 4. Stride and size are both multiples of 4, so a sample starts on a red byte.
    step %= mByteCount;
    std::size_t position = 0;
    for (std::size_t i = 1; i <= samplePixels; ++i) {
      const uint8_t* pixel = mPixels + position;
      const int sample[4] = {pixel[0] << kNetBiasShift, pixel[1] << kNetBiasShift,
                             pixel[2] << kNetBiasShift, pixel[3] << kNetBiasShift};
      const int winner = Contest(sample);
      AlterSingle(alpha, winner, sample);
      if (rad != 0) {
        AlterNeighbours(rad, winner, sample);
      }
      position += step;
      if (position >= mByteCount) {
        position -= mByteCount;
      }
      // For 512 x 512 pixels the sample factor is 2, giving 131072 samples and a drop every 1310.
      // The first drop takes the rate from 1024 to 990 and the radius from 2048 to 1980, that is
      // from 32 neurons to 30.
      if (i % delta == 0) {
        alpha -= alpha / alphaDecrease;
        radius -= radius / kRadiusDecrease;
        rad = radius >> kRadiusBiasShift;
        // A radius of 1 would reach no neighbour, since the bounds in AlterNeighbours are
        // exclusive. Zero skips that call and leaves FillRadiusPowers nothing to divide.
        if (rad <= 1) {
          rad = 0;
        }
        FillRadiusPowers(rad, alpha);
      }
    }
  }

  // Rounds the components back to bytes; the palette entry i is then neuron i.
  void Unbias() {
    for (int i = 0; i < kNetSize; ++i) {
      for (int c = 0; c < 4; ++c) {
        mNetwork[i][c] = std::clamp((mNetwork[i][c] + (1 << (kNetBiasShift - 1))) >> kNetBiasShift, 0, 255);
      }
      // Sorting moves whole rows, so the index travels with its colour and Nearest can still name
      // the palette entry.
      mNetwork[i][kIndex] = i;
    }
  }

  uint8_t Component(int neuron, int component) const { return static_cast<uint8_t>(mNetwork[neuron][component]); }

  // Sorts the neurons by green and builds the green index of the search.
  void BuildIndex() {
    // A selection sort that fills the index as it goes. The entry for a green value in use points
    // to the middle of its run, and unused values point to the next higher neuron. If the first
    // four greens are 0 and the fifth is 10, entry 0 becomes 2 and entries 1 to 9 become 4. Green
    // values index the table directly, so they must already be bytes.
    int previous = 0;
    int start = 0;
    for (int i = 0; i < kNetSize; ++i) {
      int smallest = i;
      int smallestValue = mNetwork[i][kGreen];
      for (int j = i + 1; j < kNetSize; ++j) {
        if (mNetwork[j][kGreen] < smallestValue) {
          smallest = j;
          smallestValue = mNetwork[j][kGreen];
        }
      }
      if (smallest != i) {
        std::swap(mNetwork[i], mNetwork[smallest]);
      }
      if (smallestValue != previous) {
        mGreenIndex[previous] = (start + i) >> 1;
        for (int j = previous + 1; j < smallestValue; ++j) {
          mGreenIndex[j] = i;
        }
        previous = smallestValue;
        start = i;
      }
    }
    mGreenIndex[previous] = (start + kNetSize - 1) >> 1;
    for (int j = previous + 1; j < 256; ++j) {
      mGreenIndex[j] = kNetSize - 1;
    }
  }

  // The first index of the nearest neuron to an RGBA pixel.
  int Nearest(const uint8_t* pixel) const {
    // Distances are sums of four absolute differences, so they can reach 1020. Opaque white
    // against a network of all-zero entries exceeds this bound and ends in the full scan below.
    int bestDistance = 1000;
    int best = -1;
    const int green = pixel[kGreen];
    int up = mGreenIndex[green];
    int down = up - 1;
    // Walks outwards from the green index in both directions. The rows are sorted by green and the
    // green difference alone is a lower bound of the distance, so a direction ends once that
    // difference reaches the best distance found.
    while (up < kNetSize || down >= 0) {
      if (up < kNetSize) {
        const int distance = mNetwork[up][kGreen] - green;
        if (distance >= bestDistance) {
          up = kNetSize;
        } else {
          Consider(up++, pixel, distance, bestDistance, best);
        }
      }
      if (down >= 0) {
        const int distance = green - mNetwork[down][kGreen];
        if (distance >= bestDistance) {
          down = -1;
        } else {
          Consider(down--, pixel, distance, bestDistance, best);
        }
      }
    }
    if (best < 0) {
      // Every entry lies further than the search's starting bound: take the nearest of all.
      bestDistance = 1 << 30;
      for (int i = 0; i < kNetSize; ++i) {
        Consider(i, pixel, std::abs(mNetwork[i][kGreen] - green), bestDistance, best);
      }
    }
    return best;
  }

private:
  // The green difference can be negative: for a green above all entries the search starts at the
  // last row, so 250 against 200 arrives as -50. Ties keep the neuron found first, because the
  // comparison is strict.
  void Consider(int neuron, const uint8_t* pixel, int greenDistance, int& bestDistance, int& best) const {
    const int* n = mNetwork[neuron];
    const int distance = std::abs(greenDistance) + std::abs(n[kRed] - pixel[kRed]) +
                         std::abs(n[kBlue] - pixel[kBlue]) + std::abs(n[kAlpha] - pixel[kAlpha]);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = n[kIndex];
    }
  }

  void FillRadiusPowers(int rad, int alpha) {
    for (int i = 0; i < rad; ++i) {
      // Falls off with the square of the distance from the winner. With radius 32 and rate 1024, a
      // neighbour 16 away gets 1024 * 192, which is 0.75 of the full step once divided by
      // kAlphaRadBias.
      mRadiusPower[i] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
    }
  }

  // Returns the neuron with the smallest distance after its bias, but charges the win to the one
  // that is truly nearest. Frequent winners are thus held back and idle neurons get drawn into
  // use, instead of a few neurons taking all the samples.
  int Contest(const int sample[4]) {
    int bestDistance = INT32_MAX;
    int bestBiasDistance = INT32_MAX;
    int best = 0;
    int bestBiased = 0;
    for (int i = 0; i < kNetSize; ++i) {
      const int* n = mNetwork[i];
      const int distance = std::abs(n[0] - sample[0]) + std::abs(n[1] - sample[1]) + std::abs(n[2] - sample[2]) +
                           std::abs(n[3] - sample[3]);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
      const int biasDistance = distance - (mBias[i] >> (kIntBiasShift - kNetBiasShift));
      if (biasDistance < bestBiasDistance) {
        bestBiasDistance = biasDistance;
        bestBiased = i;
      }
      // The shift gives 0 below a frequency of 1024. A neuron starts at 256 and gains 64 a win, so
      // its bias begins to recover only after 12 wins, then by 1024 per sample.
      const int betaFrequency = mFrequency[i] >> kBetaShift;
      mFrequency[i] -= betaFrequency;
      mBias[i] += betaFrequency << kGammaShift;
    }
    mFrequency[best] += kBeta;
    mBias[best] -= kBetaGamma;
    return bestBiased;
  }

  void AlterSingle(int alpha, int neuron, const int sample[4]) {
    for (int c = 0; c < 4; ++c) {
      // At the starting rate of 1024 the winner lands exactly on the sample; later it covers only
      // the fraction rate / 1024 of the way.
      mNetwork[neuron][c] -= (alpha * (mNetwork[neuron][c] - sample[c])) / kInitialAlpha;
    }
  }

  void AlterNeighbours(int rad, int neuron, const int sample[4]) {
    // Both bounds are exclusive, and -1 and 256 keep the walk inside the network. For neuron 2 and
    // radius 32 it changes 3 to 33 upwards, and 1 and 0 downwards. The power index starts at 1
    // because AlterSingle has already moved the winner, and it stays below the radius.
    const int low = std::max(neuron - rad, -1);
    const int high = std::min(neuron + rad, kNetSize);
    int j = neuron + 1;
    int k = neuron - 1;
    int m = 1;
    while (j < high || k > low) {
      const int a = mRadiusPower[m++];
      if (j < high) {
        MoveTowards(j++, a, sample);
      }
      if (k > low) {
        MoveTowards(k--, a, sample);
      }
    }
  }

  void MoveTowards(int neuron, int amount, const int sample[4]) {
    for (int c = 0; c < 4; ++c) {
      // 64-bit: the alpha-weighted difference of a far neuron overflows 32 bits.
      mNetwork[neuron][c] -= static_cast<int>((static_cast<int64_t>(amount) * (mNetwork[neuron][c] - sample[c])) /
                                              kAlphaRadBias);
    }
  }

  const uint8_t* mPixels;
  std::size_t mByteCount;
  int mSampleFactor;
  // Scaled by 16 during Learn, bytes after Unbias, in green order after BuildIndex. The fifth
  // column is set by Unbias.
  int mNetwork[kNetSize][5];
  int mFrequency[kNetSize];
  int mBias[kNetSize];
  int mRadiusPower[kInitialRadius];
  int mGreenIndex[256];
};

// ---- libpng: errors leave through the jump buffer of the structure; the message is kept in
// the context, in a fixed buffer (nothing may allocate between the error and the jump).

enum TPngStatus {
  kPngOk = 0,
  kPngNotPng = 21,
  kPngReadOutOfMemory = 24,
  kPngReadError = 25,
  kPngWriteNotCreated = 34,
  kPngWriteError = 35,
};

// Handed to libpng as its error pointer and, through png_get_error_ptr, as its read and write
// pointer too. It outlives both libpng structures, so the message can still be read after they are
// gone.
struct TPngContext {
  const uint8_t* mSource = nullptr;
  std::size_t mSourceSize = 0;
  std::size_t mSourcePosition = 0;
  std::vector<uint8_t>* mOutput = nullptr;
  char mError[256] = {};
};

void PngError(png_structp png, png_const_charp message) {
  auto* context = static_cast<TPngContext*>(png_get_error_ptr(png));
  // Longer messages are cut at 255 characters and a null one becomes empty text. libpng requires
  // that an error handler does not return, hence the jump.
  std::snprintf(context->mError, sizeof(context->mError), "%s", message ? message : "");
  png_longjmp(png, 1);
}

// Given so that warnings are dropped; without a handler libpng prints them to stderr.
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
  // Written as a subtraction because the position never passes the size, so it cannot wrap as
  // position plus length could. png_error does not return, so the copy runs only when enough bytes
  // are left.
  if (length > context->mSourceSize - context->mSourcePosition) {
    png_error(png, "Read Error");
  }
  std::memcpy(data, context->mSource + context->mSourcePosition, length);
  context->mSourcePosition += length;
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
  // An exception must not travel through libpng's C frames, so it is caught here. The error is
  // raised after the catch block has ended, because a longjmp out of the handler would leave the
  // exception unfinished.
  bool grown = true;
  try {
    context->mOutput->insert(context->mOutput->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) {
    png_error(png, "Out of memory while writing");
  }
}

// The output is a vector, so there is nothing to flush. With a null pointer libpng would use its
// own flush, which expects a FILE.
void PngFlush(png_structp) {}

// The decoded source.
struct TPngImage {
  png_uint_32 mWidth = 0;
  png_uint_32 mHeight = 0;
  int mInterlaceType = PNG_INTERLACE_NONE;
  // Zero means that the source has no gamma chunk, and then none is written.
  double mGamma = 0;
  bool mHasBackground = false;
  uint8_t mBackground[3] = {};
  std::vector<uint8_t> mPixels;
  // Pointers into mPixels, so that vector must not be resized once they are set.
  std::vector<png_bytep> mRows;
};

// The libpng calls run between setjmp and a possible longjmp: only trivially destructible
// locals live in these functions, the buffers are made by the callers.
int ReadPngHeader(png_structp png, png_infop info, TPngImage& image, uint64_t maxPixels) {
  if (setjmp(png_jmpbuf(png))) {
    return kPngReadError;
  }
  png_set_read_fn(png, png_get_error_ptr(png), &PngRead);
  png_read_info(png, info);
  int bitDepth = 0;
  int colourType = 0;
  png_get_IHDR(png, info, &image.mWidth, &image.mHeight, &bitDepth, &colourType, &image.mInterlaceType, nullptr,
               nullptr);
  // The steps from here to the filler bring every colour type to four 8-bit channels. A palette
  // image with transparency becomes RGB and gets its alpha from tRNS; a 16-bit grey one is cut to
  // 8 bits, spread to RGB and given an opaque filler as alpha.
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
  }
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (hasTransparency) {
    png_set_tRNS_to_alpha(png);
  }
  if (bitDepth == 16) {
    png_set_strip_16(png);
  }
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  double gamma = 0;
  if (png_get_gAMA(png, info, &gamma)) {
    image.mGamma = gamma;
  }
  png_color_16p background = nullptr;
  if (png_get_bKGD(png, info, &background) && background) {
    image.mHasBackground = true;
    image.mBackground[0] = static_cast<uint8_t>(background->red & 0xFF);
    image.mBackground[1] = static_cast<uint8_t>(background->green & 0xFF);
    image.mBackground[2] = static_cast<uint8_t>(background->blue & 0xFF);
  }
  if (image.mInterlaceType != PNG_INTERLACE_NONE) {
    png_set_interlace_handling(png);
  }
  // Only after this call do the channel count and row size describe the converted rows: a palette
  // image goes from 1 channel to 4.
  png_read_update_info(png, info);
  // Checked before anything is allocated for the pixels: libpng's own limits, the caller's,
  // and the layout every later step relies on.
  if (image.mWidth == 0 || image.mHeight == 0 || image.mWidth > png_get_user_width_max(png) ||
      image.mHeight > png_get_user_height_max(png) ||
      static_cast<uint64_t>(image.mWidth) * image.mHeight > maxPixels || png_get_channels(png, info) != 4 ||
      png_get_rowbytes(png, info) != static_cast<std::size_t>(image.mWidth) * 4) {
    return kPngReadOutOfMemory;
  }
  return kPngOk;
}

int ReadPngPixels(png_structp png, png_infop info, TPngImage& image) {
  // The jump buffer filled in ReadPngHeader is dead once that function has returned, so a new
  // setjmp is needed before libpng is called again.
  if (setjmp(png_jmpbuf(png))) {
    return kPngReadError;
  }
  png_read_image(png, image.mRows.data());
  // Reads the chunks after the pixels as well, so an error raised there fails the image even
  // though its rows are complete.
  png_read_end(png, nullptr);
  return kPngOk;
}

int ReadPngImage(TPngContext& context, TPngImage& image, uint64_t maxPixels) {
  // The size is tested first, so empty input is refused without touching its pointer. The read
  // position stays 0, and libpng reads the signature again itself.
  if (context.mSourceSize < 8 || png_sig_cmp(context.mSource, 0, 8) != 0) {
    return kPngNotPng;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, &PngError, &PngWarning);
  if (!png) {
    return kPngReadOutOfMemory;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return kPngReadOutOfMemory;
  }
  int status = ReadPngHeader(png, info, image, maxPixels);
  if (status == kPngOk) {
    const std::size_t rowBytes = static_cast<std::size_t>(image.mWidth) * 4;
    try {
      image.mPixels.resize(rowBytes * image.mHeight);
    } catch (const std::bad_alloc&) {
      std::fputs("pngquant readpng:  unable to allocate image data\n", stderr);
      status = kPngReadOutOfMemory;
    }
    if (status == kPngOk) {
      try {
        image.mRows.resize(image.mHeight);
      } catch (const std::bad_alloc&) {
        std::fputs("pngquant readpng:  unable to allocate row pointers\n", stderr);
        status = kPngReadOutOfMemory;
      }
    }
    if (status == kPngOk) {
      for (png_uint_32 y = 0; y < image.mHeight; ++y) {
        image.mRows[y] = image.mPixels.data() + rowBytes * y;
      }
      status = ReadPngPixels(png, info, image);
    }
  }
  // Reached after success and after every failure above it, including those that came by longjmp.
  png_destroy_read_struct(&png, &info, nullptr);
  return status;
}

// The palette and the transparency table, at their final indices, and the map from the
// network's order to them.
struct TPngPalette {
  png_color mColours[kNetSize] = {};
  png_byte mAlphas[kNetSize] = {};
  int mTransparentCount = 0;
  uint8_t mRemap[kNetSize] = {};
};

TPngPalette OrderPalette(const TNeuQuant& quantiser) {
  TPngPalette palette;
  int bottom = 0;
  int top = kNetSize - 1;
  for (int i = 0; i < kNetSize; ++i) {
    const uint8_t alpha = quantiser.Component(i, kAlpha);
    // A tRNS chunk lists alphas for the first palette entries and leaves the rest opaque, so
    // translucent colours fill the palette from the front and opaque ones from the back. Alphas
    // 255, 10, 255 give neurons 0, 1 and 2 the indices 255, 0 and 254. One index is used per
    // neuron, so the two ends cannot collide.
    const int index = alpha < 255 ? bottom++ : top--;
    palette.mRemap[i] = static_cast<uint8_t>(index);
    palette.mColours[index] = {quantiser.Component(i, kRed), quantiser.Component(i, kGreen),
                               quantiser.Component(i, kBlue)};
    palette.mAlphas[index] = alpha;
  }
  palette.mTransparentCount = bottom;
  return palette;
}

void MapRow(const TNeuQuant& quantiser, const TPngPalette& palette, const uint8_t* pixels, png_uint_32 width,
            png_bytep indices) {
  for (png_uint_32 x = 0; x < width; ++x) {
    // Each pixel is matched on its own; no rounding error is passed on to its neighbours.
    indices[x] = palette.mRemap[quantiser.Nearest(pixels + 4 * static_cast<std::size_t>(x))];
  }
}

int WritePalettisedPng(png_structp png, png_infop info, const TPngImage& image, const TNeuQuant& quantiser,
                       const TPngPalette& palette, std::vector<png_byte>& indices,
                       std::vector<png_bytep>& indexRows) {
  if (setjmp(png_jmpbuf(png))) {
    return kPngWriteError;
  }
  png_set_write_fn(png, png_get_error_ptr(png), &PngWrite, &PngFlush);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, image.mWidth, image.mHeight, 8, PNG_COLOR_TYPE_PALETTE, image.mInterlaceType,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.mColours, kNetSize);
  // With no translucent colour the chunk is left out, and the whole palette counts as opaque.
  if (palette.mTransparentCount > 0) {
    png_set_tRNS(png, info, palette.mAlphas, palette.mTransparentCount, nullptr);
  }
  if (image.mGamma > 0) {
    png_set_gAMA(png, info, image.mGamma);
  }
  if (image.mHasBackground) {
    png_color_16 background{};
    background.index = 0;
    background.red = image.mBackground[0];
    background.green = image.mBackground[1];
    background.blue = image.mBackground[2];
    png_set_bKGD(png, info, &background);
  }
  png_write_info(png, info);
  png_set_packing(png);
  // Interlaced output passes over the rows several times, so the whole image has to be mapped
  // first. Otherwise a row is needed only once, and one buffer serves them all.
  if (image.mInterlaceType != PNG_INTERLACE_NONE) {
    for (png_uint_32 y = 0; y < image.mHeight; ++y) {
      MapRow(quantiser, palette, image.mRows[y], image.mWidth, indexRows[y]);
    }
    png_write_image(png, indexRows.data());
  } else {
    for (png_uint_32 y = 0; y < image.mHeight; ++y) {
      MapRow(quantiser, palette, image.mRows[y], image.mWidth, indices.data());
      png_write_row(png, indices.data());
    }
  }
  png_write_end(png, nullptr);
  return kPngOk;
}

[[noreturn]] void ThrowConversionError(const char16_t* text) { throw TReadableException(TString(text)); }

}  // namespace

int PngQuantiserSampleFactor(uint64_t pixelCount) {
  // One pixel in this many is learned from: 1 up to 262143 pixels, 5 for 1024 x 1024, and 10 from
  // 2359296 pixels on. It is never 0, which Learn relies on when dividing by it.
  return static_cast<int>(std::min<uint64_t>(pixelCount / 262144 + 1, 10));
}

std::vector<uint8_t> ConvertPngBytesToPalette(const uint8_t* bytes, std::size_t size, uint64_t maxPixels) {
  TPngContext context;
  context.mSource = bytes;
  context.mSourceSize = size;
  TPngImage image;
  if (ReadPngImage(context, image, maxPixels) != kPngOk) {
    ThrowConversionError(u"Failed to read the source PNG image for conversion.");
  }

  const uint64_t pixelCount = static_cast<uint64_t>(image.mWidth) * image.mHeight;
  TNeuQuant quantiser(image.mPixels.data(), image.mPixels.size(), PngQuantiserSampleFactor(pixelCount));
  quantiser.Learn();
  quantiser.Unbias();
  // Must come before BuildIndex: the remap table is indexed by the order before sorting, which is
  // also what Nearest returns.
  const TPngPalette palette = OrderPalette(quantiser);
  quantiser.BuildIndex();

  std::vector<png_byte> indices;
  std::vector<png_bytep> indexRows;
  std::vector<uint8_t> output;
  // All buffers are made before the write structure exists, so running out of memory here leaves
  // no libpng structure behind.
  try {
    if (image.mInterlaceType != PNG_INTERLACE_NONE) {
      indices.resize(static_cast<std::size_t>(pixelCount));
      indexRows.resize(image.mHeight);
      for (png_uint_32 y = 0; y < image.mHeight; ++y) {
        indexRows[y] = indices.data() + static_cast<std::size_t>(image.mWidth) * y;
      }
    } else {
      indices.resize(image.mWidth);
    }
    // One byte per pixel plus room for the palette and the other chunks. This is only an estimate,
    // and PngWrite grows the vector if the data need more.
    output.reserve(image.mPixels.size() / 4 + 1024);
  } catch (const std::bad_alloc&) {
    throw TOutOfMemoryException();
  }

  context.mOutput = &output;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, &PngError, &PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    ThrowConversionError(u"Failed to write the PNG image.");
  }
  const int status = WritePalettisedPng(png, info, image, quantiser, palette, indices, indexRows);
  // Destroyed before the status is looked at, so the throw below cannot leak it. The message is in
  // the context, not in the structure.
  png_destroy_write_struct(&png, &info);
  if (status != kPngOk) {
    TString text(u"Libpng error: '");
    text += TString(context.mError, TString::kEncodingUtf8);
    text += TString(u"'");
    throw TReadableException(text);
  }
  return output;
}

void ConvertPngToPalette(const TString& sourcePath, const TString& destinationPath) {
  std::vector<uint8_t> source;
  {
    std::FILE* file = std::fopen(sourcePath.CString(TString::kEncodingUtf8), "rb");
    if (!file) {
      ThrowConversionError(u"Cannot open file for reading");
    }
    uint8_t buffer[65536];
    bool failed = false;
    for (;;) {
      const std::size_t count = std::fread(buffer, 1, sizeof(buffer), file);
      try {
        source.insert(source.end(), buffer, buffer + count);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      // A short read means the end of the file or an error, and ferror below tells them apart.
      // Running out of memory also just leaves the loop, so that the file is closed before
      // anything is thrown.
      if (failed || count < sizeof(buffer)) {
        break;
      }
    }
    failed = failed || std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
      ThrowConversionError(u"Failed to read the source PNG image for conversion.");
    }
  }
  // The conversion is complete before the destination is opened, since opening it for writing
  // empties it. This lets source and destination be the same file, and a failed conversion leaves
  // the destination untouched.
  const std::vector<uint8_t> converted = ConvertPngBytesToPalette(source.data(), source.size());

  // Chooses only the error text; both cases write in the same way.
  const bool inPlace = sourcePath == destinationPath;
  std::FILE* file = std::fopen(destinationPath.CString(TString::kEncodingUtf8), "wb");
  if (!file) {
    ThrowConversionError(inPlace ? u"Can not open access the PNG dest file for writing."
                                 : u"Can not open the PNG dest file for writing.");
  }
  const bool written = std::fwrite(converted.data(), 1, converted.size(), file) == converted.size();
  // Buffered data may reach the disk only on closing, so a failed close counts as a failed write.
  // The file is closed even when the write fell short.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    ThrowConversionError(u"Failed to write the PNG image.");
  }
}
