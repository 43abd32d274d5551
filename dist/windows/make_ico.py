#!/usr/bin/env python3
"""Packs PNG images into one Windows icon file (.ico), each image stored as PNG, which Windows
reads since Vista.  make_ico.py OUT.ico IMAGE.png...  (each image square, at most 256 pixels)"""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise SystemExit("not a PNG image")
    return struct.unpack(">II", data[16:24])


def main():
    out, images = sys.argv[1], [open(p, "rb").read() for p in sys.argv[2:]]
    if not images:
        raise SystemExit("usage: make_ico.py OUT.ico IMAGE.png...")
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for data in images:
        width, height = png_size(data)
        if width != height or width > 256:
            raise SystemExit("an icon image is square and at most 256 pixels")
        # 0 stands for 256 in the directory.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + b"".join(images))


if __name__ == "__main__":
    main()
