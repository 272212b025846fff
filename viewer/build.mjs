// Makes spectra.html, the viewer as one file that works opened straight from disk: the page's
// sources from src/ and uPlot from node_modules are written inline, so the page needs no network
// and no other file.
//
//   node build.mjs              writes spectra.html beside this script
//   node build.mjs --out FILE   writes FILE instead (check_built.sh compares the two)
//
// The output depends only on the sources and the locked uPlot, byte for byte: no dates, no
// paths, so that the committed file can be checked against a fresh build.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const src = (name) => readFileSync(join(here, 'src', name), 'utf8');
const uplotDir = join(here, 'node_modules', 'uplot');

function parseArgs(argv) {
  let out = join(here, 'spectra.html');
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--out' && i + 1 < argv.length) out = resolve(argv[++i]);
    else throw new Error(`build.mjs: unknown argument ${argv[i]} (use --out FILE)`);
  }
  return out;
}

// Inline code ends at the first "</script" or "</style" whatever the code means by it, so a
// source holding one would break the page in a way that is hard to see; refuse to build.
function inline(name, text, closing) {
  if (text.toLowerCase().includes(closing) || text.includes('<!--')) {
    throw new Error(`build.mjs: ${name} contains "${closing}" or "<!--" and cannot be inlined`);
  }
  return text.replace(/\s+$/, '');
}

function readUplot() {
  let version;
  try {
    version = JSON.parse(readFileSync(join(uplotDir, 'package.json'), 'utf8')).version;
  } catch {
    throw new Error('build.mjs: uPlot is not installed; run `npm ci` in viewer/ first');
  }
  return {
    version,
    js: readFileSync(join(uplotDir, 'dist', 'uPlot.iife.min.js'), 'utf8'),
    css: readFileSync(join(uplotDir, 'dist', 'uPlot.min.css'), 'utf8'),
    licence: readFileSync(join(uplotDir, 'LICENSE'), 'utf8').replace(/\s+$/, ''),
  };
}

function build() {
  const out = parseArgs(process.argv.slice(2));
  const uplot = readUplot();
  const notice = [
    '<!--',
    'Response spectra viewer for the tables that respx_7waves writes.',
    'Built by viewer/build.mjs from viewer/src/: change those and rebuild, not this file.',
    '',
    `This file includes uPlot ${uplot.version} (https://github.com/leeoniya/uPlot), whose licence`,
    'follows.',
    '',
    uplot.licence,
    '-->',
  ].join('\n');

  const inlined = {
    '<!-- @notice -->': notice,
    '/* @uplot-css */': inline('uPlot.min.css', uplot.css, '</style'),
    '/* @page-css */': inline('page.css', src('page.css'), '</style'),
    '// @uplot-js': inline('uPlot.iife.min.js', uplot.js, '</script'),
    '// @table-js': inline('table.js', src('table.js'), '</script'),
    '// @stats-js': inline('stats.js', src('stats.js'), '</script'),
    '// @chart-js': inline('chart.js', src('chart.js'), '</script'),
    '// @design-js': inline('design.js', src('design.js'), '</script'),
    '// @files-js': inline('files.js', src('files.js'), '</script'),
    '// @page-js': inline('page.js', src('page.js'), '</script'),
  };
  let html = src('page.html');
  for (const [mark, text] of Object.entries(inlined)) {
    const at = html.indexOf(mark);
    if (at < 0 || html.indexOf(mark, at + 1) >= 0) {
      throw new Error(`build.mjs: page.html must hold "${mark}" exactly once`);
    }
    // Spliced rather than String.replace, which would read "$&" and the like in the code.
    html = html.slice(0, at) + text + html.slice(at + mark.length);
  }
  writeFileSync(out, html);
  console.log(`build.mjs: wrote ${out} (${html.length.toLocaleString('en-US')} characters, uPlot ${uplot.version})`);
}

try {
  build();
} catch (err) {
  console.error(err.message);
  process.exit(1);
}
