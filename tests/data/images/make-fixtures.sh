#!/bin/sh
# Regenerates the image fixtures with ImageMagick (apt-get install imagemagick).
# Each NAME.EXT gets NAME.EXT.rgba: the 8-bit R, G, B, A pixels ImageMagick itself
# reads back from that file, which the decoders must reproduce. The tests do
# not need ImageMagick; only this script does.
set -e
cd "$(dirname "$0")"
W=13 H=7
python3 - "$W" "$H" <<'PY'
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
rgba = bytearray()
grey = bytearray()
for y in range(h):
    for x in range(w):
        a = 255 if (x + y) % 4 else (0 if x % 3 == 0 else 128)
        rgba += bytes([(x * 19) % 256, (y * 36) % 256, (x * y * 7 + 40) % 256, a])
        grey += bytes([(x * 20 + y * 3) % 256])
open("/tmp/vell-src.rgba", "wb").write(rgba)
pal = [(200, 30, 60), (20, 90, 230), (250, 250, 10), (0, 0, 0), (255, 255, 255), (10, 200, 100),
       (90, 10, 10), (40, 40, 160), (128, 128, 128), (1, 2, 3), (250, 128, 0), (70, 0, 140),
       (0, 140, 140), (33, 66, 99), (222, 111, 0), (5, 250, 5)]
for n in (2, 4, 16):
    rgb = bytearray()
    for y in range(h):
        for x in range(w):
            rgb += bytes(pal[(x * 3 + y * 5 + x * y) % n])
    open("/tmp/vell-src%d.rgb" % n, "wb").write(rgb)
open("/tmp/vell-src.gray", "wb").write(grey)
# Runs of five equal pixels, for the run-length encoded forms.
runs = bytearray()
for y in range(h):
    for x in range(w):
        i = (x + y * w) // 5
        runs += bytes([(i * 40) % 256, (i * 90) % 256, (i * 20 + 30) % 256, 255 if i % 3 else 128])
open("/tmp/vell-runs.rgba", "wb").write(runs)
PY
SRC="-size ${W}x${H} -depth 8 rgba:/tmp/vell-src.rgba"
GREY="-size ${W}x${H} -depth 8 gray:/tmp/vell-src.gray"
OPAQUE="$SRC -alpha off"

# PNG: every colour type and bit depth.
for d in 1 2 4 8 16; do convert $GREY -define png:color-type=0 -define png:bit-depth=$d png:grey$d.png; done
for d in 8 16; do convert $GREY $SRC -compose copy-opacity -composite -colorspace gray \
    -define png:color-type=4 -define png:bit-depth=$d png:greyalpha$d.png; done
for d in 8 16; do convert $OPAQUE -define png:color-type=2 -define png:bit-depth=$d png:rgb$d.png; done
for d in 8 16; do convert $SRC -define png:color-type=6 -define png:bit-depth=$d png:rgba$d.png; done
# Palette sources with exactly 2, 4 and 16 colours; no bKGD, whose colour
# would take a palette entry of its own.
for d in 1 2 4; do convert -size ${W}x${H} -depth 8 rgb:/tmp/vell-src$((1 << d)).rgb \
    -define png:color-type=3 -define png:bit-depth=$d -define png:exclude-chunks=bKGD \
    png:palette$d.png; done
convert $OPAQUE -colors 200 -define png:color-type=3 -define png:bit-depth=8 png:palette8.png
convert $SRC -colors 40 -type PaletteAlpha png:palette-trns.png
convert $GREY -fill black -draw 'point 2,2' -transparent black -define png:color-type=0 \
    -define png:bit-depth=8 png:grey-trns.png
convert $OPAQUE -transparent 'rgb(0,0,40)' -define png:color-type=2 png:rgb-trns.png
convert $SRC -interlace PNG -define png:color-type=6 png:interlaced.png

# PNG with 100 kB of comment text (skipped unread by the decoder).
convert $SRC -set comment "$(head -c 100000 /dev/zero | tr '\0' 'x')" \
    -define png:color-type=6 png:comment.png
# Hostile PNGs (no .rgba: refused): a 133-byte file whose text chunk claims 1.6 GB,
# and a 69-byte one declaring 16384 x 16384 pixels.
python3 - <<'PY'
import struct, zlib
def chunk(kind, data, length=None):
    n = len(data) if length is None else length
    return struct.pack(">I", n) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
sig = b"\x89PNG\r\n\x1a\n"
ihdr = chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
text = chunk(b"tEXt", b"Comment\0" + b"x" * 80, length=0x66666666)
open("hostile-text-claim.png.bin", "wb").write(sig + ihdr + text[:100])
huge = chunk(b"IHDR", struct.pack(">IIBBBBB", 16384, 16384, 8, 6, 0, 0, 0))
idat = chunk(b"IDAT", zlib.compress(b"\0\0\0\0"))
open("hostile-huge.png.bin", "wb").write(sig + huge + idat + chunk(b"IEND", b""))
PY

# JPEG: baseline, progressive, grey.
convert $OPAQUE -quality 90 -interlace none jpg:baseline.jpg
convert $OPAQUE -quality 90 -interlace JPEG jpg:progressive.jpg
convert $GREY -quality 90 -colorspace gray jpg:grey.jpg

# JPEG in inks: YCCK (ImageMagick writes CMYK that way) and plain CMYK (GraphicsMagick,
# apt-get install graphicsmagick).
convert $OPAQUE -colorspace CMYK -quality 90 jpg:ycck.jpg
gm convert -size ${W}x${H} -depth 8 rgba:/tmp/vell-src.rgba +matte -colorspace CMYK -quality 90 jpg:cmyk.jpg

# JPEG cut short, by libjpeg-turbo's own tools (apt-get install libjpeg-turbo-progs):
# cut-short.jpeg.rgba is what djpeg shows of the rows that are there and the rest.
python3 - <<'PY'
w, h = 64, 48
rows = bytearray()
for y in range(h):
    for x in range(w):
        rows += bytes([(x * 4) % 256, (y * 5) % 256, ((x * y) * 3) % 256])
open("/tmp/vell-cut.ppm", "wb").write(b"P6 %d %d 255\n" % (w, h) + rows)
PY
cjpeg -quality 85 /tmp/vell-cut.ppm > /tmp/vell-cut.jpg
head -c $(($(stat -c %s /tmp/vell-cut.jpg) * 3 / 5)) /tmp/vell-cut.jpg > cut-short.jpeg
djpeg -ppm cut-short.jpeg | convert ppm:- -depth 8 -alpha on rgba:cut-short.jpeg.rgba
rm -f /tmp/vell-cut.ppm /tmp/vell-cut.jpg

# GIF: plain, interlaced, transparent.
convert $OPAQUE -colors 32 gif:plain.gif
convert $OPAQUE -colors 32 -interlace GIF gif:interlaced.gif
convert $SRC -colors 32 -channel A -threshold 50% +channel gif:transparent.gif

# TGA: 32 bits, first row at the top, uncompressed; then 24-bit and grey, each
# uncompressed and run-length encoded (types 2, 3, 10, 11).
convert $SRC -orient TopLeft -compress none tga:topleft.tga
RUNS="-size ${W}x${H} -depth 8 rgba:/tmp/vell-runs.rgba -orient TopLeft"
convert $RUNS -compress RLE tga:rle32.tga
convert $RUNS -alpha off -compress RLE tga:rle24.tga
convert $RUNS -colorspace gray -type Grayscale -compress RLE tga:rle-grey.tga
convert $RUNS -alpha off -compress none tga:rgb24.tga
convert $RUNS -colorspace gray -type Grayscale -compress none tga:grey.tga
# Forms the loader refuses (no .rgba needed): colour-mapped, rows from the bottom.
convert $RUNS -alpha off -colors 8 -type Palette tga:refused-palette.tga.bin
convert $RUNS -orient BottomLeft -compress RLE tga:refused-bottomup.tga.bin

for f in *.png *.jpg *.gif *.tga; do
    # Through a plain PNG: raw output would copy an interlaced file's setting
    # and write the planes apart.
    convert "$f" -interlace none -depth 8 -alpha on png32:- |
        convert - -depth 8 rgba:"$f.rgba"
done
# Inks are turned into RGB by an explicit conversion (the PNG route above rounds
# differently from it; this one truncates, as the framework's arithmetic does).
for f in cmyk.jpg ycck.jpg; do convert "$f" -colorspace sRGB -depth 8 -alpha on rgba:"$f.rgba"; done
rm -f /tmp/vell-runs.rgba /tmp/vell-src.rgba /tmp/vell-src.gray /tmp/vell-src2.rgb /tmp/vell-src4.rgb /tmp/vell-src16.rgb
