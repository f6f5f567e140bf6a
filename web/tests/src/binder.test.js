import { describe, expect, it } from 'vitest';
import { JSDOM } from 'jsdom';
import { bindPageTranslations } from '../../src/binder.js';
import { mountInterface } from '../../src/template.js';
import { placeTooltip, tooltipText } from '../../src/tooltips.js';

function mountedPage() {
    const { document } = new JSDOM('<body><main id="app"></main></body>').window;
    mountInterface(document, document.getElementById('app'));
    return document;
}

const text = (doc, selector) => doc.querySelector(selector).textContent;
const attribute = (doc, selector, name) => doc.querySelector(selector).getAttribute(name);

describe('the page binder', () => {
    it('re-labels texts, labels and placeholders, always from the authored Chinese', () => {
        const doc = mountedPage();
        const relabel = bindPageTranslations(doc.body);
        for (const language of ['en', 'zh', 'en']) {
            relabel(language);
            const en = language === 'en';
            expect(text(doc, '.compare legend')).toBe(en ? 'A/B comparison' : '前后对比');
            expect(text(doc, '#visual-toggle span')).toBe(en ? 'Display' : '显示图像');
            expect(text(doc, '.help-list dt')).toBe(en ? 'Knobs & values' : '旋钮与数值');
            expect(attribute(doc, '.instrument', 'aria-label')).toBe(en ? 'Varnel Audio Reverb' : '岚石混响');
            expect(attribute(doc, '#preset-search', 'placeholder')).toBe(en ? 'Search presets' : '搜索预设');
            expect(attribute(doc, 'input[name="scale"][value="1.15"]', 'aria-label')).toBe(en ? 'Interface scale 115%' : '界面缩放 115%');
            expect(attribute(doc, '.meter', 'aria-label')).toBe(en ? 'Input left' : '输入左声道');
        }
    });

    it('keeps the blanks around a text', () => {
        const doc = mountedPage();
        const legend = doc.querySelector('.families legend');
        legend.textContent = '\n  混响类型 ';
        bindPageTranslations(doc.body)('en');
        expect(legend.textContent).toBe('\n  Reverb type ');
    });

    it('leaves alone what the code writes itself, and the icon buttons it names from their tips', () => {
        const doc = mountedPage();
        for (const id of ['status', 'preset-name', 'style-0', 'mix-badge', 'notification', 'tooltip']) doc.getElementById(id).textContent = '混合';
        const field = doc.createElement('input');
        field.className = 'knob-field';
        field.setAttribute('aria-label', '衰减数值');
        doc.body.append(field);
        bindPageTranslations(doc.body)('en');
        for (const id of ['status', 'preset-name', 'style-0', 'mix-badge', 'notification', 'tooltip']) expect(text(doc, `#${id}`)).toBe('混合');
        expect(attribute(doc, '#undo', 'aria-label')).toBe('撤销');
        expect(field.getAttribute('aria-label')).toBe('衰减数值');
        // The about note is a key of its own; once start-up writes the build into it, it stays.
        doc.getElementById('about-note').textContent = 'AAX · AU · VST3 · 2026.09.10';
        bindPageTranslations(doc.body);
        expect(text(doc, '#about-note')).toBe('AAX · AU · VST3 · 2026.09.10');
    });
});

describe('tooltips', () => {
    it.each([
        ['auto', 'en', 'Decay: length of the reverb tail.'],
        ['auto', 'zh', '衰减：混响尾音持续时间'],
        ['zh', 'en', '衰减：混响尾音持续时间'],
        ['en', 'zh', 'Decay: length of the reverb tail.'],
    ])('with the tooltip language %s and the interface in %s read %j', (tooltipLanguage, language, expected) => {
        expect(tooltipText('衰减：混响尾音持续时间', { tooltipLanguage, language })).toBe(expected);
    });

    const viewport = { width: 1000, height: 700 };
    const box = (left, top, width = 40, height = 20) => ({ left, top, width, height, right: left + width, bottom: top + height });
    it.each([
        ['centred below', box(480, 100), { left: 450, top: 128 }],
        ['above near the bottom', box(480, 640), { left: 450, top: 582 }],
        ['kept off the left edge', box(0, 100), { left: 8, top: 128 }],
        ['kept off the right edge', box(980, 100), { left: 892, top: 128 }],
        ['kept off the top when nothing fits', box(480, 10, 40, 690), { left: 450, top: 8 }],
    ])('goes %s', (_case, target, expected) => {
        expect(placeTooltip(target, 100, 50, viewport)).toEqual(expected);
    });
});
