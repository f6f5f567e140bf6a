import { describe, expect, it } from 'vitest';
import { localizePresetName, translate } from '../../src/texts.js';
import { timeoutMessage } from '../../src/bridge.js';

describe('translate', () => {
    it('returns every text unchanged in Chinese', () => {
        for (const text of ['衰减', '界面缩放 85%', '衰减需要有效数值', timeoutMessage]) expect(translate(text, 'zh')).toBe(text);
    });

    it('shows texts that no dictionary holds unchanged in English', () => {
        expect(translate(timeoutMessage, 'en')).toBe(timeoutMessage);
        expect(translate('预设保存失败，请检查目录权限', 'en')).toBe('预设保存失败，请检查目录权限');
    });

    it('builds the scale label in English', () => {
        expect(translate('界面缩放 115%', 'en')).toBe('Interface scale 115%');
    });

    it('keeps a user preset\'s name as stored', () => {
        expect(localizePresetName({ name: '音乐厅 · Mine', user: true }, 'en')).toBe('音乐厅 · Mine');
        expect(localizePresetName({ name: '音乐厅 · 标准基准' }, 'zh')).toBe('音乐厅 · 标准基准');
    });
});
