#pragma once

// The element-wise buffer operations of the vector layer (VectorDispatch.h): plain loops that
// the compiler vectorises. Every operation does nothing for a count of 0 or less (an output
// argument then keeps its value). Unless an operation says otherwise, a destination may be one
// of its sources (in place) but may not overlap a source partly.
//
// They run on any thread, the audio thread included: nothing here allocates, locks or calls
// into the C library beyond memmove and memset.

void VectorCopy(const float* source, float* destination, int count);
void VectorCopy(const double* source, double* destination, int count);
void VectorZero(float* destination, int count);
void VectorZero(double* destination, int count);

// destination[i] = a[i] + b[i]
void VectorAdd(const float* a, const float* b, float* destination, int count);
// destination[i] += a[i] * b[i]
void VectorAddProduct(const float* a, const float* b, float* destination, int count);
// destination[i] += source[i] * factor
void VectorAddProductOfConstant(const float* source, float factor, float* destination, int count);
// destination[i] = source[i] * factor
void VectorMultiplyByConstant(const float* source, float factor, float* destination, int count);
// destination[i] = source[i] limited to minimum .. maximum (minimum not above maximum).
void VectorClamp(const float* source, float minimum, float maximum, float* destination, int count);
// destination[i] = minimum where source[i] < minimum, else source[i] (NaN stays).
void VectorClampBelow(const float* source, float minimum, float* destination, int count);
// destination[i] = maximum where source[i] > maximum, else source[i] (NaN stays).
void VectorClampAbove(const float* source, float maximum, float* destination, int count);

// The sum in single precision, accumulated in eight interleaved lanes (the vector-friendly
// order, so the result may differ from a running sum in the last bits).
void VectorSum(const float* source, int count, float* sum);
// The smallest and the largest element in one pass.
void VectorMinMax(const float* source, int count, float* minimum, float* maximum);

// destination[i] = sin(source[i]) and cos(source[i]), in double precision (the C library's).
void VectorSin(const double* source, double* destination, int count);
void VectorCos(const double* source, double* destination, int count);

// A single-rate FIR filter of numTaps taps, in place: buffer[n] becomes
// sum over k of taps[k] * x[n - k], summed in single precision in the order k = 0, 1, ...,
// where x is the input and x at negative indices continues into delayLine, which holds the
// numTaps - 1 inputs before the block, oldest first, and afterwards holds the last numTaps - 1
// inputs (of the block and, for a short block, of the old delay line). work is scratch of
// numTaps - 1 floats, distinct from the other arguments. A filter without taps outputs silence.
void VectorFirFilter(const float* taps, int numTaps, float* buffer, int count, float* delayLine, float* work);
