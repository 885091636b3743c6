"""The same keys give World the runner's world to the bit: robotnav-headless --drive runs a
drive file, World steps the same keys, and every row of track.csv (wheels, speeds, collided)
and learnt.png's greys must match exactly."""

import numpy as np
import pytest

import robotnav
from conftest import (BUNDLED_MAP, MARK_GREYS, OCCUPANCY_YAML, drive_steps, grey_png, keys_at,
                      run_runner, track_rows)

# Each case: a map (a fixture's name or a path), whether it is an occupancy map, a drive file.
CASES = {
    "bundled map, the example drive": (BUNDLED_MAP, False, "0 uo\n1 u\n1.6 uo\n2.6 -\n4 -\n"),
    # Straight into the wall ahead, on into it, turning on the spot, slower on both wheels.
    "walls, collisions and every key": (
        "walled_map", False, "0 uo\n3 ul\n3.6 j\n4 jl\n4.5 oj\n5 -\n"),
    "occupancy map": (OCCUPANCY_YAML, True, "0 uo\n0.8 o\n1.4 uo\n3 u\n3.5 -\n"),
}


@pytest.mark.parametrize("name", CASES)
def test_world_steps_as_the_runner_does(name, tmp_path, request):
    map_path, occupancy, drive = CASES[name]
    if isinstance(map_path, str):
        map_path = request.getfixturevalue(map_path)
    drive_file = tmp_path / "drive.txt"
    drive_file.write_text(drive)
    out = tmp_path / "out"
    run_runner("--drive", drive_file, "--out", out, *(["--occupancy"] if occupancy else []),
               map_path)

    if occupancy:
        # The runner says the same on stderr.
        with pytest.warns(RuntimeWarning, match="resolution and origin do not apply"):
            world = robotnav.World(map_path, occupancy=True)
    else:
        world = robotnav.World(map_path)
    changes, end = drive_steps(drive)
    rows = track_rows(out / "track.csv")
    assert len(rows) == end
    collisions = 0
    for n, row in enumerate(rows):
        collided = world.step(keys_at(changes, n))
        collisions += collided
        expected = np.array([[row["left_x"], row["left_y"]], [row["right_x"], row["right_y"]]],
                            dtype=np.float64).astype(np.float32)
        assert np.array_equal(world.wheels, expected), f"wheels after step {n}"
        speeds = np.array([row["left_speed"], row["right_speed"]], dtype=np.float64)
        assert np.array_equal(world.speeds, speeds.astype(np.float32)), f"speeds after step {n}"
        assert collided == (row["collided"] == "1"), f"collided at step {n}"
    assert world.steps == end
    if name.startswith("walls"):
        assert collisions > 0, "the drive meant to collide did not"

    greys = np.vectorize(MARK_GREYS.get, otypes=[np.uint8])(world.learnt)
    assert np.array_equal(greys, grey_png(out / "learnt.png"))
