/*
 * Shows or clears the sFlow receive and drop counts. Clearing leaves the driver's counters running
 * and just moves the handler's snapshots: with 450 at the clear and 1030 now, a show prints 580.
 */
#include <unistd.h>

#include "driver/Driver.h"
#include "entities/AgentCommandReply.h"
#include "sflow/Commands.gen.h"

namespace Hardware::Sand {

Agent::SocketState ShowSflowCountersCommandHandler::handleCommand(U32 socket,
                                                                  const Zyl::String8& command,
                                                                  const Zyl::Ptr<AgentSm>&) {
  const U64 received = sandDmaRxSflowCount();
  const U64 dropped = sandDmaRxSflowDropCount();
  if (command == "sflow-counters-clear") {
    rxsflow_snapshotIs(received);
    rxsflow_drop_snapshotIs(dropped);
  } else if (command == "sflow-counters-show") {
    Agent::writeReply(socket, Zyl::format("rxsflow {}\n", received - rxsflow_snapshot()));
    Agent::writeReply(socket, Zyl::format("rxsflow_drop {}\n", dropped - rxsflow_drop_snapshot()));
  }
  // Every command ends the connection, even one that matched neither name and got no reply.
  close(socket);
  return Agent::SocketState::closed;
}

}  // namespace Hardware::Sand
