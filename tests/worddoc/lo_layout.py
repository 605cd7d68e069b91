#!/usr/bin/python3
# Lays a .docx out in LibreOffice (headless, driven through python3-uno),
# checks the index as a reader sees it, updates every field (Tools > Update >
# Update All) and checks it again.
#
#   lo_layout.py DOCX PROFILE_DIR TIMEOUT_SECONDS [--contents-within=N]
#                [--contents-exact=SHARE] [--no-index] [--updates=N]
#
# The index, before and after the update: each entry is a paragraph
# "name<TAB>pages" (a line break may stand before the tab), its pages given
# and printed once each; when they end in a comma, a paragraph of the other
# pages follows. Printed to PDF (pdftotext reads it back), each entry reads
# in its column as its name, a dotted leader and its first page numbers, its
# other numbers on the lines below, and no line ends past its column's edge.
# Before the update a reader prints the pages of its own layout, as many as
# the estimates written; after it, the numbers the text holds. After the
# update the entries are the same names and each page number is a page where
# a mark of that name stands.
#
# With --contents-within, every contents entry as written lies within N pages
# of the page the update gives it; with --contents-exact, at least that share
# of them is exact. With --pictures-whole, every picture's box lies inside the
# text area of its page, none cut at a page's foot or edge. With
# --repeated-header=TEXT, the table whose first cell reads TEXT runs over
# more than one page and its first row stands at the top of each of them in
# print. With --updates=N, the contents are compared as with the options
# above, and Update All is run N times in all; after each, the contents and
# the index lines are read as text: how many the update moved from the
# numbers the one before gave them (and, from the third on, how many differ
# from what the first gave), how many contents entries give the page their
# heading stands on after it, and how many index lines list a page twice. Prints what it found (the document's pages, and with the contents
# compared: where their offset first reaches each number of pages, and the
# offset along the document); exit 0 when all holds, 1 when something does
# not, 2 when LibreOffice could not be driven.
import os
import re
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


class Office:
    def __init__(self, profile, timeout):
        self.pipe = "zvlayout%d" % os.getpid()
        self.proc = subprocess.Popen(
            ["soffice", "-env:UserInstallation=" + uno.systemPathToFileUrl(profile), "--headless",
             "--invisible", "--norestore", "--nolockcheck", "--nodefault",
             "--accept=pipe,name=%s;urp;" % self.pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.time() + timeout
        self.ctx = None
        while self.ctx is None:
            try:
                self.ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)
            except Exception:
                if time.time() > deadline or self.proc.poll() not in (None, 81):
                    raise RuntimeError("LibreOffice did not answer")
                time.sleep(0.5)
        self.smgr = self.ctx.ServiceManager
        self.desktop = self.smgr.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)

    def close(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


ENTRY = re.compile(r"^([^\t\n]+)\n?\t([0-9]+(?:, [0-9]+)*)(,?)$")
MORE = re.compile(r"^([0-9]+(?:, [0-9]+)*)(,?)$")


def paragraphs_of(doc, rng):
    """An enumeration of the paragraphs of a text range, or of the whole text
    when there is none: a paragraph at a time through UNO is slow, so a check
    reads only the part it checks."""
    if rng is None:
        return doc.getText().createEnumeration()
    return doc.getText().createTextCursorByRange(rng).createEnumeration()


def index_paragraphs(doc):
    """The index's paragraphs in order: its letter headings and its entries
    (style "index 1"), with their UNO paragraphs. The index is the section of
    several columns."""
    sections = doc.getTextSections()
    found = [sections.getByIndex(i) for i in range(sections.getCount())
             if sections.getByIndex(i).TextColumns.getColumnCount() > 1]
    out = []
    en = paragraphs_of(doc, found[-1].getAnchor() if found else None)
    while en.hasMoreElements():
        p = en.nextElement()
        if not p.supportsService("com.sun.star.text.Paragraph"):
            continue
        style = p.ParaStyleName.lower()
        if style == "index heading":
            out.append(("heading", p))
        elif style == "index 1":
            out.append(("entry", p))
    return out


def read_index(paragraphs, when, problems):
    """The entries as (name, pages) in order, from the paragraphs' text."""
    entries, open_entry = [], None
    for kind, p in paragraphs:
        text = p.getString()
        if kind == "heading":
            if open_entry is not None:
                problems.append("%s: entry %r ends in a comma but no pages follow" % (when, open_entry[0]))
                open_entry = None
            entries.append(("heading", text, None, p))
            continue
        more = MORE.match(text)
        if open_entry is not None and more:
            open_entry[1].extend(int(n) for n in more.group(1).split(", "))
            if not more.group(2):
                open_entry = None
            continue
        if open_entry is not None:
            problems.append("%s: entry %r ends in a comma but no pages follow" % (when, open_entry[0]))
            open_entry = None
        m = ENTRY.match(text)
        if not m:
            problems.append("%s: entry %r does not read name<TAB>pages" % (when, text))
            continue
        pages = [int(n) for n in m.group(2).split(", ")]
        entries.append(("entry", m.group(1), pages, p))
        if m.group(3):
            open_entry = (m.group(1), pages)
    if open_entry is not None:
        problems.append("%s: entry %r ends in a comma but no pages follow" % (when, open_entry[0]))
    for kind, name, pages, _ in entries:
        if kind == "entry" and len(set(pages)) != len(pages):
            problems.append("%s: entry %r lists a page twice: %s" % (when, name, pages))
    return entries


def column_bounds(doc, para, page_style):
    """Left and right edge of each column at the paragraph, in 1/100 mm from
    the left edge of the page's text area (as the view cursor counts)."""
    style = doc.getStyleFamilies().getByName("PageStyles").getByName(page_style)
    width = style.Width - style.LeftMargin - style.RightMargin
    section = para.TextSection
    cols = section.TextColumns if section is not None else None
    if cols is None or cols.getColumnCount() < 2:
        return [(0, width)]
    columns = cols.getColumns()
    ref = cols.getReferenceValue() or 1
    gap = 0
    if all(c.LeftMargin == 0 and c.RightMargin == 0 for c in columns):
        try:
            gap = cols.getPropertyValue("AutomaticDistance")
        except Exception:
            gap = 0
    bounds, x = [], 0
    for i, c in enumerate(columns):
        w = c.Width * width / ref
        left = c.LeftMargin + (gap / 2 if i > 0 else 0)
        right = c.RightMargin + (gap / 2 if i < len(columns) - 1 else 0)
        bounds.append((x + left, x + w - right))
        x += w
    return bounds


def pdf_words(doc, path):
    """The document printed to PDF: its words as (page, yMin, xMin, xMax, text), in points."""
    doc.storeToURL(uno.systemPathToFileUrl(path), (prop("FilterName", "writer_pdf_Export"),))
    xml = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True, check=True,
                         timeout=300).stdout
    words, page = [], -1
    for line in xml.splitlines():
        if line.lstrip().startswith("<page "):
            page += 1
        m = re.search(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="[-\d.]+">(.*)</word>', line)
        if m:
            text = m.group(4).replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">")
            text = text.replace("&quot;", '"').replace("&apos;", "'")
            words.append((page, float(m.group(2)), float(m.group(1)), float(m.group(3)), text))
    return words


def pdf_lines(words, first_page, start, bottom, bounds):
    """The printed lines from `first_page` on, column by column: (column's
    right edge, the line's right end, its words' text without spaces). On
    the first page only what lies at or below `start`, on every page only
    what lies above `bottom` (points: the footer is left out)."""
    lines = {}
    for page, y, x0, x1, text in words:
        if page < first_page or (page == first_page and y < start - 1) or y > bottom:
            continue
        column = max([i for i, b in enumerate(bounds) if x0 >= b[0] - 2] or [0])
        key = (page, column)
        row = lines.setdefault(key, [])
        for line in row:
            if abs(line[0] - y) < 2:
                line[1].append((x0, x1, text))
                break
        else:
            row.append([y, [(x0, x1, text)]])
    out = []
    for key in sorted(lines):
        for y, ws in sorted(lines[key], key=lambda l: l[0]):
            ws.sort()
            out.append((bounds[key[1]][1], ws[-1][1], "".join(w[2] for w in ws)))
    return out


LEADER_LINE = re.compile(r"^\.{2,}([0-9]+(?:,[0-9]+)*)(,?)$")
NUMBER_LINE = re.compile(r"^([0-9]+(?:,[0-9]+)*)(,?)$")


def check_printed(entries, lines, when, exact, problems):
    """Walks the printed lines along the entries: each heading a line of its
    own, each entry its name, then a dotted leader before its first page
    numbers, its other numbers on the lines below."""
    at, lost = 0, False

    def next_line():
        nonlocal at
        if at >= len(lines):
            return None
        at += 1
        return lines[at - 1]

    for kind, name, pages, _ in entries:
        if lost:
            # After a line that did not read right: on at the next line that
            # starts with what comes next.
            key = name.replace(" ", "")
            while at < len(lines) and not (lines[at][2] == key if kind == "heading" else
                                           lines[at][2].startswith(key[:len(lines[at][2])])):
                at += 1
            lost = False
        if kind == "heading":
            line = next_line()
            if line is None or line[2] != name.replace(" ", ""):
                problems.append("%s: heading %r: its printed line reads %r" % (when, name, line and line[2]))
                lost = True
            continue
        want, seen, rest, ends = name.replace(" ", ""), "", None, []
        while rest is None:
            line = next_line()
            if line is None:
                problems.append("%s: entry %r is not on the printed page" % (when, name))
                return
            ends.append(line)
            need = want[len(seen):]
            if line[2].startswith(need):
                rest = line[2][len(need):]
            elif need.startswith(line[2]):
                seen += line[2]
            else:
                problems.append("%s: entry %r: its printed line reads %r" % (when, name, line[2]))
                lost = True
                break
        if lost:
            continue
        if rest == "":
            # The leader starts the line below the name.
            line = next_line()
            if line is None:
                problems.append("%s: entry %r has no printed pages" % (when, name))
                return
            ends.append(line)
            rest = line[2]
        m = LEADER_LINE.match(rest)
        if not m:
            problems.append("%s: entry %r: after its name its printed line reads %r (no leader before the "
                            "first page number)" % (when, name, rest))
            lost = True
            continue
        printed = m.group(1).split(",")
        while m.group(2):
            line = next_line()
            m = NUMBER_LINE.match(line[2]) if line else None
            if not m:
                problems.append("%s: entry %r: its further pages read %r" % (when, name, line and line[2]))
                lost = True
                break
            ends.append(line)
            printed += m.group(1).split(",")
        if lost:
            continue
        # Before an update a reader prints the pages its own layout gives the
        # references; they may differ from the estimates written.
        if len(printed) != len(pages) or (exact and [int(n) for n in printed] != pages):
            problems.append("%s: entry %r: printed pages %s" % (when, name, printed))
        elif len(set(printed)) != len(printed):
            problems.append("%s: entry %r prints a page twice: %s" % (when, name, printed))
        for right, end, text in ends:
            if end > right + 1:
                problems.append("%s: entry %r: its line %r ends at %.1f pt, past its column's edge at %.1f pt"
                                % (when, name, text, end, right))


def check_layout(doc, when, pdf, exact, problems):
    vc = doc.getCurrentController().getViewCursor()
    paragraphs = index_paragraphs(doc)
    if not paragraphs:
        problems.append("%s: no index entries" % when)
        return {}
    entries = read_index(paragraphs, when, problems)
    words = pdf_words(doc, pdf)
    first = paragraphs[0][1]
    vc.gotoRange(first.getStart(), False)
    page = vc.getPage() - 1
    style = doc.getStyleFamilies().getByName("PageStyles").getByName(vc.PageStyleName)
    to_pt = 72 / 2540.0
    bounds = [((style.LeftMargin + a) * to_pt, (style.LeftMargin + b) * to_pt)
              for a, b in column_bounds(doc, first, vc.PageStyleName)]
    # The index starts at its first letter heading, the first line of its
    # column.
    letter = first.getString().replace(" ", "")
    starts = [w[1] for w in words if w[0] == page and w[4] == letter and abs(w[2] - bounds[0][0]) < 3]
    if not starts:
        problems.append("%s: the index's first heading %r is not on the printed page %d" % (when, letter, page + 1))
        return {}
    bottom = (style.Height - style.BottomMargin - (style.FooterHeight if style.FooterIsOn else 0)) * to_pt
    check_printed(entries, pdf_lines(words, page, starts[0], bottom, bounds), when, exact, problems)
    return {name: pages for kind, name, pages, _ in entries if kind == "entry"}


def contents(doc):
    """The contents' entries: (text, page number) in order."""
    indexes = doc.getDocumentIndexes()
    found = [indexes.getByIndex(i) for i in range(indexes.getCount())
             if indexes.getByIndex(i).supportsService("com.sun.star.text.ContentIndex")]
    out = []
    en = paragraphs_of(doc, found[0].getAnchor() if found else None)
    while en.hasMoreElements():
        p = en.nextElement()
        if p.supportsService("com.sun.star.text.Paragraph") and p.ParaStyleName.lower().startswith("contents "):
            m = re.match(r"^(.*)\t([0-9]+)$", p.getString(), re.S)
            out.append((m.group(1), int(m.group(2))) if m else (p.getString(), None))
    return out


def compare_contents(before, after, within, exact_share, problems):
    if len(before) != len(after) or not before:
        problems.append("the contents have %d entries as written, %d after the update" % (len(before), len(after)))
        return
    offsets = []
    for (text, written), (text_after, updated) in zip(before, after):
        if text != text_after or written is None or updated is None:
            problems.append("contents entry %r reads %r after the update" % ((text, written), (text_after, updated)))
            return
        offsets.append(written - updated)
    exact = sum(1 for d in offsets if d == 0)
    worst = max(offsets, key=abs)
    print("contents: %d entries, %d exact as written, worst offset %+d pages (written - updated)"
          % (len(offsets), exact, worst))
    # Where the offset grows: the first entry off by each number of pages,
    # and from where on every entry is off by at least that many.
    for k in range(1, abs(worst) + 1):
        first = next(i for i, d in enumerate(offsets) if abs(d) >= k)
        print("contents: first off by %d at updated page %d (%r, written %d)"
              % (k, after[first][1], before[first][0], before[first][1]))
        tail = len(offsets)
        while tail > 0 and abs(offsets[tail - 1]) >= k:
            tail -= 1
        if tail < len(offsets):
            print("contents: every entry off by %d or more from updated page %d on (%d entries)"
                  % (k, after[tail][1], len(offsets) - tail))
    # The offset along the document, a tenth of the entries at a time.
    step = max(1, (len(offsets) + 9) // 10)
    for at in range(0, len(offsets), step):
        part = offsets[at:at + step]
        print("contents: updated pages %d to %d: mean offset %+.2f, %d of %d exact"
              % (after[at][1], after[at + len(part) - 1][1], sum(part) / len(part),
                 sum(1 for d in part if d == 0), len(part)))
    if within is not None and abs(worst) > within:
        first = next(i for i, d in enumerate(offsets) if abs(d) > within)
        problems.append("contents entry %r is written with page %d, updated %d"
                        % (before[first][0], before[first][1], after[first][1]))
    if exact_share is not None and exact < exact_share * len(offsets):
        problems.append("only %d of %d contents entries are exact as written" % (exact, len(offsets)))


def text_area(doc, style_name):
    """Width and height of a page style's text area (1/100 mm)."""
    style = doc.getStyleFamilies().getByName("PageStyles").getByName(style_name)
    height = style.Height - style.TopMargin - style.BottomMargin - (style.FooterHeight if style.FooterIsOn else 0)
    return style.Width - style.LeftMargin - style.RightMargin, height


def check_pictures(doc, problems):
    """Each picture's box, from the top of its line, inside its page's text area."""
    vc = doc.getCurrentController().getViewCursor()
    graphics = doc.getGraphicObjects()
    tallest = 0
    for i in range(graphics.getCount()):
        g = graphics.getByIndex(i)
        vc.gotoRange(g.getAnchor(), False)
        page, y = vc.getPage(), vc.getPosition().Y
        width, height = text_area(doc, vc.PageStyleName)
        vc.jumpToPage(page)
        vc.jumpToStartOfPage()
        top = vc.getPosition().Y
        size = g.Size
        tallest = max(tallest, size.Height)
        # A picture in a table cell may be as wide as its cell; none is wider
        # than the page's text or runs past its foot (a millimetre's slack).
        if size.Width > width + 100 or y - top + size.Height > height + 100:
            problems.append("picture %s of %d x %d (1/100 mm) on page %d, %d below the text's top, runs past "
                            "the text area of %d x %d" % (g.Name, size.Width, size.Height, page, y - top, width,
                                                          height))
    print("pictures: %d, the tallest %d (1/100 mm)" % (graphics.getCount(), tallest))


def check_repeated_header(doc, text, pdf, problems):
    """The table whose first cell reads `text`: more than one page long, its
    first row repeated, and printed at the top of each page it runs over."""
    tables = doc.getTextTables()
    found = [tables.getByIndex(i) for i in range(tables.getCount())
             if tables.getByIndex(i).getCellByName("A1").getString() == text]
    if not found:
        problems.append("no table begins with %r" % text)
        return
    table = found[0]
    if not table.RepeatHeadline or table.HeaderRowCount < 1:
        problems.append("table %r repeats no header row" % text)
    vc = doc.getCurrentController().getViewCursor()
    names = table.getCellNames()
    vc.gotoRange(table.getCellByName(names[0]).getStart(), False)
    first = vc.getPage()
    vc.gotoRange(table.getCellByName(names[-1]).getStart(), False)
    last = vc.getPage()
    if last <= first:
        problems.append("table %r stands on one page (%d)" % (text, first))
    words = pdf_words(doc, pdf)
    pages = sorted({w[0] + 1 for w in words if w[4] == text})
    missing = [p for p in range(first, last + 1) if p not in pages]
    if missing:
        problems.append("table %r runs over pages %d to %d; its header row is not printed on %s"
                        % (text, first, last, missing))
    print("table %r: pages %d to %d, its header printed on %s" % (text, first, last, pages))


def mark_pages(doc):
    """Each index name and the pages its marks stand on (bookmarks _Idx*)."""
    vc = doc.getCurrentController().getViewCursor()
    pages = {}
    bookmarks = doc.getBookmarks()
    for name in bookmarks.getElementNames():
        if not name.startswith("_Idx"):
            continue
        anchor = bookmarks.getByName(name).getAnchor()
        # The mark stands in the cell "Sub name" or "Function name".
        cell_text = anchor.getText().getString()
        entry = cell_text.split(" ", 1)[1] if " " in cell_text else cell_text
        vc.gotoRange(anchor, False)
        pages.setdefault(entry.strip(), set()).add(vc.getPage())
    return pages


def heading_pages(doc):
    """The page each heading of the contents stands on (bookmarks _Toc*),
    in the contents' order."""
    vc = doc.getCurrentController().getViewCursor()
    bookmarks = doc.getBookmarks()
    names = sorted((n for n in bookmarks.getElementNames() if n.startswith("_Toc") and n[4:].isdigit()),
                   key=lambda n: int(n[4:]))
    pages = []
    for name in names:
        vc.gotoRange(bookmarks.getByName(name).getAnchor(), False)
        pages.append(vc.getPage())
    return pages


def index_lines(doc):
    """The index entries as text: (name, pages) in order."""
    ignored = []
    return [(name, pages) for kind, name, pages, _ in read_index(index_paragraphs(doc), "", ignored)
            if kind == "entry"]


def report_updates(doc, helper, count):
    """Runs Update All `count` times in all (the first already run) and
    says, after each, what it moved and how many index lines list a page
    twice."""
    seen_contents, seen_index = contents(doc), index_lines(doc)
    first_contents, first_index = seen_contents, seen_index
    for n in range(1, count + 1):
        if n > 1:
            helper.executeDispatch(doc.getCurrentController().getFrame(), ".uno:UpdateAll", "", 0, ())
            now_contents, now_index = contents(doc), index_lines(doc)
            moved = sum(1 for a, b in zip(seen_contents, now_contents) if a != b)
            moved_index = sum(1 for a, b in zip(seen_index, now_index) if a != b)
            print("update %d: moves %d of %d contents entries and %d of %d index lines"
                  % (n, moved, len(now_contents), moved_index, len(now_index)))
            # Whether the numbers swing back and forth or wander on.
            if n > 2:
                print("update %d: %d contents entries and %d index lines differ from update 1"
                      % (n, sum(1 for a, b in zip(first_contents, now_contents) if a != b),
                         sum(1 for a, b in zip(first_index, now_index) if a != b)))
            seen_contents, seen_index = now_contents, now_index
        # What the reader sees after this update: the pages the headings
        # stand on now, against the numbers the contents give them.
        pages = heading_pages(doc)
        if len(pages) == len(seen_contents):
            right = sum(1 for (_, written), page in zip(seen_contents, pages) if written == page)
            print("update %d: %d of %d contents entries give the page their heading stands on"
                  % (n, right, len(pages)))
        twice = [(name, pages) for name, pages in seen_index if len(set(pages)) != len(pages)]
        print("update %d: %d of %d index lines list a page twice%s"
              % (n, len(twice), len(seen_index), "".join(" %s %s" % t for t in twice[:5])))


def main():
    docx, profile, timeout = sys.argv[1], sys.argv[2], float(sys.argv[3])
    options = dict(a[2:].split("=", 1) if "=" in a else (a[2:], "") for a in sys.argv[4:])
    within = int(options["contents-within"]) if "contents-within" in options else None
    exact_share = float(options["contents-exact"]) if "contents-exact" in options else None
    with_index = "no-index" not in options
    pictures = "pictures-whole" in options
    header = options.get("repeated-header")
    updates = int(options.get("updates", "1"))
    try:
        office = Office(profile, timeout)
    except Exception as e:
        print("cannot start LibreOffice: %s" % e)
        return 2
    problems = []
    try:
        doc = office.desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(docx)), "_blank", 0,
                                                  (prop("Hidden", True),))
        if doc is None:  # it gives no document where it cannot open one
            raise RuntimeError("it did not open %s" % docx)
        vc = doc.getCurrentController().getViewCursor()
        vc.jumpToLastPage()
        print("pages: %d" % vc.getPage())
        written = contents(doc)
        if pictures:
            check_pictures(doc, problems)
        if header:
            check_repeated_header(doc, header, os.path.join(profile, "header.pdf"), problems)
        if with_index:
            before = check_layout(doc, "before the update", os.path.join(profile, "before.pdf"), False, problems)
        helper = office.smgr.createInstanceWithContext("com.sun.star.frame.DispatchHelper", office.ctx)
        helper.executeDispatch(doc.getCurrentController().getFrame(), ".uno:UpdateAll", "", 0, ())
        if within is not None or exact_share is not None or "updates" in options:
            compare_contents(written, contents(doc), within, exact_share, problems)
        if with_index:
            after = check_layout(doc, "after the update", os.path.join(profile, "after.pdf"), True, problems)
            if sorted(before) != sorted(after):
                problems.append("the update changed the entries: %s -> %s" % (sorted(before), sorted(after)))
            actual = mark_pages(doc)
            for name, numbers in after.items():
                for n in numbers:
                    if n not in actual.get(name, set()):
                        problems.append("after the update, %s lists page %d; its marks stand on %s"
                                        % (name, n, sorted(actual.get(name, set()))))
            print("index before the update: %s" % sorted(before.items()))
            print("index after the update: %s" % sorted(after.items()))
        if updates > 1:
            report_updates(doc, helper, updates)
        doc.close(True)
    except Exception as e:
        print("LibreOffice failed: %s" % e)
        office.close()
        return 2
    office.close()
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
