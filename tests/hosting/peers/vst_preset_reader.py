#!/usr/bin/env python3
"""An independent reader of VST 2 program (.fxp) and bank (.fxb) files, written from the
format's tables with nothing but `struct`: prints what it read as one JSON object, or
{"error": ...} when a field does not hold. Used by the hosting tests to check the files the
hosted plug-in writes."""

import json
import struct
import sys


def read_program(data, offset):
    if len(data) - offset < 56:
        raise ValueError("program header cut")
    chunk_magic, byte_size, fx_magic, version, fx_id, fx_version, num_params = struct.unpack_from(
        ">4si4siiii", data, offset)
    name = data[offset + 28:offset + 56]
    program = {
        "chunkMagic": chunk_magic.decode("latin-1"),
        "byteSize": byte_size,
        "fxMagic": fx_magic.decode("latin-1"),
        "version": version,
        "fxID": fx_id,
        "fxVersion": fx_version,
        "numParams": num_params,
        "nameBytes": list(name),
        "name": name.split(b"\0", 1)[0].decode("utf-8", "replace"),
    }
    position = offset + 56
    if program["fxMagic"] == "FxCk":
        if len(data) - position < 4 * num_params:
            raise ValueError("values cut")
        program["values"] = list(struct.unpack_from(">%df" % num_params, data, position))
        position += 4 * num_params
    elif program["fxMagic"] == "FPCh":
        (size,) = struct.unpack_from(">i", data, position)
        position += 4
        program["chunk"] = list(data[position:position + size])
        if len(program["chunk"]) != size:
            raise ValueError("chunk cut")
        position += size
    else:
        raise ValueError("unknown program magic")
    return program, position


def read_bank(data):
    if len(data) < 156:
        raise ValueError("bank header cut")
    chunk_magic, byte_size, fx_magic, version, fx_id, fx_version, num_programs = struct.unpack_from(
        ">4si4siiii", data, 0)
    bank = {
        "chunkMagic": chunk_magic.decode("latin-1"),
        "byteSize": byte_size,
        "fxMagic": fx_magic.decode("latin-1"),
        "version": version,
        "fxID": fx_id,
        "fxVersion": fx_version,
        "numPrograms": num_programs,
        "futureZero": all(b == 0 for b in data[28:156]),
    }
    position = 156
    if bank["fxMagic"] == "FBCh":
        (size,) = struct.unpack_from(">i", data, position)
        bank["chunk"] = list(data[position + 4:position + 4 + size])
        position += 4 + size
    elif bank["fxMagic"] == "FxBk":
        bank["programs"] = []
        for _ in range(num_programs):
            program, position = read_program(data, position)
            bank["programs"].append(program)
    else:
        raise ValueError("unknown bank magic")
    bank["consumed"] = position
    return bank


def main():
    with open(sys.argv[1], "rb") as handle:
        data = handle.read()
    try:
        if data[8:12] in (b"FxBk", b"FBCh"):
            result = read_bank(data)
        else:
            result, position = read_program(data, 0)
            result["consumed"] = position
        result["fileSize"] = len(data)
    except (ValueError, struct.error) as error:
        result = {"error": str(error)}
    print(json.dumps(result))


if __name__ == "__main__":
    main()
