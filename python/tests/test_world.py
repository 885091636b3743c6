"""World: its arrays are read-only live views of the world's own memory that keep it alive, the
learnt grid and the blocked map lie as the map image does, run() is step() many times, clone()
is independent, starts are placed and drawn as asked, and a run is interruptible."""

import gc
import threading

import numpy as np
import pytest

import robotnav
from conftest import BUNDLED_MAP, interrupted_after, map_image, write_ppm

ARRAYS = ["ranges", "wheels", "speeds", "learnt", "blocked"]


@pytest.fixture
def world():
    return robotnav.World(BUNDLED_MAP)


def test_arrays_have_their_shapes_and_types(world):
    shapes = {"ranges": ((133,), np.float64), "wheels": ((2, 2), np.float32),
              "speeds": ((2,), np.float32), "learnt": ((600, 600), np.uint8),
              "blocked": ((600, 600), np.bool_)}
    for name, (shape, dtype) in shapes.items():
        array = getattr(world, name)
        assert (array.shape, array.dtype) == (shape, dtype), name
    assert np.array_equal(world.wheels, np.array([[1.5, 1.53], [1.5, 1.47]], dtype=np.float32))


@pytest.mark.parametrize("name", ARRAYS)
def test_arrays_are_read_only(world, name):
    array = getattr(world, name)
    with pytest.raises(ValueError, match="read-only"):
        array[...] = 0
    with pytest.raises(ValueError):
        array.setflags(write=True)


@pytest.mark.parametrize("name", ["ranges", "wheels", "speeds", "learnt"])
def test_views_follow_the_world_without_copies(world, name):
    before = getattr(world, name)
    kept = before.copy()
    world.run("uo", 50)
    assert not np.array_equal(before, kept), "the view did not change with the world"
    assert np.array_equal(before, getattr(world, name))
    assert np.shares_memory(before, getattr(world, name))


@pytest.mark.parametrize("name", ARRAYS)
def test_views_keep_their_world_alive(name):
    world = robotnav.World(BUNDLED_MAP)
    world.run("uo", 30)
    array = getattr(world, name)
    expected = array.copy()
    del world
    gc.collect()
    # Another world takes the memory a freed one would have left (and ASan would see a read of
    # freed memory).
    other = robotnav.World(BUNDLED_MAP)
    other.run("j", 30)
    assert np.array_equal(array, expected)


def test_learnt_and_blocked_lie_as_the_map_image(walled_map):
    image = robotnav.World(walled_map)
    expected = np.zeros((120, 120), dtype=bool)
    expected[20:30, 10:110] = True
    expected[45:75, 72:82] = True
    assert np.array_equal(image.blocked, expected)
    # Driving ahead (+x, to the right in the image), the sensors see the wall ahead: the cells
    # marked blocked are among the image's blocked cells, and in the wall ahead's columns.
    image.run("uo", 250)
    seen_blocked = image.learnt == 8
    assert seen_blocked.any()
    assert not (seen_blocked & ~expected).any()
    rows, columns = np.nonzero(seen_blocked)
    assert rows.min() >= 45 and rows.max() < 75 and columns.min() >= 72
    # The axle's track runs from the start (row 60 of 120 from the top) to the right.
    rows, columns = np.nonzero(image.learnt == 3)
    assert abs(rows.mean() - 60) < 2 and columns.min() >= 59


def test_run_is_step_many_times(world):
    stepped = robotnav.World(BUNDLED_MAP)
    drive = [("uo", 120), ("u", 80), ("ol", 40), ("", 30), ("-", 10)]
    collisions = 0
    for keys, steps in drive:
        assert world.run(keys, steps) >= 0
        for _ in range(steps):
            collisions += stepped.step(keys)
    for name in ARRAYS:
        assert np.array_equal(getattr(world, name), getattr(stepped, name)), name
    assert world.steps == stepped.steps == 280
    assert world.time == pytest.approx(2.8)


def test_run_counts_collisions(walled_map):
    stepping, running = robotnav.World(walled_map), robotnav.World(walled_map)
    collided = sum(stepping.step("uo") for _ in range(500))
    assert collided > 0
    assert running.run("uo", 500) == collided


def test_key_words_in_any_order_and_repeated(world):
    words = ["uo", "ou", "uuoo"]
    worlds = [robotnav.World(BUNDLED_MAP) for _ in words]
    for w, keys in zip(worlds, words):
        w.run(keys, 60)
    for w in worlds[1:]:
        assert np.array_equal(w.wheels, worlds[0].wheels)
    none = [robotnav.World(BUNDLED_MAP) for _ in range(2)]
    none[0].run("", 5)
    none[1].run("-", 5)
    assert np.array_equal(none[0].learnt, none[1].learnt)


def test_each_key_drives_its_wheel(world):
    effects = {"u": (1, 0), "j": (-1, 0), "o": (0, 1), "l": (0, -1)}
    for keys, signs in effects.items():
        w = robotnav.World(BUNDLED_MAP)
        w.step(keys)
        assert tuple(np.sign(w.speeds)) == signs, keys


def test_clone_is_independent_and_identical():
    original = robotnav.World(BUNDLED_MAP)
    original.run("uo", 100)
    copy = original.clone()
    assert copy.steps == 100 and copy.start == original.start
    for name in ARRAYS:
        assert np.array_equal(getattr(copy, name), getattr(original, name)), name
        assert not np.shares_memory(getattr(copy, name), getattr(original, name)), name
    copy.run("u", 200)
    assert copy.steps == 300 and original.steps == 100
    assert not np.array_equal(copy.learnt, original.learnt)
    original.run("u", 200)
    for name in ARRAYS:
        assert np.array_equal(getattr(copy, name), getattr(original, name)), name


STARTS = {
    "default": (None, (1.5, 1.5, 0.0)),
    "text": ("1.2,1.5,90", (1.2, 1.5, 90.0)),
    "tuple": ((1.2, 1.5, 90), (1.2, 1.5, 90.0)),
}


@pytest.mark.parametrize("name", STARTS)
def test_starts_as_given(name):
    start, expected = STARTS[name]
    world = robotnav.World(BUNDLED_MAP, start=start)
    assert world.start == expected
    axle = world.wheels.astype(np.float64).mean(axis=0)
    assert axle == pytest.approx(expected[:2], abs=1e-6)
    # The left wheel lies to the left of the heading.
    heading = np.radians(expected[2])
    left = world.wheels[0] - axle
    assert np.cross([np.cos(heading), np.sin(heading)], left) > 0


def test_random_starts_follow_the_seed():
    starts = [robotnav.World(BUNDLED_MAP, start="random", seed=s).start for s in (7, 7, 8)]
    assert starts[0] == starts[1] != starts[2]
    world = robotnav.World(BUNDLED_MAP, start="random", seed=7)
    assert world.blocked.sum() > 0 and world.start == starts[0]


def test_a_blocked_default_start_warns(tmp_path):
    walls = write_ppm(tmp_path / "centre.ppm", map_image(60, walls=[(25, 25, 35, 35)]))
    with pytest.warns(RuntimeWarning):
        robotnav.World(walls)
    with pytest.raises(ValueError, match="start refused"):
        robotnav.World(walls, start="1.5,1.5,0")


def test_a_long_run_hears_a_signal():
    world = robotnav.World(BUNDLED_MAP)
    with interrupted_after(0.2):
        world.run("uo", 10**12)
    assert 0 < world.steps < 10**7


def test_a_world_is_stepped_by_one_thread_at_a_time():
    world = robotnav.World(BUNDLED_MAP)
    started = threading.Event()
    errors = []

    def long_run():
        started.set()
        world.run("uo", 20000)

    runner = threading.Thread(target=long_run)
    runner.start()
    started.wait()
    try:
        for _ in range(2000):
            try:
                world.step("uo")
            except RuntimeError as error:
                errors.append(str(error))
                break
    finally:
        runner.join()
    assert errors == ["this World is being stepped in another thread"]
