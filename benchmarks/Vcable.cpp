// The virtual cable's start and a slot change do the same work per member, but for the depth of the
// trees. The time per member still rises with the larger size, which outgrows a core's own cache:
// compare instruction counts to tell a scan from that.

#include <benchmark/benchmark.h>

#include "chassis/Chassis.gen.h"
#include "chassis/VcableSimulator.gen.h"
#include "driver/Helpers.h"
#include "driver/SandDmaLags.gen.h"
#include "entities/SandStatus.gen.h"
#include "entities/VirtualCable.gen.h"
#include "types/SandDma.gen.h"
#include "vcable/Vcable.gen.h"
#include "zyl/Activity.h"
#include "zyl/Singleton.h"

namespace Bench {
namespace {

using namespace Hardware::Sand;

enum class Cables { onePerMember, one };

/// Every member is published and has a LAG of its own, and a group of its own unless all share one.
struct Cabling {
  Cabling(U32 members, Cables cables) {
    simulator->sliceIs("Linecard3");
    simulator->sliceIs("Linecard4");
    for (U32 i = 1; i <= members; ++i) {
      const Umbric::IntfId port(Zyl::format("Ethernet4/{}", i));
      const U32 cable = cables == Cables::one ? 1 : i;
      simulator->memberIs(Umbric::IntfId(Zyl::format("Ethernet3/{}", cable)), port, 10);
      LagDevice lag(Zyl::format("po{}", i), LagId(i - 1));
      lag.lagMemberDeviceIs(LagMemberDevice(intfDeviceName(port), LagMemberId(0)));
      dmaStatus->getSandDmaLags()->lagDeviceIs(lag);
    }
    start();
    Zyl::activityManager().advance(0);
  }

  void start() {
    vcable = nullptr;
    vcable = vcableFactory(chassis->vcableConfig(), chassis->vcableStatus(),
                           chassis->vcableSliceConfigDir(), chassis->vcableSliceStatusDir(),
                           chassis->vtConfig(), chassis->vtStatus(), nullptr, chassis->sysStatus(),
                           dmaStatus);
  }

  /// The card of all the mux interfaces goes and comes back.
  void reseatCard() {
    simulator->sliceDel("Linecard3");
    chassis->sysStatus()->slotInfoDel("Linecard3");
    Zyl::activityManager().advance(0);
    simulator->sliceIs("Linecard3");
    chassis->sysStatus()->slotInfoIs("Linecard3", {});
    Zyl::activityManager().advance(0);
  }

  const Zyl::Ptr<Host::Chassis> chassis = Host::chassisFactory("chassis");
  const Zyl::Ptr<Host::VcableSimulator> simulator = chassis->vcableSimulator();
  const Zyl::Ptr<SandDmaStatus> dmaStatus = sandDmaStatusFactory("dmaStatus");
  Zyl::Ptr<Vcable> vcable;
};

template <void (Cabling::*work)(), Cables cables = Cables::onePerMember>
void perMember(benchmark::State& state) {
  const auto members = static_cast<U32>(state.range(0));
  Zyl::singletonDelAll();
  Cabling cabling(members, cables);
  for (auto _ : state) (cabling.*work)();
  state.SetItemsProcessed(state.iterations() * members);
  if (cabling.chassis->vcableStatus()->vcableEnabledCount() != members) {
    state.SkipWithError("a member is not published");
  }
}

BENCHMARK(perMember<&Cabling::start>)->Name("VcableStart")->Arg(100)->Arg(1000);
BENCHMARK(perMember<&Cabling::reseatCard>)->Name("VcableSlotChange")->Arg(100)->Arg(1000);
BENCHMARK(perMember<&Cabling::start, Cables::one>)
    ->Name("VcableStartOneCable")
    ->Arg(100)
    ->Arg(1000);

}  // namespace
}  // namespace Bench
