"""Running the installed korvex program and reading its results."""
from __future__ import annotations

import json
import os
import shutil
import subprocess
import tempfile
from pathlib import Path
from typing import Any, Dict, Optional, Sequence, Union

PathLike = Union[str, "os.PathLike[str]"]


class KorvexError(RuntimeError):
    """A run of the program ended with a fatal error.

    `message` is the program's own explanation (naming the deck's file, line
    and columns where it gives them), `status` its exit status and `report`
    the report as far as it was written.
    """

    def __init__(self, message: str, status: int = 1, report: str = "") -> None:
        super().__init__(message)
        self.message = message
        self.status = status
        self.report = report


def find_executable() -> str:
    """The program: the environment variable KORVEX_EXE, else `korvex` on PATH."""
    named = os.environ.get("KORVEX_EXE")
    if named:
        if os.access(named, os.X_OK):
            return os.path.abspath(named)  # the run changes into a temporary folder
        raise KorvexError(f"KORVEX_EXE names {named!r}, which is not an executable program")
    found = shutil.which("korvex")
    if found is None:
        raise KorvexError("the korvex program was not found: set KORVEX_EXE to its path or put it on PATH")
    return found


def read_results(path: PathLike) -> Dict[str, Any]:
    """The results document that `korvex --json FILE` wrote."""
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    if not isinstance(doc, dict) or "problems" not in doc:
        raise ValueError(f"{os.fspath(path)} is not a KORVEX results document")
    return doc


def _fatal_message(screen: str, stderr: str) -> str:
    """The program's explanation of a fatal error, from what it showed."""
    lines = [l.rstrip() for l in (stderr + "\n" + screen).splitlines() if l.strip()]
    for i, line in enumerate(lines):
        if "FATAL" in line or "ERROR" in line:
            return "\n".join(lines[i:i + 6]).strip()
    return "\n".join(lines[-6:]).strip() or "the program ended with an error"


def run_deck_text(deck: str, work_area: Optional[int] = None, labels: Optional[Sequence[str]] = None,
                  report: Optional[PathLike] = None) -> Dict[str, Any]:
    """Runs a deck given as text in a fresh temporary folder; see `run`."""
    with tempfile.TemporaryDirectory(prefix="korvex-") as tmp:
        deck_path = Path(tmp) / "deck.dek"
        deck_path.write_text(deck, encoding="latin-1")
        return _run(deck_path, Path(tmp), work_area, labels, report)


def run(deck: PathLike, report: Optional[PathLike] = None, work_area: Optional[int] = None,
        labels: Optional[Union[PathLike, Sequence[str]]] = None) -> Dict[str, Any]:
    """Runs an existing deck and returns its parsed results document.

    The run takes place in a fresh temporary folder (data files `fort.N` that
    the deck reads are taken from the deck's folder); the report is copied to
    `report` when given, and its text is in the document's "report" entry.
    `labels` is a labels file or a sequence of names (stimuli, then
    optionally "--" and the subjects).
    """
    deck_path = Path(deck).resolve()
    if not deck_path.is_file():
        raise ValueError(f"no deck {os.fspath(deck)!r}")
    with tempfile.TemporaryDirectory(prefix="korvex-") as tmp:
        for data in deck_path.parent.glob("fort.*"):
            shutil.copy(data, Path(tmp) / data.name)
        names: Optional[Sequence[str]]
        if labels is None or isinstance(labels, (str, os.PathLike)):
            names = None if labels is None else Path(labels).read_text(encoding="utf-8").splitlines()
        else:
            names = list(labels)
        return _run(deck_path, Path(tmp), work_area, names, report)


def _run(deck_path: Path, folder: Path, work_area: Optional[int], labels: Optional[Sequence[str]],
         report: Optional[PathLike]) -> Dict[str, Any]:
    exe = find_executable()
    if work_area is not None and (not isinstance(work_area, int) or work_area <= 0):
        raise ValueError("work_area must be a positive number of words")
    command = [exe, "--quiet", "--json", "results.json"]
    if work_area is not None:
        command += ["--work-area", str(work_area)]
    if labels is not None:
        (folder / "labels.txt").write_text("\n".join(labels) + "\n", encoding="utf-8")
        command += ["--labels", "labels.txt"]
    command += [str(deck_path), "KORVEX.OUT"]
    done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
    screen = done.stdout.decode("latin-1")
    stderr = done.stderr.decode("latin-1")
    report_path = folder / "KORVEX.OUT"
    report_text = report_path.read_bytes().decode("cp437") if report_path.exists() else ""
    if report is not None and report_path.exists():
        shutil.copy(report_path, report)
    if done.returncode != 0:
        raise KorvexError(_fatal_message(screen, stderr), done.returncode, report_text)
    doc = read_results(folder / "results.json")
    doc["report"] = report_text
    return doc
