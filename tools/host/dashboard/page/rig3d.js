// The rig in 3D (three.js, embedded into the host with the page): the
// platform in the pose the controller frame commands, as the rig pose block
// gives it to a headset client: +sway right, +surge forward, +heave up,
// +yaw the seat turns left, +roll the right side down, +pitch the nose up;
// roll, then pitch, then yaw about fixed axes. Each axis is its controller
// value times its pose factor (mm and degrees). Ghosts show the rig limits
// of the axis that is furthest out now: the platform at that axis's minimum
// and maximum. app.js calls update() once per drawn frame.
import * as THREE from '/three.module.js';

const DEG = Math.PI / 180;
// Scene units are metres; the platform is 1 m wide. Translations are drawn
// so that the largest translation limit reaches a quarter of its width.
const PLATE = { w: 1.0, d: 1.2, h: 0.05 };
const HEIGHT = 0.55;

function makePlatform(material) {
  const g = new THREE.Group();
  g.add(new THREE.Mesh(new THREE.BoxGeometry(PLATE.w, PLATE.h, PLATE.d), material));
  return g;
}

class RigView {
  constructor(box) {
    this.box = box;
    this.renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
    this.renderer.setPixelRatio(window.devicePixelRatio || 1);
    this.renderer.setClearColor(0x1d2128);
    box.appendChild(this.renderer.domElement);
    this.scene = new THREE.Scene();
    this.camera = new THREE.PerspectiveCamera(40, 1, 0.05, 20);
    // Behind the seat, to the right and above: forward is into the picture.
    this.camera.position.set(1.6, 1.5, 2.3);
    this.camera.lookAt(0, HEIGHT * 0.7, 0);
    this.scene.add(new THREE.HemisphereLight(0xdde3ea, 0x202428, 1.6));
    const sun = new THREE.DirectionalLight(0xffffff, 1.4);
    sun.position.set(2, 4, 3);
    this.scene.add(sun);

    const base = new THREE.Mesh(new THREE.BoxGeometry(1.3, 0.06, 1.4), new THREE.MeshStandardMaterial({ color: 0x3a424d }));
    base.position.y = 0.03;
    this.scene.add(base);
    this.scene.add(new THREE.GridHelper(4, 16, 0x2e343e, 0x2e343e));

    this.platform = makePlatform(new THREE.MeshStandardMaterial({ color: 0x58a6ff }));
    // The seat, at the back, facing forward (-z), so yaw and pitch read.
    const seat = new THREE.Mesh(new THREE.BoxGeometry(0.45, 0.35, 0.12), new THREE.MeshStandardMaterial({ color: 0xd29922 }));
    seat.position.set(0, 0.2, 0.35);
    this.platform.add(seat);
    const nose = new THREE.Mesh(new THREE.ConeGeometry(0.08, 0.22, 16), new THREE.MeshStandardMaterial({ color: 0xf85149 }));
    nose.rotation.x = -Math.PI / 2;
    nose.position.set(0, 0.05, -PLATE.d / 2 - 0.08);
    this.platform.add(nose);
    this.scene.add(this.platform);

    // Six legs from the base to the platform's corners and side middles.
    this.anchors = [[-0.55, -0.6], [0.55, -0.6], [0.6, 0], [0.55, 0.6], [-0.55, 0.6], [-0.6, 0]];
    this.legGeometry = new THREE.BufferGeometry();
    this.legGeometry.setAttribute('position', new THREE.Float32BufferAttribute(new Float32Array(6 * 2 * 3), 3));
    this.scene.add(new THREE.LineSegments(this.legGeometry, new THREE.LineBasicMaterial({ color: 0x8a94a3 })));

    const ghost = new THREE.MeshBasicMaterial({ color: 0xdde3ea, transparent: true, opacity: 0.12, depthWrite: false });
    const edge = new THREE.LineBasicMaterial({ color: 0xdde3ea, transparent: true, opacity: 0.35 });
    this.ghosts = [0, 1].map(() => {
      const g = makePlatform(ghost);
      g.add(new THREE.LineSegments(new THREE.EdgesGeometry(new THREE.BoxGeometry(PLATE.w, PLATE.h, PLATE.d)), edge));
      g.visible = false;
      this.scene.add(g);
      return g;
    });
    this.resize();
    window.addEventListener('resize', () => this.resize());
  }

  resize() {
    const w = this.box.clientWidth || 300;
    const h = Math.round(w * 0.6);
    this.renderer.setSize(w, h);
    this.camera.aspect = w / h;
    this.camera.updateProjectionMatrix();
    this.dirty = true;
  }

  // The scene position and turn of a pose [sway, surge, heave] in mm and
  // [yaw, roll, pitch] in degrees, translations scaled by `scale`.
  place(obj, p, scale) {
    obj.position.set(p[0] * scale, HEIGHT + p[2] * scale, -p[1] * scale);
    // Euler YXZ applies roll (about the forward axis, -z) first, then
    // pitch (about x), then yaw (about y up): +yaw turns forward (-z)
    // toward -x, the left; +pitch lifts the front; +roll lowers the right.
    obj.rotation.set(p[5] * DEG, p[3] * DEG, -p[4] * DEG, 'YXZ');
  }

  // axes: the six controller values; limits: [[min, max]] x6; factors: the
  // pose factors (controller units to mm and degrees).
  update(axes, limits, factors) {
    const pose = axes.map((v, i) => (v || 0) * (factors[i] ?? 1));
    const span = (i) => Math.max(Math.abs(limits[i][0]), Math.abs(limits[i][1])) * Math.abs(factors[i] ?? 1);
    const reach = Math.max(span(0), span(1), span(2), 1e-9);
    const scale = 0.25 / reach;  // metres per unit of pose
    const key = pose.map((x) => x.toFixed(4)).join() + limits.join() + factors.join();
    if (key === this.key && !this.dirty) return;
    // At most 20 pictures a second: where WebGL runs on the CPU (no GPU),
    // drawing every frame would take a core from the rig's own host.
    const now = performance.now();
    if (now - (this.drawn || 0) < 50) return;
    this.drawn = now;
    this.key = key;
    this.dirty = false;
    this.place(this.platform, pose, scale);
    this.platform.updateMatrixWorld();

    // The ghosts: the axis furthest out, at its two limits.
    let far = -1, most = 0;
    for (let i = 0; i < 6; i++) {
      const s = Math.max(Math.abs(limits[i][0]), Math.abs(limits[i][1]));
      const out = s > 0 ? Math.abs(axes[i] || 0) / s : 0;
      if (out > most) { most = out; far = i; }
    }
    this.ghosts.forEach((g, k) => {
      g.visible = far >= 0;
      if (far < 0) return;
      const p = [0, 0, 0, 0, 0, 0];
      p[far] = limits[far][k] * (factors[far] ?? 1);
      this.place(g, p, scale);
    });

    const pos = this.legGeometry.attributes.position;
    const corner = new THREE.Vector3();
    this.anchors.forEach(([x, z], i) => {
      pos.setXYZ(2 * i, x * 1.05, 0.06, z * 1.05);
      corner.set(x * PLATE.w * 0.85, -PLATE.h / 2, z * PLATE.d * 0.8).applyMatrix4(this.platform.matrixWorld);
      pos.setXYZ(2 * i + 1, corner.x, corner.y, corner.z);
    });
    pos.needsUpdate = true;
    this.renderer.render(this.scene, this.camera);
  }
}

const box = document.getElementById('rig3d');
if (box) {
  try {
    window.rigView = new RigView(box);
  } catch (e) {
    box.textContent = 'no 3D view: ' + e.message;  // a browser without WebGL
  }
}
