// The interface state the page hands to the editor with "ui" and gets back with
// "initialize": the sound state, the two comparison slots and the undo history
// travel with the project; the display settings are laid over it by the editor
// per user. What comes back is outside input (an old project, another version, a
// hand-edited file), so each snapshot is rebuilt from its checked fields and
// anything else is dropped.
import { isPageMode } from './families.js';
import { cleanValues, isValidPreset } from './presets.js';
import { historyLimit } from './state.js';
import { isScaleStep } from './scale.js';

export const tooltipLanguages = ['auto', 'zh', 'en', 'off'];
export const views = ['dry', 'wet', 'overlay'];

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const textOr = (value, fallback) => (typeof value === 'string' ? value : fallback);

export function buildUiState(state, settings) {
    return {
        snapshot: state.snapshot(),
        slots: { A: state.slots.A, B: state.slots.B },
        slot: state.slot,
        history: state.history,
        future: state.future,
        theme: settings.theme,
        language: settings.language,
        tooltipLanguage: settings.tooltipLanguage,
        uiScale: settings.uiScale,
        visualsEnabled: settings.visualsEnabled,
        view: settings.view,
    };
}

// A stored snapshot counts when it would pass as a preset (its preset name and
// id standing in, "预设" and "current" when empty) and its bypass is a boolean.
// Returns a fresh snapshot with the keys in their order, or null.
export function cleanSnapshot(raw) {
    if (!isObject(raw) || typeof raw.bypass !== 'boolean') return null;
    const asPreset = { name: raw.presetName || '预设', id: raw.presetId || 'current', mode: raw.mode, values: raw.values };
    if (!isValidPreset(asPreset) || !isPageMode(raw.mode)) return null;
    return {
        values: cleanValues(raw.values),
        mode: raw.mode,
        bypass: raw.bypass,
        presetId: textOr(raw.presetId, ''),
        presetName: textOr(raw.presetName, ''),
        presetValues: textOr(raw.presetValues, ''),
    };
}

// The valid snapshots of a stored list, the newest `historyLimit` of them.
export function cleanSnapshotList(list) {
    if (!Array.isArray(list)) return [];
    return list.map(cleanSnapshot).filter(Boolean).slice(-historyLimit);
}

// Reads the "initialize" reply back into the page, after its preset list has been
// taken. Inside the plug-in the project decides the theme and the visual display
// (light and on when it has none); language, tooltip language and scale keep the
// browser's stored values when the project lacks them.
// page: { state, settings, showSlot(slot), setTheme, setVisualsEnabled,
//         setTooltipLanguage, setLanguage, setUiScale, selectView }
export function readInterfaceState(reply, page) {
    const { state, settings } = page;
    const stored = isObject(reply.ui) ? reply.ui : {};

    const current = cleanSnapshot(stored.snapshot);
    if (current) {
        state.presetId = current.presetId;
        state.presetName = current.presetName;
        state.presetValues = current.presetValues;
    }
    // The editor's sound wins; when it differs, the preset is named anew from it.
    state.applyNativeState(reply);

    const slots = isObject(stored.slots) ? stored.slots : {};
    state.slots = { A: cleanSnapshot(slots.A) || state.snapshot(), B: cleanSnapshot(slots.B) || state.snapshot() };
    state.slot = stored.slot === 'A' || stored.slot === 'B' ? stored.slot : 'A';
    page.showSlot(state.slot);

    state.history = [...state.history, ...cleanSnapshotList(stored.history)].slice(-historyLimit);
    state.future = [...state.future, ...cleanSnapshotList(stored.future)].slice(-historyLimit);

    page.setTheme(stored.theme === 'light' || stored.theme === 'dark' ? stored.theme : 'light');
    page.setVisualsEnabled(typeof stored.visualsEnabled === 'boolean' ? stored.visualsEnabled : true);
    page.setTooltipLanguage(tooltipLanguages.includes(stored.tooltipLanguage) ? stored.tooltipLanguage : settings.tooltipLanguage);
    page.setLanguage(stored.language === 'zh' || stored.language === 'en' ? stored.language : settings.language);
    if (isScaleStep(stored.uiScale)) page.setUiScale(stored.uiScale, true);
    if (views.includes(stored.view)) page.selectView(stored.view);
}
