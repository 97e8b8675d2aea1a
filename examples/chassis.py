"""A chassis's day, with verification on: it boots, is configured, loses a line card, resets its
fabric and has its agent restarted."""

import zyl
from show import step, table

SLOT_STATES = {1: "removed", 2: "not ready", 3: "mapped"}
FIRST_LAG_PORT = 0x8000
LAGS = {
    "Port-Channel1": ["Ethernet3/1", "Ethernet4/1"],
    "Port-Channel2": ["Ethernet4/2", "Ethernet5/2", "Ethernet5/3"],
    "Port-Channel3": ["Ethernet5/1"],
}
TOPOLOGIES = {"Mst0": range(1, 100), "Mst1": range(100, 200)}
ROUTED_PORTS = {"Ethernet4/4": 1006, "Port-Channel3": 1007}

chassis = zyl.create("Host::Chassis", "chassis")
driver = zyl.call("Zyl::singletonNamed", "Hardware::Sand::SandDmaDriver")
journal = zyl.call("Zyl::singletonNamed", "Zyl::Journal")
status, lags, stp = chassis.sysStatus(), chassis.lagAgent(), chassis.stpAgent()


def device_of(interface):
    return zyl.call("Hardware::Sand::intfDeviceName", interface)


def system_port(lag):
    destination = status.lagStatus(lag).lagDestId()
    return (
        FIRST_LAG_PORT + destination.lagId()
        if destination.hwLag()
        else destination.systemPhyPortId()
    )


def driver_lags():
    rows = []
    for lag in LAGS:
        device = driver.interface(device_of(lag))
        members = " ".join(f"{id}:{device.member(id)}" for id in zyl.keys(device, "member"))
        rows.append(
            (device.name(), "hardware" if device.hwLag() else "software", system_port(lag), members)
        )
    return rows


def show_lags():
    table(["LAG", "kind", "system port", "members"], driver_lags())


def show_port_map():
    ports = sum(name.startswith("Ethernet") for name in zyl.keys(status, "systemPhyPortId"))
    assert status.portMapValid()
    print(
        f"  port map version {status.portMapVersionNumber()} holds {ports} Ethernet ports;", end=" "
    )
    print(f"{status.macTableUpdater()} updates the MAC table")


step("The chassis boots with three line cards and two fabric cards")
for slot in 3, 4, 5:
    card = chassis.insertLinecard(slot, 2, 4)  # FAPs, ports per FAP
    for port in range(1, card.ports() + 1):
        chassis.kernelNetworkInfoRoot().interfaceByNameIs(device_of(card.intfId(port)))
for slot in 1, 2:
    chassis.insertFabricCard(slot)
chassis.startAgent()
zyl.advance(0)
slots = {name: status.slotInfo(name) for name in zyl.keys(status, "slotInfo")}
table(
    ["card", "state", "chips"],
    [(name, SLOT_STATES[slot.slotState()], slot.numChips()) for name, slot in slots.items()],
)
show_port_map()

step("LAGs are configured")
for lag, ports in LAGS.items():
    lags.addLag(lag)
    for port in ports:
        lags.addMember(lag, port)
zyl.advance(0)
show_lags()

step("Two spanning-tree topologies each block one LAG")
for (topology, vlans), blocked in zip(TOPOLOGIES.items(), LAGS):
    stp.addTopology(topology)
    for vlan in vlans:
        stp.mapVlan(topology, vlan)
    for lag in LAGS:
        stp.setPortState(topology, lag, "discarding" if lag == blocked else "forwarding")
zyl.advance(0)
rows = []
for topology in TOPOLOGIES:
    id = status.swTopoId(topology)
    vlans = [vlan for vlan in zyl.keys(driver, "vidToTopoId") if driver.vidToTopoId(vlan) == id]
    states = [
        "forwarding" if driver.forwarding(id, system_port(lag)) else "blocked" for lag in LAGS
    ]
    rows.append((topology, id, f"{vlans[0]}-{vlans[-1]}", *states))
    assert states.count("blocked") == 1
table(["topology", "id", "VLANs", *map(device_of, LAGS)], rows)

step("A port and a LAG are routed, and sFlow samples one packet in 20000")
for interface, vlan in ROUTED_PORTS.items():
    chassis.intfVlanIdTable().internalVlanIdIs(interface, vlan)
chassis.sflowHwConfig().sampleRateIs(20000)
chassis.sflowHwConfig().enabledIs(True)
driver.rxSflowCountInc(1250)
zyl.advance(2)
table(
    ["VLAN", "routed device"],
    [(vlan, driver.routedPort(vlan)) for vlan in zyl.keys(driver, "routedPort")],
)
print(f"  the chips sample one in {driver.sflowRate('arad').hwSampleRate()};", end=" ")
print(f"{chassis.sflowHwStatus().hwSamples()} samples so far")

step("Linecard3 is pulled, and its port drops out of its LAG")
chassis.pullCard(3)
lags.leave("Port-Channel1", "Ethernet3/1")
zyl.advance(0)
show_port_map()
show_lags()

step("Ten minutes on, a chip reports discards that nothing explains")
zyl.advance(600)
reported = zyl.clock().time()
chassis.card(4).status().fapStatus("Linecard4/0").rqpDiscardsLastOccurredIs(reported)
zyl.advance(120)
events = [time for time in zyl.keys(status, "event") if time >= reported]
table(["after", "event"], [(f"{time - reported:.0f} s", status.event(time)) for time in events])
assert status.fabricResetGenIdCompleted() == 1

step("The agent restarts, and adopts what it finds")
before = driver_lags()
driver.recordingIs(True)
chassis.restartAgent()
zyl.advance(0)
calls = driver.takeCallText().splitlines()
deletions = [call for call in calls if call.startswith(("sandDmaIfdel", "sandDmaLagMemberDel"))]
show_port_map()
print(f"  {len(calls)} driver calls, of which {len(deletions)} delete a LAG or a member")
print(f"  {journal.verificationFailureCount()} verification checks have failed since the boot")
assert driver_lags() == before and not deletions and journal.verificationFailureCount() == 0
