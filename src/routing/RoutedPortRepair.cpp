/*
 * Walks the routed port section of the driver's listing and brings each readable binding into line
 * with the table. The text is read once, before any change, so the walk does not see its own
 * corrections. A listed binding is left alone, unset, or replaced by the table's port. VLANs that
 * the driver does not list are not touched, even if the table has a port for them.
 */
#include "routing/RoutedPortRepair.h"

#include <sstream>

#include "driver/Driver.h"
#include "routing/RoutedPortLine.h"
#include "routing/Traces.h"
#include "types/Traces.h"

namespace Hardware::Sand {
namespace {

constexpr std::string_view sectionHeader = "routed ports internal vlan mapping:";
constexpr std::string_view noDevice = "";

bool endsSection(std::string_view line) {
  return line.empty() || line.find("Pandrel") != line.npos || line.find("pdev") != line.npos;
}

void bindInDriver(std::string_view devName, Bridging::VlanId vlanId) {
  SAND_DMA_CALL(corvaneTraceHandle(), sandDmaRoutedPortSet(devName, vlanId.value()));
}

void repairBinding(const IntfVlanId::Table& table, const RoutedPortLine::Binding& listed) {
  const auto& [vlanId, portName] = listed;
  const Umbric::IntfId tablePort = table.routedPortName(vlanId);
  if (tablePort.empty()) {
    ROUTING_TRACE(routingTraceHandle(), 3,
                  "routedPortName( '{}' ) is empty. Removing routed port from vlan {} port was {}",
                  vlanId, vlanId, portName);
    bindInDriver(noDevice, vlanId);
  } else if (tablePort.stringValue() == portName) {
    ROUTING_TRACE(routingTraceHandle(), 3, "routedPortName( '{}' ) == {}. Nothing to do here",
                  vlanId, portName);
  } else {
    ROUTING_TRACE(
        routingTraceHandle(), 3,
        "routedPortName( '{}' ) = {} but port from sand-dma={}. Manually unsetting vlanId: {}",
        vlanId, tablePort, portName, vlanId);
    // The old binding is unset before the new one is set. With "12 : et3_1_1" listed and Ethernet4
    // in the table, VLAN 12 first loses its device and then gets that of Ethernet4.
    bindInDriver(noDevice, vlanId);
    // Ports are compared by interface name, but the driver is given device names.
    const Zyl::String8 devName = intfNameToDeviceName(tablePort);
    ROUTING_TRACE(routingTraceHandle(), 3, "Manually setting vlan {} with {}", vlanId, devName);
    bindInDriver(devName, vlanId);
  }
}

void repairLine(const IntfVlanId::Table& table, std::string_view line, std::set<U32>& bound) {
  ROUTING_TRACE(routingTraceHandle(), 3, "line: {}", line);
  const auto [matches, binding] = parseRoutedPortLine(line);
  ROUTING_TRACE(routingTraceHandle(), 3, "matches found: {}", matches);
  // Without a binding there is no VLAN to correct, so the driver is left as it is and the result
  // gains nothing.
  if (!binding) {
    // clang-format off
    ROUTING_TRACE(corvaneTraceHandle(), 0,
        "Found unparsable line in sand-dma's routed port : internal vlan mapping. line: <{}> matches: {}",
        line, matches);
    // clang-format on
    return;
  }
  ROUTING_TRACE(routingTraceHandle(), 3, "portName: {}", binding->portName);
  repairBinding(table, *binding);
  // The table decides: VLANs that matched or were rebound count, those it has no port for do not.
  if (!table.routedPortName(binding->vlanId).empty()) bound.insert(binding->vlanId.value());
}

}  // namespace

std::set<U32> repairRoutedPorts(const IntfVlanId::Table& table) {
  const std::optional<Zyl::String8> text = readProcSandDma();
  if (!text) {
    ROUTING_TRACE(corvaneTraceHandle(), 0, "Error opening /proc/sand-dma");
    return {};
  }
  std::set<U32> bound;
  std::istringstream lines(*text);
  bool inSection = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == sectionHeader) {
      ROUTING_TRACE(routingTraceHandle(), 3, "got routed ports internal vlan mapping string");
      // Blank lines end the section only from here on; those ahead of the header are passed over.
      inSection = true;
    } else if (inSection && endsSection(line)) {
      ROUTING_TRACE(routingTraceHandle(), 3, "finished routed ports internal vlan mapping section");
      break;
    } else if (inSection) {
      repairLine(table, line, bound);
    }
  }
  return bound;
}

}  // namespace Hardware::Sand
