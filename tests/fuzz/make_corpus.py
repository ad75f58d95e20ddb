#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into tests/fuzz/corpus/<target>/.

Small valid and broken inputs, one file each; run it again after changing it
(the files are committed). Usage: tests/fuzz/make_corpus.py
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def stride(width, bits):
    return (bits * max(width, 0) + 31) // 32 * 4


def info_header(width, height, bits, compression=0, size_image=0, clr_used=0, header_size=40):
    head = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, size_image, 2835, 2835,
                       clr_used, 0)
    if header_size != 40:
        head = struct.pack("<I", header_size) + head[4:] + bytes(max(0, header_size - 40))
    return head


def core_header(width, height, bits):
    return struct.pack("<IHHHH", 12, width, height, 1, bits)


def quads(colours):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)


def triples(colours):
    return b"".join(struct.pack("<BBB", b, g, r) for (r, g, b) in colours)


BW = [(0, 0, 0), (255, 255, 255)]


def pattern(n, seed=7):
    out = bytearray()
    state = seed
    for _ in range(n):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out.append((state >> 16) & 0xFF)
    return bytes(out)


def two_colour_rows(width, height, bits, seed=3):
    """Rows of a picture of indexes 0 and 1 at 1, 4 or 8 bits per pixel."""
    s = stride(width, bits)
    noise = pattern(width * abs(height), seed)
    rows = bytearray()
    for y in range(abs(height)):
        row = bytearray(s)
        for x in range(width):
            v = noise[y * width + x] & 1
            bit = x * bits
            row[bit // 8] |= (v << (8 - bits - bit % 8)) if bits < 8 else v
        rows += row
    return bytes(rows)


def bmp(content, off_bits=None, signature=b"BM", file_size=None):
    size = 14 + len(content) if file_size is None else file_size
    off = 62 if off_bits is None else off_bits
    return signature + struct.pack("<IHHI", size, 0, 0, off) + content


def open_corpus():
    c = {}
    c["info1-8x8"] = bmp(info_header(8, 8, 1) + quads(BW) + two_colour_rows(8, 8, 1))
    c["info1-33x5-clrused2"] = bmp(info_header(33, 5, 1, clr_used=2) + quads(BW) + two_colour_rows(33, 5, 1))
    c["info1-127x3-wb"] = bmp(info_header(127, 3, 1) + quads(BW[::-1]) + two_colour_rows(127, 3, 1))
    c["info1-1x70"] = bmp(info_header(1, 70, 1) + quads(BW) + two_colour_rows(1, 70, 1))
    c["info1-topdown"] = bmp(info_header(20, -6, 1) + quads(BW) + two_colour_rows(20, 6, 1))
    c["info1-trailing"] = bmp(info_header(9, 4, 1) + quads(BW) + two_colour_rows(9, 4, 1) + b"\xAB" * 40)
    c["core1-17x9"] = bmp(core_header(17, 9, 1) + triples(BW) + two_colour_rows(17, 9, 1), 32)
    c["info4-two-colours"] = bmp(info_header(13, 5, 4, clr_used=2) + quads(BW) + two_colour_rows(13, 5, 4))
    c["info8-two-colours-topdown"] = bmp(info_header(11, -4, 8, clr_used=2) + quads(BW) +
                                         two_colour_rows(11, 4, 8))
    c["header108-1bit"] = bmp(info_header(10, 3, 1, header_size=108) + quads(BW) + two_colour_rows(10, 3, 1))
    c["header124-4bit"] = bmp(info_header(10, 3, 4, clr_used=2, header_size=124) + quads(BW) +
                              two_colour_rows(10, 3, 4))
    c["header64-1bit-huffman"] = bmp(info_header(10, 3, 1, compression=3, header_size=64) + quads(BW) +
                                     two_colour_rows(10, 3, 1))
    # Refused ones.
    c["info1-clrused1"] = bmp(info_header(8, 2, 1, clr_used=1) + quads(BW[:1]) + two_colour_rows(8, 2, 1))
    c["info1-clrused65538"] = bmp(info_header(8, 2, 1, clr_used=65538) + quads(BW) + two_colour_rows(8, 2, 1))
    c["info8-index2"] = bmp(info_header(4, 1, 8, clr_used=2) + quads(BW) + bytes([0, 1, 2, 1]))
    c["info24"] = bmp(info_header(3, 2, 24) + pattern(stride(3, 24) * 2))
    c["info4-16colours"] = bmp(info_header(5, 2, 4) + quads([(i * 16, i * 16, i * 16) for i in range(16)]) +
                               pattern(8))
    c["info1-rows-short"] = bmp(info_header(64, 64, 1) + quads(BW) + pattern(100))
    c["info1-negative-width"] = bmp(info_header(-8, 2, 1) + quads(BW) + pattern(8))
    c["info1-zero-height"] = bmp(info_header(8, 0, 1) + quads(BW))
    c["info1-rle8"] = bmp(info_header(8, 2, 1, compression=1, size_image=4) + quads(BW) + b"\x02\x00\x00\x01")
    c["info1-bitcount30000"] = bmp(info_header(8, 2, 30000, clr_used=2) + quads(BW) + pattern(8))
    c["info1-huge-claims"] = bmp(info_header(0x7FFFFFFF, 0x7FFFFFFF, 1) + quads(BW) + pattern(16))
    c["info1-int-min-height"] = bmp(info_header(8, -0x80000000, 1) + quads(BW) + pattern(16))
    c["core1-65535-square-short"] = bmp(core_header(65535, 65535, 1) + triples(BW) + pattern(64), 32)
    c["core8"] = bmp(core_header(4, 2, 8) + triples([(i, i, i) for i in range(256)]) + pattern(8))
    c["header16-os2v2"] = bmp(info_header(8, 2, 1, header_size=16)[:16] + quads(BW) + pattern(8))
    c["header0"] = bmp(struct.pack("<I", 0) + pattern(60))
    c["header124-cut"] = bmp(info_header(8, 2, 1, header_size=124)[:60])
    c["only-file-header"] = bmp(b"")
    c["bm-and-two-bytes"] = b"BM\x00\x00"
    c["mb-signature"] = bmp(info_header(8, 8, 1) + quads(BW) + two_colour_rows(8, 8, 1), signature=b"MB")
    c["empty"] = b""
    return c


def rotate_input(width, height, bits, angle, fill, table=b"", pixels=b"", compression=0, clr_used=0):
    head = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 0, 0, clr_used, 0)
    return head + struct.pack("<fI", angle, fill) + table + pixels


def rotate_corpus():
    c = {}
    grey = lambda n: quads([(i * 255 // max(n - 1, 1),) * 3 for i in range(n)])
    c["1bit-16x8-quarter-white"] = rotate_input(16, 8, 1, math.pi / 2, 0x00FFFFFF, grey(2), pattern(32))
    c["1bit-100x50-3quarters"] = rotate_input(100, 50, 1, 3 * math.pi / 4, 0, grey(2), pattern(16 * 50))
    c["4bit-9x7-half"] = rotate_input(9, 7, 4, math.pi, 0x00808080, grey(16), pattern(8 * 7))
    c["8bit-5x5-small-angle"] = rotate_input(5, 5, 8, 0.1, 0x00FFFFFF, grey(256), pattern(40))
    c["8bit-clrused3"] = rotate_input(6, 4, 8, -math.pi / 2, 0x00030303, grey(3), pattern(32), clr_used=3)
    c["16bit-bitfields-565"] = rotate_input(7, 3, 16, 1.0, 0x000080FF,
                                            struct.pack("<III", 0xF800, 0x07E0, 0x001F), pattern(48),
                                            compression=3)
    c["16bit-rgb"] = rotate_input(7, 3, 16, 2.0, 0x000080FF, b"", pattern(48))
    c["24bit-angle0"] = rotate_input(5, 4, 24, 0.0, 0x00030201, b"", pattern(64))
    c["32bit-bitfields"] = rotate_input(4, 4, 32, -1.0, 0x00112233, struct.pack("<III", 0xFF0000, 0xFF00, 0xFF),
                                        pattern(64), compression=3)
    c["2bit"] = rotate_input(8, 3, 2, 0.5, 0, grey(4), pattern(12))
    c["zero-width"] = rotate_input(0, 5, 8, 0.7, 0, grey(256))
    c["negative-height"] = rotate_input(4, -4, 8, 0.7, 0, grey(256), pattern(16))
    c["rle8"] = rotate_input(4, 4, 8, 0.7, 0, grey(256), pattern(16), compression=1)
    c["nan-angle"] = rotate_input(4, 4, 8, float("nan"), 0, grey(256), pattern(16))
    c["core-header"] = b"\x0d" + rotate_input(4, 4, 1, 0.3, 0)[1:]
    # A size field that is neither 40 nor 12 (odd first byte: taken as it is).
    c["size-field-125"] = b"\x7d" + rotate_input(16, 8, 1, 0.6, 0x00FFFFFF, grey(2), pattern(32))[1:]
    # Headers that lie (byte 17: bit 0, the block is as long as the input; bit
    # 1, biClrUsed taken whole): 65,538 colours in a 302-byte block, and 100
    # rows where 10 fit.
    c["lying-clrused-65538"] = rotate_input(8, 8, 1, 0.5, 0, grey(2), pattern(254), compression=0x300,
                                            clr_used=65538)
    c["lying-rows"] = rotate_input(8, 100, 1, 0.5, 0, grey(2), pattern(40), compression=0x100)
    c["lying-table-8bit"] = rotate_input(4, 4, 8, 0.5, 0, grey(2), pattern(16), compression=0x100)
    return c


def zoom_corpus():
    texts = ["100%", "90%", "85%", "75%", "65%", "50%", "35%", "25%", "", "%", "abc", "-50%", "200%",
             " 50 %", "50.5%", "33%", "67%", "0%", "1e2%", "0x10", "inf", "nan", "1e-400", "1e400",
             "0.0000001", "99.99999999999999", "\t+12.5e0", "-0", "." , ".5", "5.", "1" + "0" * 40]
    return {"text%02d" % i: t.encode() for i, t in enumerate(texts)}


def request(path, length=None):
    return b"OPEN" + struct.pack(">I", len(path) if length is None else length) + path


def open_request_corpus():
    # The first byte picks where the bytes are cut into pieces; the rest is what
    # a start sends.
    bodies = [request(b"/p.bmp"), request(b"/pictures/lit\xe9 \xff\n.bmp"), request(b"/" + b"n" * 4094),
              request(b"relative.bmp"), request(b"/a\0b.bmp"), request(b"", 0), request(b"/p.bmp", 0xFFFFFFFF),
              request(b"/p.bmp") + b"more", request(b"/p.bmp")[:6], b"OPE", b"SHOW\0\0\0\1/", b""]
    files = {}
    for i, body in enumerate(bodies):
        files["request%02d" % i] = bytes([(i * 37) & 0xFF]) + body
    return files


def write(target, files):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write("open", open_corpus())
    write("rotate", rotate_corpus())
    write("zoom_text", zoom_corpus())
    write("open_request", open_request_corpus())
