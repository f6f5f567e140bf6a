import { describe, expect, it } from 'vitest';
import { characterName, characterOfMode, familyOfMode, isPageMode, modeFor, reverbFamilies } from '../../src/families.js';
import { mixBadgeText } from '../../src/controls.js';

describe('page modes', () => {
    it('names family × 2 + character for modes 0 to 7', () => {
        const names = [];
        for (let mode = 0; mode < 8; mode += 1) {
            expect(modeFor(familyOfMode(mode), characterOfMode(mode))).toBe(mode);
            names.push([reverbFamilies[familyOfMode(mode)].name, characterName(mode)]);
        }
        expect(names).toEqual([
            ['大厅', '音乐厅'], ['大厅', '教堂'], ['板式', '现代丝滑'], ['板式', '经典钢板'],
            ['房间', '录音室'], ['房间', '现场房间'], ['回声室', '柔暖回声室'], ['回声室', '石质回声室'],
        ]);
    });

    it('accepts only whole modes 0 to 7', () => {
        expect([0, 7, 3].every(isPageMode)).toBe(true);
        expect([-1, 8, 2.5, '2', null].some(isPageMode)).toBe(false);
    });

    it('picks a family\'s first character when the family changes', () => {
        // Cathedral (mode 1) → Room gives Studio Room, not Live Room.
        expect(modeFor(2, 0)).toBe(4);
    });
});

describe('mix badge', () => {
    it.each([[100, '纯湿'], [0, '干声'], [24.8, '插入'], [99.9, '插入']])('mix %s reads %s', (mix, text) => {
        expect(mixBadgeText(mix)).toBe(text);
    });
});
