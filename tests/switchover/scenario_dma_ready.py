"""The DMA-ready stage over simulated listings that change from read to read, or fail."""

import os

import zyl

os.environ["SIMULATION_VMID"] = "1"


class Simulation:
    def __init__(self, *listings):
        self.listings = list(listings)

    def devUpCallback(self):
        return self.listings.pop(0)


chassis = zyl.create("Host::Chassis", "chassis")
card = zyl.create("Hardware::Sand::Cell::FruConfig", "Linecard3")
card.fapConfigIs("arad0")
card.fapConfigIs("arad1")
chassis.fruConfigDir().entityPtr("fap").entityPtrIs("Linecard3", card)
chassis.startAgent()

# A listing that is no text makes the read raise. A device counts once it has been seen.
simulation = Simulation("arad0", None, "", "arad1", "unread")
chassis.creator().sandDmaSm().devUpForSimulationPythonObjIs(id(simulation))

redundancy = chassis.redundancyStatus()
redundancy.protocolIs("sso")
redundancy.modeIs("switchover")
redundancy.switchoverStageIs("DmaReady", True)
assert chassis.switchoverAgentConfig().eventIs("ForwardingAgent", "DmaReady").complete("default")
assert simulation.listings == ["unread"]
