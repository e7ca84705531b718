"""Decks run in-process by the library (korvex._core), and results documents."""
from __future__ import annotations

import json
import os
from pathlib import Path
from typing import Any, Dict, Mapping, Optional, Sequence, Union

from . import _core

PathLike = Union[str, "os.PathLike[str]"]

# The report's bytes are the program's: code page 437.
REPORT_ENCODING = "cp437"


class KorvexError(RuntimeError):
    """An analysis ended with a fatal error.

    `message` is the program's own explanation (naming the deck's file, line
    and columns where it gives them), `status` the status of the run (1) and
    `report` the report as far as it was written.
    """

    def __init__(self, message: str, status: int = 1, report: str = "") -> None:
        super().__init__(message)
        self.message = message
        self.status = status
        self.report = report


def read_results(path: PathLike) -> Dict[str, Any]:
    """The results document that `korvex --json FILE` wrote."""
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    if not isinstance(doc, dict) or "problems" not in doc:
        raise ValueError(f"{os.fspath(path)} is not a KORVEX results document")
    return doc


def raise_if_fatal(result: "_core.Result") -> None:
    if result.status != 0:
        raise KorvexError(result.message or "the analysis ended with a fatal error", result.status,
                          result.report.decode(REPORT_ENCODING))


def document_of(result: "_core.Result", stimuli: Sequence[str] = (), subjects: Sequence[str] = ()) -> Dict[str, Any]:
    """The results document of an analysis, with its report under "report"."""
    doc = json.loads(result.document(list(stimuli), list(subjects)))
    doc["report"] = result.report.decode(REPORT_ENCODING)
    return doc


def _names(labels: Union[None, PathLike, Sequence[str]]):
    """Stimulus and subject names: a labels file or a sequence, subjects after a "--" line."""
    if labels is None:
        return [], []
    if isinstance(labels, (str, os.PathLike)):
        labels = Path(labels).read_text(encoding="utf-8").splitlines()
    names = [str(n) for n in labels]
    if "--" in names:
        at = names.index("--")
        return names[:at], names[at + 1:]
    return names, []


def run(deck: Union[PathLike, str], report: Optional[PathLike] = None, work_area: Optional[int] = None,
        labels: Optional[Union[PathLike, Sequence[str]]] = None,
        data_files: Optional[Mapping[int, str]] = None) -> Dict[str, Any]:
    """Runs a deck in-process and returns its results document.

    `deck` is the path of a deck, or the text of one (a string holding a line
    end). Data files `fort.N` that the deck reads are taken from the deck's
    folder, or from `data_files` ({N: text}); nothing is written but the
    report, to `report` when given (its text is the document's "report"
    entry either way). `labels` is a labels file or a sequence of names
    (stimuli, then optionally "--" and the subjects). A fatal error raises
    `KorvexError` with the program's message.
    """
    files: Dict[int, bytes] = {}
    if isinstance(deck, str) and "\n" in deck:
        text, name = deck.encode("latin-1"), "DECK"
    else:
        path = Path(deck)
        if not path.is_file():
            raise ValueError(f"no deck {os.fspath(deck)!r}")
        text, name = path.read_bytes(), path.name
        for data in path.resolve().parent.glob("fort.*"):
            if data.suffix[1:].isdigit():
                files[int(data.suffix[1:])] = data.read_bytes()
    files.update({int(k): v.encode("latin-1") if isinstance(v, str) else bytes(v) for k, v in (data_files or {}).items()})
    if work_area is not None and (isinstance(work_area, bool) or not isinstance(work_area, int) or work_area <= 0):
        raise ValueError("work_area must be a positive number of words (None sizes it automatically)")
    result = _core.run_deck(text, work_area or 0, files, name)
    if report is not None:
        Path(report).write_bytes(result.report)
    raise_if_fatal(result)
    stimuli, subjects = _names(labels)
    return document_of(result, stimuli, subjects)
