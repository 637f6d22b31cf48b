#!/usr/bin/env python3
"""A plug-in server written apart from the library, from the protocol's tables alone: it
shares no code with the library's codec. Started under the name "Brindle64" with the
protocol's nine arguments, it answers the library's client on the main channel and serves
replies that a well-behaved server would not send (chosen by $LUMBO_PEER_MODE):

  outside-state   request 98 names $LUMBO_PEER_STATE_PATH, a file outside the server's folder
  bad-counts      the create reply announces negative parameter and program counts
  forced-stereo   the create reply says the plug-in must be driven with plain stereo buses
  hang-release    the release of the instance (request 19) is never answered
  editor          the editor requests (124, 125, 129, 131, 133) are written, field by field,
                  to $LUMBO_PEER_LOG; opening reports the window $LUMBO_PEER_WINDOW, closing the
                  position (321, 123), and the position asked is (640, 480)

Events are the library's process events: a 64-byte shared object in /dev/shm whose first
32-bit word is 1 while signalled and whose second is the magic 0x454E564B; waiting and waking
go through the futex system call on that word."""

import ctypes
import mmap
import os
import shutil
import struct
import sys
import tempfile
import time

LIBC = ctypes.CDLL(None, use_errno=True)
SYS_FUTEX = 202
FUTEX_WAIT = 0
FUTEX_WAKE = 1
MAGIC = 0x454E564B


class Event:
    def __init__(self, name, create=False):
        self.path = "/dev/shm/" + name
        if create:
            # The name carries this process's id: one left under it is a killed peer's.
            try:
                os.unlink(self.path)
            except FileNotFoundError:
                pass
        flags = os.O_RDWR | (os.O_CREAT | os.O_EXCL if create else 0)
        descriptor = os.open(self.path, flags, 0o600)
        if create:
            os.ftruncate(descriptor, 64)
        self.map = mmap.mmap(descriptor, 64)
        os.close(descriptor)
        if create:
            self.map[4:8] = struct.pack("<I", MAGIC)
        self.word = ctypes.c_uint32.from_buffer(self.map)
        self.created = create

    def signal(self):
        self.map[0:4] = struct.pack("<I", 1)
        LIBC.syscall(SYS_FUTEX, ctypes.byref(self.word), FUTEX_WAKE, 1, None, None, 0)

    def wait(self, milliseconds):
        deadline = time.monotonic() + milliseconds / 1000.0
        while True:
            # Exchanges alternate strictly, so nobody signals while the flag is cleared here.
            if struct.unpack("<I", self.map[0:4])[0] == 1:
                self.map[0:4] = b"\0\0\0\0"
                return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            timeout = (ctypes.c_long * 2)(int(left), int((left - int(left)) * 1e9))
            LIBC.syscall(SYS_FUTEX, ctypes.byref(self.word), FUTEX_WAIT, 0, timeout, None, 0)


def open_block(path):
    descriptor = os.open(path, os.O_RDWR)
    size = os.fstat(descriptor).st_size
    block = mmap.mmap(descriptor, size)
    os.close(descriptor)
    return block


def int32(block, offset):
    return struct.unpack_from("<i", block, offset)[0]


def set_int32(block, offset, value):
    struct.pack_into("<i", block, offset, value)


def set_text(block, offset, text):
    units = text[:1022].encode("utf-16-le")
    block[offset:offset + 2048] = units + b"\0" * (2048 - len(units))


def text(block, offset):
    raw = bytes(block[offset:offset + 2048])
    end = 0
    while end + 1 < len(raw) and raw[end:end + 2] != b"\0\0":
        end += 2
    return raw[:end].decode("utf-16-le")


def main():
    arguments = sys.argv[1:]
    if len(arguments) != 9 or arguments[7] != "--dpiawareness":
        return 1
    library = int(arguments[0])
    main_block = open_block(arguments[1])
    main_trigger = Event(arguments[2])  # the library signals it
    main_wait = Event(arguments[3])  # we signal it
    mode = os.environ.get("LUMBO_PEER_MODE", "")
    folder = tempfile.mkdtemp(prefix="brindle-peer-")
    event_names = ("PeerTrigger-%d" % os.getpid(), "PeerWait-%d" % os.getpid())
    events = []
    try:
        while True:
            if not main_trigger.wait(1000):
                if os.getppid() != library:
                    return 2
                continue
            code = int32(main_block, 0)
            if code == 5:
                path = os.path.join(folder, "events")
                with open(path, "wb") as events_file:
                    events_file.write(b"\0" * 64)
                os.chmod(path, 0o600)
                events = [Event(name, create=True) for name in event_names]
                set_text(main_block, 8, path)
                set_text(main_block, 2056, event_names[0])
                set_text(main_block, 2056 + 2048, event_names[1])
            elif code == 17:
                main_block[4124] = 1
                set_text(main_block, 4126, "Peer")
                set_text(main_block, 6174, "Peer: " + os.path.basename(text(main_block, 12)))
                set_text(main_block, 8222, "Peer")
                set_text(main_block, 10270, "")
                counts = (-5, -7) if mode == "bad-counts" else (1, 1)
                set_int32(main_block, 12324, counts[0])
                set_int32(main_block, 12328, counts[1])
                main_block[12332] = 1 if mode == "forced-stereo" else 0
            elif code == 19 and mode == "hang-release":
                while True:
                    time.sleep(1)
            elif code == 98:
                set_text(main_block, 8, os.environ.get("LUMBO_PEER_STATE_PATH", "") if mode == "outside-state" else "")
            elif mode == "editor" and code in (124, 125, 129, 131, 133):
                fields = [code, int32(main_block, 4)]
                if code in (124, 133):
                    fields += [int32(main_block, 8), int32(main_block, 12)]
                if code == 124:
                    fields.append(struct.unpack_from("<I", main_block, 16)[0])
                if code == 129:
                    fields.append(main_block[8])
                with open(os.environ["LUMBO_PEER_LOG"], "a") as log:
                    log.write(" ".join(str(field) for field in fields) + "\n")
                if code == 131:
                    set_int32(main_block, 8, 640)
                    set_int32(main_block, 12, 480)
                if code in (124, 125) and events:
                    message = struct.pack("<ii", 20 if code == 124 else 22, 3)
                    if code == 124:
                        message += struct.pack("<I", int(os.environ.get("LUMBO_PEER_WINDOW", "0")))
                    else:
                        message += struct.pack("<ii", 321, 123)
                    event_block = open_block(os.path.join(folder, "events"))
                    event_block[0:len(message)] = message
                    events[0].signal()
                    events[1].wait(5000)
            elif code == 6:
                main_wait.signal()
                return 0
            main_wait.signal()
    finally:
        for event in events:
            os.unlink(event.path)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
