"""Sphinx extension of the ZefCalc manual.

Directives:

``.. zefcalc-table:: NAME``
    A table computed from the library at build time by
    zefcalc_validation.TABLES[NAME]. When the check behind it fails, the
    build stops with the reason.

``.. zefcalc-c-function:: NAME``
    The declaration of the C entry point NAME as include/zefcalc.h has it,
    with the comment above it in the header as its description.

``.. zefcalc-c-arguments:: NAME``
    The argument table of NAME: one content line per argument,
    ``name | in or out | meaning``. Position and C type come from the
    header; a name missing, extra or out of order stops the build, so the
    table cannot drift from the header.

MathJax is taken from Debian's libjs-mathjax and copied into the site, so
the pages show their equations without a network.
"""

import re
import shutil
from pathlib import Path

from docutils import nodes
from docutils.parsers.rst import Directive
from docutils.statemachine import StringList
from sphinx.errors import ExtensionError
from sphinx.util import logging

logger = logging.getLogger(__name__)

ROOT = Path(__file__).resolve().parents[2]
HEADER = ROOT / "include" / "zefcalc.h"
MATHJAX = Path("/usr/share/javascript/mathjax")
# What the CommonHTML output of MathJax 2 needs, below its folder.
MATHJAX_PARTS = ("MathJax.js", "config/TeX-AMS_CHTML.js", "extensions", "jax/input/TeX", "jax/element",
                 "jax/output/CommonHTML", "fonts/HTML-CSS/TeX/woff", "localization/en")
MATHJAX_CONFIG = "TeX-AMS_CHTML"


# --------------------------------------------------------------------------
# The public header
# --------------------------------------------------------------------------

def header_functions(text: str) -> dict:
    """name -> (comment, return type, [(C type, argument name)], declaration)."""
    out = {}
    pattern = re.compile(
        r"/\*(?P<comment>(?:(?!\*/).)*)\*/\s*"
        r"ZEFCALC_API\s+(?P<ret>\w+)\s+ZEFCALC_CALL\s+(?P<name>\w+)\s*\((?P<args>[^)]*)\)\s*;",
        re.S)
    for m in pattern.finditer(text):
        comment = "\n".join(re.sub(r"^\s*\* ?", "", line)
                            for line in m.group("comment").strip().splitlines())
        args = []
        for a in " ".join(m.group("args").split()).split(","):
            am = re.fullmatch(r"\s*(.*?)\s*\b(\w+)\s*", a)
            if am is None:
                raise ExtensionError(f"{HEADER}: cannot read argument {a!r} of {m.group('name')}")
            args.append((am.group(1).replace(" *", "*").replace("*", " *"), am.group(2)))
        decl = f"{m.group('ret')} {m.group('name')}(" + ", ".join(
            f"{t}{'' if t.endswith('*') else ' '}{n}" for t, n in args) + ")"
        out[m.group("name")] = (comment, m.group("ret"), args, decl)
    return out


def _header(env) -> dict:
    env.note_dependency(str(HEADER))
    functions = header_functions(HEADER.read_text(encoding="utf-8"))
    if not functions:
        raise ExtensionError(f"{HEADER}: no entry point found")
    return functions


def _function(directive) -> tuple:
    env = directive.state.document.settings.env
    name = directive.arguments[0]
    functions = _header(env)
    if name not in functions:
        raise directive.error(f"{name}: not declared in include/zefcalc.h "
                              f"(it declares {', '.join(functions)})")
    return functions[name]


def _comment_text(comment: str) -> str:
    """The header comment without its first line (NAME - summary)."""
    lines = comment.splitlines()
    summary = re.sub(r"^\w+\s+-\s+", "", lines[0])
    body = [ln for ln in lines[1:]]
    return "\n".join([summary[:1].upper() + summary[1:]] + body).strip()


class CFunction(Directive):
    required_arguments = 1
    has_content = False

    def run(self):
        comment, _, _, decl = _function(self)
        rst = [f".. c:function:: {decl}", ""]
        rst += ["   " + ln if ln else "" for ln in _comment_text(comment).splitlines()]
        node = nodes.section()
        node.document = self.state.document
        self.state.nested_parse(StringList(rst, source=str(HEADER)), self.content_offset, node)
        return node.children


class CArguments(Directive):
    required_arguments = 1
    has_content = True

    def run(self):
        name = self.arguments[0]
        _, _, args, _ = _function(self)
        given = []
        for line in self.content:
            if not line.strip():
                continue
            parts = [p.strip() for p in line.split("|", 2)]
            if len(parts) != 3:
                raise self.error(f"{name}: expected 'name | in or out | meaning', got {line!r}")
            given.append(parts)
        names = [n for _, n in args]
        if [g[0] for g in given] != names:
            raise self.error(
                f"{name}: the table's arguments {[g[0] for g in given]} are not the header's "
                f"{names}, in that order")
        table = [["#", "argument", "C type", "", "meaning"]]
        for i, ((ctype, arg), (_, direction, meaning)) in enumerate(zip(args, given), 1):
            if direction not in ("in", "out"):
                raise self.error(f"{name}: {arg}: direction must be in or out, not {direction!r}")
            table.append([str(i), f"``{arg}``", f"``{ctype}``", direction, meaning])
        return _table(self, table, widths=[4, 14, 14, 5, 63])


# --------------------------------------------------------------------------
# Tables computed from the library
# --------------------------------------------------------------------------

def _table(directive, rows, widths=None):
    """A docutils table from rows of reStructuredText cells (first row: head)."""
    rst = [".. list-table::", "   :header-rows: 1"]
    if widths:
        rst.append("   :widths: " + " ".join(str(w) for w in widths))
    rst.append("")
    for row in rows:
        rst.append("   * - " + row[0])
        rst += ["     - " + c for c in row[1:]]
    node = nodes.section()
    node.document = directive.state.document
    directive.state.nested_parse(StringList(rst), directive.content_offset, node)
    return node.children


class ComputedTable(Directive):
    required_arguments = 1
    has_content = False

    def run(self):
        import zefcalc_validation

        name = self.arguments[0]
        fn = zefcalc_validation.TABLES.get(name)
        if fn is None:
            raise self.error(f"unknown table {name!r} ({', '.join(zefcalc_validation.TABLES)})")
        try:
            header, rows = fn()
        except zefcalc_validation.ValidationError as e:
            raise ExtensionError(f"zefcalc-table {name}: {e}") from e
        return _table(self, [header] + rows)


# --------------------------------------------------------------------------
# MathJax from Debian's package
# --------------------------------------------------------------------------

def _local_mathjax(app, config):
    if (MATHJAX / "MathJax.js").is_file():
        config.mathjax_path = f"mathjax/MathJax.js?config={MATHJAX_CONFIG}"
    else:
        logger.info("zefcalc_docs: %s not found (Debian: libjs-mathjax); "
                    "the pages load MathJax from its network default", MATHJAX)


def _copy_mathjax(app, exception):
    if exception is not None or app.builder.format != "html":
        return
    if not (MATHJAX / "MathJax.js").is_file():
        return
    dest = Path(app.outdir) / "_static" / "mathjax"
    for part in MATHJAX_PARTS:
        src = (MATHJAX / part).resolve()
        target = dest / part
        if src.is_dir():
            shutil.copytree(src, target, dirs_exist_ok=True)
        else:
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(src, target)


def setup(app):
    app.add_directive("zefcalc-table", ComputedTable)
    app.add_directive("zefcalc-c-function", CFunction)
    app.add_directive("zefcalc-c-arguments", CArguments)
    app.connect("config-inited", _local_mathjax)
    app.connect("build-finished", _copy_mathjax)
    return {"version": "1", "parallel_read_safe": True, "parallel_write_safe": True}
