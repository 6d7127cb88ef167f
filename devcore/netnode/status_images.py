#!/usr/bin/env python3
"""Writes status_images.cpp: the two pictures of the plug-in's status page, a
GIF and a baseline JPEG of a ring mark, drawn and encoded here so that the
page carries nothing but our own bytes. Run it from this folder; with a
folder argument it also writes the two files there, for viewing."""

import struct
import sys

SIZE = 64


def ring(x, y, size):
    """1 inside the ring mark with its tail, else 0."""
    c = (size - 1) / 2
    r2 = (x - c) ** 2 + (y - c) ** 2
    outer, inner = (size * 0.45) ** 2, (size * 0.28) ** 2
    tail = x > c and y > c and abs((x - c) - (y - c)) < size * 0.06
    return 1 if inner <= r2 <= outer or (tail and r2 <= (size * 0.5) ** 2) else 0


def lzw(pixels, min_size):
    """GIF variable-width LZW, least significant bit first."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, acc, bits = bytearray(), 0, 0
    width = min_size + 1

    def put(code):
        nonlocal acc, bits
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8

    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    put(clear)
    run = ()
    for p in pixels:
        grown = run + (p,)
        if grown in table:
            run = grown
            continue
        put(table[run])
        if next_code < 4096:
            table[grown] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            put(clear)
            table = {(i,): i for i in range(clear)}
            next_code, width = end + 1, min_size + 1
        run = (p,)
    put(table[run])
    put(end)
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif():
    pixels = [ring(x, y, SIZE) for y in range(SIZE) for x in range(SIZE)]
    palette = bytes([255, 255, 255, 0x1F, 0x4E, 0x8C, 0, 0, 0, 0, 0, 0])
    head = b"GIF89a" + struct.pack("<HHBBB", SIZE, SIZE, 0x81, 0, 0) + palette
    image = b"," + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
    data = lzw(pixels, 2)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                      for i in range(0, len(data), 255))
    return head + image + bytes([2]) + blocks + b"\x00;"


class BitWriter:
    def __init__(self):
        self.out, self.acc, self.bits = bytearray(), 0, 0

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.bits += 1
            if self.bits == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)  # stuffed
                self.acc, self.bits = 0, 0

    def flush(self):
        if self.bits:
            self.put((1 << (8 - self.bits)) - 1, 8 - self.bits)
        return bytes(self.out)


def huffman_codes(counts, symbols):
    codes, code, k = {}, 0, 0
    for length, n in enumerate(counts, 1):
        for _ in range(n):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def jpeg():
    """Grey levels constant over each 8 x 8 block: only DC coefficients."""
    blocks = SIZE // 8
    dc_counts = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
    dc_symbols = list(range(12))
    ac_counts = [0, 2] + [0] * 14
    ac_symbols = [0x00, 0xF0]  # end of block, sixteen zeros
    dc = huffman_codes(dc_counts, dc_symbols)
    ac = huffman_codes(ac_counts, ac_symbols)
    w, previous = BitWriter(), 0
    for by in range(blocks):
        for bx in range(blocks):
            ink = sum(ring(bx * 8 + x, by * 8 + y, SIZE) for y in range(8) for x in range(8))
            level = 255 - ink * 200 // 64
            value = level - 128  # quantised with 8 everywhere: DC / 8 is the mean
            diff, previous = value - previous, value
            size = abs(diff).bit_length()
            w.put(*dc[size])
            if size:
                w.put(diff if diff > 0 else diff + (1 << size) - 1, size)
            w.put(*ac[0x00])
    scan = w.flush()

    def segment(marker, body):
        return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body

    return (b"\xFF\xD8"
            + segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
            + segment(0xDB, b"\x00" + bytes([8] * 64))
            + segment(0xC0, struct.pack(">BHHB", 8, SIZE, SIZE, 1) + b"\x01\x11\x00")
            + segment(0xC4, b"\x00" + bytes(dc_counts) + bytes(dc_symbols))
            + segment(0xC4, b"\x10" + bytes(ac_counts) + bytes(ac_symbols))
            + segment(0xDA, b"\x01\x01\x00\x00\x3F\x00")
            + scan + b"\xFF\xD9")


def array(name, data):
    rows = [", ".join(f"0x{b:02x}" for b in data[i:i + 12]) for i in range(0, len(data), 12)]
    body = ",\n    ".join(rows)
    return (f"const uint8_t {name}_bytes[] = {{\n    {body}}};\n"
            f"const std::span<const uint8_t> {name}{{{name}_bytes}};\n")


def main():
    g, j = gif(), jpeg()
    with open("status_images.cpp", "w") as f:
        f.write("// Written by status_images.py; edit that, not this.\n"
                "#include \"devcore/netnode/status_images.h\"\n\n"
                "namespace qardoa::devcore::netnode {\n\n"
                + array("status_gif", g) + "\n" + array("status_jpeg", j)
                + "\n}  // namespace qardoa::devcore::netnode\n")
    if len(sys.argv) > 1:
        for name, data in (("orvex.gif", g), ("qardo.jpg", j)):
            with open(f"{sys.argv[1]}/{name}", "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
