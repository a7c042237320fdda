#!/usr/bin/env bash
# A second build of the sample, into a folder of its own, gives the same bytes as the one under build/sample, apart
# from the folder of the shadow video, which is filmed into the package after the build.
set -euo pipefail
root=$1
builder=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

art=$("$root/scripts/fetch-sample-art")
"$builder" --art "$art" --assets "$root/assets" --out "$scratch" >/dev/null
for made in package server; do
    diff -r -x Video "$root/build/sample/$made" "$scratch/$made" >&2 || { echo "the $made differs between two builds" >&2; exit 1; }
done
