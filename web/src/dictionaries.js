// English for the page's Chinese texts, keyed by the Chinese text. Until an entry
// exists, a text shows as authored in both languages.
export const uiTextEnglish = {};
export const tooltipTextEnglish = {};
export const parameterTipsChinese = {};
export const presetNamePartsEnglish = {};
