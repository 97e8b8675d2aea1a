"""Routed ports reach the driver and are repaired at a restart; a VRRP address waits for room."""

import zyl
from show import step, table

driver = zyl.call("Zyl::singletonNamed", "Hardware::Sand::SandDmaDriver")
chassis = zyl.create("Host::Chassis", "chassis")
chassis.startAgent()
vlans = chassis.intfVlanIdTable()
macs = chassis.vrMacStatus()


def show_routed_ports():
    ports = {vlan: driver.routedPort(vlan) for vlan in zyl.keys(driver, "routedPort")}
    table(["VLAN", "device in the driver"], ports.items())
    return ports


def vrrp_mac(interface, group):
    mac = zyl.call("Routing::Fhrp::getVirtualMacAddress", group, "ipv4")
    return zyl.create("Routing::Fhrp::VirtualRouterMac", interface, mac)


def show_vrrp():
    left_out = chassis.virtualMacsStatus().unprogrammedVirtualRouterMac
    rows = [
        (key.intfId(), key.mac(), "left out" if left_out(key) else "programmed")
        for key in zyl.keys(macs, "vrrpVirtualMac")
    ]
    table(["interface", "VRRP MAC", "state"], rows)
    return zyl.keys(chassis.fhrpHwStatus(), "vrrpUnprogrammedVrId")


step("Three ports are routed, each on an internal VLAN")
for port in (1, 2, 3):
    chassis.kernelNetworkInfoRoot().interfaceByNameIs(f"et3_{port}")
    vlans.internalVlanIdIs(f"Ethernet3/{port}", 1000 + port)
assert show_routed_ports() == {1001: "et3_1", 1002: "et3_2", 1003: "et3_3"}

step("While the agent is down, VLAN 1002 passes to Ethernet4/1 and Ethernet3/3 stops routing")
chassis.stopAgent()
vlans.internalVlanIdDel("Ethernet3/2")
vlans.internalVlanIdIs("Ethernet4/1", 1002)
vlans.internalVlanIdDel("Ethernet3/3")
show_routed_ports()

step("The next agent reads what the driver holds, and repairs it")
chassis.startAgent()
assert show_routed_ports() == {1001: "et3_1", 1002: "et4_1"}

step("VRRP groups 1 and 20 come up, but the chip's MACs may differ only in their lower 3 bits")
macs.vrrpVirtualMacIs(vrrp_mac("Vlan10", 1), True)
macs.vrrpVirtualMacIs(vrrp_mac("Vlan20", 20), True)
assert show_vrrp() == [20]

step("Group 1 goes, which makes room for group 20")
macs.vrrpVirtualMacDel(vrrp_mac("Vlan10", 1))
assert show_vrrp() == []
