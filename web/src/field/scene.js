// The three-dimensional particle field in the stage: the input as strokes, the
// reverb as a cloud (or, in the light theme, as a water surface), drawn on a
// chain of 16 ms timers. It only shows the audio; it never changes the sound.
import { DryStrokeField, dryFieldCapacity, dryFieldNarrowCapacity, strokeThreshold } from './dry-field.js';
import { WetParticleField, wetFieldCapacity, wetFieldNarrowCapacity } from './wet-field.js';
import { WaterSurface } from './water.js';
import { clamp, level } from './field-math.js';
import { FramePacer } from './frame-pacer.js';
import {
    pointFragmentShader, pointVertexShader, strokeFragmentShader, strokeVertexShader,
    waterFragmentShader, waterVertexShader,
} from './shaders.js';

export const fieldViews = ['dry', 'wet', 'overlay'];
export const contextLostText = '画面暂停，正在恢复图形连接。';
const tickMs = 16;
const reducedMotionTickMs = 65;
const reportEvery = 12;
const waterScalars = ['dryPhase', 'flow', 'wetGain', 'dryGain', 'space', 'attack', 'early', 'late', 'depth'];

function finiteOr(value, fallback) {
    const number = Number(value);
    return Number.isFinite(number) ? number : fallback;
}

// The wet layer's loudness follows the mix the way the engine's equal-power
// mix does, so at mix 0 (or bypassed) the cloud fades out.
export function wetLayerTarget(view, mix) {
    if (view === 'dry') return 0;
    return Math.sin((clamp(finiteOr(mix, 100), 0, 100) * Math.PI) / 200);
}

export function dryLayerTarget(view) {
    return view === 'wet' ? 0 : 1;
}

export class SoundFieldScene {
    // container: the stage; parameters: the 15 values as the field sees them;
    // clock: page seconds; report: gets {count, wet, frameMs} now and then and
    // {error} when the graphics context goes or comes back.
    constructor(container, parameters, clock, report, appearance = {}, { three, win = window } = {}) {
        const doc = container.ownerDocument;
        this.container = container;
        this.parameters = parameters;
        this.clock = clock;
        this.report = report;
        this.win = win;
        this.doc = doc;
        const narrow = win.matchMedia('(max-width: 650px)').matches;
        this.reducedMotion = win.matchMedia('(prefers-reduced-motion: reduce)');
        this.life = new WetParticleField(narrow ? wetFieldNarrowCapacity : wetFieldCapacity);
        this.dry = new DryStrokeField(narrow ? dryFieldNarrowCapacity : dryFieldCapacity);
        this.water = new WaterSurface();
        this.setMotion(!this.reducedMotion.matches);

        this.view = 'overlay';
        this.wetGain = wetLayerTarget('overlay', parameters.mix);
        this.dryGain = 1;
        this.layerTime = null;
        this.lastFrame = 0;
        this.frameCount = 0;
        this.frameMs = 0;
        // Ticks that came to drawing, whether the picture was drawn or was
        // found unchanged; the reports go by these.
        this.paced = 0;
        // What the last drawing showed when it was a still picture (see
        // stillPicture), null when it was a moving one or is no longer there.
        this.drawnStill = null;
        this.enabled = false;
        this.surface = 'dust';
        this.timer = null;
        this.uploadedBirths = -1;
        this.uploadedCursor = 0;
        this.ranges = new Map();
        this.pacer = new FramePacer();
        // The timer's and the animation frame's callbacks, made once rather
        // than on every tick.
        this.onTimer = () => this.tick(this.win.performance.now());
        this.onFrameTaken = () => this.pacer.taken(this.win.performance.now());

        const transparent = appearance.transparent !== false;
        this.revision = three.REVISION;
        // Nothing in the field writes depth (every layer is blended over the
        // others), so the drawing buffer has neither depth nor stencil: the
        // device need not clear or keep them on every frame.
        const renderer = new three.WebGLRenderer({
            antialias: true, alpha: true, depth: false, stencil: false, powerPreference: 'low-power',
        });
        this.renderer = renderer;
        this.pixelRatio = Math.min(win.devicePixelRatio || 1, 1.75);
        renderer.setPixelRatio(this.pixelRatio);
        renderer.setClearColor(transparent ? 0x000000 : 0x0b1012, transparent ? 0 : 1);
        this.camera = new three.PerspectiveCamera(40, 1, 0.1, 60);
        this.scene = new three.Scene();
        this.buildLayers(three);

        const canvas = renderer.domElement;
        this.canvas = canvas;
        canvas.setAttribute('role', 'img');
        canvas.setAttribute('aria-label', '三维生命声场');
        container.prepend(canvas);

        this.setAppearance({ exposure: 1.4, saturation: 1.4, pearl: 0.025, surface: 'dust', ...appearance });
        this.resize();
        if (win.ResizeObserver) {
            this.resizeObserver = new win.ResizeObserver(() => this.resize());
            this.resizeObserver.observe(container);
        }
        doc.addEventListener('visibilitychange', () => this.rearm());
        canvas.addEventListener('webglcontextlost', (event) => {
            event.preventDefault();
            this.report({ error: contextLostText });
        });
        canvas.addEventListener('webglcontextrestored', () => {
            this.clear();
            this.report({ error: '' });
        });
        this.setEnabled(true);
    }

    buildLayers(three) {
        const { life, dry } = this;
        const dynamic = (array, size) => new three.BufferAttribute(array, size).setUsage(three.DynamicDrawUsage);

        const points = new three.BufferGeometry();
        points.setAttribute('position', dynamic(life.position, 3));
        points.setAttribute('color', dynamic(life.color, 3));
        points.setAttribute('opacity', dynamic(life.opacity, 1));
        points.setAttribute('pointSize', dynamic(life.pointSize, 1));
        this.pointMaterial = new three.ShaderMaterial({
            uniforms: {
                layerGain: { value: this.wetGain },
                pixelRatio: { value: this.pixelRatio },
                exposure: { value: 1 },
                saturation: { value: 1 },
                pearlAmount: { value: 0 },
            },
            vertexShader: pointVertexShader,
            fragmentShader: pointFragmentShader,
            vertexColors: true,
            transparent: true,
            depthWrite: false,
            blending: three.AdditiveBlending,
        });
        this.points = new three.Points(points, this.pointMaterial);
        this.points.frustumCulled = false;

        const strokes = new three.BufferGeometry();
        strokes.setAttribute('position', dynamic(dry.position, 3));
        strokes.setAttribute('color', new three.BufferAttribute(dry.color, 3));
        strokes.setAttribute('opacity', dynamic(dry.opacity, 1));
        this.strokeMaterial = new three.ShaderMaterial({
            uniforms: { layerGain: { value: this.dryGain } },
            vertexShader: strokeVertexShader,
            fragmentShader: strokeFragmentShader,
            vertexColors: true,
            transparent: true,
            depthWrite: false,
            blending: three.AdditiveBlending,
        });
        this.strokes = new three.LineSegments(strokes, this.strokeMaterial);
        this.strokes.frustumCulled = false;

        this.ring = new three.Mesh(
            new three.RingGeometry(0.017, 0.025, 32),
            new three.MeshBasicMaterial({ color: 0x9dada8, transparent: true, opacity: 0.3, depthWrite: false }),
        );

        const water = this.water;
        const shared = {
            wetBands: { value: new three.Vector4() },
            dryBands: { value: new three.Vector4() },
            phase: { value: new three.Vector4(...water.phase) },
        };
        for (const name of waterScalars) shared[name] = { value: water[name] };
        this.waterUniforms = shared;
        const plane = new three.PlaneGeometry(18, 12, 192, 128);
        const layer = (floor) => {
            const mesh = new three.Mesh(plane, new three.ShaderMaterial({
                uniforms: { ...shared, floorLayer: { value: floor ? 1 : 0 } },
                vertexShader: waterVertexShader,
                fragmentShader: waterFragmentShader,
                transparent: true,
                side: three.DoubleSide,
                depthWrite: false,
            }));
            mesh.frustumCulled = false;
            mesh.renderOrder = floor ? 0 : 1;
            return mesh;
        };
        this.waterGroup = new three.Group();
        this.waterGroup.add(layer(true), layer(false));
        this.waterGroup.rotation.x = -0.83;
        this.waterGroup.position.y = -0.1;

        this.scene.add(this.waterGroup, this.points, this.strokes, this.ring);
    }

    setMotion(motion) {
        this.motion = motion;
        this.life.motion = motion;
        this.dry.motion = motion;
    }

    ingest(frame) {
        if (!this.enabled) return;
        this.life.ingest(frame, this.parameters);
        this.dry.ingest(frame, this.doc.visibilityState !== 'hidden');
    }

    clear() {
        this.life.clear();
        this.dry.clear();
        this.water.clear();
        this.uploadedBirths = -1;
        this.drawnStill = null;
    }

    setView(view) {
        if (fieldViews.includes(view)) this.view = view;
        this.drawnStill = null;
    }

    setAppearance({ exposure, saturation, pearl, surface } = {}) {
        const uniforms = this.pointMaterial.uniforms;
        const exposureValue = Number(exposure);
        const saturationValue = Number(saturation);
        const pearlValue = Number(pearl);
        uniforms.exposure.value = Number.isFinite(exposureValue) ? clamp(exposureValue, 0.5, 2) : 1;
        uniforms.saturation.value = Number.isFinite(saturationValue) ? clamp(saturationValue, 0.5, 2) : 1;
        uniforms.pearlAmount.value = Number.isFinite(pearlValue) ? clamp(pearlValue, 0, 0.3) : 0.1;
        this.surface = surface === 'water' ? 'water' : 'dust';
        const dust = this.surface === 'dust';
        this.waterGroup.visible = !dust;
        this.points.visible = dust;
        this.strokes.visible = dust;
        this.ring.visible = dust;
        this.drawnStill = null;
    }

    resize() {
        const width = this.container.clientWidth;
        const height = this.container.clientHeight;
        if (!width || !height) return;
        this.renderer.setSize(width, height, false);
        const aspect = width / height;
        this.camera.aspect = aspect;
        this.camera.position.set(0, 1.2, Math.max(11.8, 12.5 / aspect));
        this.camera.lookAt(0, 0, 0);
        this.camera.updateProjectionMatrix();
        this.drawnStill = null;
    }

    setEnabled(on) {
        const enabled = on === true;
        if (enabled && !this.enabled) this.clear();
        this.enabled = enabled;
        this.canvas.hidden = !enabled;
        this.drawnStill = null;
        this.cancelTick();
        if (enabled) {
            this.lastFrame = 0;
            this.layerTime = null;
            this.schedule();
        }
    }

    // After the page was hidden the timer chain has stopped (or was slowed
    // down by the engine); start it afresh.
    rearm() {
        if (!this.enabled) return;
        this.cancelTick();
        this.pacer.reset();
        this.drawnStill = null;
        this.lastFrame = 0;
        this.layerTime = null;
        this.schedule();
    }

    schedule() {
        this.timer = this.win.setTimeout(this.onTimer, tickMs);
    }

    cancelTick() {
        if (this.timer !== null) this.win.clearTimeout(this.timer);
        this.timer = null;
    }

    tick(t) {
        this.timer = null;
        // Nothing is drawn for a hidden page; a visibility change re-arms.
        if (!this.enabled || this.doc.visibilityState === 'hidden') return;
        this.schedule();
        this.setMotion(!this.reducedMotion.matches);
        if (!this.motion && this.lastFrame && t - this.lastFrame < reducedMotionTickMs) return;
        if (!this.pacer.canRender(t)) return;
        const started = this.win.performance.now();

        const dust = this.surface === 'dust';
        const time = this.clock();
        this.life.update(time, this.parameters, dust);
        this.dry.update(time, dust);

        const dt = this.layerTime === null ? 1 / 60 : Math.max(0, t - this.layerTime) / 1000;
        this.layerTime = t;
        const k = 1 - Math.exp(-dt / 0.06);
        this.wetGain += (wetLayerTarget(this.view, this.parameters.mix) - this.wetGain) * k;
        this.dryGain += (dryLayerTarget(this.view) - this.dryGain) * k;
        this.pointMaterial.uniforms.layerGain.value = this.wetGain;
        this.strokeMaterial.uniforms.layerGain.value = this.dryGain;

        if (!dust) this.updateWater(time);

        let sum = 0;
        for (let b = 0; b < 4; b += 1) sum += this.life.wet[b] * this.wetGain + this.dry.levels[b] * this.dryGain;
        this.ring.material.opacity = 0.28 * Math.exp(-240 * sum);
        const win = this.win;
        this.lastFrame = t;
        // A still picture that is already on the canvas is not drawn again.
        const still = this.stillPicture(dust);
        if (still === null || still !== this.drawnStill) {
            if (dust) this.markUploads();
            // The pacer counts the frame's time from the start of this call.
            const drawing = win.performance.now();
            this.renderer.render(this.scene, this.camera);
            this.drawnStill = still;
            this.pacer.rendered(drawing);
            win.requestAnimationFrame(this.onFrameTaken);
            this.frameCount += 1;
            this.frameMs = win.performance.now() - started;
        }
        this.paced += 1;
        if (this.paced % reportEvery === 0) {
            this.report({ count: this.life.count, wet: level(this.life.metrics && this.life.metrics.wetRms), frameMs: this.frameMs });
        }
    }

    // What the picture shows when nothing in it moves, as a text that differs
    // whenever the picture would; null while it moves. In the cloud that is
    // once no particle lives and no stroke is lit: only the ring is left, whose
    // opacity is compared to a 4096th (finer than the canvas's 8 bits). On
    // the water it is every value its shaders read.
    stillPicture(dust) {
        if (dust) {
            if (this.life.count > 0) return null;
            const { levels } = this.dry;
            for (let b = 0; b < 4; b += 1) if (levels[b] >= strokeThreshold) return null;
            return `dust ${Math.round(this.ring.material.opacity * 4096)}`;
        }
        const uniforms = this.waterUniforms;
        const { wetBands, dryBands, phase } = uniforms;
        let text = `water ${wetBands.value.toArray()} ${dryBands.value.toArray()} ${phase.value.toArray()}`;
        for (const name of waterScalars) text += ` ${uniforms[name].value}`;
        return text;
    }

    // Positions and opacities change every frame; colours and sizes only in
    // the slots that births wrote since the last upload, which run on from
    // where the cursor stood then (wrapping at the end), so only those go up.
    markUploads() {
        const points = this.points.geometry.attributes;
        points.position.needsUpdate = true;
        points.opacity.needsUpdate = true;
        const { life } = this;
        if (life.bornTotal !== this.uploadedBirths) {
            const written = life.bornTotal - this.uploadedBirths;
            if (this.uploadedBirths >= 0 && written < life.capacity) {
                const start = this.uploadedCursor;
                const first = Math.min(written, life.capacity - start);
                this.uploadRange(points.color, 0, start * 3, first * 3);
                this.uploadRange(points.pointSize, 0, start, first);
                if (first < written) {
                    this.uploadRange(points.color, 1, 0, (written - first) * 3);
                    this.uploadRange(points.pointSize, 1, 0, written - first);
                }
            } else {
                // After a clear, or once births went all the way round: all of it.
                points.color.clearUpdateRanges();
                points.pointSize.clearUpdateRanges();
            }
            points.color.needsUpdate = true;
            points.pointSize.needsUpdate = true;
            this.uploadedBirths = life.bornTotal;
            this.uploadedCursor = life.cursor;
        }
        const strokes = this.strokes.geometry.attributes;
        strokes.position.needsUpdate = true;
        strokes.opacity.needsUpdate = true;
    }

    // Asks for part of an attribute to go up with its next upload. The two
    // ranges of each attribute are kept and reused, so this allocates
    // nothing; ranges that are still waiting (the attribute was not drawn
    // since) are added to, not overwritten.
    uploadRange(attribute, index, start, count) {
        let kept = this.ranges.get(attribute);
        if (!kept) {
            kept = [{ start: 0, count: 0 }, { start: 0, count: 0 }];
            this.ranges.set(attribute, kept);
        }
        const pending = attribute.updateRanges;
        const range = kept[index];
        if (pending.includes(range)) {
            attribute.addUpdateRange(start, count);
            return;
        }
        range.start = start;
        range.count = count;
        pending.push(range);
    }

    updateWater(time) {
        const { water, waterUniforms: uniforms } = this;
        water.update(time, this.life, this.dry, this.wetGain, this.dryGain, this.motion);
        const { wetBands, dryBands, phase } = water;
        uniforms.wetBands.value.set(wetBands[0], wetBands[1], wetBands[2], wetBands[3]);
        uniforms.dryBands.value.set(dryBands[0], dryBands[1], dryBands[2], dryBands[3]);
        uniforms.phase.value.set(phase[0], phase[1], phase[2], phase[3]);
        for (const name of waterScalars) uniforms[name].value = water[name];
    }
}
