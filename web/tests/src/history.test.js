import { describe, expect, it } from 'vitest';
import { StudioState } from '../../src/state.js';
import { builtInPresets } from '../../src/presets.js';
import { CommandQueue } from '../../src/queue.js';
import { isTextEntry, shortcutAction } from '../../src/history-controls.js';

// A ready page state whose editor records every queued request.
function readyState() {
    const sent = [];
    const queue = new CommandQueue({ send: async (name, payload) => { sent.push([name, JSON.parse(JSON.stringify(payload))]); return null; } });
    const state = new StudioState(builtInPresets);
    state.connect({ isReady: () => true, queue });
    return { state, sent, settle: () => queue.tail };
}

function turn(state, key, value) {
    state.beginEdit();
    state.setParameter(key, value);
    state.endEdit();
}

const plate = builtInPresets[13];

describe('undo and redo', () => {
    it('step back and forth across gestures and preset loads, each step sent whole with "apply"', async () => {
        const { state, sent, settle } = readyState();
        const start = state.snapshot();
        turn(state, 'decay', 5);
        const afterTurn = state.snapshot();
        state.loadPreset(plate);
        const afterLoad = state.snapshot();
        turn(state, 'mix', 50);
        const last = state.snapshot();
        expect(state.history).toEqual([start, afterTurn, afterLoad]);
        await settle();
        sent.length = 0;

        expect(state.undo()).toBe(true);
        expect(state.snapshot()).toEqual(afterLoad);
        expect(state.undo()).toBe(true);
        // The preset's identity goes with it: the turned Hall, marked as changed.
        expect(state.snapshot()).toEqual(afterTurn);
        expect(state.isDirty()).toBe(true);
        expect(state.future).toEqual([last, afterLoad]);

        expect(state.redo()).toBe(true);
        expect(state.snapshot()).toEqual(afterLoad);
        expect(state.isDirty()).toBe(false);
        await settle();
        expect(sent).toEqual([['apply', afterLoad], ['apply', afterTurn], ['apply', afterLoad]]);
        expect(state.gesture).toBeNull();
    });

    it('do nothing at either end of the history', () => {
        const { state } = readyState();
        expect(state.undo()).toBe(false);
        expect(state.redo()).toBe(false);
        expect(state.history).toEqual([]);
    });

    it('lose the redo steps to a new edit', () => {
        const { state } = readyState();
        turn(state, 'decay', 5);
        turn(state, 'decay', 6);
        state.undo();
        expect(state.future).toHaveLength(1);
        turn(state, 'size', 40);
        expect(state.future).toEqual([]);
        expect(state.history.map((entry) => entry.values.decay)).toEqual([3.99, 5]);
    });
});

describe('A/B comparison', () => {
    it('copies the current state into the other slot', () => {
        const { state } = readyState();
        turn(state, 'decay', 7);
        expect(state.copyToOtherSlot()).toBe('B');
        expect(state.slots.B).toEqual(state.snapshot());
        expect(state.slot).toBe('A');
    });

    it('switches between two sounds with their mode and bypass, emptying the history each time', async () => {
        const { state, sent, settle } = readyState();
        turn(state, 'decay', 7);
        state.toggleBypass();
        const soundA = state.snapshot();

        expect(state.switchSlot('B')).toBe(true);
        expect(state.snapshot()).toEqual(state.slots.B);
        expect(state.snapshot()).toMatchObject({ bypass: false, values: { decay: 3.99 } });
        expect([state.history, state.future]).toEqual([[], []]);
        state.loadPreset(plate);
        const soundB = state.snapshot();

        expect(state.switchSlot('A')).toBe(true);
        expect(state.snapshot()).toEqual(soundA);
        expect(state.slots.B).toEqual(soundB);
        expect([state.history, state.future]).toEqual([[], []]);
        expect(state.switchSlot('A')).toBe(false);
        expect(state.switchSlot('C')).toBe(false);

        await settle();
        const applied = sent.filter(([name]) => name === 'apply').map(([, payload]) => payload);
        expect(applied.at(-1)).toEqual(soundA);
        expect(sent.filter(([name]) => name === 'begin' || name === 'end').length).toBe(6);
    });
});

describe('keyboard shortcuts', () => {
    const key = (k, mods = {}) => ({ key: k, metaKey: false, ctrlKey: false, shiftKey: false, altKey: false, ...mods });
    it.each([
        [key('z', { ctrlKey: true }), 'undo'],
        [key('z', { metaKey: true }), 'undo'],
        [key('Z', { ctrlKey: true, shiftKey: true }), 'redo'],
        [key('Z', { metaKey: true, shiftKey: true }), 'redo'],
        [key('y', { ctrlKey: true }), 'redo'],
        [key('Y', { ctrlKey: true, shiftKey: true }), null],
        [key('z', { ctrlKey: true, altKey: true }), null],
        [key('y', { metaKey: true, altKey: true }), null],
        [key('z'), null],
        [key('x', { ctrlKey: true }), null],
    ])('%o → %s', (event, action) => {
        expect(shortcutAction(event)).toBe(action);
    });

    it('leave text fields, text areas and selectors alone', () => {
        const element = (localName, type = null) => ({ localName, getAttribute: () => type, isContentEditable: false });
        expect([
            element('input'), element('input', 'text'), element('input', 'search'), element('textarea'), element('select'),
            element('input', 'radio'), element('input', 'checkbox'), element('button'), element('div'), null,
        ].map(isTextEntry)).toEqual([true, true, true, true, true, false, false, false, false, false]);
    });
});
