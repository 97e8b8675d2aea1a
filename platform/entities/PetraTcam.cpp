#include "entities/PetraTcam.gen.h"

namespace Hardware::Sand::PetraTcam {

void Ip6TcamAllocationStatus::copyFrom(Zyl::PtrConst<Ip6TcamAllocationStatus> other) {
  if (!other) return;
  deleteNotPresent(other);
  for (const auto& [index, chunk] : other->tcamBankChunkIterator()) tcamBankChunkIs(index, chunk);
  requestIdIs(other->requestId());
  // Last, because readers take the flag as the sign of a whole answer.
  statusValidIs(other->statusValid());
}

void Ip6TcamAllocationStatus::deleteNotPresent(Zyl::PtrConst<Ip6TcamAllocationStatus> other) {
  if (!other) return;
  for (const auto& [index, chunk] : tcamBankChunkIterator()) {
    if (!other->tcamBankChunkHas(index)) tcamBankChunkDel(index);
  }
}

}  // namespace Hardware::Sand::PetraTcam
