#!/usr/bin/env python3
"""Writes the GIF packet fixtures of the GS replay tests (run from this folder).

scene_ct32.gif: a 640 x 448 PSMCT32 frame (page 0, FBW 10) cleared by sprites,
  a Gouraud triangle strip, depth-tested overlapping triangles, and a checker
  texture uploaded by an IMAGE transfer drawn as a blended bilinear sprite and
  as a perspective (STQ) triangle pair.
scene_ct16s.gif: a 128 x 128 PSMCT16S frame (page 0, FBW 2) with dithering,
  an 8-bit CLUT texture (CSM1), REGLIST vertex data and a line strip.
"""
import struct

def tag(nloop, flg, regs, eop=1, prim=None):
    nreg = len(regs) & 15
    lo = nloop | (eop << 15) | (flg << 58) | (nreg << 60)
    if prim is not None:
        lo |= (1 << 46) | (prim << 47)
    hi = 0
    for i, r in enumerate(regs):
        hi |= r << (4 * i)
    return struct.pack('<QQ', lo, hi)

def ad(pairs):
    out = tag(len(pairs), 0, [0xE])
    for reg, val in pairs:
        out += struct.pack('<QQ', val & 0xFFFFFFFFFFFFFFFF, reg)
    return out

def f2i(f):
    return struct.unpack('<I', struct.pack('<f', f))[0]

OFX = 2048 - 320
OFY = 2048 - 224

def xyz(x, y, z=0):
    return int((x + OFX) * 16) | (int((y + OFY) * 16) << 16) | (z << 32)

def rgbaq(r, g, b, a, q=1.0):
    return r | (g << 8) | (b << 16) | (a << 24) | (f2i(q) << 32)

def env(fpsm, fbw, zpsm=0xA):
    return [
        (0x4C, 0 | (fbw << 16) | (fpsm << 24)),                 # FRAME_1
        (0x4E, 140 | (zpsm << 24)),                             # ZBUF_1 at page 140
        (0x18, (OFX * 16) | ((OFY * 16) << 32)),                # XYOFFSET_1
        (0x40, 0 | (639 << 16) | (0 << 32) | (447 << 48)),      # SCISSOR_1
        (0x1A, 1), (0x46, 1),                                   # PRMODECONT, COLCLAMP
        (0x47, (1 << 16) | (1 << 17)),                          # TEST_1 ZTE, ALWAYS
    ]

def scene_ct32():
    out = ad(env(0x00, 10) + [(0x00, 6), (0x01, rgbaq(20, 30, 60, 128))] +
             [(0x05, xyz(64 * k, 0, 0)) if i == 0 else (0x05, xyz(64 * k + 64, 448, 0))
              for k in range(10) for i in range(2)])
    out += ad([(0x47, (1 << 16) | (2 << 17))])  # GEQUAL
    # Gouraud strip (PACKED RGBAQ / XYZ2 pairs, PRIM from the tag).
    verts = [(40, 40, (255, 0, 0)), (40, 200, (0, 255, 0)), (200, 60, (0, 0, 255)), (220, 220, (255, 255, 0)),
             (320, 40, (255, 0, 255))]
    out += tag(len(verts), 0, [0x1, 0x5], prim=4 | (1 << 3))
    for x, y, (r, g, b) in verts:
        out += struct.pack('<IIII', r, g, b, 128)
        out += struct.pack('<IIII', (x + OFX) * 16, (y + OFY) * 16, 1000, 0)
    # Two overlapping flat triangles, the far one drawn last.
    out += ad([(0x00, 3), (0x01, rgbaq(250, 250, 250, 128)), (0x05, xyz(360, 250, 5000)), (0x05, xyz(600, 260, 5000)),
               (0x05, xyz(420, 420, 5000)), (0x01, rgbaq(10, 200, 10, 128)), (0x05, xyz(350, 300, 100)),
               (0x05, xyz(620, 330, 100)), (0x05, xyz(500, 440, 100))])
    # 16 x 16 checker texture at block 8000 by IMAGE transfer.
    tex = b''.join(struct.pack('<I', 0x80FFFFFF if ((x >> 2) ^ (y >> 2)) & 1 else 0x40202080)
                   for y in range(16) for x in range(16))
    out += ad([(0x50, (8000 << 32) | (1 << 48) | (0 << 56)), (0x51, 0), (0x52, 16 | (16 << 32)), (0x53, 0)])
    out += tag(len(tex) // 16, 2, []) + tex
    out += ad([(0x3F, 0), (0x06, 8000 | (1 << 14) | (0 << 20) | (4 << 26) | (4 << 30) | (1 << 34)),
               (0x14, (1 << 5) | (1 << 6)), (0x08, 0), (0x42, 0 | (1 << 2) | (0 << 4) | (1 << 6)),
               (0x00, 6 | (1 << 4) | (1 << 6) | (1 << 8)), (0x01, rgbaq(128, 128, 128, 128)),
               (0x03, 0), (0x05, xyz(40, 250, 60000)), (0x03, (64 * 16) | ((48 * 16) << 16)),
               (0x05, xyz(300, 430, 60000))])
    # Perspective pair: ST with Q from the PACKED ST qword.
    quad = [(340, 20, 0.0, 0.0, 1.0), (620, 20, 2.0, 0.0, 1.0), (380, 220, 0.0, 0.5, 0.25), (580, 220, 0.5, 0.5, 0.25)]
    out += tag(4, 0, [0x2, 0x1, 0x5], prim=4 | (1 << 4))
    for x, y, s, t, q in quad:
        out += struct.pack('<fffI', s, t, q, 0)
        out += struct.pack('<IIII', 128, 128, 128, 128)
        out += struct.pack('<IIII', (x + OFX) * 16, (y + OFY) * 16, 9000, 0)
    return out

def scene_ct16s():
    out = ad(env(0x0A, 2, zpsm=0x2) + [(0x4E, 140 | (0x2 << 24) | (1 << 32)),
             (0x45, 1), (0x44, 0x42530617 << 32 | 0x53421706), (0x00, 6), (0x01, rgbaq(0, 0, 0, 0)),
             (0x05, xyz(0, 0)), (0x05, xyz(128, 128))])
    # 256-entry CT32 CLUT (a ramp) at block 9000 and a 16 x 16 T8 texture at block 9100.
    clut = b''.join(struct.pack('<I', (i) | ((255 - i) << 8) | ((i * 7 & 255) << 16) | (0x80 << 24))
                    for i in range(256))
    out += ad([(0x50, (9000 << 32) | (1 << 48) | (0 << 56)), (0x51, 0), (0x52, 16 | (16 << 32)), (0x53, 0)])
    out += tag(len(clut) // 16, 2, []) + clut
    idx = bytes(((x * 16 + y * 3) & 255) for y in range(16) for x in range(16))
    out += ad([(0x50, (9100 << 32) | (2 << 48) | (0x13 << 56)), (0x51, 0), (0x52, 16 | (16 << 32)), (0x53, 0)])
    out += tag(len(idx) // 16, 2, []) + idx
    tex0 = 9100 | (2 << 14) | (0x13 << 20) | (4 << 26) | (4 << 30) | (1 << 34) | (1 << 35) | (9000 << 37) | (1 << 61)
    out += ad([(0x06, tex0), (0x14, 0), (0x08, 0), (0x00, 6 | (1 << 4) | (1 << 8)),
               (0x03, 0), (0x05, xyz(8, 8)), (0x03, (32 * 16) | ((32 * 16) << 16)), (0x05, xyz(72, 72))])
    # REGLIST: PRIM then (RGBAQ, XYZ2) x 3 of a Gouraud triangle; 7 words, padded.
    out += tag(1, 1, [0x0, 0x1, 0x5, 0x1, 0x5, 0x1, 0x5])
    words = [3 | (1 << 3), rgbaq(255, 40, 40, 128), xyz(80, 10), rgbaq(40, 255, 40, 128), xyz(124, 60),
             rgbaq(40, 40, 255, 128), xyz(76, 120)]
    out += b''.join(struct.pack('<Q', w) for w in words) + b'\0' * 8
    out += ad([(0x00, 2), (0x01, rgbaq(255, 255, 255, 128)), (0x05, xyz(4, 100)), (0x05, xyz(60, 124)),
               (0x05, xyz(60, 84))])
    return out

for name, data in (('scene_ct32.gif', scene_ct32()), ('scene_ct16s.gif', scene_ct16s())):
    with open(name, 'wb') as f:
        f.write(data)
