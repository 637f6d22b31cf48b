#!/usr/bin/env python3
"""An independent reader and writer of ".vstpreset" files, written from the file layout alone
(not from the host's code), so that the host's writer and reader are checked against a second
reading of the format.

Layout (little-endian): "VST3", int32 version, 32 bytes of class-id text, int64 offset of the
chunk list; the chunks' bytes; at that offset "List", int32 count, then per chunk its 4-byte
id, int64 offset and int64 size.

  vstpreset.py read <file>                 prints "class <id>" and "chunk <id> <hex bytes>"
  vstpreset.py write <file> <class id> <chunk id>=<hex bytes>...
"""
import struct
import sys


def read(path):
    data = open(path, "rb").read()
    if len(data) < 48 or data[:4] != b"VST3":
        raise ValueError("no VST3 preset header")
    version, = struct.unpack_from("<i", data, 4)
    class_id = data[8:40].rstrip(b"\0").decode("ascii")
    list_offset, = struct.unpack_from("<q", data, 40)
    if version < 1 or list_offset < 48 or list_offset + 8 > len(data) or data[list_offset:list_offset + 4] != b"List":
        raise ValueError("no chunk list")
    count, = struct.unpack_from("<i", data, list_offset + 4)
    chunks = []
    for index in range(count):
        entry = list_offset + 8 + 20 * index
        if entry + 20 > len(data):
            raise ValueError("chunk list cut short")
        chunk_id = data[entry:entry + 4].decode("ascii")
        offset, size = struct.unpack_from("<qq", data, entry + 4)
        if offset < 48 or offset + size > list_offset:
            raise ValueError("chunk outside the file")
        chunks.append((chunk_id, data[offset:offset + size]))
    return class_id, chunks


def write(path, class_id, chunks):
    body = bytearray()
    entries = []
    for chunk_id, payload in chunks:
        entries.append((chunk_id, 48 + len(body), len(payload)))
        body += payload
    list_offset = 48 + len(body)
    out = bytearray(b"VST3" + struct.pack("<i", 1) + class_id.encode("ascii").ljust(32, b"\0")[:32])
    out += struct.pack("<q", list_offset) + body + b"List" + struct.pack("<i", len(entries))
    for chunk_id, offset, size in entries:
        out += chunk_id.encode("ascii") + struct.pack("<qq", offset, size)
    open(path, "wb").write(out)


def main(argv):
    if len(argv) >= 3 and argv[1] == "read":
        class_id, chunks = read(argv[2])
        print("class", class_id)
        for chunk_id, payload in chunks:
            print("chunk", chunk_id, payload.hex())
        return 0
    if len(argv) >= 4 and argv[1] == "write":
        chunks = []
        for argument in argv[4:]:
            chunk_id, _, hex_bytes = argument.partition("=")
            chunks.append((chunk_id, bytes.fromhex(hex_bytes)))
        write(argv[2], argv[3], chunks)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
