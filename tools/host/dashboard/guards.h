#pragma once
// The checks every dashboard request passes before any handler runs. The
// page can move a rig, so a page from anywhere else that the user's browser
// opens must not be able to: it cannot know the per-run token, and through a
// DNS name rebound to 127.0.0.1 it still sends its own name in Host.
// Pure functions over header values; called on the HTTP server's threads.
#include <string>
#include <string_view>

namespace vr::dashboard {

// Where the server listens: an IPv4 address of this machine ("localhost"
// is 127.0.0.1), or "lan" for every non-loopback IPv4 address it has, and a
// port (0: any free port, the bound one is reported).
struct ServeAddress {
  std::string host = "127.0.0.1";
  int port = 8765;
};

// "ADDR:PORT", "ADDR", ":PORT" or "PORT", ADDR also "lan"; false with a
// one-line reason otherwise. 0.0.0.0 is refused: it would answer on every
// network the machine joins, and a Host check could name no one address.
bool parseServeAddress(std::string_view text, ServeAddress& out, std::string& error);

// True if `host` is a loopback address or the name localhost.
bool isLoopbackHost(std::string_view host);

// A Host header names the server only as the address it is bound to (and,
// bound to loopback, as localhost or 127.0.0.1), with the bound port.
bool hostHeaderAllowed(std::string_view hostHeader, const ServeAddress& bound);

// An Origin header, when a browser sends one, must be this server itself.
bool originAllowed(std::string_view origin, const ServeAddress& bound);

// 128 random bits as 32 hex digits, fresh for every run.
std::string makeToken();

// Compares in time independent of where the texts differ.
bool tokenMatches(std::string_view given, std::string_view token);

}  // namespace vr::dashboard
