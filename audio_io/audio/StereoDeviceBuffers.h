#pragma once

// TStereoDeviceBuffers: the float work buffers of a driver that has one stereo pair each way
// (the device's own sample format is converted into and out of them), with the channel lists
// over them that the player renders through. The Resize calls allocate and run where the
// driver may allocate (opening, block-size changes); Process allocates nothing.

#include <memory>
#include <vector>

class TAudioPlayer;
class TStereoBuffer;

class TStereoDeviceBuffers {
public:
  TStereoDeviceBuffers();
  TStereoDeviceBuffers(const TStereoDeviceBuffers&) = delete;
  TStereoDeviceBuffers& operator=(const TStereoDeviceBuffers&) = delete;

  // 0 frames: no input, the player sees no input pair.
  void ResizeInput(int frames);
  void ResizeOutput(int frames);
  // Zeros both buffers.
  void Clear();

  TStereoBuffer& Input() const { return *mpInput; }
  TStereoBuffer& Output() const { return *mpOutput; }

  // The player, if there is one, renders `frames` into the output from the input.
  void Process(TAudioPlayer* player, int frames);

private:
  std::unique_ptr<TStereoBuffer> mpInput;
  std::unique_ptr<TStereoBuffer> mpOutput;
  std::vector<float*> mLeftInputs;
  std::vector<float*> mRightInputs;
  std::vector<float*> mLeftOutputs;
  std::vector<float*> mRightOutputs;
};
