// The one translation function every shown text goes through. Texts are authored
// in Chinese; English comes from the dictionaries at display time. Texts from the
// editor (error texts, preset names) have no entry and so show as they arrive.
import { presetNamePartsEnglish, tooltipTextEnglish, uiTextEnglish } from './dictionaries.js';

const valueSuffix = '数值';
const invalidSuffix = '需要有效数值';
const scalePattern = /^界面缩放 (\d+)%$/;

export function translate(text, language) {
    if (language !== 'en' || typeof text !== 'string') return text;
    if (Object.hasOwn(tooltipTextEnglish, text)) return tooltipTextEnglish[text];
    if (Object.hasOwn(uiTextEnglish, text)) return uiTextEnglish[text];
    if (text.endsWith(valueSuffix)) {
        const subject = text.slice(0, -valueSuffix.length);
        if (Object.hasOwn(uiTextEnglish, subject)) return `${uiTextEnglish[subject]} value`;
    }
    const scale = scalePattern.exec(text);
    if (scale) return `Interface scale ${scale[1]}%`;
    if (text.endsWith(invalidSuffix)) {
        const subject = text.slice(0, -invalidSuffix.length);
        return `Enter a valid value for ${Object.hasOwn(uiTextEnglish, subject) ? uiTextEnglish[subject] : subject}`;
    }
    return text;
}

// A factory preset's name is "character · use"; each part has its own English.
export function localizePresetName(entry, language) {
    if (language !== 'en' || entry.user) return entry.name;
    return entry.name
        .split(' · ')
        .map((part) => (Object.hasOwn(presetNamePartsEnglish, part) ? presetNamePartsEnglish[part] : translate(part, language)))
        .join(' · ');
}
