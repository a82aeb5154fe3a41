#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Web gallery and preview benchmark: a day of 30 12-megapixel photos, 3 HEIC
# photos and 3 videos (and 30 photos five years before it); the bytes and time of the day's tiles before and after
# the previews, the tools' CPU and memory per file, the time to prepare the day,
# upload throughput while previews wait, and Chromium screenshots of the
# gallery and viewer (English and Spanish, 1280 × 800 and 390 × 844).
#
#   bench/gallery-previews.sh        # needs ffmpeg, libvips-tools, libheif-examples, chromium
#
# Settings (environment): BENCH_DIR (work folder, kept; default a new one under $TMPDIR),
# BENCH_ONLY=uploads or shots (only the upload comparison or the screenshots, on the library an
# earlier run left there), or library (only the library with its previews, for gallery-paint.js).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
server="$here/../Server"
if [ ! -d "$server/node_modules/better-sqlite3" ]; then
  (cd "$server" && npm ci --no-audit --no-fund)
fi
exec node "$here/gallery-previews.js" "$@"
