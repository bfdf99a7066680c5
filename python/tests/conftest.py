"""Shared fixtures: a generated benchmark folder, and Octave with the built
plug-ins where they are there."""
import os
import shutil
import subprocess
from pathlib import Path

import pytest

import motfolder

SOURCE_ROOT = Path(os.environ.get("MTTK_SOURCE_ROOT", Path(__file__).parents[2])).resolve()
PLUGIN_ROOT = Path(os.environ.get("MTTK_PLUGIN_ROOT", SOURCE_ROOT)).resolve()


@pytest.fixture(scope="session")
def mot_folder(tmp_path_factory):
    """A small benchmark folder (gt, res): five sequences of the later
    benchmarks' format, the third without a result."""
    return motfolder.generate(str(tmp_path_factory.mktemp("mot")), sequences=5, frames=40, targets=6,
                        no_result_every=3, seed=3)


def plugins_missing(*names):
    """Why the Octave comparison cannot run, or '' when it can."""
    if shutil.which("octave-cli") is None:
        return "octave-cli is not installed"
    for name in names:
        if not any((PLUGIN_ROOT / d / (name + ".mex")).is_file() for d in ("mex/bin", "utils/mex/bin")):
            return f"the {name} plug-in is not built under {PLUGIN_ROOT}"
    return ""


def octave(script, cwd):
    """Runs an Octave script with the plug-ins and the toolkit on the path."""
    paths = ", ".join(f"'{p}'" for p in (PLUGIN_ROOT / "mex" / "bin", PLUGIN_ROOT / "utils" / "mex" / "bin",
                                          SOURCE_ROOT / "toolkit"))
    code = f"addpath({paths});\n{script}"
    done = subprocess.run(["octave-cli", "--norc", "--no-history", "--no-window-system", "--eval", code],
                          cwd=cwd, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    return done.stdout
