#include "entities/SandConfig.gen.h"

namespace Hardware::Sand {

void CliConfig::createGlobalLagHashing() {
  globalLagHashingIs(LagHashingProfile::LagHashingProfileIs("global"));
}

}  // namespace Hardware::Sand
