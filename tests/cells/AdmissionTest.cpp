/*
 * Puts simulated cards into a chassis and checks when the agent gives them id ranges and maps
 * them, when it refuses, and what a refusal leaves behind. A card needs its ranges, which its
 * sandConfig reports as complete, and a ready status with a complete port map before its slot
 * becomes mapped. A refusal is recognised by the text of the failed condition in a trace, together
 * with counts, names and a version() that have not moved. Later tests rewrite the limits in place,
 * take them away and hand them back, or hand cards over before the agent starts. Loops that reuse
 * a slot have to free it before their next case.
 */
#include <functional>
#include <tuple>

#include "cells/CellsTest.h"
#include "chassis/ByName.h"
#include "entities/SchanAccel.gen.h"

namespace Hardware::Sand {
namespace {

using Admission = CellsTest;

/// Has the card report a FAP and declare itself ready, without waiting to be told anything.
void forceReady(const Card& card) {
  // The FAP is filled in before it is attached, and hwState is written last, so whatever reacts to
  // ready finds the FAP and the port map already in place.
  const auto fap = Cell::fapStatusFactory(card->name() + "/0");
  fap->systemFapIdIs(FapId(0));
  fap->fapTypeIs(FapType::arad);
  card->status()->fapStatusIs(fap);
  card->status()->portMapCompleteIs(true);
  card->status()->hwStateIs(Cell::HwState::ready);
}

// Only builds the card. A test can still change its description before insertCard shows it to the
// agent.
Card linecard(U32 slot, U32 faps = 1) { return Host::makeLinecard(slot, faps, 1, FapType::arad); }

/// Writes the limits of `from` over those of `to`, in place.
void overwriteLimits(FruConfig& to, const FruConfig& from) {
  // A limit that a test changes but this list omits would stay changed in the next case.
  to.minLinecardSlotIdIs(from.minLinecardSlotId());
  to.maxLinecardSlotIdIs(from.maxLinecardSlotId());
  to.maxFapsInSystemIs(from.maxFapsInSystem());
  to.maxCoresInSystemIs(from.maxCoresInSystem());
  to.maxGSysportsPerSlotIs(from.maxGSysportsPerSlot());
  to.maxGSysportsInSystemIs(from.maxGSysportsInSystem());
  to.maxCoprocessorsPerCellIs(from.maxCoprocessorsPerCell());
}

TEST_F(Admission, ACardThatDoesNotFitItsSlotGetsNoRangesAndIsNeverMapped) {
  const Card crowded = Host::makeFabricCard(1);
  // The range stops before 'o', so this adds 14 entries, 'a' to 'n', which is more than a fabric
  // card may have.
  for (char name = 'a'; name < 'o'; ++name) crowded->fruConfig()->feConfigIs({name});
  const Card misplaced = linecard(4);
  // Built for slot 4 but described as slot 5, so the two slot ids disagree.
  misplaced->fruConfig()->slotIdIs(Fru::SlotId(5));
  const Card alone = linecard(6);
  alone->fruConfig()->cellIsAloneIs(true);
  // Breaks the lone card's condition, which allows at most one available fabric.
  status->fabricAvailableIs(2);

  for (const auto& [card, condition] : {
           // Slot 13 lies past the last line card slot, and fabric slot 65 is one past slot 64,
           // which a later test maps.
           std::pair{linecard(3, 7), "fapConfigs() <= Constants::maxFapsPerCell()"},
           {linecard(13), "firstFapId != FapId::null()"},
           {crowded, "feConfigs() <= maxFe600sPerCell"},
           {Host::makeFabricCard(65), "slotId().id() <= Constants::maxFe600Cells()"},
           {misplaced, "fruConfig->slotId() == slotId"},
           {alone, "fabricAvailable() <= 1"},
       }) {
    SCOPED_TRACE(condition);
    // Opened before the insertion, because the conditions are already checked while the card goes
    // in.
    const Testing::TraceCapture trace("Corvane/0");
    chassis->insertCard(card);
    EXPECT_THAT(trace.text(), HasSubstr(condition));
    // The card now claims to be ready although it never got any ranges. That claim alone must not
    // get it mapped.
    forceReady(card);
    if (card != alone) signalChange(card);
    EXPECT_FALSE(card->sandConfig()->complete());
    EXPECT_TRUE(card->sandConfig()->firstSystemFapId().isNull());
    // The sum is zero only if there is no FAP id and no slot info and version() has never moved.
    EXPECT_EQ(status->fapIdCount() + status->slotInfoCount() + version(), 0U);
  }
}

TEST_F(Admission, AnUnsoundStatusIsRefusedBeforeAnyWrite) {
  using Spoil = std::function<void(const Card&)>;
  // Each entry pairs the text expected in the trace with the damage that provokes it. The FapType
  // entry spoils the FAP at index 1, which is why the card below is built with two.
  const std::pair<const char*, Spoil> cases[] = {
      {"creationTime() != Zyl::endOfTime",
       [](const Card& card) { card->status()->creationTimeIs(Zyl::endOfTime); }},
      {"feStatuss() == 0",
       [](const Card& card) { card->status()->feStatusIs(Cell::feStatusFactory("fe")); }},
      {"fapConfig", [](const Card& card) { card->fruConfig()->fapConfigDelAll(); }},
      {"feConfig",
       [](const Card& card) {
         card->status()->fapStatusDelAll();
         card->status()->feStatusIs(Cell::feStatusFactory("fe"));
       }},
      {"Invalid FapType", [](const Card& card) { fapOf(card, 1)->fapTypeIs(FapType::unknown); }},
  };
  for (const auto& [condition, spoil] : cases) {
    SCOPED_TRACE(condition);
    // The card is inserted sound and gets its ranges, then goes not ready so that the damage is
    // done while it is out of the mappings.
    const Card card = chassis->insertLinecard(3, 2, 1);
    card->readyIs(false);
    spoil(card);
    // Read after readyIs(false), since leaving the mappings moves the version by itself.
    const U32 before = version();
    const Testing::TraceCapture trace("Corvane/0");
    card->readyIs(true);
    // The add and the mode handler are also called directly, so the refusal has to hold on these
    // paths too and not just on the reaction to ready.
    agent()->doAddCellToSystemMappings(machineOf(card));
    machineOf(card)->handleCellOperatingMode();

    EXPECT_THAT(trace.text(), HasSubstr(condition));
    EXPECT_EQ(stateOf(card), SlotState::notReady);
    // Nothing may be half written: a bad second FAP must not leave the first one's id or ports
    // behind.
    EXPECT_EQ(status->fapIdCount() + status->systemPhyPortIds(), 0U);
    EXPECT_EQ(status->macTableUpdater(), "");
    EXPECT_TRUE(status->portMapValid());
    EXPECT_EQ(version(), before);
    // Frees slot 3, so the next case starts with an undamaged card.
    chassis->pullCard(3);
  }
}

TEST_F(Admission, IdsOutsideTheSlotsRangesAreRefusedUntilTheCardMendsThem) {
  // Slot 4 has the FAP ids from 6, the cores from 12 and the system ports from 292.
  chassis->insertLinecard(4, 1, 1);
  const auto neighbour = [&] {
    // Reads the first FAP, core and port of slot 4, the entries that a stray id from slot 3 would
    // overwrite.
    return Lines{status->fapName(FapId(6)),
                 Zyl::format("{}", status->coreIdToFapId(SystemCoreId(12))),
                 status->intfName(SystemPhyPortId(292)).stringValue()};
  };
  const Lines before = neighbour();
  using Change = std::function<void(const Card&)>;
  // On a mapped card port 100 is a known Ethernet port, whose core the add still writes.
  const auto moveCore = [](U16 core) {
    // The core is captured by value because the returned function outlives this call's parameter.
    return [core](const Card& card) { portOf(card, 100)->systemCoreIdIs(SystemCoreId(core)); };
  };
  // Each bad id is the first one past slot 3's share, and slot 4 owns it. For ports, slot 3 starts
  // at 100 and 292 - 100 = 192, which is the whole distance between two slots, so the difference
  // is no longer below the count.
  const std::tuple<const char*, Change, Change> cases[] = {
      {"systemFapId() - firstSystemFapId() < numSystemFapIds()",
       [](const Card& card) { fapOf(card)->systemFapIdIs(FapId(6)); },
       [](const Card& card) { fapOf(card)->systemFapIdIs(FapId(0)); }},
      {"systemCoreId() - firstSystemCoreId() < numSystemCoreIds()", moveCore(12), moveCore(0)},
      {"sppid - firstSystemPhyPortId() < numSystemPhyPortIds()",
       [](const Card& card) {
         // Adds a further port under the neighbour's id instead of moving an existing one, so
         // mending means deleting it again.
         const auto port = fapOf(card)->portStatusIs(SystemPhyPortId(292));
         port->portTypeIs(PortType::erp);
         port->intfNameIs("Erp3/9");
       },
       [](const Card& card) { fapOf(card)->portStatusDel(SystemPhyPortId(292)); }},
  };
  for (const auto& [condition, spoil, mend] : cases) {
    SCOPED_TRACE(condition);
    const Card card = chassis->insertLinecard(3, 1, 1);
    const U32 mapped = version();
    const Testing::TraceCapture trace("Corvane/0");
    spoil(card);
    signalChange(card);
    EXPECT_THAT(trace.text(), HasSubstr(condition));
    // The card was already mapped, and a refused change must not publish a new version.
    EXPECT_EQ(version(), mapped);

    // Going not ready and back forces a full add, which meets the same bad id. The card therefore
    // drops from mapped to notReady, while slot 4 keeps its entries.
    card->readyIs(false);
    card->readyIs(true);
    EXPECT_EQ(stateOf(card), SlotState::notReady);
    EXPECT_EQ(neighbour(), before);
    mend(card);
    // Once the id is mended, a signalled change is enough to map the card; it need not go through
    // ready again.
    signalChange(card);
    EXPECT_EQ(stateOf(card), SlotState::mapped);
    EXPECT_EQ(neighbour(), before);
    chassis->pullCard(3);
  }
}

TEST_F(Admission, AReadyCardWaitsForItsRangesAndItsPortMapInEitherOrder) {
  for (const bool rangesFirst : {true, false}) {
    const Card card = linecard(3);
    card->fruConfig()->completeIs(false);
    // The machine gets a separate config that the card does not hold, so what it writes is read
    // from `config` below.
    card->sandConfigDel();
    const auto config = Cell::sandConfigFactory("config");
    forceReady(card);
    // Takes back one part of what forceReady set, leaving a ready card that has neither ranges nor
    // a complete port map.
    card->status()->portMapCompleteIs(false);
    const auto machine =
        agent()->cellSmIs(card->name(), card->slotId(), config, card->fruConfig(), card->status(),
                          nullptr, status, nullptr, nullptr, nullptr);

    // Exactly one of the two conditions becomes true here. With rangesFirst the ranges come and
    // the port map is missing; otherwise it is the other way round.
    card->fruConfig()->completeIs(rangesFirst);
    card->status()->portMapCompleteIs(!rangesFirst);
    EXPECT_NE(stateOf(card), SlotState::mapped);
    card->fruConfig()->completeIs(true);
    card->status()->portMapCompleteIs(true);
    EXPECT_EQ(stateOf(card), SlotState::mapped);
    // It is the only card that can be elected, so being mapped also makes it the updater.
    EXPECT_TRUE(config->macTableUpdater());

    // The machine is retired before the agent drops it, so the second pass can create a new one
    // for the same slot.
    machine->doPrepareToDie();
    agent()->cellSmDel(card->slotId());
  }
}

TEST_F(Admission, CellSmIsKeepsAMachineAndRefusesOtherOrMissingArguments) {
  const Card card = linecard(3);
  const auto create = [&](const char* name, const Zyl::Ptr<Cell::SandConfig>& config,
                          const Zyl::Ptr<Cell::FruConfig>& fru,
                          const Zyl::Ptr<Cell::CellStatus>& cellStatus) {
    return agent()->cellSmIs(name, card->slotId(), config, fru, cellStatus, nullptr, nullptr,
                             nullptr, nullptr, nullptr);
  };
  const auto config = card->sandConfig();
  const auto fru = card->fruConfig();
  EXPECT_RAISES(create("a", nullptr, fru, card->status()), Zyl::RangeException, "null _sandConfig");
  EXPECT_RAISES(create("a", config, nullptr, card->status()), Zyl::RangeException,
                "null _fruConfig");
  EXPECT_RAISES(create("a", config, fru, nullptr), Zyl::RangeException, "null _status");
  // The refused calls must not have given the config any ranges.
  EXPECT_FALSE(config->complete());

  const auto machine = create("a", config, fru, card->status());
  // The same arguments again return the existing machine, so a repeated call is harmless.
  EXPECT_EQ(create("a", config, fru, card->status()), machine);
  const auto other = Cell::cellStatusFactory("other");
  // Here both the name and the status differ and the name is reported, so the name is compared
  // first. The next line keeps the name in order to reach the status.
  EXPECT_RAISES(create("b", config, fru, other), Zyl::NameInUseException, "attribute _name");
  EXPECT_RAISES(create("a", config, fru, other), Zyl::NameInUseException, "attribute _status");

  // A machine that outlives its agent does nothing.
  chassis->stopAgent();
  // `machine` still holds a reference, so its handlers can be called after the agent has stopped.
  forceReady(card);
  machine->handleCellHwState();
  machine->doPrepareToDie();
  EXPECT_EQ(status->slotInfoCount(), 0U);
}

TEST_F(Admission, ThePlatformsLimitsAreInvariantsForLineCardsOnly) {
  // These two values are the largest that pass: 1948 and 128 below each break an invariant.
  status->maxGlobalEgressPortsPerFapIs(127);
  chassis->sysFruConfig()->maxGSysportsInSystemIs(1947);
  chassis->insertLinecard(3, 1, 1);

  chassis->sysFruConfig()->maxGSysportsInSystemIs(1948);
  // The death test runs its statement in a child process, so slot 4 is still empty here and can be
  // tried again below. The limit applies without a restart of the agent.
  EXPECT_DEATH(chassis->insertLinecard(4, 1, 1), "voqSppidRegionSize");
  status->maxGlobalEgressPortsPerFapIs(128);
  EXPECT_DEATH(chassis->insertLinecard(4, 1, 1), "flowsPerFap < FlowId::max");
  // Both limits are still too high, yet a fabric card goes in, because the invariants are checked
  // for line cards only.
  chassis->insertFabricCard(1);
}

TEST_F(Admission, ANewCardGetsItsFabricIdsTheResetGenerationAndSetsTheCounterLayout) {
  // Set before any card goes in, as a new card takes the generation that it finds in the status.
  status->fabricResetGenIdIs(9);
  const auto config = chassis->insertFabricCard(64)->sandConfig();
  // A fabric card has 16 FE ids and slots count from 1, so slot 64 starts at (64 - 1) * 16 = 1008.
  // It has no FAPs, hence the null FAP id and a count of 0.
  EXPECT_EQ(status->slotInfo("Fabric64"),
            SlotInfo(Fru::SlotId(64), SlotType::slotTypeFabriccard, FapType::unknown, FeType::fe600,
                     3, SlotState::mapped, FapId::null(), 0, FeId(1008), 16, 1000, 1000));
  EXPECT_EQ(config->fabricResetStartTime(), 1000);
  EXPECT_EQ(chassis->insertLinecard(3, 1, 1)->sandConfig()->fabricResetGenId(), 9U);
  EXPECT_EQ(status->statsIngressCountersPerSysport(), 1U);
  EXPECT_EQ(status->statsIngressCountersPerLinecardSlot(), 192U);

  // Limits written in place take effect at the next start.
  chassis->sysFruConfig()->maxLinecardSlotIdIs(Fru::SlotId(3));
  chassis->restartAgent();
  chassis->insertFabricCard(1);
  EXPECT_EQ(status->statsIngressCountersPerSysport(), 8U);
  EXPECT_EQ(status->statsIngressCountersPerLinecardSlot(), 1216U);
  // Slot 0 would start at (0 - 1) * 16, which is not a valid FE id, so the insertion raises
  // instead of wrapping round.
  EXPECT_RAISES(chassis->insertFabricCard(0), Zyl::RangeException, "FeId::value");
}

TEST_F(Admission, LimitsWrittenInPlaceMoveNoSlotsRanges) {
  chassis->insertLinecard(3, 1, 1);
  chassis->insertLinecard(4, 1, 1);
  const auto limits = chassis->sysFruConfig();
  // Slots lie 192 ports apart. If the halved limit were used, slot 5 would start at 100 + 2 * 96 =
  // 292, which is slot 4's first port; it has to stay at 100 + 2 * 192 = 484.
  limits->maxGSysportsPerSlotIs(limits->maxGSysportsPerSlot() / 2);
  limits->maxLinecardSlotIdIs(Fru::SlotId(13));
  const Card next = chassis->insertLinecard(5, 1, 1);
  // The limit now names slot 13, but the ranges were laid out without it, so the card gets none.
  EXPECT_FALSE(chassis->insertLinecard(13, 1, 1)->sandConfig()->complete());
  EXPECT_EQ(status->systemPhyPortId(next->intfId(1)), SystemPhyPortId(484));

  // Removal has to use the same ranges as the add did, or pulling a neighbour would take port 292
  // away from slot 4.
  chassis->pullCard(5);
  chassis->pullCard(3);
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet4/1=292"));
}

TEST_F(Admission, LimitsWrittenInPlaceChangeNothingThatFollowsTheRanges) {
  const auto limits = chassis->sysFruConfig();
  // Changes made through `limits` do not reach this copy, so it can restore them after each case.
  const auto copied = Zyl::singleton<SystemLimits>()->sysFruConfig();
  const auto coprocessorIds = [&](const Card& card) {
    std::vector<U32> ids;
    for (const auto& [name, entry] : chassis->strellStatus()->coprocessorIterator()) {
      // The dash ends the slot number, so that another card whose name merely starts the same way
      // is not matched.
      if (name.starts_with(card->name() + "-")) ids.push_back(entry.id());
    }
    return ids;
  };
  using Write = std::function<void(FruConfig&)>;
  // Each slot is picked so that the written limit would shut it out or shift it. Examples are slot
  // 3 when the first slot becomes 4, and slot 4, whose cores start at 12, when only 12 cores are
  // allowed.
  const std::tuple<const char*, U32, Write> cases[] = {
      {"last slot lowered", 5, [](FruConfig& fru) { fru.maxLinecardSlotIdIs(Fru::SlotId(4)); }},
      {"first slot raised", 3, [](FruConfig& fru) { fru.minLinecardSlotIdIs(Fru::SlotId(4)); }},
      {"one slot", 4, [](FruConfig& fru) { fru.maxLinecardSlotIdIs(fru.minLinecardSlotId()); }},
      {"fewer ports a slot", 4, [](FruConfig& fru) { fru.maxGSysportsPerSlotIs(96); }},
      {"fewer coprocessors a card", 5, [](FruConfig& fru) { fru.maxCoprocessorsPerCellIs(2); }},
      {"fewer cores", 4, [](FruConfig& fru) { fru.maxCoresInSystemIs(12); }},
  };
  for (const auto& [label, slot, write] : cases) {
    SCOPED_TRACE(label);
    write(*limits);
    // Admitted, laid out, numbered and weighed as the ranges that the agent gives out say.
    const Card card = chassis->insertLinecard(slot, 4, 1);
    EXPECT_EQ(stateOf(card), SlotState::mapped);
    EXPECT_EQ(status->statsIngressCountersPerSysport(), 1U);
    EXPECT_EQ(status->statsIngressCountersPerLinecardSlot(), 192U);
    // Coprocessor ids come in blocks of four a slot, so slot 5 expects 8 and 9. With the lowered
    // limit of 2 they would have been 4 and 5.
    const U32 block = (slot - 3) * 4;
    EXPECT_THAT(coprocessorIds(card), ElementsAre(block, block + 1));
    chassis->ethIntfStatusDir()
        ->intfStatusIs(card->intfId(1))
        ->linkStatusIs(Interface::LinkStatus::up);
    agent()->doUpdateFapBwAndWeight();
    // A port has to be up for its core to get any bandwidth, hence the link change before the
    // update.
    EXPECT_NE(status->fapVoqSchedBandwidth(card->sandConfig()->firstSystemCoreId()), 0);

    // Pulled while the changed limits still stand, so removal is covered as well. They are
    // restored only afterwards.
    chassis->pullCard(slot);
    overwriteLimits(*limits, *copied);
  }
}

TEST_F(Admission, CardsThatWaitedWhileTheLimitsWereAwayAreServedWhenTheyAreHandedBack) {
  const Card described = linecard(3);
  // The two cards wait at different stages: this one has no ranges yet, while the other has its
  // ranges but is not ready.
  described->fruConfig()->completeIs(false);
  chassis->insertCard(described);
  const Card ready = chassis->insertLinecard(4, 1, 1);
  ready->readyIs(false);

  const Zyl::GenericIf machine = Host::byName(agent());
  machine("sysFruConfigDel");
  // Both cards now meet their last condition, but without limits neither may move on.
  described->fruConfig()->completeIs(true);
  ready->readyIs(true);
  EXPECT_FALSE(described->sandConfig()->complete());
  EXPECT_EQ(stateOf(ready), SlotState::notReady);

  // Handing the limits back is the only trigger: the agent has to look again at the cards that it
  // passed over.
  machine("sysFruConfigIs", chassis->sysFruConfig());
  EXPECT_EQ(stateOf(described), SlotState::mapped);
  EXPECT_EQ(stateOf(ready), SlotState::mapped);
  EXPECT_TRUE(status->portMapValid());
}

TEST_F(Admission, PortsThatChangedWhileTheLimitsWereAwayAreMappedWhenTheyAreHandedBack) {
  const Card card = chassis->insertLinecard(3, 1, 2);
  const Zyl::GenericIf machine = Host::byName(agent());
  machine("sysFruConfigDel");
  // The names are swapped, so for a moment both ports are called Ethernet3/2. The change is
  // signalled only when the swap is complete.
  portOf(card, 100)->intfNameIs("Ethernet3/2");
  portOf(card, 101)->intfNameIs("Ethernet3/1");
  signalChange(card);
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet3/1=100", "Ethernet3/2=101"));

  // No second signal follows, so the agent has to pick up the change by itself when the limits
  // return.
  machine("sysFruConfigIs", chassis->sysFruConfig());
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet3/1=101", "Ethernet3/2=100"));
  EXPECT_TRUE(status->portMapValid());
}

TEST_F(Admission, ACardPulledWhileTheLimitsAreAwayTakesAllItsEntriesWithIt) {
  const Card leaving = chassis->insertLinecard(4, 1, 1, FapType::petraA);
  const Card staying = chassis->insertLinecard(5, 1, 1, FapType::petraA);
  // Each card offers a chunk of its own, 1 or 2, and both offer chunk 3. Only chunk 3 is common to
  // them, which gives the count of 1 asserted below.
  for (const auto& [card, chunk] : {std::pair{leaving, 1}, {staying, 2}}) {
    const auto answer = card->ip6TcamStatus();
    answer->requestIdIs(7);
    answer->tcamBankChunkIs(static_cast<U8>(chunk), 1);
    answer->tcamBankChunkIs(3, 1);
    // Set last, so that the answer is complete when it is declared valid.
    answer->statusValidIs(true);
  }
  chassis->ethIntfStatusDir()
      ->intfStatusIs(leaving->intfId(1))
      ->linkStatusIs(Interface::LinkStatus::up);
  Testing::advance(300);
  const auto tcam = chassis->ip6TcamStatus();
  ASSERT_EQ(tcam->tcamBankChunkCount(), 1U);
  // Without these two preconditions the checks after the pull could pass on tables that were empty
  // all along.
  ASSERT_EQ(status->fapVoqSchedBandwidthCount(), 1U);

  Host::byName(agent())("sysFruConfigDel");
  const Testing::TraceCapture trace("*/0-1");
  chassis->pullCard(4);
  EXPECT_THAT(trace.text(), HasSubstr("Linecard4 removed"));
  EXPECT_THAT(trace.text(), HasSubstr("doMapPetraStatsBuf Linecard4/0"));
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet5/1=484"));
  EXPECT_FALSE(chassis->pandrelStatus()->coprocessorHas("Linecard4-Pandrel0"));
  EXPECT_FALSE(status->coprocessorSetHas("Linecard4"));
  // With Linecard4 gone, chunks 2 and 3 of the remaining card both count. The shared table is
  // therefore recomputed even while the limits are away.
  EXPECT_EQ(tcam->tcamBankChunkCount(), 2U);
  EXPECT_EQ(status->fapVoqSchedBandwidthCount(), 0U);
}

TEST_F(Admission, ACardThatGoesNotReadyWhileTheLimitsAreAwayLeavesTheMappingsAtOnce) {
  const Card card = chassis->insertLinecard(3, 4, 1);
  chassis->insertLinecard(4, 1, 1);
  ASSERT_EQ(status->macTableUpdater(), "Linecard3");
  const U32 before = version();

  const Zyl::GenericIf machine = Host::byName(agent());
  machine("sysFruConfigDel");
  card->readyIs(false);
  EXPECT_EQ(stateOf(card), SlotState::notReady);
  EXPECT_THAT(ethernetPorts(), ElementsAre("Ethernet4/1=292"));
  EXPECT_FALSE(status->coprocessorSetHas("Linecard3"));
  EXPECT_EQ(status->macTableUpdater(), "Linecard4");
  EXPECT_TRUE(status->portMapValid());
  // Taking out the whole card counts as a single change, however many FAPs and ports it has;
  // mapping it again below adds one more.
  EXPECT_EQ(version(), before + 1);

  // Ready again, it waits for the limits as any ready card does.
  card->readyIs(true);
  EXPECT_EQ(stateOf(card), SlotState::notReady);
  machine("sysFruConfigIs", chassis->sysFruConfig());
  EXPECT_EQ(stateOf(card), SlotState::mapped);
  EXPECT_TRUE(status->coprocessorSetHas("Linecard3"));
  EXPECT_EQ(version(), before + 2);
}

/// A chassis whose agent has never run in this process.
class EarlyCard : public Testing::ChassisTest {
 protected:
  /// As the host hands a card over, but before the agent's start.
  void handOver(const Card& card) const {
    // Goes through the agent's by-name interface, so the arguments have to keep the order of
    // cellSmIs. The result is generic and is unwrapped before the card receives it.
    const Zyl::GenericIf machine = Host::byName(agent())(
        "cellSmIs", card->name(), card->slotId(), card->sandConfig(), card->fruConfig(),
        card->status(), card->copStatusDir(), chassis->sysStatus(), chassis->strellStatus(),
        card->ip6TcamStatus(), card->sliceInterrupt());
    machine("sandInterruptStatusIs", chassis->sandInterruptStatus());
    card->cellSmIs(machine.value().as<Zyl::Ptr<Zyl::PtrInterface>>());
  }
};

TEST_F(EarlyCard, ACardHandedOverBeforeTheStartIsGivenItsRangesAtOnce) {
  chassis->buildAgent();
  const Card card = chassis->insertLinecard(3, 1, 1);
  handOver(card);
  // Checked before initAgent: the ranges do not depend on the start, whereas the mapping is only
  // checked after it.
  EXPECT_EQ(card->sandConfig()->firstSystemPhyPortId(), SystemPhyPortId(100));
  chassis->initAgent();
  Testing::advance(0);
  const auto status = chassis->sysStatus();
  EXPECT_EQ(status->slotInfo(card->name()).slotState(), SlotState::mapped);
  EXPECT_EQ(status->systemPhyPortId(card->intfId(1)), SystemPhyPortId(100));
  EXPECT_EQ(status->macTableUpdater(), "Linecard3");

  // Re-pointed by name at other limits, the agent keeps the ranges that it has given out: with
  // half the ports a slot, the next card would take those of a mapped one.
  const Card mapped = chassis->insertLinecard(4, 1, 1);
  const auto limits = chassis->sysFruConfig();
  // A separate object, so this covers the agent being pointed at other limits and not a write to
  // those it already has.
  const auto other = fruConfigFactory("other");
  other->minLinecardSlotIdIs(limits->minLinecardSlotId());
  other->maxLinecardSlotIdIs(Fru::SlotId(13));
  other->maxFapsInSystemIs(limits->maxFapsInSystem());
  other->maxCoresInSystemIs(limits->maxCoresInSystem());
  other->maxGSysportsPerSlotIs(limits->maxGSysportsPerSlot() / 2);
  other->maxGSysportsInSystemIs(limits->maxGSysportsInSystem());
  other->maxCoprocessorsPerCellIs(limits->maxCoprocessorsPerCell());
  Host::byName(agent())("sysFruConfigIs", other);
  const Card next = chassis->insertLinecard(5, 1, 1);
  const Card beyond = chassis->insertLinecard(13, 1, 1);
  EXPECT_EQ(status->systemPhyPortId(mapped->intfId(1)), SystemPhyPortId(292));
  // The card after a mapped one still starts at 484. By the new limits it would start at 292, the
  // port checked on the line above.
  EXPECT_EQ(status->systemPhyPortId(next->intfId(1)), SystemPhyPortId(484));
  EXPECT_FALSE(beyond->sandConfig()->complete());
}

TEST_F(EarlyCard, ACardHandedOverBeforeAStartThatFindsTheMapInvalidValidatesIt) {
  const Card card = chassis->insertFabricCard(21);
  chassis->startAgent();
  Testing::advance(0);
  chassis->stopAgent();
  // Invalidated while no agent runs; the status outlives the agent, so the next one starts with an
  // invalid map.
  chassis->sysStatus()->portMapValidIs(false);
  chassis->buildAgent();
  // The card arrives between build and start, so the start has to validate the map with a card
  // that is already there.
  chassis->handOverCard(21);
  chassis->initAgent();
  Testing::advance(0);
  EXPECT_TRUE(chassis->sysStatus()->portMapValid());
}

}  // namespace
}  // namespace Hardware::Sand
