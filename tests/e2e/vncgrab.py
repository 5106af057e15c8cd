#!/usr/bin/env python3
"""A minimal VNC viewer for tests: watches the screen a VNC server shows for
a while, as a browser's viewer does, types keys into it and saves the last
picture.

    vncgrab.py PORT OUT.ppm [--key KEYSYM[+KEYSYM...] ...] [--watch SECONDS]

Connects to localhost:PORT without a password (RFB 3.8, security "None") and
asks for the whole screen in raw pixels. Then each --key is typed: its X
keysyms (numbers, for example 0x61 for "a", 0xffe3+0x71 for Ctrl+Q) are
pressed in order and released in reverse. Then it keeps asking for changes
for --watch seconds (default 2) and writes the screen as it then stands as a
PPM picture. A server that polls its screen only sees changes while a viewer
is connected, so a picture is only as fresh as the watching before it.
Exits 1 with a message on any failure.
"""
import socket
import struct
import sys
import time


def read_exact(sock, count):
    data = bytearray()
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise RuntimeError("the server closed the connection")
        data += chunk
    return bytes(data)


def handshake(sock):
    version = read_exact(sock, 12)
    if not version.startswith(b"RFB "):
        raise RuntimeError("not a VNC server: %r" % version)
    sock.sendall(b"RFB 003.008\n")
    (count,) = struct.unpack("B", read_exact(sock, 1))
    if count == 0:
        (length,) = struct.unpack(">I", read_exact(sock, 4))
        raise RuntimeError(read_exact(sock, length).decode("latin-1"))
    types = read_exact(sock, count)
    if 1 not in types:
        raise RuntimeError("the server wants a password (security types %r)" % list(types))
    sock.sendall(b"\x01")
    (result,) = struct.unpack(">I", read_exact(sock, 4))
    if result != 0:
        raise RuntimeError("the server refused the connection")
    sock.sendall(b"\x01")  # shared: other viewers stay connected
    width, height = struct.unpack(">HH", read_exact(sock, 4))
    read_exact(sock, 16)  # the server's pixel format: ours is set below
    (length,) = struct.unpack(">I", read_exact(sock, 4))
    read_exact(sock, length)
    # 32 bits per pixel, little-endian, red in bits 16-23, green 8-15, blue 0-7.
    sock.sendall(struct.pack(">B3xBBBBHHHBBB3x", 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
    sock.sendall(struct.pack(">BxHi", 2, 1, 0))  # raw pixels only
    return width, height


class Screen:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.picture = bytearray(width * height * 3)

    def request(self, sock, incremental):
        sock.sendall(struct.pack(">BBHHHH", 3, incremental, 0, 0, self.width, self.height))

    def read_update(self, sock):
        """Reads server messages up to and including one screen update;
        returns the number of pixels it covered."""
        while True:
            kind = read_exact(sock, 1)[0]
            if kind == 0:
                break
            if kind == 2:  # bell
                continue
            if kind == 3:  # cut text
                read_exact(sock, 3)
                (length,) = struct.unpack(">I", read_exact(sock, 4))
                read_exact(sock, length)
                continue
            raise RuntimeError("unexpected server message %d" % kind)
        read_exact(sock, 1)
        (rects,) = struct.unpack(">H", read_exact(sock, 2))
        covered = 0
        for _ in range(rects):
            x, y, w, h, encoding = struct.unpack(">HHHHi", read_exact(sock, 12))
            if encoding != 0:
                raise RuntimeError("unexpected encoding %d" % encoding)
            if x + w > self.width or y + h > self.height:
                raise RuntimeError("a rectangle outside the screen")
            pixels = read_exact(sock, w * h * 4)
            rgb = bytearray(w * h * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
            for row in range(h):
                at = ((y + row) * self.width + x) * 3
                self.picture[at:at + w * 3] = rgb[row * w * 3:(row + 1) * w * 3]
            covered += w * h
        return covered

    def save(self, out):
        with open(out, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.picture)


def type_keys(sock, chords):
    for chord in chords:
        for key in chord:
            sock.sendall(struct.pack(">BBxxI", 4, 1, key))
        for key in reversed(chord):
            sock.sendall(struct.pack(">BBxxI", 4, 0, key))


def watch(sock, screen, seconds):
    # One incremental request at a time, as viewers do; the server answers
    # when something changed.
    deadline = time.monotonic() + seconds
    screen.request(sock, 1)
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return
        sock.settimeout(left)
        try:
            kind = sock.recv(1, socket.MSG_PEEK)
        except socket.timeout:
            return
        if not kind:
            raise RuntimeError("the server closed the connection")
        sock.settimeout(20)
        screen.read_update(sock)
        screen.request(sock, 1)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    port, out = int(sys.argv[1]), sys.argv[2]
    chords, seconds = [], 2.0
    args = sys.argv[3:]
    while args:
        if args[0] == "--key" and len(args) >= 2:
            chords.append([int(k, 0) for k in args[1].split("+")])
        elif args[0] == "--watch" and len(args) >= 2:
            seconds = float(args[1])
        else:
            print("vncgrab: unknown argument %s" % args[0], file=sys.stderr)
            return 2
        args = args[2:]
    try:
        with socket.create_connection(("localhost", port), timeout=20) as sock:
            width, height = handshake(sock)
            screen = Screen(width, height)
            screen.request(sock, 0)
            covered = 0
            while covered < width * height:
                covered += screen.read_update(sock)
            type_keys(sock, chords)
            watch(sock, screen, seconds)
            screen.save(out)
    except (OSError, RuntimeError) as e:
        print("vncgrab: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
