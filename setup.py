"""Builds the extension module mttk._mttk from the kernels and the bindings,
as the CMake build does: C++17, no -ffast-math, no floating-point
contraction (so that the wheel's numbers equal the plug-ins' bit for bit).
The rest of the package's description is in pyproject.toml."""
from pathlib import Path

from pybind11.setup_helpers import Pybind11Extension
from setuptools import setup

root = Path(__file__).resolve().parent
version = (root / "VERSION").read_text().strip()
sources = sorted(str(p.relative_to(root)) for p in (root / "kernels" / "src").rglob("*.cpp"))
sources.append("python/src/_mttk.cpp")
# A changed header rebuilds the extension too.
headers = sorted(str(p.relative_to(root)) for p in (root / "kernels").rglob("*.hpp"))

extension = Pybind11Extension(
    "mttk._mttk",
    sources,
    include_dirs=["kernels/include"],
    depends=headers,
    cxx_std=17,
    extra_compile_args=["-ffp-contract=off"],
    define_macros=[("MTTK_VERSION", '"%s"' % version)],
)

setup(
    version=version,
    ext_modules=[extension],
    # Apart from CMake's build folder.
    options={"build": {"build_base": "build/setuptools"}, "egg_info": {"egg_base": "build"}},
)
