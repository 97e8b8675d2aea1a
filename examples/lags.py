"""A LAG grows from one member to two, is blocked by the spanning tree, and loses a member for a
while. Verification is on throughout."""

import zyl
from show import step, table

LAG = "Port-Channel1"
PORTS = ["Ethernet3/1", "Ethernet3/2", "Ethernet3/3"]
FIRST_LAG_PORT = 0x8000

chassis = zyl.create("Host::Chassis", "chassis")
driver = zyl.call("Zyl::singletonNamed", "Hardware::Sand::SandDmaDriver")
status, lags, stp = chassis.sysStatus(), chassis.lagAgent(), chassis.stpAgent()

chassis.insertLinecard(3, 1, len(PORTS))
for device in "et3_1", "et3_2", "et3_3":
    chassis.kernelNetworkInfoRoot().interfaceByNameIs(device)
chassis.startAgent()


def members():
    lag = driver.interface("po1")
    return {id: lag.member(id) for id in zyl.keys(lag, "member")}


def lag_port():
    destination = status.lagStatus(LAG).lagDestId()
    if destination.hwLag():
        return FIRST_LAG_PORT + destination.lagId()
    return destination.systemPhyPortId()


def forwards(port):
    return driver.forwarding(status.swTopoId("Mst0"), port)


def show_driver():
    zyl.advance(0)
    kind = "hardware" if driver.interface("po1").hwLag() else "software"
    listed = " ".join(f"{id}:{device}" for id, device in members().items())
    state = "forwarding" if forwards(lag_port()) else "blocked"
    table(
        ["LAG", "kind", "system port", "state", "members"],
        [["po1", kind, lag_port(), state, listed]],
    )


step("With one member, the LAG borrows that member's system port")
stp.addTopology("Mst0")
stp.mapVlan("Mst0", 10)
stp.setPortState("Mst0", LAG, "forwarding")
lags.addLag(LAG)
lags.addMember(LAG, PORTS[0])
show_driver()
assert lag_port() == status.systemPhyPortId(PORTS[0]) and forwards(lag_port())

step("The second member earns it an entry in the chips' LAG table")
lags.addMember(LAG, PORTS[1])
show_driver()
assert lag_port() == FIRST_LAG_PORT and forwards(FIRST_LAG_PORT)

step("The spanning tree blocks it: one write, whatever the number of members")
driver.recordingIs(True)
stp.setPortState("Mst0", LAG, "discarding")
print(" ", driver.takeCallText().strip())
driver.recordingIs(False)
show_driver()
assert not forwards(FIRST_LAG_PORT)

step("A member leaves, and a newcomer is given an id that was never used")
lags.leave(LAG, PORTS[0])
lags.addMember(LAG, PORTS[2])
show_driver()

step("So the member returns to its former id")
lags.join(LAG, PORTS[0])
show_driver()
assert members() == {0: "et3_1", 1: "et3_2", 2: "et3_3"}
