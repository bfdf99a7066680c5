"""Under make test, the tests may import only what the Debian packages that
scripts/install-deps.sh installs provide, as on a fresh machine.

MTTK_DEPS_TOPS names a file that lists the names those packages put right
under a site- or dist-packages folder (conftest.py writes it). While it is
set, a top-level module found under such a folder but not in the list
cannot be imported: a library's optional import then behaves as on a fresh
machine, and a required one fails, naming the module. sitecustomize.py
beside this file installs the hook in every Python process the tests start.
"""
import os
import sys
from pathlib import Path


def site_top(file):
    """The name right under the site- or dist-packages folder that FILE lies
    in (a package's folder, or a lone module's file), or None for a file
    outside them (the standard library, the project)."""
    parts = Path(os.path.realpath(file)).parts
    for i, part in enumerate(parts[:-1]):
        if part in ("dist-packages", "site-packages"):
            return parts[i + 1]
    return None


class OnlyInstalled:
    """An import hook that refuses a top-level module found under site- or
    dist-packages but not installed by one of the allowed packages."""

    def __init__(self, allowed):
        self.allowed = allowed

    def find_spec(self, name, path=None, target=None):
        if path is not None:  # a submodule: its package was let through
            return None
        import importlib.machinery
        found = importlib.machinery.PathFinder.find_spec(name)
        if found is None:
            return None
        places = [found.origin] if found.origin not in (None, "namespace") else list(
            found.submodule_search_locations or [])
        tops = [site_top(p) for p in places if p]
        if not tops or any(t is None or t in self.allowed for t in tops):
            return None
        raise ModuleNotFoundError(f"No module named {name!r}: {places[0]} is not installed by "
                                  "scripts/install-deps.sh", name=name)


def install():
    """Puts the hook first on sys.meta_path when MTTK_DEPS_TOPS names a list;
    the allowed names, or None when there is no list."""
    listing = os.environ.get("MTTK_DEPS_TOPS", "")
    if not listing or not os.path.exists(listing):
        return None
    allowed = frozenset(Path(listing).read_text().split())
    if not any(isinstance(f, OnlyInstalled) for f in sys.meta_path):
        sys.meta_path.insert(0, OnlyInstalled(allowed))
    return allowed
