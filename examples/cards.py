"""Cards come and go, and the system port map follows them."""

import zyl
from show import step, table

SLOT_STATES = {1: "removed", 2: "not ready", 3: "mapped"}

chassis = zyl.create("Host::Chassis", "chassis")
status = chassis.sysStatus()


def show():
    slots = [(name, status.slotInfo(name)) for name in zyl.keys(status, "slotInfo")]
    table(
        ["card", "state", "chips"],
        [(name, SLOT_STATES[slot.slotState()], slot.numChips()) for name, slot in slots],
    )
    print()
    ports = [(intf, status.systemPhyPortId(intf)) for intf in zyl.keys(status, "systemPhyPortId")]
    table(
        ["interface", "system port", "FAP"],
        [
            (intf, port, status.fapName(status.portMap(port).fapId()))
            for intf, port in ports
            if intf.startswith("Ethernet")
        ],
    )
    assert status.portMapValid()
    print(f"\n  port map version {status.portMapVersionNumber()}", end=", ")
    print(f"MAC table updater {status.macTableUpdater()}")


step("A fabric card and two line cards are inserted")
chassis.startAgent()
chassis.insertFabricCard(1)
chassis.insertLinecard(3, 1, 2)  # slot, FAPs, ports per FAP
card = chassis.insertLinecard(4, 2, 2)
show()
assert status.macTableUpdater() == "Linecard3" and status.fabricAvailable() == 1

step("Linecard4 loses Ethernet4/2")
card.removePort(2)
show()
assert not status.systemPhyPortIdHas("Ethernet4/2")

step("Linecard3, which updates the MAC table, is pulled")
chassis.pullCard(3)
show()
assert status.macTableUpdater() == "Linecard4" and not status.systemPhyPortIdHas("Ethernet3/1")
