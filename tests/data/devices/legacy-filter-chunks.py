#!/usr/bin/python3
# Old binary chunks of "Filter" and "Filter 2", packed with struct in both byte orders: one line
# per case, "<case> <native|reversed> <hex bytes>". The filter device tests read the file; run
# with LUMBO_UPDATE_GOLDEN_FILES=1 they write it again with this script.
import struct

def filter_named(name, active, type_index, resonance, cutoff, inertia):
    return lambda e: name.encode() + b"\0" + struct.pack(e + "BifffBB", active, type_index, resonance, cutoff, inertia, 0, 0)

def filter_unnamed(active, code, resonance, cutoff, inertia, page):
    return lambda e: struct.pack(e + "BiiffBBBiiB", active, code, resonance, cutoff, inertia, 0, 0, 0, 0, 0, page)

def filter2(active, type_index, resonance, cutoff, inertia):
    return lambda e: struct.pack(e + "Bifff", active, type_index, resonance, cutoff, inertia)

def extras(on):
    return lambda e: b"Filter2DeviceExtras00\0" + struct.pack(e + "B", on)

cases = [
    ("filter01", filter_named("Filter01", 1, 13, 20.0, 200.0, 0.001)),
    ("filter00", filter_named("Filter00", 0, 13, 20.0, 200.0, 0.001)),
    ("unnamed-code-0", filter_unnamed(1, 0, 64, 90.0, 0.002, 1)),
]
for code in [1, 7, 8, 9, 10, 16, 21, 26, -1]:
    cases.append(("unnamed-code-%d" % code, filter_unnamed(1, code, 64, 90.0, 0.002, 3)))
cases += [
    ("filter2", filter2(0, 7, 33.0, 50.0, 0.0078125)),
    ("filter2-extras-on", extras(1)),
    ("filter2-extras-off", extras(0)),
]
for name, pack in cases:
    for order, endian in (("native", "<"), ("reversed", ">")):
        print(name, order, pack(endian).hex())
