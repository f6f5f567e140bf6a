// Serves the built page on localhost and opens it in Debian's Chromium, with or
// without the scripted editor backend of fake-juce.js.
import { createServer } from 'node:http';
import { readFile, mkdir } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { extname, join, normalize, resolve, sep, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { builtInPresets } from '../../src/presets.js';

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

// Headless Chromium here has no GPU. These flags give it SwiftShader's software
// GL for WebGL and for the compositor alike: with a software compositor every
// frame of the particle field would be read back on the page's main thread,
// which then waits for the whole software rendering of that frame.
export const softwareGraphicsArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];

export async function launchBrowser() {
    const args = [...softwareGraphicsArgs, ...(process.env.VARNEL_CHROMIUM_ARGS ?? '').split(' ').filter(Boolean)];
    if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
    return chromium.launch({ executablePath: process.env.VARNEL_CHROMIUM || '/usr/bin/chromium', headless: true, args });
}

// The editor's preset list: the same 28 factory presets in its own order (plate,
// room, hall, chamber) with its own ids.
export function nativePresetList() {
    const editorOrder = [...builtInPresets.slice(10, 22), ...builtInPresets.slice(0, 10), ...builtInPresets.slice(22)];
    return editorOrder.map((entry, index) => ({ id: `native-factory-${index}`, name: entry.name, mode: entry.mode, values: entry.values, user: false }));
}

// Opens the page. `backend` configures the scripted editor (see fake-juce.js);
// null opens it as a plain browser would, without window.__JUCE__.
export async function openPage(browser, url, { backend = {}, viewport = { width: 1100, height: 700 }, beforeLoad = null, reducedMotion = 'no-preference' } = {}) {
    const context = await browser.newContext({ viewport, deviceScaleFactor: 1, reducedMotion });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    if (beforeLoad) await page.addInitScript(beforeLoad);
    if (backend) {
        const config = { presets: nativePresetList(), ...backend };
        await page.addInitScript({ content: `window.__fakeJuceConfig = ${JSON.stringify(config)};\n${await fakeBackendSource}` });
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

// Until the page has nothing left in flight: every reply the scripted editor
// is sending back has arrived (held ones aside), and then `turns` timer turns
// in a row have passed without a new one, so that the requests that follow a
// reply, or a timer of the page's own, are waited for too; then one redraw.
export async function settle(page, turns = 4) {
    await page.evaluate((count) => new Promise((resolve) => {
        const busy = () => Boolean(window.__fakeJuce) && window.__fakeJuce.replying > 0;
        let quiet = 0;
        const next = () => {
            quiet = busy() ? 0 : quiet + 1;
            if (quiet > count) requestAnimationFrame(() => resolve());
            else setTimeout(next, 5);
        };
        next();
    }), turns);
}

export async function dialCentre(page, key) {
    const box = await page.locator(`#knob-${key}`).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// The requests that change the sound, without the interface state ("ui").
export async function soundRequests(page) {
    return (await requests(page)).filter((entry) => entry.name !== 'ui');
}

export async function dialValue(page, key) {
    return Number(await page.locator(`#knob-${key}`).getAttribute('aria-valuenow'));
}

// Pixels of a box of the page as the screen shows it.
export async function screenPixels(page, clip) {
    const png = (await page.screenshot({ clip })).toString('base64');
    return page.evaluate(async (data) => {
        const image = new Image();
        image.src = `data:image/png;base64,${data}`;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return { width: image.width, height: image.height, data: [...context.getImageData(0, 0, image.width, image.height).data] };
    }, png);
}
