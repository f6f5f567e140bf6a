import { describe, expect, it } from 'vitest';
import { StudioState } from '../../src/state.js';
import { builtInPresets, readBrowserPresets } from '../../src/presets.js';
import { browsingList, neighbourPreset, presetMeta, presetQualifies } from '../../src/preset-browser.js';
import { failedMessage, limitMessage, saveInBrowser } from '../../src/preset-save.js';
import { storageKeys } from '../../src/storage.js';

// A storage like the page's (createStorage): reads give null on failure, writes
// say whether they stored.
function memoryStorage(initial = {}, { failWrites = false } = {}) {
    const items = new Map(Object.entries(initial));
    return {
        items,
        read: (key) => (items.has(key) ? items.get(key) : null),
        write: (key, value) => {
            if (failWrites) return false;
            items.set(key, String(value));
            return true;
        },
    };
}

const mine = (name, mode = 4, extra = {}) => ({ id: `u-${name}`, name, mode, values: { ...builtInPresets[16].values }, user: true, ...extra });

describe('browsing order', () => {
    const list = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
    it.each([
        ['a', 1, 'b'], ['c', 1, 'a'], ['a', -1, 'c'], ['b', -1, 'a'],
        // From a state that is not a preset: next is the second entry, previous the last.
        ['', 1, 'b'], ['', -1, 'c'], ['gone', 1, 'b'],
    ])('from %j, step %i gives %s', (id, direction, expected) => {
        expect(neighbourPreset(list, id, direction).id).toBe(expected);
    });

    it('runs over the factory list, then the "My" list, and wraps', () => {
        const state = new StudioState(builtInPresets);
        state.myPresets.push(mine('Mine'));
        const all = browsingList(state);
        expect(all.map((entry) => entry.id)).toEqual([...builtInPresets.map((entry) => entry.id), 'u-Mine']);
        expect(neighbourPreset(all, 'factory-27', 1).id).toBe('u-Mine');
        expect(neighbourPreset(all, 'u-Mine', 1).id).toBe('factory-0');
        expect(neighbourPreset(all, '', -1).id).toBe('u-Mine');
        expect(neighbourPreset([], '', 1)).toBeNull();
    });
});

describe('the presets dialog\'s filters and search', () => {
    const hall = builtInPresets[0];
    const room = builtInPresets[16];
    const user = mine('音乐厅 · Mine', 0);
    it.each([
        [hall, -1, '', true], [hall, 0, '', true], [hall, 2, '', false], [hall, 4, '', false],
        [user, 4, '', true], [user, 0, '', true], [user, 1, '', false], [room, 2, '', true],
        // Stored (Chinese) name or English name, either case, blanks around ignored.
        [hall, -1, '标准', true], [hall, -1, '  REFERENCE ', true], [hall, -1, 'concert', true], [hall, -1, 'plate', false],
        [room, -1, 'natural', true], [user, -1, 'mine', true], [user, -1, 'concert', false],
    ])('%s with filter %i and search %j: %s', (entry, filter, search, expected) => {
        expect(presetQualifies(entry, filter, search)).toBe(expected);
    });

    it('describes each entry by its decay and mix', () => {
        expect(presetMeta(hall, 'en')).toBe('3.99 s · Insert 24.8%');
        expect(presetMeta(hall, 'zh')).toBe('3.99 秒 · 插入 24.8%');
        const wet = { ...hall, values: { ...hall.values, decay: 2.1, mix: 100 } };
        expect(presetMeta(wet, 'en')).toBe('2.10 s · 100% wet');
        expect(presetMeta(wet, 'zh')).toBe('2.10 秒 · 纯湿');
    });
});

describe('the editor\'s list', () => {
    it('splits into factory and "My" presets, keeping only the fields the page reads', () => {
        const state = new StudioState(builtInPresets);
        const factory = { id: 'native-factory-3', name: '经典钢板 · 基准', mode: 3, values: { ...builtInPresets[13].values, extra: 1 }, user: false, colour: 'red' };
        const user = { ...mine('Vocal'), id: 'native-user-Vocal.varnelreverb', user: 1 };
        state.applyPresetCatalogue([user, factory, { ...factory, values: { ...factory.values, decay: 40 } }, null, 'x']);
        expect(state.factoryPresets).toEqual([{ id: 'native-factory-3', name: '经典钢板 · 基准', mode: 3, values: builtInPresets[13].values, user: false }]);
        expect(state.myPresets).toEqual([{ ...user, user: true }]);
        expect(Object.keys(state.factoryPresets[0].values)).toEqual(Object.keys(builtInPresets[13].values));
    });
});

describe('presets kept in this browser', () => {
    const stored = (list) => memoryStorage({ [storageKeys.presets]: JSON.stringify(list) });

    it('are read once: the valid ones among the first stored, at most 100, as clean copies', () => {
        const valid = Array.from({ length: 120 }, (_, i) => mine(`P${i}`));
        const bad = [null, 5, { ...mine('x'), mode: 8 }, { ...mine('x'), values: { decay: 1 } }, { ...mine(''), name: '   ' }];
        // Own keys that JSON can carry and that must not reach the page's objects.
        const text = JSON.stringify([...bad, ...valid]).replace('{"id":"u-P0"', '{"__proto__":{"polluted":true},"note":"<b>","id":"u-P0"');
        const list = readBrowserPresets(memoryStorage({ [storageKeys.presets]: text }));
        expect(list).toHaveLength(100);
        expect(list[0]).toEqual(valid[0]);
        expect(Object.keys(list[0])).toEqual(['id', 'name', 'mode', 'values', 'user']);
        expect(list.at(-1).name).toBe('P99');
        expect(({}).polluted).toBeUndefined();
        expect(Object.getPrototypeOf(list[0])).toBe(Object.prototype);
    });

    it.each([
        ['nothing stored', memoryStorage()],
        ['text that is not JSON', memoryStorage({ [storageKeys.presets]: '{oops' })],
        ['an object', stored({ 0: mine('a') })],
        ['storage that cannot be read', { read: () => null }],
    ])('count as none with %s', (_case, storage) => {
        expect(readBrowserPresets(storage)).toEqual([]);
    });

    it('take a new preset with a fresh id, stored as the whole list', () => {
        const state = new StudioState(builtInPresets);
        const storage = memoryStorage();
        state.values.decay = 6.5;
        const entry = saveInBrowser(state, storage, 'Long Hall', () => 'id-1');
        expect(entry).toEqual({ id: 'id-1', name: 'Long Hall', mode: 0, values: { ...state.values }, user: true });
        expect(state.myPresets).toEqual([entry]);
        expect(readBrowserPresets(storage)).toEqual([entry]);
    });

    it.each([
        ['a full "My" list', 100, false, limitMessage],
        ['storage that refuses the write', 0, true, failedMessage],
    ])('refuse with %s and leave the list as it was', (_case, count, failWrites, message) => {
        const state = new StudioState(builtInPresets);
        state.myPresets.push(...Array.from({ length: count }, (_, i) => mine(`P${i}`)));
        const storage = memoryStorage({}, { failWrites });
        expect(() => saveInBrowser(state, storage, 'One more', () => 'id')).toThrow(message);
        expect(state.myPresets).toHaveLength(count);
        expect(storage.items.size).toBe(0);
    });
});
