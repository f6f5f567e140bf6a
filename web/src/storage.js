// The page's display settings in the browser's local storage. Storage that is
// disabled, full or throws for any other reason leaves the defaults in force.
export const storageKeys = {
    presets: 'varnel-studio-presets',
    theme: 'varnel-studio-theme',
    visuals: 'varnel-studio-visuals',
    scale: 'varnel-studio-scale',
    language: 'varnel-studio-language',
    tooltipLanguage: 'varnel-studio-tooltip-language',
    legacyTips: 'varnel-studio-tips',
};

export function createStorage(win) {
    let store = null;
    try {
        store = win.localStorage;
    } catch {
        store = null;
    }
    return {
        read(key) {
            try {
                return store ? store.getItem(key) : null;
            } catch {
                return null;
            }
        },
        // Whether the value was stored; the callers that must tell the user (a
        // preset saved in the browser) look at it, the settings do not.
        write(key, value) {
            try {
                if (!store) return false;
                store.setItem(key, String(value));
                return true;
            } catch {
                // full or disabled: the setting lives until the page closes
                return false;
            }
        },
    };
}
