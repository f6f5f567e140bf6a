// Hover tips: any element with a data-tip shows it after a short rest of the
// pointer, in the tooltip language ("auto" follows the interface), centred under
// the element, or above it near the bottom of the window.
import { translate } from './texts.js';

export const tooltipDelayMs = 450;
const gap = 8;
const edge = 8;
const bottomRoom = 12;

export function tooltipText(tip, settings) {
    const language = settings.tooltipLanguage === 'auto' ? settings.language : settings.tooltipLanguage;
    return translate(tip, language);
}

// Where the tip goes, in viewport pixels, for a target box and the tip's size.
export function placeTooltip(target, width, height, viewport) {
    let top = target.bottom + gap;
    if (top + height > viewport.height - bottomRoom) top = target.top - gap - height;
    const left = target.left + target.width / 2 - width / 2;
    const clampTo = (value, size, room) => Math.max(edge, Math.min(value, room - edge - size));
    return { left: clampTo(left, width, viewport.width), top: clampTo(top, height, viewport.height) };
}

const isDisabled = (element) => element.matches(':disabled') || element.getAttribute('aria-disabled') === 'true';

export function createTooltips(doc, win, settings) {
    const tip = doc.getElementById('tooltip');
    // A modal dialog sits in the top layer; the tip joins it there to show over it.
    const popover = typeof tip.showPopover === 'function';
    if (popover) tip.setAttribute('popover', 'manual');
    let timer = null;
    let target = null;

    function hide() {
        if (timer !== null) win.clearTimeout(timer);
        timer = null;
        target = null;
        if (popover && tip.matches(':popover-open')) tip.hidePopover();
        tip.hidden = true;
    }

    function show(element) {
        timer = null;
        if (!element.isConnected) return;
        tip.textContent = tooltipText(element.dataset.tip, settings);
        // Measured at the corner, where its width is not squeezed by the edge.
        tip.style.left = '0px';
        tip.style.top = '0px';
        tip.hidden = false;
        if (popover) tip.showPopover();
        const box = element.getBoundingClientRect();
        const { left, top } = placeTooltip(box, tip.offsetWidth, tip.offsetHeight, { width: win.innerWidth, height: win.innerHeight });
        tip.style.left = `${left}px`;
        tip.style.top = `${top}px`;
    }

    doc.addEventListener('pointerover', (event) => {
        const element = event.target instanceof win.Element ? event.target.closest('[data-tip]') : null;
        // Moving between the parts of one control keeps its tip.
        if (element && element === target) return;
        hide();
        if (!element || settings.tooltipLanguage === 'off' || isDisabled(element)) return;
        target = element;
        timer = win.setTimeout(() => show(element), tooltipDelayMs);
    });
    doc.addEventListener('pointerout', (event) => {
        if (target && !(event.relatedTarget instanceof win.Node && target.contains(event.relatedTarget))) hide();
    });
    doc.addEventListener('pointerdown', hide, true);
    doc.addEventListener('keydown', (event) => { if (event.key === 'Escape') hide(); });

    return { hide };
}
