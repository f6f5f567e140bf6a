import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { JSDOM } from 'jsdom';
import { localizePresetName, translate } from '../../src/texts.js';
import { parameterTipsChinese, tooltipTextEnglish, uiTextEnglish } from '../../src/dictionaries.js';
import { timeoutMessage } from '../../src/bridge.js';
import { knobDefinitions } from '../../src/parameters.js';
import { reverbFamilies } from '../../src/families.js';
import { builtInPresets } from '../../src/presets.js';
import { mixBadgeText, styleTip } from '../../src/controls.js';
import { studioMarkup } from '../../src/template.js';
import { failedMessage, limitMessage } from '../../src/preset-save.js';

const han = /[\u3400-\u9fff\uf900-\ufaff]/;

// Texts that keep their Chinese in English on purpose, and why.
const shownAsAuthored = new Map([
    [timeoutMessage, 'the bridge\'s time-out, shown like the editor\'s own errors'],
    ['预设已保存', 'the confirmation of the editor\'s save has no English entry'],
    ['中文', 'the Chinese choice of the language selector names itself'],
    ['岚石 · 混响', 'the document title in Chinese, set only for Chinese'],
    ['千赫兹', 'a unit typed into a field, and the audio label\'s unit in Chinese'],
    ['千赫', 'a unit accepted when typed, never shown'],
    ['立体声', 'the audio label\'s channel layout in Chinese, set only for Chinese'],
    ['数值', 'the ending the translation rule for field names reads, never shown alone'],
]);

// A page text in English: through the dictionaries, or, for a preset name, by parts.
function english(text) {
    const translated = translate(text, 'en');
    return han.test(translated) ? localizePresetName({ name: text }, 'en') : translated;
}

// The whole quoted texts of a script, outside comments. Templates with
// interpolated parts are left out: the code that builds them is checked above.
function quotedTexts(code) {
    const texts = [];
    let i = 0;
    while (i < code.length) {
        const c = code[i];
        if (c === '/' && code[i + 1] === '/') i = code.indexOf('\n', i) < 0 ? code.length : code.indexOf('\n', i);
        else if (c === '/' && code[i + 1] === '*') i = code.indexOf('*/', i) + 2;
        else if (c === "'" || c === '"' || c === '`') {
            let j = i + 1;
            let interpolated = false;
            let depth = 0;
            while (j < code.length && (code[j] !== c || depth > 0)) {
                if (code[j] === '\\') j += 1;
                else if (c === '`' && code[j] === '$' && code[j + 1] === '{') { interpolated = true; depth += 1; j += 1; }
                else if (depth > 0 && code[j] === '}') depth -= 1;
                j += 1;
            }
            if (!interpolated) texts.push(code.slice(i + 1, j));
            i = j + 1;
        } else i += 1;
    }
    return texts;
}

const untranslated = (texts) => [...new Set(texts)].filter((text) => han.test(english(text)) && !shownAsAuthored.has(text));

describe('translate', () => {
    it.each([
        ['衰减', 'Decay'],
        ['秒', 's'],
        // The tooltip dictionary comes first: "混合" alone is the dial, with a colon the view.
        ['混合', 'Mix'],
        ['混合：同时显示干、湿信号，不改变声音比例', 'Mix: display dry and wet together without changing the audio balance.'],
        ['衰减：混响尾音持续时间', 'Decay: length of the reverb tail.'],
        ['衰减数值', 'Decay value'],
        ['低频倍数数值', 'Bass Mult value'],
        ['界面缩放 115%', 'Interface scale 115%'],
        ['衰减需要有效数值', 'Enter a valid value for Decay'],
        ['未知旋钮需要有效数值', 'Enter a valid value for 未知旋钮'],
        ['复制到 B', 'Copy to B'],
        ['AAX · AU · VST3 · Varnel Audio', 'AAX · AU · VST3 · Varnel Audio'],
        // Texts no dictionary holds: the editor's errors, the time-out, anything else.
        ['预设保存失败，请检查目录权限', '预设保存失败，请检查目录权限'],
        [timeoutMessage, timeoutMessage],
        ['My preset', 'My preset'],
        ['界面缩放 115', '界面缩放 115'],
    ])('gives %j in English as %j', (text, expected) => {
        expect(translate(text, 'en')).toBe(expected);
    });

    it('returns every text unchanged in Chinese', () => {
        for (const text of ['衰减', '界面缩放 85%', '衰减需要有效数值', '衰减数值', timeoutMessage, '旁通']) expect(translate(text, 'zh')).toBe(text);
    });
});

describe('preset names', () => {
    it.each([
        ['音乐厅 · 标准基准', 'Concert Hall · Reference'],
        ['丝滑板式 · 军鼓短板', 'Modern Silk · Short Snare Plate'],
        ['石质回声室 · 军鼓轮廓', 'Stone Chamber · Snare Definition'],
        ['经典钢板 · 基准', 'Classic Steel · Reference'],
    ])('read %j as %j in English', (name, expected) => {
        expect(localizePresetName({ name }, 'en')).toBe(expected);
    });

    it('of all 28 factory presets have English names', () => {
        expect(builtInPresets.map((entry) => localizePresetName(entry, 'en')).filter((name) => han.test(name))).toEqual([]);
    });

    it('keep a user preset\'s name, and every name in Chinese, as stored', () => {
        expect(localizePresetName({ name: '音乐厅 · Mine', user: true }, 'en')).toBe('音乐厅 · Mine');
        expect(localizePresetName({ name: '音乐厅 · 标准基准' }, 'zh')).toBe('音乐厅 · 标准基准');
    });
});

describe('the dictionaries cover every text the page shows', () => {
    it('in the markup: texts, labels, placeholders and tips', () => {
        const { document } = new JSDOM(`<body>${studioMarkup}</body>`).window;
        const texts = [];
        const walker = document.createTreeWalker(document.body, 4);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) texts.push(node.nodeValue.trim());
        for (const element of document.querySelectorAll('[aria-label], [placeholder], [data-tip]')) {
            texts.push(...['aria-label', 'placeholder', 'data-tip'].map((name) => element.getAttribute(name)).filter(Boolean));
        }
        expect(texts.filter((text) => han.test(text)).length).toBeGreaterThan(100);
        expect(untranslated(texts)).toEqual([]);
    });

    it('built by the code: dials, families, characters, badges, status and messages', () => {
        const dialTexts = knobDefinitions.flatMap(({ label, unit }) => [
            label, unit, `${label}数值`, `${label}需要有效数值`, `${label}：${parameterTipsChinese[label]}`,
        ]);
        const characters = reverbFamilies.flatMap((family) => family.characters);
        const texts = [
            ...dialTexts, ...characters, ...characters.map(styleTip), ...[0, 50, 100].map(mixBadgeText),
            '旁通', '播放中', '尾音', '静候声音', '专注声场', '返回完整界面', '三维生命声场',
            '已复制到 A', '已复制到 B', '复制到 A', '复制到 B', limitMessage, failedMessage, '已保存到此浏览器的我的预设',
            '没有匹配的预设', '纯湿', '插入', '秒', '画面暂停，正在恢复图形连接。', '未能启动三维画面，请使用支持图形加速的浏览器。',
        ];
        expect(untranslated(texts)).toEqual([]);
        expect(Object.keys(parameterTipsChinese).sort()).toEqual(knobDefinitions.map(({ label }) => label).sort());
        expect(Object.keys(tooltipTextEnglish)).toEqual(expect.arrayContaining(dialTexts.filter((text) => text.includes('：'))));
    });

    it('in every quoted text of the page\'s code', () => {
        const folder = join(import.meta.dirname, '../../src');
        const literals = readdirSync(folder, { recursive: true })
            .filter((name) => name.endsWith('.js') && name !== 'dictionaries.js')
            .flatMap((name) => quotedTexts(readFileSync(join(folder, name), 'utf8')));
        expect(literals.filter((text) => han.test(text)).length).toBeGreaterThan(60);
        expect(untranslated(literals)).toEqual([]);
    });

    it('with keys as authored, without stray blanks, and an English text for each', () => {
        for (const dictionary of [uiTextEnglish, tooltipTextEnglish]) {
            expect(Object.entries(dictionary).filter(([key, value]) => key !== key.trim() || !value)).toEqual([]);
        }
    });
});
