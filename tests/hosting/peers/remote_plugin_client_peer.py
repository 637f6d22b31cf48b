#!/usr/bin/env python3
"""A library end written apart from the library, from the protocol's tables alone: it makes
the main and audio channels itself, starts the server program given as its argument with the
protocol's command line (a temporary folder with a space in its path), and drives the stand-in
effect through connect, create, a parameter description, an audio block without transport,
the state chunk, release and disconnect. Prints "ok" or "failed: <why>"."""

import ctypes
import mmap
import os
import struct
import subprocess
import sys
import tempfile
import time

LIBC = ctypes.CDLL(None, use_errno=True)
SYS_FUTEX = 202
MAGIC = 0x454E564B


class Event:
    def __init__(self, name, create):
        self.path = "/dev/shm/" + name
        descriptor = os.open(self.path, os.O_RDWR | (os.O_CREAT | os.O_EXCL if create else 0), 0o600)
        if create:
            os.ftruncate(descriptor, 64)
        self.map = mmap.mmap(descriptor, 64)
        os.close(descriptor)
        if create:
            self.map[4:8] = struct.pack("<I", MAGIC)
        self.word = ctypes.c_uint32.from_buffer(self.map)

    def signal(self):
        self.map[0:4] = struct.pack("<I", 1)
        LIBC.syscall(SYS_FUTEX, ctypes.byref(self.word), 1, 1, None, None, 0)

    def wait(self, milliseconds):
        deadline = time.monotonic() + milliseconds / 1000.0
        while True:
            if struct.unpack("<I", self.map[0:4])[0] == 1:
                self.map[0:4] = b"\0\0\0\0"
                return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            timeout = (ctypes.c_long * 2)(int(left), int((left - int(left)) * 1e9))
            LIBC.syscall(SYS_FUTEX, ctypes.byref(self.word), 0, 0, timeout, None, 0)


class Channel:
    def __init__(self, folder, number, size):
        self.path = os.path.join(folder, "channel-%d" % number)
        with open(self.path, "wb") as block_file:
            block_file.write(b"\0" * size)
        os.chmod(self.path, 0o600)
        descriptor = os.open(self.path, os.O_RDWR)
        self.block = mmap.mmap(descriptor, size)
        os.close(descriptor)
        base = "PyPeer-%d-%d" % (os.getpid(), number)
        self.trigger = Event(base + "-trigger", True)
        self.wait_event = Event(base + "-wait", True)

    def names(self):
        return [self.path, self.trigger.path[len("/dev/shm/"):], self.wait_event.path[len("/dev/shm/"):]]

    def exchange(self):
        self.trigger.signal()
        if not self.wait_event.wait(10000):
            raise RuntimeError("no reply")

    def close(self):
        for event in (self.trigger, self.wait_event):
            os.unlink(event.path)
        os.unlink(self.path)


def set_text(block, offset, text):
    units = text[:1022].encode("utf-16-le")
    block[offset:offset + 2048] = units + b"\0" * (2048 - len(units))


def text(block, offset):
    raw = bytes(block[offset:offset + 2048])
    end = 0
    while end + 1 < len(raw) and raw[end:end + 2] != b"\0\0":
        end += 2
    return raw[:end].decode("utf-16-le")


def request(channel, base, code, role=3):
    channel.block[base:base + 8192] = b"\0" * 8192
    struct.pack_into("<ii", channel.block, base, code, role)


def check(condition, why):
    if not condition:
        raise RuntimeError(why)


def main():
    server = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="client peer ")
    main_channel = Channel(folder, 0, 135192)
    audio = Channel(folder, 1, 135208)
    arguments = [server, str(os.getpid())] + main_channel.names() + audio.names() + ["--dpiawareness", "0"]
    process = subprocess.Popen(arguments)
    try:
        block = main_channel.block
        request(main_channel, 0, 5)
        main_channel.exchange()
        event_path = text(block, 8)
        check(os.path.isfile(event_path), "no event channel file")

        request(main_channel, 0, 17)
        struct.pack_into("<i", block, 8, 1)
        set_text(block, 12, "/plug-ins/stand-in-effect.so")
        struct.pack_into("<iii", block, 4108, 1, 48000, 256)
        main_channel.exchange()
        check(block[4124] == 1, "no instance")
        check(text(block, 6174) == "Korvane: Stand-in Effect", "display name " + text(block, 6174))
        check(struct.unpack_from("<i", block, 12324)[0] == 3, "parameter count")

        request(main_channel, 0, 39)
        struct.pack_into("<i", block, 8, 2)
        main_channel.exchange()
        check(text(block, 12) == "Mode", "parameter name")
        check(struct.unpack_from("<H", block, 4116)[0] == 3, "announced value names")
        check(text(block, 4118) == "Soft", "first value name")

        # An audio block without transport (flags 0, the 100 bytes zero): gain 1 at 0.5.
        audio_block = audio.block
        audio_block[0:128] = b"\0" * 128
        struct.pack_into("<i", audio_block, 0, 1)
        struct.pack_into("<iii", audio_block, 116, 16, 2, 2)
        samples = [0.125 * (i + 1) for i in range(16)]
        for channel in range(2):
            struct.pack_into("<16f", audio_block, 128 + 1024 * channel, *samples)
        audio.exchange()
        for channel in range(2):
            out = list(struct.unpack_from("<16f", audio_block, 65664 + 1024 * channel))
            check(out == samples, "output of channel %d: %r" % (channel, out[:4]))

        # An audio-role request rides the audio channel at byte 16.
        request(audio, 16, 42, 2)
        struct.pack_into("<i", audio_block, 0, 0)
        struct.pack_into("<i", audio_block, 24, 0)
        audio.exchange()
        check(struct.unpack_from("<f", audio_block, 16 + 12)[0] == 0.5, "parameter value on the audio channel")

        request(main_channel, 0, 98)
        main_channel.exchange()
        state_path = text(block, 8)
        check(os.path.dirname(state_path) == os.path.dirname(event_path), "state file outside the server folder")
        with open(state_path, "rb") as state_file:
            check(len(state_file.read()) == 12, "state size")
        os.unlink(state_path)

        for code in (19, 6):
            request(main_channel, 0, code)
            main_channel.exchange()
        check(process.wait(10) == 0, "server exit code")
        check(not os.path.exists(event_path), "event channel file left behind")
        print("ok")
        return 0
    except Exception as error:  # the test reads the reason
        print("failed: %s" % error)
        process.kill()
        return 1
    finally:
        main_channel.close()
        audio.close()
        os.rmdir(folder)


if __name__ == "__main__":
    sys.exit(main())
