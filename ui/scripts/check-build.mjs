// Checks that the build is exactly the file set the program embeds: the document (byte for byte),
// one script, one stylesheet, the logo and the 56 Inter font files, and that the references agree.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, dirname, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const dist = join(dirname(fileURLToPath(import.meta.url)), '..', 'dist');
const problems = [];

function walk(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? walk(path) : ['/' + relative(dist, path)];
  });
}

const files = walk(dist).sort();
const scripts = files.filter((f) => /^\/assets\/index-[\w-]{8}\.js$/.test(f));
const sheets = files.filter((f) => /^\/assets\/index-[\w-]{8}\.css$/.test(f));
if (scripts.length !== 1) problems.push(`expected one script, found ${scripts.length}`);
if (sheets.length !== 1) problems.push(`expected one stylesheet, found ${sheets.length}`);

const subsets = ['latin', 'latin-ext', 'cyrillic', 'cyrillic-ext', 'greek', 'greek-ext', 'vietnamese'];
const fonts = [];
for (const subset of subsets) {
  for (const weight of [400, 500, 600, 700]) {
    for (const format of ['woff2', 'woff']) {
      const pattern = new RegExp(`^/assets/inter-${subset}-${weight}-normal-[\\w-]{8}\\.${format}$`);
      const found = files.filter((f) => pattern.test(f));
      if (found.length !== 1) problems.push(`inter ${subset} ${weight} ${format}: ${found.length} files`);
      fonts.push(...found);
    }
  }
}

const expected = new Set(['/index.html', '/macros_logo.png', ...scripts, ...sheets, ...fonts]);
for (const f of files) if (!expected.has(f)) problems.push(`unexpected file ${f}`);
if (files.length !== 60) problems.push(`expected 60 files, found ${files.length}`);

if (scripts.length === 1 && sheets.length === 1) {
  const document = [
    '<!doctype html>',
    '<html lang="ru">',
    '  <head>',
    '    <meta charset="UTF-8" />',
    '    <meta name="viewport" content="width=device-width, initial-scale=1.0" />',
    '    <title>Quenloria Macros</title>',
    `    <script type="module" crossorigin src="${scripts[0]}"></script>`,
    `    <link rel="stylesheet" crossorigin href="${sheets[0]}">`,
    '  </head>',
    '  <body>',
    '    <div id="root"></div>',
    '  </body>',
    '</html>',
    '',
  ].join('\n');
  const actual = readFileSync(join(dist, 'index.html'), 'utf8');
  if (actual !== document) problems.push(`index.html differs:\n${actual}\n--- expected ---\n${document}`);

  const css = readFileSync(join(dist, sheets[0]), 'utf8');
  const named = new Set([...css.matchAll(/url\((\/assets\/inter-[^)]+)\)/g)].map((m) => m[1]));
  for (const font of fonts) if (!named.has(font)) problems.push(`the stylesheet does not name ${font}`);
  if (named.size !== 56) problems.push(`the stylesheet names ${named.size} font files`);
  const faces = css.match(/@font-face/g)?.length ?? 0;
  if (faces !== 28) problems.push(`the stylesheet has ${faces} font faces`);

  const js = readFileSync(join(dist, scripts[0]), 'utf8');
  if (/\bimport\s*\(/.test(js)) problems.push('the script loads code later (a dynamic import)');
}

const png = readFileSync(join(dist, 'macros_logo.png'));
const signature = png.subarray(0, 8).toString('hex') === '89504e470d0a1a0a';
const [width, height, colourType] = [png.readUInt32BE(16), png.readUInt32BE(20), png[25]];
if (!signature || width !== 1024 || height !== 1024 || colourType !== 6) {
  problems.push(`the logo is not a 1024 x 1024 PNG with alpha (${width} x ${height}, colour type ${colourType})`);
}

if (problems.length) {
  console.error('the build is not the expected file set:\n- ' + problems.join('\n- '));
  process.exit(1);
}
console.log(`build: ${files.length} files as expected (document, ${scripts[0]}, ${sheets[0]}, logo, 56 fonts)`);
