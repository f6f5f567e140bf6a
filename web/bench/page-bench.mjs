// Page benchmark in headless Chromium (not a test): how long the page takes from
// the start of loading to sending "initialize", and how much main-thread time each
// animation frame costs while a dial is dragged. Needs the built page (npm run build).
//   node bench/page-bench.mjs [--loads N] [--moves N]
import { dialCentre, launchBrowser, openPage, startServer, waitForReady, settle } from '../tests/browser/harness.js';

const argument = (name, fallback) => {
    const index = process.argv.indexOf(name);
    return index > 0 ? Number(process.argv[index + 1]) : fallback;
};
const loads = argument('--loads', 20);
const moves = argument('--moves', 150);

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

// Dragging: a trace of the renderer's main thread while the pointer moves one
// step per frame; each frame's cost is the task time between its start and the
// next frame's.
const { page, context } = await openPage(browser, server.url);
await waitForReady(page);
await settle(page);
const session = await context.newCDPSession(page);
const events = [];
session.on('Tracing.dataCollected', (chunk) => events.push(...chunk.value));
const traced = new Promise((resolve) => session.once('Tracing.tracingComplete', resolve));
await session.send('Tracing.start', {
    traceConfig: { includedCategories: ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'disabled-by-default-devtools.timeline.frame'] },
});
const { x, y } = await dialCentre(page, 'decay');
await page.mouse.move(x, y);
await page.mouse.down();
let offset = 0;
for (let i = 0; i < moves; i += 1) {
    offset += (i % 120 < 60 ? -1 : 1) * 2;
    await page.mouse.move(x, y + offset);
}
await page.mouse.up();
await session.send('Tracing.end');
await traced;
const sent = await page.evaluate(() => window.__fakeJuce.log.filter((entry) => entry.name === 'patch').length);
await context.close();
await browser.close();
await server.close();

const mainThread = events.find((event) => event.name === 'thread_name' && event.args.name === 'CrRendererMain'
    && events.some((other) => other.pid === event.pid && other.tid === event.tid && other.name === 'EventDispatch'));
const onMain = events.filter((event) => event.pid === mainThread.pid && event.tid === mainThread.tid);
const frameStarts = onMain.filter((event) => event.name === 'BeginMainThreadFrame').map((event) => event.ts).sort((a, b) => a - b);
const tasks = onMain.filter((event) => event.name === 'RunTask' && event.ph === 'X');
const perFrame = frameStarts.slice(1, -1).map((start, index) => {
    const end = frameStarts[index + 2];
    return tasks.filter((task) => task.ts >= start && task.ts < end).reduce((sum, task) => sum + task.dur, 0) / 1000;
});

console.log(`"initialize" sent, ${loads} loads: median ${ms(median(fromStart))} from navigation start, `
    + `${ms(median(fromDocument))} after the document arrived (max ${ms(Math.max(...fromStart))}); target < 300 ms`);
console.log(`main-thread time per frame while dragging, ${perFrame.length} frames: median ${ms(median(perFrame))}, `
    + `95th percentile ${ms(percentile(perFrame, 0.95))} (${sent} patches sent); target median < 4 ms`);
