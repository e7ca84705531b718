"""Builds korvex._core, the library in-process, from the project's own sources.

The sources are those of the library's layers (CMakeLists.txt's
KORVEX_LAYERS, less the command line), found beside this folder or in the
folder that KORVEX_SOURCE_DIR names. The compiler flags are the project's:
C++20, no contraction of floating-point operations, no fast math.
"""
import os
import re
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension
from setuptools import setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = Path(os.environ.get("KORVEX_SOURCE_DIR", HERE.parent)).resolve()
# Layers that are not the library: the command line.
NOT_LIBRARY = {"run"}


def library_layers(root: Path):
    cmake = root / "CMakeLists.txt"
    if not cmake.is_file():
        raise SystemExit(f"korvex: no CMakeLists.txt in {root}: build from the project's tree "
                         "(or set KORVEX_SOURCE_DIR to it)")
    found = re.search(r"set\(KORVEX_LAYERS\s+([^)]*)\)", cmake.read_text())
    if not found:
        raise SystemExit(f"korvex: {cmake} names no KORVEX_LAYERS")
    return [layer for layer in found.group(1).split() if layer not in NOT_LIBRARY]


def library_sources(root: Path):
    sources = []
    for layer in library_layers(root):
        sources += sorted(os.path.relpath(p, HERE) for p in (root / layer).rglob("*.cpp"))
    return sources


# The library's sources compile in parallel (NPY_NUM_BUILD_JOBS, else every core).
ParallelCompile("NPY_NUM_BUILD_JOBS").install()

core = Pybind11Extension(
    "korvex._core",
    ["src/core.cpp"] + library_sources(ROOT),
    include_dirs=[str(ROOT), str(ROOT / "include")],
    define_macros=[("KORVEX_MAXSIZ", "38000"), ("KORVEX_BUILDING_LIBRARY", "1")],
    cxx_std=20,
    extra_compile_args=["-O2", "-ffp-contract=off", "-fno-fast-math", "-fvisibility=hidden"],
)



class BuildInside(build_ext):
    """Object files of sources outside this folder stay inside the build folder."""

    def build_extensions(self):
        named = self.compiler.object_filenames

        def inside(sources, strip_dir=0, output_dir=""):
            return named([s.replace(".." + os.sep, "up" + os.sep) for s in sources], strip_dir, output_dir)

        self.compiler.object_filenames = inside
        super().build_extensions()


setup(ext_modules=[core], cmdclass={"build_ext": BuildInside})
