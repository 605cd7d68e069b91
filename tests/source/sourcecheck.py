#!/usr/bin/env python3
"""Checks of the source tree that keep small slips out.

  sourcecheck.py links ROOT     every library links, PUBLIC, each library whose
                                headers its own headers include, and links, at
                                all, each library whose headers its sources
                                include; it links no library of ours it does
                                not include
  sourcecheck.py includes ROOT  every block of #include lines is sorted as
                                .clang-format sorts it
"""
import concurrent.futures
import os
import re
import subprocess
import sys

SOURCE_DIRS = ["app", "platform", "systools", "controls", "picker", "aboutbox"]
HEADER_EXT = (".h",)
CODE_EXT = (".cpp", ".h", ".c")


def words(text):
    return [w for w in re.split(r"\s+", re.sub(r"#[^\n]*", "", text)) if w]


def cmake_calls(text, name):
    for m in re.finditer(r"\b" + name + r"\s*\(([^)]*)\)", text, re.S):
        yield words(m.group(1))


def read_targets(root):
    """Our libraries: name -> {dir, sources, public, private}."""
    targets = {}
    links = []
    for top in SOURCE_DIRS:
        for d, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" not in files:
                continue
            text = open(os.path.join(d, "CMakeLists.txt")).read()
            for args in cmake_calls(text, "add_library"):
                name, rest = args[0], args[1:]
                srcs = [a for a in rest if a.endswith(CODE_EXT)]
                targets[name] = {"dir": d, "sources": [os.path.join(d, s) for s in srcs],
                                 "public": set(), "private": set()}
            for args in cmake_calls(text, "target_link_libraries"):
                links.append(args)
    for args in links:
        name, scope = args[0], "public"
        if name not in targets:
            continue
        for a in args[1:]:
            if a in ("PUBLIC", "INTERFACE"):
                scope = "public"
            elif a == "PRIVATE":
                scope = "private"
            elif a in targets:
                targets[name][scope].add(a)
    return targets


def owner_map(root, targets):
    """Each file of ours -> the library it belongs to: the library that lists
    it (or its .cpp), else the one library of its folder."""
    owner = {}
    by_dir = {}
    for name, t in targets.items():
        by_dir.setdefault(t["dir"], []).append(name)
        for s in t["sources"]:
            owner[os.path.relpath(s, root)] = name
            base = os.path.splitext(s)[0]
            for ext in HEADER_EXT:
                if os.path.exists(base + ext):
                    owner[os.path.relpath(base + ext, root)] = name
    for d, names in by_dir.items():
        if len(names) != 1:
            continue
        for f in os.listdir(d):
            rel = os.path.relpath(os.path.join(d, f), root)
            if f.endswith(CODE_EXT) and rel not in owner:
                owner[rel] = names[0]
    return owner


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return re.findall(r'^\s*#\s*include\s+"([^"]+)"', f.read(), re.M)


def check_links(root):
    targets = read_targets(root)
    owner = owner_map(root, targets)
    faults = []
    for name, t in sorted(targets.items()):
        mine = [f for f, o in owner.items() if o == name]
        need_public, need_any = set(), set()
        for f in mine:
            for inc in includes(os.path.join(root, f)):
                other = owner.get(inc)
                if other is None or other == name:
                    continue
                (need_public if f.endswith(HEADER_EXT) else need_any).add((other, f, inc))
        public_needed = {o for o, _, _ in need_public}
        used = public_needed | {o for o, _, _ in need_any}
        for other, f, inc in sorted(need_public):
            if other not in t["public"]:
                faults.append(f"{name}: its header {f} includes {inc}, so it must link {other} PUBLIC")
        for other, f, inc in sorted(need_any):
            if other not in t["public"] | t["private"]:
                faults.append(f"{name}: {f} includes {inc}, so it must link {other}")
        for other in sorted(t["public"] - public_needed):
            if other in used:
                faults.append(f"{name}: links {other} PUBLIC, but none of its headers includes it (PRIVATE)")
            else:
                faults.append(f"{name}: links {other}, but none of its files includes it")
        for other in sorted(t["private"] - used):
            faults.append(f"{name}: links {other}, but none of its files includes it")
    return faults


def unsorted_includes(root, rel):
    path = os.path.join(root, rel)
    src = open(path, encoding="utf-8", errors="surrogateescape").read()
    lines = src.split("\n")
    ranges, start = [], None
    for i, line in enumerate(lines, 1):
        if line.startswith("#include"):
            start = start or i
        elif start:
            ranges.append((start, i - 1))
            start = None
    if start:
        ranges.append((start, len(lines)))
    if not ranges:
        return None
    # Only the include lines are formatted: the rest of a file is not held
    # to the style here.
    cmd = ["clang-format", "--style=file", f"--assume-filename={path}"]
    cmd += [f"--lines={a}:{b}" for a, b in ranges]
    out = subprocess.run(cmd, input=src.encode("utf-8", "surrogateescape"), capture_output=True,
                         check=True).stdout.decode("utf-8", "surrogateescape")
    return None if out == src else f"{rel}: its includes are not sorted (clang-format sorts them)"


def check_includes(root):
    files = subprocess.run(["git", "-C", root, "ls-files", "*.cpp", "*.h", "*.c"], capture_output=True,
                           text=True, check=True).stdout.split()
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        return [f for f in pool.map(lambda rel: unsorted_includes(root, rel), files) if f]


if __name__ == "__main__":
    what, root = sys.argv[1], os.path.abspath(sys.argv[2])
    faults = check_links(root) if what == "links" else check_includes(root)
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)
