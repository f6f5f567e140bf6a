import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { clearLog, dialCentre, dialValue, launchBrowser, openPage, settle, startServer, waitForReady } from './harness.js';
import { localizePresetName } from '../../src/texts.js';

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

const automate = (page, values, mode, bypass) => page.evaluate(([v, m, b]) => {
    window.__fakeJuce.automate(v, m, b);
    window.__fakeJuce.emitFrame();
}, [values, mode, bypass]);

describe('"varnelFrame"', () => {
    it('moves the controls to the editor\'s new state and updates the audio label', async () => {
        const { page, context } = await openPage(browser, server.url, { backend: { sampleRate: 96000 } });
        await waitForReady(page);
        await settle(page);
        await clearLog(page);
        await automate(page, { decay: 12.5, lowCut: 450 }, 3, true);
        await settle(page, 1);
        expect(await dialValue(page, 'decay')).toBe(12.5);
        expect(await page.inputValue('#edit-lowCut')).toBe('450');
        expect(await page.getAttribute('.instrument', 'data-family')).toBe('1');
        expect(await page.isChecked('input[name="style"][value="1"]')).toBe(true);
        expect(await page.getAttribute('#bypass', 'aria-pressed')).toBe('true');
        expect(await page.textContent('#preset-name')).toBe('Classic Steel');
        expect(await page.textContent('#audio-state')).toBe('96 kHz · Stereo · DAW');
        expect(await page.evaluate(() => window.__varnelStudio.audio.context.sampleRate)).toBe(96000);
        // Adopting a state sends nothing back.
        expect(await page.evaluate(() => window.__fakeJuce.log.length)).toBe(0);

        // A state that matches a preset of its mode shows that preset.
        const preset = await page.evaluate(() => window.__varnelStudio.presets[13]);
        await automate(page, preset.values, preset.mode, false);
        await settle(page, 1);
        expect(await page.textContent('#preset-name')).toBe(localizePresetName(preset, 'en'));
        expect(await page.isVisible('#preset-dirty')).toBe(false);
        await context.close();
    });

    it('is not taken over while a gesture is open or a request is queued', async () => {
        const { page, context } = await openPage(browser, server.url, { backend: { hold: ['end'] } });
        await waitForReady(page);
        await settle(page);
        const { x, y } = await dialCentre(page, 'mix');
        await page.mouse.move(x, y);
        await page.mouse.down();
        await automate(page, { decay: 9 });
        await settle(page, 1);
        expect(await dialValue(page, 'decay')).toBe(3.99);
        await page.mouse.up();
        // "end" is in flight until its reply is released: frames still wait.
        await page.waitForFunction(() => window.__fakeJuce.log.some((entry) => entry.name === 'end'));
        await automate(page, { decay: 9 });
        await settle(page, 1);
        expect(await dialValue(page, 'decay')).toBe(3.99);
        await page.evaluate(() => window.__fakeJuce.release());
        await page.waitForFunction(() => document.getElementById('knob-decay').getAttribute('aria-valuenow') === '9', null, { timeout: 2000 });
        await context.close();
    });

    it('is ignored before the page is ready', async () => {
        const { page, context } = await openPage(browser, server.url, { backend: { initialize: 'never' } });
        await page.waitForFunction(() => window.__varnelStudio);
        await automate(page, { decay: 9 }, 5, true);
        await settle(page, 1);
        expect(await dialValue(page, 'decay')).toBe(3.99);
        expect(await page.getAttribute('.instrument', 'data-family')).toBe('0');
        await context.close();
    });
});
