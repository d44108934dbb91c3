#!/usr/bin/env python3
"""Writes a favourites file of N screenshot-like 4K pictures (PNG, a few hundred kB each) to the given path:
   make-favourites.py N path"""
import base64
import json
import struct
import sys
import uuid
import zlib

WIDTH, HEIGHT = 3840, 2160


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def screenshot(seed):
    # A flat colour per seed with a row of scattered pixels every 32nd line, as bench/ScreenshotPng.h draws.
    flat = bytes([(seed * 37) % 256, 120, 200]) * WIDTH
    rows = []
    for y in range(HEIGHT):
        if y % 32 == 0:
            row = bytearray(flat)
            for x in range(0, WIDTH, 3):
                value = (x * y * (seed + 1)) & 0xFFFFFF
                row[3 * x:3 * x + 3] = value.to_bytes(3, "big")
            rows.append(b"\0" + bytes(row))
        else:
            rows.append(b"\0" + flat)
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) +
            chunk(b"IEND", b""))


def main():
    count, path = int(sys.argv[1]), sys.argv[2]
    favourites = [{"id": str(uuid.uuid4()).upper(),
                   "item": {"image": {"_0": base64.b64encode(screenshot(seed)).decode("ascii")}},
                   "date": 700000000 + seed} for seed in range(count)]
    with open(path, "w") as out:
        json.dump(favourites, out, separators=(",", ":"))


main()
