#!/usr/bin/env python3
"""Browses a documentation site written by the program in Debian's chromium.

Usage: browser_test.py MAKESITE_TOOL

The tool writes, scans and documents a small site in a temporary folder;
this script opens its default.htm from file:// and walks the navigation
tree the way a person would, then checks that every address the written
site holds names a file that is there.
"""
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException, TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

TOOL = None


def chromium_binary():
    for name in ("/usr/bin/chromium", "/usr/lib/chromium/chromium"):
        if os.path.exists(name):
            return name
    return shutil.which("chromium")


class Links(html.parser.HTMLParser):
    """Collects the addresses of a page: href, src and the tree's data-src."""

    def __init__(self):
        super().__init__()
        self.urls = []
        self.base = None

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if tag == "base" and name == "href":
                self.base = value
            elif name in ("href", "src", "data-src") and value is not None:
                self.urls.append(value)


def read_text(path, errors="strict"):
    with open(path, encoding="utf-8", errors=errors) as f:
        return f.read()


def js_text(script):
    """The HTML inside a folder script's zvFill("...", "...") call."""
    m = re.search(r'zvFill\("[^"]*", "(.*)"\);\s*$', script, re.S)
    if not m:
        return ""
    return re.sub(r'\\u([0-9A-Fa-f]{4})|\\(.)',
                  lambda x: chr(int(x.group(1), 16)) if x.group(1) else
                  {"n": "\n", "r": "\r"}.get(x.group(2), x.group(2)), m.group(1))


class BrowseDocumentation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="zvweb-")
        out = subprocess.run([TOOL, cls.work], capture_output=True, text=True, timeout=600)
        if out.returncode != 0:
            raise RuntimeError("the site was not written: " + out.stdout + out.stderr)
        lines = out.stdout.split("\n")
        cls.start = lines[0].strip()
        cls.errors = int(lines[1].strip())
        cls.html = os.path.dirname(cls.start)
        opts = webdriver.ChromeOptions()
        opts.binary_location = chromium_binary()
        for arg in ("--headless=new", "--disable-gpu", "--window-size=1200,800",
                    "--user-data-dir=" + os.path.join(cls.work, "profile")):
            opts.add_argument(arg)
        if os.geteuid() == 0:
            opts.add_argument("--no-sandbox")
        opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        # Chromium makes a socket in a folder of its own in the temporary
        # folder, whose whole path may not pass about 100 characters: under a
        # long TMPDIR it would not start. Its temporary folder is this test's
        # folder, by a short relative path from the folder it starts in.
        service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver",
                          env=dict(os.environ, TMPDIR="."))
        here = os.getcwd()
        os.chdir(cls.work)
        try:
            cls.driver = webdriver.Chrome(service=service, options=opts)
        finally:
            os.chdir(here)
        # A guard against a page that never comes, far beyond what a busy
        # machine takes; the tests wait for each page's load.
        cls.driver.set_page_load_timeout(600)
        cls.driver.set_script_timeout(600)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            shutil.rmtree(cls.work, ignore_errors=True)

    # --- helpers -----------------------------------------------------------
    def wait(self, what, timeout=600):
        return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(lambda d: what())

    def tree(self):
        self.driver.switch_to.default_content()
        self.driver.switch_to.frame("TreeMenu")

    def content_url(self):
        self.driver.switch_to.default_content()
        self.driver.switch_to.frame("HelpContent")
        url = self.driver.execute_script("return document.readyState == 'complete' ? location.href : ''")
        self.tree()
        return url

    def content_text(self):
        """The text of the page in the content frame."""
        self.driver.switch_to.default_content()
        self.driver.switch_to.frame("HelpContent")
        text = self.driver.execute_script("return document.body.innerText")
        self.tree()
        return text

    def name_link(self, text):
        """The link of a tree line whose name span reads `text`."""
        return self.driver.execute_script(
            "var s = document.querySelectorAll('a[target=HelpContent] span');"
            "for (var i = 0; i < s.length; i++)"
            "  if (s[i].textContent == arguments[0] && s[i].offsetParent) return s[i].parentNode;"
            "return null;", text)

    def name_link_like(self, start, end, exclude=None):
        """The link of a visible tree line whose name starts and ends so
        (names whose bytes or control characters are shown in some form)."""
        return self.driver.execute_script(
            "var s = document.querySelectorAll('a[target=HelpContent] span');"
            "for (var i = 0; i < s.length; i++) {"
            "  var t = s[i].textContent;"
            "  if (t.startsWith(arguments[0]) && t.endsWith(arguments[1]) && t != arguments[2]"
            "      && t.length < arguments[0].length + arguments[1].length + 8 && s[i].offsetParent)"
            "    return s[i].parentNode; }"
            "return null;", start, end, exclude or "")

    def expand_and_open(self, link, child, ending):
        """Expands the folder line `link` and opens its child `child`."""
        link.find_element(By.XPATH, "preceding-sibling::a[@class='zvx'][1]").click()
        self.wait(lambda: self.name_link(child))
        self.open_page(child, ending)

    def toggle_of(self, text):
        link = self.wait(lambda: self.name_link(text))
        return link.find_element(By.XPATH, "preceding-sibling::a[@class='zvx'][1]")

    def open_page(self, text, ending):
        """Opens the page of a tree line (its name, or its link) in the content frame."""
        link = self.wait(lambda: self.name_link(text)) if isinstance(text, str) else text
        link.click()
        url = self.wait(lambda: (lambda u: u if u.endswith(ending) else False)(self.content_url()))
        path = urllib.parse.unquote(urllib.parse.urlparse(url).path)
        self.assertTrue(os.path.isfile(path), path)
        self.driver.switch_to.default_content()
        self.driver.switch_to.frame("HelpContent")
        self.assertNotIn("ERR_FILE_NOT_FOUND", self.driver.page_source)
        self.tree()
        span = link.find_element(By.TAG_NAME, "span")
        self.assertEqual(span.value_of_css_property("background-color"), "rgba(0, 0, 128, 1)")
        return link

    # --- the walk ----------------------------------------------------------
    def test_browse_the_tree(self):
        d = self.driver
        d.get("file://" + self.start)
        self.tree()
        # The root expands by itself and shows the first level.
        self.wait(lambda: self.name_link("lib"))
        self.assertIsNotNone(self.name_link("default.asp"))
        self.assertIsNone(self.name_link("notes.tmp"))
        # The site entry page is the content frame's first page.
        self.assertTrue(self.content_url().endswith("_siteentry.htm"))

        # A folder: expand, open a file in it.
        lib_toggle = self.toggle_of("lib")
        lib_toggle.click()
        self.wait(lambda: self.name_link("menu.inc.asp"))
        first = self.open_page("menu.inc.asp", "_menu.inc.htm")
        # Deeper folders load their own lines.
        self.toggle_of("deep").click()
        self.toggle_of("deeper").click()
        self.open_page("leaf.htm", "_leaf.htm")
        self.assertEqual(first.find_element(By.TAG_NAME, "span").value_of_css_property("background-color"),
                         "rgba(255, 255, 255, 1)")

        # A file's own lines: a procedure and a link.
        self.toggle_of("default.asp").click()
        self.open_page("ShowCart", "_ShowCart.htm")
        self.open_page("Link: lib/menu.inc.asp", ".htm")
        self.open_page("Form: search", ".htm")

        # A database file, a table, a field.
        self.toggle_of("data").click()
        self.toggle_of("shop.mdb").click()
        self.toggle_of("Customers").click()
        self.open_page("City", "_City.htm")

        # Collapse and expand again: the folder's lines come back.
        lib_toggle = self.toggle_of("lib")
        lib_toggle.click()
        self.wait(lambda: self.name_link("menu.inc.asp") is None)
        self.toggle_of("lib").click()
        self.open_page("menu.inc.asp", "_menu.inc.htm")

        # Names of 300 characters: a file, a procedure, a table and a field.
        long_file = "LongFile" + "n" * 288 + ".asp"
        long_proc = "LongProc" + "p" * 292
        long_table = "LongTable" + "t" * 291
        long_field = "LongField" + "f" * 291
        self.toggle_of(long_file).click()
        self.open_page(long_file, ".htm")
        self.open_page(long_proc, ".htm")
        self.open_page(long_table, ".htm")
        self.toggle_of(long_table).click()
        self.open_page(long_field, ".htm")

        # Folders whose names clean alike or share their first 160 bytes:
        # each loads its own lines.
        for folder, child in (("L" * 160 + "1", "inlong1.htm"), ("L" * 160 + "2", "inlong2.htm")):
            self.expand_and_open(self.wait(lambda: self.name_link(folder)), child, "_" + child)
        self.expand_and_open(self.wait(lambda: self.name_link("a_b")), "two.htm", "_two.htm")
        self.expand_and_open(self.wait(lambda: self.name_link_like("a", "b", "a_b")), "one.htm", "_one.htm")

        # Names kept in Windows-1252 bytes are shown decoded, and their pages
        # open from the tree, as does the page of a link to one of them.
        self.open_page("Pr\u00e4sentation.asp", ".htm")
        self.assertIn("Pr\u00e4sentation.asp", self.content_text())
        self.expand_and_open(self.wait(lambda: self.name_link("\u00dcmlaut")), "inner.htm", "_inner.htm")
        self.open_page("B\u00fchne.asp", ".htm")
        self.assertIn("B\u00fchne.asp", self.content_text())
        self.toggle_of("B\u00fchne.asp").click()
        self.open_page("Zeigen", "_Zeigen.htm")
        self.toggle_of("windows.asp").click()
        self.open_page("Link: \u00dcmlaut/B\u00fchne.asp", ".htm")
        self.assertNotIn("\ufffd", self.content_text())
        # A right-to-left override in a name is written visibly, so the name
        # cannot read as a picture's.
        self.open_page("rtl\\u202egpj.asp", ".htm")
        self.assertIn("rtl\\u202egpj.asp", self.content_text())
        self.assertNotIn("\u202e", self.content_text())

        # A hostile name is shown as written, its page opens, nothing runs.
        self.open_page("a'b\"<c>%27.asp", ".htm")
        try:
            d.switch_to.alert
            self.fail("a script of the site's names ran")
        except NoAlertPresentException:
            pass

        severe = [e for e in d.get_log("browser") if e.get("level") == "SEVERE"]
        self.assertEqual(severe, [])

    # --- crafted descriptions ---------------------------------------------
    def page_state(self, marker):
        """What a person's browser shows of a page: whether a script of the
        project ran, where its addresses resolve, and whether the marker word
        closing the crafted text sits inside the element the page put the
        text in (a list cell, the footer's cell, the description)."""
        return self.driver.execute_script("""
            var m = arguments[0], found = null, walk = document.createTreeWalker(document.body, 4);
            while (walk.nextNode()) if (walk.currentNode.nodeValue.indexOf(m) >= 0) found = walk.currentNode;
            var anchors = Array.prototype.slice.call(document.querySelectorAll('a'));
            var holder = found && found.parentNode.closest('td, #ShortDescription, #FullDescription');
            return {
              title: document.title,
              base: document.baseURI,
              href: location.href,
              bases: document.getElementsByTagName('base').length,
              frames: document.querySelectorAll('iframe, frame, object, embed, svg').length,
              scriptLinks: anchors.filter(function (a) { return a.protocol == 'javascript:'; }).length,
              handlers: Array.prototype.slice.call(document.querySelectorAll('*')).filter(function (e) {
                  return Array.prototype.some.call(e.attributes, function (a) { return /^on/i.test(a.name); });
              }).length,
              fixed: Array.prototype.slice.call(document.querySelectorAll('p')).filter(function (e) {
                  return getComputedStyle(e).position == 'fixed'; }).length,
              found: !!found,
              holder: holder ? (holder.id || holder.tagName) : '',
              holderRow: holder && holder.closest('tr') ? holder.closest('tr').cells.length : 0,
              table: holder && holder.closest('table') ? holder.closest('table').id : ''
            };""", marker)

    def assert_nothing_ran(self, state, what):
        self.assertNotEqual(state["title"], "zvran", what)
        self.assertTrue(state["base"].startswith("file://"), what + " " + state["base"])
        self.assertTrue(state["href"].startswith("file://"), what + " " + state["href"])
        for key in ("bases", "frames", "scriptLinks", "handlers", "fixed"):
            self.assertEqual(state[key], 0, what + " " + key)

    def page(self, pattern):
        """The one page of the site's top folder whose name matches."""
        names = [n for n in os.listdir(self.html) if re.fullmatch(pattern, n)]
        self.assertEqual(len(names), 1, pattern)
        return names[0]

    def test_crafted_descriptions_run_nothing_and_stay_in_place(self):
        d = self.driver
        page = self.page
        default_page = page(r"zv\d+_default\.htm")
        pages = {
            default_page: [("FULLMARK", "FullDescription", ""), ("SHORTMARK", "ShortDescription", ""),
                           ("PROCMARK", "TD", "tblProcedures"), ("FOOTERMARK", "TD", "")],
            page(r"zvproc\d+_ShowCart\.htm"): [("FOOTERMARK", "TD", "")],
            "contents.htm": [("SITEMARK", "TD", "")],
        }
        for name, marks in pages.items():
            d.switch_to.default_content()
            d.get("file://" + os.path.join(self.html, name))
            time.sleep(1.5)  # past a refresh's second
            for marker, holder, table in marks:
                state = self.page_state(marker)
                what = name + " " + marker
                self.assert_nothing_ran(state, what)
                self.assertTrue(state["found"], what)
                self.assertEqual(state["holder"], holder, what)
                if table:
                    self.assertEqual(state["table"], table, what)
                    self.assertEqual(state["holderRow"], 3, what)  # the row keeps its three cells
            text = read_text(os.path.join(self.html, name))
            self.assertTrue("Content-Security-Policy" in text, name)
            self.assertFalse("zvran" in text, name)

        # Browsed in the frames too, with a hover over the description and
        # a click on the refused link's text.
        d.get("file://" + self.start)
        self.tree()
        self.wait(lambda: self.name_link("default.asp"))
        self.open_page("default.asp", "_default.htm")
        d.switch_to.default_content()
        d.switch_to.frame("HelpContent")
        kept = self.wait(lambda: d.find_element(By.XPATH, "//div[@id='FullDescription']//b[text()='kept']"))
        kept.click()
        d.find_element(By.XPATH, "//div[@id='FullDescription']").click()
        time.sleep(1.5)
        self.assert_nothing_ran(self.page_state("FULLMARK"), "framed page")
        d.switch_to.default_content()
        self.assertNotEqual(d.title, "zvran")

        # The second wall: a script that got into a page anyway does not run
        # there, while the site's own files still load.
        text = read_text(os.path.join(self.html, default_page))
        injected = os.path.join(self.html, "zvinjected.htm")
        with open(injected, "w", encoding="utf-8") as f:
            f.write(text.replace("<body", "<body onload=\"document.title='zvran'\"", 1).replace(
                "</body>", "<script>document.title='zvran'</script></body>"))
        try:
            d.get("file://" + injected)
            time.sleep(0.5)
            self.assertNotEqual(d.title, "zvran")
            # The style sheet's padding of the page.
            self.assertEqual(d.execute_script(
                "return getComputedStyle(document.querySelector('.zvpage')).paddingTop"), "18px")
        finally:
            os.remove(injected)

    def show(self, pattern, width):
        """Loads the page whose name matches in a window `width` pixels wide
        and lays it out; returns the seconds it took, and the page's width,
        its view's, where the marker's texts stand and what a copy of its
        short description holds (the selected text, and the text content)."""
        d = self.driver
        page = os.path.join(self.html, self.page(pattern))
        d.switch_to.default_content()
        d.set_window_size(width, 800)
        try:
            start = time.monotonic()
            d.get("file://" + page)
            state = d.execute_async_script("""
                var done = arguments[0], walk = document.createTreeWalker(document.body, 4), holders = [];
                var width = document.documentElement.scrollWidth;  // lays the page out
                while (walk.nextNode())
                  if (walk.currentNode.nodeValue.indexOf('WORDMARK') >= 0) {
                    var h = walk.currentNode.parentNode.closest('td, #ShortDescription, #FullDescription');
                    holders.push(h ? (h.id || h.closest('table').id) : '');
                  }
                requestAnimationFrame(function () { requestAnimationFrame(function () {
                  var short = document.getElementById('ShortDescription'), selection = getSelection();
                  selection.selectAllChildren(short);
                  var copied = selection.toString();
                  selection.removeAllRanges();
                  done({width: width, view: document.documentElement.clientWidth, holders: holders,
                        copied: copied, text: short.textContent}); }); });""")
            return time.monotonic() - start, state
        finally:
            d.set_window_size(1200, 800)

    def test_a_word_of_300_kb_shows_at_once(self):
        # Files and their three procedures are described by one unbroken
        # word of 300 KB: of capital A's (what base64 of zero bytes gives)
        # and of Cyrillic letters, which a browser lays out slowest as one
        # word. In a wide and a narrow window, each file's page shows about
        # as soon as the page of the same letters as ordinary words does,
        # measured beside it so a busy machine slows both (with a zero-width
        # space for each break, the A's took 238 s at 1,280 px against 8.6 s
        # for the words, and a copy of either word held the spaces; with a
        # break every 16 letters, 5.3 s against 1.3 s at 600 px); the word
        # wraps inside the page in all five places, and a copy of it holds
        # its letters alone.
        words = {"latin": ("A", 300000), "cyrillic": ("\u0430-\u044f", 153600)}
        for width in (1280, 600):
            for script, (letters, count) in words.items():
                with self.subTest(width=width, letters=script):
                    # The best of each, taken in turn, at least two turns and
                    # at most five: load on a busy machine only ever adds to a
                    # time, and one turn of it in either page must not decide
                    # (a word laid out slowly stays slow in every turn).
                    ordinary = elapsed = float("inf")
                    for turn in range(5):
                        ordinary = min(ordinary, self.show(r"zv\d+_%swords\.htm" % script, width)[0])
                        seconds, state = self.show(r"zv\d+_%sword\.htm" % script, width)
                        elapsed = min(elapsed, seconds)
                        if turn >= 1 and elapsed < 2 * ordinary + 1.0:
                            break
                    print("%d px, %s: the word %.2f s, ordinary words %.2f s" % (width, script, elapsed, ordinary),
                          file=sys.stderr)
                    self.assertLess(elapsed, 2 * ordinary + 1.0,
                                    "the page of a 300 KB word took %.1f s to show, ordinary words %.1f s" %
                                    (elapsed, ordinary))
                    self.assertEqual(sorted(state["holders"]),
                                     ["FullDescription", "ShortDescription"] + ["tblProcedures"] * 3)
                    self.assertLessEqual(state["width"], state["view"])
                    for copy in ("copied", "text"):
                        others = sorted(set(re.sub("[%s]" % letters, "", state[copy][:-len("WORDMARK")])))
                        self.assertEqual(others, [], copy)
                        self.assertEqual(len(state[copy]), count + len("WORDMARK"), copy)
                        self.assertTrue(state[copy].endswith("WORDMARK"), copy)

    def test_no_page_is_wider_than_its_window(self):
        # Descriptions show pictures wider than a window (800 and 2,000 px;
        # as they are, with a width and a height, with a width alone) in a
        # page, in a list's cell and on the contents page. In a wide and a
        # narrow window no page is wider than its window (the navigation
        # tree's lines stay whole in a frame of their own), and each picture
        # keeps its shape, and its size where that fits. A picture's own page
        # shows it as before: at its size where it fits, else as wide as the
        # page. (The pages of the 300 KB words are measured on their own.)
        d = self.driver
        pages = sorted(os.path.join(folder, n) for folder, _, files in os.walk(self.html) for n in files
                       if n.endswith(".htm") and n not in ("default.htm", "tree.htm", "treeheader.htm")
                       and not re.search(r"(?i)_(latin|cyrillic)words?\d?\.htm$", n))
        self.assertGreater(len(pages), 40)
        d.switch_to.default_content()
        try:
            for width in (1280, 600):
                d.set_window_size(width, 800)
                wider, pictures = [], {}
                for path in pages:
                    d.get("file://" + path)
                    state = d.execute_script("""
                        function own(i, name) { return parseInt(i.getAttribute(name), 10) || 0; }
                        return {
                          width: document.documentElement.scrollWidth,
                          view: document.documentElement.clientWidth,
                          pictures: Array.prototype.map.call(document.querySelectorAll(
                              '.zvshort img, .zvfull img, .zvlist td img, dd img, #ThisImage img'), function (i) {
                            // The width a block gives it (a list's cell gives what the table makes of it).
                            var holder = i.closest('td, .zvshort, .zvfull, dd, #ThisImage'), room = 0;
                            if (holder.tagName != 'TD') {
                              var s = getComputedStyle(holder);
                              room = holder.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
                            }
                            return {src: i.getAttribute('src'), width: i.width, height: i.height,
                                    natural: [i.naturalWidth, i.naturalHeight], own: [own(i, 'width'), own(i, 'height')],
                                    room: room};
                          })};""")
                    name = os.path.relpath(path, self.html)
                    if state["width"] > state["view"]:
                        wider.append((name, state["width"], state["view"]))
                    for p in state["pictures"]:
                        if "wide" in p["src"]:
                            pictures.setdefault(name, []).append(p)
                self.assertEqual(wider, [], "at %d px" % width)
                # The pictures of the pages that show them: a description's
                # in a page, in a list's cell and on the contents page, and
                # the pictures' own pages.
                self.assertEqual(len([n for n in pictures if re.fullmatch(r"zv\d+_pictures\.htm", n)]), 1)
                self.assertEqual(len([n for n in pictures if re.fullmatch(r"zvproc\d+_Pictured\.htm", n)]), 1)
                self.assertIn("contents.htm", pictures)
                self.assertEqual(len([n for n in pictures if re.search(r"_wide(800|2000)\.htm$", n)]), 2)
                for name, shown in pictures.items():
                    for p in shown:
                        what = "%s at %d px: %r" % (name, width, p)
                        natural_w, natural_h = p["natural"]
                        self.assertGreater(natural_w, 0, what)  # loaded
                        own_w = p["own"][0] or natural_w
                        # Its shape: that of its own width and height, or its own.
                        shape = p["own"][1] / own_w if all(p["own"]) else natural_h / natural_w
                        self.assertLessEqual(abs(p["height"] - p["width"] * shape), 1, what)
                        self.assertLessEqual(p["width"], own_w, what)
                        if p["room"]:
                            self.assertEqual(p["width"], min(own_w, p["room"]), what)
        finally:
            d.set_window_size(1200, 800)

    def test_a_description_table_is_a_table(self):
        d = self.driver
        names = [n for n in os.listdir(self.html) if re.fullmatch(r"zv\d+_windows\.htm", n)]
        self.assertEqual(len(names), 1)
        d.switch_to.default_content()
        d.get("file://" + os.path.join(self.html, names[0]))
        table = d.execute_script("""
            var cell = Array.prototype.slice.call(document.querySelectorAll('td, th')).filter(function (c) {
                return c.textContent == 'TABLECELL1'; })[0];
            var t = cell && cell.closest('table');
            if (!t) return null;
            var head = t.rows[0].cells[0];
            return {
              inside: !!t.parentNode.closest('#ShortDescription'),
              rows: t.rows.length,
              cells: Array.prototype.map.call(t.rows, function (r) { return r.cells.length; }),
              headTag: head.tagName, headSpan: head.colSpan,
              headBold: parseInt(getComputedStyle(head).fontWeight, 10) >= 600,
              spanned: t.rows[1].cells[1].rowSpan,
              border: getComputedStyle(head).borderTopStyle
            };""")
        self.assertIsNotNone(table)
        self.assertTrue(table["inside"])
        self.assertEqual(table["rows"], 3)
        self.assertEqual(table["cells"], [1, 2, 1])
        self.assertEqual((table["headTag"], table["headSpan"], table["headBold"]), ("TH", 2, True))
        self.assertEqual(table["spanned"], 2)
        self.assertNotEqual(table["border"], "none")
        # The end tags after it closed nothing of the page.
        state = self.page_state("TABLEMARK")
        self.assert_nothing_ran(state, "table")
        self.assertEqual(state["holder"], "ShortDescription")

    def test_pictures_come_only_from_inside_the_site(self):
        d = self.driver
        # The description's pictures of the site show, copied beside the
        # page; those outside it are neither read nor loaded: their
        # alternative text stands in their place.
        d.switch_to.default_content()
        d.get("file://" + os.path.join(self.html, self.page(r"zv\d+_windows\.htm")))
        shown = self.wait(lambda: d.execute_script("""
            var full = document.getElementById('FullDescription');
            var imgs = Array.prototype.slice.call(full.querySelectorAll('img')).filter(function (i) {
                return i.getAttribute('src').indexOf('data:') != 0; });  // the footer's own
            if (!imgs.every(function (i) { return i.complete; })) return null;
            return {text: full.innerText,
                    imgs: imgs.map(function (i) { return [i.getAttribute('src'), i.naturalWidth]; })};"""))
        self.assertIn("PICTUREMARK", shown["text"])
        self.assertEqual(len(shown["imgs"]), 2, shown)
        for src, width in shown["imgs"]:
            self.assertRegex(src, r"^zv_img[0-9a-f]{16}_logo\.gif$")
            self.assertEqual(width, 1, src)  # loaded
        for text in ("OUTSIDE1", "OUTSIDE2"):
            self.assertIn(text, shown["text"])
        for text in ("INSIDE1", "INSIDE2"):
            self.assertNotIn(text, shown["text"])
        # The picture row whose path leads outside: the page says so and
        # refers to no picture beside it.
        logo = [os.path.join(folder, n) for folder, _, files in os.walk(self.html) for n in files
                if re.fullmatch(r"zv\d+_logo\.htm", n)]
        self.assertEqual(len(logo), 1)
        d.get("file://" + logo[0])
        self.assertEqual(d.execute_script("return document.getElementById('ThisImage').innerText"),
                         "(Picture is missing)")
        self.assertEqual(d.execute_script("return document.querySelectorAll('#ThisImage img').length"), 0)
        for folder, _, files in os.walk(self.html):
            for name in files:
                self.assertNotIn("secret", name)
                if name.endswith(".htm"):
                    self.assertNotIn("secret", read_text(os.path.join(folder, name),
                                                               errors="replace"), name)

    def test_every_address_names_a_file(self):
        # The run counts the three pictures it did not show: two of a
        # description, one of a picture row.
        self.assertEqual(self.errors, 3)
        missing = []
        count = 0
        for folder, _, files in os.walk(self.html):
            for name in files:
                path = os.path.join(folder, name)
                if name.endswith(".js"):
                    text = js_text(read_text(path, errors="replace"))
                    base = self.html
                elif name.endswith(".htm"):
                    text, base = read_text(path, errors="replace"), folder
                else:
                    continue
                parser = Links()
                parser.feed(text)
                if parser.base:
                    base = os.path.normpath(os.path.join(folder, parser.base))
                for url in parser.urls:
                    parts = urllib.parse.urlparse(url)
                    if url.startswith("#") or parts.scheme in ("javascript", "http", "https", "mailto", "data"):
                        continue
                    target = os.path.normpath(os.path.join(base, urllib.parse.unquote(parts.path)))
                    count += 1
                    if not os.path.isfile(target):
                        missing.append(os.path.relpath(path, self.html) + " -> " + url)
        self.assertGreater(count, 100)
        self.assertEqual(missing, [])


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
