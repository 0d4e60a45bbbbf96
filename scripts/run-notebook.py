#!/usr/bin/env python3
"""Runs Jupyter notebooks from top to bottom without a browser.

    run-notebook.py [--timeout S] [--keep DIR] NOTEBOOK...

Each notebook must be stored without outputs (no outputs, no execution
counts) and must run without an error in a fresh kernel started in its own
folder; every code cell that draws must show its figure (a cell with
sliders draws once with their starting values), and sliders must open
their widgets in the kernel. Executed copies go to DIR with --keep.
Exit code 0 when every notebook passes, 1 otherwise.
"""

import argparse
import json
import os
import sys
import tempfile
from pathlib import Path

import nbformat
from nbclient import NotebookClient
from nbclient.exceptions import CellExecutionError


class Client(NotebookClient):
    """nbclient, also for the widget protocol of Debian's ipywidgets 6.

    ipywidgets 6 opens a widget's comm without its state (the state follows
    in an update message); nbclient's handler expects the state in the open
    message. Such a comm gets no handler object: the kernel side does not
    need one, and the widget's state is still recorded from its updates.
    """

    widgets_opened = 0

    def on_comm_open_jupyter_widget(self, msg):
        self.widgets_opened += 1
        if "state" not in msg["content"].get("data", {}):
            return None
        return super().on_comm_open_jupyter_widget(msg)


def stored_clean(nb) -> list:
    problems = []
    for i, cell in enumerate(nb.cells):
        if cell.cell_type != "code":
            continue
        if cell.get("outputs"):
            problems.append(f"cell {i}: stored with outputs")
        if cell.get("execution_count") is not None:
            problems.append(f"cell {i}: stored with an execution count")
    return problems


def drawn(nb, widgets_opened: int) -> list:
    """Code cells that draw but show no figure; sliders that open no widget."""
    problems = []
    for i, cell in enumerate(nb.cells):
        if cell.cell_type != "code":
            continue
        kinds = {k for o in cell.outputs for k in o.get("data", {})}
        if any(s in cell.source for s in ("plt.", ".plot(", ".plot.")) and "image/png" not in kinds:
            problems.append(f"cell {i}: draws no figure")
        if "interact(" in cell.source and widgets_opened == 0:
            problems.append(f"cell {i}: the sliders opened no widget in the kernel")
    return problems


def run(path: Path, timeout: int, keep: Path = None) -> bool:
    nb = nbformat.read(path, as_version=4)
    problems = stored_clean(nb)
    client = Client(nb, timeout=timeout, kernel_name="python3",
                    resources={"metadata": {"path": str(path.parent)}})
    try:
        client.execute()
    except CellExecutionError as e:
        problems.append(f"a cell failed:\n{e}")
    else:
        problems += drawn(nb, client.widgets_opened)
    if keep is not None:
        keep.mkdir(parents=True, exist_ok=True)
        nbformat.write(nb, keep / path.name)
    for p in problems:
        print(f"{path}: {p}", file=sys.stderr)
    if not problems:
        cells = sum(1 for c in nb.cells if c.cell_type == "code")
        print(f"{path}: {cells} code cells ran")
    return not problems


def use_this_interpreter(folder: Path) -> None:
    """The kernel "python3" runs this script's interpreter.

    An installed kernel spec (Debian's names plain "python3", whichever is
    first on PATH) would otherwise pick the kernel's interpreter, which may
    not see the package under test (a virtual environment's, say).
    """
    spec = folder / "kernels" / "python3"
    spec.mkdir(parents=True)
    (spec / "kernel.json").write_text(json.dumps({
        "argv": [sys.executable, "-m", "ipykernel_launcher", "-f", "{connection_file}"],
        "display_name": "Python 3", "language": "python"}))
    os.environ["JUPYTER_PATH"] = os.pathsep.join(
        [str(folder)] + [p for p in os.environ.get("JUPYTER_PATH", "").split(os.pathsep) if p])


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("notebooks", nargs="+", type=Path)
    parser.add_argument("--timeout", type=int, default=300, help="seconds per cell (default 300)")
    parser.add_argument("--keep", type=Path, help="write the executed notebooks into this folder")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        use_this_interpreter(Path(folder))
        ok = [run(nb.resolve(), args.timeout, args.keep) for nb in args.notebooks]
    return 0 if all(ok) else 1


if __name__ == "__main__":
    sys.exit(main())
