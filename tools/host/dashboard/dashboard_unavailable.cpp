// The dashboard in a host built without it (the Windows cross build, which
// has no HTTP server library): --serve says so instead of serving.
#include "tools/host/dashboard/dashboard.h"

namespace vr::dashboard {

struct Dashboard::Impl {};

Dashboard::Dashboard(const host::Library&, DashboardOptions) {}
Dashboard::~Dashboard() = default;

bool Dashboard::start(std::string& error) {
  error = "this host was built without the dashboard (it is built on Linux only)";
  return false;
}

std::string Dashboard::url() const { return ""; }
void Dashboard::stop() {}

}  // namespace vr::dashboard
