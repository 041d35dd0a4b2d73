#!/usr/bin/python3
"""Draws the project's sample panorama and has orvalen-pack write it as .orvp
(PNG and JPEG) and as .orvp2, into sample/ at the top of the tree.

  make_sample_panorama.py [ORVALEN-PACK]   (default: build/cli/orvalen-pack)

Each face is named after its direction and has a colour of its own, a grid,
and the names of its neighbours along its edges, so that orientation and seams
can be checked by eye; a horizon line runs across the four side faces. The
overlay, a small semi-transparent label, travels in the image metadata of the
.orvp files and in the overlay record of the .orvp2 file.

The files are the product's own: this script draws the faces and the
overlay, and the packer writes every byte of the files.
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "sample")
FACE = 1024
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# Strip order: +x, +z, -x, -z, top, bottom. With yaw and pitch 0 the view
# looks toward -z, at "Norden".
FACES = [
    ("Osten", "+X", (214, 96, 77)),
    ("Süden", "+Z", (95, 168, 88)),
    ("Westen", "-X", (77, 129, 214)),
    ("Norden", "-Z", (222, 186, 70)),
    ("Oben", "+Y", (150, 200, 235)),
    ("Unten", "-Y", (120, 100, 80)),
]
# The neighbour on each edge (top, right, bottom, left) of each face, as the
# cube joins them.
NEIGHBOURS = [
    ("Oben", "Süden", "Unten", "Norden"),
    ("Oben", "Westen", "Unten", "Osten"),
    ("Oben", "Norden", "Unten", "Süden"),
    ("Oben", "Osten", "Unten", "Westen"),
    ("Westen", "Süden", "Osten", "Norden"),
    ("Osten", "Süden", "Westen", "Norden"),
]
OVERLAY_PLACEMENT = "3;0;25;4;85"  # bottom-right corner, 25 % size, 85 % opacity


def font(size):
    return ImageFont.truetype(FONT, size)


def draw_face(index):
    name, axis, colour = FACES[index]
    im = Image.new("RGB", (FACE, FACE), colour)
    d = ImageDraw.Draw(im)
    darker = tuple(c * 3 // 4 for c in colour)
    for k in range(1, 8):
        p = k * FACE // 8
        d.line([(p, 0), (p, FACE)], fill=darker, width=3)
        d.line([(0, p), (FACE, p)], fill=darker, width=3)
    if index < 4:
        d.line([(0, FACE // 2), (FACE, FACE // 2)], fill=(30, 30, 30), width=12)
        d.text((FACE // 2, FACE // 2 - 40), "Horizont", font=font(36), fill=(30, 30, 30), anchor="md")
    d.text((FACE // 2, FACE // 2 + 60), name, font=font(150), fill="white", anchor="ma", stroke_width=4,
           stroke_fill=(40, 40, 40))
    d.text((FACE // 2, FACE // 2 + 240), f"Fläche {index}  {axis}", font=font(56), fill="white", anchor="ma")
    top, right, bottom, left = NEIGHBOURS[index]
    f = font(44)
    d.text((FACE // 2, 24), "↑ " + top, font=f, fill="white", anchor="ma")
    d.text((FACE // 2, FACE - 24), "↓ " + bottom, font=f, fill="white", anchor="md")
    d.text((24, FACE // 2 - 110), "← " + left, font=f, fill="white", anchor="lm")
    d.text((FACE - 24, FACE // 2 - 110), right + " →", font=f, fill="white", anchor="rm")
    d.rectangle([0, 0, FACE - 1, FACE - 1], outline=(255, 255, 255), width=4)
    return im


def overlay_image():
    w, h = 480, 160
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    d.rounded_rectangle([0, 0, w - 1, h - 1], radius=28, fill=(255, 255, 255, 200), outline=(40, 40, 40, 255),
                        width=4)
    d.text((w // 2, 58), "Orvalen", font=font(64), fill=(30, 60, 120, 255), anchor="mm")
    d.text((w // 2, 118), "Beispielpanorama", font=font(34), fill=(40, 40, 40, 255), anchor="mm")
    return im


def main():
    pack = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "cli", "orvalen-pack")
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="orvalen-sample-") as work:
        faces = []
        for i in range(6):
            faces.append(os.path.join(work, f"face{i}.png"))
            draw_face(i).save(faces[i])
        overlay = os.path.join(work, "overlay.png")
        overlay_image().save(overlay, optimize=True)
        common = faces + ["--overlay", overlay, "--placement", OVERLAY_PLACEMENT]
        for name, options in (("sample.orvp", ["--png"]), ("sample-jpeg.orvp", ["--quality", "88"]),
                              ("sample.orvp2", ["--quality", "88"])):
            subprocess.run([pack] + common + options + ["-o", os.path.join(OUT, name)], check=True)


if __name__ == "__main__":
    main()
