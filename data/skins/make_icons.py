#!/usr/bin/env python3
"""Draws each skin's selector icons (NAME_icon_16x16.png, NAME_icon_48x48.png)
from the colours in NAME.skinres: a small window in the skin's colours (frame,
accent title bar, page, two text lines). Run it here after changing a skin."""
import glob, os, struct, zlib


def colours(path):
    vals, section = {}, ''
    for line in open(path, encoding='utf-8'):
        line = line.strip()
        if line.startswith('['):
            section = line.strip('[]')
            if section == 'StyleSheet':
                break
        elif '=' in line and not line.startswith(';'):
            k, v = line.split('=', 1)
            vals[k.strip()] = v.strip()
    return vals


def rgb(text):
    text = text.lstrip('#')
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def png(path, size, pixels):
    raw = b''.join(b'\0' + bytes(c for px in row for c in px) for row in pixels)
    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


def draw(v, size):
    s = size / 16.0
    accent = rgb(v["Highlight"])
    outer, page, text = rgb(v['LayoutControlColor']), rgb(v['Base']), rgb(v['Text'])
    border = rgb(v['WindowText'])
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            px = (0, 0, 0, 0)
            inside = 0 <= x < size and 1 * s <= y < 15 * s
            if inside:
                px = outer + (255,)
                if x < 1 * s or x >= 15 * s or y < 2 * s or y >= 14 * s:
                    px = border + (255,)
                elif y < 4.5 * s:
                    px = accent + (255,)
                elif 2.5 * s <= x < 13.5 * s and 6 * s <= y < 12.5 * s:
                    px = page + (255,)
                    if (7.5 * s <= y < 8.5 * s and x < 11 * s) or (10 * s <= y < 11 * s and x < 9 * s):
                        if x >= 3.5 * s:
                            px = text + (255,)
            row.append(px)
        rows.append(row)
    return rows


here = os.path.dirname(os.path.abspath(__file__))
for path in sorted(glob.glob(os.path.join(here, '*.skinres'))):
    name = os.path.splitext(os.path.basename(path))[0]
    v = colours(path)
    for size in (16, 48):
        png(os.path.join(here, '%s_icon_%dx%d.png' % (name, size, size)), size, draw(v, size))
