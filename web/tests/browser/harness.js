// Serves the built page on localhost and opens it in Debian's Chromium, with or
// without the scripted editor backend of fake-juce.js.
import { createServer } from 'node:http';
import { readFile, mkdir } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { extname, join, normalize, resolve, sep, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const webRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const distDir = resolve(process.env.VARNEL_PAGE_DIST || join(webRoot, 'dist'));
export const artifactDir = resolve(process.env.VARNEL_TEST_ARTIFACTS || join(webRoot, '../build/test-artifacts/page'));
const fakeBackendSource = readFile(join(webRoot, 'tests/browser/fake-juce.js'), 'utf8');

const mimeTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

export async function startServer() {
    if (!existsSync(join(distDir, 'studio.html'))) {
        throw new Error(`no built page in ${distDir}: run "npm run build" in web/ first`);
    }
    const server = createServer(async (request, response) => {
        const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        const file = normalize(join(distDir, path === '/' ? 'studio.html' : path));
        if (!file.startsWith(distDir + sep)) {
            response.writeHead(404).end();
            return;
        }
        try {
            const body = await readFile(file);
            response.writeHead(200, { 'content-type': mimeTypes[extname(file)] || 'application/octet-stream' });
            response.end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    const { port } = server.address();
    return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((done) => server.close(done)) };
}

export async function launchBrowser() {
    const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
    if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
    return chromium.launch({ executablePath: process.env.VARNEL_CHROMIUM || '/usr/bin/chromium', headless: true, args });
}

// Opens the page. `backend` configures the scripted editor (see fake-juce.js);
// null opens it as a plain browser would, without window.__JUCE__.
export async function openPage(browser, url, { backend = {}, viewport = { width: 1100, height: 700 }, beforeLoad = null } = {}) {
    const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    if (beforeLoad) await page.addInitScript(beforeLoad);
    if (backend) {
        await page.addInitScript({ content: `window.__fakeJuceConfig = ${JSON.stringify(backend)};\n${await fakeBackendSource}` });
    }
    await page.goto(url);
    return { page, context, errors };
}

export async function waitForReady(page) {
    await page.waitForFunction(() => window.__varnelStudio && window.__varnelStudio.nativeReady === true);
}

export function requests(page) {
    return page.evaluate(() => window.__fakeJuce.log.map((entry) => ({ name: entry.name, payload: entry.payload })));
}

export async function clearLog(page) {
    await page.evaluate(() => { window.__fakeJuce.log.length = 0; });
}

export async function artifactPath(...parts) {
    const file = join(artifactDir, ...parts);
    await mkdir(dirname(file), { recursive: true });
    return file;
}
