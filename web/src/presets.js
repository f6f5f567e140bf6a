// The page's own copy of the 28 factory presets, in use until the editor's list
// arrives, and the checks that keep a malformed preset out of the lists.
import { clampToRange, knobDefinitionByKey, knobDefinitions, presetValueOrder } from './parameters.js';
import { isPageMode } from './families.js';
import { storageKeys } from './storage.js';

// The "My" list holds at most this many presets.
export const myPresetLimit = 100;

// name, page mode, then the values in `presetValueOrder`
// (decay, predelay, mix, highHz, highDb, bassHz, bassMult, size, attack, early, late, rate, depth, lowCut, highCut).
const builtInRows = [
    ['音乐厅 · 标准基准', 0, [3.99, 20, 24.8, 6000, -24, 300, 1.5, 100, 50, 100, 100, 2.53, 38, 10, 8010]],
    ['音乐厅 · 贴近人声', 0, [1.75, 28, 18, 6000, -12, 280, 1, 80, 25, 90, 100, 0.85, 18, 100, 8600]],
    ['音乐厅 · 抒情人声', 0, [3.2, 38, 22, 5600, -14, 280, 1.1, 100, 55, 100, 100, 1.1, 24, 95, 8400]],
    ['音乐厅 · 清晰钢琴', 0, [2.15, 18, 17, 6500, -10, 260, 1.05, 90, 30, 85, 100, 0.55, 12, 65, 9500]],
    ['音乐厅 · 宽阔钢琴', 0, [3.8, 24, 23, 5800, -12, 280, 1.18, 100, 62, 100, 100, 0.7, 18, 55, 8800]],
    ['音乐厅 · 柔和弦乐', 0, [3.6, 16, 21, 5400, -12, 280, 1.1, 100, 68, 100, 100, 0.85, 26, 75, 8400]],
    ['音乐厅 · 室内乐融合', 0, [1.55, 12, 15, 6400, -10, 270, 1, 75, 20, 82, 92, 0.45, 10, 65, 9600]],
    ['教堂 · 温暖圣咏', 1, [7.5, 25, 24, 5200, -12, 270, 1.08, 100, 65, 100, 100, 0.8, 24, 75, 8200]],
    ['教堂 · 深远穹顶', 1, [10, 35, 22, 4800, -14, 280, 1.02, 100, 82, 100, 100, 0.55, 28, 85, 7600]],
    ['教堂 · 管风琴圣殿', 1, [8.5, 30, 26, 5000, -12, 260, 1.15, 100, 75, 100, 100, 0.65, 26, 55, 7800]],
    ['丝滑板式 · 基准', 2, [2.39, 15, 24, 6500, -10, 280, 1, 100, 30, 100, 100, 0.8, 20, 60, 10500]],
    ['丝滑板式 · 温暖人声', 2, [2.1, 28, 22, 6000, -10, 260, 0.85, 90, 35, 100, 100, 0.65, 15, 110, 9500]],
    ['丝滑板式 · 军鼓短板', 2, [1.15, 7, 20, 6800, -8, 240, 0.9, 80, 10, 90, 100, 0.75, 12, 90, 11000]],
    ['经典钢板 · 基准', 3, [2.2, 16, 22, 6800, -8, 280, 0.95, 100, 25, 95, 100, 0.7, 18, 80, 10500]],
    ['经典钢板 · 亮丽人声', 3, [2.45, 32, 23, 7200, -6, 260, 0.9, 95, 30, 100, 100, 0.65, 16, 120, 11500]],
    ['经典钢板 · 铜管瞬态', 3, [1.45, 18, 20, 7000, -8, 250, 0.85, 88, 12, 90, 95, 0.55, 12, 100, 11000]],
    ['录音室 · 自然基准', 4, [0.68, 4, 18, 6800, -6, 250, 0.9, 85, 18, 100, 100, 0.45, 12, 55, 11500]],
    ['录音室 · 贴近人声', 4, [0.48, 10, 15, 6200, -8, 250, 0.85, 68, 12, 100, 100, 0.35, 8, 95, 10000]],
    ['录音室 · 原声吉他', 4, [0.92, 14, 17, 6500, -7, 260, 0.92, 78, 20, 92, 98, 0.42, 10, 85, 10800]],
    ['现场房间 · 开阔基准', 5, [1.35, 6, 20, 6800, -6, 250, 1, 100, 32, 90, 100, 0.55, 15, 50, 11500]],
    ['现场房间 · 鼓组空间', 5, [0.88, 3, 22, 7200, -6, 250, 0.9, 82, 10, 78, 100, 0.5, 10, 70, 11500]],
    ['现场房间 · 钢琴拾音', 5, [1.55, 14, 19, 6400, -7, 260, 0.98, 92, 24, 90, 96, 0.48, 12, 60, 10500]],
    ['柔暖回声室 · 自然基准', 6, [2.1, 15, 22, 6200, -9, 280, 1.08, 100, 35, 100, 100, 0.6, 20, 60, 10000]],
    ['柔暖回声室 · 人声包裹', 6, [1.85, 28, 20, 6000, -10, 260, 0.98, 90, 42, 100, 100, 0.45, 15, 95, 9400]],
    ['柔暖回声室 · 弦乐余韵', 6, [2.8, 18, 24, 6200, -9, 280, 1.12, 100, 65, 100, 100, 0.4, 22, 65, 10000]],
    ['石质回声室 · 开阔基准', 7, [2.3, 12, 21, 7200, -8, 280, 1.02, 100, 30, 90, 100, 0.55, 15, 65, 11500]],
    ['石质回声室 · 军鼓轮廓', 7, [1.05, 8, 19, 7500, -8, 240, 0.85, 80, 15, 80, 95, 0.7, 12, 105, 11500]],
    ['石质回声室 · 钢琴空间', 7, [1.75, 18, 18, 6600, -8, 260, 0.98, 95, 45, 100, 100, 0.4, 12, 75, 10500]],
];

export const builtInPresets = builtInRows.map(([name, mode, numbers], index) => ({
    id: `factory-${index}`,
    name,
    mode,
    values: Object.fromEntries(presetValueOrder.map((key, i) => [key, numbers[i]])),
}));

export function isValidPreset(entry) {
    if (!entry || typeof entry !== 'object') return false;
    if (typeof entry.name !== 'string' || entry.name.length > 60 || entry.name.trim() === '') return false;
    if (typeof entry.id !== 'string' || !isPageMode(entry.mode)) return false;
    const values = entry.values;
    if (!values || typeof values !== 'object') return false;
    return knobDefinitions.every(({ key, min, max }) => {
        const value = values[key];
        return typeof value === 'number' && Number.isFinite(value) && value >= min && value <= max;
    });
}

// A copy of the fifteen values, in the editor's key order and within their
// ranges; nothing else of the object it came from is carried over.
export function cleanValues(values) {
    const clean = {};
    for (const key of presetValueOrder) clean[key] = clampToRange(knobDefinitionByKey[key], values[key]);
    return clean;
}

// A preset from outside the page (the editor's list, the browser's storage) as a
// fresh object with only the fields the page reads, or null when it is not valid.
export function cleanPreset(entry, user) {
    if (!isValidPreset(entry)) return null;
    return { id: entry.id, name: entry.name, mode: entry.mode, values: cleanValues(entry.values), user: Boolean(user) };
}

// The presets saved in this browser: the valid ones among the first stored, at most
// `myPresetLimit`. Storage that cannot be read or parsed holds none.
export function readBrowserPresets(storage) {
    let list = null;
    try {
        list = JSON.parse(storage.read(storageKeys.presets));
    } catch {
        return [];
    }
    if (!Array.isArray(list)) return [];
    return list.map((entry) => cleanPreset(entry, true)).filter(Boolean).slice(0, myPresetLimit);
}

// Two value sets count as the same sound when every key differs by less than this.
export const sameValueTolerance = 0.0002;

export function sameValues(a, b) {
    return knobDefinitions.every(({ key }) => {
        const x = a && a[key];
        const y = b && b[key];
        return Number.isFinite(x) && Number.isFinite(y) && Math.abs(x - y) < sameValueTolerance;
    });
}

export function findMatchingPreset(lists, mode, values) {
    for (const list of lists) {
        const found = list.find((entry) => entry.mode === mode && sameValues(entry.values, values));
        if (found) return found;
    }
    return null;
}
