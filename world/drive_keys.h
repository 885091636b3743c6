#pragma once

// The drive keys held during a step: u and j raise and lower the left wheel's speed, o and l the
// right wheel's. Both keys of a wheel held together cancel.
struct DriveKeys {
    bool leftFaster = false;
    bool leftSlower = false;
    bool rightFaster = false;
    bool rightSlower = false;
};
