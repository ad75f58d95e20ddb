#!/usr/bin/env python3
"""Draws Vistrel's pictures and writes them in the forms the program keeps.

  resources/toolbar.bmp        bitmap 128: nine 16 x 15 toolbar images, 4 bits per pixel
  resources/vistrel.ico        icon group 128: the application, 32 x 32 and 16 x 16
  resources/document.ico       icon group 129: a document page, 32 x 32 and 16 x 16
  resources/icons/vistrel-N.png  the application icon for the desktop, N = 16 ... 256

Every picture uses the standard 16-colour palette. The toolbar images are
drawn pixel by pixel; the icons are described as shapes on a 32-unit grid and
drawn anew at each size, so that every size is sharp. Standard library only.

    python3 tools/make_pictures.py [--out DIR]    (DIR defaults to resources/)
"""

import argparse
import math
import os
import struct
import zlib

# The standard 16-colour palette, in index order, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# One letter per palette index for the pixel drawings below.
INK = {
    'k': 0,   # black
    'r': 1,   # maroon
    'g': 2,   # green
    'o': 3,   # olive
    'n': 4,   # navy
    'p': 5,   # purple
    't': 6,   # teal
    '.': 7,   # light grey: the toolbar's background
    'd': 8,   # grey
    'R': 9,   # red
    'G': 10,  # lime
    'Y': 11,  # yellow
    'B': 12,  # blue
    'M': 13,  # magenta
    'C': 14,  # cyan
    'w': 15,  # white
}
BACKGROUND = INK['.']
BLACK, GREY, WHITE = INK['k'], INK['d'], INK['w']

# ---------------------------------------------------------------------------
# Canvas: rows of palette indices, top row first.


def canvas(width, height, fill):
    return [[fill] * width for _ in range(height)]


def from_rows(rows):
    assert all(len(r) == len(rows[0]) for r in rows), rows
    return [[INK[c] for c in r] for r in rows]


def fill_rect(img, x0, y0, x1, y1, ink):
    """Fills x0..x1, y0..y1 inclusive."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = ink


def hline(img, x0, x1, y, ink):
    fill_rect(img, x0, y, x1, y, ink)


def vline(img, x, y0, y1, ink):
    fill_rect(img, x, y0, x, y1, ink)


def page(img, x, y, w, h, fold, lines=(), line_ink=None, line_step=2):
    """A sheet with its top right corner folded over by `fold` pixels.

    `lines` are the lengths of the text lines, the first one `fold` + 2 rows
    below the top edge, one every `line_step` rows."""
    right, bottom = x + w - 1, y + h - 1
    corner = right - fold
    for yy in range(y, bottom + 1):
        # The cut runs diagonally from (corner, y) to (right, y + fold).
        edge = right if yy >= y + fold else corner + (yy - y)
        for xx in range(x, edge + 1):
            img[yy][xx] = WHITE
        img[yy][x] = BLACK
        img[yy][edge] = BLACK
    hline(img, x, corner, y, BLACK)
    hline(img, x, right, bottom, BLACK)
    # The folded-over flap: its two straight edges.
    vline(img, corner, y, y + fold, BLACK)
    hline(img, corner, right, y + fold, BLACK)
    ink = BLACK if line_ink is None else line_ink
    for i, length in enumerate(lines):
        yy = y + fold + 2 + i * line_step
        if yy < bottom:
            hline(img, x + 2, x + 1 + length, yy, ink)


# ---------------------------------------------------------------------------
# The toolbar images, 16 x 15 each, in the order the toolbar hands them out.

TB_W, TB_H = 16, 15


def tb_new():
    img = canvas(TB_W, TB_H, BACKGROUND)
    page(img, 3, 1, 10, 13, 3)
    return img


def tb_open():
    return from_rows([
        "................",
        "................",
        "................",
        ".kkkk...........",
        "kooook..........",
        "kooooookkkkk....",
        "koooooooooook...",
        "koookkkkkkkkkkkk",
        "kookYYYYYYYYYYk.",
        "kokYYYYYYYYYYk..",
        "kkYYYYYYYYYYk...",
        "kYYYYYYYYYYk....",
        "kkkkkkkkkkk.....",
        "................",
        "................",
    ])


def tb_save():
    return from_rows([
        "................",
        ".kkkkkkkkkkkk...",
        ".knwwwwwwwwwnk..",
        ".knwwwwwwwwwnk..",
        ".knwddddddwwnk..",
        ".knwwwwwwwwwnk..",
        ".knwddddwwwwnk..",
        ".knwwwwwwwwwnk..",
        ".knnnnnnnnnnnk..",
        ".knnnddddddnnk..",
        ".knnndkkddddnk..",
        ".knnndkkddddnk..",
        ".knnnddddddnnk..",
        ".kkkkkkkkkkkkk..",
        "................",
    ])


def tb_empty():
    return canvas(TB_W, TB_H, BACKGROUND)


def tb_cut():
    return from_rows([
        "................",
        "....k......k....",
        "....kk....kk....",
        ".....k....k.....",
        ".....kk..kk.....",
        "......k..k......",
        "......kkkk......",
        ".......kk.......",
        "......kkkk......",
        "......n..n......",
        "..nnnn....nnnn..",
        ".n...n....n...n.",
        ".n...n....n...n.",
        ".n...n....n...n.",
        "..nnn......nnn..",
    ])


def tb_copy():
    img = canvas(TB_W, TB_H, BACKGROUND)
    page(img, 1, 1, 9, 10, 2, lines=(4, 3, 4), line_ink=INK['n'])
    page(img, 6, 4, 9, 10, 2, lines=(4, 5, 3, 5), line_ink=INK['n'])
    return img


def tb_paste():
    img = canvas(TB_W, TB_H, BACKGROUND)
    # The board, then the clip holding it at the top.
    fill_rect(img, 1, 2, 11, 13, INK['o'])
    hline(img, 1, 11, 2, BLACK)
    hline(img, 1, 11, 13, BLACK)
    vline(img, 1, 2, 13, BLACK)
    vline(img, 11, 2, 13, BLACK)
    fill_rect(img, 4, 1, 8, 3, GREY)
    hline(img, 4, 8, 1, BLACK)
    hline(img, 4, 8, 3, BLACK)
    vline(img, 4, 1, 3, BLACK)
    vline(img, 8, 1, 3, BLACK)
    hline(img, 5, 7, 2, WHITE)
    # The page laid on it.
    page(img, 6, 5, 9, 10, 2, lines=(4, 5, 3), line_ink=INK['n'])
    return img


def tb_print():
    return from_rows([
        "................",
        "....kkkkkkk.....",
        "....kwwwwwk.....",
        "....kwkkkwk.....",
        "....kwwwwwk.....",
        "..kkkkkkkkkkk...",
        ".kwwwwwwwwwwwk..",
        ".kdddddddddGdk..",
        ".kdddddddddddk..",
        ".kkkkkkkkkkkkk..",
        "..kwwwwwwwwwk...",
        "..kwkkkkkkkwk...",
        "..kwwwwwwwwwk...",
        "..kkkkkkkkkkk...",
        "................",
    ])


def tb_about():
    return from_rows([
        "................",
        "......nnnn......",
        ".....nBBBBn.....",
        "....nBnnnnBn....",
        "....nBn..nBn....",
        "....nnn..nBn....",
        ".........nBn....",
        "........nBn.....",
        ".......nBn......",
        ".......nBn......",
        ".......nnn......",
        "................",
        ".......nnn......",
        ".......nBn......",
        ".......nnn......",
    ])


TOOLBAR_IMAGES = [tb_new, tb_open, tb_save, tb_empty, tb_cut, tb_copy, tb_paste, tb_print, tb_about]

# ---------------------------------------------------------------------------
# Icons: shapes on a 32-unit grid, drawn at any size.


class Shape:
    """A region in grid units with one palette index (or an RGB for PNGs)."""

    def __init__(self, ink, inside):
        self.ink = ink
        self.inside = inside  # (x, y) in grid units -> bool


def rect_shape(ink, x0, y0, x1, y1):
    return Shape(ink, lambda x, y: x0 <= x < x1 and y0 <= y < y1)


def disc_shape(ink, cx, cy, r):
    return Shape(ink, lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 < r * r)


def segment_shape(ink, ax, ay, bx, by, half_width):
    """A thick line from a to b with square ends."""
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length

    def inside(x, y):
        along = (x - ax) * ux + (y - ay) * uy
        across = -(x - ax) * uy + (y - ay) * ux
        return 0 <= along <= length and abs(across) <= half_width
    return Shape(ink, inside)


def checker_shape(dark, x0, y0, x1, y1, cell):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        return (int((x - x0) // cell) + int((y - y0) // cell)) % 2 == 0
    return Shape(dark, inside)


def application_icon_shapes(size):
    """A magnifier over a black and white checker, which it shows grey: the
    picture is a two-colour bitmap and the lens its grey reduction. Edges lie
    on even units, so that they fall between pixels at 16, 32, 48 and 64.
    A white ring keeps the rim apart from the black squares; at 16 pixels,
    where a unit is half a pixel, the rim is one plain ring."""
    cx, cy = 13.0, 13.0
    shapes = [
        rect_shape(BLACK, 0, 0, 28, 28),          # the checker's frame
        rect_shape(WHITE, 2, 2, 26, 26),
        checker_shape(BLACK, 2, 2, 26, 26, 4),
        segment_shape(BLACK, 19.0, 19.0, 31.0, 31.0, 3.4),  # the handle
        segment_shape(INK['r'], 20.5, 20.5, 29.6, 29.6, 1.9),
    ]
    if size < 32:
        shapes += [
            disc_shape(WHITE, cx, cy, 9.8),
            disc_shape(INK['n'], cx, cy, 8.2),
            disc_shape(GREY, cx, cy, 6.2),
        ]
    else:
        shapes += [
            disc_shape(WHITE, cx, cy, 10.6),
            disc_shape(BLACK, cx, cy, 9.8),
            disc_shape(INK['n'], cx, cy, 8.8),
            disc_shape(BLACK, cx, cy, 7.0),
            disc_shape(GREY, cx, cy, 6.2),        # the lens: the average of the checker
        ]
    shapes.append(Shape(WHITE, lambda x, y: 3.2 < math.hypot(x - cx, y - cy) < 4.6
                        and x - cx < -1.0 and y - cy < -1.0))  # a glint on the glass
    return shapes


def document_icon(size):
    """A page with lines of text and a folded corner, drawn for 32 or 16."""
    img = canvas(size, size, None)
    if size == 32:
        page(img, 5, 1, 22, 30, 7, lines=(14, 16, 12, 16, 15, 9, 16, 13, 16, 11),
             line_ink=INK['n'])
    else:
        page(img, 2, 0, 12, 16, 4, lines=(6, 8, 5, 8, 7), line_ink=INK['n'])
    return img


def render_indexed(shapes, size):
    """Samples each pixel's centre: no blending, so every pixel is one of the
    16 colours. Pixels outside every shape are None (transparent)."""
    img = canvas(size, size, None)
    scale = 32.0 / size
    for py in range(size):
        for px in range(size):
            x, y = (px + 0.5) * scale, (py + 0.5) * scale
            for shape in shapes:
                if shape.inside(x, y):
                    img[py][px] = shape.ink
    return img


def render_rgba(shapes, size, samples):
    """Averages samples x samples points per pixel: smooth edges at the larger
    sizes, where a single sample per pixel would show steps."""
    scale = 32.0 / size
    out = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    ink = None
                    for shape in shapes:
                        if shape.inside(x, y):
                            ink = shape.ink
                    if ink is not None:
                        cr, cg, cb = PALETTE[ink]
                        r += cr
                        g += cg
                        b += cb
                        a += 1
            n = samples * samples
            if a:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row.append((0, 0, 0, 0))
        out.append(row)
    return out


def indexed_to_rgba(img):
    return [[(0, 0, 0, 0) if i is None else PALETTE[i] + (255,) for i in row] for row in img]


# ---------------------------------------------------------------------------
# File forms.


def palette_bytes():
    return b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)


def pack_4bpp_rows(img, transparent=BLACK):
    """Bottom row first, two pixels a byte (left one high), rows padded to 4 bytes."""
    width = len(img[0])
    stride = (width * 4 + 31) // 32 * 4
    data = bytearray()
    for row in reversed(img):
        line = bytearray(stride)
        for x, i in enumerate(row):
            i = transparent if i is None else i
            line[x // 2] |= i << (4 if x % 2 == 0 else 0)
        data += line
    return bytes(data)


def pack_mask_rows(img):
    """The AND mask: 1 where the screen shows through, bottom row first."""
    width = len(img[0])
    stride = (width + 31) // 32 * 4
    data = bytearray()
    for row in reversed(img):
        line = bytearray(stride)
        for x, i in enumerate(row):
            if i is None:
                line[x // 8] |= 0x80 >> (x % 8)
        data += line
    return bytes(data)


def info_header(width, height, bits, size_image, colours=0):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, size_image, 0, 0, colours, 0)


def bmp_4bpp(img):
    width, height = len(img[0]), len(img)
    bits = pack_4bpp_rows(img)
    offset = 14 + 40 + 16 * 4
    header = struct.pack('<2sIHHI', b'BM', offset + len(bits), 0, 0, offset)
    return header + info_header(width, height, 4, len(bits)) + palette_bytes() + bits


def ico(images):
    """An icon file: a directory, then each image as a header of twice its
    height (colour bits and mask), the palette, the colour bits, the mask."""
    bodies = []
    for img in images:
        size = len(img)
        xor, mask = pack_4bpp_rows(img), pack_mask_rows(img)
        bodies.append(info_header(size, 2 * size, 4, len(xor) + len(mask))
                      + palette_bytes() + xor + mask)
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for img, body in zip(images, bodies):
        size = len(img)
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(body), offset)
        offset += len(body)
    return out + b''.join(bodies)


def png(rgba):
    height, width = len(rgba), len(rgba[0])
    raw = b''.join(b'\0' + b''.join(bytes(p) for p in row) for row in rgba)

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9))
            + chunk(b'IEND', b''))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    print(f'{path}: {len(data)} bytes')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--out', default=os.path.join(here, '..', 'resources'))
    out = os.path.normpath(parser.parse_args().out)

    strip = canvas(TB_W * len(TOOLBAR_IMAGES), TB_H, BACKGROUND)
    for n, draw in enumerate(TOOLBAR_IMAGES):
        img = draw()
        assert len(img) == TB_H and all(len(r) == TB_W for r in img), draw.__name__
        for y in range(TB_H):
            strip[y][TB_W * n:TB_W * (n + 1)] = img[y]
    write(os.path.join(out, 'toolbar.bmp'), bmp_4bpp(strip))

    app = {size: render_indexed(application_icon_shapes(size), size) for size in (32, 16)}
    write(os.path.join(out, 'vistrel.ico'), ico([app[32], app[16]]))
    write(os.path.join(out, 'document.ico'), ico([document_icon(32), document_icon(16)]))

    for size in (16, 32, 48, 64, 128, 256):
        # The two small sizes are the icon's own pixels; from 48 up the shapes
        # are drawn with smoothed edges.
        rgba = indexed_to_rgba(app[size]) if size in app else render_rgba(application_icon_shapes(size), size, 4)
        write(os.path.join(out, 'icons', f'vistrel-{size}.png'), png(rgba))


if __name__ == '__main__':
    main()
