import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { artifactPath, launchBrowser, openPage, settle, startServer, waitForReady } from './harness.js';
import { findLayoutFaults } from './layout-check.js';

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

const scales = [0.85, 1, 1.5];
const themes = ['light', 'dark'];
const families = [0, 1, 2, 3];

// Extreme but valid values: the widest read-outs each dial can show.
const wideValues = {
    decay: 12.34, predelay: 250, mix: 24.8, highHz: 20000, highDb: -24, bassHz: 10000, bassMult: 0.25,
    size: 100, attack: 100, early: 100, late: 100, rate: 10, depth: 100, lowCut: 1500, highCut: 20000,
};

async function pluginPage(scale) {
    const viewport = { width: Math.round(1100 * scale), height: Math.round(700 * scale) };
    const opened = await openPage(browser, server.url, { viewport, reducedMotion: 'reduce', backend: { values: wideValues } });
    await waitForReady(opened.page);
    await settle(opened.page);
    return opened;
}

async function check(page, file) {
    await settle(page, 1);
    await page.screenshot({ path: await artifactPath('layout', file) });
    return page.evaluate(findLayoutFaults);
}

describe.each(scales)('plug-in layout at scale %s', (scale) => {
    it('fills the window without scrolling, in both themes and every family', async () => {
        const { page, context, errors } = await pluginPage(scale);
        const geometry = await page.evaluate(() => ({
            app: document.getElementById('app').getBoundingClientRect().toJSON(),
            scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
            viewport: [innerWidth, innerHeight],
        }));
        expect(geometry.app.width).toBeCloseTo(1100 * scale, 0);
        expect(geometry.app.height).toBeCloseTo(700 * scale, 0);
        expect(geometry.scroll).toEqual(geometry.viewport);

        const faults = {};
        for (const theme of themes) {
            await page.evaluate((name) => window.__varnelStudio.setTheme(name), theme);
            for (const family of families) {
                await page.click(`.families label:nth-of-type(${family + 1})`);
                const found = await check(page, `${theme}-family${family}-scale${scale}.png`);
                if (found.length) faults[`${theme} family ${family}`] = found;
            }
        }
        expect(faults).toEqual({});
        expect(errors).toEqual([]);
        await context.close();
    });

    it('holds with the visual display off and in the focus view', async () => {
        const { page, context } = await pluginPage(scale);
        await page.click('#focus');
        const focused = await check(page, `focus-scale${scale}.png`);
        await page.click('#visual-toggle');
        const geometry = await page.evaluate(() => ({
            app: document.getElementById('app').getBoundingClientRect().toJSON(),
            meters: document.getElementById('meters').parentElement.className,
            focused: document.querySelector('.instrument').classList.contains('focused'),
        }));
        expect(geometry.focused).toBe(false);
        expect(geometry.meters).toBe('reverb-workspace');
        expect(geometry.app.height / geometry.app.width).toBeCloseTo(422 / 1100, 2);
        const visualsOff = await check(page, `visuals-off-scale${scale}.png`);
        expect({ focused, visualsOff }).toEqual({ focused: [], visualsOff: [] });
        await context.close();
    });
});

describe('zoom inside the plug-in', () => {
    it('follows the editor window, whatever the chosen scale step', async () => {
        const { page, context } = await pluginPage(1);
        const zoom = () => page.evaluate(() => Number(document.getElementById('app').style.zoom));
        await page.setViewportSize({ width: 1265, height: 805 });
        await page.waitForFunction(() => document.getElementById('app').style.zoom !== '1');
        expect(await zoom()).toBeCloseTo(1.15, 10);
        await page.click('#visual-toggle');
        await page.setViewportSize({ width: 1100, height: 422 });
        await page.waitForFunction(() => document.getElementById('app').style.zoom === '1');
        const resizes = await page.evaluate(() => window.__fakeJuce.log.filter((entry) => entry.name === 'resize').map((entry) => entry.payload));
        expect(resizes).toEqual([{ scale: 1, visualsEnabled: false }]);
        await context.close();
    });
});

describe('browser layout', () => {
    it.each([[1280, 900], [860, 900], [600, 1100]])('holds in a %s × %s window', async (width, height) => {
        const { page, context } = await openPage(browser, server.url, { backend: null, viewport: { width, height }, reducedMotion: 'reduce' });
        await page.waitForFunction(() => window.__varnelStudio);
        const faults = await check(page, `browser-${width}x${height}.png`);
        expect(faults).toEqual([]);
        await context.close();
    });
});
