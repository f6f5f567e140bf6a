// The fifteen continuous parameters as the page shows them, and the skew law that
// maps a value to a dial position. Ranges, skew centres and steps match the
// plug-in's own parameters, so a dial position means the same on both sides.

function row(group, key, label, min, max, step, defaultValue, unit, centre = null) {
    return { group, key, label, min, max, step, default: defaultValue, unit, centre };
}

// The table's own steps; the dials use the finer `knobDefinitions` steps below.
export const parameterDefinitions = [
    row('space', 'decay', '衰减', 0.2, 20, 0.01, 3.99, '秒', 4),
    row('space', 'predelay', '预延迟', 0, 250, 1, 20, '毫秒'),
    row('space', 'size', '尺寸', 0, 100, 1, 100, '%'),
    row('space', 'attack', '建立', 0, 100, 1, 50, '%'),
    row('space', 'early', '早期扩散', 0, 100, 1, 100, '%'),
    row('space', 'late', '晚期扩散', 0, 100, 1, 100, '%'),
    row('tone', 'bassHz', '低频分界', 100, 10000, 1, 300, '赫兹', 2500),
    row('tone', 'bassMult', '低频倍数', 0.25, 4, 0.01, 1.5, '倍'),
    row('tone', 'highHz', '高频分界', 1000, 20000, 10, 6000, '赫兹', 6000),
    row('tone', 'highDb', '高频阻尼', -24, 0, 0.1, -24, '分贝'),
    row('tone', 'lowCut', '低切', 10, 1500, 1, 10, '赫兹', 450),
    row('tone', 'highCut', '高切', 1000, 20000, 10, 8010, '赫兹', 6000),
    row('movement', 'rate', '速率', 0.1, 10, 0.01, 2.53, '赫兹', 2.5),
    row('movement', 'depth', '深度', 0, 100, 1, 38, '%'),
    row('movement', 'mix', '混合', 0, 100, 1, 100, '%'),
];

const fineStepKeys = new Set(['predelay']);
const hertzStepKeys = new Set(['highHz', 'highCut', 'bassHz', 'lowCut']);

function knobStep(definition) {
    if (definition.unit === '%' || fineStepKeys.has(definition.key)) return 0.1;
    if (hertzStepKeys.has(definition.key)) return 1;
    return definition.step;
}

export const knobDefinitions = parameterDefinitions.map((definition) => ({ ...definition, step: knobStep(definition) }));

export const knobDefinitionByKey = Object.fromEntries(knobDefinitions.map((definition) => [definition.key, definition]));

export const parameterDefaults = Object.fromEntries(parameterDefinitions.map((definition) => [definition.key, definition.default]));

// The page keys in the editor's fixed order, the order presets list their values in.
export const presetValueOrder = [
    'decay', 'predelay', 'mix', 'highHz', 'highDb', 'bassHz', 'bassMult', 'size',
    'attack', 'early', 'late', 'rate', 'depth', 'lowCut', 'highCut',
];

export function clamp(value, min, max) {
    return Math.min(max, Math.max(min, value));
}

export function clampToRange(definition, value) {
    return clamp(value, definition.min, definition.max);
}

export function skewExponent(definition) {
    if (definition.centre == null) return 1;
    return Math.log(0.5) / Math.log((definition.centre - definition.min) / (definition.max - definition.min));
}

export function valueToPosition(definition, value) {
    const p = clamp((value - definition.min) / (definition.max - definition.min), 0, 1);
    const exponent = skewExponent(definition);
    if (exponent === 1 || p === 0 || p === 1) return p;
    return p ** exponent;
}

function stepDecimals(step) {
    const text = String(step);
    const point = text.indexOf('.');
    return point < 0 ? 0 : text.length - point - 1;
}

// Rounds to the nearest multiple of the step without the binary fraction dust
// (0.1 × 3 = 0.30000000000000004) that would otherwise reach the editor.
export function roundToStep(value, step) {
    return Number((Math.round(value / step) * step).toFixed(stepDecimals(step)));
}

export function positionToValue(definition, position) {
    const p = clamp(position, 0, 1);
    const exponent = skewExponent(definition);
    const q = exponent === 1 || p === 0 || p === 1 ? p : p ** (1 / exponent);
    const value = definition.min + (definition.max - definition.min) * q;
    return clampToRange(definition, roundToStep(value, definition.step));
}

// Decimals shown on a dial's read-out, from its knob step.
export function displayDecimals(definition) {
    if (definition.step < 0.1) return 2;
    if (definition.step < 1) return 1;
    return 0;
}

export function formatValue(definition, value) {
    return Number(value).toFixed(displayDecimals(definition));
}

const entryPattern = /^([+-]?(?:\d+(?:\.\d+)?|\.\d+))\s*(千赫兹|千赫|khz|赫兹|hz|毫秒|ms|秒|s|分贝|db|倍|%|x|×)?$/i;

const acceptedUnits = {
    赫兹: ['赫兹', 'hz', '千赫兹', '千赫', 'khz'],
    秒: ['秒', 's', 'ms', '毫秒'],
    毫秒: ['毫秒', 'ms', 's', '秒'],
    分贝: ['分贝', 'db'],
    倍: ['倍', 'x', '×'],
    '%': ['%'],
};

// Reads a typed value with an optional unit ("2 kHz", "250 ms", "-6dB") in the
// row's own unit. Returns null when the text or its unit does not fit the row.
export function parseEntry(definition, text) {
    const match = entryPattern.exec(String(text).trim());
    if (!match) return null;
    let value = Number(match[1]);
    const unit = match[2] ? match[2].toLowerCase() : null;
    if (unit !== null) {
        const accepted = acceptedUnits[definition.unit] || [definition.unit];
        if (!accepted.includes(unit)) return null;
        if (unit === 'khz' || unit === '千赫' || unit === '千赫兹') value *= 1000;
        else if (definition.unit === '毫秒' && (unit === 's' || unit === '秒')) value *= 1000;
        else if (definition.unit === '秒' && (unit === 'ms' || unit === '毫秒')) value /= 1000;
    }
    return Number.isFinite(value) ? value : null;
}
