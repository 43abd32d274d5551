#!/usr/bin/env python3
"""Prints the target path, the arguments and the working folder of a Windows shortcut (.lnk),
one a line, as its shell link format holds them."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
if struct.unpack_from("<I", data, 0)[0] != 0x4C:
    raise SystemExit("not a shell link")
flags = struct.unpack_from("<I", data, 0x14)[0]
pos = 0x4C
if flags & 0x1:  # a target ID list
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
target = ""
if flags & 0x2:  # link info: the local path
    size, _, lflags, _, base = struct.unpack_from("<IIIII", data, pos)
    if lflags & 0x1:
        end = data.index(b"\0", pos + base)
        target = data[pos + base:end].decode("mbcs" if sys.platform == "win32" else "latin-1")
    pos += size
strings = {}
unicode = bool(flags & 0x80)
for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "arguments"), (0x40, "icon")):
    if flags & bit:
        count = struct.unpack_from("<H", data, pos)[0]
        pos += 2
        width = 2 if unicode else 1
        raw = data[pos:pos + count * width]
        strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
        pos += count * width
print(target)
print(strings.get("arguments", ""))
print(strings.get("workdir", ""))
