// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Real photos and videos for the previews' tests, made at test time with
// Debian's tools (ffmpeg, heif-enc). Each maker returns null when its tool is missing.

const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const tools = require('../lib/preview-tools');

function tool(cmd, args) {
  execFileSync(cmd, args, { stdio: 'pipe', timeout: 120_000 });
}

/** A 2000 × 1000 JPEG, red on the left half and blue on the right, with an Exif orientation tag. */
function orientedJpeg(dir, name, orientation) {
  if (!tools.available('ffmpeg')) return null;
  const plain = path.join(dir, `plain-${name}`);
  if (!fs.existsSync(plain)) {
    tool('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=red:s=2000x1000,drawbox=x=1000:y=0:w=1000:h=1000:color=blue:t=fill',
      '-frames:v', '1', '-q:v', '4', plain]);
  }
  const jpeg = fs.readFileSync(plain);
  const file = path.join(dir, name);
  fs.writeFileSync(file, Buffer.concat([jpeg.subarray(0, 2), exifOrientation(orientation), jpeg.subarray(2)]));
  return file;
}

/** An APP1 Exif segment holding only the orientation (little-endian TIFF, one IFD entry). */
function exifOrientation(value) {
  const tiff = Buffer.alloc(26);
  tiff.write('II', 0, 'latin1');
  tiff.writeUInt16LE(42, 2);
  tiff.writeUInt32LE(8, 4); // first IFD
  tiff.writeUInt16LE(1, 8); // one entry
  tiff.writeUInt16LE(0x0112, 10); // Orientation
  tiff.writeUInt16LE(3, 12); // SHORT
  tiff.writeUInt32LE(1, 14);
  tiff.writeUInt16LE(value, 18);
  tiff.writeUInt32LE(0, 22); // no next IFD
  const body = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const head = Buffer.from([0xff, 0xe1, 0, 0]);
  head.writeUInt16BE(body.length + 2, 2);
  return Buffer.concat([head, body]);
}

function png(dir, name) {
  if (!tools.available('ffmpeg')) return null;
  const file = path.join(dir, name);
  tool('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=s=600x400', '-frames:v', '1', file]);
  return file;
}

function heic(dir, name) {
  if (!tools.available('ffmpeg') || !tools.available('heif-enc')) return null;
  const src = path.join(dir, `src-${name}.jpg`);
  tool('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=s=1200x800', '-frames:v', '1', src]);
  const file = path.join(dir, name);
  try { tool('heif-enc', ['-q', '50', src, '-o', file]); } catch { return null; } // libheif without an HEVC encoder
  return file;
}

/** A 320 × 240 video with sound, one second long unless told, coded with `codec` (libx264, libx265). */
function video(dir, name, codec, { seconds = 1, size = '320x240' } = {}) {
  if (!tools.available('ffmpeg')) return null;
  const file = path.join(dir, name);
  try {
    tool('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', `testsrc2=s=${size}:r=15`, '-f', 'lavfi', '-i', 'sine',
      '-t', String(seconds), '-c:v', codec, '-preset', 'ultrafast', ...(codec === 'libx265' ? ['-tag:v', 'hvc1'] : []),
      '-pix_fmt', 'yuv420p', '-c:a', 'aac', file]);
  } catch { return null; } // an ffmpeg without that encoder
  return file;
}

/** The colour at (x, y) of an image file, as [r, g, b]. */
function pixel(file, x, y) {
  const out = execFileSync('vips', ['getpoint', file, String(x), String(y)], { encoding: 'utf8' });
  return out.trim().split(/\s+/).map(Number).slice(0, 3);
}

module.exports = { orientedJpeg, png, heic, video, pixel };
