#!/usr/bin/env bash
# A second build of the sample, into a folder of its own, gives the same bytes as the one under build/sample, apart
# from the folder of the shadow video, which is filmed into the package after the build.
#   build-is-the-same-twice.sh ROOT [--step NAME]... -- BUILDER...
# BUILDER is the builder's command: an emulator and the program when it is built for another machine. With --step,
# only those steps are built, and each file that they make must equal the first build's.
set -euo pipefail
root=$1
shift
steps=()
while [[ $1 != -- ]]; do
    steps+=("$1" "$2")
    shift 2
done
builder=("${@:2}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

art=$("$root/scripts/fetch-sample-art")
"${builder[@]}" --art "$art" --assets "$root/assets" --out "$scratch" "${steps[@]}" >/dev/null
compared=0
for made in package server; do
    [[ -d $scratch/$made ]] || continue
    if [[ ${#steps[@]} == 0 ]]; then
        diff -r -x Video "$root/build/sample/$made" "$scratch/$made" >&2 ||
            { echo "the $made differs between two builds" >&2; exit 1; }
        compared=$((compared + $(find "$scratch/$made" -type f | wc -l)))
    else
        while read -r file; do
            cmp "$root/build/sample/$made/$file" "$scratch/$made/$file" >&2 ||
                { echo "$made/$file differs between two builds" >&2; exit 1; }
            compared=$((compared + 1))
        done < <(cd "$scratch/$made" && find . -type f)
    fi
done
# Steps that made nothing would compare nothing and pass.
((compared > 0)) || { echo "the second build made no files to compare" >&2; exit 1; }
echo "$compared files are the same in both builds"
