#!/usr/bin/env python3
"""Draws samples/page.bmp: a monochrome A4 page at 300 dpi for trying the zoom box.

The page is 2480 x 3508 pixels, 1 bit per pixel, with a 40-byte header, the
colour table black (entry 0) then white (entry 1) and a white background of
set bits. It holds a title, text in several sizes and faces, and line art whose
fine detail turns into even grey when reduced: a grid, circles, hatched
patches, a star of wedges and a chart of bars 1 to 6 pixels wide.

Text is set by ImageMagick (convert-im6.q16 or convert, with the DejaVu fonts)
as PBM; everything else, and the .bmp itself, is drawn here. Standard library only.

    python3 tools/make_sample.py [--out FILE]    (FILE defaults to samples/page.bmp)
"""

import argparse
import math
import os
import shutil
import struct
import subprocess

WIDTH, HEIGHT = 2480, 3508           # A4 at 300 dpi
DPI = 300
MARGIN = 236                          # 20 mm
CONTENT = WIDTH - 2 * MARGIN
FULL = (1 << WIDTH) - 1


class Page:
    """Rows of black pixels as integers: pixel x of a row is bit WIDTH-1-x, so
    that a row written big-endian reads left to right."""

    def __init__(self):
        self.rows = [0] * HEIGHT

    def span(self, y, x0, x1):
        """Blackens x0..x1 inclusive on row y, clipped to the page."""
        x0, x1 = max(x0, 0), min(x1, WIDTH - 1)
        if 0 <= y < HEIGHT and x0 <= x1:
            self.rows[y] |= ((1 << (x1 - x0 + 1)) - 1) << (WIDTH - 1 - x1)

    def rect(self, x0, y0, x1, y1):
        for y in range(y0, y1 + 1):
            self.span(y, x0, x1)

    def frame(self, x0, y0, x1, y1, t=1):
        self.rect(x0, y0, x1, y0 + t - 1)
        self.rect(x0, y1 - t + 1, x1, y1)
        self.rect(x0, y0, x0 + t - 1, y1)
        self.rect(x1 - t + 1, y0, x1, y1)

    def pattern(self, y, x0, x1, bits):
        """ORs a full-width row pattern into x0..x1 of row y."""
        x0, x1 = max(x0, 0), min(x1, WIDTH - 1)
        if 0 <= y < HEIGHT and x0 <= x1:
            mask = ((1 << (x1 - x0 + 1)) - 1) << (WIDTH - 1 - x1)
            self.rows[y] |= bits & mask

    def blit(self, x, y, bitmap):
        """ORs a PBM's black pixels in with its top left at (x, y)."""
        width, height, rows = bitmap
        padded = (width + 7) // 8 * 8
        for i, row in enumerate(rows):
            bits = row & (((1 << width) - 1) << (padded - width))  # PBM pad bits count for nothing
            shift = WIDTH - x - padded
            self.pattern(y + i, x, x + width - 1, bits << shift if shift >= 0 else bits >> -shift)


def repeated(period, phase, ink=1):
    """A full-width row with `ink` black pixels every `period`, the first at `phase`."""
    cell = ['0'] * period
    for k in range(ink):
        cell[(phase + k) % period] = '1'
    text = (''.join(cell) * (WIDTH // period + 2))[:WIDTH]
    return int(text, 2)


# ---------------------------------------------------------------------------
# Text, set by ImageMagick.

def imagemagick():
    for name in ('convert-im6.q16', 'convert'):
        path = shutil.which(name)
        if path:
            return path
    raise SystemExit('make_sample.py: ImageMagick (convert-im6.q16 or convert) is needed')


def read_pbm(data):
    """A binary PBM (P4): (width, height, rows as integers, 1 = black)."""
    fields, pos = [], 0
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos)
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b'P4':
        raise ValueError('not a binary PBM')
    width, height = int(fields[1]), int(fields[2])
    pos += 1  # the single whitespace after the height
    stride = (width + 7) // 8
    rows = [int.from_bytes(data[pos + y * stride:pos + (y + 1) * stride], 'big') for y in range(height)]
    return width, height, rows


def text(words, font, points, width=CONTENT):
    """Words set in `font` at `points`, wrapped to `width` pixels, as a PBM."""
    # ImageMagick reads "%" as an escape and a leading "@" as a file name.
    escaped = words.replace('%', '%%')
    out = subprocess.run(
        [imagemagick(), '-density', str(DPI), '-size', f'{width}x', '-background', 'white',
         '-fill', 'black', '-font', font, '-pointsize', str(points), f'caption:{escaped}',
         '-threshold', '50%', 'pbm:-'],
        check=True, capture_output=True).stdout
    return read_pbm(out)


# ---------------------------------------------------------------------------
# Line art.

def grid(page, x0, y0, size, pitch):
    for k in range(0, size, pitch):
        # Every fifth line is three pixels wide, the others one.
        t = 3 if (k // pitch) % 5 == 0 else 1
        page.rect(x0 + k, y0, x0 + k + t - 1, y0 + size - 1)
        page.rect(x0, y0 + k, x0 + size - 1, y0 + k + t - 1)
    page.frame(x0, y0, x0 + size - 1, y0 + size - 1, 3)


def circles(page, x0, y0, size, step, thickness):
    cx, cy = x0 + size / 2, y0 + size / 2
    for y in range(y0, y0 + size):
        dy = y + 0.5 - cy
        for r in range(step, size // 2, step):
            outer, inner = r, r - thickness
            if abs(dy) >= outer:
                continue
            xo = math.sqrt(outer * outer - dy * dy)
            xi = math.sqrt(inner * inner - dy * dy) if abs(dy) < inner else 0.0
            # Left and right pieces of the ring on this row (one piece where the row only grazes it).
            page.span(y, round(cx - xo), round(cx - xi) - 1)
            page.span(y, round(cx + xi), round(cx + xo) - 1)
    page.frame(x0, y0, x0 + size - 1, y0 + size - 1, 3)


def hatches(page, x0, y0, size):
    """Four patches of fine hatching, each an even grey when reduced."""
    half = size // 2
    for y in range(y0, y0 + size):
        top = y < y0 + half
        if top:
            page.pattern(y, x0, x0 + half - 1, repeated(2, x0 % 2))                  # vertical, 1 on 1 off
            page.pattern(y, x0 + half, x0 + size - 1, repeated(4, (y - x0) % 4))     # diagonal, 1 in 4
        else:
            if (y - y0) % 3 == 0:
                page.span(y, x0, x0 + half - 1)                                        # horizontal, 1 in 3
            page.pattern(y, x0 + half, x0 + size - 1, repeated(2, (x0 + y) % 2))     # checker of pixels
    page.frame(x0, y0, x0 + size - 1, y0 + size - 1, 3)


def star(page, x0, y0, size, wedges):
    cx, cy = x0 + size / 2, y0 + size / 2
    radius = size / 2 - 12
    for y in range(y0, y0 + size):
        for x in range(x0, x0 + size):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            if dx * dx + dy * dy < radius * radius:
                angle = math.atan2(dy, dx) % (2 * math.pi)
                if int(angle / (2 * math.pi) * 2 * wedges) % 2 == 0:
                    page.span(y, x, x)
    page.frame(x0, y0, x0 + size - 1, y0 + size - 1, 3)


def bars(page, x0, y0, width, length, count=5):
    """`count` bars `width` pixels wide with gaps as wide: upright, then lying
    beside them at half their height. Returns the x just past the group."""
    span = (2 * count - 1) * width
    for k in range(count):
        page.rect(x0 + 2 * k * width, y0, x0 + (2 * k + 1) * width - 1, y0 + length - 1)
    x1, top = x0 + span + 24, y0 + (length - span) // 2
    for k in range(count):
        page.rect(x1, top + 2 * k * width, x1 + length - 1, top + (2 * k + 1) * width - 1)
    return x1 + length


# ---------------------------------------------------------------------------

SANS, SANS_BOLD = 'DejaVu-Sans', 'DejaVu-Sans-Bold'
SERIF, SERIF_ITALIC, MONO = 'DejaVu-Serif', 'DejaVu-Serif-Italic', 'DejaVu-Sans-Mono'

INTRO = (
    'This page is a two-colour bitmap: every pixel is black or white and nothing in between. '
    'At 100% each pixel of the file is one pixel of the screen, so a sheet scanned at 300 dots '
    'per inch looks much larger than on paper. Pick a percentage in the zoom box, then click into '
    'the picture: every square block of pixels is averaged into one grey level, the page shrinks, '
    'and thin strokes stay visible as grey instead of breaking up into dots.')

PARAGRAPHS = [
    (SERIF, 10, '10 point serif. Most letters and reports are set at about this size. Reduced to '
                '50%, strokes two or three pixels wide become solid grey lines one pixel wide; at 25% '
                'the words grow soft, but every line keeps its length and its place on the page.'),
    (SANS, 8, '8 point sans-serif. Footnotes, captions and the labels of drawings use sizes like '
              'this one. Between 85% and 65% the letters are still easy to read; below that they '
              'turn into grey bands whose rhythm still shows paragraphs, indents and the ends of lines.'),
    (SERIF_ITALIC, 7, '7 point italic. Slanted strokes fall across the blocks at every angle, so '
                      'they show how evenly the averaging treats edges that do not follow the pixel grid.'),
    (SERIF, 6, '6 point, the small print of a contract: The quick brown fox jumps over the lazy dog. '
               'Pack my box with five dozen liquor jugs. Sphinx of black quartz, judge my vow. 0123456789.'),
]

ZOOM_TABLE = ('zoom     100%   90%   85%   75%   65%   50%   35%   25%\n'
              'factor   1.00  1.11  1.18  1.33  1.54  2.00  2.86  4.00')


def draw():
    page = Page()
    y = MARGIN

    def put(bitmap, x=MARGIN, gap=0):
        nonlocal y
        page.blit(x, y, bitmap)
        y += bitmap[1] + gap

    put(text('Vistrel sample page', SANS_BOLD, 30), gap=20)
    put(text('A4 at 300 dots per inch, 2480 × 3508 pixels, one bit per pixel', SANS, 12), gap=40)
    page.rect(MARGIN, y, WIDTH - MARGIN - 1, y + 5)
    y += 70

    put(text('Reading at a reduced size', SANS_BOLD, 16), gap=30)
    put(text(INTRO, SERIF, 12), gap=60)
    for font, points, words in PARAGRAPHS:
        put(text(words, font, points), gap=45)
    put(text(ZOOM_TABLE, MONO, 10), gap=80)

    put(text('Line art', SANS_BOLD, 16), gap=40)
    panel, gap = 460, (CONTENT - 4 * 460) // 3
    labels = ['grid, lines 1 and 3 px', 'circles, 2 px', 'hatching, 1 px', 'star of 36 wedges']
    x = [MARGIN + k * (panel + gap) for k in range(4)]
    grid(page, x[0], y, panel, 20)
    circles(page, x[1], y, panel, 20, 2)
    hatches(page, x[2], y, panel)
    star(page, x[3], y, panel, 36)
    y += panel + 24
    label_height = 0
    for k, label in enumerate(labels):
        bitmap = text(label, SANS, 8, panel)
        page.blit(x[k], y, bitmap)
        label_height = max(label_height, bitmap[1])
    y += label_height + 80

    put(text('Resolution chart: bars and gaps of 1, 2, 3, 4 and 6 pixels', SANS_BOLD, 12), gap=40)
    gx, length = MARGIN, 240
    for width in (1, 2, 3, 4, 6):
        end = bars(page, gx, y, width, length)
        page.blit(gx, y + length + 20, text(f'{width} px', SANS, 8, end - gx))
        gx = end + 70
    y += length + 140

    put(text('The page was drawn by tools/make_sample.py. Its background is white, so a reduction '
             'shows a white sheet with grey text, as on paper.', SERIF, 9))
    if y > HEIGHT - MARGIN:
        raise SystemExit(f'make_sample.py: the content runs to row {y}, past the bottom margin')
    return page


def bmp(page):
    """The page as a .bmp: bottom row first, rows padded to 4 bytes, set bits
    white (colour 1), so the black pixels are the clear ones."""
    stride = (WIDTH + 31) // 32 * 4
    pad = bytes(stride - (WIDTH + 7) // 8)
    bits = b''.join((~row & FULL).to_bytes((WIDTH + 7) // 8, 'big') + pad for row in reversed(page.rows))
    offset = 14 + 40 + 2 * 4
    per_metre = round(DPI / 0.0254)
    return (struct.pack('<2sIHHI', b'BM', offset + len(bits), 0, 0, offset)
            + struct.pack('<IiiHHIIiiII', 40, WIDTH, HEIGHT, 1, 1, 0, len(bits),
                          per_metre, per_metre, 0, 0)
            + bytes((0, 0, 0, 0, 255, 255, 255, 0))   # black, then white
            + bits)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--out', default=os.path.join(here, '..', 'samples', 'page.bmp'))
    out = os.path.normpath(parser.parse_args().out)
    data = bmp(draw())
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, 'wb') as f:
        f.write(data)
    print(f'{out}: {len(data)} bytes')


if __name__ == '__main__':
    main()
