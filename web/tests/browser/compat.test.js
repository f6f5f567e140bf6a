import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, openPage, settle, startServer, waitForReady } from './harness.js';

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

const forceLegacyFlexGap = () => { window.__VARNEL_FORCE_LEGACY_FLEX_GAP = true; };

describe('flex-gap fallback', () => {
    it('stays away from engines with flex gaps', async () => {
        const { page, context } = await openPage(browser, server.url);
        await waitForReady(page);
        expect(await page.evaluate(() => document.documentElement.classList.contains('varnel-legacy-flex-gap'))).toBe(false);
        expect(await page.evaluate(() => document.querySelector('#modebar .styles').style.marginLeft)).toBe('');
        await context.close();
    });

    it('spaces the mode bar with 12 px margins, the first item and an automatic margin untouched', async () => {
        const { page, context, errors } = await openPage(browser, server.url, { beforeLoad: forceLegacyFlexGap });
        await waitForReady(page);
        await settle(page);
        expect(await page.evaluate(() => document.documentElement.classList.contains('varnel-legacy-flex-gap'))).toBe(true);
        const margins = await page.evaluate(() => [...document.getElementById('modebar').children].map((child) => ({
            inline: child.style.marginLeft,
            computed: getComputedStyle(child).marginLeft,
        })));
        expect(margins.map((margin) => margin.computed).slice(0, 4)).toEqual(['0px', '12px', '12px', '12px']);
        expect(margins[0].inline).toBe('');
        // The visual display toggle sits at the far right by its automatic margin.
        expect(margins[4].inline).toBe('');
        expect(parseFloat(margins[4].computed)).toBeGreaterThan(100);
        expect(errors).toEqual([]);
        await context.close();
    });

    it('gives the items of every wrapped line but the first the cross gap', async () => {
        const { page, context } = await openPage(browser, server.url, { beforeLoad: forceLegacyFlexGap });
        await waitForReady(page);
        await page.evaluate(() => {
            const box = document.createElement('div');
            box.id = 'wrapping';
            box.style.cssText = 'position:fixed;top:0;left:0;display:flex;flex-wrap:wrap;width:230px;--varnel-flex-gap-x:10px;--varnel-flex-gap-y:6px';
            for (let i = 0; i < 5; i += 1) {
                const item = document.createElement('span');
                item.style.cssText = 'display:block;width:60px;height:20px';
                box.append(item);
            }
            document.body.append(box);
        });
        await settle(page, 2);
        const items = await page.evaluate(() => [...document.getElementById('wrapping').children].map((item) => {
            const style = getComputedStyle(item);
            const box = item.getBoundingClientRect();
            return [style.marginLeft, style.marginTop, Math.round(box.top - item.parentElement.getBoundingClientRect().top)];
        }));
        // 60 + 10 + 60 + 10 + 60 = 200 fits 230 px: three on the first line, two on the second.
        expect(items).toEqual([
            ['0px', '0px', 0], ['10px', '0px', 0], ['10px', '0px', 0],
            ['0px', '6px', 26], ['10px', '6px', 26],
        ]);
        await context.close();
    });
});

describe('compatibility layer', () => {
    it('registers itself and leaves the engine\'s own features in place', async () => {
        const { page, context } = await openPage(browser, server.url, { backend: null });
        await page.waitForFunction(() => window.__varnelStudio);
        const facts = await page.evaluate(() => ({
            compatibility: window.__varnelCompatibility,
            resizeObserver: String(window.ResizeObserver).includes('[native code]'),
            uuid: /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(crypto.randomUUID()),
            dialogsAtEnd: [...document.body.children].slice(-7).map((element) => element.id),
            dialogClass: [...document.querySelectorAll('dialog')].every((dialog) => dialog.classList.contains('viewport-dialog')),
        }));
        expect(facts).toEqual({
            compatibility: { target: 'safari13', installed: true },
            resizeObserver: true,
            uuid: true,
            dialogsAtEnd: ['notification', 'preset-dialog', 'save-dialog', 'settings-dialog', 'help-dialog', 'about-dialog', 'tooltip'],
            dialogClass: true,
        });
        await context.close();
    });

    it('closes a dialog on a click on its backdrop', async () => {
        const { page, context } = await openPage(browser, server.url, { backend: null });
        await page.waitForFunction(() => window.__varnelStudio);
        await page.evaluate(() => document.getElementById('help-dialog').showModal());
        await page.mouse.click(5, 5);
        expect(await page.evaluate(() => document.getElementById('help-dialog').open)).toBe(false);
        await page.evaluate(() => document.getElementById('about-dialog').showModal());
        await page.click('#close-about');
        expect(await page.evaluate(() => document.getElementById('about-dialog').open)).toBe(false);
        await context.close();
    });
});
