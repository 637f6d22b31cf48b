#pragma once

// TSongTimeAlgorithmRecalcCacheCommand: marks a song time's caches dirty on the song time's
// own role, for a line edited on another one.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "model/song/SongTimeAlgorithm.h"

class TSongTimeAlgorithmRecalcCacheCommand : public TCommand {
public:
  explicit TSongTimeAlgorithmRecalcCacheCommand(TSongTimeAlgorithm* algorithm) : mpAlgorithm(algorithm) {}
  void Execute() override { mpAlgorithm->MarkDirty(); }

private:
  TPtr<TSongTimeAlgorithm> mpAlgorithm;
};
