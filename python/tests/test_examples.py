"""The examples run as the README shows them, on a short budget, and say what they found; the
same seed gives the same figures."""

import re
import subprocess
import sys

from conftest import SOURCE


def run_example(name, *arguments):
    result = subprocess.run([sys.executable, str(SOURCE / "examples" / name), *arguments],
                            capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    return result.stdout


def test_random_agent():
    output = run_example("random_agent.py", "--episodes", "2", "--seconds", "1", "--seed", "3")
    lines = output.splitlines()
    assert re.fullmatch(r"episode 0: coverage 0\.\d{4}, \d+ steps collided", lines[0])
    assert re.fullmatch(r"mean coverage 0\.\d{4} over 2 episodes", lines[-1])
    assert run_example("random_agent.py", "--episodes", "2", "--seconds", "1",
                       "--seed", "3") == output


def test_training_loop():
    arguments = ["--iterations", "2", "--directions", "2", "--starts", "1", "--seconds", "0.5",
                 "--evaluation", "3", "--threads", "2"]
    output = run_example("train_linear.py", *arguments)
    assert re.search(r"^iteration 1: mean return of the candidates -?\d\.\d{4}", output, re.M)
    final = re.search(r"^coverage in 0\.5 s over 3 new starts: linear policy (0\.\d{4}), "
                      r"random agent (0\.\d{4})$", output, re.M)
    assert final, output
    again = run_example("train_linear.py", *arguments)
    assert again.splitlines()[-1] == output.splitlines()[-1]


def test_team_training_loop():
    arguments = ["--iterations", "2", "--directions", "2", "--starts", "1", "--seconds", "0.3",
                 "--evaluation", "2", "--threads", "2"]
    output = run_example("team_random_search.py", *arguments)
    assert re.search(r"^iteration 1: mean return of the candidates -?\d\.\d{4}", output, re.M)
    final = re.search(r"^team coverage in 0\.3 s over 2 new starts: 3 trained robots (0\.\d{4}), "
                      r"3 random robots (0\.\d{4}), one trained robot alone (0\.\d{4})$",
                      output, re.M)
    assert final, output
    # A team of three sees more than one robot alone.
    assert float(final[1]) > float(final[3])
    again = run_example("team_random_search.py", *arguments)
    assert again.splitlines()[-1] == output.splitlines()[-1]
