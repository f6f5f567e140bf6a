// The page's copy of the sound state (15 values, page mode, bypass) with the
// identity of the loaded preset, and the edit gestures that change it. While the
// page is ready every change also goes to the editor through the request queue;
// before that, edits stay on the page.
import { clampToRange, knobDefinitionByKey, presetValueOrder } from './parameters.js';
import { characterName, isPageMode } from './families.js';
import { cleanPreset, findMatchingPreset, sameValues } from './presets.js';

export const historyLimit = 100;

export const otherSlot = (slot) => (slot === 'A' ? 'B' : 'A');

// The editor's order of the keys, so the JSON texts of equal value sets agree.
const pageKeys = presetValueOrder;
const pageKeySet = new Set(pageKeys);

export class StudioState {
    constructor(builtInPresets) {
        const first = builtInPresets[0];
        this.values = {};
        for (const key of pageKeys) this.values[key] = first.values[key];
        this.mode = first.mode;
        this.bypass = false;
        this.presetId = first.id;
        this.presetName = first.name;
        this.presetValues = JSON.stringify(this.values);
        this.factoryPresets = builtInPresets.slice();
        this.myPresets = [];
        this.history = [];
        this.future = [];
        this.gesture = null;
        const start = this.snapshot();
        this.slots = { A: start, B: this.snapshot() };
        this.slot = 'A';
        // What the state needs from the rest of the page; main.js connects it.
        this.link = {
            isReady: () => false,
            queue: null,
            refreshControls: () => {},
            refreshValue: () => {},
            saveUiState: () => {},
        };
    }

    connect(link) {
        Object.assign(this.link, link);
    }

    get ready() {
        return this.link.isReady() && this.link.queue !== null;
    }

    snapshot() {
        return {
            values: { ...this.values },
            mode: this.mode,
            bypass: this.bypass,
            presetId: this.presetId,
            presetName: this.presetName,
            presetValues: this.presetValues,
        };
    }

    isDirty() {
        return this.presetValues !== JSON.stringify(this.values);
    }

    beginEdit() {
        if (this.gesture) return;
        this.gesture = this.snapshot();
        if (this.ready) this.link.queue.command('begin');
    }

    endEdit(extra = null) {
        if (this.gesture && JSON.stringify(this.gesture) !== JSON.stringify(this.snapshot())) {
            this.history.push(this.gesture);
            if (this.history.length > historyLimit) this.history.shift();
            this.future = [];
        }
        this.gesture = null;
        this.link.refreshControls();
        if (this.ready) {
            if (extra) this.link.queue.patch(extra);
            this.link.queue.command('end');
        }
        this.link.saveUiState();
    }

    setParameter(key, value) {
        if (!pageKeySet.has(key) || !Number.isFinite(value)) return;
        this.values[key] = value;
        if (this.gesture) this.link.refreshValue(key);
        else this.link.refreshControls();
        if (this.ready) this.link.queue.patch({ values: { [key]: value } });
    }

    loadPreset(entry) {
        this.beginEdit();
        for (const key of pageKeys) this.values[key] = entry.values[key];
        this.mode = entry.mode;
        this.presetId = entry.id;
        this.presetName = entry.name;
        this.presetValues = JSON.stringify(this.values);
        this.endEdit(this.snapshot());
    }

    selectMode(mode) {
        if (!isPageMode(mode)) return;
        this.beginEdit();
        this.mode = mode;
        this.presetId = '';
        this.presetName = characterName(mode);
        this.presetValues = '';
        this.endEdit({ mode });
    }

    toggleBypass() {
        this.beginEdit();
        this.bypass = !this.bypass;
        this.endEdit({ bypass: this.bypass });
    }

    restoreSnapshot(snapshot) {
        for (const key of pageKeys) this.values[key] = snapshot.values[key];
        this.mode = snapshot.mode;
        this.bypass = snapshot.bypass;
        this.presetId = snapshot.presetId;
        this.presetName = snapshot.presetName;
        this.presetValues = snapshot.presetValues;
        this.link.refreshControls();
        if (this.ready) this.link.queue.command('apply', this.snapshot());
    }

    // A state the editor reported (a queued reply or a frame) replaces the shown
    // one; the callers decide when that is allowed. Returns whether anything changed.
    applyNativeState(reported) {
        if (!reported || typeof reported !== 'object') return false;
        const { values } = reported;
        if (!values || typeof values !== 'object' || !isPageMode(reported.mode)) return false;
        const bypass = Boolean(reported.bypass);
        if (sameValues(this.values, values) && reported.mode === this.mode && bypass === this.bypass) return false;

        // Only the fifteen page keys with finite numbers are taken over, within
        // their ranges; anything else in the reported object stays out of the
        // page's values.
        for (const key of pageKeys) {
            if (Number.isFinite(values[key])) this.values[key] = clampToRange(knobDefinitionByKey[key], values[key]);
        }
        this.mode = reported.mode;
        this.bypass = bypass;
        this.identifyPreset();
        this.link.refreshControls();
        return true;
    }

    identifyPreset() {
        const match = findMatchingPreset([this.factoryPresets, this.myPresets], this.mode, this.values);
        if (match) {
            this.presetId = match.id;
            this.presetName = match.name;
            this.presetValues = JSON.stringify(this.values);
        } else {
            this.presetId = '';
            this.presetName = characterName(this.mode);
            this.presetValues = '';
        }
    }

    // A reply of a queued request is adopted only while no gesture is open.
    adoptReply(reply) {
        if (!this.gesture) this.applyNativeState(reply);
    }

    // The editor's list replaces both lists in place (other parts of the page hold
    // on to the arrays); each entry is a clean copy.
    applyPresetCatalogue(list) {
        if (!Array.isArray(list)) return;
        const valid = list.map((entry) => cleanPreset(entry, entry && entry.user)).filter(Boolean);
        this.factoryPresets.splice(0, this.factoryPresets.length, ...valid.filter((entry) => !entry.user));
        this.myPresets.splice(0, this.myPresets.length, ...valid.filter((entry) => entry.user));
    }

    // Undo and redo step through the snapshots taken before each gesture; each
    // step is sent whole with "apply".
    undo() {
        if (this.history.length === 0) return false;
        this.future.push(this.snapshot());
        this.restoreSnapshot(this.history.pop());
        return true;
    }

    redo() {
        if (this.future.length === 0) return false;
        this.history.push(this.snapshot());
        this.restoreSnapshot(this.future.pop());
        return true;
    }

    // A/B: the slot being left keeps the current state (bypass included), the
    // chosen one comes back. Each slot is its own sound, so the history of the
    // other one no longer applies.
    switchSlot(slot) {
        if ((slot !== 'A' && slot !== 'B') || slot === this.slot) return false;
        this.slots[this.slot] = this.snapshot();
        this.slot = slot;
        this.history = [];
        this.future = [];
        this.restoreSnapshot(this.slots[slot]);
        return true;
    }

    // Copies the current state into the other slot and names that slot.
    copyToOtherSlot() {
        const target = otherSlot(this.slot);
        this.slots[target] = this.snapshot();
        return target;
    }

    findPreset(id) {
        return this.factoryPresets.find((entry) => entry.id === id) || this.myPresets.find((entry) => entry.id === id) || null;
    }
}
