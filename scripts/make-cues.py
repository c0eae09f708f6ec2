#!/usr/bin/env python3
"""Writes the three sound cues of Quorvex into assets/sounds/.

The cues are synthesised rather than recorded so that anyone can rebuild
them from this file alone and get the same bytes: only the standard library
is used and nothing random goes in.

    python3 scripts/make-cues.py            # writes into assets/sounds/
    python3 scripts/make-cues.py OUT_DIR    # writes elsewhere
"""

import math
import os
import struct
import sys
import wave

RATE = 22050
# Leaves headroom below full scale, so mixing and resampling in the player
# cannot clip.
PEAK = 0.6
# Long enough to avoid an audible click at a note's start, short enough to
# keep the strike of a chime.
ATTACK_S = 0.006
TAIL_FADE_S = 0.04

# A soft bell: a few partials, the upper ones dying sooner, so a tone is
# bright when struck and mellow as it fades.
PARTIALS = (
    # (frequency ratio, amplitude, decay rate in 1/s)
    (1.0, 1.00, 3.2),
    (2.0, 0.28, 6.0),
    (3.0, 0.08, 9.0),
)

# Note frequencies (equal temperament, A4 = 440 Hz).
C5, E5, G5, A5, C6, E6 = 523.25, 659.26, 783.99, 880.00, 1046.50, 1318.51


def tone(buffer, start_s, freq, level=1.0, decay_scale=1.0, partials=PARTIALS):
    """Adds one struck tone to buffer, from start_s to the end of the buffer."""
    first = int(round(start_s * RATE))
    attack = ATTACK_S * RATE
    for n in range(first, len(buffer)):
        i = n - first
        t = i / RATE
        value = 0.0
        for ratio, amp, decay in partials:
            value += amp * math.exp(-decay * decay_scale * t) * math.sin(
                2.0 * math.pi * freq * ratio * t)
        if i < attack:
            # Raised cosine: no corner at either end of the fade.
            value *= 0.5 - 0.5 * math.cos(math.pi * i / attack)
        buffer[n] += level * value


def finish(buffer):
    """Fades the tail to silence and scales to PEAK; returns 16-bit samples."""
    fade = int(TAIL_FADE_S * RATE)
    size = len(buffer)
    for k in range(fade):
        n = size - fade + k
        buffer[n] *= 0.5 + 0.5 * math.cos(math.pi * (k + 1) / fade)
    top = max(abs(v) for v in buffer)
    scale = PEAK * 32767.0 / top
    return [int(round(v * scale)) for v in buffer]


def pinpon():
    # A door chime: the higher tone, then the lower one ringing out.
    buffer = [0.0] * int(0.85 * RATE)
    tone(buffer, 0.00, E5)
    tone(buffer, 0.28, C5)
    return finish(buffer)


def endpinpon():
    # Three falling tones ending on the root, the last one held longer, so it
    # sounds like a close rather than a step.
    buffer = [0.0] * int(1.0 * RATE)
    tone(buffer, 0.00, G5, 0.9)
    tone(buffer, 0.22, E5, 0.9)
    tone(buffer, 0.44, C5, 1.0, decay_scale=0.8)
    return finish(buffer)


def logoff():
    # A quick, quiet falling arpeggio of pure tones: softer than the chimes,
    # marking that a run is over without calling for attention.
    soft = ((1.0, 1.0, 4.0), (2.0, 0.12, 8.0))
    buffer = [0.0] * int(0.8 * RATE)
    for k, freq in enumerate((E6, C6, A5, E5, C5)):
        tone(buffer, 0.075 * k, freq, 0.55 + 0.1 * k, partials=soft)
    return finish(buffer)


def write(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack("<%dh" % len(samples), *samples))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "sounds")
    os.makedirs(out_dir, exist_ok=True)
    for name, make in (("pinpon.wav", pinpon), ("endpinpon.wav", endpinpon),
                       ("logoff.wav", logoff)):
        path = os.path.join(out_dir, name)
        write(path, make())
        print(os.path.normpath(path))


if __name__ == "__main__":
    main()
