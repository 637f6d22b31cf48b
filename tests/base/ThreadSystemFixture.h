#pragma once

// Brings up the thread system in the default storage the way the process-wide start-up does
// (the flag, the thread manager, whose constructing thread becomes the GUI thread, the
// communicator and the command pools) and takes it down the way the shut-down does: every
// queue drained first, then the singletons in reverse order.

#include "base/core/GlobalStorage.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

#include <gtest/gtest.h>

class ThreadSystemTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetThreadSystemRunning(true);
    TThreadManager::CreateInstance()->OnCreated();
    TThreadCommunicator::CreateInstance()->OnCreated();
    TCommandPoolGlobals::CreateInstance()->OnCreated();
  }

  void TearDown() override {
    Communicator().ProcessAllCommands();
    TCommandPoolGlobals::DestroyInstance();
    TThreadCommunicator::DestroyInstance();
    SetThreadSystemRunning(false);
    TThreadManager::DestroyInstance();
    ClearGlobalStorageRegistrations();
  }

  static TThreadManager& Manager() { return *TThreadManager::Instance(); }
  static TThreadCommunicator& Communicator() { return *TThreadCommunicator::Instance(); }
  static TCommandPoolGlobals& Pools() { return *TCommandPoolGlobals::Instance(); }
};
