"""How values and errors cross between Python and the registry."""

import math

import zyl


def error_of(call, *arguments):
    try:
        call(*arguments)
    except Exception as error:
        return f"{type(error).__name__}: {error}"
    raise AssertionError("nothing was raised")


config = zyl.create("Hardware::Sand::SandDmaConfig", "config")
member = zyl.create("Hardware::Sand::SandDmaConfig::LagMember", "po1", "et3_1", 0, True)
config.lagMemberIs(member)
assert config.lagMember("et3_1").add() is True and zyl.keys(config, "lagMember") == ["et3_1"]
assert config.lagMember("et3_1") == member and config.lagMember("et3_2") != member
assert config.lagMemberHas("et3_1") and not config.lagMemberHas("et3_2")
config.virtualMacIs("02:AB:00:00:00:99")
assert config.virtualMac() == "02:ab:00:00:00:99"

root = zyl.call("Hardware::Sand::rootFactory", "root")
assert root.agent() is None
assert {root.agentIs("agent"), root.agent()} == {root.agent()} and root.agent().parent() == root
assert root != config and root != "root"

status = zyl.create("Hardware::Sand::Status", "status")
status.oldestFapInSystemIs("arad")
status.systemPhyPortIdIs("Ethernet3/1", 100)
status.eventIs(math.inf, "never")
assert (status.oldestFapInSystem(), status.systemPhyPortId("Ethernet3/1")) == (3, 100)
assert zyl.keys(status, "event") == [math.inf]

for helper, arguments, answer in [
    ("intfDeviceName", ["Ethernet3/1.100"], "et3_1.100"),
    ("intfIdToLinecardName", ["Ethernet3/1"], "Linecard3"),
    ("lagIdToSysAggrPortId", ["arad", 5], 0x8005),
    ("maskAwayAradLsbOfMac", ["02:00:00:00:00:0f"], "02:00:00:00:00:08"),
]:
    assert zyl.call(f"Hardware::Sand::{helper}", *arguments) == answer, helper

zyl.advance(30)
assert zyl.clock().time() == 1030

assert error_of(status.systemPhyPortIdIs, "Ethernet3/1", 5000) == (
    "RuntimeError: SystemPhyPortId::value < SystemPhyPortId::min or > SystemPhyPortId::null not allowed"
)
assert error_of(zyl.call("Zyl::readOnly", status).maxLagsIs, 1) == (
    "RuntimeError: attempting to modify a const instance"
)
assert error_of(getattr, status, "colour").startswith(
    "AttributeError: Hardware::Sand::Status has no"
)
assert error_of(status.maxLagsIs, [1]).startswith("TypeError")
assert error_of(status.maxLagsIs, 2**64).startswith("OverflowError")
assert (status.maxLags(), status.systemPhyPortId("Ethernet3/1")) == (0, 100)
