// Paths the tests share, apart from harness.mjs so that the node-only tests need no browser
// library installed to load.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const viewerDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const fixtures = join(viewerDir, 'test', 'fixtures');
export const gatherFixtures = join(viewerDir, '..', 'tests', 'gather', 'fixtures');
