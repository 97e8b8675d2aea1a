/*
 * Builds line cards and fabric cards and plays their hardware towards the agent. makeLinecard and
 * makeFabricCard describe the chips in fruConfig. Once the card is ready, has a machine in cellSm
 * and finds its sandConfig complete, reportState publishes chips and ports from that description,
 * guarded by portMapComplete; later reports only move hwState. Ports removed or put back after
 * that are published one at a time. Changes that no machine saw are recorded in portChangeUnseen
 * and sflowUnseen, and greetAgent catches up on them.
 */
#include "chassis/Card.gen.h"
#include "driver/Controls.gen.h"
#include "entities/Interrupts.gen.h"
#include "entities/Sflow.gen.h"
#include "zyl/Activity.h"
#include "zyl/Singleton.h"

namespace Host {
namespace {

using namespace Hardware::Sand;

constexpr U32 fesPerFabricCard = 3;
constexpr U32 fapsPerCoprocessor = 2;
constexpr U32 portSpeed = 10'000'000;
constexpr U32 portMtu = 9214;
constexpr const char* sflowStopReason = "interface is down";

// The same name keys a chip's config, status and interrupt entries, as in "Linecard3/0", so all of
// them must get it from here.
Zyl::Name chipName(const Card& card, U32 index) { return Zyl::format("{}/{}", card.name(), index); }

/// Petra chips come with Pandrel coprocessors, later ones with Strells.
Zyl::Ptr<Cell::CoprocessorConfig> addCoprocessor(Card& card, U32 id, FapType fapType) {
  // Relies on the order of FapType's values: whatever comes before arad counts as Petra.
  const bool pandrel = fapType < FapType::arad;
  const Zyl::Name name = Zyl::format("{}-{}{}", card.name(), pandrel ? "Pandrel" : "Strell", id);
  // Fills the status before it enters its directory, so it appears there ready and with its
  // accelerator.
  const auto bringUp = [&](const auto& status) {
    status->schanAccelHamIs(Fru::pciHamFactory(name));
    status->hwStateIs(Cell::HwState::ready);
    return status;
  };
  if (pandrel) {
    card.copStatusDir()->pandrelStatusIs(bringUp(Cell::pandrelStatusFactory(name)));
    return card.fruConfig()->pandrelConfigIs(name);
  }
  card.copStatusDir()->strellStatusIs(bringUp(Cell::strellStatusFactory(name)));
  return card.fruConfig()->strellConfigIs(name);
}

}  // namespace

Zyl::Ptr<Card> makeLinecard(U32 slot, U32 faps, U32 portsPerFap, FapType fapType) {
  const auto card = cardFactory(Zyl::format("Linecard{}", slot), Fru::SlotId(slot), portsPerFap);
  Zyl::Ptr<Cell::CoprocessorConfig> coprocessor;
  for (U32 index = 0; index < faps; ++index) {
    const auto fap = card->fruConfig()->fapConfigIs(chipName(*card, index));
    fap->fapTypeIs(fapType);
    card->sliceInterrupt()->sandInterruptIs(fap->name());
    // Index 0 passes this test, so coprocessor is set before its first use below. With three FAPs,
    // 0 and 1 share coprocessor 0, and 2 becomes the first FAP of coprocessor 1.
    if (index % fapsPerCoprocessor == 0) {
      coprocessor = addCoprocessor(*card, index / fapsPerCoprocessor, fapType);
      coprocessor->idIs(index / fapsPerCoprocessor);
    }
    coprocessor->fapConfigIs(Cell::CoprocessorFapIndex(index % fapsPerCoprocessor), fap);
  }
  // Set last, since it declares the description finished.
  card->fruConfig()->completeIs(true);
  return card;
}

Zyl::Ptr<Card> makeFabricCard(U32 slot) {
  const auto card = cardFactory(Zyl::format("Fabric{}", slot), Fru::SlotId(slot), 0);
  for (U32 index = 0; index < fesPerFabricCard; ++index) {
    card->fruConfig()->feConfigIs(chipName(*card, index))->feTypeIs(FeType::fe600);
    card->sliceInterrupt()->sandInterruptIs(chipName(*card, index));
  }
  card->fruConfig()->completeIs(true);
  return card;
}

void Card::createEntities() {
  fruConfigIs(Cell::fruConfigFactory(name()));
  fruConfig()->prettyNameIs(name());
  fruConfig()->slotIdIs(slotId());
  statusIs(name());
  status()->creationTimeIs(Zyl::now());
  status()->cardCreationTimeIs(Zyl::now());
  status()->hwStateIs(Cell::HwState::initializing);
  copStatusDirIs(name());
  ip6TcamStatusIs(name());
  sliceInterruptIs(name());
  sandConfigIs(Cell::sandConfigFactory(name()));
  resetClockIs(Zyl::activityManager().clock());
}

void Card::greetAgent() {
  if (!cellSm()) return;
  noteSflowCopied();
  reportState();
  if (portChangeUnseen()) signalPortChange();
}

void Card::noteConfigured() {
  // A negative time means not configured yet, so only the first completion is recorded.
  if (sandConfig()->complete() && configuredAt() < 0) configuredAtIs(Zyl::now());
}

void Card::reportState() {
  if (!status()->portMapComplete()) {
    // A real card answers from another process, and so never while its machine is being built.
    if (!ready() || !cellSm() || !sandConfig()->complete()) return;
    publishChips();
    status()->portMapCompleteIs(true);
  }
  const auto state = ready() ? Cell::HwState::ready : Cell::HwState::initializing;
  // Compared with the old hwState, so this has to stand before the assignment below. Each return
  // to ready stamps a new time.
  if (state == Cell::HwState::ready && status()->hwState() != state) readyAtIs(Zyl::now());
  status()->hwStateIs(state);
}

/// The devices' names may belong to a successor once the card has left its slot.
void Card::followReadyInDriver() {
  if (seated()) reportDevices();
}

/// A pulled card's devices stay in the driver, down, for the agent to remove; one that the agent
/// removed already does not come back.
void Card::reportDevices() {
  const auto driver = Zyl::singleton<SandDmaDriver>();
  const auto report = [&](auto chips) {
    for (const auto& [name, _] : chips) {
      // A seated card creates or updates its devices, up only when ready. An unseated one touches
      // just those that the driver still has, and sets them down.
      if (seated() || driver->deviceHas(name)) driver->deviceIs(name, seated() && ready());
    }
  };
  // With Pandrels, the devices carry the coprocessors' names, otherwise the FAPs'. A fabric card
  // has neither and reports nothing.
  if (fruConfig()->pandrelConfigs() > 0) {
    report(fruConfig()->pandrelConfigIterator());
  } else {
    report(fruConfig()->fapConfigIterator());
  }
}

void Card::publishChips() {
  if (fruConfig()->fapConfigs() > 0 && publishesSflow() && !status()->sflowStatus()) {
    // Named before it is filled, so that a machine that watches it hears of every port.
    status()->sflowStatusIs(newSflowStatus());
  }
  for (const auto& [chip, _] : fruConfig()->feConfigIterator()) {
    status()->feStatusIs(Cell::feStatusFactory(chip));
  }
  // FAPs come before front-panel ports, because publishing a port looks up the status of its FAP.
  for (U32 index = 0; index < fruConfig()->fapConfigs(); ++index) publishFap(index);
  for (U32 port = 1; port <= ports(); ++port) publishFrontPanelPort(port);
}

void Card::publishFap(U32 index) {
  const auto fap = Cell::fapStatusFactory(chipName(*this, index));
  fap->systemFapIdIs(FapId(sandConfig()->firstSystemFapId().value() + index));
  fap->fapTypeIs(fruConfig()->fapConfig(fap->name())->fapType());
  fap->numCoresIs(fap->fapType() == FapType::jericho ? 2 : 1);
  // Core ids are spaced by the maximum per FAP, whatever the chip uses. If the maximum is 2 and
  // the first id 4, the FAP at index 1 starts at 6, even with single-core chips.
  fap->baseSystemCoreIdIs(static_cast<U16>(sandConfig()->firstSystemCoreId().value() +
                                           index * Constants::maxCoresPerFap()));
  // Has to be stored before publishPort, which finds the FAP through status().
  status()->fapStatusIs(fap);

  const auto olp = publishPort(index, portsPerFap());
  olp->portTypeIs(PortType::olp);
  olp->intfNameIs(Zyl::format("Olp{}/{}", slotId(), index));
  const auto erp = publishPort(index, portsPerFap() + 1);
  erp->portTypeIs(PortType::erp);
  erp->intfNameIs(Zyl::format("Erp{}/{}", slotId(), index));
}

void Card::publishFrontPanelPort(U32 port) {
  // Ports count from 1 and places from 0. With 48 ports per FAP, port 48 is place 47 of FAP 0, and
  // port 49 is place 0 of FAP 1.
  const U32 fapIndex = (port - 1) / portsPerFap();
  const U32 place = (port - 1) % portsPerFap();
  if (!hasPort(port)) {
    status()->fapStatus(chipName(*this, fapIndex))->portStatusDel(systemPort(fapIndex, place));
    status()->mtuDel(intfId(port));
    publishSflow(port);
    return;
  }
  const auto entry = publishPort(fapIndex, place);
  entry->portTypeIs(PortType::ethernet);
  entry->intfNameIs(intfId(port).stringValue());
  entry->speedIs(portSpeed);
  entry->primarySerdesIs(AradNifSerdesId(place));
  entry->statsIngressCounterIdIs(StatsIngressCounterId(entry->systemPhyPortId().value()));
  // The remainder keeps the id below the null value. If null were 64, place 64 would wrap round to
  // 0.
  entry->statsEgressCounterIdIs(StatsEgressCounterId(place % StatsEgressCounterId::null().value()));
  status()->mtuIs(intfId(port), portMtu);
  publishSflow(port);
}

Zyl::Ptr<Cell::SysPortStatus> Card::publishPort(U32 fapIndex, U32 place) {
  const auto fap = status()->fapStatus(chipName(*this, fapIndex));
  const auto entry = fap->portStatusIs(systemPort(fapIndex, place));
  // Places are dealt to the cores in turn: on a two-core chip, even places go to core 0 and odd
  // ones to core 1.
  const U32 core = place % fap->numCores();
  entry->fapPortIdIs(FapPortId(place));
  entry->localCoreIdIs(LocalCoreId(core));
  entry->systemCoreIdIs(SystemCoreId(fap->baseSystemCoreId() + core));
  return entry;
}

/// Each FAP takes a block of the slot's range: its front-panel ports, then its OLP and its ERP.
SystemPhyPortId Card::systemPort(U32 fapIndex, U32 place) const {
  // With 48 ports per FAP, a block is 50 ids. If the slot starts at 1000, FAP 1 has its
  // front-panel ports from 1050, its OLP at 1098 and its ERP at 1099.
  const U32 first = sandConfig()->firstSystemPhyPortId().value();
  return SystemPhyPortId(first + fapIndex * systemPortsPerFap() + place);
}

U32 Card::systemPortsPerFap() const { return portsPerFap() + 2; }

// Also the highest port number; removed ports still count, so the others keep their numbers and
// ids.
U32 Card::ports() const { return fruConfig()->fapConfigs() * portsPerFap(); }

Umbric::IntfId Card::intfId(U32 port) const {
  return Umbric::IntfId(Zyl::format("Ethernet{}/{}", slotId(), port));
}

bool Card::hasPort(U32 port) const { return port >= 1 && port <= ports() && !removedPortHas(port); }

void Card::addPort(U32 port) {
  if (hasPort(port)) return;
  // A port that is absent but was not removed lies outside the card's range. Only a removed port
  // can come back.
  if (!removedPortHas(port)) {
    throw Zyl::RangeException(Zyl::format("{} has no place for port {}", name(), port));
  }
  removedPortDel(port);
  announcePort(port);
}

void Card::removePort(U32 port) {
  if (!hasPort(port)) return;
  removedPortIs(port, true);
  announcePort(port);
}

void Card::announcePort(U32 port) {
  // Before the port map is published there is nothing to correct: publishChips will go by the set
  // of removed ports.
  if (!status()->portMapComplete()) return;
  publishFrontPanelPort(port);
  signalPortChange();
}

/// A card that is down keeps quiet: its ports are read anew when it next reports ready.
void Card::signalPortChange() {
  // Without a machine the change is remembered until greetAgent calls this again, which also
  // clears the mark.
  portChangeUnseenIs(!cellSm());
  if (cellSm() && ready()) status()->interfacesChangedGenIdInc(1);
}

void Card::sflowRunningIs(U32 port, bool running) {
  // The set holds stopped ports, so there is something to do only when membership equals the
  // wanted state: running is asked for and the port is in the set, or stopping is and it is not.
  if (sflowStoppedHas(port) != running) return;
  running ? void(sflowStoppedDel(port)) : sflowStoppedIs(port, true);
  if (status()->portMapComplete()) publishSflow(port);
}

/// As the card's agent does when it starts again.
void Card::republishSflow() {
  if (!publishesSflow() || !status()->portMapComplete()) return;
  status()->sflowStatusIs(newSflowStatus());
  noteSflowCopied();
}

Zyl::Ptr<Sflow::HwStatus> Card::newSflowStatus() const {
  const auto sflow = Sflow::hwStatusFactory(name());
  // Stays empty until the port map is complete; publishChips then adds the entries port by port.
  for (U32 port = 1; status()->portMapComplete() && port <= ports(); ++port) {
    if (!hasPort(port)) continue;
    const bool running = !sflowStoppedHas(port);
    sflow->intfOperStatusIs(intfId(port).stringValue(), running, running ? "" : sflowStopReason);
  }
  return sflow;
}

/// What a status that goes published stays.
void Card::followSflowPublishing() {
  if (publishesSflow() == !!status()->sflowStatus() || !status()->portMapComplete()) return;
  status()->sflowStatusIs(publishesSflow() ? newSflowStatus() : nullptr);
  // With the status gone nobody hears of later changes, so every port is marked, the removed ones
  // included.
  for (U32 port = 1; !publishesSflow() && port <= ports(); ++port) sflowUnseenIs(port, true);
  noteSflowCopied();
}

/// A machine that watches a status, new or another, copies its entries, and keeps what the system
/// holds of the ports that it lacks.
void Card::noteSflowCopied() {
  if (!sflowWatched()) return;
  for (U32 port = 1; port <= ports(); ++port) {
    hasPort(port) ? void(sflowUnseenDel(port)) : sflowUnseenIs(port, true);
  }
}

/// Taking away an entry that the status does not hold tells nobody, so what the slot's last card
/// left of the port stays.
void Card::publishSflow(U32 port) {
  const auto sflow = status()->sflowStatus();
  const Zyl::Name intf = intfId(port).stringValue();
  const bool running = !sflowStoppedHas(port);
  const Zyl::String8 reason = running ? "" : sflowStopReason;
  bool told = false;
  if (sflow && hasPort(port)) {
    const auto before = sflow->intfOperStatus(intf);
    // Returns without touching sflowUnseen, so a change that was missed earlier stays marked.
    if (before && before->running() == running && before->reason() == reason) return;
    sflow->intfOperStatusIs(intf, running, reason);
    told = true;
  } else if (sflow) {
    told = !!sflow->intfOperStatusDel(intf);
  }
  if (told && sflowWatched()) {
    sflowUnseenDel(port);
  } else {
    sflowUnseenIs(port, true);
  }
}

bool Card::sflowWatched() const { return cellSm() && status()->sflowStatus(); }

void Card::beginReset() {
  const bool answers = acknowledgesResets() && fruConfig()->feConfigs() > 0;
  // A card that does not answer gets a time that never comes. Another reset while one is pending
  // starts the wait again.
  zylResetClock().timeMinIs(answers ? Zyl::now() + resetDuration() : Zyl::endOfTime);
}

void Card::acknowledgeReset() { status()->fabricResetGenIdIs(sandConfig()->fabricResetGenId()); }

}  // namespace Host
