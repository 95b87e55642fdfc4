// What logout takes off the device beside the member's record, cookies and
// caches that the user manager clears itself: the videos the member watched
// (the caching proxy's folder, through the user manager's video cache step),
// the downloaded pictures (the member's avatar among them), in memory and on
// disk, and the web engine's site data (cookies pages set, their storage and
// caches) with the idle web views kept for reuse. Registered with the user
// manager when the app loads, so every logout does it, a forced one and
// account cancellation included.
#pragma once

namespace QVLogoutCleanup {

// Empties the video and picture caches and the web engine's stores now.
void clearMemberTraces();

}  // namespace QVLogoutCleanup
