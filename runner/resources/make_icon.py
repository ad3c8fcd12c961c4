#!/usr/bin/env python3
"""Builds app_icon.ico from the application's 256-pixel PNG icon.

The icon group holds ten images: 256 x 256 at 32 bits per pixel (stored as
PNG), and 48, 32 and 16 pixels at 4, 8 and 32 bits per pixel each.
Usage: make_icon.py <icon.png> <out.ico>
"""
import struct
import sys
import zlib


def read_png_rgba(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG file")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace != 0:
                raise SystemExit("expected 8-bit RGBA without interlacing")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    pixels = [[tuple(r[x * 4:x * 4 + 4]) for x in range(width)] for r in rows]
    return width, height, pixels, data


def downscale(pixels, size, target):
    """Area average over premultiplied alpha."""
    out = []
    for ty in range(target):
        y0, y1 = ty * size // target, (ty + 1) * size // target
        row = []
        for tx in range(target):
            x0, x1 = tx * size // target, (tx + 1) * size // target
            r = g = b = a = 0
            n = (y1 - y0) * (x1 - x0)
            for y in range(y0, y1):
                for x in range(x0, x1):
                    pr, pg, pb, pa = pixels[y][x]
                    r += pr * pa
                    g += pg * pa
                    b += pb * pa
                    a += pa
            if a:
                row.append((r // a, g // a, b // a, a // n))
            else:
                row.append((0, 0, 0, 0))
        out.append(row)
    return out


VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
         (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def palette256():
    steps = [0, 51, 102, 153, 204, 255]
    pal = [(r, g, b) for r in steps for g in steps for b in steps]
    pal += [(v * 255 // 41, v * 255 // 41, v * 255 // 41) for v in range(1, 41)]
    return pal


def nearest(palette, colour):
    r, g, b = colour
    return min(range(len(palette)),
               key=lambda i: (palette[i][0] - r) ** 2 + (palette[i][1] - g) ** 2 + (palette[i][2] - b) ** 2)


def dib(pixels, size, bpp):
    """A BITMAPINFOHEADER image with its colour table, pixels and AND mask."""
    palette = VGA16 if bpp == 4 else palette256() if bpp == 8 else []
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0, 0, 0, 0, len(palette), 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    cache = {}
    xor = b""
    for row in reversed(pixels):
        line = bytearray()
        if bpp == 32:
            for r, g, b, a in row:
                line += bytes((b, g, r, a))
        else:
            idx = []
            for r, g, b, a in row:
                if a < 128:
                    idx.append(0)
                else:
                    key = (r, g, b)
                    if key not in cache:
                        cache[key] = nearest(palette, key)
                    idx.append(cache[key])
            if bpp == 8:
                line += bytes(idx)
            else:
                for i in range(0, len(idx), 2):
                    line.append((idx[i] << 4) | (idx[i + 1] if i + 1 < len(idx) else 0))
        line += b"\0" * (-len(line) % 4)
        xor += bytes(line)
    mask = b""
    for row in reversed(pixels):
        bits = bytearray((size + 7) // 8)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        bits += b"\0" * (-len(bits) % 4)
        mask += bytes(bits)
    return header + table + xor + mask


def main():
    width, height, pixels, png = read_png_rgba(sys.argv[1])
    if width != 256 or height != 256:
        raise SystemExit("expected a 256 x 256 icon")
    images = [(256, 32, png)]
    for size in (48, 32, 16):
        small = downscale(pixels, 256, size)
        for bpp in (4, 8, 32):
            images.append((size, bpp, dib(small, size, bpp)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bpp, blob in images:
        colours = 16 if bpp == 4 else 0
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bpp, len(blob), offset)
        offset += len(blob)
    out += b"".join(blob for _, _, blob in images)
    open(sys.argv[2], "wb").write(out)


if __name__ == "__main__":
    main()
