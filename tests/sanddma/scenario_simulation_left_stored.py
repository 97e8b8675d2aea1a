"""A scenario may just end: the machine then goes while the interpreter is shutting down."""

import os
import types

import zyl

os.environ["SIMULATION_VMID"] = "1"
chassis = zyl.create("Host::Chassis", "chassis")
chassis.startAgent()

# A function defined here would hold this module's variables, and the chassis would never go.
simulation = types.SimpleNamespace(devUpCallback="sim0".lower)
chassis.creator().sandDmaSm().devUpForSimulationPythonObjIs(id(simulation))
assert chassis.creator().sandDmaSm().devUp() == "sim0"
