/*
 * Hands bypass processing, block size and factor selection to the oversampled stage, and refreshes
 * the bypass delay on every selection, including one that names the factor already in use.
 */
#include "devices/filters/OversampledStageDspDevice.h"

TOversampledStageDspDevice::TOversampledStageDspDevice(TFilterDevice* document, TSleepMode sleepMode)
    : TDspDevice(document, sleepMode) {}

void TOversampledStageDspDevice::ProcessBypassed(float* left, float* right, int frames) {
  mStage.ProcessBypassed(left, right, frames);
}

void TOversampledStageDspDevice::SetMaxBlockSize(int frames) { mStage.SetMaxBlockSize(frames); }

void TOversampledStageDspDevice::SelectFactor(int32_t index) {
  if (index != mStage.FactorIndex()) {
    mStage.SelectFactor(index);
  }
  mStage.UpdateBypassDelay();
}
