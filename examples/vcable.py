"""A virtual-cable group that spans two cards is published, and gives a LAG its mux id."""

import zyl
from show import step, table

MUX, NEAR, FAR = "Ethernet3/4", "Ethernet3/1", "Ethernet4/1"
TPID = 0x88A8

driver = zyl.call("Zyl::singletonNamed", "Hardware::Sand::SandDmaDriver")
chassis = zyl.create("Host::Chassis", "chassis")
cable = chassis.vcableSimulator()
status = chassis.vcableStatus()


def published():
    return zyl.keys(status, "vcableEnabled")


def show():
    group = chassis.vcableConfig().groups(MUX)
    tags = {intf: group.vcableIntf(intf).tag() for intf in zyl.keys(group, "vcableIntf")}
    requested = [tunnel.vcableIntfId() for tunnel in zyl.keys(chassis.vtConfig(), "p2pTunnel")]
    slices = {
        intf: card
        for card in zyl.keys(cable, "slice")
        for intf in zyl.keys(cable.slice(card).config(), "vcableIntf")
    }
    table(
        ["member", "tag", "slice", "translation requested", "published"],
        [
            (intf, tag, slices[intf], intf in requested, intf in published())
            for intf, tag in tags.items()
        ],
    )
    print(f"\n  driver: TPID {driver.vcableTpid():#06x}, mux id of po1 {driver.muxId('po1')}")


def mux_id_through(device):
    return driver.lagMember(device).memberId() + 1


chassis.startAgent()
chassis.insertLinecard(3, 1, 4)
chassis.insertLinecard(4, 1, 4)
chassis.lagAgent().addLag("Port-Channel1")
for port, device in (NEAR, "et3_1"), (FAR, "et4_1"):
    chassis.kernelNetworkInfoRoot().interfaceByNameIs(device)
    chassis.lagAgent().addMember("Port-Channel1", port)
zyl.advance(1)

step(f"The two members of Port-Channel1 are put on the mux interface {MUX}")
chassis.vcableConfig().tpidIs(TPID)
cable.memberIs(MUX, NEAR, 101)
cable.memberIs(MUX, FAR, 102)
show()

step("The slices report; the forwarding side is slow to program the translations")
cable.translator().stalledIs(True)
zyl.advance(1)
show()
assert driver.vcableTpid() == TPID and not published()

step("The translations are programmed, and the LAG takes its mux id from a member")
cable.translator().stalledIs(False)
zyl.advance(1)
show()
assert published() == [NEAR, FAR] and driver.muxId("po1") == mux_id_through("et3_1")

step("The bridge MAC changes: the LAG's device is written again, and keeps its mux id")
chassis.bridgingConfig().bridgeMacAddrIs("02:00:00:00:00:02")
zyl.advance(1)
print(f"  driver: MAC of po1 {driver.interface('po1').macAddr()}, mux id {driver.muxId('po1')}")
assert driver.interface("po1").macAddr() == "02:00:00:00:00:02"
assert driver.muxId("po1") == mux_id_through("et3_1")

step(f"{NEAR} is withdrawn, and the other member gives the mux id")
cable.memberDel(MUX, NEAR)
zyl.advance(1)
show()
assert published() == [FAR] and driver.muxId("po1") == mux_id_through("et4_1")
