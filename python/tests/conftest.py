"""Shared fixtures: a generated benchmark folder, and Octave with the built
plug-ins where they are there."""
import os
import sys
import shutil
import subprocess
from pathlib import Path

# ---------------------------------------------------------------------------
# Under make test (MTTK_DEPS_PACKAGES, written by scripts/install-deps.sh
# --path): only the modules of the packages that script installs can be
# imported, here and in every Python process the tests start (guard/).

GUARD = Path(__file__).parent / "guard"


def _guard_imports():
    listing = os.environ.get("MTTK_DEPS_PACKAGES", "")
    if not listing or not os.path.exists(listing):
        return None
    sys.path.insert(0, str(GUARD))
    import mttk_import_guard
    packages = Path(listing).read_text().split()
    done = subprocess.run(["dpkg-query", "-L", *packages], capture_output=True, text=True)
    tops = sorted({t for line in done.stdout.splitlines() if (t := mttk_import_guard.site_top(line))})
    allowed = Path(listing).with_name("python-tops")
    allowed.write_text("\n".join(tops) + "\n")
    os.environ["MTTK_DEPS_TOPS"] = str(allowed)
    os.environ["PYTHONPATH"] = os.pathsep.join(p for p in (str(GUARD), os.environ.get("PYTHONPATH")) if p)
    return mttk_import_guard.install()


_ALLOWED = _guard_imports()

import pytest  # noqa: E402 (after the guard, as every import below)

import motfolder

SOURCE_ROOT = Path(os.environ.get("MTTK_SOURCE_ROOT", Path(__file__).parents[2])).resolve()
PLUGIN_ROOT = Path(os.environ.get("MTTK_PLUGIN_ROOT", SOURCE_ROOT)).resolve()


@pytest.fixture(scope="session")
def mot_folder(tmp_path_factory):
    """A small benchmark folder (gt, res): five sequences of the later
    benchmarks' format, the third without a result."""
    return motfolder.generate(str(tmp_path_factory.mktemp("mot")), sequences=5, frames=40, targets=6,
                        no_result_every=3, seed=3)


@pytest.fixture(scope="session")
def tracker_folders(mot_folder, tmp_path_factory):
    """Two trackers' results on one ground truth, (gt, [alpha, beta]), in
    TrackEval's layout where it has one: gt = gt/BENCH-train with the seqmap
    gt/seqmaps/BENCH-train.txt (SEQ-004, SEQ-001, SEQ-002, in that order),
    alpha = trackers/alpha/data/<seq>.txt (mot_folder's results) and, in
    our layout, beta/<seq>.txt (those results with every third line
    dropped)."""
    gt, res = mot_folder
    root = tmp_path_factory.mktemp("trackers")
    shutil.copytree(gt, root / "gt" / "BENCH-train")
    (root / "gt" / "seqmaps").mkdir()
    (root / "gt" / "seqmaps" / "BENCH-train.txt").write_text("name\nSEQ-004\nSEQ-001\nSEQ-002\n")
    shutil.copytree(res, root / "trackers" / "alpha" / "data")
    (root / "beta").mkdir()
    for f in Path(res).iterdir():
        lines = f.read_text().splitlines(keepends=True)
        (root / "beta" / f.name).write_text("".join(l for k, l in enumerate(lines) if k % 3))
    return str(root / "gt" / "BENCH-train"), [str(root / "trackers" / "alpha"), str(root / "beta")]


def plugins_missing(*names):
    """Why the Octave comparison cannot run, or '' when it can."""
    if shutil.which("octave-cli") is None:
        return "octave-cli is not installed"
    for name in names:
        if not any((PLUGIN_ROOT / d / (name + ".mex")).is_file() for d in ("mex/bin", "utils/mex/bin")):
            return f"the {name} plug-in is not built under {PLUGIN_ROOT}"
    return ""


def octave(script, cwd, stderr=False):
    """Runs an Octave script with the plug-ins and the toolkit on the path;
    its stdout (and stderr, when asked)."""
    paths = ", ".join(f"'{p}'" for p in (PLUGIN_ROOT / "mex" / "bin", PLUGIN_ROOT / "utils" / "mex" / "bin",
                                          SOURCE_ROOT / "toolkit"))
    code = f"addpath({paths});\n{script}"
    done = subprocess.run(["octave-cli", "--norc", "--no-history", "--no-window-system", "--eval", code],
                          cwd=cwd, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    return (done.stdout, done.stderr) if stderr else done.stdout


def pytest_sessionfinish(session, exitstatus):
    """Fails the session when a pytest plug-in from outside the allowed
    packages was loaded (before the guard could stop it)."""
    if _ALLOWED is None:
        return
    import mttk_import_guard
    problems = sorted(f"{dist.project_name}: {getattr(plugin, '__file__', '?')}"
                      for plugin, dist in session.config.pluginmanager.list_plugin_distinfo()
                      if mttk_import_guard.site_top(getattr(plugin, "__file__", "") or "") not in (None, *_ALLOWED))
    if problems:
        print("\npytest plug-ins that scripts/install-deps.sh does not install:\n  " + "\n  ".join(problems))
        session.exitstatus = 1
