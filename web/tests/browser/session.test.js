import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
    artifactPath, clearLog, dialValue, launchBrowser, nativePresetList, openPage, requests, settle, soundRequests,
    startServer, waitForReady,
} from './harness.js';
import { builtInPresets } from '../../src/presets.js';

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

const names = (sent) => sent.map((entry) => entry.name);
const lastUi = async (page) => (await requests(page)).filter((entry) => entry.name === 'ui').at(-1).payload;
const isDisabled = (page, id) => page.evaluate((name) => document.getElementById(name).disabled, id);
const dirty = (page) => page.isVisible('#preset-dirty');
const shot = async (page, file) => page.screenshot({ path: await artifactPath('session', file) });

async function openReady(backend = {}) {
    const opened = await openPage(browser, server.url, { backend });
    await waitForReady(opened.page);
    await settle(opened.page);
    return opened;
}

// The sound-changing requests since the last look, then a fresh log.
async function takeRequests(page) {
    await settle(page);
    const sent = await soundRequests(page);
    await clearLog(page);
    return sent;
}

describe('a whole session inside the plug-in', () => {
    it('loads a preset, edits, undoes, redoes, compares A/B and saves, and the project brings it all back', async () => {
        const { page, context, errors } = await openReady();
        const bright = builtInPresets[14];
        await clearLog(page);

        // Load a factory preset from the dialog, found by its English name.
        await page.click('#preset-open');
        await page.fill('#preset-search', 'bright');
        await page.click('.preset-filters label:has(input[value="1"])');
        expect(await page.locator('.preset-item').allTextContents()).toEqual(['Classic Steel · Bright Vocal2.45 s · Insert 23%']);
        await shot(page, 'presets-search.png');
        await page.click('.preset-item');
        expect(await page.isVisible('#preset-dialog')).toBe(false);
        let sent = await takeRequests(page);
        expect(names(sent)).toEqual(['begin', 'patch', 'end']);
        expect(sent[1].payload).toMatchObject({ values: bright.values, mode: 3, presetId: 'native-factory-4', presetName: bright.name });
        expect(await page.textContent('#preset-name')).toBe('Classic Steel · Bright Vocal');
        expect(await dirty(page)).toBe(false);

        // Edit, then undo with the keyboard and redo with the button.
        await page.focus('#knob-decay');
        await page.keyboard.press('ArrowUp');
        expect(await dialValue(page, 'decay')).toBe(2.55);
        expect(await dirty(page)).toBe(true);
        await page.keyboard.press('Control+z');
        expect(await dialValue(page, 'decay')).toBe(2.45);
        expect(await dirty(page)).toBe(false);
        expect([await isDisabled(page, 'undo'), await isDisabled(page, 'redo')]).toEqual([false, false]);
        await page.click('#redo');
        expect(await dialValue(page, 'decay')).toBe(2.55);
        expect(await isDisabled(page, 'redo')).toBe(true);
        sent = await takeRequests(page);
        expect(names(sent)).toEqual(['begin', 'patch', 'end', 'apply', 'apply']);
        expect(sent[3].payload).toEqual({
            values: bright.values, mode: 3, bypass: false, presetId: 'native-factory-4', presetName: bright.name, presetValues: JSON.stringify(bright.values),
        });
        expect(sent[4].payload.values.decay).toBe(2.55);

        // The shortcuts leave a text field and an open dialog alone.
        await page.focus('#edit-decay');
        await page.keyboard.press('Control+z');
        await page.click('#settings');
        await page.keyboard.press('Control+z');
        await page.keyboard.press('Escape');
        expect(await dialValue(page, 'decay')).toBe(2.55);

        // A/B: copy to B, switch to B and bypass it there, then back to A.
        await page.click('#copy');
        expect(await page.textContent('#notification')).toBe('Copied to B');
        await page.click('.compare label:has(input[value="B"])');
        expect(await page.getAttribute('#copy', 'aria-label')).toBe('Copy to A');
        expect([await isDisabled(page, 'undo'), await isDisabled(page, 'redo')]).toEqual([true, true]);
        await page.click('#bypass');
        await page.click('.families label:nth-of-type(3)');
        expect(await page.textContent('#preset-name')).toBe('Studio Room');
        await page.click('.compare label:has(input[value="A"])');
        expect(await page.getAttribute('#bypass', 'aria-pressed')).toBe('false');
        expect(await page.textContent('#preset-name')).toBe('Classic Steel · Bright Vocal');
        expect(await dialValue(page, 'decay')).toBe(2.55);
        await page.click('.compare label:has(input[value="B"])');
        expect(await page.getAttribute('#bypass', 'aria-pressed')).toBe('true');
        sent = await takeRequests(page);
        const applied = sent.filter((entry) => entry.name === 'apply').map((entry) => entry.payload);
        expect(applied.map((payload) => [payload.mode, payload.bypass])).toEqual([[3, false], [3, false], [4, true]]);

        // Save: a blank name goes nowhere; the editor's refusal stays in the dialog.
        await page.evaluate(() => { window.__fakeJuce.config.errors.savePreset = '预设保存失败，请检查目录权限'; });
        await page.click('#save');
        expect(await page.inputValue('#save-name')).toBe('Studio Room');
        await page.fill('#save-name', '   ');
        await page.click('#save-form button[type="submit"]');
        expect(await page.evaluate(() => document.activeElement.id)).toBe('save-name');
        await page.fill('#save-name', '  Room Snare  ');
        await page.click('#save-form button[type="submit"]');
        await page.waitForSelector('#save-error:not([hidden])');
        expect(await page.textContent('#save-error')).toBe('预设保存失败，请检查目录权限');
        expect(await page.isVisible('#save-dialog')).toBe(true);
        expect(await page.textContent('#preset-name')).toBe('Studio Room');
        await shot(page, 'save-error.png');

        await page.evaluate(() => { delete window.__fakeJuce.config.errors.savePreset; });
        await page.click('#save-form button[type="submit"]');
        await page.waitForSelector('#save-dialog', { state: 'hidden' });
        expect(await page.textContent('#notification')).toBe('预设已保存');
        expect(await page.textContent('#preset-name')).toBe('Room Snare');
        expect(await dirty(page)).toBe(false);
        const saves = (await requests(page)).filter((entry) => entry.name === 'savePreset').map((entry) => entry.payload);
        expect(saves).toEqual([{ name: 'Room Snare' }, { name: 'Room Snare' }]);
        await page.click('#preset-open');
        await page.fill('#preset-search', '');
        await page.click('.preset-filters label:has(input[value="4"])');
        expect(await page.locator('.preset-item').allTextContents()).toEqual(['Room Snare2.55 s · Insert 23%']);
        expect(await page.getAttribute('.preset-item', 'aria-current')).toBe('true');
        await page.keyboard.press('Escape');
        await page.focus('#knob-decay');
        await page.keyboard.press('ArrowDown');
        expect(await dirty(page)).toBe(true);

        // The project keeps the interface state the page last sent.
        await settle(page);
        const ui = await lastUi(page);
        expect(ui).toMatchObject({ slot: 'B', snapshot: { presetName: 'Room Snare', bypass: true, mode: 4 }, slots: { A: { presetName: bright.name } } });
        expect(ui.history).toHaveLength(1);
        expect(errors).toEqual([]);
        const editor = await page.evaluate(() => ({ values: window.__fakeJuce.state.values, presets: window.__fakeJuce.config.presets }));
        await context.close();

        const reopened = await openReady({ values: editor.values, mode: 4, bypass: true, presets: editor.presets, ui });
        const again = reopened.page;
        expect(await again.textContent('#preset-name')).toBe('Studio Room');
        expect(await again.isChecked('.compare input[value="B"]')).toBe(true);
        expect(await again.getAttribute('#copy', 'aria-label')).toBe('Copy to A');
        // B's history came back: undo takes back the last turn, and with it the preset.
        await again.keyboard.press('Control+z');
        expect(await dialValue(again, 'decay')).toBe(2.55);
        expect(await again.textContent('#preset-name')).toBe('Room Snare');
        expect(await dirty(again)).toBe(false);
        await again.click('.compare label:has(input[value="A"])');
        expect(await again.textContent('#preset-name')).toBe('Classic Steel · Bright Vocal');
        expect(await again.getAttribute('#bypass', 'aria-pressed')).toBe('false');
        expect(await isDisabled(again, 'undo')).toBe(true);
        expect(reopened.errors).toEqual([]);
        await reopened.context.close();
    });

    it('shows a refused interface state in the notification line and keeps the edit', async () => {
        const { page, context } = await openReady({ errors: { ui: '界面偏好保存失败，请检查用户目录权限' } });
        await page.click('#bypass');
        await page.waitForSelector('#notification:not([hidden])');
        expect(await page.textContent('#notification')).toBe('界面偏好保存失败，请检查用户目录权限');
        expect(await page.getAttribute('#bypass', 'aria-pressed')).toBe('true');
        expect(await isDisabled(page, 'undo')).toBe(false);
        await context.close();
    });

    it('steps through the presets with previous and next, across the "My" list', async () => {
        const user = { id: 'native-user-Mine.varnelreverb', name: 'Mine', mode: 6, values: builtInPresets[23].values, user: true };
        const { page, context } = await openReady({ presets: [...nativePresetList(), user] });
        await page.click('#previous');
        expect(await page.textContent('#preset-name')).toBe('Mine');
        await page.click('#next');
        expect(await page.textContent('#preset-name')).toBe('Modern Silk · Reference');
        await page.click('#previous');
        await page.click('#previous');
        expect(await page.textContent('#preset-name')).toBe('Stone Chamber · Piano Space');
        await context.close();
    });
});

describe('a session in a plain browser', () => {
    it('keeps saved presets in local storage, there again after a reload', async () => {
        const { page, context, errors } = await openPage(browser, server.url, { backend: null, viewport: { width: 1280, height: 900 } });
        await page.waitForFunction(() => window.__varnelStudio);
        await page.click('.families label:nth-of-type(2)');
        await page.click('#save');
        await page.fill('#save-name', '<b>Plate</b> mine');
        await page.keyboard.press('Enter');
        await page.waitForSelector('#save-dialog', { state: 'hidden' });
        expect(await page.textContent('#notification')).toBe('Saved to My Presets in this browser');
        const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('varnel-studio-presets')));
        expect(stored).toMatchObject([{ name: '<b>Plate</b> mine', mode: 2, user: true }]);

        await page.reload();
        await page.waitForFunction(() => window.__varnelStudio);
        await page.click('#previous');
        expect(await page.textContent('#preset-name')).toBe('<b>Plate</b> mine');
        await page.click('#preset-open');
        await page.click('.preset-filters label:has(input[value="4"])');
        expect(await page.locator('#preset-list b').count()).toBe(0);
        expect(await page.textContent('.preset-item-name')).toBe('<b>Plate</b> mine');
        expect(errors).toEqual([]);
        await context.close();
    });

    it('goes on working when local storage throws, and says so when a save fails', async () => {
        const brokenStorage = () => {
            Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
            Storage.prototype.getItem = () => { throw new DOMException('denied', 'SecurityError'); };
        };
        const { page, context, errors } = await openPage(browser, server.url, { backend: null, beforeLoad: brokenStorage, viewport: { width: 1280, height: 900 } });
        await page.waitForFunction(() => window.__varnelStudio);
        await page.evaluate(() => window.__varnelStudio.setTheme('dark'));
        expect(await page.getAttribute('html', 'data-theme')).toBe('dark');
        await page.click('#save');
        await page.keyboard.press('Enter');
        await page.waitForSelector('#save-error:not([hidden])');
        expect(await page.textContent('#save-error')).toBe('Could not save the preset');
        expect(await page.isVisible('#save-dialog')).toBe(true);
        expect(errors).toEqual([]);
        await context.close();
    });
});
