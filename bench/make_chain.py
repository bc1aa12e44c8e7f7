#!/usr/bin/env python3
"""Writes a chain of folders DEPTH levels deep into DIR (missing or empty): DIR/d/d/.../d.

    bench/make_chain.py DIR DEPTH

Each level is made relative to the one above it (no path is longer than one name), so that a
chain far deeper than PATH_MAX is written in one pass; remove it with `rm -rf DIR`.
"""
import os
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    root, depth = sys.argv[1], int(sys.argv[2])
    os.makedirs(root, exist_ok=True)
    if os.listdir(root):
        sys.exit("make_chain.py: %s is not empty" % root)
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(depth):
        os.mkdir("d", dir_fd=fd)
        below = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = below
    os.close(fd)
    print("%s: a chain of %d folders" % (root, depth))


if __name__ == "__main__":
    main()
