// Interface scale: the steps the user can pick, and the zoom of #app that follows
// from them. Inside the plug-in the zoom follows the editor window instead, so the
// fixed 1100 × 700 layout always fills it whatever size the host gave it.
export const uiScaleSteps = [0.85, 1, 1.15, 1.25, 1.5];

export const layoutWidth = 1100;
export const layoutHeight = 700;
export const layoutHeightWithoutVisuals = 422;

export function isScaleStep(value) {
    return uiScaleSteps.includes(value);
}

export function scaleCeiling(native, viewportWidth) {
    return native ? 1.5 : Math.max(1, viewportWidth / 320);
}

// The largest step not above the requested one and not above the ceiling.
export function chooseScaleStep(requested, ceiling) {
    const allowed = uiScaleSteps.filter((step) => step <= requested && step <= ceiling);
    return allowed.length ? allowed[allowed.length - 1] : uiScaleSteps[0];
}

export function zoomFor({ native, step, viewportWidth, viewportHeight, visualsEnabled }) {
    let zoom = step;
    if (native) {
        const height = visualsEnabled ? layoutHeight : layoutHeightWithoutVisuals;
        zoom = Math.min(viewportWidth / layoutWidth, viewportHeight / height);
    }
    return zoom > 0 && Number.isFinite(zoom) ? zoom : step;
}
