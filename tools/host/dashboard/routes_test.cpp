// The dashboard's actions against a fake engine that counts every export
// call: a body with any bad field is answered 400 before the engine is
// touched, and the editor's copy follows only what the engine accepted.
#include <gtest/gtest.h>

#include "tools/host/dashboard/dashboard_impl.h"
#include "tools/host/library.h"

namespace vr::dashboard {
namespace {

using nlohmann::json;

// Global because the fakes are plain function pointers, which can carry no state of their own.
int calls = 0;
// What the fake filter setter returns: 0 refuses the text, 1 accepts it.
int filterResult = 1;

// Exports with the same signature share one fn, so the count tells that the engine was called, not
// which export. R() gives zero or null, and is valid for void too.
template <class R, class... A>
struct Counted {
  static R fn(A...) {
    ++calls;
    return R();
  }
};
// Deduces the signature from the pointer itself, so the fakes follow the library's declarations.
template <class R, class... A>
void fake(R (*&p)(A...)) {
  p = &Counted<R, A...>::fn;
}

// The filter setter is replaced after the macro has filled every pointer; done earlier, the macro
// would overwrite it.
void fakeLibrary(host::Library& lib) {
#define VR_FAKE(name) fake(lib.name);
  VR_HOST_EXPORTS(VR_FAKE)
#undef VR_FAKE
  lib.setcheckFilterstring = [](int, int, const char*) {
    ++calls;
    return filterResult;
  };
}

// Members are built in the order declared, and that order matters: lib gets its fakes before impl
// is built on it, and routes come from impl.
struct DashboardRoutes : ::testing::Test {
  host::Library lib;
  // Exists only for its initializer, which runs fakeLibrary between lib and impl.
  int filled = (fakeLibrary(lib), 0);
  Dashboard::Impl impl{lib, DashboardOptions{}};
  Routes routes = impl.routes();
  // Runs after the members are built, so calls made while building impl are not counted.
  void SetUp() override {
    calls = 0;
    filterResult = 1;
  }
  // Looks in immediate first, as the server does, but runs the handler directly on the test's
  // thread. An unknown name makes at() throw, so a misspelt route fails the test.
  Reply act(const std::string& name, const json& body) {
    const auto i = routes.immediate.find(name);
    return i != routes.immediate.end() ? i->second(body) : routes.actions.at(name)(body);
  }
};

TEST_F(DashboardRoutes, BadFieldsAreRefusedBeforeTheEngineIsCalled) {
  // Some values would pass a careless check: 4294967296 is 2^32 and becomes axis 0 if cut to 32
  // bits, and the text with a null byte would read as "VAL" as a C string.
  const std::pair<const char*, json> cases[] = {
      {"filter", {{"profile", 0}, {"axis", 3}}},
      {"filter", {{"profile", 0}, {"axis", 3}, {"text", std::string(5000, 'A')}}},
      {"filter", {{"profile", 0}, {"axis", 3}, {"text", std::string("VAL\0UE", 6)}}},
      {"filter", {{"profile", true}, {"axis", 3}, {"text", "VALUE"}}},
      {"filter", {{"profile", 0}, {"axis", 4294967296LL}, {"text", "VALUE"}}},
      {"axis", {{"profile", 1}, {"axis", 22}, {"active", "on"}}},
      {"input", {{"axis", 7}, {"min", 1}, {"max", 0}}},
      {"input", {{"axis", 0}, {"min", -1}, {"max", json::array()}}},
      {"rig", {{"axis", 5}, {"min", nullptr}, {"max", 1}}},
      {"belt", {{"profile", 0}, {"index", -1}, {"value", 1}}},
      {"gt7", {{"address", 19216814}}},
      {"gt7", {{"address", "192.168.100.100.1"}}},
      {"ready", {{"ready", 1}}},
      {"motion-cancel", {{"on", true}, {"gain", 1}}},
      {"device-test/start", {{"axis", 2}, {"amplitude", 1}, {"hz", 1}, {"page", 7}}},
      {"profile/load", {{"name", "a"}, {"text", "input x -5 5\n"}}},  // the strict parser
  };
  for (const auto& [name, body] : cases) {
    const Reply r = act(name, body);
    EXPECT_EQ(r.status, 400) << name << " " << body.dump();
    EXPECT_TRUE(r.body.contains("error")) << name;
  }
  // Checked once after the loop: a single engine call in any case fails it.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(impl.model.toJson(), EditorModel().toJson());
}

TEST_F(DashboardRoutes, TheModelFollowsWhatTheEngineAccepted) {
  // A refused filter is still a 200: the request was well formed, installed carries the engine's
  // verdict, and the model keeps its empty text.
  filterResult = 0;
  Reply r = act("filter", {{"profile", 1}, {"axis", 9}, {"text", "GAIN(VALUE;"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.body["installed"].get<bool>());
  EXPECT_EQ(impl.model.filters[1][9], "");
  filterResult = 1;
  r = act("filter", {{"profile", 1}, {"axis", 9}, {"text", "GAIN(VALUE;2)"}});
  EXPECT_TRUE(r.body["installed"].get<bool>());
  EXPECT_EQ(impl.model.filters[1][9], "GAIN(VALUE;2)");

  EXPECT_EQ(act("rig", {{"axis", 2}, {"min", -0.5}, {"max", 0.5}}).status, 200);
  EXPECT_EQ(impl.model.rig[2].max, 0.5);
  EXPECT_EQ(act("ready", {{"ready", true}}).status, 200);
  // GT7's address: what the engine refuses is answered with the reason.
  lib.setGranTurismoAddress = [](const char* a) {
    return std::string(a) == "192.168.1.40" ? 1 : 0;
  };
  r = act("gt7", {{"address", "192.168.1.40"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.body["taken"].get<bool>());
  r = act("gt7", {{"address", "ps5.local"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.body["taken"].get<bool>());
  EXPECT_NE(r.body["reason"].get<std::string>().find("unchanged"), std::string::npos);
  EXPECT_TRUE(impl.model.ready);
  // Without a link there is no device test, and the stop is still answered.
  EXPECT_EQ(
      act("device-test/start", {{"axis", 2}, {"amplitude", 1}, {"hz", 1}, {"page", "p"}}).status,
      409);
  EXPECT_EQ(act("device-test/stop", json::object()).status, 200);
  // Shows that the fakes are really reached, without which the zero count in the test above would
  // prove nothing.
  EXPECT_GT(calls, 0);
}

}  // namespace
}  // namespace vr::dashboard
