"""A LAG member and a routed port wait for their kernel devices, and then reach the driver."""

import zyl
from show import step, table

driver = zyl.call("Zyl::singletonNamed", "Hardware::Sand::SandDmaDriver")
chassis = zyl.create("Host::Chassis", "chassis")
chassis.startAgent()
config = chassis.sandDmaConfig()
kernel = chassis.kernelNetworkInfoRoot()
machine = chassis.creator().sandDmaSm()


def entry(kind, *fields):
    return zyl.create(f"Hardware::Sand::SandDmaConfig::{kind}", *fields)


def waiting():
    return zyl.keys(machine, "deferredLagMember") + zyl.keys(machine, "deferredRoutedPort")


def show_driver():
    members = [(name, driver.lagMember(name)) for name in zyl.keys(driver, "lagMember")]
    table(["LAG", "member", "id"], [(m.lagName(), name, m.memberId()) for name, m in members])
    print()
    vlans = zyl.keys(driver, "routedPort")
    table(["VLAN", "routed port"], [(vlan, driver.routedPort(vlan)) for vlan in vlans])
    print(f"\n  waiting: {', '.join(waiting()) or 'nothing'}")


step("po1 gets the member et3_1 and VLAN 1006 the port et3_2.100; the kernel has neither device")
config.switchPortIs(entry("SwitchPort", "po1", 0x8001, 7, "", 0, False, True, "02:00:00:00:00:01"))
config.lagMemberIs(entry("LagMember", "po1", "et3_1", 0, True))
config.routedPortIs(entry("RoutedPort", "et3_2.100", 1006, "Ethernet3/2.100"))
show_driver()
assert waiting() == ["et3_1", "et3_2.100"]

step("et3_1 appears, and joins its LAG")
kernel.interfaceByNameIs("et3_1")
show_driver()
assert driver.interface("po1").member(0) == "et3_1"

step("et3_2 appears; a sub-interface needs only its parent's device")
kernel.interfaceByNameIs("et3_2")
show_driver()
assert driver.routedPort(1006) == "et3_2.100" and not waiting()
