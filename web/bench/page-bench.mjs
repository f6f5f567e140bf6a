// Page benchmark in headless Chromium (not a test): how long the page takes from
// the start of loading to sending "initialize", how much main-thread time each
// animation frame costs while a dial is dragged, and how much it costs while the
// particle field runs with meter frames arriving every 33 ms (dark theme: the
// particle cloud; light theme: the water surface). With the drag it also counts
// the compositor's layers and names the elements they belong to. Needs the
// built page (npm run build).
//   node bench/page-bench.mjs [--loads N] [--moves N] [--field-seconds S] [--runs N] [--only load|drag|field]
//     [--trace-dir DIR]
// --trace-dir keeps each trace (drag-1.json, dark-1.json, …) for the DevTools
// Performance panel.
// With --runs N each figure is measured N times, in fresh pages, and the median
// of the runs' medians is given (the machine's other load varies a lot).
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { dialCentre, launchBrowser, openPage, startServer, waitForReady, settle } from '../tests/browser/harness.js';

const argument = (name, fallback) => {
    const index = process.argv.indexOf(name);
    return index > 0 ? Number(process.argv[index + 1]) : fallback;
};
const loads = argument('--loads', 20);
const moves = argument('--moves', 150);
const fieldSeconds = argument('--field-seconds', 4);
const runs = argument('--runs', 1);
const onlyIndex = process.argv.indexOf('--only');
const only = onlyIndex > 0 ? process.argv[onlyIndex + 1] : null;
const measures = (name) => only === null || only === name;
const traceDirIndex = process.argv.indexOf('--trace-dir');
const traceDir = traceDirIndex > 0 ? process.argv[traceDirIndex + 1] : null;
let traceCount = 0;

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
};
const percentile = (values, p) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
};
const ms = (value) => `${value.toFixed(2)} ms`;

const server = await startServer();
const browser = await launchBrowser();

// Start-up: milliseconds from navigation start, and from the moment the document
// itself had arrived, to the "initialize" request leaving the page.
async function startUp() {
    const fromStart = [];
    const fromDocument = [];
    for (let i = 0; i < loads; i += 1) {
        const { page, context } = await openPage(browser, server.url);
        await waitForReady(page);
        const [sentAt, documentAt] = await page.evaluate(() => [
            window.__fakeJuce.log.find((entry) => entry.name === 'initialize').time,
            performance.getEntriesByType('navigation')[0].responseEnd,
        ]);
        fromStart.push(sentAt);
        fromDocument.push(sentAt - documentAt);
        await context.close();
    }
    return { fromStart, fromDocument };
}

// A trace of the renderer's main thread while `action` runs; each animation
// frame's cost is the main thread's task time between its start and the next
// frame's (time the thread spends idle, waiting for the next frame, is not in it).
async function traceFrames(page, context, action, name) {
    const session = await context.newCDPSession(page);
    const events = [];
    session.on('Tracing.dataCollected', (chunk) => events.push(...chunk.value));
    const traced = new Promise((resolve) => session.once('Tracing.tracingComplete', resolve));
    await session.send('Tracing.start', {
        traceConfig: { includedCategories: ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'disabled-by-default-devtools.timeline.frame'] },
    });
    await action();
    await session.send('Tracing.end');
    await traced;
    await session.detach();
    if (traceDir) {
        traceCount += 1;
        await mkdir(traceDir, { recursive: true });
        await writeFile(join(traceDir, `${name}-${traceCount}.json`), JSON.stringify({ traceEvents: events }));
    }
    const mainThread = events.find((event) => event.name === 'thread_name' && event.args.name === 'CrRendererMain'
        && events.some((other) => other.pid === event.pid && other.tid === event.tid && other.name === 'EventDispatch'))
        || events.find((event) => event.name === 'thread_name' && event.args.name === 'CrRendererMain');
    const onMain = events.filter((event) => event.pid === mainThread.pid && event.tid === mainThread.tid);
    const frameStarts = onMain.filter((event) => event.name === 'BeginMainThreadFrame').map((event) => event.ts).sort((a, b) => a - b);
    const tasks = onMain.filter((event) => event.name === 'RunTask' && event.ph === 'X');
    return frameStarts.slice(1, -1).map((start, index) => {
        const end = frameStarts[index + 2];
        return tasks.filter((task) => task.ts >= start && task.ts < end).reduce((sum, task) => sum + task.dur, 0) / 1000;
    });
}

// The editor's "varnelFrame" every 33 ms, as it sends it while the page is
// open. With `music` each carries the three frames of 512 samples at 48 kHz
// that a tick gathers, with band levels that swell and fall like a phrase;
// without, none (the host's transport stopped).
function startEditorTicks(page, music) {
    return page.evaluate((withMusic) => {
        let n = 0;
        const frame = () => {
            n += 1;
            const swell = 0.55 + 0.45 * Math.sin(n / 9);
            const level = (scale) => scale * swell * (0.8 + 0.4 * Math.random());
            return {
                dry: [level(0.12), level(0.07), level(0.03), level(0.012)],
                wet: [level(0.08), level(0.05), level(0.02), level(0.008)],
                peaks: [level(0.6), level(0.55), level(0.7), level(0.65)],
                duration: 512 / 48000,
                dryRms: level(0.15),
                wetRms: level(0.1),
                peak: level(0.6),
                pan: 0,
                wetPan: 0,
                correlation: 0.4,
            };
        };
        window.__benchFrames = setInterval(() => window.__fakeJuce.emitFrame(withMusic ? [frame(), frame(), frame()] : []), 33);
    }, music);
}

// Dragging a dial in the page as it stands after start-up (the default light
// theme, whose field is the water surface, with the editor ticking and the
// transport stopped): the pointer moves one step every 16 ms, as a mouse
// reports at 60 Hz. The moves go straight to the browser's input, without the
// test driver's own drag-and-drop bookkeeping in the page.
async function drag() {
    const { page, context } = await openPage(browser, server.url);
    await waitForReady(page);
    await settle(page);
    await startEditorTicks(page, false);
    await page.waitForTimeout(500);
    const input = await context.newCDPSession(page);
    const mouse = (type, x, y) => input.send('Input.dispatchMouseEvent', {
        type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: type === 'mouseMoved' ? 0 : 1,
    });
    const { x, y } = await dialCentre(page, 'decay');
    await input.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
    const rendered = () => page.evaluate(() => (window.__varnelStudio.scene ? window.__varnelStudio.scene.frameCount : 0));
    const before = await rendered();
    const started = performance.now();
    const frames = await traceFrames(page, context, async () => {
        await mouse('mousePressed', x, y);
        let offset = 0;
        let due = performance.now();
        for (let i = 0; i < moves; i += 1) {
            offset += (i % 120 < 60 ? -1 : 1) * 2;
            due += 16;
            await mouse('mouseMoved', x, y + offset);
            const wait = due - performance.now();
            if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
        }
        await mouse('mouseReleased', x, y + offset);
    }, 'drag');
    const renders = (await rendered()) - before;
    const seconds = (performance.now() - started) / 1000;
    const sent = await page.evaluate(() => window.__fakeJuce.log.filter((entry) => entry.name === 'patch').length);
    const fieldOn = await page.evaluate(() => Boolean(window.__varnelStudio.scene && window.__varnelStudio.scene.enabled));
    await context.close();
    return { frames, sent, fieldOn, rendersPerSecond: renders / seconds };
}

// The compositor's layers while a dial is dragged, with the element each one
// belongs to when it has one (counted in a page of its own: the layer tree's
// reports would slow the traced frames down).
async function dragLayers() {
    const { page, context } = await openPage(browser, server.url);
    await waitForReady(page);
    await settle(page);
    const session = await context.newCDPSession(page);
    await session.send('DOM.getDocument', { depth: -1 });
    let layers = [];
    session.on('LayerTree.layerTreeDidChange', (event) => { if (event.layers) layers = event.layers; });
    await session.send('LayerTree.enable');
    const { x, y } = await dialCentre(page, 'decay');
    const mouse = (type, at) => session.send('Input.dispatchMouseEvent', {
        type, x, y: at, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: type === 'mouseMoved' ? 0 : 1,
    });
    await session.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
    await mouse('mousePressed', y);
    for (let i = 1; i <= 10; i += 1) {
        await mouse('mouseMoved', y - 2 * i);
        await page.waitForTimeout(16);
    }
    await page.waitForTimeout(200);
    const kinds = new Map();
    for (const layer of layers.filter((each) => each.drawsContent && each.backendNodeId)) {
        const { node } = await session.send('DOM.describeNode', { backendNodeId: layer.backendNodeId });
        const attributes = node.attributes || [];
        const className = attributes[attributes.indexOf('class') + 1];
        const kind = node.nodeName.toLowerCase() + (attributes.includes('class') ? `.${className.split(' ')[0]}` : '');
        kinds.set(kind, (kinds.get(kind) || 0) + 1);
    }
    await mouse('mouseReleased', y - 20);
    await context.close();
    const drawing = layers.filter((layer) => layer.drawsContent).length;
    return { count: layers.length, drawing, kinds };
}

// The particle field with music playing. The field first fills up, then the
// trace runs.
async function fieldFrames(theme) {
    const run = await openPage(browser, server.url, { backend: { ui: { theme } } });
    await waitForReady(run.page);
    await startEditorTicks(run.page, true);
    await run.page.waitForTimeout(2500);
    const rendered = () => run.page.evaluate(() => window.__varnelStudio.scene && window.__varnelStudio.scene.frameCount);
    const before = await rendered();
    const frames = await traceFrames(run.page, run.context, () => run.page.waitForTimeout(fieldSeconds * 1000), theme);
    const renders = (await rendered()) - before;
    const scene = await run.page.evaluate(() => {
        const { scene: field } = window.__varnelStudio;
        return field && { count: field.life.count, surface: field.surface, revision: field.revision };
    });
    if (scene) scene.renders = renders;
    const renderer = await run.page.evaluate(() => {
        const gl = document.createElement('canvas').getContext('webgl2');
        const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
        return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
    });
    await run.context.close();
    return { frames, scene, renderer };
}

// Each run's median (and 95th percentile) of per-frame times; the figure is the
// median over the runs.
const summary = (perRun) => {
    const medians = perRun.map((frames) => median(frames));
    const tails = perRun.map((frames) => percentile(frames, 0.95));
    const spread = perRun.length > 1 ? `, runs ${medians.map((value) => value.toFixed(2)).join(' / ')}` : '';
    return `median ${ms(median(medians))}, 95th percentile ${ms(median(tails))}${spread}`;
};

if (measures('load')) {
    const fromStart = [];
    const fromDocument = [];
    for (let run = 0; run < runs; run += 1) {
        const figures = await startUp();
        fromStart.push(...figures.fromStart);
        fromDocument.push(...figures.fromDocument);
    }
    console.log(`"initialize" sent, ${fromStart.length} loads: median ${ms(median(fromStart))} from navigation start, `
        + `${ms(median(fromDocument))} after the document arrived (max ${ms(Math.max(...fromStart))}); target < 300 ms`);
}
if (measures('drag')) {
    const perRun = [];
    let last = null;
    for (let run = 0; run < runs; run += 1) {
        last = await drag();
        perRun.push(last.frames);
    }
    console.log(`main-thread time per frame while dragging (particle field ${last.fieldOn ? 'on' : 'off'}), `
        + `${perRun[0].length} frames: ${summary(perRun)} (${last.sent} patches sent, `
        + `field ${last.rendersPerSecond.toFixed(1)} renders/s); target median < 4 ms`);
    const layers = await dragLayers();
    console.log(`compositor layers while dragging: ${layers.count}, ${layers.drawing} drawing (`
        + `${[...layers.kinds].map(([kind, n]) => `${n} ${kind}`).join(', ')})`);
}
if (measures('field')) {
    for (const [name, theme] of [['particle cloud (dark)', 'dark'], ['water surface (light)', 'light']]) {
        const perRun = [];
        let last = null;
        for (let run = 0; run < runs; run += 1) {
            last = await fieldFrames(theme);
            perRun.push(last.frames);
        }
        if (theme === 'dark') console.log(`graphics: ${last.renderer}`);
        const about = last.scene
            ? `${last.scene.surface}, ${last.scene.count} particles, three.js r${last.scene.revision}, ${(last.scene.renders / fieldSeconds).toFixed(1)} renders/s`
            : 'no particle field';
        console.log(`main-thread time per frame, ${name}, frames every 33 ms, ${perRun[0].length} frames: `
            + `${summary(perRun)} (${about}); target median < 6 ms`);
    }
}
await browser.close();
await server.close();
