// The device's uptime, for countdowns that must not follow the wall clock.
#pragma once

class QVTime {
public:
    // Seconds since the device booted (now minus the kernel's boot time), or
    // -1 when the boot time cannot be read.
    static double systemUptime();
};
