#include "types/SandDma.gen.h"
#include "vcable/Common.h"
#include "vcable/LocalEntities.gen.h"
#include "vcable/Vcable.gen.h"

namespace Hardware::Sand {

void Vcable::handleInitialized() {
  ZYL_TRACE_ENTRY(vcableTraceHandle(), 8);
  initializedIs(true);
  sliceAggStatusIs("VcableSliceAggStatus");
  vcableDevsIs("VcableDevs");
  localMapIs("VcableLocalMap");
  pruneStatus();
  createMachines();
}

/// Takes back what an earlier agent published and the configuration no longer asks for.
void Vcable::pruneStatus() {
  if (status()->tpid() != config()->tpid()) status()->tpidIs(0);

  for (const auto& [muxIntf, published] : status()->groupsIterator()) {
    const auto configured = config()->groups(muxIntf);
    for (const auto& [intf, _] : published->vcableIntfIterator()) {
      if (configured && configured->vcableIntfHas(intf)) continue;
      status()->vcableEnabledDel(intf);
      if (configured) published->vcableIntfDel(intf);
    }
    if (!configured) status()->groupsDel(muxIntf);
  }
}

/// A start keeps a configured group that it pruned of every member, and no member will leave it
/// again: it goes with its configuration, as a start would drop it. A group that still has members
/// goes with the last of them, whose translations are withdrawn first.
void Vcable::handleConfiguredGroup(Umbric::IntfId muxIntf) {
  if (config()->groupsHas(muxIntf)) return;
  const auto published = status()->groups(muxIntf);
  if (published && published->vcableIntfCount() == 0) status()->groupsDel(muxIntf);
}

/// Each machine starts from the whole of what those before it have written, so a restart disturbs
/// no translation that is still wanted.
void Vcable::createMachines() {
  configSmIs(config(), sliceConfigDir(), sysStatus(), localMap());
  sliceStatusDirSmIs(sliceStatusDir(), sliceAggStatus());
  vtSmIs(sliceAggStatus(), vtConfig(), vtStatus(), localMap(), status(), vcableDevs());
  lagDmaSmIs(sandDmaStatus()->getSandDmaLags(), vcableDevs());
}

}  // namespace Hardware::Sand
