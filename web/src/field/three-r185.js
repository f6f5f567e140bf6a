// The parts of three.js revision 185 the particle field draws with.
import {
    AdditiveBlending, BufferAttribute, BufferGeometry, DoubleSide, DynamicDrawUsage, Group, LineSegments,
    Mesh, MeshBasicMaterial, PerspectiveCamera, PlaneGeometry, Points, REVISION, RingGeometry, Scene,
    ShaderMaterial, Vector4, WebGLRenderer,
} from 'three';

export const threeR185 = {
    AdditiveBlending, BufferAttribute, BufferGeometry, DoubleSide, DynamicDrawUsage, Group, LineSegments,
    Mesh, MeshBasicMaterial, PerspectiveCamera, PlaneGeometry, Points, REVISION, RingGeometry, Scene,
    ShaderMaterial, Vector4, WebGLRenderer,
};
