// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
'use strict';
// packaging/module-copyright.js over a small node_modules folder: each module
// gets its Files paragraph with its holders, and each licence they name one
// License paragraph, with the text from a module or a pointer to Debian's
// common licences; a module with a licence of unknown text stops the build.

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const SCRIPT = path.join(__dirname, '..', '..', 'packaging', 'module-copyright.js');
const MIT = 'MIT License\n\nCopyright (c) 2019 Ada Example\n\nPermission is hereby granted, free of charge.\n\nTHE SOFTWARE IS PROVIDED "AS IS".\n';

function modules(tree) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'module-copyright-'));
  for (const [file, text] of Object.entries(tree)) {
    fs.mkdirSync(path.dirname(path.join(root, 'node_modules', file)), { recursive: true });
    fs.writeFileSync(path.join(root, 'node_modules', file), typeof text === 'string' ? text : JSON.stringify(text));
  }
  fs.writeFileSync(path.join(root, 'template'), 'Format: x\n\n@MODULES@\n\n@LICENSES@\n');
  return root;
}

function run(root) {
  return spawnSync(process.execPath, [SCRIPT, path.join(root, 'template'), path.join(root, 'node_modules'), 'usr/m'],
    { encoding: 'utf8' });
}

// Paragraphs by their first field's value.
function paragraphs(text, field) {
  return text.split(/\n\n+/).filter((p) => p.startsWith(`${field}: `))
    .map((p) => [p.split('\n')[0].slice(field.length + 2), p]);
}

test('every module is listed, and every licence it names has its text once', () => {
  const root = modules({
    'plain/package.json': { name: 'plain', license: 'MIT' },
    'plain/LICENSE': MIT,
    'either/package.json': { name: 'either', license: '(ISC OR Apache-2.0)', author: 'Bo Example <bo@example.org>' },
    'either/LICENSE.ISC': 'ISC License\n\nPermission to use, copy, modify.\n',
    'either/LICENSE.APACHE2': 'Apache License\nVersion 2.0\n',
    '@scope/inner/package.json': { name: '@scope/inner', license: 'MIT' },
    '@scope/inner/license': MIT.replace('2019 Ada', '2020 Cy'),
  });
  const result = run(root);
  assert.equal(result.status, 0, result.stderr);
  const files = new Map(paragraphs(result.stdout, 'Files'));
  assert.deepEqual([...files.keys()].sort(), ['usr/m/@scope/inner/*', 'usr/m/either/*', 'usr/m/plain/*']);
  assert.match(files.get('usr/m/plain/*'), /^Copyright: Copyright \(c\) 2019 Ada Example$/m);
  // No copyright line in its files: the package.json's author, without the address.
  assert.match(files.get('usr/m/either/*'), /^Copyright: Bo Example\nLicense: ISC or Apache-2.0$/m);

  const licences = new Map(paragraphs(result.stdout, 'License'));
  assert.deepEqual([...licences.keys()].sort(), ['Apache-2.0', 'ISC', 'MIT']);
  assert.match(licences.get('Apache-2.0'), /\/usr\/share\/common-licenses\/Apache-2.0/);
  // The text of the first module in name order, without its holder; a
  // blank line as " .".
  assert.equal(licences.get('MIT').trim(),
    'License: MIT\n MIT License\n .\n Permission is hereby granted, free of charge.\n .\n THE SOFTWARE IS PROVIDED "AS IS".');
  assert.equal(licences.get('ISC').trim(), 'License: ISC\n ISC License\n .\n Permission to use, copy, modify.');
  fs.rmSync(root, { recursive: true });
});

test('a module whose licence has no text anywhere stops the build, naming it', () => {
  const root = modules({
    'odd/package.json': { name: 'odd', license: 'Artistic-2.0' },
    'odd/README.md': 'no licence file\n',
  });
  const result = run(root);
  assert.notEqual(result.status, 0);
  assert.match(result.stderr, /Artistic-2\.0 of odd/);
  fs.rmSync(root, { recursive: true });
});
