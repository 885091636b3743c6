"""Bad input from Python is refused with TypeError or ValueError and a message that says what is
wrong, and a bad map with the runner's own reason, as OSError when the reason is the system's;
nothing of it crashes the interpreter (the sanitized build runs these too)."""

import errno
import os

import numpy as np
import pytest

import robotnav
from conftest import BUNDLED_MAP, write_ppm


@pytest.fixture(scope="module")
def world():
    return robotnav.World(BUNDLED_MAP)


# (keys, exception, message)
BAD_KEYS = [
    (1, TypeError, "keys must be a str of the letters u, j, o, l"),
    (None, TypeError, "not NoneType"),
    (b"uo", TypeError, "not bytes"),
    (["u", "o"], TypeError, "not list"),
    ("x", ValueError, "keys 'x': unknown key 'x' \\(the keys are u, j, o, l\\)"),
    ("U", ValueError, "unknown key 'U'"),
    ("uo ", ValueError, "unknown key ' '"),
    ("u-", ValueError, "unknown key '-'"),
    ("\n", ValueError, "keys '\\\\x0a'"),
    ("ü", ValueError, "unknown key '\\\\xc3'"),
    ("u\0", ValueError, "unknown key '\\\\x00'"),
    ("\ud800", ValueError, "surrogates not allowed"),
]


@pytest.mark.parametrize("keys, error, message", BAD_KEYS)
def test_bad_keys(world, keys, error, message):
    before = world.steps
    with pytest.raises(error, match=message):
        world.step(keys)
    with pytest.raises(error, match=message):
        world.run(keys, 3)
    assert world.steps == before


BAD_STEPS = [
    (1.5, TypeError, "steps must be an int, not float"),
    ("3", TypeError, "steps must be an int, not str"),
    (True, TypeError, "steps must be an int, not bool"),
    (None, TypeError, "not NoneType"),
    (-1, ValueError, "steps must not be negative, not -1"),
    (2**63, ValueError, "steps must be at most 2\\*\\*63-1"),
]


@pytest.mark.parametrize("steps, error, message", BAD_STEPS)
def test_bad_step_counts(world, steps, error, message):
    with pytest.raises(error, match=message):
        world.run("uo", steps)


def test_errors_leave_the_key_cache_sound(world):
    # A word refused after a good one was cached must not be taken for it, nor the other way.
    good = "uo"
    world.step(good)
    with pytest.raises(ValueError):
        world.step("uox")
    world.step(good)
    copy = world.clone()
    copy.step("uo")
    world.step(good)
    assert np.array_equal(copy.wheels, world.wheels)


def _map_files(tmp_path):
    (tmp_path / "folder").mkdir()
    os.mkfifo(tmp_path / "pipe")
    (tmp_path / "text.png").write_text("not an image at all")
    (tmp_path / "cut.ppm").write_bytes(b"P6\n100 100\n255\n" + b"\0" * 300)
    (tmp_path / "huge.ppm").write_bytes(b"P6\n20000 20 255\n" + b"\0" * 300)
    (tmp_path / "empty").write_bytes(b"")
    (tmp_path / "bad.yaml").write_text("image: nowhere.png\n")


# (name, occupancy, exception, errno or None, message)
BAD_MAPS = [
    ("missing.png", False, OSError, errno.ENOENT,
     "can't load map '.*missing.png': No such file or directory"),
    ("folder", False, OSError, errno.EISDIR, "Is a directory"),
    ("pipe", False, ValueError, None, "not a regular file but a pipe"),
    ("text.png", False, ValueError, None, "can't load map '.*text.png': "),
    ("cut.ppm", False, ValueError, None, "truncated"),
    ("huge.ppm", False, ValueError, None, "larger than 16384 pixels on a side"),
    ("empty", False, ValueError, None, "can't load map"),
    ("missing.yaml", True, OSError, errno.ENOENT, "can't load occupancy map: .*missing.yaml"),
    ("bad.yaml", True, OSError, errno.ENOENT, "can't load occupancy map: .*nowhere.png"),
    ("text.png", True, ValueError, None, "can't load occupancy map: "),
    ("folder", True, OSError, errno.EISDIR, "can't load occupancy map: .*folder: Is a directory"),
    ("pipe", True, ValueError, None, "not a regular file but a pipe"),
]


@pytest.mark.parametrize("name, occupancy, error, code, message", BAD_MAPS)
def test_bad_maps_say_the_runners_reason(tmp_path, name, occupancy, error, code, message):
    _map_files(tmp_path)
    with pytest.raises(error, match=message) as caught:
        robotnav.World(tmp_path / name, occupancy=occupancy)
    if code is not None:
        assert caught.value.errno == code
        # An occupancy map's reason names the file at fault itself: the YAML file or its image.
        assert caught.value.filename == (None if occupancy else str(tmp_path / name))
    else:
        assert not isinstance(caught.value, OSError)


# (arguments, exception, message)
BAD_WORLDS = [
    ({"map": 3}, TypeError, "map must be a path \\(str, bytes or os.PathLike\\), not int"),
    ({"map": "a\0b"}, ValueError, "embedded null byte"),
    ({"map": BUNDLED_MAP, "occupancy": 1}, TypeError, "occupancy must be True or False, not int"),
    ({"map": BUNDLED_MAP, "start": "north"}, ValueError, "start 'north': "),
    ({"map": BUNDLED_MAP, "start": "1,2"}, ValueError, "start '1,2': "),
    ({"map": BUNDLED_MAP, "start": (1, 2)}, ValueError, "takes 3 numbers, not 2"),
    ({"map": BUNDLED_MAP, "start": (1, "2", 3)}, TypeError, "takes numbers, not str"),
    ({"map": BUNDLED_MAP, "start": (1, float("nan"), 3)}, ValueError, "finite numbers"),
    ({"map": BUNDLED_MAP, "start": (10**400, 1, 0)}, ValueError, "finite numbers"),
    ({"map": BUNDLED_MAP, "start": 5}, TypeError, "start must be None"),
    ({"map": BUNDLED_MAP, "start": (9, 9, 0)}, ValueError, "start refused: .*leaves the map|start refused"),
    ({"map": BUNDLED_MAP, "seed": -1}, ValueError, "seed must be an int from 0 to 2\\*\\*64-1"),
    ({"map": BUNDLED_MAP, "seed": 2**64}, ValueError, "seed must be an int from 0"),
    ({"map": BUNDLED_MAP, "seed": 1.0}, TypeError, "seed must be an int .*not float"),
]


@pytest.mark.parametrize("arguments, error, message", BAD_WORLDS)
def test_bad_world_arguments(arguments, error, message):
    arguments = dict(arguments)
    with pytest.raises(error, match=message):
        robotnav.World(arguments.pop("map"), **arguments)


def test_paths_in_every_spelling(tmp_path):
    path = write_ppm(tmp_path / "tiny.ppm", np.zeros((30, 40, 3), dtype=np.uint8))
    with pytest.warns(RuntimeWarning, match="the map is 40 x 30 pixels: it is stretched"):
        worlds = [robotnav.World(p) for p in (path, str(path), os.fsencode(path))]
    assert all(w.learnt.shape == (30, 40) for w in worlds)
