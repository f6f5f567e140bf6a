import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { artifactPath, launchBrowser, openPage, settle, startServer, waitForReady } from './harness.js';
import { findClippedText, findLayoutFaults } from './layout-check.js';
import { tooltipDelayMs } from '../../src/tooltips.js';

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

async function pluginPage(backend = {}) {
    const opened = await openPage(browser, server.url, { backend, reducedMotion: 'reduce' });
    await waitForReady(opened.page);
    await settle(opened.page);
    return opened;
}

// Runs inside the page: every Chinese text a user could meet in the document
// (texts, names for assistive technology, placeholders, tips as shown in
// English), apart from those in the allowed elements.
function chineseInEnglish(allowed) {
    const han = /[\u3400-\u9fff]/;
    const found = [];
    const skip = (element) => allowed.some((selector) => element.closest(selector));
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (han.test(node.nodeValue) && !skip(node.parentElement)) found.push(node.nodeValue.trim());
    }
    for (const element of document.querySelectorAll('[aria-label], [placeholder], [aria-valuetext]')) {
        for (const name of ['aria-label', 'placeholder', 'aria-valuetext']) {
            const value = element.getAttribute(name);
            if (value && han.test(value) && !skip(element)) found.push(`${name}="${value}"`);
        }
    }
    if (han.test(document.title)) found.push(`title "${document.title}"`);
    return found;
}

// The language choice the user makes: the radio in the settings dialog.
async function chooseLanguage(page, language) {
    await page.click('#settings');
    await page.click(`#settings-dialog label:has(input[name="language"][value="${language}"])`);
    await page.keyboard.press('Escape');
}

const dialogs = [
    ['presets', '#preset-open', 'preset-dialog'],
    ['save', '#save', 'save-dialog'],
    ['settings', '#settings', 'settings-dialog'],
    ['help', '#settings, #open-help', 'help-dialog'],
    ['about', '#settings, #open-about', 'about-dialog'],
];

describe.each(['en', 'zh'])('the page in %s', (language) => {
    it('shows every dialog with all its text, and the page itself, uncut', async () => {
        const { page, context, errors } = await pluginPage();
        if (language === 'zh') await chooseLanguage(page, 'zh');
        const faults = {};
        for (const [name, openers, id] of dialogs) {
            for (const opener of openers.split(', ')) await page.click(opener);
            await page.waitForSelector(`#${id}[open]`);
            await settle(page, 1);
            await page.screenshot({ path: await artifactPath('dialogs', `${language}-${name}.png`) });
            const found = await page.evaluate(findClippedText, id);
            if (found.length) faults[name] = found;
            await page.keyboard.press('Escape');
        }
        const pageFaults = await page.evaluate(findLayoutFaults);
        if (pageFaults.length) faults.page = pageFaults;
        await page.screenshot({ path: await artifactPath('dialogs', `${language}-page.png`) });
        expect(faults).toEqual({});
        expect(errors).toEqual([]);
        await context.close();
    });
});

describe('languages', () => {
    it('English shows no Chinese but the editor\'s own texts; Chinese shows every text as authored', async () => {
        const { page, context } = await pluginPage({ errors: { patch: '参数超出有效范围' } });
        // The field's status line is written by the particle field, the language
        // choice "中文" names itself, the notification line carries the editor's texts.
        const allowed = ['#status', 'label:has(> input[name="language"][value="zh"])', '#notification'];
        await page.click('#preset-open');
        expect(await page.evaluate(chineseInEnglish, allowed)).toEqual([]);
        await page.keyboard.press('Escape');

        // The editor's refusal reaches the user as it is, in either language.
        await page.focus('#knob-mix');
        await page.keyboard.press('ArrowDown');
        await page.waitForSelector('#notification:not([hidden])');
        expect(await page.textContent('#notification')).toBe('参数超出有效范围');

        await chooseLanguage(page, 'zh');
        expect(await page.isHidden('#notification')).toBe(true);
        expect(await page.evaluate(() => [document.documentElement.lang, document.title])).toEqual(['zh-CN', '岚石 · 混响']);
        expect(await page.textContent('#preset-name')).toBe('音乐厅');
        expect(await page.textContent('.knob[data-knob="decay"] .knob-label')).toBe('衰减');
        expect(await page.getAttribute('#undo', 'aria-label')).toBe('撤销');
        expect(await page.getAttribute('#edit-decay', 'aria-label')).toBe('衰减数值');
        expect(await page.textContent('#visual-toggle')).toBe('显示图像');
        expect(await page.textContent('#audio-state')).toBe('48.0 千赫兹 · 立体声');

        await chooseLanguage(page, 'en');
        expect(await page.evaluate(() => [document.documentElement.lang, document.title])).toEqual(['en', 'Varnel Audio · Reverb']);
        expect(await page.textContent('#visual-toggle')).toBe('Display');
        expect(await page.getAttribute('#edit-decay', 'aria-label')).toBe('Decay value');
        expect(await page.textContent('#audio-state')).toBe('48.0 kHz · Stereo');
        expect(await page.evaluate(chineseInEnglish, allowed)).toEqual([]);
        await context.close();
    });

    it('re-renders the open presets list in the new language', async () => {
        const { page, context } = await pluginPage();
        await page.click('#preset-open');
        expect(await page.textContent('.preset-item-name')).toBe('Modern Silk · Reference');
        await page.evaluate(() => window.__varnelStudio.setLanguage('zh'));
        expect(await page.textContent('.preset-item-name')).toBe('丝滑板式 · 基准');
        expect(await page.textContent('.preset-meta')).toBe('2.39 秒 · 插入 24%');
        await context.close();
    });
});

describe('tooltips', () => {
    // A tip that should show is waited for; one that should not is looked for
    // once the pointer has rested well past the tip's delay.
    const tipAfterHover = async (page, selector, { shows = true } = {}) => {
        await page.mouse.move(0, 0);
        await page.hover(selector);
        if (shows) await page.waitForFunction(() => !document.getElementById('tooltip').hidden);
        else await page.waitForTimeout(3 * tooltipDelayMs);
        return (await page.isVisible('#tooltip')) ? page.textContent('#tooltip') : null;
    };

    it('appear after a rest of the pointer, in their own language, and not at all when off', async () => {
        const { page, context } = await pluginPage();
        expect(await tipAfterHover(page, '#knob-decay')).toBe('Decay: length of the reverb tail.');
        const placed = await page.evaluate(() => {
            const tip = document.getElementById('tooltip').getBoundingClientRect();
            const dial = document.getElementById('knob-decay').getBoundingClientRect();
            return [Math.round(tip.top - dial.bottom), Math.round((tip.left + tip.right) / 2 - (dial.left + dial.right) / 2)];
        });
        expect(placed).toEqual([8, 0]);
        await page.mouse.down();
        expect(await page.isHidden('#tooltip')).toBe(true);
        await page.mouse.up();
        // A disabled control has none.
        expect(await tipAfterHover(page, '#undo', { shows: false })).toBeNull();

        await page.click('#settings');
        await page.click('label:has(input[name="tooltip-language"][value="zh"])');
        await page.keyboard.press('Escape');
        expect(await tipAfterHover(page, '.families label:nth-of-type(2)')).toBe('板式：选择板式混响空间');
        expect(await page.evaluate(() => localStorage.getItem('varnel-studio-tooltip-language'))).toBe('zh');

        await page.click('#settings');
        // Inside a modal dialog the tip still shows, over it.
        expect(await tipAfterHover(page, '#close-settings')).toBe('关闭设置');
        await page.click('label:has(input[name="tooltip-language"][value="off"])');
        await page.keyboard.press('Escape');
        expect(await tipAfterHover(page, '#knob-decay', { shows: false })).toBeNull();
        await context.close();
    });
});

describe('settings', () => {
    it('sit below the settings button and set theme, visuals, scale and view', async () => {
        const { page, context } = await pluginPage();
        await page.click('#settings');
        const [button, dialog] = await page.evaluate(() => ['settings', 'settings-dialog'].map((id) => document.getElementById(id).getBoundingClientRect().toJSON()));
        expect(dialog.right).toBeCloseTo(button.right, 0);
        expect(dialog.top).toBeCloseTo(button.bottom + 12, 0);

        await page.click('label:has(input[name="appearance"][value="dark"])');
        expect(await page.getAttribute('html', 'data-theme')).toBe('dark');
        await page.click('label:has(input[name="scale"][value="1.25"])');
        await page.click('#visuals-enabled');
        expect(await page.evaluate(() => document.documentElement.classList.contains('visuals-off'))).toBe(true);
        await page.click('#reset-window');
        await page.keyboard.press('Escape');
        await page.click('#visual-toggle');
        await page.click('label:has(input[name="view"][value="wet"])');
        expect([await page.isHidden('#input-legend'), await page.isVisible('#wet-legend')]).toEqual([true, true]);

        await settle(page);
        const sent = await page.evaluate(() => window.__fakeJuce.log.filter((entry) => entry.name === 'resize' || entry.name === 'ui').map((entry) => [entry.name, entry.payload]));
        expect(sent.filter(([name]) => name === 'resize').map(([, payload]) => payload)).toEqual([
            { scale: 1.25, visualsEnabled: true }, { scale: 1.25, visualsEnabled: false }, { scale: 1, visualsEnabled: false }, { scale: 1, visualsEnabled: true },
        ]);
        expect(sent.at(-1)[1]).toMatchObject({ theme: 'dark', uiScale: 1, visualsEnabled: true, view: 'wet' });
        await context.close();
    });

    it('offer in a narrow browser window only the scales that fit it', async () => {
        const { page, context } = await openPage(browser, server.url, { backend: null, viewport: { width: 400, height: 800 } });
        await page.waitForFunction(() => window.__varnelStudio);
        await page.evaluate(() => window.__varnelStudio.setUiScale(1.5));
        await page.click('#settings');
        const scales = await page.evaluate(() => [...document.querySelectorAll('input[name="scale"]')].map((radio) => [radio.value, radio.disabled, radio.checked]));
        expect(scales).toEqual([['0.85', false, false], ['1', false, false], ['1.15', false, false], ['1.25', false, true], ['1.5', true, false]]);
        expect(await page.textContent('#scale-note')).toBe('Enlarge the window to unlock higher scales.');
        expect(await page.isVisible('#scale-note')).toBe(true);
        expect(await page.evaluate(() => document.getElementById('app').style.zoom)).toBe('1.25');
        expect(await page.evaluate(() => localStorage.getItem('varnel-studio-scale'))).toBe('1.25');
        await context.close();
    });

    it('link to help and about and back, the about note naming the build', async () => {
        const { page, context } = await pluginPage();
        await page.click('#settings');
        await page.click('#open-about');
        expect(await page.textContent('#about-note')).toBe('AAX · AU · VST3 · 2026.09.10');
        await page.click('#about-back');
        expect(await page.isVisible('#settings-dialog')).toBe(true);
        await page.click('#open-help');
        expect(await page.isHidden('#settings-dialog')).toBe(true);
        await page.click('#help-back');
        expect(await page.isVisible('#settings-dialog')).toBe(true);
        await page.evaluate(() => window.__varnelStudio.setLanguage('zh'));
        expect(await page.textContent('#about-note')).toBe('AAX · AU · VST3 · 2026.09.10');
        await context.close();
    });

    it('come from the project over the browser\'s own, but language and scale fall back to the browser', async () => {
        const stored = () => {
            localStorage.setItem('varnel-studio-theme', 'dark');
            localStorage.setItem('varnel-studio-language', 'zh');
            localStorage.setItem('varnel-studio-visuals', 'off');
        };
        const opened = await openPage(browser, server.url, { backend: { ui: { slot: 'B' } }, beforeLoad: stored });
        const { page } = opened;
        await waitForReady(page);
        expect(await page.evaluate(() => [document.documentElement.dataset.theme, document.documentElement.lang])).toEqual(['light', 'zh-CN']);
        expect(await page.evaluate(() => document.documentElement.classList.contains('visuals-off'))).toBe(false);
        expect(await page.getAttribute('#copy', 'aria-label')).toBe('复制到 A');
        await opened.context.close();
    });
});
