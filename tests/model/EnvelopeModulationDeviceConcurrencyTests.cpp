#include "base/threads/ThreadManager.h"
#include "model/modulation/ModulationEnvelopeTemplates.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using EnvelopeModulationDeviceConcurrencyTest = ModelTest;

}  // namespace

// The GUI and the file role build and destroy Envelope devices at once while one device lives
// throughout: the templates are built once and never released in between.
TEST_F(EnvelopeModulationDeviceConcurrencyTest, TwoRolesShareTheTemplates) {
  const int builtBefore = TSampleEnvelopeModulationDevice::Templates().BuildCount();
  {
    const TPtr<TSampleEnvelopeModulationDevice> keeper(new TSampleEnvelopeModulationDevice());
    constexpr int kEnvelopeDeviceRounds = 40;
    const auto churn = [](EThreadRole role) {
      const TScopedThreadRole as(role);
      for (int i = 0; i < kEnvelopeDeviceRounds; ++i) {
        const TPtr<TSampleEnvelopeModulationDevice> device(new TSampleEnvelopeModulationDevice());
        ASSERT_NE(TSampleEnvelopeModulationDevice::Templates().Template(i % 6), nullptr);
      }
    };
    std::thread file(churn, kThreadRoleFile);
    churn(kThreadRoleGui);
    file.join();
    EXPECT_EQ(TSampleEnvelopeModulationDevice::Templates().BuildCount(), builtBefore + 1);
  }
  // Devices whose last reference went on the file role are deleted on the GUI role.
  PumpUntilIdle();
  EXPECT_EQ(TSampleEnvelopeModulationDevice::Templates().Template(0), nullptr);
}
