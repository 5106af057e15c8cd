#!/usr/bin/env python3
"""A minimal VNC viewer for tests: connects as a browser's viewer does, types
and clicks into the screen, watches it for a while and saves the picture.

    vncgrab.py PORT [--password P] [--info] [ACTION ...] [--watch SECONDS]
               [--out OUT.ppm]

Connects to localhost:PORT (RFB 3.8) with VNC authentication when the server
offers it and a password is given, otherwise with security "None", and asks
for the whole screen in raw pixels. --info prints the security types the
server offers ("security: 2") and, once in, the desktop's name ("name: ...").
The actions run in the order given:
  --key KEYSYM[+KEYSYM...]  X keysyms (numbers: 0x61 for "a", 0xffe3+0x71 for
                            Ctrl+Q) pressed in order and released in reverse
  --type TEXT               printable ASCII, Latin-1 and the euro sign typed as
                            a browser sends them from the layout chosen last
                            (default us)
  --layout NAME             the layout of the --type actions after it: the
                            modifiers a browser holds for a character are those
                            its user holds on that keyboard (us: Shift_L for
                            the shifted ASCII characters and the upper-case
                            Latin-1 letters; fr, de, es: Shift_L or AltGr
                            (ISO_Level3_Shift) as on those keyboards, where
                            characters made with dead keys come bare; bare:
                            none at all)
  --pace SECONDS            the pause after each character of the --type actions
                            after it (default 0.005)
  --click X,Y[,BUTTON]      a press and release (1 left, 2 middle, 3 right)
  --pause SECONDS           a wait, watching the screen meanwhile
  --latency COUNT           types "a" COUNT times, one at a time, and prints the
                            time from each key press to the first screen update
                            after it (min/median/max in milliseconds)
Then it watches for --watch seconds (default 2) and writes the screen as it
then stands as a PPM picture to --out. A server that polls its screen only
sees changes while a viewer is connected, so a picture is only as fresh as
the watching before it. Exits 1 with a message on any failure, a refused
password included.
"""
import socket
import statistics
import struct
import sys
import time

SHIFT_L = 0xFFE1
ALTGR = 0xFE03  # ISO_Level3_Shift
# The characters a US keyboard types with Shift, and the upper-case Latin-1
# letters that it would type with Shift if it had them.
US_SHIFTED = set('~!@#$%^&*()_+{}|:"<>?ABCDEFGHIJKLMNOPQRSTUVWXYZ') | set(
    chr(c) for c in range(0xC0, 0xDF) if c != 0xD7)
# For each layout the characters typed with Shift and those typed with AltGr;
# the others come without modifiers. A browser sends the character its
# layout made, so a character composed with a dead key (an "é" on a German
# keyboard) comes with the modifiers of its last key.
UPPER = set(map(chr, range(0x41, 0x5B)))
LAYOUTS = {
    "us": (US_SHIFTED, set()),
    "bare": (set(), set()),
    # AZERTY: the digits are shifted, "(" is the bare 5 key, "§" is Shift+!.
    "fr": (UPPER | set('0123456789°+¨£%µ?./§>ÜÖÄ'), set('~#{[|`\\^@]}€')),
    # QWERTZ: ü ö ä ß are keys of their own; Ü Ö Ä come with Shift.
    "de": (UPPER | set('!"§$%&/()=?`*\'>;:_°ÜÖÄ'), set('²³{[]}\\@€~|µ')),
    # Spanish: ñ and ç are keys of their own, "'" is bare beside 0.
    "es": (UPPER | set('ª!"·$%&/()=?¿^*¨>;:_ÜÖÄ'), set('\\|@#~€¬[]{}')),
}


def read_exact(sock, count):
    data = bytearray()
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise RuntimeError("the server closed the connection")
        data += chunk
    return bytes(data)


def vnc_response(password, challenge):
    """VNC authentication: the challenge encrypted with DES, keyed by the
    password's first 8 bytes with the bits of each byte mirrored."""
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

    key = bytes(int("{:08b}".format(b)[::-1], 2) for b in password.encode("latin-1")[:8].ljust(8, b"\0"))
    # Triple DES with one key three times is single DES.
    encryptor = Cipher(algorithms.TripleDES(key), modes.ECB()).encryptor()
    return encryptor.update(challenge) + encryptor.finalize()


def read_reason(sock):
    (length,) = struct.unpack(">I", read_exact(sock, 4))
    return read_exact(sock, length).decode("latin-1")


def handshake(sock, password, info):
    version = read_exact(sock, 12)
    if not version.startswith(b"RFB "):
        raise RuntimeError("not a VNC server: %r" % version)
    sock.sendall(b"RFB 003.008\n")
    (count,) = struct.unpack("B", read_exact(sock, 1))
    if count == 0:
        raise RuntimeError("the server refused the connection at once: %s"
                           % (read_reason(sock) or "no reason given"))
    types = list(read_exact(sock, count))
    if info:
        print("security: %s" % " ".join(str(t) for t in types), flush=True)
    if password is not None and 2 in types:
        sock.sendall(b"\x02")
        sock.sendall(vnc_response(password, read_exact(sock, 16)))
    elif 1 in types:
        sock.sendall(b"\x01")
    else:
        raise RuntimeError("the server wants a password (security types %r)" % types)
    (result,) = struct.unpack(">I", read_exact(sock, 4))
    if result != 0:
        raise RuntimeError("the server refused the connection: %s" % read_reason(sock))
    sock.sendall(b"\x01")  # shared: other viewers stay connected
    width, height = struct.unpack(">HH", read_exact(sock, 4))
    read_exact(sock, 16)  # the server's pixel format: ours is set below
    name = read_reason(sock)
    if info:
        print("name: %s" % name, flush=True)
    # 32 bits per pixel, little-endian, red in bits 16-23, green 8-15, blue 0-7.
    sock.sendall(struct.pack(">B3xBBBBHHHBBB3x", 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
    sock.sendall(struct.pack(">BxHi", 2, 1, 0))  # raw pixels only
    return width, height


class Screen:
    def __init__(self, sock, width, height):
        self.sock = sock
        self.width, self.height = width, height
        self.picture = bytearray(width * height * 3)

    def request(self, incremental):
        self.sock.sendall(struct.pack(">BBHHHH", 3, incremental, 0, 0, self.width, self.height))

    def read_update(self):
        """Reads server messages up to and including one screen update;
        returns the number of pixels it covered."""
        sock = self.sock
        while True:
            kind = read_exact(sock, 1)[0]
            if kind == 0:
                break
            if kind == 2:  # bell
                continue
            if kind == 3:  # cut text
                read_exact(sock, 3)
                read_reason(sock)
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

    def read_whole(self):
        self.request(0)
        covered = 0
        while covered < self.width * self.height:
            covered += self.read_update()

    def watch(self, seconds):
        """Takes the changes for this long, one incremental request at a time
        as viewers do (the server answers when something changed). Returns
        the time of the first update that covered any pixels, or None."""
        deadline = time.monotonic() + seconds
        first = None
        self.request(1)
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return first
            self.sock.settimeout(left)
            try:
                kind = self.sock.recv(1, socket.MSG_PEEK)
            except socket.timeout:
                return first
            finally:
                self.sock.settimeout(20)
            if not kind:
                raise RuntimeError("the server closed the connection")
            if self.read_update() > 0 and first is None:
                first = time.monotonic()
            self.request(1)

    def save(self, out):
        with open(out, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.picture)


def key_event(sock, down, keysym):
    sock.sendall(struct.pack(">BBxxI", 4, 1 if down else 0, keysym))


def press_chord(sock, chord):
    for key in chord:
        key_event(sock, True, key)
    for key in reversed(chord):
        key_event(sock, False, key)


def keysym(c):
    """The keysyms of printable ASCII and Latin-1 are the characters' codes."""
    if " " <= c <= "~" or "\u00a0" <= c <= "\u00ff":
        return ord(c)
    if c == "\u20ac":
        return 0x20AC  # EuroSign
    raise RuntimeError("--type takes printable ASCII, Latin-1 and the euro sign only, not %r" % c)


def type_text(sock, text, layout, pace):
    shifted, altgr = LAYOUTS[layout]
    for c in text:
        modifiers = [SHIFT_L] if c in shifted else [ALTGR] if c in altgr else []
        press_chord(sock, modifiers + [keysym(c)])
        # The events arrive apart.
        time.sleep(pace)


def click(sock, x, y, button):
    mask = 1 << (button - 1)
    sock.sendall(struct.pack(">BBHH", 5, 0, x, y))
    sock.sendall(struct.pack(">BBHH", 5, mask, x, y))
    sock.sendall(struct.pack(">BBHH", 5, 0, x, y))


def latency(sock, screen, count):
    delays = []
    for _ in range(count):
        screen.watch(0.3)  # whatever was still coming in
        start = time.monotonic()
        press_chord(sock, [ord("a")])
        seen = screen.watch(2.0)
        if seen is None:
            raise RuntimeError("a typed key changed nothing on the screen in 2 s")
        delays.append((seen - start) * 1000)
    print("keystroke to screen over VNC, %d keys: min %.1f ms, median %.1f ms, max %.1f ms"
          % (count, min(delays), statistics.median(delays), max(delays)), flush=True)


def parse(args):
    options = {"password": None, "info": False, "out": None, "watch": 2.0}
    actions = []
    takes_value = {"--password", "--out", "--watch", "--key", "--type", "--layout", "--pace", "--click",
                   "--pause", "--latency"}
    while args:
        name = args[0]
        if name == "--info":
            options["info"] = True
            args = args[1:]
            continue
        if name not in takes_value or len(args) < 2:
            raise ValueError("unknown argument or missing value: %s" % name)
        value = args[1]
        args = args[2:]
        if name in ("--password", "--out"):
            options[name[2:]] = value
        elif name == "--watch":
            options["watch"] = float(value)
        elif name == "--key":
            actions.append(("key", [int(k, 0) for k in value.split("+")]))
        elif name == "--type":
            actions.append(("type", value))
        elif name == "--layout":
            if value not in LAYOUTS:
                raise ValueError("unknown layout %s (%s)" % (value, ", ".join(sorted(LAYOUTS))))
            actions.append(("layout", value))
        elif name == "--click":
            parts = [int(p) for p in value.split(",")]
            actions.append(("click", (parts + [1])[:3]))
        elif name == "--pause":
            actions.append(("pause", float(value)))
        elif name == "--pace":
            actions.append(("pace", float(value)))
        else:
            actions.append(("latency", int(value)))
    return options, actions


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        port = int(sys.argv[1])
        options, actions = parse(sys.argv[2:])
    except ValueError as e:
        print("vncgrab: %s" % e, file=sys.stderr)
        return 2
    try:
        with socket.create_connection(("localhost", port), timeout=20) as sock:
            width, height = handshake(sock, options["password"], options["info"])
            screen = Screen(sock, width, height)
            screen.read_whole()
            layout, pace = "us", 0.005
            for kind, value in actions:
                if kind == "key":
                    press_chord(sock, value)
                elif kind == "type":
                    type_text(sock, value, layout, pace)
                elif kind == "layout":
                    layout = value
                elif kind == "pace":
                    pace = value
                elif kind == "click":
                    click(sock, *value)
                elif kind == "pause":
                    screen.watch(value)
                else:
                    latency(sock, screen, value)
            screen.watch(options["watch"])
            if options["out"]:
                screen.save(options["out"])
    except (OSError, RuntimeError) as e:
        print("vncgrab: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
