// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The pace of the low-priority check of damaged copies. Each file is due again
// `verifyAgeMs` after its last check; the check keeps its slow rate (one file
// per `verifyIntervalMs`) while that covers the library twice over in that
// time, goes faster as the library grows, and never reads more than
// `verifyBytesPerSec`.

const MIN_GAP_MS = 20; // however large the library, the service keeps room between two checks

/** Milliseconds to wait after checking a file of `size` bytes that took `spentMs`, in a library of `fileCount` files. */
function verifyDelay({ fileCount, size, spentMs }, timing) {
  const cycle = fileCount > 0 ? timing.verifyAgeMs / (2 * fileCount) : Infinity;
  const pace = Math.min(timing.verifyIntervalMs, Math.max(MIN_GAP_MS, cycle));
  const budget = (size / timing.verifyBytesPerSec) * 1000 - spentMs;
  return Math.max(pace, budget);
}

module.exports = { verifyDelay, MIN_GAP_MS };
