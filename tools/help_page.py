#!/usr/bin/env python3
"""Builds the Windows program's help page, Mavrix.html, from docs/windows-program.md.

    tools/help_page.py PAGE.md OUTPUT.html

The page stands alone: no script and nothing to fetch (a content security policy says
so), its pictures inlined as data: URIs. It reads the markdown that our pages use:
headings, paragraphs, lists, tables, fenced code, code spans, bold and italic, links and
images. A link to another file of the documentation keeps its text only, since the
page ships without those files; links within the page and to the web stay links.
"""
import base64
import html
import pathlib
import re
import sys

PICTURE_TYPES = {".png": "image/png", ".jpg": "image/jpeg", ".jpeg": "image/jpeg", ".gif": "image/gif"}

STYLE = """
body{font:15px/1.5 system-ui,sans-serif;color:#222;max-width:860px;margin:1.5em auto;padding:0 1em}
h1{font-size:1.6em;margin:0 0 .6em}h2{font-size:1.25em;margin:1.4em 0 .4em}h3{font-size:1.05em}
code{font-family:Consolas,monospace;background:#f2f2f2;padding:0 .2em;border-radius:3px}
pre{background:#f2f2f2;padding:.6em .8em;overflow-x:auto}pre code{padding:0;background:none}
table{border-collapse:collapse;margin:.8em 0}
th,td{text-align:left;vertical-align:top;padding:.25em .7em;border:1px solid #ddd}
th{background:#f6f6f6}
img{max-width:100%;height:auto;border:1px solid #ddd}
@media print{body{max-width:none;margin:0}}
"""


class PageError(Exception):
    pass


def slug(text):
    """The id of a heading: its words in lower case, joined by hyphens."""
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")


class Converter:
    def __init__(self, source):
        self.folder = source.parent
        self.lines = source.read_text(encoding="utf-8").splitlines()
        self.title = None
        self.ids = set()

    # ---- inline text --------------------------------------------------------------------
    def picture(self, alt, target):
        path = self.folder / target
        kind = PICTURE_TYPES.get(path.suffix.lower())
        if kind is None or not path.is_file():
            raise PageError(f"the picture {target} is not a PNG, JPEG or GIF file beside the page")
        data = base64.b64encode(path.read_bytes()).decode("ascii")
        return f'<img src="data:{kind};base64,{data}" alt="{html.escape(alt)}">'

    def link(self, text, target):
        if re.match(r"https?://", target):
            return f'<a href="{html.escape(target)}">{text}</a>'
        if target.startswith("#"):
            return f'<a href="{html.escape(target)}">{text}</a>'
        return text  # another file of the documentation: not beside the help page

    def inline(self, text):
        # Code spans first: nothing inside them is markup.
        out = []
        for index, part in enumerate(re.split(r"(`[^`]+`)", text)):
            if index % 2 == 1:
                out.append("<code>" + html.escape(part[1:-1], quote=False) + "</code>")
            else:
                out.append(self.markup(part))
        return "".join(out)

    def markup(self, text):
        escapes = []

        def keep(match):  # a backslash-escaped mark stands for itself
            escapes.append(html.escape(match.group(1)))
            return f"\x00{len(escapes) - 1}\x00"

        text = re.sub(r"\\([\\`*_{}\[\]()#+\-.!|<>])", keep, text)
        text = html.escape(text, quote=False)
        text = re.sub(r"!\[([^\]]*)\]\(([^)\s]+)\)", lambda m: self.picture(html.unescape(m.group(1)), html.unescape(m.group(2))), text)
        text = re.sub(r"\[([^\]]+)\]\(([^)\s]+)\)", lambda m: self.link(m.group(1), html.unescape(m.group(2))), text)
        text = re.sub(r"\*\*(?=\S)(.+?)(?<=\S)\*\*", r"<strong>\1</strong>", text)
        # An italic opens before a letter or digit: "(*.csv)" is a pattern, not emphasis.
        text = re.sub(r"(?<![\w*])\*(?=\w)([^*]+?)(?<=\S)\*(?![\w*])", r"<em>\1</em>", text)
        return re.sub(r"\x00(\d+)\x00", lambda m: escapes[int(m.group(1))], text)

    # ---- blocks -------------------------------------------------------------------------
    def heading(self, level, text):
        base = slug(text) or "section"
        ident, number = base, 2
        while ident in self.ids:
            ident, number = f"{base}-{number}", number + 1
        self.ids.add(ident)
        if level == 1 and self.title is None:
            self.title = text
        return f'<h{level} id="{ident}">{self.inline(text)}</h{level}>'

    @staticmethod
    def cells(row):
        row = row.strip()
        if row.startswith("|"):
            row = row[1:]
        if row.endswith("|") and not row.endswith("\\|"):
            row = row[:-1]
        # Split at the bars outside code spans that are not escaped.
        cells, current, in_code, previous = [], "", False, ""
        for char in row:
            if char == "`":
                in_code = not in_code
            if char == "|" and not in_code and previous != "\\":
                cells.append(current.strip())
                current = ""
            else:
                current += char
            previous = char
        cells.append(current.strip())
        return cells

    def table(self, rows):
        header, body = self.cells(rows[0]), [self.cells(row) for row in rows[2:]]
        out = ["<table>", "<thead><tr>" + "".join(f"<th>{self.inline(c)}</th>" for c in header) + "</tr></thead>", "<tbody>"]
        for row in body:
            row = (row + [""] * len(header))[: len(header)]
            out.append("<tr>" + "".join(f"<td>{self.inline(c)}</td>" for c in row) + "</tr>")
        out += ["</tbody>", "</table>"]
        return "\n".join(out)

    def convert(self):
        out, lines, i = [], self.lines, 0
        item = re.compile(r"^(\s*)([-*+]|\d+[.)])\s+(.*)$")
        while i < len(lines):
            line = lines[i]
            if not line.strip():
                i += 1
            elif line.lstrip().startswith("```"):
                fence = line.lstrip()[:3]
                code, i = [], i + 1
                while i < len(lines) and not lines[i].lstrip().startswith(fence):
                    code.append(lines[i])
                    i += 1
                i += 1
                out.append("<pre><code>" + html.escape("\n".join(code), quote=False) + "</code></pre>")
            elif re.match(r"^#{1,6}\s", line):
                marks, text = line.split(None, 1)
                out.append(self.heading(len(marks), text.strip().rstrip("#").strip()))
                i += 1
            elif line.lstrip().startswith("|") and i + 1 < len(lines) and re.match(r"^\s*\|?\s*:?-+", lines[i + 1]):
                rows = []
                while i < len(lines) and lines[i].lstrip().startswith("|"):
                    rows.append(lines[i])
                    i += 1
                out.append(self.table(rows))
            elif item.match(line):
                ordered = item.match(line).group(2)[0].isdigit()
                entries = []
                while i < len(lines):
                    match = item.match(lines[i])
                    if match:
                        entries.append(match.group(3))
                    elif lines[i].startswith(" ") and lines[i].strip() and entries:
                        entries[-1] += "\n" + lines[i].strip()  # the item goes on
                    else:
                        break
                    i += 1
                tag = "ol" if ordered else "ul"
                out.append(f"<{tag}>\n" + "\n".join(f"<li>{self.inline(e)}</li>" for e in entries) + f"\n</{tag}>")
            else:
                paragraph = []
                while i < len(lines) and lines[i].strip() and not re.match(r"^(#{1,6}\s|\s*```|\s*\|)", lines[i]) \
                        and not (paragraph and item.match(lines[i])):
                    paragraph.append(lines[i].strip())
                    i += 1
                out.append("<p>" + self.inline("\n".join(paragraph)) + "</p>")
        title = self.title or "Mavrix"
        return (
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; img-src data:\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            f"<title>Mavrix: {html.escape(title, quote=False)}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n"
            + "\n".join(out)
            + "\n</body>\n</html>\n"
        )


def main(argv):
    if len(argv) != 3:
        print("usage: help_page.py PAGE.md OUTPUT.html", file=sys.stderr)
        return 2
    source, target = pathlib.Path(argv[1]), pathlib.Path(argv[2])
    try:
        page = Converter(source).convert()
    except (OSError, PageError) as error:
        print(f"help_page.py: {source}: {error}", file=sys.stderr)
        return 1
    # Written whole or not at all, so that a build cut short leaves no half page behind.
    partial = target.with_name(target.name + ".part")
    partial.write_text(page, encoding="utf-8", newline="\n")
    partial.replace(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
