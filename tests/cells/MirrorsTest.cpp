/*
 * Checks the values that the agent copies between the cards and the system-wide status: MTUs, link
 * and flush flags, counter requests, sFlow, interrupts and TCAM chunks. The fixture inserts a line
 * card in slot 3, and most tests write to that card's own status and read the system's copy.
 * Several also replace the whole status object, or change it while no agent runs, because values
 * that are already there must be read without a notification. The second fixture listens to the
 * trace output instead, to see which chip errors reach the fabric monitor and in what order.
 */
#include <functional>
#include <regex>

#include "cells/CellsTest.h"
#include "chassis/ByName.h"
#include "entities/Interrupts.gen.h"
#include "entities/PetraTcam.gen.h"
#include "entities/Sflow.gen.h"

namespace Hardware::Sand {
namespace {

class Mirrors : public CellsTest {
 protected:
  // The card comes first because the next two members are initialized from it, in order of
  // declaration.
  const Card card = chassis->insertLinecard(3, 1, 2);
  const Zyl::Ptr<Cell::CellStatus> report = card->status();
  const IntfId port = card->intfId(1);
};

TEST_F(Mirrors, MtusStayUntilTheCardIsPulled) {
  report->mtuIs(port, 1500);
  EXPECT_EQ(status->mtu(port), 1500U);
  // An MTU of 0 is not stored as a value but removes the interface's entry.
  report->mtuIs(port, 0);
  EXPECT_FALSE(status->mtuHas(port));
  // Losing readiness does not clear the card's MTUs; the pull does.
  card->readyIs(false);
  EXPECT_EQ(status->mtuCount(), 2U);
  chassis->pullCard(3);
  EXPECT_EQ(status->mtuCount(), 0U);
}

// Covers the ways in which a card can go while no machine of its own is there to clean up. Slot 3
// brings two MTUs and slot 4 one, so the count must fall from 3 to 1 and the survivor must be that
// of slot 4.
TEST_F(Mirrors, MtusOfACardThatLeavesWithoutItsMachineGoWithIt) {
  // Held by reference in the lambdas, because the loop puts a new card in slot 3 after the old one
  // is pulled.
  Card leaving = card;
  const auto pulledWhileStopped = [&] {
    chassis->stopAgent();
    chassis->pullCard(3);
    chassis->startAgent();
  };
  const auto unreadyPulledWhileStopped = [&] {
    leaving->readyIs(false);
    pulledWhileStopped();
  };
  // The first start hands over slot 3 but is stopped before it is initialized, so it is the second
  // start that must notice the missing card.
  const auto pulledAfterAnAbortedStart = [&] {
    chassis->stopAgent();
    chassis->buildAgent();
    chassis->handOverCard(3);
    chassis->stopAgent();
    chassis->pullCard(3);
    chassis->startAgent();
  };
  // The agent is initialized here but has been handed no card yet. It stays running, so no later
  // start can do the cleaning.
  const auto pulledBeforeItsHandOver = [&] {
    chassis->stopAgent();
    chassis->buildAgent();
    Host::byName(agent())("doInit");
    chassis->pullCard(3);
  };
  const struct {
    const char* path;
    std::function<void()> leave;
  } cases[] = {
      {"pulled while no agent ran", pulledWhileStopped},
      {"not ready, pulled while no agent ran", unreadyPulledWhileStopped},
      {"pulled after a start that stopped before its end", pulledAfterAnAbortedStart},
      {"pulled after the start, before its hand-over", pulledBeforeItsHandOver},
  };
  const Card other = chassis->insertLinecard(4, 1, 1);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.path);
    // The first pass uses the fixture's card; each later pass finds the slot empty and fills it
    // again.
    if (!chassis->card(Fru::SlotId(3))) leaving = chassis->insertLinecard(3, 1, 2);
    ASSERT_EQ(status->mtuCount(), 3U);
    each.leave();
    EXPECT_EQ(status->mtuCount(), 1U);
    EXPECT_TRUE(status->mtuHas(other->intfId(1)));
    // The last case leaves the agent without a machine for slot 4, so its card is handed over
    // here.
    if (!other->cellSm()) chassis->handOverCard(4);
  }
}

TEST_F(Mirrors, UniDirectionalLinksAndTheMacFlushFlag) {
  report->uniLinkSendReceiveStatusIs(port, true);
  EXPECT_TRUE(status->uniLinkSendReceiveStatus(port));
  // As with an MTU of 0, false removes the entry instead of storing it.
  report->uniLinkSendReceiveStatusIs(port, false);
  EXPECT_FALSE(status->uniLinkSendReceiveStatusHas(port));

  report->macFlushPendingIs(true);
  EXPECT_TRUE(status->macFlushPending());
  // The arrival of a fabric card resets the system flag, although the line card's report has not
  // been set back.
  chassis->insertFabricCard(1);
  EXPECT_FALSE(status->macFlushPending());
}

// The request goes to the line cards present when it is made: not to the fabric card, and not to
// slot 5, which is filled later. Deleting the system request does not withdraw it from the cards,
// and a completion of false is no answer. Slot 3 then answers with true and drops out, while slot
// 4 is still asked.
TEST_F(Mirrors, EachLineCardPresentAnswersAClearCountersRequestForItself) {
  const Card other = chassis->insertLinecard(4, 1, 1);
  chassis->insertFabricCard(1);
  const auto asked = [&] {
    Lines names;
    for (const auto& [_, each] : chassis->cardIterator()) {
      if (each->sandConfig()->clearCountersRequest("all")) names.push_back(each->name());
    }
    return names;
  };
  chassis->sysCliReqConfig()->clearCountersRequestIs("all", true);
  chassis->insertLinecard(5, 1, 1);
  chassis->sysCliReqConfig()->clearCountersRequestDel("all");
  other->status()->clearCountersCompleteIs("all", false);
  EXPECT_THAT(asked(), ElementsAre("Linecard3", "Linecard4"));
  report->clearCountersCompleteIs("all", true);
  EXPECT_THAT(asked(), ElementsAre("Linecard4"));
}

TEST_F(Mirrors, SflowStatusIsCopiedWhenNamedOnChangeAndWhenItIsReplaced) {
  const auto system = chassis->sflowHwStatus();
  const auto first = Sflow::hwStatusFactory("first");
  first->intfOperStatusIs("Ethernet3/1", true, "");
  report->sflowStatusIs(first);
  EXPECT_TRUE(system->intfOperStatus("Ethernet3/1"));
  first->intfOperStatusIs("Ethernet3/2", true, "");
  // The entry is held across the following changes, which shows that the agent updates it in place
  // and does not put a new one under the same name.
  const auto entry = system->intfOperStatus("Ethernet3/2");
  ASSERT_TRUE(entry);
  first->intfOperStatusIs("Ethernet3/2", false, "link down");
  EXPECT_FALSE(entry->running());
  EXPECT_EQ(entry->reason(), "link down");
  first->intfOperStatus("Ethernet3/2")->runningIs(true);
  EXPECT_TRUE(entry->running());

  // The new status has no Ethernet3/1. Replacing the status copies what the new one holds but does
  // not remove what it lacks, so the system keeps that entry, while a deletion made in the current
  // status is carried over.
  const auto second = Sflow::hwStatusFactory("second");
  second->intfOperStatusIs("Ethernet3/2", false, "mirrored");
  report->sflowStatusIs(second);
  EXPECT_FALSE(entry->running());
  EXPECT_EQ(entry->reason(), "mirrored");
  second->intfOperStatusDel("Ethernet3/2");
  EXPECT_FALSE(system->intfOperStatus("Ethernet3/2"));
  EXPECT_TRUE(system->intfOperStatus("Ethernet3/1"));

  second->intfOperStatusIs("Ethernet3/1", false, "mirrored");
  // With no status named, the deletion in the old one goes unheard, and even a direct call of the
  // handler leaves the system's entry alone.
  report->sflowStatusIs(nullptr);
  second->intfOperStatusDel("Ethernet3/1");
  machineOf(card)->handleSflowOperStatus("Ethernet3/1");
  EXPECT_EQ(system->intfOperStatusCount(), 1U);
}

/// A new agent finds the card's status filled: what it publishes of the card is what the card says
/// now, as after a start on the same inputs.
TEST_F(Mirrors, SflowStatusChangedWhileNoAgentRanIsCopiedAtTheStart) {
  const auto system = chassis->sflowHwStatus();
  const auto sflow = Sflow::hwStatusFactory("card");
  sflow->intfOperStatusIs("Ethernet3/1", true, "");
  report->sflowStatusIs(sflow);
  // No notification can reach an agent for the two writes that follow, so the next start has to
  // compare the contents.
  chassis->stopAgent();
  sflow->intfOperStatusIs("Ethernet3/1", false, "interface is down");
  sflow->intfOperStatusIs("Ethernet3/2", true, "");
  chassis->startAgent();
  ASSERT_TRUE(system->intfOperStatus("Ethernet3/1"));
  EXPECT_FALSE(system->intfOperStatus("Ethernet3/1")->running());
  EXPECT_EQ(system->intfOperStatus("Ethernet3/1")->reason(), "interface is down");
  EXPECT_TRUE(system->intfOperStatus("Ethernet3/2"));
}

// The request is open when the new status arrives with its completion and flush flag already set.
// Both must be read at the exchange, since neither will change afterwards. The new status names no
// FAPs and reports no ready hardware, so the machine drops its FAP watchers and the slot becomes
// not ready.
TEST_F(Mirrors, AnotherStatusIsHandledAsAWhole) {
  agent()->doClearCountersRequest("all");
  const auto other = Cell::cellStatusFactory("other");
  other->clearCountersCompleteIs("all", true);
  other->macFlushPendingIs(true);
  machineOf(card)->statusIs(other);

  EXPECT_EQ(card->sandConfig()->clearCountersRequestCount(), 0U);
  EXPECT_EQ(stateOf(card), SlotState::notReady);
  EXPECT_TRUE(status->macFlushPending());
  EXPECT_EQ(machineOf(card)->fapStatusCount(), 0U);
}

TEST_F(Mirrors, EveryChipOfAReadyCardGetsAnInterruptEntry) {
  const Card fabric = Host::makeFabricCard(1);
  // A chip without an interrupt of its own still gets an entry, whose interrupt is null.
  fabric->sliceInterrupt()->sandInterruptDel("Fabric1/2");
  chassis->insertCard(fabric);
  const auto entries = chassis->sandInterruptStatus();
  EXPECT_EQ(entries->sandInterruptCount(), 4U);
  EXPECT_EQ(entries->sandInterrupt("Linecard3/0")->interrupt(),
            card->sliceInterrupt()->sandInterrupt("Linecard3/0"));
  EXPECT_FALSE(entries->sandInterrupt("Fabric1/2")->interrupt());
}

TEST_F(Mirrors, TcamChunksArePublishedOncePetraCardsAgreeOnTheRequest) {
  // Takes the answer out of validity while it is rewritten, so that no half-written set counts.
  // Chunks are only added: those of an earlier call stay.
  const auto answer = [](const Card& petra, U32 requestId, std::initializer_list<U8> chunks) {
    const auto allocation = petra->ip6TcamStatus();
    allocation->statusValidIs(false);
    allocation->requestIdIs(requestId);
    for (const U8 chunk : chunks) allocation->tcamBankChunkIs(chunk, 1);
    allocation->statusValidIs(true);
  };
  const auto system = chassis->ip6TcamStatus();
  const Card first = chassis->insertLinecard(4, 1, 1, FapType::petraA);
  const Card second = chassis->insertLinecard(5, 1, 1, FapType::petraA);
  answer(first, 7, {1, 2, 3});
  answer(second, 8, {2, 3, 4});
  EXPECT_FALSE(system->statusValid());

  // Both cards now answer request 7. The second still holds chunks 2, 3 and 4 from its earlier
  // answer and the first holds 1, 2 and 3, so the two they share are published. Once the first is
  // pulled, all three of the second count.
  answer(second, 7, {});
  EXPECT_TRUE(system->statusValid());
  EXPECT_EQ(system->requestId(), 7U);
  EXPECT_EQ(system->tcamBankChunkCount(), 2U);
  chassis->pullCard(4);
  EXPECT_EQ(system->tcamBankChunkCount(), 3U);

  machineOf(second)->cellIp6TcamStatusDel();
  machineOf(card)->handleIp6TcamStatus();
  machineOf(second)->cellIp6TcamStatusIs(second->ip6TcamStatus());
  // Without a system status to write to, the answer to request 9 goes nowhere and the old id
  // stays.
  agent()->ip6TcamStatusIs(nullptr);
  answer(second, 9, {});
  EXPECT_EQ(system->requestId(), 7U);
}

class ChipErrors : public Mirrors {
 protected:
  /// What the fabric monitor traces of the reports that `change` causes.
  static Lines heard(const std::function<void()>& change) {
    // Captures all trace output and lets the pattern below pick out the reports.
    const Testing::TraceCapture trace("*");
    change();
    // The three dots stand for the fifo's name, such as dcm or rtp. The last alternative includes
    // the line end, which is why a removal is expected as a text ending in a newline.
    static const std::regex kinds(
        "Rqp discard|FDR UnExpCell|EGQ Vsc|chip reset|IPT crc|... fifo drops| inserted| "
        "removed\\n");
    Lines reports;
    // Kept in a variable because the regex iterators point into the string and must not outlive
    // it.
    const std::string text = trace.text();
    for (std::sregex_iterator at(text.begin(), text.end(), kinds), end; at != end; ++at) {
      // Repeats in direct succession are folded into one, so a report that matches several times
      // counts once.
      if (reports.empty() || reports.back() != at->str()) reports.push_back(at->str());
    }
    return reports;
  }
};

TEST_F(ChipErrors, EachFapErrorReachesTheMonitorAsItsOwnKind) {
  const auto fap = fapOf(card);
  EXPECT_THAT(heard([&] {
                // The time of the last CRC error alone causes no report; the increment of the
                // counter further down does. That is why "IPT crc" comes third and not first.
                fap->iptCrcErrorsLastOccurredIs(1);
                fap->chipResetLastOccurredIs(1);
                fap->egqVscErrInterruptsLastOccurredIs(1);
                fap->iptCrcErrorsInc(1);
                fap->fdrUnExpCellInterruptsLastOccurredIs(1);
                fap->rqpDiscardsLastOccurredIs(1);
              }),
              ElementsAre("chip reset", "EGQ Vsc", "IPT crc", "FDR UnExpCell", "Rqp discard"));
  // A replaced FAP status is handled as a whole, which gives one report of each kind in the
  // handlers' own order. From then on the old object is no longer watched.
  EXPECT_THAT(heard([&] { report->fapStatusIs(Cell::fapStatusFactory(fap->name())); }),
              ElementsAre("Rqp discard", "FDR UnExpCell", "EGQ Vsc", "chip reset", "IPT crc"));
  EXPECT_THAT(heard([&] { fap->chipResetLastOccurredIs(2); }), IsEmpty());

  agent()->monitorSmDel();
  EXPECT_THAT(heard([&] { fapOf(card)->chipResetLastOccurredIs(3); }), IsEmpty());
}

TEST_F(ChipErrors, SoDoesAFabricCardsArrivalItsDiscardsAndItsRemoval) {
  Card fabric;
  EXPECT_THAT(heard([&] { fabric = chassis->insertFabricCard(1); }), ElementsAre(" inserted"));
  // Written outside the capture, so it is not among the reports expected below.
  fabric->status()->feStatus("Fabric1/0")->rtpFifoDiscardsLastOccurredIs(1);
  const auto fe = fabric->status()->feStatus("Fabric1/1");
  EXPECT_THAT(heard([&] {
                fe->dcmFifoDiscardsLastOccurredIs(1);
                fe->dcqDchFifoDiscardsLastOccurredIs(1);
                fe->rtpFifoDiscardsLastOccurredIs(1);
                fe->dcqDclFifoDiscardsLastOccurredIs(1);
              }),
              ElementsAre("dcm fifo drops", "dch fifo drops", "rtp fifo drops", "dcl fifo drops"));
  EXPECT_THAT(heard([&] { chassis->pullCard(1); }), ElementsAre(" removed\n"));
}

TEST_F(ChipErrors, AWatcherGivenByNameUnderAnotherKeyIsFiledUnderItsChipsName) {
  const Card fabric = chassis->insertFabricCard(1);
  const Card petra = chassis->insertLinecard(4, 1, 1, FapType::petraA);
  const struct {
    Card card;
    const char* collection;
    Zyl::Ptr<Zyl::PtrInterface> entity;
  } cases[] = {
      {card, "fapStatus", fapOf(card)},
      {fabric, "feStatus", fabric->status()->feStatus("Fabric1/0")},
      {petra, "pandrelStatus", petra->copStatusDir()->pandrelStatus("Linecard4-Pandrel0")},
      {card, "strellStatus", card->copStatusDir()->strellStatus("Linecard3-Strell0")},
  };
  for (const auto& [owner, collection, entity] : cases) {
    SCOPED_TRACE(collection);
    ASSERT_TRUE(entity);
    const Zyl::GenericIf machine = Host::byName(machineOf(owner));
    const auto count = [&] { return machine(Zyl::format("{}Count", collection)).as<U32>(); };
    const U32 before = count();
    // The key "stray" is ignored in favour of the entity's own name. That name is already filed,
    // so the count stays the same.
    machine(Zyl::format("{}Is", collection), "stray", entity);
    EXPECT_EQ(count(), before);
    EXPECT_FALSE(machine(Zyl::format("{}Has", collection), "stray").as<bool>());
  }

  const Testing::TraceCapture trace("Corvane/7");
  fapOf(card)->rqpDiscardsLastOccurredIs(1);
  const std::string text = trace.text();
  const std::string report = "CellSm::handleRqpDiscards()";
  // The first and the last match coincide unless the report occurs twice, as it would with a
  // second watcher on the same FAP.
  EXPECT_EQ(text.find(report), text.rfind(report)) << text;
}

}  // namespace
}  // namespace Hardware::Sand
