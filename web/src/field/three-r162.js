// The parts of three.js revision 162 the particle field draws with.
import {
    AdditiveBlending, BufferAttribute, BufferGeometry, DoubleSide, DynamicDrawUsage, Group, LineSegments,
    Mesh, MeshBasicMaterial, PerspectiveCamera, PlaneGeometry, Points, REVISION, RingGeometry, Scene,
    ShaderMaterial, Vector4, WebGLRenderer,
} from 'three-r162';

export const threeR162 = {
    AdditiveBlending, BufferAttribute, BufferGeometry, DoubleSide, DynamicDrawUsage, Group, LineSegments,
    Mesh, MeshBasicMaterial, PerspectiveCamera, PlaneGeometry, Points, REVISION, RingGeometry, Scene,
    ShaderMaterial, Vector4, WebGLRenderer,
};
