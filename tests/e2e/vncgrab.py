#!/usr/bin/env python3
"""A minimal VNC viewer for tests: takes one picture of the screen a VNC
server shows and, on request, types keys into it, as a person at a viewer
would.

    vncgrab.py PORT OUT.ppm [--key KEYSYM[+KEYSYM...] ...]

Connects to localhost:PORT without a password (RFB 3.8, security "None"),
asks for the whole screen in raw pixels and writes it as a PPM picture. After
the picture each --key is typed: its X keysyms (numbers, for example 0x61 for
"a", 0xffe3+0x71 for Ctrl+Q) are pressed in order and released in reverse.
Exits 1 with a message on any failure.
"""
import socket
import struct
import sys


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
    return width, height


def grab(sock, width, height):
    # 32 bits per pixel, little-endian, red in bits 16-23, green 8-15, blue 0-7.
    sock.sendall(struct.pack(">B3xBBBBHHHBBB3x", 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
    sock.sendall(struct.pack(">BxHi", 2, 1, 0))  # raw pixels only
    sock.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, width, height))
    picture = bytearray(width * height * 3)
    covered = 0
    while covered < width * height:
        kind = read_exact(sock, 1)[0]
        if kind == 2:  # bell
            continue
        if kind == 3:  # cut text
            read_exact(sock, 3)
            (length,) = struct.unpack(">I", read_exact(sock, 4))
            read_exact(sock, length)
            continue
        if kind != 0:
            raise RuntimeError("unexpected server message %d" % kind)
        read_exact(sock, 1)
        (rects,) = struct.unpack(">H", read_exact(sock, 2))
        for _ in range(rects):
            x, y, w, h, encoding = struct.unpack(">HHHHi", read_exact(sock, 12))
            if encoding != 0:
                raise RuntimeError("unexpected encoding %d" % encoding)
            pixels = read_exact(sock, w * h * 4)
            rgb = bytearray(w * h * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
            for row in range(h):
                at = ((y + row) * width + x) * 3
                picture[at:at + w * 3] = rgb[row * w * 3:(row + 1) * w * 3]
            covered += w * h
    return picture


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    port, out = int(sys.argv[1]), sys.argv[2]
    keys = []
    args = sys.argv[3:]
    while args:
        if args[0] != "--key" or len(args) < 2:
            print("vncgrab: unknown argument %s" % args[0], file=sys.stderr)
            return 2
        keys.append([int(k, 0) for k in args[1].split("+")])
        args = args[2:]
    try:
        with socket.create_connection(("localhost", port), timeout=20) as sock:
            width, height = handshake(sock)
            picture = grab(sock, width, height)
            with open(out, "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (width, height))
                f.write(picture)
            for chord in keys:
                for key in chord:
                    sock.sendall(struct.pack(">BBxxI", 4, 1, key))
                for key in reversed(chord):
                    sock.sendall(struct.pack(">BBxxI", 4, 0, key))
    except (OSError, RuntimeError) as e:
        print("vncgrab: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
