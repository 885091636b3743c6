#pragma once

// What the explorer is told from its command line.
struct ExplorerSettings {
    int width =
        600;  // the grid's cells along x and y: the map's, for the grid to match the world's
    int height = 600;
    double potentialScale = 1e-3;   // the cost of a frontier's distance, per cell
    double gainScale = 1.0;         // the worth of a frontier's size, per cell
    double minFrontierSize = 0.05;  // in world units: shorter frontiers are left alone
    double progressTimeout = 30.0;  // simulated seconds without progress before a goal is given up
    int robots = 1;                 // the robots it drives, one state line and answer each
    // In world units: a frontier this near another robot's goal is left to that robot.
    double claimRadius = 0.2;
    // Simulated seconds between a team's assignments of every driving robot afresh; 0: a robot
    // gets a goal only when it wants one.
    double reassignSeconds = 1.0;
};
