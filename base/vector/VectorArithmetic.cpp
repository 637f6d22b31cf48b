/*
 * Implements the buffer operations as simple index loops, with copying and clearing shared between
 * float and double through two templates. The functions keep no state of their own; the FIR filter
 * carries its history from block to block in the caller's delay line, so consecutive blocks of one
 * signal must be passed in order with the same delay line.
 */
#include "base/vector/VectorArithmetic.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr int kVectorSumLanes = 8;

template <class T>
void CopyVectorElements(const T* source, T* destination, int count) {
  // The count is checked before the cast to size_t below, where a negative value would become a
  // huge length.
  if (count <= 0 || source == destination) {
    return;
  }
  std::memmove(destination, source, static_cast<std::size_t>(count) * sizeof(T));
}

template <class T>
void ZeroVectorElements(T* destination, int count) {
  if (count <= 0) {
    return;
  }
  // All bytes zero is the value 0.0 for IEEE floats and doubles.
  std::memset(destination, 0, static_cast<std::size_t>(count) * sizeof(T));
}

}  // namespace

void VectorCopy(const float* source, float* destination, int count) { CopyVectorElements(source, destination, count); }

void VectorCopy(const double* source, double* destination, int count) {
  CopyVectorElements(source, destination, count);
}

void VectorZero(float* destination, int count) { ZeroVectorElements(destination, count); }

void VectorZero(double* destination, int count) { ZeroVectorElements(destination, count); }

void VectorAdd(const float* a, const float* b, float* destination, int count) {
  for (int i = 0; i < count; ++i) {
    destination[i] = a[i] + b[i];
  }
}

void VectorAddProduct(const float* a, const float* b, float* destination, int count) {
  for (int i = 0; i < count; ++i) {
    destination[i] += a[i] * b[i];
  }
}

void VectorAddProductOfConstant(const float* source, float factor, float* destination, int count) {
  for (int i = 0; i < count; ++i) {
    destination[i] += source[i] * factor;
  }
}

void VectorMultiplyByConstant(const float* source, float factor, float* destination, int count) {
  for (int i = 0; i < count; ++i) {
    destination[i] = source[i] * factor;
  }
}

void VectorClamp(const float* source, float minimum, float maximum, float* destination, int count) {
  for (int i = 0; i < count; ++i) {
    const float value = source[i];
    // NaN fails both comparisons and passes through unchanged.
    destination[i] = value < minimum ? minimum : (value > maximum ? maximum : value);
  }
}

void VectorClampBelow(const float* source, float minimum, float* destination, int count) {
  for (int i = 0; i < count; ++i) {
    const float value = source[i];
    destination[i] = value < minimum ? minimum : value;
  }
}

void VectorClampAbove(const float* source, float maximum, float* destination, int count) {
  for (int i = 0; i < count; ++i) {
    const float value = source[i];
    destination[i] = value > maximum ? maximum : value;
  }
}

void VectorSum(const float* source, int count, float* sum) {
  if (count <= 0) {
    return;
  }
  float lanes[kVectorSumLanes] = {};
  int i = 0;
  // Runs only while a full group of eight remains, so source is never read past count.
  for (; i + kVectorSumLanes <= count; i += kVectorSumLanes) {
    for (int lane = 0; lane < kVectorSumLanes; ++lane) {
      lanes[lane] += source[i + lane];
    }
  }
  // At most seven elements are left here, so lane stays below eight. With a count of 10, elements
  // 8 and 9 go to lanes 0 and 1.
  for (int lane = 0; i < count; ++i, ++lane) {
    lanes[lane] += source[i];
  }
  float total = 0.0f;
  for (float lane : lanes) {
    total += lane;
  }
  *sum = total;
}

void VectorMinMax(const float* source, int count, float* minimum, float* maximum) {
  if (count <= 0) {
    return;
  }
  // Starting from the first element makes the result right for buffers that are all negative or
  // all positive. A NaN in first place stays in both results, while a later NaN is passed over.
  float low = source[0];
  float high = source[0];
  for (int i = 1; i < count; ++i) {
    const float value = source[i];
    low = value < low ? value : low;
    high = value > high ? value : high;
  }
  *minimum = low;
  *maximum = high;
}

void VectorSin(const double* source, double* destination, int count) {
  for (int i = 0; i < count; ++i) {
    destination[i] = std::sin(source[i]);
  }
}

void VectorCos(const double* source, double* destination, int count) {
  for (int i = 0; i < count; ++i) {
    destination[i] = std::cos(source[i]);
  }
}

void VectorFirFilter(const float* taps, int numTaps, float* buffer, int count, float* delayLine, float* work) {
  if (count <= 0) {
    return;
  }
  // Without taps the history length would be -1, so this case leaves before it is computed. The
  // delay line is not touched.
  if (numTaps < 1) {
    ZeroVectorElements(buffer, count);
    return;
  }
  const int history = numTaps - 1;
  // The delay line after the block, taken before the inputs are overwritten.
  for (int j = 0; j < history; ++j) {
    // A negative index reaches back into the old delay line. With 4 taps and a count of 2, the
    // indices are -1, 0 and 1, so work receives delayLine[2], buffer[0] and buffer[1], oldest
    // first.
    const int index = count - history + j;
    work[j] = index >= 0 ? buffer[index] : delayLine[history + index];
  }
  // From the last output backwards: output n overwrites input n, which no earlier output reads.
  for (int n = count - 1; n >= 0; --n) {
    float sum = 0.0f;
    // The number of taps whose input lies inside this block. For output 1 with 4 taps it is 2:
    // taps 0 and 1 read buffer[1] and buffer[0].
    const int fromBuffer = n + 1 < numTaps ? n + 1 : numTaps;
    for (int k = 0; k < fromBuffer; ++k) {
      sum += taps[k] * buffer[n - k];
    }
    // The remaining taps read older inputs. In the same example taps 2 and 3 read delayLine[2] and
    // delayLine[1]; the index stays between n and history - 1.
    for (int k = fromBuffer; k < numTaps; ++k) {
      sum += taps[k] * delayLine[history + n - k];
    }
    buffer[n] = sum;
  }
  // The delay line is replaced only now, because the loop above still needed the old inputs. This
  // is also why work must be a separate buffer. With a single tap the history is 0 and nothing is
  // copied.
  CopyVectorElements(work, delayLine, history);
}
