// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// The programs that make previews, run as child processes at the lowest CPU
// and I/O priority, with a cap on their memory and on their time: libvips'
// `vipsthumbnail` for photos (JPEG, PNG, HEIC/HEIF through libheif, ...;
// shrink-on-load, turned upright by the file's orientation) and FFmpeg's
// `ffprobe` / `ffmpeg` for videos (poster frame, and an H.264 copy of a video
// the browser cannot play). A program that is missing, fails, runs too long
// or uses too much memory rejects with a short reason.

const { spawn } = require('node:child_process');
const fs = require('node:fs');

const TILE_PX = 480;
// The gallery's square tiles: sharp at every size the grid gives a tile (at
// most 243 points) on a screen of one pixel per point, and for a denser screen
// at the sizes it gives them on most windows (171 points at 1280, twice that; a
// phone's 120 points, three times).
const GRID_PX = { grid: 240, grid2x: 360 };
const VIEW_PX = 1600;
const VIDEO_PX = 1280; // long side of a video's playable copy
const IMAGE_MEMORY = 1024 ** 3;
const VIDEO_MEMORY = 3 * 1024 ** 3;
const IMAGE_SECONDS = 120;
// Codecs a browser plays inside MP4 / QuickTime / WebM; anything else gets a copy.
const PLAYED_CODECS = new Set(['h264', 'vp8', 'vp9', 'av1']);
const PLAYED_CONTAINERS = /(^|,)(mov|mp4|webm)(,|$)/;

/**
 * Runs `cmd args` under prlimit (address space), nice 19 and ionice idle;
 * resolves with stdout, rejects with a reason. `seconds` caps the wall-clock
 * time; `signal` (an AbortSignal) ends it early.
 */
function run(cmd, args, { memory, seconds, signal }) {
  return new Promise((resolve, reject) => {
    const child = spawn('prlimit', [`--as=${memory}`, '--', 'nice', '-n', '19', 'ionice', '-c', '3', cmd, ...args],
      { stdio: ['ignore', 'pipe', 'pipe'], signal, killSignal: 'SIGKILL' });
    let out = '';
    let err = '';
    let timedOut = false;
    child.stdout.on('data', (c) => { if (out.length < 1 << 20) out += c; });
    child.stderr.on('data', (c) => { if (err.length < 8192) err += c; });
    const timer = setTimeout(() => { timedOut = true; child.kill('SIGKILL'); }, seconds * 1000);
    child.on('error', (e) => { clearTimeout(timer); reject(new Error(`${cmd}: ${e.code || e.message}`)); });
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      if (timedOut) reject(new Error(`${cmd}: took longer than ${seconds} s`));
      else if (code === 0) resolve(out);
      else {
        const last = err.trim().split('\n').filter(Boolean).pop() || '';
        reject(new Error(`${cmd}: ${signal ? `ended by ${signal}` : `exit ${code}`}${last ? ` (${last.slice(0, 200)})` : ''}`));
      }
    });
  });
}

/** Whether a program can be started here (found on PATH). */
function available(cmd) {
  return (process.env.PATH || '').split(':').some((d) => {
    try { fs.accessSync(`${d}/${cmd}`, fs.constants.X_OK); return true; } catch { return false; }
  });
}

/**
 * A JPEG of `px` pixels on the long side (never enlarged), upright, without
 * metadata; with `crop`, a square of `px` cut from the middle (smaller when the
 * picture is).
 */
function thumbnail(src, out, px, signal, { crop = false } = {}) {
  return run('vipsthumbnail', [src, '--size', `${px}x${px}>`, ...(crop ? ['--smartcrop', 'centre'] : []), '-o', `${out}[Q=82,strip,optimize_coding]`],
    { memory: IMAGE_MEMORY, seconds: IMAGE_SECONDS, signal });
}

/** What a video holds: { codec, container, width, height, durationMs } of its first video stream. */
async function probeVideo(src, seconds, signal) {
  const out = await run('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-print_format', 'json',
    '-show_entries', 'stream=codec_name,width,height:format=format_name,duration', src], { memory: IMAGE_MEMORY, seconds, signal });
  let info;
  try { info = JSON.parse(out); } catch { throw new Error('ffprobe: unreadable answer'); }
  const s = (info.streams || [])[0];
  if (!s) throw new Error('no video stream');
  const duration = Number(info.format && info.format.duration);
  return {
    codec: String(s.codec_name || ''),
    container: String(info.format && info.format.format_name || ''),
    width: s.width || null,
    height: s.height || null,
    durationMs: Number.isFinite(duration) ? Math.round(duration * 1000) : null,
  };
}

function playsInBrowser(v) {
  return PLAYED_CODECS.has(v.codec) && PLAYED_CONTAINERS.test(v.container);
}

/** A poster frame (JPEG, upright, at most VIEW_PX on the long side), taken a second in (or at the middle of a shorter video). */
function poster(src, out, durationMs, signal) {
  const at = durationMs ? Math.min(1, durationMs / 2000) : 0;
  return run('ffmpeg', ['-nostdin', '-v', 'error', '-y', '-ss', String(at), '-i', src, '-frames:v', '1',
    '-vf', `scale='min(iw,${VIEW_PX})':'min(ih,${VIEW_PX})':force_original_aspect_ratio=decrease`, '-q:v', '3', '-f', 'image2', out],
  { memory: VIDEO_MEMORY, seconds: 120, signal });
}

/** An H.264 / AAC MP4 of at most VIDEO_PX on the long side, for a video the browser cannot play. */
function playableCopy(src, out, durationMs, signal) {
  const scale = `scale=w='if(gt(iw,ih),min(${VIDEO_PX},iw),-2)':h='if(gt(iw,ih),-2,min(${VIDEO_PX},ih))'`;
  const seconds = 120 + Math.ceil((durationMs || 0) / 1000) * 4; // far above the measured cost, well below a stuck encoder
  return run('ffmpeg', ['-nostdin', '-v', 'error', '-y', '-i', src, '-map', '0:v:0', '-map', '0:a:0?',
    '-vf', scale, '-c:v', 'libx264', '-preset', 'veryfast', '-crf', '26', '-pix_fmt', 'yuv420p', '-threads', '2',
    '-c:a', 'aac', '-b:a', '128k', '-movflags', '+faststart', '-f', 'mp4', out], { memory: VIDEO_MEMORY, seconds, signal });
}

/** Width and height of a baseline or progressive JPEG (its first frame header), or null. */
function jpegSize(buf) {
  let i = 2;
  while (i + 9 < buf.length && buf[i] === 0xff) {
    const marker = buf[i + 1];
    const len = buf.readUInt16BE(i + 2);
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      return { height: buf.readUInt16BE(i + 5), width: buf.readUInt16BE(i + 7) };
    }
    i += 2 + len;
  }
  return null;
}

module.exports = { TILE_PX, GRID_PX, VIEW_PX, VIDEO_PX, thumbnail, probeVideo, playsInBrowser, poster, playableCopy, jpegSize, available, run };
