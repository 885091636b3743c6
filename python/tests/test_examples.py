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


def train(name, seconds, evaluation, final_line):
    """Runs a random search example for two short iterations, twice, and returns the match of
    its final line, which the same seed repeats."""
    arguments = ["--iterations", "2", "--directions", "2", "--starts", "1", "--seconds", seconds,
                 "--evaluation", evaluation, "--threads", "2"]
    output = run_example(name, *arguments)
    assert re.search(r"^iteration 1: mean return of the candidates -?\d\.\d{4}", output, re.M)
    final = re.search(final_line, output, re.M)
    assert final, output
    again = run_example(name, *arguments)
    assert again.splitlines()[-1] == output.splitlines()[-1]
    return final


def test_training_loop():
    train("train_linear.py", "0.5", "3", r"^coverage in 0\.5 s over 3 new starts: linear policy "
          r"(0\.\d{4}), random agent (0\.\d{4})$")


def test_team_training_loop():
    final = train("team_random_search.py", "0.3", "2",
                  r"^team coverage in 0\.3 s over 2 new starts: 3 trained robots (0\.\d{4}), "
                  r"3 random robots (0\.\d{4}), one trained robot alone (0\.\d{4})$")
    # A team of three sees more than one robot alone.
    assert float(final[1]) > float(final[3])
