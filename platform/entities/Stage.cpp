#include "entities/Stage.gen.h"

namespace Stage {

Zyl::Ptr<EventConfig> AgentConfig::eventIs(const Zyl::Name& agentName,
                                           const Zyl::String8& stageName) {
  return agentIs(agentName)->stageIs(stageName);
}

}  // namespace Stage
