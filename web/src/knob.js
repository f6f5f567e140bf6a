// One rotary control: a label, a dial drawn on a canvas, and a read-out field that
// takes typed values with units. It reads its value through `getValue` and changes
// it only through the page's gestures, so every drag, wheel step, key or typed
// value reaches the editor as one "begin" … "end".
import {
    clampToRange, formatValue, parseEntry, positionToValue, roundToStep, valueToPosition,
} from './parameters.js';
import { DragReadout } from './drag-readout.js';

const dragPixels = 240;
const fineDragPixels = 1200;
const wheelStep = 0.01;
const fineWheelStep = 0.002;
// Room around the dial for the scale ticks, which reach past the dial's own box
// at the top and the sides. Below the dial, where the scale has its gap, nothing
// is drawn, and the canvas ends with the dial: reaching over the read-out, it
// would have the engine composite that read-out on a layer of its own.
const bleed = 8;

const scaleStart = 0.75 * Math.PI;
const scaleSpan = 1.5 * Math.PI;

function element(doc, name, className, attributes = {}) {
    const node = doc.createElement(name);
    if (className) node.className = className;
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
    return node;
}

export class Knob {
    constructor(container, definition, page) {
        this.container = container;
        this.definition = definition;
        this.page = page; // { getValue, setParameter, beginEdit, endEdit, translate, describe, getZoom, language }
        this.language = page.language || 'en';
        this.drag = null;
        this.editing = false;
        this.focusValue = null;
        this.selectOnMouseUp = false;
        this.canvasSide = 0;
        this.canvasRows = 0;
        this.drawn = null;
        // While a drag draws its number on the dial's canvas: where the
        // read-out lies on that canvas, and the text.
        this.dialReadout = null;
        this.dragText = '';
        // Whether the canvas's context holds the number's type and colour.
        this.typeSet = false;
        this.valueNow = null;
        this.valueText = null;

        const doc = container.ownerDocument;
        const { key, min, max, label } = definition;
        this.label = element(doc, 'label', 'knob-label', { for: `edit-${key}` });
        this.label.textContent = label;
        this.dial = element(doc, 'div', 'dial', {
            role: 'slider', id: `knob-${key}`, tabindex: '0', 'aria-label': label,
            'aria-valuemin': String(min), 'aria-valuemax': String(max),
        });
        this.canvas = element(doc, 'canvas', 'dial-canvas', { 'aria-hidden': 'true' });
        this.dial.append(this.canvas);
        // The read-out's box holds a line of fixed size: a change of the
        // number lays out that line alone, not the page around it.
        const readout = element(doc, 'div', 'knob-readout');
        const line = element(doc, 'div', 'knob-readout-line');
        readout.append(line);
        this.field = element(doc, 'input', 'knob-field', {
            type: 'text', id: `edit-${key}`, inputmode: 'decimal', spellcheck: 'false', autocomplete: 'off',
            'aria-label': `${label}数值`,
        });
        this.unit = element(doc, 'span', 'knob-unit');
        this.dragReadout = new DragReadout(doc);
        this.dragReadout.hold(this.field);
        line.append(this.dragReadout.box, this.unit);
        container.append(this.label, this.dial, readout);
        this.bindInput();

        // The dial's width is kept from the resize observer, so drawing never
        // forces the page to lay itself out: the first drawing waits for the
        // observer's first report, which comes with the first frame.
        this.width = 0;
        this.layers = null;
        this.colourCache = null;
        const view = doc.defaultView;
        if (view && view.ResizeObserver) {
            this.resizeObserver = new view.ResizeObserver(() => {
                this.width = this.dial.clientWidth;
                this.draw();
            });
            this.resizeObserver.observe(this.dial);
        }
        this.setLanguage(this.language);
    }

    get value() {
        return this.page.getValue(this.definition.key);
    }

    set(value) {
        this.page.setParameter(this.definition.key, clampToRange(this.definition, value));
    }

    // One whole gesture around a single change.
    setAsGesture(value) {
        this.page.beginEdit();
        this.set(value);
        this.page.endEdit();
    }

    reset() {
        this.setAsGesture(this.definition.default);
    }

    bindInput() {
        const { dial, field } = this;
        dial.addEventListener('dblclick', (event) => {
            event.preventDefault();
            this.reset();
        });
        dial.addEventListener('pointerdown', (event) => this.pointerDown(event));
        dial.addEventListener('pointermove', (event) => this.pointerMove(event));
        for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
            dial.addEventListener(type, (event) => this.pointerEnd(event));
        }
        dial.addEventListener('wheel', (event) => this.wheel(event), { passive: false });
        dial.addEventListener('keydown', (event) => this.key(event));

        field.addEventListener('focus', () => {
            this.editing = true;
            this.focusValue = this.value;
            this.selectOnMouseUp = true;
            field.select();
        });
        // A click into the field would otherwise drop the selection focusing made.
        field.addEventListener('mouseup', (event) => {
            if (!this.selectOnMouseUp) return;
            this.selectOnMouseUp = false;
            event.preventDefault();
        });
        field.addEventListener('change', () => this.commit());
        field.addEventListener('keydown', (event) => {
            this.selectOnMouseUp = false;
            if (event.key === 'Enter') {
                event.preventDefault();
                this.commit();
            } else if (event.key === 'Escape') {
                event.preventDefault();
                this.cancel();
            }
        });
        field.addEventListener('blur', () => {
            this.editing = false;
            this.update();
        });
    }

    pointerDown(event) {
        if (event.button !== 0) return;
        if (event.altKey || event.metaKey || event.ctrlKey) {
            event.preventDefault();
            this.reset();
            return;
        }
        event.preventDefault();
        this.dial.focus();
        this.page.beginEdit();
        try {
            this.dial.setPointerCapture(event.pointerId);
        } catch {
            // a pointer that is already gone: the drag still ends with its release
        }
        this.drag = { pointerId: event.pointerId, y: event.clientY, position: valueToPosition(this.definition, this.value) };
        this.container.classList.add('dragging');
        const zoom = this.page.getZoom ? this.page.getZoom() : 1;
        this.dragReadout.open(zoom);
        this.openDialReadout(zoom);
        this.update();
    }

    // For the drag, the dial's canvas reaches down over the read-out's field,
    // and the dial is raised over the read-out: the number is then drawn with
    // the dial, in one canvas frame a step, and the read-out stays where it
    // is in the page's layers. Only when the field lies within the canvas's
    // width; otherwise the number keeps its own canvas.
    openDialReadout(zoom) {
        const { canvas, dragReadout } = this;
        const view = canvas.ownerDocument.defaultView;
        const w = this.width;
        if (!w || !view || !dragReadout.look || !canvas.getBoundingClientRect) return;
        const outer = canvas.getBoundingClientRect();
        const inner = dragReadout.box.getBoundingClientRect();
        const full = w + 2 * bleed;
        if (!outer.width || inner.left < outer.left || inner.right > outer.right || inner.bottom <= outer.top) return;
        const side = Math.max(1, Math.round(full * zoom * Math.min(2, view.devicePixelRatio || 1)));
        // The boxes' units per pixel of the canvas's own style (engines differ
        // in whether the page's zoom is in them), and canvas pixels per unit.
        const unit = outer.width / full;
        const pixels = side / outer.width;
        const height = Math.ceil((inner.bottom - outer.top) / unit);
        const x = Math.round(outer.left * pixels);
        const y = Math.round(outer.top * pixels);
        this.dialReadout = {
            fresh: true,
            rows: Math.max(1, Math.round((side * height) / full)),
            place: {
                left: inner.left * pixels - x,
                right: inner.right * pixels - x,
                top: inner.top * pixels - y,
                bottom: inner.bottom * pixels - y,
                ratio: side / full,
            },
        };
        this.dragText = '';
        canvas.style.height = `${height}px`;
        this.container.classList.add('dial-readout');
    }

    closeDialReadout() {
        if (!this.dialReadout) return;
        this.dialReadout = null;
        this.canvas.style.height = '';
        this.container.classList.remove('dial-readout');
    }

    pointerMove(event) {
        const { drag } = this;
        if (!drag || event.pointerId !== drag.pointerId) return;
        const pixels = event.shiftKey ? fineDragPixels : dragPixels;
        drag.position = Math.min(1, Math.max(0, drag.position + (drag.y - event.clientY) / pixels));
        drag.y = event.clientY;
        this.set(positionToValue(this.definition, drag.position));
    }

    pointerEnd(event) {
        if (!this.drag || event.pointerId !== this.drag.pointerId) return;
        this.drag = null;
        this.container.classList.remove('dragging');
        this.closeDialReadout();
        this.update();
        this.page.endEdit();
    }

    wheel(event) {
        event.preventDefault();
        const delta = event.deltaY !== 0 ? event.deltaY : event.deltaX;
        const step = event.shiftKey ? fineWheelStep : wheelStep;
        const position = Math.min(1, Math.max(0, valueToPosition(this.definition, this.value) - Math.sign(delta) * step));
        this.setAsGesture(positionToValue(this.definition, position));
    }

    key(event) {
        const { min, max, step } = this.definition;
        const steps = event.shiftKey ? 1 : 10;
        let target = null;
        switch (event.key) {
        case 'Enter':
            event.preventDefault();
            this.field.focus();
            this.field.select();
            return;
        case 'Home': target = min; break;
        case 'End': target = max; break;
        case 'ArrowUp':
        case 'ArrowRight': target = roundToStep(this.value + steps * step, step); break;
        case 'ArrowDown':
        case 'ArrowLeft': target = roundToStep(this.value - steps * step, step); break;
        default: return;
        }
        event.preventDefault();
        this.setAsGesture(target);
    }

    commit() {
        if (!this.editing) return;
        this.editing = false;
        const { definition } = this;
        const parsed = parseEntry(definition, this.field.value);
        if (parsed === null) {
            this.container.dispatchEvent(new CustomEvent('invalid-value', {
                bubbles: true,
                detail: `${definition.label}需要有效数值`,
            }));
        } else {
            this.setAsGesture(clampToRange(definition, roundToStep(clampToRange(definition, parsed), definition.step)));
        }
        this.field.blur();
        this.update();
    }

    cancel() {
        this.editing = false;
        if (this.focusValue !== null) this.field.value = formatValue(this.definition, this.focusValue);
        this.field.blur();
        this.update();
    }

    setLanguage(language) {
        this.language = language;
        const { translate, describe } = this.page;
        const { label, unit } = this.definition;
        this.label.textContent = translate(label, language);
        this.unit.textContent = translate(unit, language);
        this.dial.setAttribute('aria-label', translate(label, language));
        this.field.setAttribute('aria-label', translate(`${label}数值`, language));
        const description = describe ? describe(label) : '';
        this.dial.dataset.tip = description ? `${label}：${description}` : label;
        this.update();
    }

    // Only what changed is written: a new text in the field lays out its line,
    // and every attribute write costs a style pass, changed or not. While a
    // drag is open the number shows over the field, which takes it at the end.
    update() {
        const { definition, field, dial } = this;
        const value = this.value;
        const text = formatValue(definition, value);
        if (this.drag && this.dialReadout) this.dragText = text;
        else if (this.drag) this.dragReadout.show(text);
        else if (field.ownerDocument.activeElement !== field && field.value !== text) field.value = text;
        // The attributes are written by this code alone: what it wrote last is
        // kept rather than read back.
        const now = String(value);
        if (this.valueNow !== now) {
            this.valueNow = now;
            dial.setAttribute('aria-valuenow', now);
        }
        const spoken = `${text} ${this.page.translate(definition.unit, this.language)}`;
        if (this.valueText !== spoken) {
            this.valueText = spoken;
            dial.setAttribute('aria-valuetext', spoken);
        }
        this.draw();
    }

    // Colours come from the control's custom properties, which change only with
    // the theme and the family; they are read again whenever either changes.
    colours() {
        const doc = this.container.ownerDocument;
        const instrument = this.container.closest('.instrument');
        const key = `${doc.documentElement.dataset.theme}|${instrument ? instrument.dataset.family : ''}`;
        if (this.colourCache && this.colourCache.key === key) return this.colourCache.colours;
        const style = doc.defaultView.getComputedStyle(this.container);
        const read = (name, fallback) => style.getPropertyValue(name).trim() || (fallback ? style.getPropertyValue(fallback).trim() : '');
        const colours = {
            track: read('--knob-track', '--track'),
            accent: read('--knob-accent', '--accent'),
            tick: read('--knob-tick', '--tick'),
            pointer: read('--knob-pointer', '--pointer'),
            shadow: read('--knob-shadow'),
            top: read('--knob-top'),
            bottom: read('--knob-bottom'),
            edge: read('--knob-edge'),
            shine: read('--knob-shine'),
        };
        // Before the style sheet has arrived there is nothing worth keeping.
        if (colours.accent) this.colourCache = { key, colours };
        return colours;
    }

    draw() {
        const { dial, canvas } = this;
        if (!this.width && !this.resizeObserver) this.width = dial.clientWidth;
        const w = this.width;
        if (!w) return;
        const context = canvas.getContext('2d');
        if (!context) return;
        const view = dial.ownerDocument.defaultView;
        const zoom = this.page.getZoom ? this.page.getZoom() : 1;
        const full = w + 2 * bleed;
        const side = Math.max(1, Math.round(full * zoom * Math.min(2, view.devicePixelRatio || 1)));
        const { dialReadout } = this;
        const rows = dialReadout ? dialReadout.rows : Math.max(1, Math.round((side * (w + bleed)) / full));
        if (side !== this.canvasSide || rows !== this.canvasRows) {
            canvas.width = side;
            canvas.height = rows;
            this.canvasSide = side;
            this.canvasRows = rows;
            this.drawn = null;
            this.typeSet = false;
        }
        const colours = this.colours();
        const scale = side / full;
        const layers = this.staticLayers(side, w, scale, colours);
        const position = valueToPosition(this.definition, this.value);
        // The same picture again (a refresh of every dial after one moved) is
        // left as it is: each drawing is a new canvas frame for the compositor.
        const drawn = dialReadout ? `${layers.key}|${position}|${this.dragText}` : `${layers.key}|${position}`;
        if (drawn === this.drawn) return;
        this.drawn = drawn;
        context.setTransform(1, 0, 0, 1, 0, 0);
        context.clearRect(0, 0, side, Math.max(side, rows));
        context.drawImage(layers.under, 0, 0);
        context.setTransform(scale, 0, 0, scale, bleed * scale, bleed * scale);
        drawValueArc(context, w, position, colours);
        context.setTransform(1, 0, 0, 1, 0, 0);
        context.drawImage(layers.over, 0, 0);
        context.setTransform(scale, 0, 0, scale, bleed * scale, bleed * scale);
        drawPointer(context, w, position, colours);
        if (dialReadout) {
            this.dragReadout.paintOn(context, dialReadout.place, this.dragText, !this.typeSet || dialReadout.fresh);
            this.typeSet = true;
            dialReadout.fresh = false;
        }
    }

    // The parts that do not move with the value, drawn once per size and colour
    // set: the track under the value arc, and the ticks and body over it.
    staticLayers(side, w, scale, colours) {
        const key = `${side}|${w}|${this.colourCache ? this.colourCache.key : JSON.stringify(colours)}`;
        if (this.layers && this.layers.key === key) return this.layers;
        if (this.layers) {
            for (const image of [this.layers.under, this.layers.over]) if (image.close) image.close();
        }
        const doc = this.canvas.ownerDocument;
        const view = doc.defaultView;
        // Where the engine has them, each layer is kept as an image bitmap: a
        // canvas drawn from another canvas takes a snapshot of it every time.
        const offscreen = view && typeof view.OffscreenCanvas === 'function';
        const layer = (paint) => {
            const canvas = offscreen ? new view.OffscreenCanvas(side, side) : doc.createElement('canvas');
            canvas.width = side;
            canvas.height = side;
            const context = canvas.getContext('2d');
            context.setTransform(scale, 0, 0, scale, bleed * scale, bleed * scale);
            paint(context);
            return offscreen && canvas.transferToImageBitmap ? canvas.transferToImageBitmap() : canvas;
        };
        this.layers = {
            key,
            under: layer((context) => drawTrack(context, w, colours)),
            over: layer((context) => drawBody(context, w, colours, scale)),
        };
        return this.layers;
    }
}

// The dial, in the dial's own pixel units (w is its width). Painting order:
// track, value arc, ticks and body, pointer; `scale` is canvas pixels per unit,
// which shadows need because the canvas transform does not scale them.
const geometry = (w) => ({ c: w / 2, arcRadius: 0.43 * w, bodyRadius: 0.335 * w });

function drawTrack(context, w, colours) {
    const { c, arcRadius } = geometry(w);
    context.lineCap = 'round';
    context.beginPath();
    context.arc(c, c, arcRadius, scaleStart, scaleStart + scaleSpan);
    context.lineWidth = 1.5;
    context.strokeStyle = colours.track;
    context.stroke();
}

function drawValueArc(context, w, position, colours) {
    const { c, arcRadius } = geometry(w);
    const angle = scaleStart + scaleSpan * position;
    if (angle - scaleStart <= 0.001) return;
    context.lineCap = 'round';
    context.beginPath();
    context.arc(c, c, arcRadius, scaleStart, angle);
    context.lineWidth = 1.6;
    context.strokeStyle = colours.accent;
    context.stroke();
}

function drawBody(context, w, colours, scale) {
    const { c, arcRadius, bodyRadius } = geometry(w);
    context.lineCap = 'round';
    context.lineWidth = 1;
    context.strokeStyle = colours.tick;
    for (let i = 0; i <= 8; i += 1) {
        const tickAngle = scaleStart + (scaleSpan * i) / 8;
        const outer = arcRadius + (i % 4 === 0 ? 7 : 5.5);
        const inner = arcRadius + 4;
        const cos = Math.cos(tickAngle);
        const sin = Math.sin(tickAngle);
        context.beginPath();
        context.moveTo(c + cos * inner, c + sin * inner);
        context.lineTo(c + cos * outer, c + sin * outer);
        context.stroke();
    }

    context.save();
    context.shadowColor = colours.shadow || 'transparent';
    context.shadowBlur = 5 * scale;
    context.shadowOffsetX = 0;
    context.shadowOffsetY = 2 * scale;
    const gradient = context.createLinearGradient(0, c - bodyRadius, w, c + bodyRadius);
    gradient.addColorStop(0, colours.top || 'transparent');
    gradient.addColorStop(1, colours.bottom || 'transparent');
    context.beginPath();
    context.arc(c, c, bodyRadius, 0, Math.PI * 2);
    context.fillStyle = gradient;
    context.fill();
    context.restore();

    context.beginPath();
    context.arc(c, c, bodyRadius, 0, Math.PI * 2);
    context.lineWidth = 0.8;
    context.strokeStyle = colours.edge;
    context.stroke();

    context.beginPath();
    context.arc(c, c, bodyRadius - 2.5, 1.1 * Math.PI, 1.8 * Math.PI);
    context.lineWidth = 0.7;
    context.strokeStyle = colours.shine;
    context.stroke();
}

function drawPointer(context, w, position, colours) {
    const { c, bodyRadius } = geometry(w);
    const angle = scaleStart + scaleSpan * position;
    context.lineCap = 'round';
    context.beginPath();
    context.moveTo(c + Math.cos(angle) * bodyRadius * 0.52, c + Math.sin(angle) * bodyRadius * 0.52);
    context.lineTo(c + Math.cos(angle) * bodyRadius * 0.86, c + Math.sin(angle) * bodyRadius * 0.86);
    context.lineWidth = w > 90 ? 2.5 : 2;
    context.strokeStyle = colours.pointer;
    context.stroke();
}
