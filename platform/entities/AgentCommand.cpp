#include <unistd.h>

#include "entities/AgentCommand.gen.h"
#include "entities/AgentCommandReply.h"
#include "zyl/Invariant.h"

namespace Agent {

void AgentCommandRequest::closeUnlessTaken() {
  if (!taken()) close(socket());
}

void AgentCommandRequestDirSm::handleRequests() {
  if (!requestDir()) return;
  for (const auto& [entry, _] : requestDir()->entityPtrIterator()) handleRequest(entry);
  if (!status()) return;
  for (const auto& [entry, _] : status()->servedIterator()) handleRequest(entry);
}

void AgentCommandRequestDirSm::handleRequest(const Zyl::Name& entry) {
  const auto request = Zyl::dynamicCast<AgentCommandRequest>(requestDir()->entityPtr(entry));
  if (request && request->taken()) return;
  if (status()) status()->servedDel(entry);
  if (!request || agentCommandCallbackCount() == 0) return;
  serve(*request);
  if (status()) status()->servedIs(entry, true);
}

void AgentCommandRequestDirSm::serve(AgentCommandRequest& request) {
  // The mark outlives this agent: to its successor the number may mean some other open file.
  request.takenIs(true);
  if (dispatch(request) == SocketState::open) close(request.socket());
}

SocketState AgentCommandRequestDirSm::dispatch(const AgentCommandRequest& request) {
  const auto callback = agentCommandCallback(request.commandType());
  if (!callback) return replyUnknownCommand(request.socket(), request.command());
  try {
    return callback->handleCommand(request.socket(), request.command());
  } catch (...) {
    Zyl::reportEscapedException(Zyl::format("command of type {}", request.commandType()));
    return SocketState::open;
  }
}

}  // namespace Agent
