import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
    dialCentre, launchBrowser, openPage, requests, settle, soundRequests, startServer, waitForReady,
} from './harness.js';
import { timeoutMessage } from '../../src/bridge.js';
import { unreadableReply } from '../../src/startup.js';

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

const rootClasses = (page) => page.evaluate(() => [...document.documentElement.classList].sort());

// Tries to change the sound every way a user would; none of it may reach the editor.
async function tryEdits(page) {
    const { x, y } = await dialCentre(page, 'decay');
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x, y - 40);
    await page.mouse.up();
    await page.click('#bypass');
    await page.click('.families label:nth-of-type(2)');
    await settle(page);
}

describe('start-up inside the plug-in', () => {
    it('runs "initialize" first, shows the editor\'s state, then becomes ready and sends the interface state', async () => {
        const { page, context, errors } = await openPage(browser, server.url, {
            backend: { values: { decay: 2.5, mix: 30 }, mode: 6, bypass: true, sampleRate: 44100, channels: 1 },
        });
        await waitForReady(page);
        await settle(page);
        const sent = await requests(page);
        expect(sent[0]).toEqual({ name: 'initialize', payload: {} });
        expect(sent[1].name).toBe('ui');
        expect(sent[1].payload.snapshot).toMatchObject({ mode: 6, bypass: true, values: { decay: 2.5, mix: 30 } });
        expect(Object.keys(sent[1].payload)).toEqual([
            'snapshot', 'slots', 'slot', 'history', 'future', 'theme', 'language', 'tooltipLanguage', 'uiScale', 'visualsEnabled', 'view',
        ]);
        expect(await rootClasses(page)).toEqual(['native-plugin']);
        expect(await page.getAttribute('#knob-decay', 'aria-valuenow')).toBe('2.5');
        expect(await page.getAttribute('.instrument', 'data-family')).toBe('3');
        expect(await page.getAttribute('#bypass', 'aria-pressed')).toBe('true');
        expect(await page.textContent('#preset-name')).toBe('Velvet Chamber');
        expect(await page.textContent('#audio-state')).toBe('44.1 kHz · Mono · Pro Tools / DAW');
        expect(await page.textContent('#about-note')).toBe('AAX · AU · VST3 · 2026.09.10');
        expect(await page.evaluate(() => window.__varnelCompatibility)).toEqual({ target: 'safari13', installed: true });
        expect(errors).toEqual([]);
        await context.close();
    });

    it('keeps the loading look and sends no edits while "initialize" is in flight', async () => {
        const { page, context } = await openPage(browser, server.url, { backend: { initialize: 'never' } });
        await page.waitForFunction(() => window.__varnelStudio);
        expect(await rootClasses(page)).toEqual(['native-loading', 'native-plugin']);
        expect(await page.isVisible('.instrument')).toBe(true);
        await tryEdits(page);
        expect((await requests(page)).map((entry) => entry.name)).toEqual(['initialize']);
        await context.close();
    });
});

describe('a failing "initialize"', () => {
    it.each([
        ['an error reply', 'error', '无效插件请求'],
        ['a reply that cannot be read', 'null', unreadableReply],
        ['no reply within 5 s', 'never', timeoutMessage],
    ])('%s shows its message and leaves the page local for good', async (_case, initialize, message) => {
        const { page, context } = await openPage(browser, server.url, { backend: { initialize } });
        await page.waitForFunction(() => !document.documentElement.classList.contains('native-loading'), null, { timeout: 7000 });
        expect(await page.textContent('#notification')).toBe(message);
        expect(await page.isVisible('#notification')).toBe(true);
        expect(await page.evaluate(() => window.__varnelStudio.nativeReady)).toBeUndefined();
        await tryEdits(page);
        await page.evaluate(() => window.__fakeJuce.emitFrame());
        expect((await requests(page)).map((entry) => entry.name)).toEqual(['initialize']);
        await context.close();
    });
});

describe('start-up in a plain browser', () => {
    it('works locally without the plug-in\'s layout or any request', async () => {
        const { page, context, errors } = await openPage(browser, server.url, { backend: null, viewport: { width: 1280, height: 900 } });
        await page.waitForFunction(() => window.__varnelStudio);
        expect(await rootClasses(page)).toEqual([]);
        expect(await page.title()).toBe('Varnel Audio · Reverb');
        expect(await page.textContent('#preset-name')).toBe('Concert Hall · Reference');
        await page.focus('#knob-decay');
        await page.keyboard.press('ArrowUp');
        expect(await page.getAttribute('#knob-decay', 'aria-valuenow')).toBe('4.09');
        expect(await page.isVisible('#preset-dirty')).toBe(true);
        expect(await page.evaluate(() => window.__varnelStudio.parameters.decay)).toBe(4.09);
        expect(errors).toEqual([]);
        await context.close();
    });
});

describe('errors and texts from outside', () => {
    it('shows an uncaught error in the start-up error box', async () => {
        const { page, context } = await openPage(browser, server.url, { backend: { initialize: 'never' } });
        await page.waitForFunction(() => window.__varnelStudio);
        await page.evaluate(() => {
            document.getElementById('save').addEventListener('click', () => { throw new Error('保存按钮坏了'); });
        });
        await page.click('#save');
        await page.waitForSelector('#varnel-startup-error');
        expect(await page.textContent('#varnel-startup-error')).toBe('界面加载异常，请记录此信息并重新打开插件：Uncaught Error: 保存按钮坏了');
        expect(await page.getAttribute('#varnel-startup-error', 'role')).toBe('alert');
        expect(await rootClasses(page)).toEqual(['native-plugin']);
        await context.close();
    });

    it('shows the editor\'s error texts as text, never as markup', async () => {
        const markup = '<img src=x onerror="window.__injected = true">参数超出有效范围';
        const { page, context } = await openPage(browser, server.url, { backend: { errors: { patch: markup } } });
        await waitForReady(page);
        await page.focus('#knob-mix');
        await page.keyboard.press('ArrowDown');
        await page.waitForFunction(() => !document.getElementById('notification').hidden);
        expect(await page.textContent('#notification')).toBe(markup);
        expect(await page.evaluate(() => [document.querySelectorAll('#notification *').length, window.__injected])).toEqual([0, undefined]);
        expect((await soundRequests(page)).map((entry) => entry.name)).toEqual(['initialize', 'begin', 'patch', 'end']);
        await context.close();
    });
});
