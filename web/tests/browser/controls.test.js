import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
    clearLog, dialCentre, dialValue, launchBrowser, openPage, screenPixels, settle, soundRequests, startServer, waitForReady,
} from './harness.js';
import { formatValue, knobDefinitionByKey as rows, positionToValue, valueToPosition } from '../../src/parameters.js';

let server;
let browser;
beforeAll(async () => {
    server = await startServer();
    browser = await launchBrowser();
});
afterAll(async () => {
    await browser?.close();
    await server?.close();
});

async function readyPage(backend = {}) {
    const opened = await openPage(browser, server.url, { backend });
    await waitForReady(opened.page);
    await settle(opened.page);
    await clearLog(opened.page);
    return opened;
}

async function drag(page, key, pixels, { steps = 12, shift = false } = {}) {
    const { x, y } = await dialCentre(page, key);
    await page.mouse.move(x, y);
    if (shift) await page.keyboard.down('Shift');
    await page.mouse.down();
    for (let i = 1; i <= steps; i += 1) await page.mouse.move(x, y - (pixels * i) / steps);
    await page.mouse.up();
    if (shift) await page.keyboard.up('Shift');
    await settle(page);
}

// A large dial at the plug-in's own size, and a small one in a window half
// as large again (the page zoomed by 1.5).
const dragViews = [['decay', { width: 1100, height: 700 }], ['lowCut', { width: 1650, height: 1050 }]];

// What `read` gives while a dial is held 30 px up from its centre, and once
// it has been let go.
async function duringAndAfterDrag(page, key, read) {
    const { x, y } = await dialCentre(page, key);
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x, y - 30);
    await settle(page);
    const during = await read();
    await page.mouse.up();
    await settle(page);
    return { during, after: await read() };
}

// Where the text in a box of the page lies on screen, in pixels of the box:
// the rectangle of the pixels that differ clearly from its top left corner.
async function inkBox(page, clip) {
    const { width, height, data } = await screenPixels(page, clip);
    const box = { left: Infinity, right: -Infinity, top: Infinity, bottom: -Infinity };
    for (let y = 0; y < height; y += 1) {
        for (let x = 0; x < width; x += 1) {
            const i = (y * width + x) * 4;
            const difference = Math.abs(data[i] - data[0]) + Math.abs(data[i + 1] - data[1]) + Math.abs(data[i + 2] - data[2]);
            if (difference > 90) {
                box.left = Math.min(box.left, x);
                box.right = Math.max(box.right, x);
                box.top = Math.min(box.top, y);
                box.bottom = Math.max(box.bottom, y);
            }
        }
    }
    return box;
}

const names = (sent) => sent.map((entry) => entry.name);
const patchValues = (sent, key) => sent
    .filter((entry) => entry.name === 'patch' && key in entry.payload.values)
    .map((entry) => entry.payload.values[key]);

describe('rotary controls', () => {
    it('turn with a vertical drag: begin, patches with rising values, end', async () => {
        const { page, context, errors } = await readyPage();
        await drag(page, 'decay', 120);
        const sent = await soundRequests(page);
        expect(names(sent)[0]).toBe('begin');
        expect(names(sent).at(-1)).toBe('end');
        const values = patchValues(sent, 'decay');
        expect(values.length).toBeGreaterThan(0);
        expect([...values].sort((a, b) => a - b)).toEqual(values);
        const expected = positionToValue(rows.decay, valueToPosition(rows.decay, 3.99) + 120 / 240);
        expect(values.at(-1)).toBe(expected);
        expect(await dialValue(page, 'decay')).toBe(expected);
        expect(await page.inputValue('#edit-decay')).toBe(expected.toFixed(2));
        expect(errors).toEqual([]);
        await context.close();
    });

    it('show the number of an open drag where the read-out shows it once the drag has ended', async () => {
        for (const [key, viewport] of dragViews) {
            const { page, context } = await openPage(browser, server.url, { viewport });
            await waitForReady(page);
            await settle(page);
            const clip = await page.locator(`#edit-${key}`).boundingBox();
            const before = await inkBox(page, clip);
            const { during, after } = await duringAndAfterDrag(page, key, () => inkBox(page, clip));
            expect(await page.inputValue(`#edit-${key}`)).toBe(formatValue(rows[key], await dialValue(page, key)));
            expect(during, `${key} shows a new number while dragged`).not.toEqual(before);
            for (const side of ['left', 'right', 'top', 'bottom']) {
                expect(Math.abs(during[side] - after[side]), `${key} in ${viewport.width} px: ${side}`).toBeLessThanOrEqual(1);
            }
            await context.close();
        }
    });

    it('draw the dial of an open drag as it stands once the drag has ended', async () => {
        // The dial's canvas reaches down over the read-out while dragged; the
        // dial on it must not move or blur by a pixel.
        for (const [key, viewport] of dragViews) {
            const { page, context } = await openPage(browser, server.url, { viewport });
            await waitForReady(page);
            await settle(page);
            const clip = await page.locator(`#knob-${key}`).boundingBox();
            const { during, after } = await duringAndAfterDrag(page, key, () => screenPixels(page, clip));
            const differing = during.data.filter((value, i) => value !== after.data[i]).length;
            expect(differing, `${key} in ${viewport.width} px`).toBe(0);
            await context.close();
        }
    });

    it('cover the whole range in 240 px, or 1200 px with Shift', async () => {
        const { page, context } = await readyPage();
        await page.focus('#knob-predelay');
        await page.keyboard.press('Home');
        await settle(page);
        await drag(page, 'predelay', 240, { steps: 24 });
        expect(await dialValue(page, 'predelay')).toBe(250);
        await page.keyboard.press('Home');
        await settle(page);
        await drag(page, 'predelay', 240, { steps: 24, shift: true });
        expect(await dialValue(page, 'predelay')).toBe(50);
        await context.close();
    });

    it('merge the moves made while a patch is in flight into the next one', async () => {
        const { page, context } = await readyPage({ hold: ['patch'] });
        await drag(page, 'size', -96, { steps: 24 });
        // Every move after the first waited behind a held patch: they went out as one.
        while (!(await page.evaluate(() => window.__fakeJuce.log.some((entry) => entry.name === 'end')))) {
            await page.evaluate(() => window.__fakeJuce.release());
            await settle(page);
        }
        await settle(page);
        const values = patchValues(await soundRequests(page), 'size');
        expect(values.length).toBeGreaterThan(0);
        expect(values.length).toBeLessThanOrEqual(2);
        expect(values.at(-1)).toBe(60);
        expect(await dialValue(page, 'size')).toBe(60);
        await context.close();
    });

    it('show the value the editor snapped to once the gesture has ended', async () => {
        const { page, context } = await readyPage({ snap: { decay: 0.5 } });
        await drag(page, 'decay', 37);
        const sent = await soundRequests(page);
        expect(patchValues(sent, 'decay').at(-1) % 0.5).not.toBe(0);
        expect(await dialValue(page, 'decay') % 0.5).toBe(0);
        await context.close();
    });

    it('step one gesture per wheel notch', async () => {
        const { page, context } = await readyPage();
        const { x, y } = await dialCentre(page, 'highHz');
        await page.mouse.move(x, y);
        await page.mouse.wheel(0, -100);
        await settle(page);
        await page.mouse.wheel(0, 100);
        await settle(page);
        const sent = await soundRequests(page);
        expect(names(sent)).toEqual(['begin', 'patch', 'end', 'begin', 'patch', 'end']);
        const up = positionToValue(rows.highHz, valueToPosition(rows.highHz, 6000) + 0.01);
        const back = positionToValue(rows.highHz, valueToPosition(rows.highHz, up) - 0.01);
        expect(patchValues(sent, 'highHz')).toEqual([up, back]);
        await context.close();
    });

    it('follow the keyboard: arrows by 10 steps or 1 with Shift, Home and End to the ends', async () => {
        const { page, context } = await readyPage();
        await page.focus('#knob-decay');
        for (const key of ['ArrowUp', 'Shift+ArrowRight', 'ArrowDown', 'End', 'Home']) {
            await page.keyboard.press(key);
            await settle(page);
        }
        const sent = await soundRequests(page);
        expect(names(sent)).toEqual(Array(5).fill(['begin', 'patch', 'end']).flat());
        expect(patchValues(sent, 'decay')).toEqual([4.09, 4.1, 4, 20, 0.2]);
        await context.close();
    });

    it('take typed values with units, and refuse what does not fit', async () => {
        const { page, context } = await readyPage();
        await page.evaluate(() => window.__varnelStudio.setLanguage('zh'));
        await page.click('#edit-highHz');
        await page.keyboard.type('2 kHz');
        await page.keyboard.press('Enter');
        await settle(page);
        expect(patchValues(await soundRequests(page), 'highHz')).toEqual([2000]);
        expect(await page.inputValue('#edit-highHz')).toBe('2000');

        await page.click('#edit-highHz');
        await page.keyboard.type('2k');
        await page.keyboard.press('Enter');
        await settle(page);
        await expect(page.locator('#notification').textContent()).resolves.toBe('高频分界需要有效数值');
        expect(await page.inputValue('#edit-highHz')).toBe('2000');

        await page.click('#edit-predelay');
        await page.keyboard.type('77');
        await page.keyboard.press('Escape');
        await settle(page);
        expect(await page.inputValue('#edit-predelay')).toBe('20.0');
        expect(patchValues(await soundRequests(page), 'predelay')).toEqual([]);
        await context.close();
    });

    it('reset to the page default with a double click', async () => {
        const { page, context } = await readyPage();
        await page.dblclick('#knob-highCut');
        await settle(page);
        expect(patchValues(await soundRequests(page), 'highCut')).toContain(8010);
        expect(await dialValue(page, 'highCut')).toBe(8010);
        await context.close();
    });
});

describe('family, character and bypass', () => {
    it('reach the editor, each in its own gesture', async () => {
        const { page, context } = await readyPage({ mode: 1 });
        await page.click('.families label:nth-of-type(3)');
        await settle(page);
        await page.click('.styles label:nth-of-type(2)');
        await settle(page);
        await page.click('#bypass');
        await settle(page);
        const sent = await soundRequests(page);
        expect(sent.filter((entry) => entry.name === 'patch').map((entry) => entry.payload)).toEqual([
            { values: {}, mode: 4 }, { values: {}, mode: 5 }, { values: {}, bypass: true },
        ]);
        expect(names(sent)).toEqual(Array(3).fill(['begin', 'patch', 'end']).flat());
        expect(await page.getAttribute('.instrument', 'data-family')).toBe('2');
        expect(await page.textContent('#style-1')).toBe('Live Room');
        expect(await page.getAttribute('#bypass', 'aria-pressed')).toBe('true');
        expect(await page.evaluate(() => window.__fakeJuce.state.bypass)).toBe(true);
        await context.close();
    });
});
