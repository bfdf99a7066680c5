"""Shared fixtures: a generated benchmark folder, and Octave with the built
plug-ins where they are there."""
import os
import sys
import sysconfig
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


def modules_not_installed(listing):
    """The imported modules whose files no package of LISTING (one Debian
    package a line, as scripts/install-deps.sh --path writes it) installed,
    as lines 'file: why'. The project's own files and the standard library
    are not checked."""
    allowed = set(Path(listing).read_text().split())
    own = (str(SOURCE_ROOT), str(PLUGIN_ROOT),
           *(str(Path(p).resolve()) for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p))
    stdlib = {sysconfig.get_paths()[k] for k in ("stdlib", "platstdlib")}
    roots = set()
    for module in list(sys.modules.values()):
        file = getattr(module, "__file__", None)
        if not file:
            continue
        path = os.path.realpath(file)
        if path.startswith(own) or any(path.startswith(s + os.sep) and "-packages" not in path for s in stdlib):
            continue
        # A package's folder (or a lone module) right under site- or dist-packages.
        parts = Path(path).parts
        at = next((i for i, p in enumerate(parts) if p in ("dist-packages", "site-packages")), None)
        roots.add(str(Path(*parts[:at + 2])) if at is not None and at + 2 < len(parts) else path)
    problems = []
    for root in sorted(roots):
        done = subprocess.run(["dpkg-query", "-S", root], capture_output=True, text=True)
        owners = {o.strip() for line in done.stdout.splitlines() for o in line.rsplit(":", 1)[0].split(",")}
        owners = {o.split(":")[0] for o in owners}
        if not owners & allowed:
            problems.append(f"{root}: " + (f"from {', '.join(sorted(owners))}" if owners else "from no Debian package"))
    return problems


def pytest_sessionfinish(session, exitstatus):
    """Under make test, every module the tests imported must come from a
    package that scripts/install-deps.sh installs: one a machine has from
    elsewhere (pip, or installed by hand) would be missing on a fresh one."""
    listing = os.environ.get("MTTK_DEPS_PACKAGES")
    if not listing or not os.path.exists(listing):
        return
    problems = modules_not_installed(listing)
    if problems:
        print("\nimported modules that scripts/install-deps.sh does not install:\n  " + "\n  ".join(problems))
        session.exitstatus = 1
