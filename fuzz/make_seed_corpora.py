#!/usr/bin/python3
"""Fills corpus/<target>/ with small seeds from the project's own fixtures and
samples: the fuzzers start from real files of each kind."""
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
IMAGES = os.path.join(ROOT, "tests", "fixtures", "images")
CONTAINERS = os.path.join(ROOT, "tests", "fixtures", "containers")
PHOTOS = os.path.join(ROOT, "tests", "fixtures", "photos")
sys.path.insert(0, os.path.join(ROOT, "tests", "fixtures"))
from make_photo_fixtures import xmp  # noqa: E402  the packets the photo fixtures carry


def target(name):
    """The target's seed folder. What is in it stays: some seeds were
    written by hand (hiveparse's hand-edited exports), and this script only
    writes its own again."""
    d = os.path.join(HERE, "corpus", name)
    os.makedirs(d, exist_ok=True)
    return d


def write(d, name, data):
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    d = target("container")
    for name in ("minimal.orvp2", "with_overlay.orvp2", "skip_255.orvp2", "huge_length.orvp2"):
        shutil.copy(os.path.join(CONTAINERS, name), d)

    d = target("imagedecode")
    for folder in (IMAGES, PHOTOS):
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and os.path.getsize(path) < 20000:
                shutil.copy(os.path.join(folder, name), d)

    d = target("bmpdecode")
    for name in sorted(os.listdir(os.path.join(IMAGES, "bmp"))):
        shutil.copy(os.path.join(IMAGES, "bmp", name), d)

    d = target("pngmetadata")
    for name in sorted(os.listdir(IMAGES)):
        if name.endswith(".png") and ("meta" in name or name == "png_rgb8.png"):
            data = read(os.path.join(IMAGES, name))
            if len(data) < 20000:
                write(d, name, data[8:])  # the target puts the signature in front

    d = target("exififd")
    for name in ("meta_jpeg.jpg", "invalid_meta_exif_offsets.jpg"):
        data = read(os.path.join(IMAGES, name))
        at = data.find(b"Exif\0\0")
        length = struct.unpack(">H", data[at - 2:at])[0]
        write(d, name + ".ifd", data[at + 6:at - 2 + length])

    d = target("overlaydescription")
    for i, text in enumerate(["10;20;30;4;80", ";;10;;20;30;4;80", "12.5;7px;x;2;100", " -5;+6;\t7", ""]):
        write(d, f"description-{i}", text.encode())

    d = target("photospherexmp")
    fields = {"ProjectionType": "equirectangular", "FullPanoWidthPixels": "4000", "FullPanoHeightPixels": "2000",
              "CroppedAreaImageWidthPixels": "4000", "CroppedAreaImageHeightPixels": "1000",
              "CroppedAreaLeftPixels": "0", "CroppedAreaTopPixels": "500", "PoseHeadingDegrees": "30",
              "PosePitchDegrees": "-4.5", "PoseRollDegrees": "2", "InitialViewHeadingDegrees": "120",
              "InitialViewPitchDegrees": "10", "InitialHorizontalFOVDegrees": "75"}
    write(d, "attributes.xmp", xmp(fields).encode())
    write(d, "elements.xmp", xmp(fields, "element").encode())
    write(d, "doctype.xmp", b'<!DOCTYPE x [<!ENTITY a "b">]>' + xmp({"ProjectionType": "&a;"}).encode())
    write(d, "nested.xmp", xmp(fields, extra="<a>" * 70 + "</a>" * 70).encode())

    d = target("sphericalv1")
    videos = os.path.join(os.path.dirname(IMAGES), "videos")
    for name in ("cropped_v1.mp4", "stereo_v1.mp4", "equirect_h264.mp4", "posed.mkv"):
        write(d, name, read(os.path.join(videos, name)))

    d = target("hiveparse")
    write(d, "settings.reg", b'; Orvalen registry hive\n\n[HKEY_CURRENT_USER\\Software\\TessalyCAD\\Orvalen\\Settings]\n'
          b'"WindowWidth"=dword:00000320\n"MouseDrag"="0.3000000000"\n"Odd"=hex(1):31,00,00,00\n'
          b'"Long"=hex:01,02,\\\n  03\n@="default"\n')
    write(d, "recent.reg", b'[HKEY_CURRENT_USER\\Software\\TessalyCAD\\orvalen\\Recent File List]\n'
          b'"File1"="/home/anna/Bilder/a \\"b\\".orvp"\n"File2"=hex(1):2f,00,0a,00,00,00\n')

    d = target("cameratrailer")
    write(d, "two_records.bin", camera_trailer(b"\xff\xd8 pictures", [(1, 1, b"\x0a\x02X3\x12\x05offset"),
                                                                       (3, 0, bytes(48))]))
    write(d, "empty_chain.bin", camera_trailer(b"", []))

    d = target("lenscalibration")
    lens = "_".join(["1440.5", "1436.2", "1442.9", "0.3", "89.7", "-0.2"])
    write(d, "generation0.txt", f"2_{lens}_{lens}_5760_2880_1068".encode())
    lens3 = "_".join(["1.2", "800.1", "800.3", "1440.0", "1440.0", "0.1", "90.2", "0.3", "0", "0", "0.02",
                      "0.1", "-0.01", "0.001", "0", "0", "5760", "2880", "113"])
    write(d, "generation3.txt", f"2_{lens3}_{lens3}_{3 << 16 | 4 << 8}".encode())

    d = target("cameramessage")
    calibration = f"2_{lens}_{lens}_5760_2880_1068".encode()
    write(d, "model_and_calibration.bin", message_field(2, b"Insta360 X3") + message_field(5, calibration) +
          message_field(19, varint(1 << 3) + varint(5760) + varint(2 << 3) + varint(2880)))


def varint(value):
    out = b""
    while value > 0x7f:
        out += bytes([value & 0x7f | 0x80])
        value >>= 7
    return out + bytes([value])


def message_field(number, data):
    """A field of a protocol-buffer message that holds bytes."""
    return varint(number << 3 | 2) + varint(len(data)) + data


def camera_trailer(before, records):
    """A file that ends in a camera's trailer of the given (kind, format,
    bytes) records, the first given lying first."""
    chain = b"".join(data + struct.pack("<BBI", fmt, kind, len(data)) for kind, fmt, data in records)
    size = len(chain) + 72
    return before + chain + bytes(32) + struct.pack("<II", size, 3) + b"8db42d694ccc418790edff439fe026bf"


if __name__ == "__main__":
    main()
