#!/usr/bin/env python3
"""Draws the progress dialogs' animated pictures into templates/pics.

working.gif      16 x 15, the looping "working" animation beside a step row.
newproject.gif   32 x 32, the illustration clip of the new-project run.

Only the standard library: the frames are drawn pixel by pixel and written as
GIF89a with our own LZW coder, so the artwork is ours and reproducible.
Run: python3 app/mainwindow/artwork/make_animations.py [output folder]
"""
import math
import os
import struct
import sys


def lzw(indices, min_code_size):
    """GIF's variable-width LZW, codes packed little-end first."""
    clear = 1 << min_code_size
    eoi = clear + 1
    out = bytearray()
    bitbuf = 0
    bitcount = 0

    def emit(code, width):
        nonlocal bitbuf, bitcount
        bitbuf |= code << bitcount
        bitcount += width
        while bitcount >= 8:
            out.append(bitbuf & 0xFF)
            bitbuf >>= 8
            bitcount -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}, eoi + 1, min_code_size + 1

    table, next_code, width = reset()
    emit(clear, width)
    prefix = b""
    for px in indices:
        cand = prefix + bytes([px])
        if cand in table:
            prefix = cand
            continue
        emit(table[prefix], width)
        if next_code < 4096:
            table[cand] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table, next_code, width = reset()
        prefix = bytes([px])
    if prefix:
        emit(table[prefix], width)
    emit(eoi, width)
    if bitcount:
        out.append(bitbuf & 0xFF)
    return bytes(out)


def write_gif(path, width, height, palette, frames, delay_cs, transparent):
    """palette: list of (r, g, b), padded to a power of two; frames: lists of
    palette indices, row by row."""
    bits = max(1, math.ceil(math.log2(len(palette))))
    size = 1 << bits
    pal = list(palette) + [(0, 0, 0)] * (size - len(palette))
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0x80 | ((bits - 1) << 4) | (bits - 1), transparent, 0)
    for r, g, b in pal:
        data += bytes((r, g, b))
    # Loop without end.
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    min_code = max(2, bits)
    for frame in frames:
        assert len(frame) == width * height
        # Graphic control: dispose to background, transparent index set.
        data += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, (2 << 2) | 1, delay_cs, transparent, 0)
        data += struct.pack("<BHHHHB", 0x2C, 0, 0, width, height, 0)
        data.append(min_code)
        packed = lzw(frame, min_code)
        for i in range(0, len(packed), 255):
            chunk = packed[i:i + 255]
            data.append(len(chunk))
            data += chunk
        data.append(0)
    data.append(0x3B)
    with open(path, "wb") as f:
        f.write(data)


def working_frames():
    """Eight dots on a ring; a bright head runs round with a fading tail."""
    w, h = 16, 15
    # 0 transparent, 1..4 from the head's blue to a pale grey.
    palette = [(255, 0, 255), (20, 70, 170), (70, 120, 200), (140, 170, 215), (205, 210, 220)]
    cx, cy, ring, dot = 7.5, 7.0, 5.2, 1.6
    frames = []
    for f in range(8):
        px = [0] * (w * h)
        for d in range(8):
            ang = 2 * math.pi * d / 8 - math.pi / 2
            dx, dy = cx + ring * math.cos(ang), cy + ring * math.sin(ang)
            age = (f - d) % 8
            shade = 1 if age == 0 else 2 if age == 1 else 3 if age == 2 else 4
            for y in range(h):
                for x in range(w):
                    if (x - dx) ** 2 + (y - dy) ** 2 <= dot * dot:
                        px[y * w + x] = shade
        frames.append(px)
    return w, h, palette, frames


def newproject_frames():
    """A page of lines, a magnifying glass sweeping over it."""
    w, h = 32, 32
    palette = [(255, 0, 255), (255, 255, 255), (90, 90, 90), (150, 170, 200),
               (40, 40, 40), (200, 230, 255), (170, 120, 40), (0, 0, 0)]
    frames = []
    for f in range(12):
        px = [0] * (w * h)

        def put(x, y, c):
            if 0 <= x < w and 0 <= y < h:
                px[y * w + x] = c

        # The page with a folded corner.
        for y in range(3, 29):
            for x in range(5, 24):
                if x - 5 + (28 - y) < 0:
                    continue
                border = x in (5, 23) or y in (3, 28)
                put(x, y, 2 if border else 1)
        for y in range(7, 26, 3):
            for x in range(8, 21 - (y % 4)):
                put(x, y, 3)
        # The glass runs along a sine path over the page.
        t = 2 * math.pi * f / 12
        gx, gy = 16 + 6 * math.cos(t), 14 + 4 * math.sin(2 * t)
        for y in range(h):
            for x in range(w):
                d2 = (x - gx) ** 2 + (y - gy) ** 2
                if d2 <= 3.2 ** 2:
                    put(x, y, 5)
                elif d2 <= 4.6 ** 2:
                    put(x, y, 4)
        for k in range(7):
            hx, hy = int(round(gx + 3.6 + k * 0.8)), int(round(gy + 3.6 + k * 0.8))
            put(hx, hy, 6)
            put(hx + 1, hy, 6)
            put(hx, hy + 1, 7 if k == 6 else 6)
        frames.append(px)
    return w, h, palette, frames


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "..", "templates", "pics")
    os.makedirs(out, exist_ok=True)
    w, h, pal, frames = working_frames()
    write_gif(os.path.join(out, "working.gif"), w, h, pal, frames, 10, 0)
    w, h, pal, frames = newproject_frames()
    write_gif(os.path.join(out, "newproject.gif"), w, h, pal, frames, 12, 0)


if __name__ == "__main__":
    main()
