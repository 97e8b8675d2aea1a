/*
 * Works out which IPv6 TCAM bank chunks the participating cards have in common and publishes them
 * in the agent's status. It runs again when a card joins or leaves. If a participating card's
 * answer is absent, invalid or for another request, the run ends early and the published
 * allocation stays as it was.
 */
#include "agent/AgentSm.gen.h"
#include "cells/Admission.h"
#include "cells/CellSm.gen.h"
#include "types/Traces.h"

namespace Hardware::Sand {
namespace {

using Allocation = PetraTcam::Ip6TcamAllocationStatus;

bool cellIp6TcamStatusIsValid(const CellSm& cell, U32 requestId) {
  const auto answer = cell.cellIp6TcamStatus();
  if (!answer->statusValid()) {
    ZYL_TRACE(corvaneTraceHandle(), 1, "cellIp6TcamStatusIsValid: {} statusValid() is false",
              cell.name());
    return false;
  }
  // Only an equal id will do, since chunks granted for different requests cannot be compared.
  if (answer->requestId() == requestId) return true;
  ZYL_TRACE(corvaneTraceHandle(), 1,
            "cellIp6TcamStatusIsValid: {} status is for older requestId {} than {}", cell.name(),
            answer->requestId(), requestId);
  return false;
}

/// Narrows `common` to the chunks that this card holds too; the first card's answer starts it.
/// False when the card has no answer to the same request.
bool intersect(Zyl::Ptr<Allocation>& common, const CellSm& cell) {
  const auto answer = cell.cellIp6TcamStatus();
  if (!checkInput(cell.name(), answer != nullptr, "cellIp6TcamStatus")) return false;
  if (!common) {
    common = Allocation::Ip6TcamAllocationStatusIs("");
    common->copyFrom(answer);
  }
  // For the card that started `common` the ids agree trivially, so only `statusValid` counts.
  if (!cellIp6TcamStatusIsValid(cell, common->requestId())) return false;
  // Chunks 1, 2, 3 against an answer of 2, 3, 4 leave 2 and 3.
  common->deleteNotPresent(answer);
  return true;
}

}  // namespace

void CellSm::handleIp6TcamStatus() {
  ZYL_TRACE(corvaneTraceHandle(), 1, "CellSm::handleIp6TcamStatus() ");
  const auto agent = agentSm();
  if (!agent) return;

  Zyl::Ptr<Allocation> common;
  // While this machine is under construction, the walk does not meet it.
  if (cellIp6TcamStateValid() && !intersect(common, *this)) return;
  // Meeting this card again in the walk changes nothing, as `common` holds no chunk that it lacks.
  for (const auto& [_, cell] : agent->cellSmIterator()) {
    ZYL_TRACE(corvaneTraceHandle(), 1, "CellSm::handleIp6TcamStatus {}", cell->name());
    if (!cell->cellIp6TcamStateValid()) {
      ZYL_TRACE(corvaneTraceHandle(), 1,
                "CellSm::handleIp6TcamStatus {} cellIp6TcamStateValid() is false", cell->name());
    } else if (!intersect(common, *cell)) {
      return;
    }
  }
  if (!common || !agent->ip6TcamStatus()) return;
  ZYL_TRACE(corvaneTraceHandle(), 1,
            "CellSm::handleIp6TcamStatus returning {} banks for requestId {}",
            common->tcamBankChunkCount(), common->requestId());
  agent->ip6TcamStatus()->copyFrom(common);
}

}  // namespace Hardware::Sand
