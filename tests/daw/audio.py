"""WAV files and the comparisons of the DAW test: the test clip, where a known signal sits in
a recording, and how far two signals are apart."""
import math
import struct
import wave

import numpy as np


def write_wav(path, rate, frames, sample_bytes=3):
    """Integer PCM WAV; frames is float in -1..1, shape (n, channels)."""
    scale = 2 ** (8 * sample_bytes - 1)
    ints = np.clip(np.round(frames * scale), -scale, scale - 1).astype("<i4")
    raw = ints.view(np.uint8).reshape(-1, 4)[:, :sample_bytes].tobytes()
    with wave.open(str(path), "wb") as w:
        w.setnchannels(frames.shape[1])
        w.setsampwidth(sample_bytes)
        w.setframerate(rate)
        w.writeframes(raw)


def read_wav(path):
    """(rate, float64 frames of shape (n, channels)) of a PCM (16 to 32 bits) or float WAV,
    plain or extensible, as jack_rec and `tovik render` write them."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    fmt = samples = None
    pos = 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = body
        elif cid == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", fmt[:16])
    if tag == 0xFFFE:  # extensible: the format is the first field of the sub-format id
        tag = struct.unpack("<H", fmt[24:26])[0]
    width = bits // 8
    raw = np.frombuffer(samples[: len(samples) // (width * channels) * width * channels], np.uint8)
    if tag == 3 and bits in (32, 64):
        values = raw.view("<f4" if bits == 32 else "<f8").astype(np.float64)
    elif tag == 1 and 2 <= width <= 4:
        padded = np.zeros((raw.size // width, 4), dtype=np.uint8)
        padded[:, 4 - width:] = raw.reshape(-1, width)  # the sample in the high bytes
        values = padded.view("<i4").reshape(-1).astype(np.float64) / 2.0 ** 31
    else:
        raise ValueError(f"{path}: unsupported WAV format {tag} with {bits} bits")
    return rate, values.reshape(-1, channels)


def test_clip(rate, seconds, tail_frames, seed=8):
    """A stereo clip that exposes delays, channel swaps and nonlinearity: tones at different
    pitches on each side, a bass tone, and noise, at about -6 dBFS peak, followed by silence.
    The values are 24-bit steps, so every stage from the file to a 32-bit recorder holds them
    exactly."""
    n = int(rate * seconds)
    t = np.arange(n) / rate
    rng = np.random.default_rng(seed)
    left = 0.2 * np.sin(2 * math.pi * 441 * t) + 0.1 * np.sin(2 * math.pi * 3150 * t)
    right = 0.2 * np.sin(2 * math.pi * 660 * t + 1.0) + 0.1 * np.sin(2 * math.pi * 90 * t)
    noise = rng.uniform(-0.1, 0.1, size=(n, 2))
    fade = np.minimum(1.0, np.minimum(np.arange(n), n - 1 - np.arange(n)) / (0.005 * rate))
    body = (np.stack([left, right], axis=1) + noise) * fade[:, None]
    body[0] = [0.25, -0.25]  # a sharp first frame marks the start exactly
    clip = np.concatenate([body, np.zeros((tail_frames, 2))])
    return np.round(clip * 2 ** 23) / 2 ** 23


def find(signal, recording, expected_at, search):
    """Index in recording near expected_at (within ±search) where signal fits best."""
    lo = max(0, expected_at - search)
    hi = min(len(recording) - len(signal), expected_at + search)
    if hi < lo:
        return None
    # Correlate the first channel by FFT over the searched window.
    window = recording[lo:hi + len(signal), 0]
    size = 1 << (len(window) + len(signal)).bit_length()
    corr = np.fft.irfft(np.fft.rfft(window, size) * np.conj(np.fft.rfft(signal[:, 0], size)), size)
    return lo + int(np.argmax(corr[: hi - lo + 1]))


def peak_db(x):
    """Peak of x in dBFS; -inf for exact silence."""
    peak = float(np.max(np.abs(x))) if x.size else 0.0
    return -math.inf if peak == 0.0 else 20 * math.log10(peak)
