import { describe, expect, it } from 'vitest';
import { StudioState } from '../../src/state.js';
import { builtInPresets } from '../../src/presets.js';
import { buildUiState, cleanSnapshot, readInterfaceState } from '../../src/uistate.js';
import { readStoredSettings } from '../../src/settings.js';
import { storageKeys } from '../../src/storage.js';

const storageOf = (items) => ({ read: (key) => (key in items ? items[key] : null) });
const browserDefaults = readStoredSettings(storageOf({}));

// The page's setters as readInterfaceState uses them, recording what they were
// given and, like the real ones, keeping the settings.
function pageFor(state, settings = { ...browserDefaults }) {
    const calls = [];
    const record = (name, key) => (value, ...rest) => {
        calls.push([name, value, ...rest]);
        if (key) settings[key] = value;
    };
    return {
        calls,
        page: {
            state,
            settings,
            showSlot: record('showSlot'),
            setTheme: record('setTheme', 'theme'),
            setVisualsEnabled: record('setVisualsEnabled', 'visualsEnabled'),
            setTooltipLanguage: record('setTooltipLanguage', 'tooltipLanguage'),
            setLanguage: record('setLanguage', 'language'),
            setUiScale: record('setUiScale', 'uiScale'),
            selectView: record('selectView', 'view'),
        },
    };
}

// The editor's reply to "initialize": its state and the stored interface state.
const editorReply = (ui, values = builtInPresets[0].values, mode = 0) => ({ values: { ...values }, mode, bypass: false, sampleRate: 48000, channels: 2, presets: [], ui });

function roundTrip(edit) {
    const state = new StudioState(builtInPresets);
    const settings = { ...browserDefaults, theme: 'dark', language: 'zh', tooltipLanguage: 'en', uiScale: 1.25, visualsEnabled: false, view: 'wet' };
    edit(state);
    // What "ui" carries is what the editor keeps as JSON text and returns.
    return { state, settings, stored: JSON.parse(JSON.stringify(buildUiState(state, settings))) };
}

describe('the interface state sent with "ui"', () => {
    it('holds the snapshot, slots, history and settings under its keys in order', () => {
        const { state, stored } = roundTrip((s) => {
            s.beginEdit();
            s.setParameter('decay', 6);
            s.endEdit();
        });
        expect(Object.keys(stored)).toEqual([
            'snapshot', 'slots', 'slot', 'history', 'future', 'theme', 'language', 'tooltipLanguage', 'uiScale', 'visualsEnabled', 'view',
        ]);
        expect(stored).toMatchObject({
            snapshot: state.snapshot(), slot: 'A', history: state.history, future: [],
            theme: 'dark', language: 'zh', tooltipLanguage: 'en', uiScale: 1.25, visualsEnabled: false, view: 'wet',
        });
    });

    it('comes back from "initialize": identity, slots, history and settings', () => {
        const { state: before, stored } = roundTrip((s) => {
            s.loadPreset(builtInPresets[13]);
            s.copyToOtherSlot();
            s.switchSlot('B');
            s.beginEdit();
            s.setParameter('mix', 40);
            s.endEdit();
            s.undo();
        });
        const state = new StudioState(builtInPresets);
        const { page, calls } = pageFor(state);
        // The editor kept the same sound; the editor also adds its own size fields.
        readInterfaceState(editorReply({ ...stored, width: 1100, height: 700, layoutVersion: 2 }, before.values, before.mode), page);
        expect(state.snapshot()).toEqual(before.snapshot());
        expect(state.slots).toEqual(before.slots);
        expect([state.slot, state.history, state.future]).toEqual(['B', before.history, before.future]);
        expect(calls).toEqual([
            ['showSlot', 'B'], ['setTheme', 'dark'], ['setVisualsEnabled', false], ['setTooltipLanguage', 'en'],
            ['setLanguage', 'zh'], ['setUiScale', 1.25, true], ['selectView', 'wet'],
        ]);
    });

    it('gives way to the editor\'s sound: a state that differs is named anew from its values', () => {
        const { stored } = roundTrip((s) => s.loadPreset(builtInPresets[1]));
        const state = new StudioState(builtInPresets);
        readInterfaceState(editorReply(stored, builtInPresets[20].values, 5), pageFor(state).page);
        expect(state.snapshot()).toMatchObject({ mode: 5, presetId: 'factory-20', presetName: builtInPresets[20].name });
        const changed = { ...builtInPresets[20].values, decay: 9 };
        readInterfaceState(editorReply(stored, changed, 5), pageFor(state).page);
        expect(state.snapshot()).toMatchObject({ values: changed, presetId: '', presetName: '现场房间', presetValues: '' });
    });
});

describe('what the project decides and what the browser keeps', () => {
    const browser = readStoredSettings(storageOf({
        [storageKeys.theme]: 'dark', [storageKeys.visuals]: 'off', [storageKeys.language]: 'zh',
        [storageKeys.tooltipLanguage]: 'off', [storageKeys.scale]: '1.15',
    }));

    it.each([
        // ui, then theme, visuals, tooltip language, language, scale sent, view.
        ['no interface state', null, ['light', true, 'off', 'zh', null, null]],
        ['an empty one', {}, ['light', true, 'off', 'zh', null, null]],
        ['one that is not an object', [1, 2], ['light', true, 'off', 'zh', null, null]],
        ['invalid settings', { theme: 'Dark', visualsEnabled: 'false', tooltipLanguage: 'fr', language: 'de', uiScale: 1.3, view: 'side' },
            ['light', true, 'off', 'zh', null, null]],
        ['every setting', { theme: 'dark', visualsEnabled: false, tooltipLanguage: 'zh', language: 'en', uiScale: 0.85, view: 'dry' },
            ['dark', false, 'zh', 'en', 0.85, 'dry']],
    ])('with %s', (_case, ui, [theme, visuals, tooltip, language, scale, view]) => {
        const state = new StudioState(builtInPresets);
        const { page, calls } = pageFor(state, { ...browser });
        readInterfaceState(editorReply(ui), page);
        const given = (name) => calls.filter(([called]) => called === name).map(([, value]) => value);
        expect(given('setTheme')).toEqual([theme]);
        expect(given('setVisualsEnabled')).toEqual([visuals]);
        expect(given('setTooltipLanguage')).toEqual([tooltip]);
        expect(given('setLanguage')).toEqual([language]);
        expect(given('setUiScale')).toEqual(scale === null ? [] : [scale]);
        expect(given('selectView')).toEqual(view === null ? [] : [view]);
        // Without a stored scale the browser's stays and nothing is sent.
        expect(page.settings.uiScale).toBe(scale === null ? 1.15 : scale);
    });

    it('starts both slots from the current state and slot A when nothing is stored', () => {
        const state = new StudioState(builtInPresets);
        const { page, calls } = pageFor(state);
        readInterfaceState(editorReply(undefined, { ...builtInPresets[0].values, mix: 100 }), page);
        expect(state.slots).toEqual({ A: state.snapshot(), B: state.snapshot() });
        expect(state.slot).toBe('A');
        expect(calls[0]).toEqual(['showSlot', 'A']);
        expect([state.history, state.future]).toEqual([[], []]);
    });
});

describe('stored snapshots', () => {
    const good = new StudioState(builtInPresets).snapshot();

    it.each([
        ['a bypass that is not a boolean', { ...good, bypass: 1 }],
        ['a mode outside 0 to 7', { ...good, mode: 8 }],
        ['a mode that is not an integer', { ...good, mode: 1.5 }],
        ['a value out of range', { ...good, values: { ...good.values, decay: 21 } }],
        ['a value missing', { ...good, values: { ...good.values, mix: undefined } }],
        ['a value that is text', { ...good, values: { ...good.values, mix: '50' } }],
        ['a preset name longer than 60', { ...good, presetName: 'x'.repeat(61) }],
        ['a preset name that is blank', { ...good, presetName: '   ' }],
        ['a preset id that is not text', { ...good, presetId: 7 }],
        ['no snapshot at all', 'snapshot'],
    ])('are dropped with %s', (_case, raw) => {
        expect(cleanSnapshot(raw)).toBeNull();
    });

    it('are rebuilt from their checked fields only', () => {
        const raw = JSON.parse(JSON.stringify({ ...good, presetId: '', presetName: '', presetValues: 5, extra: '<img>' })
            .replace('"values":{', '"values":{"__proto__":{"polluted":1},"onclick":"x",'));
        const clean = cleanSnapshot(raw);
        expect(clean).toEqual({ ...good, presetId: '', presetName: '', presetValues: '' });
        expect(Object.keys(clean)).toEqual(['values', 'mode', 'bypass', 'presetId', 'presetName', 'presetValues']);
        expect(Object.keys(clean.values)).toEqual(Object.keys(good.values));
        expect(Object.getPrototypeOf(clean.values)).toBe(Object.prototype);
    });

    it('fill the history with the valid entries, the newest 100', () => {
        const entries = Array.from({ length: 150 }, (_, i) => ({ ...good, values: { ...good.values, decay: 1 + i / 100 } }));
        entries.splice(140, 0, { ...good, bypass: 'no' }, null, 'x');
        const state = new StudioState(builtInPresets);
        readInterfaceState(editorReply({ history: entries, future: entries.slice(0, 3) }), pageFor(state).page);
        expect(state.history).toHaveLength(100);
        expect(state.history[0].values.decay).toBe(1.5);
        expect(state.history.at(-1).values.decay).toBe(2.49);
        expect(state.future).toHaveLength(3);
        expect(state.undo()).toBe(true);
    });
});
