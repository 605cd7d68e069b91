#!/usr/bin/python3
# Lays a .docx out in LibreOffice (headless, driven through python3-uno),
# checks the index as a reader sees it, updates every field (Tools > Update >
# Update All) and checks it again.
#
#   lo_layout.py DOCX PROFILE_DIR TIMEOUT_SECONDS
#
# Checked before and after the update: each index entry reads
# "name<TAB>pages" and stands on one line, and printed to PDF (pdftotext
# reads it back) its name, leader and page numbers share a line that ends
# inside the column it starts in; after the update
# the entries are the same names and each page number is a page where a mark
# of that name stands. Prints what it found; exit 0 when all holds, 1 when
# something does not, 2 when LibreOffice could not be driven.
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


def index_entries(doc):
    """The index entries: paragraphs of the style "index 1"."""
    out = []
    en = doc.getText().createEnumeration()
    while en.hasMoreElements():
        p = en.nextElement()
        if p.supportsService("com.sun.star.text.Paragraph") and p.ParaStyleName.lower() == "index 1":
            out.append(p)
    return out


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


def check_layout(doc, when, pdf, problems):
    vc = doc.getCurrentController().getViewCursor()
    entries = index_entries(doc)
    if not entries:
        problems.append("%s: no index entries" % when)
    words = pdf_words(doc, pdf)
    shape = re.compile(r"^[^\t]+\t[0-9]+(, [0-9]+)*$")
    found = {}
    for p in entries:
        text = p.getString()
        if not shape.match(text):
            problems.append("%s: entry %r does not read name<TAB>pages" % (when, text))
            continue
        name, pages = text.split("\t")
        found[name] = [int(n) for n in pages.split(", ")]
        vc.gotoRange(p.getStart(), False)
        start = vc.getPosition()
        style = doc.getStyleFamilies().getByName("PageStyles").getByName(vc.PageStyleName)
        vc.gotoRange(p.getEnd(), False)
        if vc.getPosition().Y != start.Y:
            problems.append("%s: entry %r takes more than one line" % (when, text))
        # On the printed page (the index is the document's last part, so its
        # entry is the name's last occurrence): the name, the leader and the
        # page numbers on one line, ending inside the column the name starts in.
        at = [w for w in words if w[4] == name or w[4].startswith(name + ".")]
        if not at:
            problems.append("%s: entry %r is not on the printed page" % (when, text))
            continue
        page, y, x0 = at[-1][0], at[-1][1], at[-1][2]
        to_pt = 72 / 2540.0
        bounds = [((style.LeftMargin + a) * to_pt, (style.LeftMargin + b) * to_pt)
                  for a, b in column_bounds(doc, p, vc.PageStyleName)]
        column = [b for b in bounds if b[0] - 2 <= x0 <= b[1]]
        right = column[0][1] if column else x0
        line = sorted((w for w in words if w[0] == page and abs(w[1] - y) < 2 and x0 <= w[2] < right),
                      key=lambda w: w[2])
        joined = "".join(w[4] for w in line)[len(name):].lstrip(".").replace(",", ", ")
        if not column:
            problems.append("%s: entry %r starts outside every column (x %.1f pt, columns %s)"
                            % (when, text, x0, bounds))
        elif joined != pages:
            problems.append("%s: entry %r: its printed line reads %r" % (when, text, name + " " + joined))
        elif line[-1][3] > column[0][1] + 1:
            problems.append("%s: entry %r ends at %.1f pt, past its column's edge at %.1f pt"
                            % (when, text, line[-1][3], column[0][1]))
    return found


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


def main():
    docx, profile, timeout = sys.argv[1], sys.argv[2], float(sys.argv[3])
    try:
        office = Office(profile, timeout)
    except Exception as e:
        print("cannot start LibreOffice: %s" % e)
        return 2
    problems = []
    try:
        doc = office.desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(docx)), "_blank", 0,
                                                  (prop("Hidden", True),))
        vc = doc.getCurrentController().getViewCursor()
        vc.jumpToLastPage()
        before = check_layout(doc, "before the update", os.path.join(profile, "before.pdf"), problems)
        helper = office.smgr.createInstanceWithContext("com.sun.star.frame.DispatchHelper", office.ctx)
        helper.executeDispatch(doc.getCurrentController().getFrame(), ".uno:UpdateAll", "", 0, ())
        after = check_layout(doc, "after the update", os.path.join(profile, "after.pdf"), problems)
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
