#pragma once

// Within the platform layer: what the shared file (PlatformShared.cpp) asks of each system's.
namespace vakto::platform {

// The system's sockets are ready for use (Winsock started, once a process); false when they
// cannot be. Nothing to start elsewhere.
bool StartSockets();
// The desktop's answer now: does it draw windows with visual styles?
bool AskVisualStyles();

}  // namespace vakto::platform
