#!/usr/bin/env python3
"""Writes the extraction benchmark's file set into a folder (always the same bytes for the same arguments).

    make_set.py <folder> [--small 20000] [--large 4] [--large-mib 128]

<folder>/Set/Small/dNNN/fNNNNN.bin: the small files, 100 to a folder, each 1 to 64 KiB (size drawn uniformly),
half random bytes and half a repeated text, so they compress about as much as typical asset files do.
<folder>/Set/Large/largeN.bin: the large files, random bytes, which no compressor can shrink.
"""
import argparse
import os
import random

KIB = 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--small", type=int, default=20000)
    parser.add_argument("--large", type=int, default=4)
    parser.add_argument("--large-mib", type=int, default=128)
    args = parser.parse_args()

    rng = random.Random(20261217)
    text = b"Kolvex benchmark asset payload. " * 2048
    small_bytes = 0
    for index in range(args.small):
        folder = os.path.join(args.folder, "Set", "Small", "d%03d" % (index // 100))
        os.makedirs(folder, exist_ok=True)
        size = rng.randint(1 * KIB, 64 * KIB)
        noise = size // 2
        data = rng.randbytes(noise) + text[: size - noise]
        with open(os.path.join(folder, "f%05d.bin" % index), "wb") as file:
            file.write(data)
        small_bytes += size

    large_folder = os.path.join(args.folder, "Set", "Large")
    os.makedirs(large_folder, exist_ok=True)
    chunk = 8 * KIB * KIB
    for index in range(args.large):
        with open(os.path.join(large_folder, "large%d.bin" % index), "wb") as file:
            for _ in range(args.large_mib * KIB * KIB // chunk):
                file.write(rng.randbytes(chunk))

    print("set: %d small files (%d MiB), %d large files of %d MiB"
          % (args.small, small_bytes // (KIB * KIB), args.large, args.large_mib))


if __name__ == "__main__":
    main()
