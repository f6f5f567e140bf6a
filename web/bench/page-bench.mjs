// Page benchmark in headless Chromium (not a test): how long the page takes from
// the start of loading to sending "initialize", how much main-thread time each
// animation frame costs while a dial is dragged, and how much it costs while the
// particle field runs with meter frames arriving every 33 ms (dark theme: the
// particle cloud; light theme: the water surface). Needs the built page
// (npm run build).
//   node bench/page-bench.mjs [--loads N] [--moves N] [--field-seconds S]
import { dialCentre, launchBrowser, openPage, startServer, waitForReady, settle } from '../tests/browser/harness.js';

const argument = (name, fallback) => {
    const index = process.argv.indexOf(name);
    return index > 0 ? Number(process.argv[index + 1]) : fallback;
};
const loads = argument('--loads', 20);
const moves = argument('--moves', 150);
const fieldSeconds = argument('--field-seconds', 4);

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

// A trace of the renderer's main thread while `action` runs; each animation
// frame's cost is the task time between its start and the next frame's.
async function traceFrames(page, context, action) {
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

// Dragging: the pointer moves one step per frame.
const { page, context } = await openPage(browser, server.url);
await waitForReady(page);
await settle(page);
const perFrame = await traceFrames(page, context, async () => {
    const { x, y } = await dialCentre(page, 'decay');
    await page.mouse.move(x, y);
    await page.mouse.down();
    let offset = 0;
    for (let i = 0; i < moves; i += 1) {
        offset += (i % 120 < 60 ? -1 : 1) * 2;
        await page.mouse.move(x, y + offset);
    }
    await page.mouse.up();
});
const sent = await page.evaluate(() => window.__fakeJuce.log.filter((entry) => entry.name === 'patch').length);
await context.close();

// The particle field with music playing: every 33 ms the scripted editor sends
// the three frames of 512 samples at 48 kHz that a tick gathers, with band
// levels that swell and fall like a phrase. The field first fills up, then
// the trace runs.
async function fieldFrames(theme) {
    const run = await openPage(browser, server.url, { backend: { ui: { theme } } });
    await waitForReady(run.page);
    await run.page.evaluate(() => {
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
        window.__benchFrames = setInterval(() => window.__fakeJuce.emitFrame([frame(), frame(), frame()]), 33);
    });
    await run.page.waitForTimeout(2500);
    const rendered = () => run.page.evaluate(() => window.__varnelStudio.scene && window.__varnelStudio.scene.frameCount);
    const before = await rendered();
    const frames = await traceFrames(run.page, run.context, () => run.page.waitForTimeout(fieldSeconds * 1000));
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
const dust = await fieldFrames('dark');
const water = await fieldFrames('light');
await browser.close();
await server.close();

console.log(`"initialize" sent, ${loads} loads: median ${ms(median(fromStart))} from navigation start, `
    + `${ms(median(fromDocument))} after the document arrived (max ${ms(Math.max(...fromStart))}); target < 300 ms`);
console.log(`main-thread time per frame while dragging, ${perFrame.length} frames: median ${ms(median(perFrame))}, `
    + `95th percentile ${ms(percentile(perFrame, 0.95))} (${sent} patches sent); target median < 4 ms`);
console.log(`graphics: ${dust.renderer}`);
for (const [name, run] of [['particle cloud (dark)', dust], ['water surface (light)', water]]) {
    const about = run.scene
        ? `${run.scene.surface}, ${run.scene.count} particles, three.js r${run.scene.revision}, ${(run.scene.renders / fieldSeconds).toFixed(1)} renders/s`
        : 'no particle field';
    console.log(`main-thread time per frame, ${name}, frames every 33 ms, ${run.frames.length} frames: `
        + `median ${ms(median(run.frames))}, 95th percentile ${ms(percentile(run.frames, 0.95))} (${about}); target median < 6 ms`);
}
