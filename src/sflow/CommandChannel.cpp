/*
 * Connects the agent's command requests to the handlers for Sand commands. AgentSm first registers
 * the sflow-counters handler and then calls doInitCmdHandlers, which installs a callback on the
 * request directory. From then on SandCommandCallback passes each command to the first handler
 * whose key it starts with, or answers that the command is unknown.
 */
#include "agent/AgentSm.gen.h"
#include "entities/AgentCommandReply.h"
#include "sflow/Commands.gen.h"
#include "zyl/Trace.h"

namespace Hardware::Sand {
namespace {

Zyl::TraceHandle& traceHandle() {
  static Zyl::TraceHandle handle("SandCommands");
  return handle;
}

}  // namespace

void AgentSm::handleAgentCommandSm() {
  const auto commands = agentCommandSm();
  if (!commands) return;
  // Requests that are waiting are served as soon as the callback is there, so it comes last.
  commands->sandCommandHandlerIs(showSflowCountersCommandHandlerFactory("sflow-counters"));
  commands->doInitCmdHandlers();
}

void AgentCommandSm::handleInitialized() {
  ZYL_TRACE_ENTRY(traceHandle(), 8);
  initializedIs(true);
  cliRequestDirSmIs(nullptr)->statusIs(cliRequestStatus());
}

Zyl::Ptr<Agent::AgentCommandRequestDirSm> AgentCommandSm::cliRequestDirSmIs(
    const Zyl::Ptr<Zyl::ActivityConfig>& activityConfig) {
  return cliRequestDirSmIs(activityConfig, cliRequestDir());
}

void AgentCommandSm::doInitCmdHandlers() {
  ZYL_TRACE_ENTRY(traceHandle(), 8);
  // The flag keeps a repeated call from installing a second callback. The early returns leave it
  // unset, so a later call can still do the work.
  if (!initialized() || cmdHandlersInitialized()) return;
  const auto requests = cliRequestDirSm();
  if (!requests) return;
  requests->agentCommandCallbackIs(sandCommandCallbackFactory("", "Sand::", agentSm()));
  cmdHandlersInitializedIs(true);
}

Agent::SocketState SandCommandCallback::handleCommand(U32 socket, const Zyl::String8& command) {
  ZYL_TRACE(traceHandle(), 7, "SandCommandCallback::handleCommand() {}", command);
  const auto agent = agentSm();
  if (const auto commands = agent ? agent->agentCommandSm() : nullptr) {
    for (const auto& [prefix, handler] : commands->sandCommandHandlerIterator()) {
      ZYL_TRACE(traceHandle(), 8, "SandCommandCallback::handleCommand() Key: {}", prefix);
      // "sflow-counters" takes both "sflow-counters-show" and "sflow-counters-clear". If two keys
      // fit, the first in iteration order wins.
      if (command.starts_with(prefix)) return handler->handleCommand(socket, command, agent);
    }
  }
  return Agent::replyUnknownCommand(socket, command);
}

// The fallback for a handler without its own version of this method.
Agent::SocketState SandCommandHandler::handleCommand(U32 socket, const Zyl::String8& command,
                                                     const Zyl::Ptr<AgentSm>&) {
  ZYL_TRACE(traceHandle(), 0, "CommandHandler::handleCommand() {}", command);
  return Agent::replyUnknownCommand(socket, command);
}

// A handler reached this way gets a null agent.
Agent::SocketState SandCommandHandler::handleCommand(U32 socket, const Zyl::String8& command) {
  return handleCommand(socket, command, /*agentSm=*/nullptr);
}

}  // namespace Hardware::Sand
