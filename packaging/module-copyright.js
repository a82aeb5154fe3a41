#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// Writes the package's machine-readable copyright file: the template with
// @MODULES@ replaced by one Files paragraph per npm module shipped with the
// backup service (its licence from its package.json, its holders from its
// licence file, else its author), and @LICENSES@ by a License paragraph with
// the full text of each licence they name. The modules' own licence files are
// then left out of the package: this file carries their texts.
//   module-copyright.js TEMPLATE NODE_MODULES INSTALLED_PATH > copyright
// INSTALLED_PATH is where the modules live in the installed system.

const fs = require('node:fs');
const path = require('node:path');

// Licences Debian ships in /usr/share/common-licenses: named, not copied.
const COMMON = { 'Apache-2.0': 'Apache-2.0', 'GPL-3.0-or-later': 'GPL-3', 'MPL-2.0': 'MPL-2.0' };
const LICENSE_FILE = /^(licen[cs]e|copying)([.-].*)?$/i;
const HOLDER = /^\s*copyright\s*(\(c\)|©|\d)/i;

function modulesIn(folder) {
  const names = [];
  for (const entry of fs.readdirSync(folder).sort()) {
    if (entry.startsWith('.')) continue;
    if (entry.startsWith('@')) {
      for (const inner of fs.readdirSync(path.join(folder, entry)).sort()) names.push(`${entry}/${inner}`);
    } else {
      names.push(entry);
    }
  }
  return names.filter((name) => fs.existsSync(path.join(folder, name, 'package.json')));
}

// "(MIT OR WTFPL)" -> ['MIT', 'WTFPL'] alternatives; "A AND B" is kept whole.
function alternatives(expression) {
  return expression.replace(/[()]/g, '').split(/\s+OR\s+/).map((part) => part.trim()).filter(Boolean);
}

function licenceOf(pkg, name) {
  const field = pkg.license ?? pkg.licenses;
  const text = typeof field === 'string' ? field
    : Array.isArray(field) ? field.map((l) => l.type || l).join(' OR ')
    : field && field.type;
  if (!text) throw new Error(`the npm module ${name} names no licence in its package.json`);
  return text;
}

function authorOf(pkg) {
  const author = pkg.author;
  if (!author) return null;
  return typeof author === 'string' ? author.replace(/\s*[<(].*$/, '') : author.name;
}

// A licence file's text without its copyright lines, for a License paragraph.
function bodyOf(text) {
  const lines = text.replace(/\r/g, '').split('\n').filter((line) => !HOLDER.test(line))
    .filter((line, i, all) => line.trim() || (i > 0 && all[i - 1].trim())); // one blank line where the holder was
  while (lines.length && !lines[0].trim()) lines.shift();
  while (lines.length && !lines[lines.length - 1].trim()) lines.pop();
  return lines;
}

// Each line one space in; blank lines as " .".
function indented(lines) {
  return lines.map((line) => (line.trim() ? ` ${line.trimEnd()}` : ' .')).join('\n');
}

function main() {
  const [template, folder, installed] = process.argv.slice(2);
  if (!template || !folder || !installed) {
    process.stderr.write('usage: module-copyright.js TEMPLATE NODE_MODULES INSTALLED_PATH\n');
    process.exit(2);
  }
  const texts = new Map(); // licence -> body lines, from the first module whose only licence it is
  const modules = [];
  for (const name of modulesIn(folder)) {
    const dir = path.join(folder, name);
    const pkg = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
    const licences = alternatives(licenceOf(pkg, name));
    const files = fs.readdirSync(dir).filter((f) => LICENSE_FILE.test(f)).sort();
    const holders = new Set();
    for (const file of files) {
      const text = fs.readFileSync(path.join(dir, file), 'utf8');
      for (const line of text.split('\n')) if (HOLDER.test(line)) holders.add(line.trim());
      // rc ships LICENSE.MIT, LICENSE.BSD, ...: the suffix says which.
      const named = licences.find((l) => file.toUpperCase().includes(`.${l.split('-')[0].toUpperCase().slice(0, 3)}`));
      const licence = files.length === 1 && licences.length === 1 ? licences[0] : named;
      if (licence && !texts.has(licence) && !COMMON[licence]) texts.set(licence, bodyOf(text));
    }
    if (!holders.size) holders.add(authorOf(pkg) || `the authors of ${name}`);
    modules.push({ name, licences, holders: [...holders].sort() });
  }

  const known = (l) => COMMON[l] || texts.has(l);
  const paragraphs = modules.map(({ name, licences, holders }) => {
    const usable = licences.filter(known);
    if (!usable.length) throw new Error(`no text for the licence ${licences.join(' or ')} of ${name}`);
    return [
      `Files: ${installed}/${name}/*`,
      `Copyright: ${holders[0]}`,
      ...holders.slice(1).map((h) => ` ${h}`),
      `License: ${usable.join(' or ')}`,
    ].join('\n');
  });
  const used = new Set(modules.flatMap(({ licences }) => licences.filter(known)));
  const licenceParagraphs = [...used].sort().map((licence) => COMMON[licence]
    ? `License: ${licence}\n On Debian systems, the full text of this licence is in\n /usr/share/common-licenses/${COMMON[licence]}.`
    : `License: ${licence}\n${indented(texts.get(licence))}`);

  const out = fs.readFileSync(template, 'utf8')
    .replace('@MODULES@', paragraphs.join('\n\n'))
    .replace('@LICENSES@', licenceParagraphs.join('\n\n'));
  process.stdout.write(out);
}

main();
