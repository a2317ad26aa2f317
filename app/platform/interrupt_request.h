#pragma once
// Ctrl+C (and a polite kill) turned into a request that long work polls, so it can stop
// and clean up after itself instead of dying half-way. A second Ctrl+C ends the
// process at once, for when the cleaning up itself hangs.
namespace vf::platform {

// From now on, SIGINT and SIGTERM only set the request.
void catch_interrupt_requests();
bool interrupt_requested();

}  // namespace vf::platform
