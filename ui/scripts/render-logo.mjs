// Renders art/macros_logo.svg to public/macros_logo.png (1024 x 1024, transparent background)
// with the system's Chromium. Run again after changing the drawing: `npm run logo`.
import { chromium } from 'playwright-core';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const svg = readFileSync(join(root, 'art/macros_logo.svg'), 'utf8');
const profile = mkdtempSync(join(tmpdir(), 'qm-logo-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  viewport: { width: 1024, height: 1024 },
  deviceScaleFactor: 1,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.setContent(
    `<html><body style="margin:0;background:transparent">${svg}</body></html>`,
  );
  const png = await page.locator('svg').screenshot({ omitBackground: true });
  writeFileSync(join(root, 'public/macros_logo.png'), png);
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
