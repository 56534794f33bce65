#!/usr/bin/env python3
"""Writes the small TIFF fixtures of the image tests (run from this folder)."""
import struct

SIZES = {1: 1, 2: 1, 3: 2, 4: 4, 11: 4, 12: 8}
FORMS = {1: 'B', 2: 'B', 3: 'H', 4: 'I', 11: 'f', 12: 'd'}


def tiff(entries, strips, big_endian=False):
    """entries: (tag, type, values); strips: list of bytes (StripOffsets filled here)."""
    e = '>' if big_endian else '<'
    entries = sorted(entries + [(273, 4, [0] * len(strips)), (279, 4, [len(s) for s in strips])])
    n = len(entries)
    data_start = 8 + 2 + 12 * n + 4
    def layout(entries):
        blobs, at = [], data_start
        for tag, typ, values in entries:
            raw = values.encode() + b'\0' if typ == 2 else b''.join(
                struct.pack(e + FORMS[typ], v) for v in values)
            count = len(raw) if typ == 2 else len(values)
            blobs.append((tag, typ, count, raw, at if len(raw) > 4 or typ == 12 else None))
            if len(raw) > 4 or typ == 12:
                at += len(raw) + (len(raw) & 1)
        return blobs, at
    blobs, at = layout(entries)
    offsets = []
    for s in strips:
        offsets.append(at)
        at += len(s)
    entries = [(t, ty, offsets if t == 273 else v) for t, ty, v in entries]
    blobs, _ = layout(entries)
    out = (b'MM' if big_endian else b'II') + struct.pack(e + 'HI', 42, 8) + struct.pack(e + 'H', n)
    tail = b''
    for tag, typ, count, raw, where in blobs:
        out += struct.pack(e + 'HHI', tag, typ, count)
        if where is None:
            out += raw.ljust(4, b'\0')
        else:
            out += struct.pack(e + 'I', where)
            tail += raw + (b'\0' if len(raw) & 1 else b'')
    out += struct.pack(e + 'I', 0) + tail
    for s in strips:
        out += s
    return out


def geo_keys(raster_type):
    keys = [1, 1, 0, 0]
    if raster_type:
        keys = [1, 1, 0, 1, 1025, 0, 1, raster_type]
    return (34735, 3, keys)


def byte_image(raster_type, big_endian=False, orientation=None):
    entries = [(256, 3, [50]), (257, 3, [50]), (258, 3, [8]), (259, 3, [1]), (262, 3, [1]),
               (277, 3, [1]), (278, 3, [50]), (33550, 12, [10.0, 10.0, 0.0]),
               (33922, 12, [0, 0, 0, 100.0, 900.0, 0]), geo_keys(raster_type)]
    if orientation:
        entries.append((274, 3, [orientation]))
    return tiff(entries, [bytes((r * 5 + c) % 256 for r in range(50) for c in range(50))],
                big_endian)


METADATA = ('<GDALMetadata>\n'
            '  <Item name="STATISTICS_MAXIMUM" sample="0">12</Item>\n'
            '  <Item name="STATISTICS_MEAN" sample="0">6.5</Item>\n'
            '  <Item name="STATISTICS_MINIMUM" sample="0">1</Item>\n'
            '  <Item name="STATISTICS_STDDEV" sample="0">3.5</Item>\n'
            '</GDALMetadata>\n')


def float_image(big_endian=False, ties=None, metadata=True):
    """4 columns x 3 rows from the top: 1..12, -9999 at row 1 column 2, NaN at row 2 column 0."""
    e = '>' if big_endian else '<'
    values = [float(i + 1) for i in range(12)]
    values[6] = -9999.0
    values[8] = float('nan')
    rows = [b''.join(struct.pack(e + 'f', v) for v in values[r * 4:r * 4 + 4]) for r in range(3)]
    entries = [(256, 3, [4]), (257, 3, [3]), (258, 3, [32]), (259, 3, [1]), (262, 3, [1]),
               (277, 3, [1]), (278, 3, [2]), (339, 3, [3]),
               (33550, 12, [10.0, 5.0, 0.0]), geo_keys(1), (42113, 2, '-9999')]
    entries.append((33922, 12, ties or [0, 0, 0, 1000.0, 2000.0, 0]))
    if metadata:
        entries.append((42112, 2, METADATA))
    return tiff(entries, [rows[0] + rows[1], rows[2]], big_endian)


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


write('area_le.tif', byte_image(1))
write('area_be.tif', byte_image(1, big_endian=True))
write('point_le.tif', byte_image(2))
write('nokey_le.tif', byte_image(0))
write('orientation3.tif', byte_image(1, orientation=3))
write('float_le.tif', float_image())
write('float_be.tif', float_image(big_endian=True))
write('float_nostats.tif', float_image(metadata=False))
# A vertical section: three tie points along an east-west line, elevations 100 to 80.
write('section.tif', float_image(ties=[0, 0, 0, 500.0, 7000.0, 100.0,
                                       3, 0, 0, 530.0, 7000.0, 100.0,
                                       0, 2, 0, 500.0, 7000.0, 80.0]))
