#pragma once

class QNetworkAccessManager;

// The one HTTP client of the process for requests to this computer's
// backup service: the health poll and every read of a profile's service
// share it, so they share its loopback connections (and its one network
// thread). No cookies, no cache, no proxy, redirects not followed; replies
// are deleted after they finished. Idle connections stay open longer than
// the gap between two refresh passes, as long as the service keeps them.
namespace LoopbackSession {

// Created on first use, owned by the application; main thread only.
QNetworkAccessManager* shared();

// How long a connection stays open after its last request, in seconds.
inline constexpr int keepAliveSeconds = 65;

} // namespace LoopbackSession
