import { describe, expect, it } from 'vitest';
import { StudioState } from '../../src/state.js';
import { builtInPresets, isValidPreset } from '../../src/presets.js';
import { CommandQueue } from '../../src/queue.js';

// A page state wired to a queue whose editor records every request.
function readyState({ ready = true } = {}) {
    const sent = [];
    const queue = new CommandQueue({ send: async (name, payload) => { sent.push([name, JSON.parse(JSON.stringify(payload))]); return null; } });
    const state = new StudioState(builtInPresets);
    let refreshes = 0;
    state.connect({ isReady: () => ready, queue, refreshControls: () => { refreshes += 1; }, saveUiState: () => sent.push(['ui']) });
    const settle = () => queue.tail;
    return { state, sent, settle, refreshes: () => refreshes };
}

const hallDefaults = { ...builtInPresets[0].values };

describe('start-up state', () => {
    it('is the first built-in preset with the bypass off', () => {
        const state = new StudioState(builtInPresets);
        expect(state.snapshot()).toEqual({
            values: hallDefaults, mode: 0, bypass: false,
            presetId: 'factory-0', presetName: '音乐厅 · 标准基准', presetValues: JSON.stringify(hallDefaults),
        });
        expect(Object.keys(state.snapshot())).toEqual(['values', 'mode', 'bypass', 'presetId', 'presetName', 'presetValues']);
        expect(state.isDirty()).toBe(false);
        expect(state.slots.A).toEqual(state.slots.B);
    });

    it('carries the 28 factory presets in family order, all valid', () => {
        expect(builtInPresets).toHaveLength(28);
        expect(builtInPresets.every(isValidPreset)).toBe(true);
        expect(builtInPresets.map((entry) => entry.mode)).toEqual([
            0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7,
        ]);
        expect(builtInPresets[0].values).toMatchObject({ mix: 24.8, highCut: 8010 });
    });
});

describe('edit gestures', () => {
    it('sends begin, the merged patches and end, then the interface state', async () => {
        const { state, sent, settle } = readyState();
        state.beginEdit();
        state.setParameter('decay', 5);
        state.setParameter('decay', 6);
        state.endEdit();
        await settle();
        expect(sent).toEqual([['ui'], ['begin', {}], ['patch', { values: { decay: 6 } }], ['end', {}]]);
        expect(state.history).toHaveLength(1);
        expect(state.history[0].values.decay).toBe(3.99);
        expect(state.isDirty()).toBe(true);
    });

    it('keeps a gesture that changed nothing out of the history but still tells the editor', async () => {
        const { state, sent, settle } = readyState();
        state.beginEdit();
        state.endEdit();
        await settle();
        expect(state.history).toEqual([]);
        expect(sent.map(([name]) => name)).toEqual(['ui', 'begin', 'end']);
    });

    it('keeps the last 100 gestures and empties the redo list on a new edit', () => {
        const { state } = readyState({ ready: false });
        state.future = [state.snapshot()];
        for (let i = 0; i < 101; i += 1) {
            state.beginEdit();
            state.setParameter('mix', i % 2 === 0 ? 50 : 60);
            state.endEdit();
        }
        expect(state.history).toHaveLength(100);
        expect(state.future).toEqual([]);
        expect(state.history[0].values.mix).toBe(50);
    });

    it('sends nothing before the page is ready', async () => {
        const { state, sent, settle } = readyState({ ready: false });
        state.beginEdit();
        state.setParameter('decay', 5);
        state.endEdit();
        state.selectMode(3);
        await settle();
        expect(sent).toEqual([['ui'], ['ui']]);
        expect(state.values.decay).toBe(5);
    });

    it('ignores unknown keys and values that are not finite', () => {
        const { state } = readyState({ ready: false });
        state.setParameter('__proto__', 1);
        state.setParameter('decay', Number.NaN);
        expect(state.values.decay).toBe(3.99);
        expect(Object.keys(state.values)).toHaveLength(15);
    });
});

describe('family, character, bypass and presets', () => {
    it('changes family or character in its own patch and keeps the values', async () => {
        const { state, sent, settle } = readyState();
        state.selectMode(5);
        await settle();
        expect(sent.filter(([name]) => name !== 'ui')).toEqual([['begin', {}], ['patch', { values: {}, mode: 5 }], ['end', {}]]);
        expect(state.values).toEqual(hallDefaults);
        expect(state.snapshot()).toMatchObject({ presetId: '', presetName: '现场房间', presetValues: '' });
        expect(state.isDirty()).toBe(true);
    });

    it('flips the bypass as one gesture', async () => {
        const { state, sent, settle } = readyState();
        state.toggleBypass();
        await settle();
        expect(sent.find(([name]) => name === 'patch')).toEqual(['patch', { values: {}, bypass: true }]);
        expect(state.bypass).toBe(true);
    });

    it('loads a preset with one patch carrying the whole snapshot and keeps the bypass', async () => {
        const { state, sent, settle } = readyState();
        state.bypass = true;
        const entry = builtInPresets[13];
        state.loadPreset(entry);
        await settle();
        const patch = sent.find(([name]) => name === 'patch')[1];
        expect(patch).toEqual({
            values: entry.values, mode: 3, bypass: true, presetId: entry.id, presetName: entry.name,
            presetValues: JSON.stringify(entry.values),
        });
        expect(state.isDirty()).toBe(false);
    });
});

describe('restoring a snapshot', () => {
    it('sends it whole with "apply", after any patch still waiting, without a gesture', async () => {
        const { state, sent, settle } = readyState();
        const saved = state.snapshot();
        state.setParameter('decay', 8);
        state.restoreSnapshot(saved);
        state.setParameter('mix', 10);
        await settle();
        expect(sent.map(([name]) => name)).toEqual(['patch', 'apply', 'patch']);
        expect(sent[1][1]).toEqual(saved);
        expect(sent[2][1]).toEqual({ values: { mix: 10 } });
        expect(state.gesture).toBeNull();
        expect(state.values.decay).toBe(3.99);
    });
});

describe('adopting the editor\'s state', () => {
    const reported = (changes = {}, extra = {}) => ({ values: { ...hallDefaults, ...changes }, mode: 0, bypass: false, ...extra });

    it('refuses a state without values or with a mode outside 0 to 7', () => {
        const { state } = readyState();
        for (const bad of [null, true, { mode: 0 }, reported({}, { mode: 8 }), reported({}, { mode: 1.5 })]) {
            expect(state.applyNativeState(bad)).toBe(false);
        }
    });

    it('changes nothing when every value is within 0.0002 and mode and bypass agree', () => {
        const { state, refreshes } = readyState();
        state.presetName = 'kept';
        expect(state.applyNativeState(reported({ decay: 3.9901 }))).toBe(false);
        expect(state.presetName).toBe('kept');
        expect(refreshes()).toBe(0);
    });

    it('takes the values over and names the matching preset, or the character', () => {
        const { state } = readyState();
        expect(state.applyNativeState(reported({ decay: 7 }))).toBe(true);
        expect(state.snapshot()).toMatchObject({ presetId: '', presetName: '音乐厅', presetValues: '' });
        expect(state.values.decay).toBe(7);

        const plate = builtInPresets[10];
        expect(state.applyNativeState({ values: { ...plate.values, decay: plate.values.decay + 0.0001 }, mode: 2, bypass: 1 })).toBe(true);
        expect(state.snapshot()).toMatchObject({ mode: 2, bypass: true, presetId: plate.id, presetName: plate.name });
        expect(state.isDirty()).toBe(false);
    });

    it('takes over only the fifteen page keys with finite numbers', () => {
        const { state } = readyState();
        state.applyNativeState({ values: { ...hallDefaults, decay: 'x', mix: 50, extra: 1 }, mode: 0, bypass: false });
        expect(state.values.decay).toBe(3.99);
        expect(state.values.mix).toBe(50);
        expect('extra' in state.values).toBe(false);
    });

    it('adopts a reply only while no gesture is open', () => {
        const { state } = readyState({ ready: false });
        state.beginEdit();
        state.adoptReply(reported({ decay: 9 }));
        expect(state.values.decay).toBe(3.99);
        state.endEdit();
        state.adoptReply(reported({ decay: 9 }));
        expect(state.values.decay).toBe(9);
    });

    it('splits the editor\'s preset list into factory and user presets, skipping invalid ones', () => {
        const { state } = readyState();
        const factory = { id: 'native-factory-0', name: '丝滑板式 · 基准', mode: 2, values: builtInPresets[10].values };
        const user = { ...factory, id: 'native-user-Mine.varnelreverb', name: 'Mine', user: true };
        state.applyPresetCatalogue([factory, user, { ...factory, mode: 9 }, { ...user, name: ' ' }]);
        expect(state.factoryPresets).toEqual([{ ...factory, user: false }]);
        expect(state.myPresets).toEqual([user]);
        state.applyPresetCatalogue('not a list');
        expect(state.factoryPresets).toEqual([{ ...factory, user: false }]);
    });
});
