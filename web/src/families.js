// The four reverb families with their two characters each. A page mode is
// family × 2 + character, so modes 0 to 7 name the eight characters.
export const reverbFamilies = [
    { name: '大厅', characters: ['音乐厅', '教堂'] },
    { name: '板式', characters: ['现代丝滑', '经典钢板'] },
    { name: '房间', characters: ['录音室', '现场房间'] },
    { name: '回声室', characters: ['柔暖回声室', '石质回声室'] },
];

export function isPageMode(mode) {
    return Number.isInteger(mode) && mode >= 0 && mode <= 7;
}

export function familyOfMode(mode) {
    return Math.floor(mode / 2);
}

export function characterOfMode(mode) {
    return mode % 2;
}

export function modeFor(family, character) {
    return family * 2 + character;
}

export function characterName(mode) {
    return reverbFamilies[familyOfMode(mode)].characters[characterOfMode(mode)];
}
