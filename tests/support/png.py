"""The one PNG writer of the tests and the scripts that make pictures.

    import png
    data = png.rgb(width, height, rows)  # rows: bytes of r, g, b a pixel
"""

import struct
import zlib


def rgb(width, height, rgb_rows):
    """An 8-bit RGB PNG of `rgb_rows` (bytes of r, g, b per pixel, one
    bytes object a row), unfiltered and at zlib's best compression: the
    same picture always gives the same bytes."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))
    raw = b"".join(b"\x00" + bytes(row) for row in rgb_rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))
